/*
 * Checks the pictures, frames, names and sound of browser thumbnails by comparing single pixels,
 * return values, files on disk and logged messages. Tests that need files build a temporary
 * folder, create a thumbnail for a path in it, call makeIcon and probe the icon at points that
 * tell the outcomes apart: white paper, grey placeholder, or the red and black broken picture. The
 * icon cache, the prefetcher, the message log and the sound output device are shared between
 * tests, so a test clears or sets the one it depends on before it measures.
 */
#include "thumbnail.h"

#include <gtest/gtest.h>

#include "browserstest.h"
#include "iconprefetcher.h"
#include "texception.h"
#include "timagewriter.h"
#include "trasterimage.h"

using namespace browserstest;

namespace {

// The column is not checked against the raster's width, so callers must pass a point inside the
// raster.
TPixelRGBM32 at(const TRaster32P &r, int x, int y) { return r->pixels(y)[x]; }

// A thumbnail whose frame 1 fails to render.
class FailingFrames final : public Thumbnail {
public:
  FailingFrames() : Thumbnail(TDimension(8, 6)) {}
  void makeIcon() override {}
  // Good frames are white and setFrame is expected to turn the throw into the broken picture, so
  // one pixel tells the two apart. The entry in m_frames is used unchecked: frames must be added
  // before this runs.
  void renderFrame(int index) override {
    if (index == 1) throw TException("broken frame");
    m_frames[size_t(index)]->m_raster = TRaster32P(8, 6);
    m_frames[size_t(index)]->m_raster->fill(TPixelRGBM32::White);
  }
  void setPlaying(bool on) override { m_playing = on; }
  int getKind() const override { return 0; }
  using Thumbnail::addFrame;
};

}  // namespace

TEST(ThumbnailPictures, PlaceholderAndBrokenIcon) {
  TRaster32P ras(78, 60);
  // The samples below sit on both sides of the inner box's edges. It spans x 20..57 and y 20..39,
  // which leaves 20 pixels on each side of the 78 x 60 raster.
  Thumbnail::paintPlaceholder(ras);
  struct Case {
    int x, y;
    TPixelRGBM32 colour;
  } placeholder[] = {{0, 0, TPixelRGBM32(100, 100, 100)},   {19, 30, TPixelRGBM32(100, 100, 100)},
                     {20, 20, TPixelRGBM32(80, 90, 100)},   {57, 39, TPixelRGBM32(80, 90, 100)},
                     {58, 39, TPixelRGBM32(100, 100, 100)}, {57, 40, TPixelRGBM32(100, 100, 100)}};
  for (const Case &c : placeholder) EXPECT_EQ(at(ras, c.x, c.y), c.colour) << c.x << "," << c.y;

  // Painted over the placeholder, so its greys must be gone at the sampled points. In row 30,
  // floor(30 * 67 / 60) = 33 gives red at 33..42; in row 59, floor(59 * 67 / 60) = 65 gives red at
  // 65..74.
  Thumbnail::paintBroken(ras);
  // Row i: red from floor(i * (lx - 11) / ly) for ten pixels, black elsewhere.
  Case broken[] = {{0, 0, TPixelRGBM32::Red},   {9, 0, TPixelRGBM32::Red},    {10, 0, TPixelRGBM32::Black},
                   {33, 30, TPixelRGBM32::Red}, {42, 30, TPixelRGBM32::Red},  {32, 30, TPixelRGBM32::Black},
                   {43, 30, TPixelRGBM32::Black}, {65, 59, TPixelRGBM32::Red}, {75, 59, TPixelRGBM32::Black}};
  for (const Case &c : broken) EXPECT_EQ(at(ras, c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(ThumbnailPictures, FitAffineOfADrawing) {
  struct Case {
    int lx, ly;
    // The scale d is the smaller ratio, so the whole 640 x 480 drawing fits: 84 / 640 = 0.13125
    // against 75 / 480 = 0.15625, and 78 / 640 = 0.121875 against 60 / 480 = 0.125. Width decides
    // both times, so a13 is half the icon's width: 42 and 39.
    double d, a13, a23;
  } cases[] = {{84, 75, 0.13125, 0.13125 * 320, 0.13125 * (240 + (75 - 480 * 0.13125) / 2)},
               {78, 60, 0.121875, 0.121875 * 320, 0.121875 * (240 + (60 - 480 * 0.121875) / 2)}};
  for (const Case &c : cases) {
    ScreenSaverThumbnail t(TDimension(c.lx, c.ly), TFilePath("a.scr"));
    TAffine a = t.getFitAffine(TDimension(640, 480));
    EXPECT_DOUBLE_EQ(a.a11, c.d);
    EXPECT_DOUBLE_EQ(a.a22, c.d);
    EXPECT_EQ(a.a12, 0);
    EXPECT_EQ(a.a21, 0);
    // The offsets take several floating-point steps, whose order may change the last digits, hence
    // a tolerance here.
    EXPECT_NEAR(a.a13, c.a13, 1e-9) << c.lx;
    EXPECT_NEAR(a.a23, c.a23, 1e-9) << c.lx;
  }
}

TEST(ThumbnailPictures, RasterFitsCentredOverTheCheckerBand) {
  // A clear 10 x 10 source in 78 x 60: scale 6, so it covers x 9..63 and
  // y 0..54 (corner pixels), the band one pixel inside that.
  TRaster32P clear(10, 10);
  // Zero alpha lets the band show through: 230 at x 10 and 180 at x 12 are its two greys. The 255
  // samples lie just outside the band or at the icon's edges.
  clear->fill(TPixelRGBM32(0, 0, 0, 0));
  TRaster32P fit = RasterThumbnail::fitRaster(clear, TDimension(78, 60));
  struct Case {
    int x, y;
    int grey;
  } cases[] = {{10, 1, 230}, {12, 1, 180}, {9, 1, 255}, {10, 0, 255}, {62, 53, 230}, {63, 20, 255}, {0, 30, 255}, {77, 59, 255}};
  for (const Case &c : cases) EXPECT_EQ(at(fit, c.x, c.y), TPixelRGBM32(c.grey, c.grey, c.grey)) << c.x << "," << c.y;

  // An opaque red source stays red where it lands.
  TRaster32P red(10, 10);
  red->fill(TPixelRGBM32::Red);
  fit = RasterThumbnail::fitRaster(red, TDimension(78, 60));
  // The centre lies inside the source's area, where opaque red hides the band; x 2 is left of that
  // area and stays white.
  EXPECT_EQ(at(fit, 39, 30), TPixelRGBM32::Red);
  EXPECT_EQ(at(fit, 2, 30), TPixelRGBM32::White);
}

TEST(ThumbnailFrames, SetFrameRendersOnceAndAThrowingRenderGivesRed) {
  FailingFrames t;
  EXPECT_TRUE(t.setFrame(0));  // the current index, even with no frames
  EXPECT_FALSE(t.setFrame(1));
  for (int i = 1; i <= 3; ++i) t.addFrame(TFrameId(i));
  EXPECT_TRUE(t.setFrame(2));
  EXPECT_EQ(at(t.getIcon(), 0, 0), TPixelRGBM32::White);
  // True although renderFrame throws: the index still moves to 1 and the icon turns broken. At 8 x
  // 6 the red of row 3 starts at floor(3 * -3 / 6) = -2, so its ten pixels cover all eight
  // columns.
  EXPECT_TRUE(t.setFrame(1));
  EXPECT_EQ(t.getCurrentIndex(), 1);
  EXPECT_EQ(at(t.getIcon(), 4, 3), TPixelRGBM32::Red);
  // An index past either end is refused and leaves the current one at 1.
  EXPECT_FALSE(t.setFrame(3));
  EXPECT_FALSE(t.setFrame(-1));
  EXPECT_EQ(t.getCurrentIndex(), 1);
  // From index 1 there is one step left, to 2. A second step would pass the last frame, so the two
  // cannot both succeed.
  EXPECT_FALSE(t.nextFrame() && t.nextFrame());
}

TEST(FileIconCacheTest, TheFiftySecondStoreEvictsTheLeastRecentAndChangedFilesMiss) {
  apptest::makeRoot(false);
  FileIconCache *cache = FileIconCache::instance();
  // The cache is one shared instance; entries left by another test would upset the counts below.
  cache->clear();
  TFilePath dir(kovtest::makeTempDir("iconcache"));
  TDimension size(78, 60);
  TRaster32P icon(78, 60);
  icon->fill(TPixelRGBM32::Cyan);
  // Fills the cache to its limit of 51. None of these files exists on disk, yet the lookups below
  // are expected to hit.
  for (int i = 0; i < 51; ++i) cache->store(dir + ("f" + std::to_string(i) + ".pli"), size, icon);
  EXPECT_EQ(cache->getEntryCount(), 51);
  EXPECT_TRUE(cache->lookup(dir + "f0.pli", size));  // f0 is used again: f1 is the oldest now
  cache->store(dir + "f51.pli", size, icon);
  EXPECT_EQ(cache->getEntryCount(), 51);
  EXPECT_TRUE(cache->lookup(dir + "f0.pli", size));
  EXPECT_FALSE(cache->lookup(dir + "f1.pli", size));
  EXPECT_TRUE(cache->lookup(dir + "f51.pli", size));
  // The icon size is part of the key: the same path at another size misses.
  EXPECT_FALSE(cache->lookup(dir + "f51.pli", TDimension(84, 75)));

  // A file rewritten elsewhere (other size) is made again.
  TFilePath file = dir + "drawing.pli";
  writeFile(file, "first");
  cache->store(file, size, icon);
  EXPECT_TRUE(cache->lookup(file, size));
  // The new text has 17 bytes instead of 5, so the change shows even if both writes get the same
  // file time.
  writeFile(file, "rewritten, longer");
  EXPECT_FALSE(cache->lookup(file, size));
  cache->clear();
}

TEST(FileThumbnails, KindsIconsAndTheCache) {
  apptest::makeRoot(true);
  FileIconCache::instance()->clear();
  TFilePath dir(kovtest::makeTempDir("kinds"));
  writePli(dir + "walk.pli", 3);
  writeFile(dir + "bad.pli", "not a level");
  writeWav(dir + "tone.wav");
  writeFile(dir + "saver.scr", "x");
  writeFile(dir + "notes.txt", "x");
  TDimension size(78, 60);
  struct Case {
    // Only some of these files are created above. The kind follows from the name, so scene.kov,
    // old.dlt, clip.swf and picture.png get a thumbnail without existing.
    const char *name;
    int kind;  // -1: no thumbnail
  } cases[] = {{"walk.pli", 0}, {"bad.pli", 0}, {"tone.wav", 2}, {"saver.scr", 3}, {"scene.kov", 1},
               {"old.dlt", 1},  {"clip.swf", 0}, {"picture.png", 0}, {"notes.txt", -1}};
  for (const Case &c : cases) {
    std::unique_ptr<Thumbnail> t(createThumbnail(size, dir + c.name));
    if (c.kind < 0) {
      EXPECT_FALSE(t) << c.name;
      continue;
    }
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->getKind(), c.kind) << c.name;
    // Creating a thumbnail does not make its icon; that waits for makeIcon, unless the cache
    // already holds one.
    EXPECT_FALSE(t->isIconMade()) << c.name;
  }

  std::unique_ptr<Thumbnail> walk(createThumbnail(size, dir + "walk.pli"));
  walk->makeIcon();
  EXPECT_EQ(walk->getFrameCount(), 3);
  EXPECT_EQ(at(walk->getIcon(), 0, 0), TPixelRGBM32::White);  // paper, not the placeholder
  // A second thumbnail of the file takes the cached icon.
  std::unique_ptr<Thumbnail> again(createThumbnail(size, dir + "walk.pli"));
  EXPECT_TRUE(again->isIconMade());
  // With the icon taken from the cache the level is not read, so its frames are still unknown.
  EXPECT_EQ(again->getFrameCount(), 0);

  std::unique_ptr<Thumbnail> bad(createThumbnail(size, dir + "bad.pli"));
  bad->makeIcon();
  EXPECT_EQ(at(bad->getIcon(), 0, 0), TPixelRGBM32::Red);
  // Row 0 of the broken picture is red at x 0..9 only, so x 40 must be black.
  EXPECT_EQ(at(bad->getIcon(), 40, 0), TPixelRGBM32::Black);

  // The bundled pictures for sounds and screen savers.
  for (const char *name : {"tone.wav", "saver.scr"}) {
    std::unique_ptr<Thumbnail> t(createThumbnail(size, dir + name));
    t->makeIcon();
    EXPECT_TRUE(t->isIconMade());
    EXPECT_EQ(at(t->getIcon(), 0, 0), TPixelRGBM32::White) << name;
  }
}

TEST(FileThumbnails, ReadAheadGivesTheSameIconAndAFailingReadIsBroken) {
  apptest::makeRoot(true);
  FileIconCache::instance()->clear();
  TFilePath dir(kovtest::makeTempDir("ahead"));
  writePli(dir + "walk.pli", 2);
  writeFile(dir + "bad.pli", "garbage");
  TDimension size(78, 60);
  PliThumbnail direct(size, dir + "walk.pli");
  direct.makeIcon();
  // Without this second clear, the next thumbnail would take the icon just cached by the direct
  // one and the read-ahead path would not be tested.
  FileIconCache::instance()->clear();
  PliThumbnail ahead(size, dir + "walk.pli");
  auto job = ahead.takePrefetchJob();
  ASSERT_TRUE(job);
  EXPECT_FALSE(ahead.takePrefetchJob());  // once
  IconPrefetcher::instance()->submit(job);
  // The job must have finished before makeIcon, so that the icon is built from what was read
  // ahead.
  IconPrefetcher::instance()->waitIdle();
  EXPECT_FALSE(ahead.isPrefetchPending());
  ahead.makeIcon();
  ASSERT_EQ(ahead.getFrameCount(), 2);
  // Samples a grid of 9 rows by 16 columns, 144 points, instead of all 4680 pixels; ASSERT stops
  // at the first difference.
  for (int y = 0; y < 60; y += 7)
    for (int x = 0; x < 78; x += 5) ASSERT_EQ(at(ahead.getIcon(), x, y), at(direct.getIcon(), x, y));

  PliThumbnail bad(size, dir + "bad.pli");
  // The failing read must not escape from the job. It surfaces later, when makeIcon marks the file
  // as bad and paints the broken picture.
  IconPrefetcher::instance()->submit(bad.takePrefetchJob());
  IconPrefetcher::instance()->waitIdle();
  bad.makeIcon();
  EXPECT_TRUE(bad.isBadFile());
  EXPECT_EQ(at(bad.getIcon(), 0, 0), TPixelRGBM32::Red);
}

// A picture file too large for a picture (a sparse gigabyte) is not read
// whole for its icon, directly or read ahead, nor for a scene's icon: it
// shows as broken, or a scene keeps its placeholder.
TEST(FileThumbnails, AHugePictureFileIsNotReadForItsIcon) {
  apptest::makeRoot(true);
  FileIconCache::instance()->clear();
  TFilePath dir(kovtest::makeTempDir("hugepicture"));
  std::filesystem::create_directories((dir + "big_files").getString());
  writeFile(dir + "big.kov", "x");
  for (TFilePath path : {dir + "big.bmp", dir + "big.tga", dir + "big_files" + "icon.bmp"}) {
    writeFile(path, "BM");
    // Growing the file keeps the leading "BM" and adds zeros, without storing a gigabyte where the
    // file system supports sparse files.
    std::filesystem::resize_file(path.getString(), 1ULL << 30);
  }
  // Taken after the files are set up, so the difference covers the three thumbnails alone.
  long long before = kovtest::bytesReadSoFar();
  TDimension size(78, 60);
  RasterThumbnail direct(size, dir + "big.bmp");
  direct.makeIcon();
  RasterThumbnail ahead(size, dir + "big.tga");
  IconPrefetcher::instance()->submit(ahead.takePrefetchJob());
  IconPrefetcher::instance()->waitIdle();
  ahead.makeIcon();
  KovThumbnail scene(size, dir + "big.kov");
  scene.makeIcon();
  // The limit of 16 MiB covers all three icons together. One whole read would be 1024 MiB, 64
  // times as much.
  EXPECT_LT(kovtest::bytesReadSoFar() - before, 16 << 20) << "a huge file was read whole";
  for (RasterThumbnail *t : {&direct, &ahead}) {
    EXPECT_TRUE(t->isIconMade());
    EXPECT_EQ(at(t->getIcon(), 0, 0), TPixelRGBM32::Red);
  }
  EXPECT_EQ(at(scene.getIcon(), 0, 0), TPixelRGBM32(100, 100, 100));
}

TEST(FileThumbnails, ScenesIconFromItsDataFolderAndADamagedOneKeepsThePlaceholder) {
  apptest::makeRoot(true);
  FileIconCache::instance()->clear();
  TFilePath dir(kovtest::makeTempDir("sceneicon"));
  writeFile(dir + "walk.kov", "x");
  std::filesystem::create_directories((dir + "walk_files").getString());
  TRaster32P blue(40, 30);
  blue->fill(TPixelRGBM32::Blue);
  TImageWriter::save(dir + "walk_files" + "icon.bmp", blue);
  writeFile(dir + "bad.kov", "x");
  std::filesystem::create_directories((dir + "bad_files").getString());
  writeFile(dir + "bad_files" + "icon.bmp", "BM but not a bitmap");
  KovThumbnail walk(TDimension(78, 60), dir + "walk.kov");
  walk.makeIcon();
  // Both corners must be blue, so the picture fills the icon. The ratios differ, 78 / 40 = 1.95
  // and 60 / 30 = 2: a single factor of 1.95 would cover only 58.5 of the 60 rows.
  EXPECT_EQ(at(walk.getIcon(), 0, 0), TPixelRGBM32::Blue);
  EXPECT_EQ(at(walk.getIcon(), 77, 59), TPixelRGBM32::Blue);
  KovThumbnail bad(TDimension(78, 60), dir + "bad.kov");
  EXPECT_NO_THROW(bad.makeIcon());
  EXPECT_TRUE(bad.isIconMade());
  EXPECT_EQ(at(bad.getIcon(), 0, 0), TPixelRGBM32(100, 100, 100));
}

TEST(ThumbnailRename, TypedNamesFilesAndScenes) {
  apptest::makeRoot(true);
  TFilePath dir(kovtest::makeTempDir("rename"));
  writePli(dir + "walk.pli", 1);
  TDimension size(78, 60);
  PliThumbnail t(size, dir + "walk.pli");
  struct Case {
    const wchar_t *name;
    // Separators, empty and dot names and control characters must throw. The second "run" renames
    // the file to the name it already has, which must not count as a clash with itself.
    bool ok;
  } names[] = {{L"../x", false}, {L"a/b", false}, {L"", false},   {L".", false},
               {L"..", false},   {L"tab\tname", false}, {L"run", true}, {L"run", true}};
  for (const Case &c : names) {
    if (c.ok)
      EXPECT_NO_THROW(t.rename(c.name)) << toUtf8String(c.name);
    else
      EXPECT_THROW(t.rename(c.name), TException) << toUtf8String(c.name);
  }
  // The typed name had no extension: rename keeps the file's own and updates the thumbnail's path.
  EXPECT_EQ(t.getPath(), dir + "run.pli");
  EXPECT_TRUE(exists(dir + "run.pli"));
  EXPECT_FALSE(exists(dir + "walk.pli"));
  EXPECT_FALSE(exists(dir.getParentDir() + "x.pli"));

  // An existing file is never replaced silently: refused here, asked in "output".
  writePli(dir + "jump.pli", 1);
  EXPECT_THROW(t.rename(L"jump"), TException);
  TFilePath output = dir + "output";
  std::filesystem::create_directories(output.getString());
  writePli(output + "a.pli", 1);
  writePli(output + "b.pli", 2);
  PliThumbnail inOutput(size, output + "a.pli");
  // Empties the message log, so that the single key checked below comes from this rename.
  apptest::takeMessages();
  EXPECT_THROW(inOutput.rename(L"b"), Thumbnail::RenameCancelled);  // the logged box answers No
  auto keys = apptest::takeMessageKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], "Q_Overwrite_%1");
  EXPECT_TRUE(exists(output + "a.pli"));
  EXPECT_TRUE(exists(output + "b.pli"));

  // A scene moves with its data folder, or not at all.
  writeFile(dir + "walk.kov", "scene");
  std::filesystem::create_directories((dir + "walk_files").getString());
  writeFile(dir + "walk_files" + "icon.bmp", "x");
  // Only the data folder's name is taken, there is no taken.kov. The scene file must not move
  // ahead of a folder that cannot follow.
  std::filesystem::create_directories((dir + "taken_files").getString());
  KovThumbnail scene(size, dir + "walk.kov");
  EXPECT_THROW(scene.rename(L"taken"), TException);
  EXPECT_TRUE(exists(dir + "walk.kov"));
  EXPECT_FALSE(exists(dir + "taken.kov"));
  EXPECT_THROW(scene.rename(L"../up"), TException);
  scene.rename(L"stroll");
  EXPECT_TRUE(exists(dir + "stroll.kov"));
  EXPECT_TRUE(exists(dir + "stroll_files" + "icon.bmp"));
  EXPECT_FALSE(exists(dir + "walk.kov"));
  EXPECT_FALSE(exists(dir + "walk_files"));
}

TEST(SoundThumbnails, PlayOnTheNullDeviceAndReportUnreadableFiles) {
  apptest::makeRoot(true);
  // The device name is static, so it holds for every sound thumbnail until it is set again.
  AudioFileThumbnail::setOutputDeviceName("null");
  TFilePath dir(kovtest::makeTempDir("sound"));
  writeWav(dir + "tone.wav");
  writeFile(dir + "noise.wav", "RIFF but nothing more");
  apptest::takeMessages();
  AudioFileThumbnail tone(TDimension(78, 60), dir + "tone.wav");
  tone.setPlaying(true);
  EXPECT_TRUE(apptest::takeMessages().empty());
  tone.setPlaying(false);
  EXPECT_FALSE(tone.isPlaying());

  AudioFileThumbnail noise(TDimension(78, 60), dir + "noise.wav");
  noise.setPlaying(true);
  EXPECT_FALSE(noise.isPlaying());
  auto keys = apptest::takeMessageKeys();
  ASSERT_EQ(keys.size(), 1u);
  // Finding the text at position 0 means "starts with", so a longer key with a second argument
  // passes too.
  EXPECT_EQ(keys[0].rfind("E_ReadingSoundtrack_%1", 0), 0u);

  // No device at all: the reason is given.
  AudioFileThumbnail::setOutputDeviceName("no_such_alsa_device");
  AudioFileThumbnail lost(TDimension(78, 60), dir + "tone.wav");
  lost.setPlaying(true);
  auto lines = apptest::takeMessages();
  ASSERT_EQ(lines.size(), 1u);
  // Here the key must carry %2, the reason, and end at the tab that separates it from the rest of
  // the line.
  EXPECT_EQ(lines[0].rfind("E_ReadingSoundtrack_%1_%2\t", 0), 0u) << lines[0];
  // Puts the shared device name back, or later sounds would be sent to a device that cannot be
  // opened.
  AudioFileThumbnail::setOutputDeviceName("null");
}
