/*
 * Saves levels to a scene file in a temporary directory, reads them back and compares the two, for
 * raster levels, vector levels and levels without frames. The helper stored writes scene.kov and
 * returns its text, while the frames' data files go to the scene_files folder beside it; readBack
 * opens that same scene.kov, so something must have written it first. Two tests prepare a scene
 * that must not load, one naming a data file that does not exist and one with a link in the file's
 * place, and expect a TException.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "testpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tostream.h"
#include "trasterimage.h"
#include "txshcell.h"
#include "txshlevel.h"
#include "tstroke.h"
#include "tvectorimage.h"

namespace fs = std::filesystem;

namespace {

TImageP rasterImage(int shade) {
  TRaster32P raster(4, 3);
  raster->fill(TPixelRGBM32(shade, shade, shade, 255));
  return TImageP(new TRasterImage(raster));
}

// Frame i gets shade 20 * (i + 1), so three frames hold 20, 40 and 60, and a frame read back under
// the wrong id shows up as a pixel mismatch.
TXshLevelP rasterLevel(const std::wstring &name, int frames, const std::string &path, int firstId = 1) {
  TLevelP level(new TLevel());
  for (int i = 0; i < frames; ++i) level->setFrame(TFrameId(firstId + i), rasterImage(20 * (i + 1)));
  TXshLevelP xl(new TXshLevel(name, level));
  xl->setRaster(true);
  xl->setPath(TFilePath(path));
  return xl;
}

// The level's element text, with white space runs made single spaces.
std::string stored(const TFilePath &dir, TXshLevel *level) {
  TFilePath path = dir + "scene.kov";
  {
    // The block ends the stream's life before the file is opened for reading, so text the stream
    // may still hold is not missed.
    TOStream os(path);
    // The folder is made even for a level without frames, since a test lists it with
    // directory_iterator, which throws when the folder does not exist.
    fs::create_directories(os.getRepositoryPath().getString());
    os << static_cast<TPersist *>(level);
  }
  std::ifstream in(path.getString());
  std::string text((std::istreambuf_iterator<char>(in)), {}), out;
  for (char c : text) {
    if (std::isspace((unsigned char)c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

TXshLevelP readBack(const TFilePath &dir) {
  TIStream is(dir + "scene.kov");
  TPersist *object = nullptr;
  is >> object;
  // An object of another class gives a null pointer here, which the round trip tests catch with
  // ASSERT_TRUE.
  return TXshLevelP(dynamic_cast<TXshLevel *>(object));
}

}  // namespace

TEST(TXshLevel, StoredFormsAndDataFiles) {
  struct Case {
    const char *name;
    TXshLevelP level;
    // A last word "png" goes with one file without a number, "_png" with files numbered by frame.
    // One frame numbered 1 gives bg.png, the same frame numbered 5 gives bg.0005.png, and the two
    // dots of seq..png bring numbers even for one frame. Without a path the type is tif.
    const char *element;
    std::vector<std::string> files;
  } cases[] = {
      {"one raster frame", rasterLevel(L"bg", 1, "/x/bg.png"), "<level id=\"1\">__raster 100 100 bg png</level>",
       {"bg.png"}},
      {"three raster frames", rasterLevel(L"bg", 3, "/x/bg.png"), "<level id=\"1\">__raster 100 100 bg _png</level>",
       {"bg.0001.png", "bg.0002.png", "bg.0003.png"}},
      {"one frame of a sequence", rasterLevel(L"seq", 1, "/x/seq..png"),
       "<level id=\"1\">__raster 100 100 seq _png</level>", {"seq.0001.png"}},
      {"one raster frame numbered 5", rasterLevel(L"bg", 1, "/x/bg.png", 5),
       "<level id=\"1\">__raster 100 100 bg _png</level>", {"bg.0005.png"}},
      {"raster without path", rasterLevel(L"bg", 1, ""), "<level id=\"1\">__raster 100 100 bg tif</level>", {"bg.tif"}},
      {"empty vector level", TXshLevelP(new TXshLevel(L"walk", TLevelP(new TLevel()))),
       "<level id=\"1\">__empty walk</level>", {}},
      {"empty raster level", rasterLevel(L"bg", 0, "/x/bg.png"), "<level id=\"1\">__empty __raster 100 100 bg png</level>",
       {}},
  };
  for (const Case &c : cases) {
    TFilePath dir(kovtest::makeTempDir("xshlevel"));
    EXPECT_NE(stored(dir, c.level.getPointer()).find(c.element), std::string::npos) << c.name;
    std::vector<std::string> files;
    for (auto &entry : fs::directory_iterator((dir + "scene_files").getString()))
      files.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order, so they are sorted before the lists are
    // compared whole.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files) << c.name;

    TXshLevelP back = readBack(dir);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->getName(), c.level->getName()) << c.name;
    EXPECT_EQ(back->isRaster(), c.level->isRaster()) << c.name;
    ASSERT_EQ(back->getLevel()->getFrameCount(), c.level->getLevel()->getFrameCount()) << c.name;
    // Frames are looked up by the ids of the saved level, so the ids have to survive as well as
    // the count. A level without frames skips the loop.
    for (auto &[fid, image] : *c.level->getLevel()) {
      TRasterImageP ri(back->getLevel()->frame(fid));
      ASSERT_TRUE(ri) << c.name;
      TRaster32P raster(ri->getRaster());
      ASSERT_TRUE(raster) << c.name;
      // Each frame is filled with one shade, so a single pixel stands for the whole image.
      EXPECT_EQ(raster->pixels(0)[0], TRaster32P(TRasterImageP(image)->getRaster())->pixels(0)[0]) << c.name;
    }
  }
}

TEST(TXshLevel, ReadingAMissingDataFileFails) {
  TFilePath dir(kovtest::makeTempDir("xshlevel"));
  {
    std::ofstream out((dir + "scene.kov").getString());
    out << "<level id=\"1\">__raster 100 100 gone png</level>";
  }
  EXPECT_THROW(readBack(dir), TException);
  // The cell of a missing frame exposes no image.
  TXshLevelP level = rasterLevel(L"a", 1, "");
  EXPECT_TRUE(TXshCell(level, TFrameId(1)).getImage());
  EXPECT_FALSE(TXshCell(level, TFrameId(2)).getImage());
  EXPECT_FALSE(TXshCell().getImage());
}

TEST(TXshLevel, DataFileLinksAreRefused) {
  TFilePath dir(kovtest::makeTempDir("xshlevel"));
  fs::create_directories((dir + "scene_files").getString());
  {
    TLevelP level(new TLevel());
    level->setFrame(TFrameId(1), rasterImage(9));
    TXshLevelP outside(new TXshLevel(L"outside", level));
    outside->setRaster(true);
    outside->setPath(TFilePath("x.png"));
    // A real save makes the data file, so the later read can fail over the link and not over bad
    // contents. The file takes the level's name, outside.png; x.png lends it just the type.
    stored(dir, outside.getPointer());
  }
  // The file is moved, not copied, because create_symlink fails when the name is still taken.
  fs::rename((dir + "scene_files" + "outside.png").getString(), (dir + "outside.png").getString());
  fs::create_symlink((dir + "outside.png").getString(), (dir + "scene_files" + "outside.png").getString());
  EXPECT_THROW(readBack(dir), TException);
  // The refusal names the link and why.
  try {
    // EXPECT_THROW drops the exception it caught, so the read is repeated to look at the message.
    readBack(dir);
  } catch (const TException &e) {
    std::string message = toUtf8String(e.getMessage());
    EXPECT_NE(message.find((dir + "scene_files" + "outside.png").getString() + " is a link"), std::string::npos)
        << message;
  }
}

TEST(TXshLevel, VectorLevelWritesItsFramesToAPliFile) {
  TFilePath dir(kovtest::makeTempDir("xshlevel"));
  TLevelP level(new TLevel());
  for (int f : {1, 2}) {
    auto *image = new TVectorImage();
    image->addStroke(new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {f * 5.0, 5, 1}, {10, 0, 1}}));
    level->setFrame(TFrameId(f), TImageP(image));
  }
  TXshLevelP walk(new TXshLevel(L"walk", level));
  TFilePath path = dir + "walk.kov";
  {
    TOStream os(path);
    fs::create_directories(os.getRepositoryPath().getString());
    os << static_cast<TPersist *>(walk.getPointer());
  }
  // Both frames share one file named after the level, and the folder takes its name from the scene
  // file: walk.kov gives walk_files.
  EXPECT_TRUE(fs::exists((dir + "walk_files" + "walk.pli").getString()));
  std::ifstream in(path.getString());
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("<level id=\"1\">walk</level>"), std::string::npos) << text;
  TIStream is(path);
  TPersist *object = nullptr;
  is >> object;
  TXshLevelP back(dynamic_cast<TXshLevel *>(object));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->isRaster());
  ASSERT_EQ(back->getLevel()->getFrameCount(), 2);
  TVectorImageP image(back->getLevel()->frame(TFrameId(2)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->getStrokeCount(), 1);
}

// A raster frame keeps its pixels and resolution through saves and loads:
// at a resolution of its own as it is, as a texture that reading makes from
// its source at the source's size.
TEST(TXshLevel, RasterFramesKeepTheirSizeAndResolutionThroughSaves) {
  struct Case {
    const char *name;
    int lx, ly;
    // The third case is a 40 x 30 source at 100 dpi shrunk to 32 x 16: 100 * 32 / 40 is 80 and 100
    // * 16 / 30 is about 53.33, so the picture keeps its size in inches.
    double dpiX, dpiY;
  } cases[] = {{"72 x 144 dpi", 40, 30, 72, 144},
               {"100 dpi", 40, 30, 100, 100},
               {"a texture read from 40 x 30", 32, 16, 80, 100.0 * 16 / 30}};
  for (const Case &c : cases) {
    TRaster32P raster(c.lx, c.ly);
    // The factors keep the colours within a byte, at most 39 * 6 = 234 and 29 * 8 = 232, and give
    // each pixel of a frame its own colour.
    for (int y = 0; y < c.ly; ++y)
      for (int x = 0; x < c.lx; ++x) raster->pixels(y)[x] = TPixelRGBM32(x * 6, y * 8, 90, 255);
    TRasterImage *image = new TRasterImage(raster);
    image->setDpi(c.dpiX, c.dpiY);
    TLevelP level(new TLevel());
    level->setFrame(TFrameId(1), TImageP(image));
    TXshLevelP xl(new TXshLevel(L"bg", level));
    xl->setRaster(true);
    xl->setPath(TFilePath("/x/bg.png"));
    // Each cycle saves what the cycle before it read, so a small change of size or resolution
    // would add up and show.
    for (int cycle = 1; cycle <= 3; ++cycle) {
      TFilePath dir(kovtest::makeTempDir("xshlevel"));
      stored(dir, xl.getPointer());
      xl = readBack(dir);
      ASSERT_TRUE(xl) << c.name;
      TRasterImageP back(xl->getLevel()->frame(TFrameId(1)));
      ASSERT_TRUE(back) << c.name;
      TRaster32P pixels(back->getRaster());
      ASSERT_TRUE(pixels) << c.name;
      ASSERT_EQ(pixels->getLx(), c.lx) << c.name << " cycle " << cycle;
      ASSERT_EQ(pixels->getLy(), c.ly) << c.name << " cycle " << cycle;
      double dpiX, dpiY;
      back->getDpi(dpiX, dpiY);
      EXPECT_NEAR(dpiX, c.dpiX, 1e-6) << c.name;
      EXPECT_NEAR(dpiY, c.dpiY, 1e-6) << c.name;
      if (c.dpiX == 72) EXPECT_EQ(pixels->pixels(7)[9], raster->pixels(7)[9]) << c.name;
    }
  }
}
