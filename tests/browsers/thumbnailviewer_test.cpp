/*
 * Checks the thumbnail viewer's grid geometry, label shortening, folder scanning, icon making and
 * current item, using a viewer with no parent. Grid and list tests insert stub thumbnails that
 * need no files; folder tests fill a temporary folder, let the viewer scan it and compare the
 * names and the number of icons made. Icons are made one per call of makeNextIcon, after the
 * shared prefetcher has gone idle, which keeps the counts independent of timing. The icon cache,
 * the message log and the current selection are global, so tests reset them where they matter.
 */
#include "thumbnailviewer.h"

#include <gtest/gtest.h>

#include "browserstest.h"
#include "iconprefetcher.h"
#include "thumbnail.h"
#include "tscenemodel.h"

using namespace browserstest;

namespace {

struct Plain final : Thumbnail {
  Plain() : Thumbnail(TDimension(78, 60)) {}
  // Only sets the flag and draws nothing, so the grid tests depend on no file or cache.
  void makeIcon() override { m_iconMade = true; }
  void renderFrame(int) override {}
  void setPlaying(bool on) override { m_playing = on; }
  int getKind() const override { return 0; }
};

// Makes every missing icon as the timer would, tick by tick.
int makeAllIcons(ThumbnailViewer &viewer) {
  int before = viewer.getIconsMadeCount();
  // The limit on ticks ends the test with a wrong count, not a hang, if an icon never gets done.
  for (int tick = 0; tick < 1000; ++tick) {
    IconPrefetcher::instance()->waitIdle();
    if (!viewer.makeNextIcon()) break;
  }
  // The viewer's counter runs on over its whole life, so the difference is what this call made.
  return viewer.getIconsMadeCount() - before;
}

std::vector<std::wstring> names(const ThumbnailViewer &viewer) {
  std::vector<std::wstring> out;
  for (int i = 0; i < viewer.getThumbnailCount(); ++i)
    out.push_back(viewer.getThumbnail(i)->getPath().withoutParentDir().getWideString());
  return out;
}

}  // namespace

TEST(ThumbnailViewerGrid, ColumnsCellsAndContentSize) {
  ThumbnailViewer viewer(nullptr, "thumbnailViewer");
  viewer.setPlacement(TRect(0, 0, 299, 399));
  // The viewer takes ownership of what is inserted; the test deletes none of these.
  for (int i = 0; i < 5; ++i) viewer.insertThumbnail(new Plain());
  EXPECT_EQ(viewer.getColumnCount(), 3);
  struct Cell {
    int index, x, y;
  } cells[] = {{0, 10, 300}, {2, 198, 300}, {4, 104, 200}};
  // Cells are 84 x 90 with gaps of 10 and y grows upwards, so the origin is x = 10 + 94 * column,
  // y = 300 - 100 * row. Index 4 is column 1 of row 1: (104, 200).
  for (const Cell &c : cells) EXPECT_EQ(viewer.getCellOrigin(c.index), TPoint(c.x, c.y)) << c.index;
  EXPECT_EQ(viewer.getCellRect(0), TRect(10, 300, 93, 389));

  struct Hit {
    TPoint p;
    int index;
  } hits[] = {{{10, 300}, 0},  {{93, 389}, 0},  {{94, 350}, -1}, {{50, 295}, -1}, {{120, 250}, 4},
              {{200, 250}, 5}, {{200, 100}, -1}, {{5, 350}, -1}, {{50, 395}, -1}};
  // Gaps and margins give -1. (200, 250) gives 5 although the last thumbnail is 4: the free cell
  // right after the last one counts, so callers must check the index against the count. (200, 100)
  // would be cell 8 and gives -1.
  for (const Hit &h : hits) EXPECT_EQ(viewer.findCell(h.p), h.index) << h.p.x << "," << h.p.y;

  // Content height: one row more than needed when the last row is full.
  struct Size {
    int count, height;
  } sizes[] = {{0, 110}, {1, 110}, {2, 110}, {3, 210}, {5, 210}, {6, 310}};
  for (const Size &s : sizes) {
    viewer.clearThumbnails();
    for (int i = 0; i < s.count; ++i) viewer.insertThumbnail(new Plain());
    viewer.updateContentSize();
    // The height is (count / 3 + 1) * 100 + 10 with integer division, so the free cell after the
    // last thumbnail has room too: 5 gives 210, 6 gives 310.
    EXPECT_EQ(viewer.getContentSize(), TDimension(300, s.height)) << s.count;
  }

  // Not even one cell fits in 50 pixels, but the column count stays at least 1.
  viewer.setPlacement(TRect(0, 0, 49, 399));  // narrower than a cell
  EXPECT_EQ(viewer.getColumnCount(), 1);
}

TEST(ThumbnailViewerGrid, LabelsKeepTheirExtension) {
  auto width = [](const std::wstring &s) { return int(s.size()) * 6; };  // 6 pixels a character
  struct Case {
    const wchar_t *name;
    // 71 pixels hold 11 characters of 6. "a_very~.pli" is 6 + 1 + 4 characters; in "walk_~..png"
    // both dots belong to the kept extension. A name that starts with its only dot has nothing
    // before the extension to cut, so it stays whole, even at 126 pixels.
    int room;
    const wchar_t *label;
  } cases[] = {{L"walk.pli", 71, L"walk.pli"},
               {L"a_very_long_name.pli", 71, L"a_very~.pli"},
               {L"no_extension_at_all", 71, L"no_extensi~"},
               {L"walk_cycle..png", 71, L"walk_~..png"},
               {L".hidden_but_long_name", 71, L".hidden_but_long_name"}};
  for (const Case &c : cases)
    EXPECT_EQ(ThumbnailViewer::shortenLabel(c.name, c.room, width), c.label) << toUtf8String(c.name);
}

TEST(ThumbnailViewerFolder, FiltersAndARescanMakesNoIcon) {
  apptest::makeRoot(true);
  FileIconCache::instance()->clear();
  TFilePath dir(kovtest::makeTempDir("scan"));
  writePli(dir + "b.pli", 1);
  writePli(dir + "a.pli", 2);
  writeWav(dir + "tone.wav");
  writeFile(dir + "sound_file_icon.bmp", "x");
  writeFile(dir + "README", "x");
  std::filesystem::create_directories((dir + "sub.folder").getString());
  std::filesystem::create_directories((dir + "plain").getString());
  ThumbnailViewer viewer(nullptr, "thumbnailViewer");
  viewer.setPlacement(TRect(0, 0, 299, 399));
  viewer.setFolder(dir);
  // Sorted by name, not by creation. The bitmap named sound_file_icon, the file without extension
  // and both folders, even the one with a dot, are left out.
  EXPECT_EQ(names(viewer), (std::vector<std::wstring>{L"a.pli", L"b.pli", L"tone.wav"}));
  EXPECT_EQ(makeAllIcons(viewer), 3);

  // A rescan keeps the thumbnails and their icons; a new file alone is made.
  Thumbnail *kept = viewer.getThumbnail(0);
  // Unlike setFolder, scanning the same folder again keeps the thumbnail objects, so pointers to
  // them stay valid.
  viewer.scanFolder(dir);
  EXPECT_EQ(viewer.getThumbnail(0), kept);
  EXPECT_EQ(makeAllIcons(viewer), 0);
  writePli(dir + "c.pli", 1);
  viewer.scanFolder(dir);
  EXPECT_EQ(makeAllIcons(viewer), 1);
  // Shown again from scratch, the files' icons come from the cache.
  viewer.setFolder(dir);
  int made = makeAllIcons(viewer);
  EXPECT_EQ(made, 1);  // the sound file's bitmap icon is not cached

  // The filter is set before setFolder, which applies it while listing; tone.wav drops out.
  viewer.typeFilter = {"pli"};
  viewer.setFolder(dir);
  EXPECT_EQ(names(viewer), (std::vector<std::wstring>{L"a.pli", L"b.pli", L"c.pli"}));

  apptest::takeMessages();
  viewer.setFolder(dir + "missing");
  // A folder that cannot be read empties the list and logs one message instead of throwing.
  EXPECT_EQ(viewer.getThumbnailCount(), 0);
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>{"E_CanNotReadDirectory_%1"});
}

TEST(ThumbnailViewerList, CurrentItemDetachAndFailingIcons) {
  struct Throwing final : Thumbnail {
    Throwing() : Thumbnail(TDimension(78, 60)) {}
    // Not a TException: the viewer has to catch other exceptions as well and still mark the icon
    // as made, or it would try the same thumbnail at each tick.
    void makeIcon() override { throw std::runtime_error("no icon"); }
    void renderFrame(int) override {}
    void setPlaying(bool) override {}
    int getKind() const override { return 0; }
  };
  ThumbnailViewer viewer(nullptr, "thumbnailViewer");
  viewer.setPlacement(TRect(0, 0, 299, 399));
  auto *throwing = new Throwing();
  viewer.insertThumbnail(throwing);
  viewer.insertThumbnail(new Plain(), 0);
  EXPECT_EQ(viewer.getThumbnail(1), throwing);
  EXPECT_NO_THROW(makeAllIcons(viewer));
  EXPECT_TRUE(throwing->isIconMade());
  EXPECT_EQ(throwing->getIcon()->pixels(0)[0], TPixelRGBM32::Red);  // the broken icon

  viewer.setCurrent(1);
  EXPECT_EQ(viewer.getCurrentThumbnail(), throwing);
  // Choosing a current thumbnail also makes the viewer's selection the global one.
  EXPECT_EQ(TSelection::getCurrent(), viewer.getThumbnailSelection());
  // Detaching hands ownership back to the caller, and the viewer is left without a current item.
  std::unique_ptr<Thumbnail> mine(viewer.detachThumbnail(throwing));
  EXPECT_EQ(mine.get(), throwing);
  EXPECT_EQ(viewer.getThumbnailCount(), 1);
  EXPECT_EQ(viewer.getCurrentThumbnail(), nullptr);
  viewer.setCurrent(5);
  EXPECT_EQ(viewer.getCurrentThumbnail(), nullptr);
  // The global selection was set to one that belongs to this viewer; it must not outlast it.
  TSelection::makeCurrent(nullptr);
}

// A scene's save killed after its new version was complete leaves it beside
// the folder's files: the folder's listing finishes the save and shows it.
TEST(ThumbnailViewerFolder, ListsASceneWhoseSaveWasStoppedAfterItsVersionWasComplete) {
  apptest::makeRoot(true);
  TFilePath dir(kovtest::makeTempDir("stopped"));
  {
    TSceneModel scene;
    // A real save gives files that load again at the end.
    scene.save(dir + "s.kov");
  }
  namespace fs = std::filesystem;
  std::string base = dir.getString(), swap = base + "/.s.swap";
  fs::create_directory(swap);
  // Rebuilds the interrupted state by hand: the scene and its data folder lie in the swap folder,
  // .order lists their names, and the folder itself has no s.kov.
  fs::rename(base + "/s_files", swap + "/s_files");
  fs::rename(base + "/s.kov", swap + "/s.kov");
  writeFile(TFilePath(swap) + ".order", "s_files\ns.kov\n");
  writePli(dir + "a.pli", 1);

  ThumbnailViewer viewer(nullptr, "thumbnailViewer");
  viewer.setPlacement(TRect(0, 0, 299, 399));
  viewer.typeFilter = {"kov", "pli"};
  viewer.setFolder(dir);
  EXPECT_EQ(names(viewer), (std::vector<std::wstring>{L"a.pli", L"s.kov"}));
  EXPECT_TRUE(fs::exists(base + "/s.kov"));
  EXPECT_TRUE(fs::exists(base + "/s_files"));
  // The swap folder goes once its contents are back in place, so a later listing has nothing left
  // to finish.
  EXPECT_FALSE(fs::exists(swap));
  TSceneModel loaded;
  EXPECT_NO_THROW(loaded.load(dir + "s.kov"));
}
