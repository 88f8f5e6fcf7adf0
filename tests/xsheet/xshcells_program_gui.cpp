// The cells of the sheet in the running program: drawings made on four
// frames are timed from the cell menu and the keyboard, moved and repeated
// with the band and the grip, copied and pasted, and keyed; each result is
// read back from the scene the program saves, after undo and redo too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programtest.h"
#include "texception.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tpegbarimp.h"
#include "tscenemodel.h"
#include "txshcell.h"
#include "txsheet.h"

namespace {

using namespace programtest;

// What the tests read of a saved scene: column 1's frames, the keys of its
// pegbar and of the camera, and the levels of its first four rows.
struct SavedScene {
  std::string frames, columnKeys, cameraKeys, levels;
};

SavedScene readScene(const std::string &path);

constexpr uint32_t kCurrentRow = 0xabd3e5;

class SheetProgram : public Program {
public:
  // The scenes read back here use the program's root folder.
  SheetProgram() : Program("xshcells-program") {
    setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  }

  Window main = 0, cells = 0, rowNumbers = 0;

  // Starts the program, draws a stroke on frames 1 to 4 in the drawing
  // room and shows the animation room's sheet.
  bool open() {
    main = startAndDraw(4, [&](Window w, int) { drag(w, {{300, 250}, {340, 270}, {380, 250}, {420, 270}}); });
    return main && findCells();
  }

  // The cells of the sheet shown, and its frame numbers.
  bool findCells() {
    rowNumbers = sheetRows();
    cells = rowNumbers ? sheetCells(rowNumbers) : 0;
    return cells != 0;
  }

  static int cellX(int col) { return 30 + 60 * col + 30; }
  static int rowY(int row) { return 12 * row + 5; }

  // False when the clicked row did not become the current one. Only a row
  // that was not current shows that the program handled the click (and
  // that a left press after it makes a click of its own).
  bool clickCell(int row, int col, bool shift = false) {
    if (shift) keyDown(XK_Shift_L, true);
    click(cells, cellX(col), rowY(row));
    if (shift) keyDown(XK_Shift_L, false);
    return waitPixel(rowNumbers, 19, rowY(row), kCurrentRow) == kCurrentRow;
  }
  bool selectRows(int r0, int r1, int col) {
    return clickCell(r0, col) && (r1 == r0 || clickCell(r1, col, true));
  }
  // A right click at a point of the cells, then the menu's entry; false
  // when no menu of that many rows opened.
  bool menuEntry(int x, int y, int rowCount, int entry) { return Program::menuEntry(cells, x, y, rowCount, entry); }
  bool cellMenu(int row, int col, int entry) { return menuEntry(cellX(col), rowY(row), 15, entry); }

  // A drag on the cells, then the sheet repainted and still.
  void dragCells(const std::vector<std::pair<int, int>> &points) {
    drag(cells, points);
    waitStill(cells, 0, 0, 30 + 60 * 3, rowY(12));
  }
  void undo() { key(XK_z, {XK_Control_L}); }
  void redo() { key(XK_y, {XK_Control_L}); }
  // The main window as a PPM picture in the folder KOV_SHOTS names, if any
  // (for a person to look at).
  void shot(const std::string &name) {
    const char *folder = std::getenv("KOV_SHOTS");
    XWindowAttributes a;
    if (!folder || !XGetWindowAttributes(d, main, &a)) return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << a.width << ' ' << a.height << "\n255\n";
    for (uint32_t c : pixels(main, 0, 0, a.width, a.height)) out << char(c >> 16) << char(c >> 8 & 0xFF) << char(c & 0xFF);
  }

  // Saves with Ctrl+S (which also empties the undo list) and reads the
  // scene file back, in a child process: reading it here would leave this
  // process's threads and locks to the children later tests fork.
  SavedScene saved() {
    scenePath = saveInWork(scenePath);
    if (scenePath.empty()) {
      std::string listing = "not saved:";
      for (auto &e : fs::recursive_directory_iterator(fs::path(root) / "work"))
        listing += " " + e.path().filename().string();
      return {listing, "", "", ""};
    }
    return readScene(scenePath);
  }
  std::string scenePath;
};

// The frame numbers of a column's rows 0..n-1, "." for an empty cell.
std::string frames(TSceneModel &scene, int col, int n = 10) {
  std::string s;
  for (int r = 0; r < n; ++r) {
    const TXshCell &cell = scene.getXsheet()->getCell(r, col);
    s += (r ? " " : "") + (cell.isEmpty() ? std::string(".") : std::to_string(cell.getFrameId().getNumber()));
  }
  while (s.size() >= 2 && s.compare(s.size() - 2, 2, " .") == 0) s.resize(s.size() - 2);
  return s;
}

// The keys of a pegbar with the ease-out and ease-in of each.
std::string keys(TSceneModel &scene, const TPegbarId &id) {
  std::string s;
  TPegbar *pegbar = scene.getXsheet()->findPegbar(id);
  if (!pegbar) return s;
  std::map<int, PegbarKeyframe> map;
  pegbar->getKeyframes(map);
  for (auto &k : map)
    s += (s.empty() ? "" : " ") + std::to_string(k.first) + "(" + std::to_string(int(k.second.m_easeOut)) + "/" +
         std::to_string(int(k.second.m_easeIn)) + ")";
  return s;
}

// The levels of rows 0..3 of column 1, each named by a letter in order of
// appearance: "a a b b".
std::string levels(TSceneModel &scene) {
  std::vector<TXshLevel *> seen;
  std::string s;
  for (int r = 0; r < 4; ++r) {
    TXshLevel *level = scene.getXsheet()->getCell(r, 1).getLevel();
    auto it = std::find(seen.begin(), seen.end(), level);
    if (it == seen.end()) it = seen.insert(seen.end(), level);
    s += (r ? " " : "") + std::string(1, char('a' + (it - seen.begin())));
  }
  return s;
}

SavedScene readScene(const std::string &path) {
  std::string text = path.empty() ? std::string() : inChild([&] {
    try {
      TSceneModel scene;
      scene.loadData(TFilePath(path), true);
      return frames(scene, 1) + "\n" + keys(scene, TPegbarId::getColumnId(1)) + "\n" +
             keys(scene, TPegbarId::CameraId) + "\n" + levels(scene) + "\n";
    } catch (const TException &e) {
      return "error: " + toString(e.getMessage()) + "\n";
    }
  });
  SavedScene saved;
  std::istringstream in(text);
  std::getline(in, saved.frames);
  std::getline(in, saved.columnKeys);
  std::getline(in, saved.cameraKeys);
  std::getline(in, saved.levels);
  return saved;
}

TEST(SheetCellsProgram, TimingMoveAndRepeatWithUndoAndRedo) {
  SheetProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no sheet pane";
  ASSERT_EQ(p.saved().frames, "1 2 3 4");

  // Step 2 from the cell menu (its ninth entry) on rows 0..3; undone.
  p.selectRows(0, 3, 1);
  ASSERT_TRUE(p.cellMenu(1, 1, 8));
  p.undo();
  EXPECT_EQ(p.saved().frames, "1 2 3 4");
  // Again, undone and redone.
  p.selectRows(0, 3, 1);
  ASSERT_TRUE(p.cellMenu(1, 1, 8));
  p.undo();
  p.redo();
  EXPECT_EQ(p.saved().frames, "1 1 2 2 3 3 4 4");
  // Reverse with Ctrl+R on the grown selection, then Each 2.
  p.key(XK_r, {XK_Control_L});
  EXPECT_EQ(p.saved().frames, "4 4 3 3 2 2 1 1");
  ASSERT_TRUE(p.cellMenu(0, 1, 10));
  EXPECT_EQ(p.saved().frames, "4 3 2 1");

  // The grip under rows 0..1 pulled to row 5 repeats them; the band then
  // moves the block three rows down.
  p.selectRows(0, 1, 1);
  p.dragCells({{30 + 60 + 10, SheetProgram::rowY(2)},
                   {30 + 60 + 10, SheetProgram::rowY(3)},
                   {30 + 60 + 10, SheetProgram::rowY(4)},
                   {30 + 60 + 10, SheetProgram::rowY(5)}});
  p.dragCells({{30 + 60 + 3, SheetProgram::rowY(2)},
                   {30 + 60 + 3, SheetProgram::rowY(3)},
                   {30 + 60 + 3, SheetProgram::rowY(4)},
                   {30 + 60 + 3, SheetProgram::rowY(5)}});
  EXPECT_EQ(p.saved().frames, "2 1 . 4 3 4 3 4");
  // Each gesture was one undo step (the save emptied the list: redo them).
  p.selectRows(0, 1, 1);
  p.dragCells({{30 + 60 + 10, SheetProgram::rowY(2)}, {30 + 60 + 10, SheetProgram::rowY(4)}});
  p.dragCells({{30 + 60 + 3, SheetProgram::rowY(1)}, {30 + 60 + 3, SheetProgram::rowY(3)}});
  p.undo();
  p.undo();
  EXPECT_EQ(p.saved().frames, "2 1 . 4 3 4 3 4");
}

TEST(SheetCellsProgram, ClipboardCloneLevelAndKeys) {
  SheetProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no sheet pane";

  // Copy rows 0..2, paste at row 1: inserted and selected; Delete empties
  // the pasted cells, the rows below stay.
  p.selectRows(0, 2, 1);
  p.key(XK_c, {XK_Control_L});
  p.clickCell(1, 1);
  p.key(XK_v, {XK_Control_L});
  EXPECT_EQ(p.saved().frames, "1 1 2 3 2 3 4");
  p.key(XK_Delete);
  EXPECT_EQ(p.saved().frames, "1 . . . 2 3 4");
  p.clickCell(1, 1);
  p.key(XK_v, {XK_Control_L});
  p.key(XK_BackSpace);
  p.undo();
  EXPECT_EQ(p.saved().frames, "1 1 2 3 . . . 2 3 4");
  // Paste then undo: the rows close again.
  p.clickCell(0, 1);
  p.key(XK_v, {XK_Control_L});
  p.undo();
  EXPECT_EQ(p.saved().frames, "1 1 2 3 . . . 2 3 4");

  // Clone Level (the cell menu's 14th entry) on rows 0..1: a new level
  // with frames 1 and 2; undone and redone.
  p.selectRows(0, 1, 1);
  ASSERT_TRUE(p.cellMenu(0, 1, 13));
  p.undo();
  p.redo();
  SavedScene cloned = p.saved();
  EXPECT_EQ(cloned.levels, "a a b b");
  EXPECT_EQ(cloned.frames, "1 2 2 3 . . . 2 3 4");

  // Keys: Set Keyframe from the cell menu on rows 0 and 3 of the column,
  // from the camera column's menu on row 2.
  p.clickCell(0, 1);
  ASSERT_TRUE(p.cellMenu(0, 1, 14));
  p.clickCell(3, 1);
  ASSERT_TRUE(p.cellMenu(3, 1, 14));
  ASSERT_TRUE(p.menuEntry(15, SheetProgram::rowY(2), 1, 0));
  // New keys ease in and out over 5 frames. "Set acceleration" between the
  // column's keys; the second key dragged in the strip from row 3 to row 6.
  ASSERT_TRUE(p.menuEntry(30 + 60 + 55, SheetProgram::rowY(1), 3, 1));
  p.dragCells({{30 + 60 + 55, SheetProgram::rowY(3)},
                   {30 + 60 + 55, SheetProgram::rowY(4)},
                   {30 + 60 + 55, SheetProgram::rowY(5)},
                   {30 + 60 + 55, SheetProgram::rowY(6)}});
  SavedScene keyed = p.saved();
  EXPECT_EQ(keyed.columnKeys, "0(3/5) 6(5/0)");
  EXPECT_EQ(keyed.cameraKeys, "2(5/5)");
  // Another move and "Set deceleration", both undone.
  p.dragCells({{30 + 60 + 55, SheetProgram::rowY(6)}, {30 + 60 + 55, SheetProgram::rowY(8)}});
  ASSERT_TRUE(p.menuEntry(30 + 60 + 55, SheetProgram::rowY(2), 3, 2));
  p.undo();
  p.undo();
  keyed = p.saved();
  EXPECT_EQ(keyed.columnKeys, "0(3/5) 6(5/0)");
  EXPECT_EQ(keyed.cameraKeys, "2(5/5)");
}

// Cells pasted into a new scene show a level no slot holds yet. A dot in
// the viewer at the empty row above them goes into the level's drawing
// shown there, and each undo and redo gives back the cells before and
// after it.
TEST(SheetCellsProgram, ADotAboveCellsPastedIntoANewSceneKeepsThemThroughUndoAndRedo) {
  SheetProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no sheet pane";
  p.selectRows(0, 2, 1);
  p.key(XK_c, {XK_Control_L});
  // New Scene, not saving the drawings.
  p.key(XK_n, {XK_Control_L});
  ASSERT_TRUE(p.answer("Question", 1));
  p.clickCell(1, 1);
  p.key(XK_v, {XK_Control_L});
  auto dot = [&] {
    p.clickCell(0, 1);
    p.drag(p.main, {{230, 300}});
  };
  dot();
  p.undo();
  p.redo();
  p.undo();
  SavedScene undone = p.saved();
  EXPECT_EQ(undone.frames, ". 1 2 3");
  EXPECT_EQ(undone.levels, "a b b b");
  // The pasted cells are the user's: they stay where they were pasted,
  // the dot in a new drawing of the level above them.
  dot();
  p.undo();
  p.redo();
  SavedScene redone = p.saved();
  EXPECT_EQ(redone.frames, "5 1 2 3");
  EXPECT_EQ(redone.levels, "a a a a");
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"Q_SaveBeforeNew_%1"});
}

// Whether the viewer of the sheet room shows a stroke drawn across x0..x1
// at height y (main window pixels): a dark pixel a few rows around it.
bool strokeShown(SheetProgram &p, int x0, int x1, int y) {
  std::vector<uint32_t> area = p.pixels(p.main, x0 + 20, y - 4, x1 - x0 - 40, 9);
  return std::any_of(area.begin(), area.end(), [](uint32_t c) { return (c & 0xff) < 0x80; });
}

// Drawings 1 to 4 pushed down four rows with Insert, then a dot (a press
// held 100 ms) in the empty row just above them: it is a new drawing in
// that row, the cells below it stay; one undo gives back the empty row,
// redo the dot.
TEST(SheetCellsProgram, ADotJustAboveTheFirstCellIsDrawnThereAndUndoneExactly) {
  SheetProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no sheet pane";
  p.selectRows(0, 3, 1);
  p.key(XK_Insert);
  ASSERT_EQ(p.saved().frames, ". . . . 1 2 3 4");
  p.clickCell(3, 1);
  auto dot = [&] {
    p.moveTo(p.main, 230, 300);
    p.button(1, true);
    sleepMs(100);
    p.button(1, false);
    return p.waitUntil([&] { return strokeShown(p, 200, 260, 300); });
  };
  ASSERT_TRUE(dot()) << "the dot is not shown";
  p.waitStill(p.main, 0, 0, 1000, 700);
  p.shot("dot-above-first-cell");
  p.undo();
  p.redo();
  p.undo();
  EXPECT_TRUE(p.waitUntil([&] { return !strokeShown(p, 200, 260, 300); }));
  EXPECT_EQ(p.saved().frames, ". . . . 1 2 3 4");
  ASSERT_TRUE(dot());
  p.undo();
  p.redo();
  EXPECT_TRUE(p.waitUntil([&] { return strokeShown(p, 200, 260, 300); }));
  p.waitStill(p.main, 0, 0, 1000, 700);
  p.shot("dot-above-first-cell-redone");
  EXPECT_EQ(p.saved().frames, ". . . 5 1 2 3 4");
}

// Drawings 1 to 4 cut from the sheet, then a stroke in row 7: the cut rows
// stay empty (the column is the user's), and the stroke is in a new
// drawing of the main level in its row; one undo takes it away, redo gives
// it back.
TEST(SheetCellsProgram, AStrokeBelowWhereTheLayoutPutsTheCutDrawingsIsKeptInItsRow) {
  SheetProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no sheet pane";
  p.selectRows(0, 3, 1);
  p.key(XK_x, {XK_Control_L});
  p.clickCell(6, 1);
  const int left = 200, right = 260, y = 300;
  p.drag(p.main, {{left, y}, {(left + right) / 2, y + 3}, {right, y}});
  // The ribbon of the drag shows until the viewer paints what was kept.
  p.waitStill(p.main, 0, 0, 1000, 700);
  p.shot("stroke-below-cut-cells");
  ASSERT_TRUE(p.waitUntil([&] { return strokeShown(p, left, right, y); })) << "the stroke is lost";
  p.undo();
  EXPECT_TRUE(p.waitUntil([&] { return !strokeShown(p, left, right, y); }));
  p.redo();
  EXPECT_TRUE(p.waitUntil([&] { return strokeShown(p, left, right, y); }));
  p.waitStill(p.main, 0, 0, 1000, 700);
  p.shot("stroke-below-cut-cells-redone");
  EXPECT_EQ(p.saved().frames, ". . . . . . 5");
}

// Rows 1 and 2 of the main column cleared (Delete), then a stroke in row 1:
// the cleared rows are the user's, the layout lays no drawing out there
// again; the stroke is a new drawing of the main level in row 1, row 2
// stays empty, through the undo and redo of both.
TEST(SheetCellsProgram, ClearedMainCellsStayClearedWhenAStrokeIsDrawnThere) {
  SheetProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no sheet pane";
  ASSERT_TRUE(p.selectRows(0, 1, 1));
  p.key(XK_Delete);
  ASSERT_TRUE(p.clickCell(2, 1));
  ASSERT_TRUE(p.clickCell(0, 1));
  const int left = 200, right = 260, y = 300;
  p.drag(p.main, {{left, y}, {(left + right) / 2, y + 3}, {right, y}});
  p.waitStill(p.main, 0, 0, 1000, 700);
  p.shot("cleared-main-cells-stroke");
  ASSERT_TRUE(p.waitUntil([&] { return strokeShown(p, left, right, y); })) << "the stroke is lost";
  p.undo();
  p.undo();
  p.redo();
  p.redo();
  EXPECT_TRUE(p.waitUntil([&] { return strokeShown(p, left, right, y); }));
  p.waitStill(p.main, 0, 0, 1000, 700);
  p.shot("cleared-main-cells-stroke-redone");
  EXPECT_EQ(p.saved().frames, "5 . 3 4");
}

// The viewer shows what the current row holds after its cells are retimed
// from the cell menu or with Ctrl+R; after the menu the keys still reach
// the cells (Up and Down step the frame), and Escape closes an open menu.
TEST(SheetCellsProgram, ViewerFollowsRetimedCellsAndKeysReachTheCellsAfterAMenu) {
  SheetProgram p;
  ASSERT_NE(p.d, nullptr);
  p.start();
  p.main = p.Program::main();
  ASSERT_NE(p.main, 0u);
  p.focus(p.main);
  // The sheet room's viewer: a stroke high on frame 1, one low on frame 2.
  // A loaded machine takes seconds over the strokes: the viewer shows one
  // while it is drawn, and the sheet catches up after.
  const int left = 160, right = 300, high = 200, low = 420, loadedMs = 30000;
  p.drag(p.main, {{left, high}, {(left + right) / 2, high}, {right, high}});
  p.key(XK_period);
  p.drag(p.main, {{left, low}, {(left + right) / 2, low}, {right, low}});
  ASSERT_TRUE(p.findCells());
  auto whole = [&](int y) { return strokeShown(p, left, left + 60, y) && strokeShown(p, right - 60, right, y); };
  auto shows = [&](bool highStroke) {
    return p.waitUntil([&] {
      return whole(highStroke ? high : low) && !strokeShown(p, left, right, highStroke ? low : high);
    }, loadedMs);
  };
  ASSERT_TRUE(shows(false));
  ASSERT_EQ(p.waitPixel(p.rowNumbers, 19, SheetProgram::rowY(1), kCurrentRow, loadedMs), kCurrentRow)
      << "the sheet does not show frame 2 current";

  // Rows 0..1 selected (row 1 current) and reversed from the cell menu:
  // row 1 now holds the first drawing.
  ASSERT_TRUE(p.selectRows(0, 1, 1));
  ASSERT_TRUE(p.cellMenu(1, 1, 6));
  EXPECT_TRUE(shows(true)) << "the viewer still shows the drawing row 1 held";
  // Up steps to row 0, which holds the second drawing now; Ctrl+R reverses
  // again, Down steps to row 1.
  p.key(XK_Up);
  EXPECT_TRUE(shows(false)) << "Up did not reach the cells after the menu";
  p.key(XK_r, {XK_Control_L});
  EXPECT_TRUE(shows(true));
  p.key(XK_Down);
  EXPECT_TRUE(shows(false));

  // Escape closes the cell menu, and the menu bar's; Up still steps.
  auto menuOpen = [&](int rows) {
    return p.findWindow(DefaultRootWindow(p.d), [&](const XWindowAttributes &a) {
             return a.override_redirect && a.height == rows * 20 + 10;
           }) != 0;
  };
  p.click(p.cells, SheetProgram::cellX(1), SheetProgram::rowY(1), 3);
  ASSERT_TRUE(p.waitUntil([&] { return menuOpen(15); }));
  p.key(XK_Escape);
  EXPECT_TRUE(p.waitUntil([&] { return !menuOpen(15); })) << "Escape left the cell menu open";
  p.click(p.main, 20, 10);
  Window fileMenu = 0;
  ASSERT_TRUE(p.waitUntil([&] {
    return (fileMenu = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
              return a.override_redirect && a.height > 40;
            })) != 0;
  }));
  p.key(XK_Escape);
  EXPECT_TRUE(p.waitUntil([&] {
    XWindowAttributes a;
    return !XGetWindowAttributes(p.d, fileMenu, &a) || a.map_state != IsViewable;
  })) << "Escape left the File menu open";
  p.clickCell(1, 1);
  p.key(XK_Up);
  EXPECT_TRUE(shows(true));
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

}  // namespace
