// The file browser room and the scene popup in the running program, tried
// as a new user would: a copy of the root, a home folder with documents, a
// trash and a desktop opener and screen-saver installer of their own.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include "../../bench/benchdrawings.h"
#include "tlevelwriter.h"
#include "tscenemodel.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using programtest::Program;
using programtest::readFile;

void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}
namespace fs = std::filesystem;

// Where things lie in the browser room of a 1024-pixel-wide main window
// (y down): the tree's roots, the grid's cells and the three buttons.
constexpr int kComputerY = 65, kDiskX = 70, kDiskY = 85, kSonX = 95, kFirstSonY = 186, kSonStep = 16;
constexpr int kUpX = 211, kNewFolderX = 237, kDeleteX = 607, kButtonY = 55;
constexpr int kCellX0 = 253, kCellStep = 94, kCellY = 115, kHistoryY = 115, kWorkY = 165;
// A son's open button, the labels of a son's son and of Work, and the
// colour of a selected label.
constexpr int kSonButtonX = 34, kSonSonLabelX = 78, kWorkLabelX = 52;
constexpr uint32_t kSelectedLabel = 0xffbd81;

struct FileBrowserRoom : ::testing::Test {
  Program p{"filebrowser"};
  Window w = 0;
  std::string home, work, trash;

  void SetUp() override {
    ASSERT_NE(p.d, nullptr);
    home = kovtest::makeTempDir("filebrowser-home");
    fs::create_directories(home + "/Documents");
    fs::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    p.environment = {{"HOME", home}};
    work = p.root + "/work";
    trash = p.data + "/Trash";
    // The installer: one line per argument.
    std::ofstream(p.bin + "/stub-installer") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> "
                                             << p.config << "/installed.txt\n";
    fs::permissions(p.bin + "/stub-installer", fs::perms::owner_all);
    fs::create_directories(p.config + "/kovstudio");
    std::ofstream(p.config + "/kovstudio/settings")
        << "<settings> <variable name=\"ScreenSaverInstaller\">stub-installer</variable> </settings>\n";
    // Start in the browser room.
    const passwd *user = getpwuid(geteuid());
    std::ofstream(p.root + "/layouts/" + (user && user->pw_name ? user->pw_name : "user") + ".txt")
        << "browser.layout\n";
  }

  void start() {
    w = p.startFocused();
    ASSERT_NE(w, 0u);
  }

  void type(const std::string &text, Window focus = 0) {
    for (char c : text) {
      if (c >= 'A' && c <= 'Z') p.key(KeySym(c - 'A' + 'a'), {XK_Shift_L}, focus);
      else p.key(KeySym(c), {}, focus);
    }
  }
  void clearField(Window focus = 0) {
    p.key(XK_End, {}, focus);
    for (int i = 0; i < 24; ++i) p.key(XK_BackSpace, {}, focus);
  }

  static std::string listing(const std::string &folder) {
    std::string text;
    for (auto &e : fs::recursive_directory_iterator(folder)) text += e.path().string() + "\n";
    return text;
  }
  // No icon in the grid's first cells (right of where tooltips of the tree
  // may lie).
  bool gridIsEmpty() { return cellsAreEmpty(0, 2); }
  bool cellsAreEmpty(int first, int count) {
    for (uint32_t c : p.pixels(w, kCellX0 - 10 + first * kCellStep, kCellY - 40, count * kCellStep, 90))
      if (c != 0xffffff) return false;
    return true;
  }
  // Nothing drawn where a son of work has its icon and name (y the row's
  // middle).
  bool rowIsBlank(int y) {
    std::vector<uint32_t> row = p.pixels(w, kSonX - 30, y - 6, 90, 12);
    return std::all_of(row.begin(), row.end(), [](uint32_t c) { return c == 0xffffff; });
  }
  bool exists(const std::string &path) { return fs::exists(path); }
  bool waitExists(const std::string &path) { return p.waitUntil([&] { return exists(path); }); }
  bool waitMessage(const std::string &key) {
    return p.waitUntil([&] { return p.lastMessage() == key; });
  }
  // Closes the error box that the last message opened.
  void closeError() { EXPECT_TRUE(p.answer("Error", 0)); }

  void cell(int index, int button = 1) {
    int x = kCellX0 + index * kCellStep;
    p.click(w, x, kCellY, unsigned(button));
  }
  void doubleClickCell(int index) { p.doubleClick(w, kCellX0 + index * kCellStep, kCellY); }
  // Saves the open scene through Ctrl+Shift+S under the name; the popup's
  // window when it stays open.
  Window saveAs(const std::string &name) {
    p.key(XK_s, {XK_Control_L, XK_Shift_L}, w);
    Window popup = p.waitFor("Save Scene As");
    if (!popup) return 0;
    p.waitUntil([&] { return programtest::boxDrawn(p.d, popup); });
    p.click(popup, 400, 400 - 23);  // the name field
    std::vector<uint32_t> field = p.pixels(popup, 100, 400 - 30, 350, 14);
    type(name, popup);
    // The name shows before Save is pressed.
    p.waitUntil([&] { return p.pixels(popup, 100, 400 - 30, 350, 14) != field; });
    p.click(popup, 482, 400 - 24);  // Save
    return popup;
  }
};

TEST_F(FileBrowserRoom, BrowseMakeRenameTrashViewAndInstall) {
  fs::create_directories(work);
  std::ofstream(work + "/movie.avi") << "not really a movie";
  fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "screensaver.dat", work + "/my saver.scr");
  start();

  // A scene with its data folder, saved into work through the popup.
  Window popup = saveAs("a");
  ASSERT_NE(popup, 0u);
  ASSERT_TRUE(waitExists(work + "/a.kov"));
  ASSERT_TRUE(p.waitGone("Save Scene As"));
  EXPECT_TRUE(exists(work + "/a_files"));

  // The pane opened on work: two new folders, going up between them.
  p.click(w, kNewFolderX, kButtonY);
  ASSERT_TRUE(waitExists(work + "/New Folder"));
  p.click(w, kUpX, kButtonY);
  p.click(w, kNewFolderX, kButtonY);
  ASSERT_TRUE(waitExists(work + "/New Folder 2"));

  // "New Folder 2" is selected: rename it in place; a path is refused.
  int row = kFirstSonY + kSonStep;
  p.click(w, kSonX, row);
  clearField(w);
  type("../x", w);
  p.key(XK_Return, {}, w);
  ASSERT_TRUE(waitMessage("E_CanNotRename_%1_%2"));
  closeError();
  EXPECT_FALSE(exists(p.root + "/x"));
  EXPECT_TRUE(exists(work + "/New Folder 2"));
  p.click(w, kSonX, row);
  clearField(w);
  type("Shots", w);
  p.key(XK_Return, {}, w);
  ASSERT_TRUE(waitExists(work + "/Shots"));
  EXPECT_FALSE(exists(work + "/New Folder 2"));

  // Back in work, a double click on a.kov opens a_files and selects it in
  // the tree: a new folder lands inside, and deleting it alone is refused.
  p.click(w, kUpX, kButtonY);
  doubleClickCell(0);
  p.click(w, kNewFolderX, kButtonY);
  ASSERT_TRUE(waitExists(work + "/a_files/New Folder")) << listing(work) << listing(p.data) << readFile(p.log);
  p.click(w, kDeleteX, kButtonY);
  ASSERT_TRUE(waitMessage("E_CanNotDeleteSceneElement_%1"));
  closeError();

  // Trashing a.kov takes a_files along, with their trash records.
  p.click(w, kUpX, kButtonY);
  p.click(w, kUpX, kButtonY);
  cell(0);
  p.click(w, kDeleteX, kButtonY);
  ASSERT_TRUE(waitMessage("Q_AreYouSureToTrash_%1"));
  EXPECT_TRUE(p.answer("Question", 0));
  ASSERT_TRUE(waitExists(trash + "/files/a_files"));
  EXPECT_TRUE(exists(trash + "/files/a.kov"));
  EXPECT_TRUE(exists(trash + "/info/a.kov.trashinfo"));
  EXPECT_TRUE(exists(trash + "/info/a_files.trashinfo"));
  EXPECT_FALSE(exists(work + "/a.kov"));

  // "v" on the movie, Install on the screen saver: the path as one argument.
  cell(0);  // movie.avi now comes first
  p.key(XK_v, {}, w);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened) == work + "/movie.avi\n"; }))
      << readFile(p.opened);
  cell(1, 3);
  // The menu opens right of the pointer: its frame crosses the white grid.
  ASSERT_TRUE(p.waitUntil([&] { return p.pixel(w, kCellX0 + kCellStep + 54, kCellY + 25) != 0xffffff; }));
  p.click(w, kCellX0 + kCellStep + 22, kCellY + 38);  // the menu's second entry
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.config + "/installed.txt") == "[" + work + "/my saver.scr]\n"; }))
      << readFile(p.config + "/installed.txt");

  // The disk root is never trashed.
  // The installer's run may hold the program a while: the disk's row shows
  // before it is clicked, so that the two clicks stay two.
  std::vector<uint32_t> rows = p.pixels(w, 20, kDiskY - 6, 80, 12);
  p.click(w, 12, kComputerY);  // open the computer
  ASSERT_TRUE(p.waitUntil([&] { return p.pixels(w, 20, kDiskY - 6, 80, 12) != rows; }));
  p.click(w, kDiskX, kDiskY);
  p.click(w, kDeleteX, kButtonY);
  ASSERT_TRUE(waitMessage("E_CanNotDeleteFolder_%1")) << readFile(p.log);
  closeError();
  EXPECT_EQ(p.quit(w), 0);
}

TEST_F(FileBrowserRoom, ScenePopupSavesLoadsAndFilesAreDropped) {
  fs::create_directories(work);
  std::string outside = kovtest::makeTempDir("filebrowser-outside");
  std::ofstream(outside + "/notes.txt") << "notes";
  std::ofstream(outside + "/take two.avi") << "not really a movie";
  start();

  // Two files from a file manager, dropped one after the other on the grid.
  EXPECT_TRUE(p.dropFile(w, kCellX0 + 100, kCellY + 150, outside + "/notes.txt").accepted);
  ASSERT_TRUE(waitExists(work + "/notes.txt"));
  EXPECT_TRUE(p.dropFile(w, kCellX0 + 100, kCellY + 150, outside + "/take two.avi").accepted);
  ASSERT_TRUE(waitExists(work + "/take two.avi"));
  EXPECT_EQ(readFile(work + "/take two.avi"), "not really a movie");

  Window popup = saveAs("shot");
  ASSERT_NE(popup, 0u);
  ASSERT_TRUE(waitExists(work + "/shot.kov"));
  EXPECT_TRUE(exists(work + "/shot_files"));
  ASSERT_TRUE(p.waitGone("Save Scene As"));

  // Again: the overwrite question, and No keeps the popup open.
  popup = saveAs("shot");
  ASSERT_NE(popup, 0u);
  ASSERT_TRUE(waitMessage("Q_Overwrite_%1"));
  EXPECT_TRUE(p.answer("Question", 1));
  EXPECT_EQ(p.find("Save Scene As"), popup);
  // A name that leaves the folder is refused; another type gets ".kov".
  p.click(popup, 400, 400 - 23);
  clearField(popup);
  type("../evil", popup);
  p.click(popup, 482, 400 - 24);
  ASSERT_TRUE(waitMessage("E_CanNotSaveSceneAs_%1"));
  closeError();
  EXPECT_FALSE(exists(p.root + "/evil.kov"));
  EXPECT_FALSE(exists(p.root + "/evil"));
  p.click(popup, 400, 400 - 23);
  clearField(popup);
  type("pic.png", popup);
  p.click(popup, 482, 400 - 24);
  ASSERT_TRUE(waitExists(work + "/pic.png.kov"));
  EXPECT_FALSE(exists(work + "/pic.png"));
  ASSERT_TRUE(p.waitGone("Save Scene As"));

  // Ctrl+L lists the scenes only: pic.png.kov, shot.kov. Load shot.
  p.key(XK_l, {XK_Control_L}, w);
  popup = p.waitFor("Load Scene");
  ASSERT_NE(popup, 0u);
  p.click(popup, 256 + kCellStep, 76);
  p.click(popup, 482, 400 - 24);
  ASSERT_TRUE(p.waitGone("Load Scene"));
  // Loaded: Ctrl+S now writes shot.kov, without a question.
  auto saved = fs::last_write_time(work + "/shot.kov");
  p.key(XK_s, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitUntil([&] { return fs::last_write_time(work + "/shot.kov") != saved; }));
  EXPECT_NE(p.lastMessage(), "Q_Overwrite_%1");

  // The history root shows nothing; its day "today" shows the scenes.
  std::vector<uint32_t> day = p.pixels(w, 20, kHistoryY + 20 - 6, 80, 12);
  p.click(w, 12, kHistoryY);  // open the history
  ASSERT_TRUE(p.waitUntil([&] { return p.pixels(w, 20, kHistoryY + 20 - 6, 80, 12) != day; }));
  p.click(w, 70, kHistoryY);
  EXPECT_TRUE(p.waitUntil([&] { return gridIsEmpty(); }));
  p.click(w, 55, kHistoryY + 20);  // on the day's icon, left of the history's tooltip
  EXPECT_TRUE(p.waitUntil([&] { return !gridIsEmpty(); }));
  EXPECT_EQ(p.quit(w), 0);
}

// The open scene and a level of its cast dragged into the folder shown.
TEST_F(FileBrowserRoom, TheSceneAndACastLevelDropIntoTheFolderShown) {
  fs::create_directories(work + "/drop");
  // Saving draws the scene's icon with GL: in a child, so that this process
  // forks no GL state into the next tests' children.
  ASSERT_EQ(programtest::exitCodeInChild([&] {
              setenv("KOVSTUDIO_ROOT", p.root.c_str(), 1);
              TLevelP level = new TLevel();
              TVectorPalette *palette = new TVectorPalette();
              level->setPalette(palette);
              int styles[5];
              addFiveStyles(palette, styles);
              level->setFrame(TFrameId(1), manyStrokes(palette, styles, 3, 50));
              TLevelWriterP(TFilePath(work + "/ink.pli"))->save(level);
              TSceneModel model;
              model.loadMainLevel(0, 1, TFilePath(work + "/ink.pli"));
              model.save(TFilePath(work + "/take.kov"));
              return 0;
            }),
            0);
  start();

  // The scene pane's view (116 x 108) and the cast's, under it.
  Window sceneView = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.width == 116 && a.height == 108;
  });
  ASSERT_NE(sceneView, 0u);
  ASSERT_TRUE(p.dropFile(sceneView, 50, 45, work + "/take.kov").finishedAccepted);
  // Work opened in the tree, its son "drop" chosen: an empty grid.
  p.click(w, 12, kWorkY);
  ASSERT_TRUE(p.waitUntil([&] { return !rowIsBlank(kFirstSonY); }));
  p.click(w, kSonX, kFirstSonY);
  ASSERT_TRUE(p.waitUntil([&] { return gridIsEmpty(); }));

  auto dragTo = [&](Window from, int x, int y) {
    int sx = 0, sy = 0, gx = 0, gy = 0;
    Window child, rootWindow = DefaultRootWindow(p.d);
    XTranslateCoordinates(p.d, from, rootWindow, x, y, &sx, &sy, &child);
    XTranslateCoordinates(p.d, w, rootWindow, kCellX0 + 100, kCellY + 150, &gx, &gy, &child);
    p.drag(rootWindow, {{sx, sy}, {sx + 15, sy + 15}, {(sx + gx) / 2, (sy + gy) / 2}, {gx, gy}, {gx + 2, gy}});
  };
  dragTo(sceneView, 58, 40);
  ASSERT_TRUE(waitExists(work + "/drop/take.kov")) << readFile(p.log);
  EXPECT_TRUE(exists(work + "/drop/take_files"));

  // The cast's first level, in the pane under the scene's.
  dragTo(w, 677, 467);
  ASSERT_TRUE(waitExists(work + "/drop/ink.pli")) << readFile(p.log);
  // Browsers deleted late in the exit find their list still there.
  EXPECT_EQ(p.quit(w), 0);
}

}  // namespace

namespace {

using programtest::Program;

// A scene file with a data folder holding a file that shows an icon.
void writeScene(const std::string &folder, const std::string &name) {
  std::ofstream(folder + "/" + name + ".kov") << "x";
  fs::create_directories(folder + "/" + name + "_files");
  std::ofstream(folder + "/" + name + "_files/x.scr") << "x";
}

}  // namespace

// A scene whose data folder cannot go to the trash stays whole where it was,
// and the box says why; a file that does go empties the undo list (room
// switches are undone by Ctrl+Z until then).
TEST_F(FileBrowserRoom, ATrashFailureSaysWhyAndKeepsTheSceneAndATrashMoveEmptiesTheUndoList) {
  fs::create_directories(work);
  std::string longName(240, 's');  // its data folder's trash record name is too long
  writeScene(work, longName);
  std::ofstream(work + "/movie.avi") << "not really a movie";
  // Two rooms, whose toggles are the last two of the bar.
  const passwd *user = getpwuid(geteuid());
  std::ofstream(p.root + "/layouts/" + (user && user->pw_name ? user->pw_name : "user") + ".txt")
      << "browser.layout\ncompositing.layout\n";
  start();
  p.key(XK_2, {}, w);
  ASSERT_TRUE(p.waitUntil([&] { return p.roomShown(w, 3); }));
  p.key(XK_1, {}, w);
  ASSERT_TRUE(p.waitUntil([&] { return p.roomShown(w, 2); }));

  cell(1);  // the scene, after movie.avi
  p.click(w, kDeleteX, kButtonY);
  ASSERT_TRUE(waitMessage("Q_AreYouSureToTrash_%1"));
  EXPECT_TRUE(p.answer("Question", 0));
  ASSERT_TRUE(waitMessage("E_CanNotMoveToTrash_%1_%2"));
  EXPECT_NE(readFile(p.log).find("too long"), std::string::npos) << readFile(p.log);
  closeError();
  EXPECT_TRUE(exists(work + "/" + longName + ".kov"));
  EXPECT_TRUE(exists(work + "/" + longName + "_files/x.scr"));
  EXPECT_TRUE(!exists(trash + "/files") || fs::is_empty(trash + "/files"));

  cell(0);
  p.click(w, kDeleteX, kButtonY);
  ASSERT_TRUE(waitMessage("Q_AreYouSureToTrash_%1"));
  EXPECT_TRUE(p.answer("Question", 0));
  ASSERT_TRUE(waitExists(trash + "/files/movie.avi"));
  p.key(XK_z, {XK_Control_L}, w);
  ASSERT_TRUE(waitMessage("E_WhatIsDoneIsDone"));
  closeError();
  EXPECT_TRUE(p.roomShown(w, 2));
  EXPECT_EQ(p.quit(w), 0);
}

// Renames, trashes and saves made from the thumbnails show in the folder
// tree at once: its rows lead to the folders as they are now. A numbered
// level renamed onto a taken frame name stays whole under its name.
TEST_F(FileBrowserRoom, TheTreeFollowsTheThumbnailsAndALevelRenameIsAllOrNothing) {
  fs::create_directories(work);
  writeScene(work, "a");
  writeScene(work, "c");
  for (const char *frame : {"walk.0001.png", "walk.0002.png", "run.0002.png"}) std::ofstream(work + "/" + frame) << "x";
  start();
  p.click(w, 12, kWorkY);  // open work: its sons "a" and "c"
  ASSERT_TRUE(p.waitUntil([&] { return !rowIsBlank(kFirstSonY); }));
  auto firstSonShowsItsFolder = [&] {
    size_t messages = p.messageKeys().size();
    p.click(w, kSonX, kFirstSonY);
    bool shown = p.waitUntil([&] { return !gridIsEmpty() || p.messageKeys().size() > messages; });
    EXPECT_EQ(p.messageKeys().size(), messages) << readFile(p.log);
    p.click(w, 70, kWorkY);  // back to work
    return shown && p.messageKeys().size() == messages;
  };
  auto rename = [&](int index, const std::string &name) {
    // The grid lists the folder's files before the click.
    EXPECT_TRUE(p.waitUntil([&] { return !cellsAreEmpty(index, 1); }));
    cell(index);
    // Selected (a click on its name now is no double click): coloured beside the icon.
    int x = kCellX0 + index * kCellStep;
    EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, x - 41, kCellY) != 0xffffff; }));
    p.click(w, x, kCellY + 46);  // its name
    clearField(w);
    type(name, w);
    p.key(XK_Return, {}, w);
  };

  rename(0, "b");
  ASSERT_TRUE(waitExists(work + "/b_files"));
  EXPECT_TRUE(exists(work + "/b.kov"));
  EXPECT_TRUE(firstSonShowsItsFolder());  // "b"

  cell(0);
  p.click(w, kDeleteX, kButtonY);
  ASSERT_TRUE(waitMessage("Q_AreYouSureToTrash_%1"));
  EXPECT_TRUE(p.answer("Question", 0));
  ASSERT_TRUE(waitExists(trash + "/files/b_files"));
  EXPECT_TRUE(firstSonShowsItsFolder());  // "c"

  // A scene saved here: its data folder's row shows under "c".
  ASSERT_TRUE(rowIsBlank(kFirstSonY + kSonStep));
  ASSERT_NE(saveAs("d"), 0u);
  ASSERT_TRUE(waitExists(work + "/d_files"));
  EXPECT_TRUE(p.waitUntil([&] { return !rowIsBlank(kFirstSonY + kSonStep); })) << "no row for d";
  ASSERT_TRUE(p.waitGone("Save Scene As"));

  // c.kov, d.kov, run..png, walk..png: walk onto run is refused whole.
  rename(3, "run");
  ASSERT_TRUE(waitMessage("E_CanNotRename_%1_%2"));
  closeError();
  EXPECT_TRUE(exists(work + "/walk.0001.png"));
  EXPECT_TRUE(exists(work + "/walk.0002.png"));
  EXPECT_FALSE(exists(work + "/run.0001.png"));
}

// A folder removed while it is shown is said unreadable once, at the next
// visit to the room: the tree then shows the nearest folder still there and
// drops the rows of the ones gone, so that later visits, by a key or by an
// undone room switch, ask nothing.
TEST_F(FileBrowserRoom, AFolderRemovedWhileShownIsSaidOnceAndTheTreeGoesUpToOneThatIs) {
  fs::create_directories(work + "/a/b");
  const passwd *user = getpwuid(geteuid());
  std::ofstream(p.root + "/layouts/" + (user && user->pw_name ? user->pw_name : "user") + ".txt")
      << "browser.layout\ncompositing.layout\n";
  start();
  auto selected = [&](int x, int y) {
    std::vector<uint32_t> label = p.pixels(w, x, y - 6, 30, 12);
    return std::count(label.begin(), label.end(), kSelectedLabel) > 20;
  };
  p.click(w, 12, kWorkY);  // open work: its son "a"
  ASSERT_TRUE(p.waitUntil([&] { return !rowIsBlank(kFirstSonY); }));
  p.click(w, kSonButtonX, kFirstSonY);  // open "a": its son "b"
  ASSERT_TRUE(p.waitUntil([&] { return !rowIsBlank(kFirstSonY + kSonStep); }));
  p.click(w, kSonX, kFirstSonY + kSonStep);
  ASSERT_TRUE(p.waitUntil([&] { return selected(kSonSonLabelX, kFirstSonY + kSonStep); }));
  shot("vanished_before");

  // Keys 1 and 2 switch to the browser room and the compositing room, whose
  // toggles are the last two of the bar.
  auto switchTo = [&](KeySym key, int toggle) {
    p.key(key, {}, w);
    return p.waitUntil([&] { return p.roomShown(w, toggle); });
  };
  fs::remove_all(work + "/a");
  ASSERT_TRUE(switchTo(XK_2, 3));
  ASSERT_TRUE(switchTo(XK_1, 2));
  ASSERT_TRUE(waitMessage("E_CanNotReadDirectory_%1"));
  EXPECT_NE(readFile(p.log).find(work + "/a/b"), std::string::npos) << readFile(p.log);
  closeError();
  // Work is selected, and the rows of "a" and "b" are gone.
  EXPECT_TRUE(p.waitUntil([&] { return selected(kWorkLabelX, kWorkY); }));
  EXPECT_TRUE(p.waitUntil([&] { return rowIsBlank(kFirstSonY) && rowIsBlank(kFirstSonY + kSonStep); }));
  shot("vanished_after");

  size_t said = p.messageKeys().size();
  ASSERT_TRUE(switchTo(XK_2, 3));
  ASSERT_TRUE(switchTo(XK_1, 2));
  p.key(XK_z, {XK_Control_L}, w);  // back to the compositing room
  ASSERT_TRUE(p.waitUntil([&] { return p.roomShown(w, 3); }));
  p.key(XK_z, {XK_Control_L}, w);  // and to the browser room
  ASSERT_TRUE(p.waitUntil([&] { return p.roomShown(w, 2); }));
  EXPECT_EQ(p.waitFor("Error", 500), 0u);
  EXPECT_EQ(p.messageKeys().size(), said) << readFile(p.log);
  EXPECT_TRUE(selected(kWorkLabelX, kWorkY));
  EXPECT_EQ(p.quit(w), 0);
}

// The load popup loads the scene whose name is typed, with ".kov" or
// without, by Load or Return; a name of nothing is said so and the popup
// stays.
TEST_F(FileBrowserRoom, TheLoadPopupLoadsATypedName) {
  fs::create_directories(work);
  start();
  for (const char *name : {"shot", "take"}) {
    ASSERT_NE(saveAs(name), 0u);
    ASSERT_TRUE(waitExists(work + "/" + name + ".kov"));
    ASSERT_TRUE(p.waitGone("Save Scene As"));
  }
  struct Case {
    std::string typed;
    bool byReturn;
    std::string loaded;
  } cases[] = {{"shot", true, "shot"}, {"take.kov", false, "take"}, {"nothing", true, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    p.key(XK_l, {XK_Control_L}, w);
    Window popup = p.waitFor("Load Scene");
    ASSERT_NE(popup, 0u);
    p.waitUntil([&] { return programtest::boxDrawn(p.d, popup); });
    p.click(popup, 400, 400 - 23);
    std::vector<uint32_t> field = p.pixels(popup, 100, 400 - 30, 350, 14);
    type(c.typed, popup);
    p.waitUntil([&] { return p.pixels(popup, 100, 400 - 30, 350, 14) != field; });
    if (c.byReturn) p.key(XK_Return, {}, popup);
    else p.click(popup, 482, 400 - 24);  // Load
    if (c.loaded.empty()) {
      ASSERT_TRUE(waitMessage("E_SceneNotFound_%1"));
      closeError();
      EXPECT_EQ(p.find("Load Scene"), popup);
      p.click(popup, 555, 400 - 24);  // Cancel
      EXPECT_TRUE(p.waitGone("Load Scene"));
      continue;
    }
    ASSERT_TRUE(p.waitGone("Load Scene"));
    // Loaded: Ctrl+S writes that scene again, without a question.
    std::string file = work + "/" + c.loaded + ".kov";
    auto saved = fs::last_write_time(file);
    EXPECT_TRUE(p.save([&] { return fs::last_write_time(file) != saved; }));
    EXPECT_NE(p.lastMessage(), "Q_Overwrite_%1");
  }
  EXPECT_EQ(p.quit(w), 0);
}

// A sparse gigabyte named as a picture, dropped from a file manager: its
// copy is as sparse, the drop ends at once, and its icon shows it broken
// without reading it.
TEST_F(FileBrowserRoom, ASparseFileDropsAsSparseAndShowsBroken) {
  fs::create_directories(work);
  std::string outside = kovtest::makeTempDir("filebrowser-sparse");
  std::ofstream(outside + "/big.bmp") << "BM";
  fs::resize_file(outside + "/big.bmp", 1ULL << 30);
  start();
  kovtest::XdndSourceRun run = p.dropFile(w, kCellX0 + 100, kCellY + 150, outside + "/big.bmp");
  EXPECT_TRUE(run.finishedAccepted);
  ASSERT_TRUE(waitExists(work + "/big.bmp"));
  struct stat copied;
  ASSERT_EQ(::stat((work + "/big.bmp").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_size, 1LL << 30);
  EXPECT_LT(copied.st_blocks * 512, 1 << 20);
  // The broken icon's red band at the icon's bottom-left corner.
  EXPECT_EQ(p.waitPixel(w, kCellX0 - 36, kCellY + 28, 0xff0000), 0xff0000u);
  EXPECT_TRUE(p.messageKeys().empty()) << readFile(p.log);
  EXPECT_EQ(p.quit(w), 0);
}

// A file dropped from a file manager is answered before its copy ends; the
// copy then runs under its progress bar, whose Cancel leaves nothing, and
// a drop left alone copies it whole.
TEST_F(FileBrowserRoom, ADroppedFileIsAnsweredBeforeItsCopyRunsUnderItsProgressBar) {
  fs::create_directories(work);
  std::string outside = kovtest::makeTempDir("filebrowser-dense");
  const size_t size = 6 << 20;
  std::ofstream(outside + "/take.avi", std::ios::binary) << std::string(size, 'k');
  // Each MiB copied waits a while, so that the copy is seen running.
  p.environment.push_back({"KOVSTUDIO_COPY_STEP_PAUSE_MS", "400"});
  start();
  auto progressBar = [&] {
    return p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) { return a.width == 600 && a.height == 100; });
  };
  kovtest::XdndSourceRun run = p.dropFile(w, kCellX0 + 100, kCellY + 150, outside + "/take.avi");
  EXPECT_TRUE(run.finishedAccepted);
  // The answer came while the copy runs: its file is not there yet.
  EXPECT_FALSE(exists(work + "/take.avi"));
  Window bar = 0;
  ASSERT_TRUE(p.waitUntil([&] { return (bar = progressBar()) != 0 && programtest::boxDrawn(p.d, bar); }));
  shot("copy_progress");
  p.click(bar, 300, 78);  // Cancel
  ASSERT_TRUE(p.waitUntil([&] { return progressBar() == 0; }));
  EXPECT_FALSE(exists(work + "/take.avi"));
  EXPECT_EQ(listing(work).find("take"), std::string::npos) << listing(work);

  run = p.dropFile(w, kCellX0 + 100, kCellY + 150, outside + "/take.avi");
  EXPECT_TRUE(run.finishedAccepted);
  EXPECT_FALSE(exists(work + "/take.avi"));
  ASSERT_TRUE(p.waitUntil([&] { return exists(work + "/take.avi"); }, 20000));
  EXPECT_EQ(fs::file_size(work + "/take.avi"), size);
  EXPECT_TRUE(p.messageKeys().empty()) << readFile(p.log);
  EXPECT_EQ(p.quit(w), 0);
}
