// The sheet pane in the running program: found among the main window's
// native windows by its sizes, driven with synthetic clicks and drags,
// checked by its pixels.
#include <gtest/gtest.h>

#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "txshsoundcolumn.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

// The program started, with the sheet's frame numbers shown (the sheet
// room is the one it starts in; its digit key shows it otherwise).
Window startWithSheet(Program &p) {
  Window w = p.startFocused();
  if (!w) return 0;
  Window rows = p.sheetRows(3000);
  if (!rows && p.showRoom(w, 3)) rows = p.sheetRows();
  return rows;
}

// A shown menu whose height is within the range, else 0.
Window menuOfHeight(Program &p, int low, int high, int ms = 3000) {
  Window menu = 0;
  p.waitUntil([&] {
    menu = p.findWindow(DefaultRootWindow(p.d), [&](const XWindowAttributes &a) {
      return a.override_redirect && a.height >= low && a.height <= high;
    });
    return menu != 0;
  }, ms);
  return menu;
}

constexpr uint32_t kBlue = 0xabd3e5, kGray150 = 0x969696, kHighlight = 0xffbd81;

TEST(XshPaneProgram, FrameNumbersAndCameraStripInTheSheetRoom) {
  Program p("xshprogram");
  ASSERT_TRUE(p.d);
  Window rows = startWithSheet(p);
  ASSERT_TRUE(rows) << "no sheet pane shown";
  // The headers: 84 pixels high.
  Window header = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.height == 84 && a.width > 100;
  });
  ASSERT_TRUE(header);
  // The current frame (row 0) carries the marker.
  EXPECT_EQ(p.waitPixel(rows, 19, 5, kBlue), kBlue);
  // Drag it from row 0 to row 5.
  std::vector<std::pair<int, int>> down;
  for (int r = 0; r <= 5; ++r) down.push_back({20, 12 * r + 5});
  p.drag(rows, down);
  EXPECT_EQ(p.waitPixel(rows, 19, 12 * 5 + 5, kBlue), kBlue);
  EXPECT_EQ(p.waitPixel(rows, 28, 5, 0xffffff), 0xffffffu);
  EXPECT_EQ(p.waitPixel(rows, 28, 12 * 5 + 5, kBlue), kBlue);
  // Right-click row 8, second entry: "SetStopMarker" puts the end marker there.
  p.click(rows, 30, 12 * 8 + 5, 3);
  Window menu = menuOfHeight(p, 60, 100);
  ASSERT_TRUE(menu) << "no marker menu";
  EXPECT_TRUE(p.choose(menu, 20, 30));
  EXPECT_EQ(p.waitPixel(rows, 16, 12 * 8 + 9, kGray150), kGray150);
  // A click on the current row's onion strip switches onion skin on: the
  // default relative marks appear on the three rows above.
  p.click(rows, 3, 12 * 5 + 5);
  EXPECT_EQ(p.waitPixel(rows, 3, 12 * 4 + 5, kBlue), kBlue);
  EXPECT_EQ(p.waitPixel(rows, 3, 12 * 2 + 5, kBlue), kBlue);
  EXPECT_EQ(p.waitPixel(rows, 3, 12 * 7 + 5, 0xffffff), 0xffffffu);
  // The camera strip selects the camera: its line under the icon lights up.
  p.click(header, 15, 83 - 50);
  EXPECT_EQ(p.waitPixel(header, 15, 83 - 22, kHighlight), kHighlight);

  // Columns from the header's menu: "MI_Insert" (the fifth entry) on
  // column 2 makes columns 1 and 2 (indices 0 and 1).
  p.click(header, 30 + 60 + 30, 83 - 40, 3);
  menu = menuOfHeight(p, 100, 140);
  ASSERT_TRUE(menu) << "no header menu";
  EXPECT_TRUE(p.choose(menu, 20, 4 * 20 + 10));
  // Lock column 1: its lock shows.
  auto lockShown = [&](int c) { return p.pixel(header, 30 + 60 * c + 52, 83 - 73) == 0; };
  p.click(header, 30 + 52, 83 - 77);
  EXPECT_TRUE(p.waitUntil([&] { return lockShown(0); }, 3000));
  // Drag its header three columns right; Ctrl+Z brings it back.
  std::vector<std::pair<int, int>> right;
  for (int c = 0; c <= 3; ++c) right.push_back({30 + 60 * c + 30, 83 - 40});
  p.drag(header, right);
  EXPECT_TRUE(p.waitUntil([&] { return lockShown(3) && !lockShown(0); }, 3000));
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return lockShown(0) && !lockShown(3); }, 3000));
}

// A sound and a scene dragged from another program onto the cells load in
// drop order and show in the sheet; a scrub of the sound moves the current
// row; a selection dragged below the cells scrolls the sheet, the selection
// following.
TEST(XshPaneProgram, DroppedFilesShowScrubsMoveTheFrameAndADragBelowTheCellsScrolls) {
  const std::string dir = kovtest::makeTempDir("xshprogram-drop");
  TSoundTrackWriter::save(TFilePath(dir + "/music.wav"), TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 11025));
  // Saving draws the scene's icon with GL: in a child, so that this process
  // forks no GL state into the next tests' children.
  pid_t saver = fork();
  if (saver == 0) {
    TSceneModel scene;
    scene.save(TFilePath(dir + "/shot.kov"));
    _exit(0);
  }
  int status = -1;
  waitpid(saver, &status, 0);
  ASSERT_EQ(status, 0);
  constexpr uint32_t kSoundBand = 0xb4c85a, kGray240 = 0xf0f0f0;

  Program p("xshprogram");
  ASSERT_TRUE(p.d);
  Window rows = startWithSheet(p);
  ASSERT_TRUE(rows) << "no sheet pane shown";
  Window cells = p.sheetCells(rows);
  ASSERT_TRUE(cells);
  // The sheet painted: the current row's marker shows.
  EXPECT_EQ(p.waitPixel(rows, 19, 5, kBlue), kBlue);

  // The drop, on row 1 of column 4.
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(p.d, cells, DefaultRootWindow(p.d), 30 + 60 * 4 + 30, 12 + 5, &sx, &sy, &child);
  kovtest::XdndSourceRun drop;
  const std::string uris = "file://" + dir + "/music.wav\r\nfile://" + dir + "/shot.kov\r\n";
  std::thread source([&] { drop = kovtest::runXdndSource(uris, "", sx, sy, false); });
  source.join();
  EXPECT_TRUE(drop.targetFound);
  EXPECT_TRUE(drop.finishedAccepted);
  // The sound in its column 2, then the scene as the next column, 3.
  EXPECT_EQ(p.waitPixel(cells, 30 + 60 * 2 + 3, 5, kSoundBand, 8000), kSoundBand);
  EXPECT_EQ(p.waitPixel(cells, 30 + 60 * 3 + 30, 5, kGray240, 8000), kGray240);

  // A scrub down the sound's strip, rows 0 to 3: on release the current
  // row follows the sound (or the clock, without a sound device) to row 3.
  std::vector<std::pair<int, int>> scrub;
  for (int r = 0; r <= 3; ++r) scrub.push_back({30 + 60 * 2 + 55, 12 * r + 5});
  p.drag(cells, scrub);
  EXPECT_EQ(p.waitPixel(rows, 19, 12 * 3 + 5, kBlue), kBlue);
  EXPECT_NE(p.waitPixel(rows, 19, 5, [](uint32_t c) { return c != kBlue; }), kBlue);

  // Press on row 2 of column 0 (it becomes the current row), then hold the
  // pointer 30 pixels below the cells.
  XWindowAttributes cellsAt;
  XGetWindowAttributes(p.d, cells, &cellsAt);
  p.moveTo(cells, 60, 12 * 2 + 5);
  p.button(1, true);
  EXPECT_EQ(p.waitPixel(rows, 19, 12 * 2 + 5, kBlue), kBlue);
  p.moveTo(cells, 60, cellsAt.height - 20);
  p.moveTo(cells, 60, cellsAt.height + 30);
  // The current row's mark and the sound scroll out of sight.
  EXPECT_TRUE(p.waitUntil([&] {
    return p.pixel(rows, 19, 12 * 2 + 5) != kBlue && p.pixel(cells, 30 + 60 * 2 + 3, 5) != kSoundBand;
  })) << "the sheet did not scroll";
  p.moveTo(cells, 60, cellsAt.height - 20);
  p.button(1, false);
  // The selection's left border runs down the whole height.
  for (int y : {5, cellsAt.height / 2, cellsAt.height - 40}) EXPECT_EQ(p.waitPixel(cells, 30, y, 0u), 0u) << y;
}

}  // namespace

// Dark pixels of a window area.
int darkPixels(Program &p, Window w, int x, int y, int lx, int ly) {
  int dark = 0;
  for (uint32_t c : p.pixels(w, x, y, lx, ly)) dark += int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF) < 240;
  return dark;
}

// A new sub-sheet opened from the header menu of an empty column: a pen
// stroke in it makes a level of the child sheet, shown there and saved,
// while the parent keeps its main level.
TEST(XshPaneProgram, AStrokeInANewSubSheetDrawsIntoTheChild) {
  Program p("xshsubsheet");
  ASSERT_TRUE(p.d);
  Window rows = startWithSheet(p);
  ASSERT_TRUE(rows) << "no sheet pane shown";
  Window w = p.find(kTitle);
  ASSERT_TRUE(w);
  Window header = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.height == 84 && a.width > 100;
  });
  ASSERT_TRUE(header);
  // The sheet room's viewer: a stroke in the upper and one in the lower
  // half, each within its band.
  const int bandX = 130, bandLx = 200, upperY = 240, lowerY = 480, bandLy = 100;
  auto stroke = [&](int y) { p.drag(w, {{150, y + 20}, {190, y + 70}, {230, y + 20}, {270, y + 70}}); };

  // The main level, at the root.
  stroke(upperY);
  ASSERT_TRUE(p.waitUntil([&] { return darkPixels(p, w, bandX, upperY, bandLx, bandLy) > 50; }));

  // "MI_OpenChild", the sixth entry of the menu of the empty column 4: the
  // viewer shows the empty child.
  p.click(header, 30 + 60 * 3 + 30, 83 - 40, 3);
  Window menu = menuOfHeight(p, 120, 140, 8000);
  ASSERT_TRUE(menu) << "no header menu";
  EXPECT_TRUE(p.choose(menu, 20, 5 * 20 + 10));
  ASSERT_TRUE(p.waitUntil([&] { return darkPixels(p, w, bandX, upperY, bandLx, bandLy) == 0; }));

  // The stroke in the child stays there, alone.
  stroke(lowerY);
  p.waitUntil([&] { return darkPixels(p, w, bandX, lowerY, bandLx, bandLy) > 50; });
  EXPECT_TRUE(p.waitStill(w, bandX, upperY, bandLx, lowerY + bandLy - upperY));
  EXPECT_GT(darkPixels(p, w, bandX, lowerY, bandLx, bandLy), 50);
  EXPECT_EQ(darkPixels(p, w, bandX, upperY, bandLx, bandLy), 0);

  // Saved: the main level and the child's, one stroke each.
  EXPECT_TRUE(p.save([&] {
    const std::vector<std::string> saved = p.pliFiles();
    return saved.size() == 2 && strokesPerFrame(saved[0]) == std::vector<int>{1} &&
           strokesPerFrame(saved[1]) == std::vector<int>{1};
  })) << p.pliFiles().size();
}

namespace {

Window parentOf(Display *d, Window w) {
  Window rootWindow = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &rootWindow, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

}  // namespace

// Back out of a new sub-sheet: the sheet pane's title tells the sheets
// apart at once, each Ctrl+Z in the child takes back one thing (the stroke,
// then the close), and both the cell menu and the header menu lead back to
// the parent with "MI_CloseChild".
TEST(XshPaneProgram, ASubSheetIsLeftByItsMenusAndUndoneOneStepAtATime) {
  Program p("xshsubsheetback");
  ASSERT_TRUE(p.d);
  Window rows = startWithSheet(p);
  ASSERT_TRUE(rows) << "no sheet pane shown";
  Window w = p.find(kTitle);
  Window cells = p.sheetCells(rows);
  Window pane = parentOf(p.d, rows);
  Window header = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.height == 84 && a.width > 100;
  });
  ASSERT_TRUE(w && cells && pane && header);
  auto title = [&] { return p.pixels(pane, 5, 1, 200, 14); };
  const int bandX = 130, bandLx = 200, upperY = 240, lowerY = 480, bandLy = 100;
  auto stroke = [&](int y) { p.drag(w, {{150, y + 20}, {190, y + 70}, {230, y + 20}, {270, y + 70}}); };
  auto inked = [&](int y) { return darkPixels(p, w, bandX, y, bandLx, bandLy) > 50; };
  auto blank = [&](int y) { return darkPixels(p, w, bandX, y, bandLx, bandLy) == 0; };

  stroke(upperY);
  ASSERT_TRUE(p.waitUntil([&] { return inked(upperY); }));
  ASSERT_TRUE(p.waitStill(pane, 5, 1, 200, 14));
  const std::vector<uint32_t> rootTitle = title();
  // "MI_OpenChild" from the header menu of the empty column 4.
  p.click(header, 30 + 60 * 3 + 30, 83 - 40, 3);
  Window menu = p.popupMenu(6, 8000);
  ASSERT_TRUE(menu) << "no header menu";
  ASSERT_TRUE(p.choose(menu, 20, 5 * 20 + 10));
  ASSERT_TRUE(p.waitUntil([&] { return blank(upperY); }));
  EXPECT_TRUE(p.waitUntil([&] { return title() != rootTitle; })) << "the title still names the parent";
  ASSERT_TRUE(p.waitStill(pane, 5, 1, 200, 14));
  const std::vector<uint32_t> childTitle = title();

  stroke(lowerY);
  ASSERT_TRUE(p.waitUntil([&] { return inked(lowerY); }));
  // One Ctrl+Z: the stroke goes; the child stays, empty.
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return blank(lowerY); })) << "the stroke stayed";
  EXPECT_TRUE(p.waitStill(w, bandX, upperY, bandLx, lowerY + bandLy - upperY));
  EXPECT_TRUE(blank(upperY)) << "the child shows the parent's drawing";
  EXPECT_EQ(title(), childTitle);
  p.key(XK_y, {XK_Control_L});
  ASSERT_TRUE(p.waitUntil([&] { return inked(lowerY); })) << "redo gave no stroke back";

  // The cell menu of an empty cell: the clipboard entries, a separator and
  // "MI_CloseChild". The parent shows both drawings.
  ASSERT_TRUE(p.menuEntry(cells, 60 * 4 + 30, 12 * 10 + 5, 7, 6)) << "no cell menu with the way back";
  EXPECT_TRUE(p.waitUntil([&] { return title() == rootTitle; })) << "the title still names the child";
  EXPECT_TRUE(p.waitUntil([&] { return inked(upperY) && inked(lowerY); }));
  // Ctrl+Z opens the child again; the header menu closes it.
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return title() == childTitle && blank(upperY); }));
  ASSERT_TRUE(p.menuEntry(header, 30 + 60 * 3 + 30, 83 - 40, 7, 6)) << "no header menu with the way back";
  EXPECT_TRUE(p.waitUntil([&] { return title() == rootTitle && inked(upperY) && inked(lowerY); }));
}

// A stroke in a new sub-sheet, the sub-sheet closed, then three Ctrl+Z and
// three Ctrl+Y, each key held 100 ms: every step shows what it should, and
// the redone child draws into the level it had. Saved, the scene holds the
// main level and that level, one stroke each, and no empty level.
TEST(XshPaneProgram, RedoOverASubSheetBringsBackItsLevel) {
  Program p("xshsubsheetredo");
  ASSERT_TRUE(p.d);
  Window rows = startWithSheet(p);
  ASSERT_TRUE(rows) << "no sheet pane shown";
  Window w = p.find(kTitle);
  Window header = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.height == 84 && a.width > 100;
  });
  ASSERT_TRUE(w && header);
  const int bandX = 130, bandLx = 200, upperY = 240, lowerY = 480, bandLy = 100;
  auto stroke = [&](int y) { p.drag(w, {{150, y + 20}, {190, y + 70}, {230, y + 20}, {270, y + 70}}); };
  auto shows = [&](bool upper, bool lower) {
    return p.waitUntil([&] {
      return (darkPixels(p, w, bandX, upperY, bandLx, bandLy) > 50) == upper &&
             (darkPixels(p, w, bandX, lowerY, bandLx, bandLy) > 50) == lower;
    });
  };
  auto held = [&](KeySym sym) {
    p.keyDown(XK_Control_L, true);
    p.keyDown(sym, true);
    programtest::sleepMs(100);
    p.keyDown(sym, false);
    p.keyDown(XK_Control_L, false);
  };

  stroke(upperY);
  ASSERT_TRUE(shows(true, false));
  // "MI_OpenChild" from the header menu of the empty column 4.
  p.click(header, 30 + 60 * 3 + 30, 83 - 40, 3);
  Window menu = p.popupMenu(6, 8000);
  ASSERT_TRUE(menu) << "no header menu";
  ASSERT_TRUE(p.choose(menu, 20, 5 * 20 + 10));
  ASSERT_TRUE(shows(false, false));
  stroke(lowerY);
  ASSERT_TRUE(shows(false, true));
  // "MI_CloseChild" from the header menu.
  ASSERT_TRUE(p.menuEntry(header, 30 + 60 * 3 + 30, 83 - 40, 7, 6)) << "no header menu with the way back";
  ASSERT_TRUE(shows(true, true));

  const bool undone[][2] = {{false, true}, {false, false}, {true, false}};
  for (const auto &expected : undone) {
    held(XK_z);
    EXPECT_TRUE(shows(expected[0], expected[1]));
  }
  const bool redone[][2] = {{false, false}, {false, true}, {true, true}};
  for (const auto &expected : redone) {
    held(XK_y);
    EXPECT_TRUE(shows(expected[0], expected[1]));
  }
  EXPECT_TRUE(p.waitStill(w, bandX, upperY, bandLx, lowerY + bandLy - upperY));

  EXPECT_TRUE(p.save([&] {
    const std::vector<std::string> saved = p.pliFiles();
    return saved.size() == 2 && strokesPerFrame(saved[0]) == std::vector<int>{1} &&
           strokesPerFrame(saved[1]) == std::vector<int>{1};
  })) << [&] {
    std::string files;
    for (const std::string &file : p.pliFiles()) files += file + " (" + std::to_string(strokesPerFrame(file).size()) + " frames) ";
    return files;
  }();
}

// A right click on an empty column's header while the program is still
// busy with the stroke drawn just before (stopped from before the stroke's
// release until the click has reached the server): the header's menu opens
// all the same, and no other.
TEST(XshPaneProgram, ARightClickWhileAStrokeIsHandledOpensTheHeaderMenu) {
  Program p("xshbusyclick");
  ASSERT_TRUE(p.d);
  ASSERT_TRUE(startWithSheet(p)) << "no sheet pane shown";
  Window w = p.find(kTitle);
  Window header = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.height == 84 && a.width > 100;
  });
  ASSERT_TRUE(w && header);
  const int bandX = 130, bandLx = 200, bandY = 240, bandLy = 100;
  auto buttonsDown = [&] {
    Window rootWindow, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(p.d, DefaultRootWindow(p.d), &rootWindow, &child, &rx, &ry, &wx, &wy, &mask);
    return mask & (Button1Mask | Button2Mask | Button3Mask);
  };

  p.moveTo(w, 150, bandY + 20);
  p.button(1, true);
  for (auto [x, y] : {std::pair{190, bandY + 70}, {230, bandY + 20}, {270, bandY + 70}}) {
    sleepMs(kMoveMergeMs);
    p.moveTo(w, x, y);
  }
  // The program draws the stroke as it goes: it has taken the press.
  ASSERT_TRUE(p.waitUntil([&] { return darkPixels(p, w, bandX, bandY, bandLx, bandLy) > 50; }));
  ASSERT_GT(p.pid, 0);
  ASSERT_EQ(kill(p.pid, SIGSTOP), 0);
  p.button(1, false);
  p.moveTo(header, 30 + 60 * 3 + 30, 83 - 40);
  p.button(3, true);
  sleepMs(100);
  p.button(3, false);
  const bool released = p.waitUntil([&] { return buttonsDown() == 0; });
  ASSERT_EQ(kill(p.pid, SIGCONT), 0);
  ASSERT_TRUE(released);
  // "MI_Cut" ... "MI_Insert" and "MI_OpenChild".
  EXPECT_TRUE(p.popupMenu(6, 8000)) << "no header menu";
  EXPECT_FALSE(p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.override_redirect && a.height % 20 == 10 && a.height != 6 * 20 + 10;
  })) << "another menu opened";
}

// Undo and redo of a stroke, keys held 100 ms with the pointer resting in
// the viewer: the column's picture in the sheet's header follows each step,
// at the root and in a sub-sheet.
TEST(XshPaneProgram, TheHeaderPictureFollowsUndoAndRedo) {
  Program p("xshheaderundo");
  ASSERT_TRUE(p.d);
  Window rows = startWithSheet(p);
  ASSERT_TRUE(rows) << "no sheet pane shown";
  Window w = p.find(kTitle);
  Window header = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.height == 84 && a.width > 100;
  });
  ASSERT_TRUE(w && header);
  const int upperY = 240;
  auto picture = [&] { return darkPixels(p, header, 30 + 60 + 3, 16, 54, 42); };
  auto held = [&](KeySym sym) {
    p.keyDown(XK_Control_L, true);
    p.keyDown(sym, true);
    programtest::sleepMs(100);
    p.keyDown(sym, false);
    p.keyDown(XK_Control_L, false);
  };
  for (bool child : {false, true}) {
    SCOPED_TRACE(child ? "in a sub-sheet" : "at the root");
    if (child) {
      p.click(header, 30 + 60 * 3 + 30, 83 - 40, 3);
      Window menu = p.popupMenu(6, 8000);
      ASSERT_TRUE(menu) << "no header menu";
      ASSERT_TRUE(p.choose(menu, 20, 5 * 20 + 10));
      ASSERT_TRUE(p.waitUntil([&] { return picture() == 0; }));
    }
    p.drag(w, {{150, upperY + 20}, {190, upperY + 70}, {230, upperY + 20}, {270, upperY + 70}});
    // The pointer leaves the viewer and comes back: the picture shows the
    // stroke.
    p.moveTo(header, 400, 40);
    ASSERT_TRUE(p.waitUntil([&] { return picture() > 10; })) << "no picture of the stroke";
    p.moveTo(w, 300, 600);
    held(XK_z);
    EXPECT_TRUE(p.waitUntil([&] { return picture() == 0; })) << "the undone stroke stays in the picture";
    held(XK_y);
    EXPECT_TRUE(p.waitUntil([&] { return picture() > 10; })) << "the redone stroke is not in the picture";
  }
}
