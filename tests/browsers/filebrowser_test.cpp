// The folder tree's items, the file browser's new-folder, delete guards and
// trash cascade, and the scene popup's layout, on folders of a fresh root.
#include <gtest/gtest.h>

#include <filesystem>

#include "../app/apptest.h"
#include "filebrowsercommands.h"
#include "filebrowserpopup.h"
#include "filefoldertreeview.h"
#include "scenehistory.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"

namespace {

namespace fs = std::filesystem;

// Most tests compare the complete list of messages, so SetUp drains what making the root left
// behind. Taking the messages empties the list, and each later check sees just what came since the
// last one.
struct Folders : ::testing::Test {
  TFilePath root, work;
  void SetUp() override {
    root = apptest::makeRoot(false);
    work = root + "work";
    apptest::takeMessages();
  }
  // Takes a path relative to work and makes the missing parents too. A folder that already exists
  // is no error, so a test may call this just to get the path.
  TFilePath folder(const std::string &relative) {
    fs::create_directories((work + relative).getString());
    return work + relative;
  }
  // Makes the parent first, so that writing "a_files/icon.bmp" also creates the data folder
  // a_files.
  void file(const TFilePath &path) {
    fs::create_directories(path.getParentDir().getString());
    apptest::writeText(path, "x");
  }
};

// Keeps the order in which the item holds its sons, so comparing with a vector checks the sorting
// as well as the names.
std::vector<std::wstring> sonNames(TTreeViewItem *item) {
  std::vector<std::wstring> names;
  for (int i = 0; i < item->getItemCount(); ++i) names.push_back(item->getItem(i)->getName());
  return names;
}

TEST_F(Folders, ItemNamesIconsAndRenaming) {
  // Has to exist before the items are built: shot_files and take_files differ only in whether a
  // scene file lies beside them, and that decides the name shown, the kind of folder and whether
  // it can be renamed.
  file(work + "shot.kov");
  TFilePath library = root + "library";
  struct Case {
    TFilePath folder;
    std::wstring name;
    bool sceneFolder, renamable;
  } cases[] = {
      {folder("shot_files"), L"shot", true, false},
      {folder("take_files"), L"take_files", false, true},  // no take.kov
      {folder("shot_files_old"), L"shot", true, false},
      {library + "images", L"images", false, false},
      {library + "scenes", L"scenes", false, false},
      {library + "custom styles", L"custom styles", false, false},
      {library + "sounds", L"sounds", false, false},
      {folder("sounds"), L"sounds", false, true},  // not under the library
      {TFilePath("/"), L"/", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder.getString());
    FileFolderItem item(nullptr, c.folder, true);
    EXPECT_EQ(item.getName(), c.name);
    EXPECT_EQ(item.isSceneFolder(), c.sceneFolder);
    EXPECT_EQ(item.isRenameEnabled(), c.renamable);
    EXPECT_EQ(item.getPath(), c.folder);
  }
}

TEST_F(Folders, OpeningSortsSonsAndKeepsThoseStillThere) {
  TFilePath top = folder("top");
  // file.txt is made as a plain file and must be missing from the sons, which are folders only.
  for (const char *name : {"a", "C", "B", "gone", "file.txt"}) {
    if (std::string(name) == "file.txt") file(top + name);
    else folder(std::string("top/") + name);
  }
  folder("top/B/deep");
  FileFolderItem item(nullptr, top, true);
  item.open();
  // Capitals sort before small letters, by character code: B, C, a. An order that ignored case
  // would begin with a.
  EXPECT_EQ(sonNames(&item), (std::vector<std::wstring>{L"B", L"C", L"a", L"gone"}));
  TTreeViewItem *b = item.getItem(L"B");
  b->open();
  ASSERT_EQ(sonNames(b), std::vector<std::wstring>{L"deep"});

  // One folder goes and one comes between two readings, so refresh() has to merge rather than
  // append: New lands between C and a.
  fs::remove((top + "gone").getString());
  folder("top/New");
  item.refresh();
  EXPECT_EQ(sonNames(&item), (std::vector<std::wstring>{L"B", L"C", L"New", L"a"}));
  // Compares the pointers, since a son built anew under the same name would pass a check of names
  // but would have lost its open state and its own sons.
  EXPECT_EQ(item.getItem(L"B"), b);  // the same item, still open with its son
  EXPECT_TRUE(b->isOpen());
  EXPECT_EQ(sonNames(b), std::vector<std::wstring>{L"deep"});
  EXPECT_TRUE(apptest::takeMessages().empty());
}

TEST_F(Folders, UnreadableAndVanishedFoldersAreReportedNotFatal) {
  TFilePath top = folder("top");
  folder("top/ok");
  // The link is created although its target does not exist, which gives the folder an entry that
  // cannot be followed.
  fs::create_directory_symlink("/no/such/folder", (top + "dangling").getString());
  // The byte 0xff never occurs in UTF-8. The space after it also ends the hex escape, which would
  // swallow a following hex digit.
  fs::create_directory(top.getString() + "/bad\xff name");  // not UTF-8
  FileFolderItem item(nullptr, top, true);
  item.open();
  // Only the good folder is required, and it sorts last whether or not the two odd entries are
  // listed.
  EXPECT_EQ(sonNames(&item).back(), L"ok");
  fs::remove_all(top.getString());
  item.refresh();
  EXPECT_EQ(item.getItemCount(), 0);
  // Covers both the open() and the refresh(): the odd entries raised no message, and the vanished
  // folder raised exactly one.
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>{"E_ReadingFolder_%1_%2"});
}

TEST_F(Folders, RenamesStayInTheParentFolderAndMoveTheSons) {
  TFilePath top = folder("top");
  folder("top/inner/deeper");
  FileFolderItem item(nullptr, top, true);
  item.open();
  auto *inner = dynamic_cast<FileFolderItem *>(item.getItem(L"inner"));
  ASSERT_TRUE(inner);
  inner->open();
  // A step up, a nested path, the parent itself, an empty name and an absolute path: each must be
  // refused with a message of its own, hence the five keys expected below.
  for (const wchar_t *bad : {L"../x", L"a/b", L"..", L"", L"/tmp/x"}) {
    inner->rename(bad);
    EXPECT_EQ(inner->getPath(), top + "inner") << toString(bad);
  }
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>(5, "E_CanNotRename_%1_%2"));
  EXPECT_TRUE(fs::exists((top + "inner").getString()));
  // Where "../x" would have landed, counted from top, the parent of inner.
  EXPECT_FALSE(fs::exists((work + "x").getString()));

  // Created after item was opened, so the sons read then do not include it.
  folder("top/taken");
  inner->rename(L"taken");  // never replaces another folder
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>{"E_CanNotRename_%1_%2"});

  inner->rename(L"outer");
  EXPECT_EQ(inner->getPath(), top + "outer");
  EXPECT_EQ(inner->getName(), L"outer");
  // The son was read under the old path, so the rename has to carry the new one down to it.
  auto *deeper = dynamic_cast<FileFolderItem *>(inner->getItem(L"deeper"));
  ASSERT_TRUE(deeper);
  EXPECT_EQ(deeper->getPath(), top + "outer" + "deeper");
  EXPECT_TRUE(fs::exists((top + "outer/deeper").getString()));
}

TEST_F(Folders, HistoryDaysNewestFirst) {
  // Static, so that the lambda can read it without a capture and the test can move the clock by
  // assigning to it.
  static TTime now;
  SceneHistory::setClock([] { return now; });
  // The history is one object for the whole process. Removing its file and then loading makes it
  // start empty, whatever ran before.
  fs::remove(SceneHistory::getHistoryFile().getString());
  SceneHistory::instance().load();
  now = TTime(2026, 3, 1, 10);
  SceneHistory::instance().addScene(work + "old.kov");
  now = TTime(2026, 3, 9, 10);
  SceneHistory::instance().addScene(work + "b.kov");
  now = TTime(2026, 3, 10, 10);
  SceneHistory::instance().addScene(work + "c.kov");
  SceneHistory::instance().addScene(root + "library/scenes/d.kov");
  // The clock still stands at March 10, so the scenes of the 10th fall under today, the 9th under
  // yesterday, and March 1 gets a date.
  HistoryFolder history(nullptr);
  history.open();
  EXPECT_EQ(sonNames(&history), (std::vector<std::wstring>{L"today", L"yesterday", L"Mar 01"}));
  auto *today = dynamic_cast<HistoryDay *>(history.getItem(0));
  ASSERT_TRUE(today);
  EXPECT_EQ(today->getFiles(), (std::set<TFilePath>{work + "c.kov", root + "library/scenes/d.kov"}));
  // The clock is shared too, so it is reset for the tests that follow.
  SceneHistory::setClock(nullptr);
}

TEST_F(Folders, NewFolderNames) {
  struct Case {
    std::vector<std::string> present;
    std::string expected;
  } cases[] = {
      {{}, "New Folder"},
      {{"New Folder"}, "New Folder 2"},
      {{"New Folder", "New Folder 2"}, "New Folder 3"},
      {{"New Folder 2"}, "New Folder"},
  };
  for (const Case &c : cases) {
    // The case's index in the array gives each case a parent of its own, n0 to n3. This works
    // because c is a reference into cases, not a copy.
    TFilePath parent = folder("n" + std::to_string(&c - cases));
    // folder() counts from work, so only the parent's last part is passed on, as in "n1/New
    // Folder".
    for (const std::string &p : c.present) folder(parent.withoutParentDir().getString() + "/" + p);
    // The first free name wins, not the one after the highest number: with only "New Folder 2"
    // present the answer is "New Folder".
    EXPECT_EQ(getNewFolderPath(parent), parent + c.expected);
  }
}

TEST_F(Folders, GuardsOnDeleting) {
  // Copied into a string at once, because the setenv below may invalidate the pointer that getenv
  // returned.
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  TFilePath home = folder("home");
  setenv("HOME", home.getString().c_str(), 1);
  TFilePath library = root + "library";
  struct Case {
    TFilePath folder;
    bool isProtected;
  } cases[] = {
      {TFilePath("/"), true},          {home, true},
      {TFilePath(home.getString() + "/"), true},
      {root, true},                    {library, true},
      {library + "images", true},      {library + "scenes", true},
      {library + "custom styles", true}, {library + "sounds", true},
      {library + "images/mine", false}, {folder("plain"), false},
  };
  for (const Case &c : cases) {
    fs::create_directories(c.folder.getString());
    // Protection covers the listed folders themselves and not what lies in them: library/images is
    // protected, library/images/mine is not. A trailing slash must not hide the home folder.
    EXPECT_EQ(isProtectedFolder(c.folder), c.isProtected) << c.folder.getString();
  }
  setenv("HOME", oldHome.c_str(), 1);

  file(work + "a.kov");
  file(work + "a_files/icon.bmp");
  file(work + "d.dlt");
  file(work + "d_files/x.pli");
  file(work + "lone_files/x.pli");
  // The owner is found from the data folder's name and may be a .kov or a .dlt. Without a scene
  // beside the folder, or for a scene file itself, the result is an empty path.
  EXPECT_EQ(getSceneOwning(work + "a_files/icon.bmp"), work + "a.kov");
  EXPECT_EQ(getSceneOwning(work + "d_files/x.pli"), work + "d.dlt");
  EXPECT_EQ(getSceneOwning(work + "lone_files/x.pli"), TFilePath());
  EXPECT_EQ(getSceneOwning(work + "a.kov"), TFilePath());
}

// Tests here share one trash folder under XDG_DATA_HOME, which must be set, as a string cannot be
// built from a null pointer. SetUp clears it so that nothing trashed earlier is counted.
struct Trash : Folders {
  std::string trash;
  void SetUp() override {
    Folders::SetUp();
    trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash";
    fs::remove_all(trash);
  }
  // Besides returning the names, it checks that each trashed entry has its .trashinfo record. A
  // trash that was never created counts as empty.
  std::set<std::string> trashed() {
    std::set<std::string> names;
    if (fs::exists(trash + "/files"))
      for (auto &e : fs::directory_iterator(trash + "/files")) {
        names.insert(e.path().filename().string());
        EXPECT_TRUE(fs::exists(trash + "/info/" + e.path().filename().string() + ".trashinfo"));
      }
    return names;
  }
};

TEST_F(Trash, ScenesGoWithTheirDataAndLevelsWithTheirFrames) {
  struct Case {
    std::vector<std::string> files;
    std::string target;
    std::set<std::string> trashed, kept;
  } cases[] = {
      {{"a.kov", "a_files/icon.bmp"}, "a.kov", {"a.kov", "a_files"}, {}},
      {{"b.kov", "b_files/icon.bmp"}, "b_files", {"b.kov", "b_files"}, {}},
      {{"c.kov"}, "c.kov", {"c.kov"}, {}},  // no data folder
      {{"d.dlt", "d_files/x"}, "d.dlt", {"d.dlt", "d_files"}, {}},
      {{"e_files/x"}, "e_files", {"e_files"}, {}},
      {{"x.0001.png", "x.0002.png", "x.0003.png", "y.0001.png", "x.0001.tif"},
       "x..png", {"x.0001.png", "x.0002.png", "x.0003.png"}, {"y.0001.png", "x.0001.tif"}},
  };
  // The pair goes whichever half is chosen. "x..png", with its frame number left empty, stands for
  // all the frames of that level, while the same name with another type, x.0001.tif, stays.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    // Emptied for each case, so that trashed() returns this case's entries alone.
    fs::remove_all(trash);
    TFilePath dir = folder("t" + std::to_string(&c - cases));
    for (const std::string &f : c.files) file(dir + f);
    moveToTrashWithCompanions(dir + c.target);
    EXPECT_EQ(trashed(), c.trashed);
    for (const std::string &k : c.kept) EXPECT_TRUE(fs::exists((dir + k).getString())) << k;
  }
}

TEST_F(Trash, AFailedMoveThrows) {
  // Removed by another program while shown.
  EXPECT_THROW(moveToTrashWithCompanions(work + "gone.kov"), TException);
  // The failed move must not leave an entry behind either.
  EXPECT_TRUE(trashed().empty());
}

// A scene and its data folder go together or not at all: a data folder
// whose trash record cannot be written (its name is too long for one) keeps
// the scene where it was, out of the trash, whichever of the two is chosen.
TEST_F(Trash, ASceneStaysWhenItsDataFolderCannotGo) {
  // File names are commonly limited to 255 bytes on Linux. The scene's record takes 240 + 14 =
  // 254, the data folder's 240 + 16 = 256, so only the second cannot be written.
  std::string name(240, 's');  // "NAME.kov.trashinfo" fits, "NAME_files.trashinfo" does not
  file(work + (name + ".kov"));
  file(work + (name + "_files/icon.bmp"));
  for (const std::string &target : {name + ".kov", name + "_files"}) {
    // Drops the 240 letters and leaves ".kov" or "_files" in the trace.
    SCOPED_TRACE(target.substr(240));
    try {
      moveToTrashWithCompanions(work + target);
      ADD_FAILURE() << "no failure";
    } catch (const TException &e) {
      // The message has to name the data folder, which is the obstacle, even when the scene was
      // the one chosen.
      EXPECT_NE(e.getMessage().find(L"_files"), std::wstring::npos) << toString(e.getMessage());
    }
    EXPECT_TRUE(fs::exists((work + (name + ".kov")).getString()));
    EXPECT_TRUE(fs::exists((work + (name + "_files/icon.bmp")).getString()));
    EXPECT_TRUE(trashed().empty());
    // A record written for the scene before the data folder failed must be gone again.
    if (fs::exists(trash + "/info")) EXPECT_TRUE(fs::is_empty(trash + "/info"));
  }
}

// Rectangles are given as left, bottom, right, top with both ends included, and y grows upward:
// the tree ends at x 184 and its scrollbar starts at 185. The buttons keep 16 pixels from the
// right edge, so Cancel ends at 584 in a width of 600. At 433 the name field is down to 10 pixels,
// and in narrower windows the field and buttons stay where they are, past the edge if need be.
TEST(ScenePopup, Layout) {
  struct Case {
    int lx, ly;
    TRect nameField, ok, cancel;
  } cases[] = {
      {600, 400, TRect(264, 16, 440, 29), TRect(453, 12, 512, 35), TRect(525, 12, 584, 35)},
      {433, 300, TRect(264, 16, 273, 29), TRect(286, 12, 345, 35), TRect(358, 12, 417, 35)},
      {432, 300, TRect(264, 16, 273, 29), TRect(286, 12, 345, 35), TRect(358, 12, 417, 35)},
      {300, 200, TRect(264, 16, 273, 29), TRect(286, 12, 345, 35), TRect(358, 12, 417, 35)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lx);
    FileBrowserPopup::Layout l = FileBrowserPopup::computeLayout(TDimension(c.lx, c.ly));
    EXPECT_EQ(l.nameField, c.nameField);
    EXPECT_EQ(l.okButton, c.ok);
    EXPECT_EQ(l.cancelButton, c.cancel);
    EXPECT_EQ(l.tree, TRect(0, 15, 184, c.ly - 1));
    EXPECT_EQ(l.treeVScrollbar, TRect(185, 15, 199, c.ly - 1));
    EXPECT_EQ(l.treeHScrollbar, TRect(0, 0, 184, 14));
    // Unlike the bottom row, the browser has no smallest width here: at 300 it still ends at 284,
    // beside its scrollbar.
    EXPECT_EQ(l.browser, TRect(204, 49, c.lx - 16, c.ly - 31));
    EXPECT_EQ(l.browserScrollbar, TRect(c.lx - 15, 49, c.lx - 1, c.ly - 31));
  }
}

}  // namespace
