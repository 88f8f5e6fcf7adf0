// Looking at a saved scene changes nothing that needs saving: a scene of
// three drawn frames whose second cell is cloned into a level of its own
// (A1 B1 A3), saved, then looked over row by row with clicks or the Down
// key. Closing the program afterwards only asks whether to quit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "programtest.h"

namespace {

using namespace programtest;

constexpr uint32_t kCurrentRow = 0xabd3e5;

int rowY(int row) { return 12 * row + 5; }
// The main column's cells.
constexpr int mainX = 120;

class LookProgram : public Program {
public:
  LookProgram() : Program("scenemarks-program") {}

  Window main = 0, rows = 0, cells = 0;

  // A line on each of frames 1 to 3 in the sheet room's viewer.
  bool drawLines() {
    main = startFocused();
    if (!main) return false;
    for (int f = 1; f <= 3; ++f) {
      if (f > 1) key(XK_period);
      const int y = 100 + 120 * f;
      drag(main, {{150, y}, {200, y + 10}, {300, y + 20}, {400, y + 10}});
    }
    rows = sheetRows();
    cells = rows ? sheetCells(rows) : 0;
    return cells != 0;
  }

  // Entry `entry` (0 the first) of the cell menu of a row of the main
  // column, the menu of 15 entries a drawn cell opens.
  bool cellMenu(int row, int entry) {
    heldClick(cells, mainX, rowY(row), 3);
    Window menu = popupMenu(15);
    if (!menu) return false;
    heldClick(menu, 30, entry * 20 + 10);
    return waitUntil([&] { return !viewable(menu); });
  }

  // The scene saved with Ctrl+S once the program is still: its file, ""
  // when none was written.
  std::string saved() {
    waitStill(main, 0, 0, 700, 700);
    focus(main);
    return saveInWork();
  }

  // The lines, Clone Level on row 2 from the cell menu (its 14th entry),
  // then a save.
  bool openSavedClone() {
    if (!drawLines() || !clickRow(1) || !cellMenu(1, 13)) return false;
    return !saved().empty();
  }

  bool rowIsCurrent(int row) { return waitPixel(rows, 19, rowY(row), kCurrentRow) == kCurrentRow; }
  // A held click on a row of the main column; false when it did not
  // become current.
  bool clickRow(int row) {
    heldClick(cells, mainX, rowY(row));
    return rowIsCurrent(row);
  }
  // A key held 100 ms, as a hand presses it.
  void heldKey(KeySym sym) {
    keyDown(sym, true);
    sleepMs(100);
    keyDown(sym, false);
  }

  // The question closing the program asks.
  std::string closingQuestion() {
    const size_t asked = messageKeys().size();
    requestClose(main);
    if (!waitUntil([&] { return messageKeys().size() > asked; }, 8000)) return "(none)";
    return lastMessage();
  }
};

}  // namespace

TEST(SceneMarksProgram, ClicksOnAnotherLevelsCellLeaveTheSavedSceneUnchanged) {
  LookProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openSavedClone());
  for (int row : {0, 1, 2, 0}) ASSERT_TRUE(p.clickRow(row)) << "row " << row + 1 << " not current";
  p.screenshot("scenemarks-clicked");
  EXPECT_EQ(p.closingQuestion(), "Q_AreYouSure");
  p.screenshot("scenemarks-clicked-closing");
}

TEST(SceneMarksProgram, DownOntoTheClonedCellLeavesTheSavedSceneUnchanged) {
  LookProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openSavedClone());
  ASSERT_TRUE(p.clickRow(0));
  p.heldKey(XK_Down);
  ASSERT_TRUE(p.rowIsCurrent(1)) << "Down did not go to row 2";
  p.screenshot("scenemarks-down");
  EXPECT_EQ(p.closingQuestion(), "Q_AreYouSure");
  p.screenshot("scenemarks-down-closing");
}

// A key set on a saved scene, from the cell menu or with Ctrl+K in pegbar
// mode, is an edit: closing asks to save it, and the scene saved then holds
// the key.
TEST(SceneMarksProgram, AKeySetIsSavedOnClosing) {
  struct Case {
    const char *what;
    std::function<bool(LookProgram &)> setKey;
  };
  const Case cases[] = {
      // Set Keyframe, the cell menu's last entry, on row 1.
      {"key", [](LookProgram &p) { return p.clickRow(0) && p.cellMenu(0, 14); }},
      // The camera header's plain area makes the camera current in pegbar
      // mode.
      {"camerakey",
       [](LookProgram &p) {
         Window header = p.findWindow(DefaultRootWindow(p.d),
                                      [](const XWindowAttributes &a) { return a.height == 84 && a.width > 100; });
         if (!header) return false;
         p.heldClick(header, 20, 40);
         p.focus(p.main);
         p.keyDown(XK_Control_L, true);
         p.heldKey(XK_k);
         p.keyDown(XK_Control_L, false);
         return true;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LookProgram p;
    ASSERT_NE(p.d, nullptr);
    ASSERT_TRUE(p.drawLines());
    const std::string scene = p.saved();
    ASSERT_FALSE(scene.empty());
    ASSERT_EQ(readFile(scene).find("<k>"), std::string::npos) << "a key before any was set";
    ASSERT_TRUE(c.setKey(p));
    p.screenshot(std::string("scenemarks-") + c.what);
    EXPECT_EQ(p.closingQuestion(), "Q_SaveBeforeQuit_%1");
    p.screenshot(std::string("scenemarks-") + c.what + "-closing");
    if (p.lastMessage() != "Q_SaveBeforeQuit_%1") continue;
    ASSERT_TRUE(p.answer("Question", 0));
    EXPECT_EQ(p.waitExit(), 0);
    EXPECT_NE(readFile(scene).find("<k>"), std::string::npos) << "the key was not saved";
  }
}
