// Levels on disk: numbered frame files and the "nol" container.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "testpaths.h"
#include "timageexception.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "tnolfile.h"
#include "trasterimage.h"
#include "tsafefile.h"

namespace {

// An opaque raster whose pixels tell which frame it is.
TRasterImageP frameImage(int seed, int lx = 6, int ly = 4) {
  // The seed fills red in each pixel while green and blue encode the position, so it has to fit
  // one colour channel. Seeds used here stay at or below 203.
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) ras->pixels(y)[x] = TPixelRGBM32(seed, x * 10, y * 10);
  return TRasterImageP(new TRasterImage(ras));
}

// Reads the seed back from the red of pixel (0,0). A null image, or one without a 32-bit raster,
// gives -1, which no seed equals, so a missing frame fails a comparison instead of crashing.
int seedOf(const TImageP &image) {
  TRasterImageP ri(image);
  TRaster32P ras = ri ? TRaster32P(ri->getRaster()) : TRaster32P();
  return ras ? ras->pixels(0)[0].r : -1;
}

// Returns a sorted set, so comparisons do not depend on the order in which the directory is
// listed. Dot files are included, which lets tests look for leftover temporaries.
std::set<std::string> filesIn(const TFilePath &dir) {
  std::set<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(dir.getString()))
    names.insert(e.path().filename().string());
  return names;
}

std::vector<TFrameId> idsOf(const TLevelP &level) { return level->getFrameIds(); }

// Covers a lettered frame, gaps (3, 4 and 6 to 11) and a two-digit number. Keep it in ascending
// frame order, because tests compare it directly with getFrameIds().
const std::vector<TFrameId> kIds = {TFrameId(1), TFrameId(2), TFrameId(2, 'a'), TFrameId(5),
                                    TFrameId(12)};

TLevelP makeLevel() {
  TLevelP level(new TLevel);
  // The seed is number * 10, plus 1 for a lettered frame: 2 gives 20, 2a gives 21, 12 gives 120.
  // Tests below rely on these values.
  for (const TFrameId &fid : kIds) level->setFrame(fid, TImageP(frameImage(fid.getNumber() * 10 + (fid.getLetter() ? 1 : 0))));
  return level;
}

// Reads every frame of a level through its reader.
TLevelP readLevel(const TFilePath &path) {
  TLevelReaderP reader(path);
  // A path whose type has no reader yields a null level; a missing file instead throws out of
  // loadInfo().
  if (!reader) return TLevelP();
  TLevelP level = reader->loadInfo();
  // loadInfo() supplies the frame ids; each image is then loaded and set under its existing id, so
  // the set of ids stays as the reader reported it.
  for (const TFrameId &fid : level->getFrameIds()) level->setFrame(fid, reader->getFrameReader(fid)->load());
  return level;
}

}  // namespace

TEST(TLevel, FramesStayInFrameOrderWithLetters) {
  // Frames go in as 3, 1b, 1 and must come out as 1, 1b, 3: a frame without a letter sorts before
  // the same number with one.
  TLevelP level(new TLevel);
  level->setFrame(TFrameId(3), TImageP());
  level->setFrame(TFrameId(1, 'b'), TImageP(frameImage(1)));
  level->setFrame(TFrameId(1), TImageP(frameImage(2)));
  EXPECT_EQ(idsOf(level), (std::vector<TFrameId>{TFrameId(1), TFrameId(1, 'b'), TFrameId(3)}));
  EXPECT_EQ(seedOf(level->frame(TFrameId(1, 'b'))), 1);
  // Frame 3 is present with a null image and frame 4 is absent, yet frame() gives null for both.
  // Only the id list tells them apart.
  EXPECT_FALSE(level->frame(TFrameId(3)));
  EXPECT_FALSE(level->frame(TFrameId(4)));
  TSmartPointerT<TSmartObject> palette(new TLevel);  // any shared object
  level->setPalette(palette.getPointer());
  EXPECT_EQ(level->getPalette(), palette.getPointer());
}

TEST(TLevelFiles, NumberedFramesWithLettersAndGapsRoundTrip) {
  TFilePath dir(kovtest::makeTempDir("level"));
  for (const char *ext : {"png", "tif", "bmp", "tga"}) {
    SCOPED_TRACE(ext);
    // The empty part between the two dots marks a numbered sequence; withType() swaps only the
    // trailing type. All four types share one folder, so each read must also ignore the files of
    // the types saved before it.
    TFilePath path = (dir + "walk..x").withType(ext);
    TLevelWriterP writer(path);
    ASSERT_TRUE(writer);
    // The writer is still alive during the checks below, so save() itself must have put the files
    // in place without waiting for release.
    writer->save(makeLevel());
    std::string e = ext;
    EXPECT_TRUE(filesIn(dir).count("walk.0002a." + e));
    EXPECT_TRUE(filesIn(dir).count("walk.0012." + e));
    TLevelP back = readLevel(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(idsOf(back), kIds);
    EXPECT_EQ(seedOf(back->frame(TFrameId(2, 'a'))), 21);
    EXPECT_EQ(seedOf(back->frame(TFrameId(12))), 120);
  }
}

TEST(TLevelFiles, OtherLevelsInTheFolderAreNotMixedIn) {
  TFilePath dir(kovtest::makeTempDir("level"));
  TLevelWriterP(dir + "walk..png")->save(makeLevel());
  TLevelWriterP(dir + "walkcycle..png")->save(makeLevel());
  TLevelWriterP(dir + "walk..tif")->save(makeLevel());
  // Matches the "walk." prefix and the type but has no frame number in the middle. The temporary
  // stream closes at the end of the statement, so the file is complete before the read.
  std::ofstream(dir.getString() + "/walk.notes.png") << "x";
  TLevelP back = readLevel(dir + "walk..png");
  EXPECT_EQ(idsOf(back), kIds);
}

TEST(TLevelFiles, PlainPathsHoldOneFrameOrFallBackToTheSequence) {
  TFilePath dir(kovtest::makeTempDir("level"));
  // One frame under a plain name: a plain file, read back as frame 1.
  TLevelP one(new TLevel);
  one->setFrame(TFrameId(1), TImageP(frameImage(77)));
  TLevelWriterP(dir + "bg.png")->save(one);
  EXPECT_TRUE(filesIn(dir).count("bg.png"));
  // The plain name carries no number, so the reader has to supply frame id 1 itself.
  TLevelP back = readLevel(dir + "bg.png");
  EXPECT_EQ(idsOf(back), std::vector<TFrameId>{TFrameId(1)});
  EXPECT_EQ(seedOf(back->frame(TFrameId(1))), 77);
  // Several frames under a plain name become numbered files.
  TLevelWriterP(dir + "run.png")->save(makeLevel());
  EXPECT_FALSE(filesIn(dir).count("run.png"));
  // With no run.png on disk, the plain path finds the numbered files, giving the same ids as the
  // double-dot path.
  EXPECT_EQ(idsOf(readLevel(dir + "run.png")), kIds);
  EXPECT_EQ(idsOf(readLevel(dir + "run..png")), kIds);
  // A single frame path reads that frame.
  back = readLevel(dir + "run.0005.png");
  EXPECT_EQ(idsOf(back), std::vector<TFrameId>{TFrameId(5)});
}

TEST(TLevelFiles, SavingAgainLeavesExactlyTheNewFrames) {
  TFilePath dir(kovtest::makeTempDir("level"));
  TLevelWriterP(dir + "walk..png")->save(makeLevel());
  TLevelP shorter(new TLevel);
  shorter->setFrame(TFrameId(1), TImageP(frameImage(5)));
  shorter->setFrame(TFrameId(3), TImageP(frameImage(6)));
  TLevelWriterP(dir + "walk..png")->save(shorter);
  // Saving a whole level replaces the sequence: 2, 2a, 5 and 12 from the first save must
  // disappear. Writing frame by frame differs and leaves other frames alone.
  EXPECT_EQ(filesIn(dir), (std::set<std::string>{"walk.0001.png", "walk.0003.png"}));
  // A plain name first holding one picture, then a sequence: the plain file goes.
  TLevelP one(new TLevel);
  one->setFrame(TFrameId(1), TImageP(frameImage(7)));
  TLevelWriterP(dir + "bg.png")->save(one);
  TLevelWriterP(dir + "bg.png")->save(shorter);
  EXPECT_FALSE(filesIn(dir).count("bg.png"));
  // A leftover bg.png would be read as a single frame 1, hiding the new sequence behind the same
  // path.
  EXPECT_EQ(idsOf(readLevel(dir + "bg.png")), (std::vector<TFrameId>{TFrameId(1), TFrameId(3)}));
}

TEST(TLevelFiles, FrameWritersNumberFramesOfASequence) {
  TFilePath dir(kovtest::makeTempDir("level"));
  TLevelWriterP writer(dir + "out..jpg");
  writer->setFrameRate(12);
  for (int i = 1; i <= 3; ++i) writer->getFrameWriter(i)->save(TImageP(frameImage(i * 50)));
  writer->close();
  // Only names are compared: JPEG is lossy, so exact seeds could not be expected back.
  EXPECT_EQ(filesIn(dir), (std::set<std::string>{"out.0001.jpg", "out.0002.jpg", "out.0003.jpg"}));
  // An id without a number cannot name a file in a sequence, so the writer hands back null.
  EXPECT_FALSE(writer->getFrameWriter(TFrameId(TFrameId::EMPTY_FRAME)));
}

namespace {
// Counts calls of the rename hook. At namespace scope, the hook's lambda can reach it without a
// capture.
int g_renames = 0;
}  // namespace

// Frames saved one by one are written aside and go in together at close():
// no rename (and no sync) before it, each frame an atomic replace then.
TEST(TLevelFiles, FramesSavedOneByOneGoInTogetherAtClose) {
  TFilePath dir(kovtest::makeTempDir("level"));
  TFilePath path = dir + "run..png";
  TLevelWriterP(path)->save(makeLevel());
  // Installed after the first save, so the frames that set up the folder are not counted.
  TSafeFile::setRenameHook([] { ++g_renames; });
  g_renames = 0;
  {
    TLevelWriterP writer(path);
    for (int i = 1; i <= 3; ++i) writer->getFrameWriter(i)->save(TImageP(frameImage(100 + i)));
    writer->getFrameWriter(2)->save(TImageP(frameImage(99)));  // replaces frame 2 of the run
    EXPECT_EQ(g_renames, 0);
    // Reading in the middle of the run must still give the seeds from makeLevel(), 10 and 20,
    // although new versions of both frames have been saved.
    EXPECT_EQ(seedOf(readLevel(path)->frame(TFrameId(1))), 10);  // the old frames, whole
    EXPECT_EQ(seedOf(readLevel(path)->frame(TFrameId(2))), 20);
    writer->close();
    // Four saves but three renames: the second version of frame 2 takes the place of the first
    // before anything reaches the final name.
    EXPECT_EQ(g_renames, 3);
    writer->close();  // later calls do nothing
  }
  // Checked again outside the block, so it also covers the writer's release after an explicit
  // close().
  EXPECT_EQ(g_renames, 3);
  TLevelP back = readLevel(path);
  EXPECT_EQ(seedOf(back->frame(TFrameId(1))), 101);
  EXPECT_EQ(seedOf(back->frame(TFrameId(2))), 99);
  EXPECT_EQ(seedOf(back->frame(TFrameId(3))), 103);
  EXPECT_EQ(seedOf(back->frame(TFrameId(5))), 50);  // not in the run: untouched
  for (const std::string &name : filesIn(dir)) EXPECT_NE(name[0], '.') << name;  // no temporary left

  // A writer released without close() puts its frames in too.
  { TLevelWriterP(path)->getFrameWriter(7)->save(TImageP(frameImage(7))); }
  EXPECT_EQ(seedOf(readLevel(path)->frame(TFrameId(7))), 7);

  // A frame that fails (no raster to write) keeps the whole run out, and
  // close() says why; later frames are refused.
  g_renames = 0;
  {
    TLevelWriterP writer(path);
    writer->getFrameWriter(1)->save(TImageP(frameImage(201)));
    EXPECT_THROW(writer->getFrameWriter(2)->save(TImageP()), TImageException);
    EXPECT_THROW(writer->getFrameWriter(3)->save(TImageP(frameImage(203))), TImageException);
    try {
      writer->close();
      ADD_FAILURE() << "close() after a failed frame";
    } catch (const TImageException &e) {
      // The error names frame 2, which failed first, not frame 3, which was refused because of it.
      EXPECT_EQ(e.getPath(), dir + "run.0002.png");
    }
    // The failure is reported once; after that the writer counts as closed.
    EXPECT_NO_THROW(writer->close());
  }
  EXPECT_EQ(g_renames, 0);
  // Frame 1 was saved successfully in the failed run, yet it keeps 101 from the earlier run rather
  // than 201: the run goes in whole or not at all.
  EXPECT_EQ(seedOf(readLevel(path)->frame(TFrameId(1))), 101);
  for (const std::string &name : filesIn(dir)) EXPECT_NE(name[0], '.') << name;
  // The hook is global to TSafeFile, so it is removed before other tests save files.
  TSafeFile::setRenameHook(nullptr);
}

TEST(TLevelFiles, MissingLevelsAndUnknownTypes) {
  TFilePath dir(kovtest::makeTempDir("level"));
  // An unknown type is already refused when the reader or writer is created, giving null. A known
  // type with no file gives a valid reader that throws only at loadInfo().
  EXPECT_FALSE(TLevelReaderP(dir + "a.xyz"));
  EXPECT_FALSE(TLevelWriterP(dir + "a.xyz"));
  for (const char *name : {"none..png", "none.png", "none.0001.png", "none.nol"}) {
    TLevelReaderP reader(dir + name);
    ASSERT_TRUE(reader) << name;
    try {
      reader->loadInfo();
      ADD_FAILURE() << name;
    } catch (const TImageException &e) {
      EXPECT_EQ(e.getText(), L"File not found") << name;
    }
  }
  std::vector<std::string> types;
  TLevelWriter::getSupportedFormats(types);
  for (const char *t : {"bmp", "jpg", "nol", "png", "tga", "tif"})
    EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
}

TEST(TNolFile, KeepsEveryFrameIdPixelKindAndResolution) {
  TFilePath dir(kovtest::makeTempDir("nol"));
  TFilePath path = dir + "walk.nol";
  TLevelP level = makeLevel();
  TRaster32P alpha(3, 2);
  // Colours are premultiplied, so none may exceed the matte: 10, 20 and 30 all stay within 40.
  alpha->pixels(1)[2] = TPixelRGBM32(10, 20, 30, 40);
  TRasterImageP withAlpha(new TRasterImage(alpha));
  // Different horizontal and vertical values, so swapped axes would show.
  withAlpha->setDpi(72, 144);
  level->setFrame(TFrameId(7, 'c'), TImageP(withAlpha));
  TRasterGR8P grey(2, 2);
  grey->pixels(1)[1] = TPixelGR8(99);
  level->setFrame(TFrameId(8), TImageP(new TRasterImage(grey)));
  TLevelWriterP(path)->save(level);
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"walk.nol"});

  TLevelP back = readLevel(path);
  EXPECT_EQ(idsOf(back), idsOf(level));
  EXPECT_EQ(seedOf(back->frame(TFrameId(2, 'a'))), 21);
  TRasterImageP a(back->frame(TFrameId(7, 'c')));
  ASSERT_TRUE(a);
  EXPECT_EQ(TRaster32P(a->getRaster())->pixels(1)[2], TPixelRGBM32(10, 20, 30, 40));
  EXPECT_EQ(a->getDpi(), TPointD(72, 144));
  TRasterImageP g(back->frame(TFrameId(8)));
  // Converting to a raster pointer of another pixel type gives null, so this proves the grey frame
  // was not widened to 32 bits.
  ASSERT_TRUE(TRasterGR8P(g->getRaster()));
  EXPECT_EQ(TRasterGR8P(g->getRaster())->pixels(1)[1], TPixelGR8(99));
}

TEST(TNolFile, SequencePathsNameTheOneFile) {
  TFilePath dir(kovtest::makeTempDir("nol"));
  TLevelWriterP(dir + "walk..nol")->save(makeLevel());
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"walk.nol"});
  EXPECT_EQ(idsOf(readLevel(dir + "walk..nol")), kIds);
  EXPECT_EQ(idsOf(readLevel(dir + "walk.nol")), kIds);
}

TEST(TNolFile, FramesWrittenOneByOneAreCompletedWhenTheWriterIsReleased) {
  TFilePath dir(kovtest::makeTempDir("nol"));
  TFilePath path = dir + "movie.nol";
  {
    TLevelWriterP writer(path);
    for (int i = 1; i <= 4; ++i) writer->getFrameWriter(i)->save(TImageP(frameImage(i)));
    writer->getFrameWriter(2)->save(TImageP(frameImage(99)));  // replaces frame 2
    EXPECT_FALSE(std::filesystem::exists(path.getString()));  // not before completion
  }
  TLevelP back = readLevel(path);
  // Frame 2 was saved twice but counts once, with the later image kept.
  EXPECT_EQ(back->getFrameCount(), 4);
  EXPECT_EQ(seedOf(back->frame(TFrameId(2))), 99);
  EXPECT_EQ(filesIn(dir).size(), 1u);  // no temporary left
  // A writer released before any frame leaves the existing file alone.
  { TLevelWriterP unused(path); }
  EXPECT_EQ(readLevel(path)->getFrameCount(), 4);
  // Saving an empty level is a request for an empty file.
  TLevelWriterP(path)->save(TLevelP(new TLevel));
  // Unlike the unused writer above, an explicit save() with no frames does replace the file, and
  // the result reads back as a valid level of zero frames.
  EXPECT_EQ(readLevel(path)->getFrameCount(), 0);
}

TEST(TNolFile, DamagedFilesFailCleanlyAtEveryLength) {
  TFilePath dir(kovtest::makeTempDir("nol"));
  TFilePath path = dir + "good.nol";
  TLevelWriterP(path)->save(makeLevel());
  std::ifstream in(path.getString(), std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(TNolFile::decode(bytes.data(), bytes.size()).size(), kIds.size());
  // Tries each proper prefix, from zero bytes to one byte short; none may decode, not even to
  // fewer frames.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(TNolFile::decode(bytes.data(), n), TException) << n;
  // Flipped bytes: either a clean failure or frames that keep premultiplication.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    std::vector<unsigned char> bad = bytes;
    // XOR with a nonzero value always changes the byte, so no pass tests an intact file.
    bad[i] ^= 0x5a;
    try {
      for (auto &[fid, image] : TNolFile::decode(bad.data(), bad.size())) {
        TRaster32P ras = image->getRaster();
        if (ras) {
          // Red above the matte would break premultiplication, so damaged pixel data must not come
          // through in that state.
          EXPECT_LE(ras->pixels(0)[0].r, ras->pixels(0)[0].m);
        }
      }
    } catch (const TException &) {
    }
  }
  // Through the reader, a damaged file names its path.
  TFilePath cut = dir + "cut.nol";
  std::ofstream(cut.getString(), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), 40);
  try {
    TLevelReaderP(cut)->loadInfo();
    ADD_FAILURE();
  } catch (const TImageException &e) {
    EXPECT_EQ(e.getPath(), cut);
  }
}

#include "twriterinfo.h"

TEST(TWriterInfo, OffersChoicesAndKeepsTheChosenValue) {
  // Static because define() is given its address and the lookup returns that same pointer, so the
  // object has to outlive this test.
  static TWriterInfo info;
  info.addProperty("Codec", {{"Motion JPEG", 1}, {"PNG", 2}});
  info.addProperty("Quality", {{"High", 90}});
  TWriterInfo::define("testmovie", &info);
  // Registered in lower case and found in upper case: the lookup ignores case.
  ASSERT_EQ(TWriterInfo::getWriterInfo("TESTMOVIE"), &info);
  EXPECT_EQ(TWriterInfo::getWriterInfo("none"), nullptr);
  ASSERT_EQ(info.getPropertyCount(), 2);
  EXPECT_EQ(info.getPropertyName(1), "Quality");
  EXPECT_EQ(info.getPropertyName(2), "");
  boost::any codec = info.getProperty("Codec");
  // The pointer form of any_cast gives null on a type mismatch instead of throwing. The result
  // points into codec, which must stay alive while choices is used.
  const auto *choices = boost::any_cast<TWriterInfo::Choices>(&codec);
  ASSERT_TRUE(choices);
  EXPECT_EQ((*choices)[1], std::make_pair(std::string("PNG"), 2));
  // Before anything is set, the value is that of the first choice, here 1 for Motion JPEG.
  EXPECT_EQ(info.getPropertyValue("Codec"), 1);
  info.setPropertyValue("Codec", boost::any(2));
  info.setPropertyValue("Codec", boost::any(std::string("x")));  // ignored
  EXPECT_EQ(info.getPropertyValue("Codec"), 2);
  EXPECT_TRUE(info.getProperty("Nothing").empty());
}
