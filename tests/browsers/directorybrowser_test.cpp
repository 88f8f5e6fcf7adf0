// The directory browser's states, drops and level saving, and the live set
// of browsers, on folders of a fresh root.
#include <gtest/gtest.h>

#include <filesystem>

#include "../app/apptest.h"
#include "directorybrowser.h"
#include "levelset.h"
#include "thumbnail.h"
#include "tpopupmenu.h"
#include "scenehistory.h"
#include "tapplication.h"
#include "tdata.h"
#include "tlevel.h"
#include "traster.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tvectorimage.h"
#include "txshlevel.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh root with the history loaded and an empty scene. Messages left over so
// far are taken last, so a test that compares message keys sees only what it caused itself.
struct Browser : ::testing::Test {
  TFilePath root, work;
  void SetUp() override {
    root = apptest::makeRoot(false);
    work = root + "work";
    SceneHistory::instance().load();
    TApplication::instance()->resetScene();
    apptest::takeMessages();
  }
  static bool enter(DirectoryBrowser &b, const TData &data) {
    TDragDropListener::Event e;
    e.m_data = &data;
    return b.onDragEnter(e);
  }
  static bool drop(DirectoryBrowser &b, const TData &data) {
    TDragDropListener::Event e;
    e.m_data = &data;
    return b.onDragDrop(e);
  }
  // Adds a level with frames 1 to `frames` to the current scene, where the browser finds it by
  // name. Zero frames gives an empty level, and `raster` fills the frames with 4 x 4 rasters in
  // place of vector images.
  TXshLevel *level(const std::wstring &name, int frames, bool raster = false) {
    TLevelP l(new TLevel());
    for (int f = 1; f <= frames; ++f) {
      TImageP image;
      if (raster) image = TImageP(new TRasterImage(TRaster32P(4, 4)));
      else image = TImageP(new TVectorImage());
      l->setFrame(TFrameId(f), image);
    }
    return TApplication::instance()->getScene().getLevelSet()->createLevelNamed(name, l);
  }
};

TEST_F(Browser, DragsAreTakenOnlyIntoAShownFolderWithPlainNames) {
  DirectoryBrowser b(nullptr);
  TFilePathListData files({TFilePath("/tmp/x.png")});
  TTextData scene(L"__scene__\\shot");
  EXPECT_FALSE(enter(b, scene));  // nothing shown
  b.showFiles({});
  EXPECT_FALSE(enter(b, files));  // a history day
  EXPECT_FALSE(drop(b, files));
  b.showFolder(work);
  struct Case {
    std::wstring text;
    bool taken;
  } cases[] = {
      {L"__scene__\\shot", true},        {L"__level__\\A", true},
      {L"__level__\\lev\\el", true},      // only the first backslash splits
      {L"__scene__\\../x", false},        {L"__scene__\\a/b", false},
      {L"__level__\\..", false},          {L"__level__\\", false},
      {L"__soundtrack__\\3", false},      {L"plain text", false},
      {L"__seq__\\/w/a.kov", true},       // taken, and dropped as nothing
  };
  // The name is all that follows the first backslash, so `lev\el` counts as one plain name. A
  // slash, `..` or an empty name is refused, and so are soundtracks and text without a known
  // prefix.
  for (const Case &c : cases) EXPECT_EQ(enter(b, TTextData(c.text)), c.taken) << toString(c.text);
  EXPECT_TRUE(enter(b, files));
  TDragDropListener::Event over;
  over.m_data = &files;
  // A drag over carries on what the last enter accepted. Once the drag has left, the same data is
  // refused until it enters again.
  EXPECT_TRUE(b.onDragOver(over));
  b.onDragLeave();
  EXPECT_FALSE(b.onDragOver(over));
}

TEST_F(Browser, DroppedFilesAreCopiedUntilOneIsAlreadyHere) {
  std::string outside = kovtest::makeTempDir("outside");
  for (const char *name : {"a.txt", "b.txt"}) apptest::writeText(TFilePath(outside + "/" + name), name);
  apptest::writeText(work + "c.txt", "c");
  DirectoryBrowser b(nullptr);
  b.showFolder(work);
  EXPECT_TRUE(drop(b, TFilePathListData({TFilePath(outside + "/a.txt")})));
  EXPECT_EQ(apptest::readText(work + "a.txt"), "a.txt");
  // The second lies here already: the third is not tried.
  EXPECT_FALSE(drop(b, TFilePathListData({TFilePath(outside + "/b.txt"), work + "c.txt",
                                          TFilePath(outside + "/d.txt")})));
  EXPECT_TRUE(fs::exists((work + "b.txt").getString()));
  // A folder removed while shown: the failed copy is shown and stops the drop.
  b.showFolder(work + "gone");
  EXPECT_FALSE(drop(b, TFilePathListData({TFilePath(outside + "/a.txt")})));
  // The first message comes from showing the missing folder, the second from the copy that failed.
  EXPECT_EQ(apptest::takeMessageKeys(), (std::vector<std::string>{"E_CanNotReadDirectory_%1", "E_Drop_%1"}));
}

TEST_F(Browser, ScenesAndLevelsAreSavedUnderPlainNamesOnly) {
  DirectoryBrowser b(nullptr);
  b.showFolder(work);
  EXPECT_TRUE(drop(b, TTextData(L"__scene__\\dropped")));
  EXPECT_TRUE(fs::exists((work + "dropped.kov").getString()));
  // Called directly, so no drag check has looked at the name: dropScene has to refuse it itself.
  // Joined to the work folder, `../evil` would land in the root, which is why the file is looked
  // for there.
  b.dropScene(L"../evil");
  EXPECT_FALSE(fs::exists((root + "evil.kov").getString()));

  // One level for each outcome: `ink` can be saved, `empty` has no frames, `photo` holds rasters,
  // and `../out` has a name that would lead out of the folder.
  level(L"ink", 3);
  level(L"empty", 0);
  level(L"photo", 2, true);
  level(L"../out", 1);
  EXPECT_TRUE(drop(b, TTextData(L"__level__\\ink")));
  EXPECT_TRUE(fs::exists((work + "ink.pli").getString()));
  b.dropLevel(L"empty");
  b.dropLevel(L"photo");
  b.dropLevel(L"missing");
  b.saveLevel(TApplication::instance()->getScene().getLevelByName(L"../out"));
  // Three keys for four refusals: the level with the bad name is skipped without a message, so
  // only the missing file below shows that it was not written.
  EXPECT_EQ(apptest::takeMessageKeys(),
            (std::vector<std::string>{"E_EmptyLevel_%1", "E_CanNotSaveRaster", "E_CantAccessLevel_%1"}));
  EXPECT_FALSE(fs::exists((root + "out.pli").getString()));

  // A folder removed while shown: the writer's failure is shown.
  b.showFolder(work + "gone");
  b.dropLevel(L"ink");
  // The folder is reported unreadable twice, once when it is shown and once more after the failed
  // write, because the browser reads it again even then.
  EXPECT_EQ(apptest::takeMessageKeys(), (std::vector<std::string>{"E_CanNotReadDirectory_%1", "E_CanNotWrite_%1",
                                                                  "E_CanNotReadDirectory_%1"}));
}

TEST_F(Browser, EveryLiveBrowserHearsOfChangedFiles) {
  // On the heap, so that it can be destroyed while the second browser lives on, showing that a
  // browser leaves the set on its own and the others stay.
  auto *first = new DirectoryBrowser(nullptr);
  DirectoryBrowser second(nullptr);
  EXPECT_EQ(DirectoryBrowser::getBrowsers().count(first), 1u);
  delete first;
  EXPECT_EQ(DirectoryBrowser::getBrowsers().count(first), 0u);
  EXPECT_EQ(DirectoryBrowser::getBrowsers().count(&second), 1u);

  // A history day is not refreshed; the changes wait for a folder.
  apptest::writeText(work + "a.txt", "a");
  second.showFiles({work + "a.txt"});
  notifyFileChanged(work + "a.txt");
  second.refreshChangedThumbnails();
  EXPECT_FALSE(second.isShowingFolder());
  EXPECT_TRUE(second.getFolder().isEmpty());
  second.showNothing();
  EXPECT_TRUE(second.isShowingNothing());
  // The byte 0xff can't occur in UTF-8, so listing the folder must cope with a name that does not
  // convert, as well as with contents that are no picture.
  apptest::writeText(TFilePath(work.getString() + "/odd\xff.png"), "not UTF-8, not a picture");
  second.showFolder(work);
  EXPECT_EQ(second.getFolder(), work);
  EXPECT_TRUE(second.renameEnabled);
  // Renaming is off for a folder whose name ends in `_files`. The same letters in the middle, as
  // in `x_files_old`, do not count.
  second.showFolder(work + "x_files");
  EXPECT_FALSE(second.renameEnabled);
  second.showFolder(work + "x_files_old");
  EXPECT_TRUE(second.renameEnabled);
}

TEST_F(Browser, ContextMenusByType) {
  DirectoryBrowser b(nullptr);
  struct Case {
    const char *file;
    std::vector<std::string> entries;
  } cases[] = {
      {"a.kov", {"MI_LoadScene"}},
      {"a.scr", {"MI_Preview", "MI_Install"}},
      {"a.dlt", {"MI_Load"}},
      {"a.pli", {"MI_Load"}},
      {"a.avi", {"MI_Load", "MI_View"}},
      {"a.3gp", {"MI_Load", "MI_View"}},
      {"a.swf", {"MI_Load", "MI_View"}},
  };
  for (const Case &c : cases) {
    // None of these files is created here: the entries follow from the extension in the path
    // alone.
    DirectoryContextMenu *menu = b.makeContextMenu(work + c.file);
    EXPECT_EQ(menu->getPath(), work + c.file);
    std::vector<std::string> entries;
    // Only real entries are collected. Sons that are no menu items are passed over, and so are the
    // arrows, which would otherwise count as items too.
    for (int i = 0; i < menu->getSonCount(); ++i)
      if (auto *item = dynamic_cast<TPopupMenuItem *>(menu->getSon(i)))
        if (!dynamic_cast<TPopupMenuArrow *>(item)) entries.push_back(item->getName());
    EXPECT_EQ(entries, c.entries) << c.file;
    // The menu is made without a parent to free it, so the caller deletes it.
    delete menu;
  }
}

TEST_F(Browser, ASavedFileGetsItsIconMadeAgainAtTheNextRefresh) {
  for (const char *name : {"a.txt", "b.txt", "c.txt"}) apptest::writeText(work + name, name);
  apptest::writeText(work + "a.png", "");
  apptest::writeText(work + "b.png", "");
  DirectoryBrowser b(nullptr);
  b.showFolder(work);
  // Five files lie in the folder, but the three text files get no thumbnail.
  ASSERT_EQ(b.getThumbnailCount(), 2);
  for (int i = 0; i < b.getThumbnailCount(); ++i) b.getThumbnail(i)->makeIcon();
  // Read once both icons exist, so that the count grows only by icons made again. One file of two
  // is reported changed, so the refresh must add 1, not 2, and it uses up the report: the next
  // refresh adds nothing.
  int made = b.getIconsMadeCount();
  notifyFileChanged(work + "b.png");
  b.refreshChangedThumbnails();
  EXPECT_EQ(b.getIconsMadeCount(), made + 1);
  b.refreshChangedThumbnails();  // nothing changed since
  EXPECT_EQ(b.getIconsMadeCount(), made + 1);
}

}  // namespace
