// The exposure-sheet pane in a window of its own, over a small sheet, driven
// with synthetic input and checked by its pixels and the sheet.
#include "xshtestutil.h"
#include "onionskinmask.h"
#include "qkconsts.h"
#include "sceneproperties.h"
#include "tguicommand.h"
#include "tmainshell.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "txshchildcolumn.h"
#include "xshcolumnediting.h"

#include <memory>
#include <thread>
// Last: the X headers define None.
#include "../toolkit/core/toolkitrun.h"
#include "xdndsource.h"

namespace {

using namespace toolkitrun;
using namespace xshtest;

// Takes a screenshot of the whole root window, but only when KOV_SHOTS names a directory, so
// ordinary runs skip it. The XSync lets the X server finish the drawing already requested before
// the import program, a separate X client, grabs the screen. The exit code is dropped on purpose:
// a missing tool or directory leaves the test's result alone.
void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    XSync(display(), False);
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}

// Gives a toolkit colour the same hex form as the recorded pixels, so expectations can compare the
// two as plain strings.
std::string colour(const TGuiColor &c) { return hex(c.toNative()); }

// A press at the first point, moves through the others, a release at the
// last, 50 ms apart; the points are read when the steps run.
using PointOf = std::function<TPoint()>;
// The points must hold at least one entry, since the first is read without a check. Widget and
// points come in as functions because the steps are put together before the pane exists, and
// because scrolling or an earlier step may move the target. They are captured by value, as the
// steps run long after this call has returned.
void appendDrag(std::vector<Step> &steps, std::function<TWidget *()> w, std::vector<PointOf> points) {
  steps.push_back([w, first = points[0]] {
    TPoint p = first();
    moveTo(w(), p.x, p.y);
    press(1, true);
    return true;
  });
  // Each move gets a step and a pause of its own, so the event loop can handle one position before
  // the next arrives. Moves sent together could be merged, and a drag that reacts column by column
  // would miss the ones between.
  for (size_t i = 1; i < points.size(); ++i) {
    steps.push_back(wait(50));
    steps.push_back([w, next = points[i]] {
      TPoint p = next();
      moveTo(w(), p.x, p.y);
      return true;
    });
  }
  steps.push_back(wait(50));
  steps.push_back([] {
    press(1, false);
    return true;
  });
  // Leaves the shell time to handle the release, so the step that follows a drag can read its
  // result at once.
  steps.push_back(wait(100));
}

// The pane in the shell; steps reach it through these.
struct Sheet {
  // These pointers stay null until the shell's onInit has run. Step builders may keep a reference
  // to the struct, but must read its members only inside a step.
  TXshViewer *pane = nullptr;
  TXshCellViewer12 *header = nullptr;
  TXshCellViewer21 *rows = nullptr;
  // The widget y of a row's lowest pixel line. Rows are 12 high, y grows upwards and row 0 is at
  // the top: in an area 400 high, row 3 starts at 400 - 48 = 352. Scrolling down makes the scroll
  // y positive and lifts the row, so with a scroll of 24 it starts at 376.
  int bottom(int row) const { return rows->getLy() - 12 * (row + 1) + rows->getScrollPosition().y; }
  // The left edge of a column in the header's widget coordinates. The scroll x turns negative when
  // the view moves right, which shifts the column to the left.
  int x(int column) const { return TXshCellViewer::columnX(column) + header->getScrollPosition().x; }
};

// Runs one scenario in a child process with its own shell and returns what the steps recorded. The
// parent then checks the strings, so the EXPECT lines stand outside the lambda handed over here.
// Global state such as the application, the undo manager and the accelerators starts afresh in
// each child.
ChildRun runPane(const std::function<std::vector<Step>(StepShell &, Sheet &)> &makeSteps) {
  return runChild([makeSteps] {
    // Shell and sheet are static because the steps and onInit refer to them for as long as the
    // child's event loop runs.
    static StepShell shell;
    static Sheet sheet;
    shell.onInit = [](StepShell &s) {
      // A message box would hold the shell open: record it instead.
      ws::setMessageBoxHook([](const std::wstring &, const std::wstring &text) {
        // The parent expects "(none)" under this key, so a message that pops up fails the test
        // with its text instead of blocking the run.
        record("messageBox", std::string(text.begin(), text.end()));
      });
      buildSheet();
      sheet.pane = new TXshViewer(&s, "P_XshView", 0);
      sheet.pane->setPlacement(TRect(10, 10, 609, 509));
      sheet.header = sheet.pane->getColumnArea();
      sheet.rows = sheet.pane->getRowArea();
    };
    // A step is done when it returns true. One that returns a condition, like the first here, is
    // asked again until the condition holds, and a step that takes too long shows up under
    // "timeout.step". The pane is given its size and activated only once the window is visible.
    std::vector<Step> steps = {
        [] { return ws::isVisible(windowOf(&shell)); },
        [] {
          sheet.pane->configureNotify(sheet.pane->getSize());
          sheet.pane->activate();
          return true;
        },
        wait(100)};
    // The builder runs here, before the shell's main function and so before onInit. Code in its
    // body that is not inside a step must not touch the pane or the sheet.
    for (Step &step : makeSteps(shell, sheet)) steps.push_back(step);
    shell.steps = steps;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
}

TEST(XshPaneGui, HeadersAndFrameNumbersAreDrawnAsTheirTables) {
  ChildRun run = runPane([](StepShell &, Sheet &s) {
    // Captured by value in the steps below, because this local is gone by the time they run. The
    // reference to the sheet inside it stays valid, as that object is static.
    auto knob = [&s](const std::string &key) {
      TXshSoundColumn *sound = getCurrentXsheet()->getColumn(2)->getSoundColumn();
      // The knob's height follows the volume, 60 pixels for the full range: 0.25 gives 15, 0.5
      // gives 30 and 1 gives 60. The probes move along with it, which is why all four volumes
      // share the same expected colours.
      int b = std::min(60, int(60 * sound->getVolume()));
      record(key + ".knob", hex(pixel(s.header, s.x(2) + 16, b + 4)));
      record(key + ".outline", hex(pixel(s.header, s.x(2) + 19, b + 4)));
      // Reads just under the knob to prove that no older knob or thicker outline is left there. At
      // volume 0 that point would be y -1, outside the widget, so the probe goes to y 9, above the
      // knob.
      record(key + ".below", hex(pixel(s.header, s.x(2) + 16, b - 1 >= 0 ? b - 1 : b + 9)));
    };
    return std::vector<Step>{
        [&s] {
          TApplication *app = TApplication::instance();
          // With the current row at 3, the relative offsets -2, -1 and 2 put onion marks on rows
          // 1, 2 and 5, the rows probed further down. Row 10 carries the fixed mark, and rows 1
          // and 6 the two ends of the play range.
          app->setCurrentRow(3);
          OnionSkinMask mask;
          for (int d : {-2, -1, 2}) mask.toggleRelativeOffset(d, true);
          mask.toggleFixedFrame(10, true);
          mask.enable(true);
          app->setOnionSkinMask(mask, false);
          SceneProperties *props = app->getScene().getProperties();
          props->setPlayRange(1, 6);
          props->setPlayRangeFlag(true);
          // All three are invalidated by hand, so the probes do not depend on which of the setters
          // above ask for a repaint themselves.
          s.pane->invalidate();
          s.header->invalidate();
          s.rows->invalidate();
          return true;
        },
        settled(),
        [&s, knob] {
          shot("xsheet_pane");
          TXshCellViewer12 *h = s.header;
          int x = s.x(0);
          // Level header of column 0.
          record("level.topLine", hex(pixel(h, x + 10, 70)));
          record("level.eye", hex(pixel(h, x + 40, 77)));
          record("level.eyeWhite", hex(pixel(h, x + 37, 81)));
          record("level.lockOff", hex(pixel(h, x + 52, 77)));
          record("level.toggleStrip", hex(pixel(h, x + 46, 75)));
          record("level.badge", hex(pixel(h, x + 31, 81)));
          record("level.maskMark", hex(pixel(h, x + 26, 76)));
          // Column 5 lies to the right of the four columns of this sheet, so the probe reads the
          // plain header ground there.
          record("level.iconArea", hex(pixel(h, s.x(5) + 30, 40)));
          record("level.leftBorder", hex(pixel(h, x, 40)));
          record("level.chooserBox", hex(pixel(h, x + 2, 16)));
          record("level.chooserLine", hex(pixel(h, x + 12, 16)));
          record("level.linkTable", hex(pixel(h, x + 10, 5)));
          record("level.aboveHeaders", hex(pixel(h, x + 30, 83)));
          // Sound header of column 2 at 0.25, 0, 0.5 and 1.
          record("sound.groove", hex(pixel(h, s.x(2) + 12, 30)));
          record("sound.tick", hex(pixel(h, s.x(2) + 5, 34)));
          knob("v25");
          // Camera strip.
          record("camera.top", hex(pixel(h, 15, 77)));
          record("camera.body", hex(pixel(h, 8, 53)));
          record("camera.around", hex(pixel(h, 15, 30)));
          // Frame numbers: markers, current row, onion marks.
          TXshCellViewer21 *r = s.rows;
          record("rows.startMarker", hex(pixel(r, 16, s.bottom(1) + 9)));
          // The two markers sit at opposite ends of their rows: the start marker is probed 9
          // pixels up in row 1, the end marker only 2 pixels up in row 6.
          record("rows.endMarker", hex(pixel(r, 16, s.bottom(6) + 2)));
          record("rows.current", hex(pixel(r, 19, s.bottom(3) + 6)));
          record("rows.currentDot", hex(pixel(r, 16, s.bottom(3) + 3)));
          record("rows.fixed10", hex(pixel(r, 9, s.bottom(10) + 6)));
          record("rows.fixed10Edge", hex(pixel(r, 7, s.bottom(10) + 6)));
          std::string relative;
          for (int row : {1, 2, 5}) relative += hex(pixel(r, 3, s.bottom(row) + 6)) + " ";
          record("rows.relative", relative);
          record("rows.plain8", hex(pixel(r, 3, s.bottom(8) + 6)));
          // Row 4 has no mark of its own. It lies between the current row 3 and the mark on row 5,
          // so only the joining line can darken this pixel.
          record("rows.connector", hex(pixel(r, 3, s.bottom(4) + 6)));
          record("rows.separator", hex(pixel(r, 13, s.bottom(8) + 6)));
          // Changed only after all probes at volume 0.25 have been taken. The repaint happens
          // after this step returns, so the next step is the first to see the new knob.
          getCurrentXsheet()->getColumn(2)->getSoundColumn()->setVolume(0);
          h->invalidate();
          return true;
        },
        wait(100),
        [&s, knob] {
          knob("v0");
          getCurrentXsheet()->getColumn(2)->getSoundColumn()->setVolume(0.5);
          s.header->invalidate();
          return true;
        },
        wait(100),
        [&s, knob] {
          knob("v50");
          getCurrentXsheet()->getColumn(2)->getSoundColumn()->setVolume(1);
          s.header->invalidate();
          return true;
        },
        wait(100),
        [&s, knob] {
          shot("xsheet_sound_full");
          knob("v100");
          return true;
        },
    };
  });
  EXPECT_EQ(run.exitCode, 0);
  // A key that was not recorded reads as "(none)", so this line and the next say that no step
  // timed out and no message box was raised.
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["messageBox"], "(none)");
  const std::string gray150 = colour(QkConsts::Gray150), gray210 = colour(QkConsts::Gray210),
                    bg = colour(QkConsts::VembaBgColor), white = "ffffff", black = "000000";
  EXPECT_EQ(run["level.topLine"], gray150);
  EXPECT_EQ(run["level.eye"], black);
  EXPECT_EQ(run["level.eyeWhite"], white);
  EXPECT_EQ(run["level.lockOff"], white);
  EXPECT_EQ(run["level.toggleStrip"], bg);
  EXPECT_EQ(run["level.badge"], "d2d2d2");
  EXPECT_EQ(run["level.maskMark"], black);
  EXPECT_EQ(run["level.iconArea"], white);
  EXPECT_EQ(run["level.leftBorder"], gray150);
  EXPECT_EQ(run["level.chooserBox"], bg);
  EXPECT_EQ(run["level.chooserLine"], gray210);
  EXPECT_EQ(run["level.linkTable"], white);
  EXPECT_EQ(run["level.aboveHeaders"], bg);
  EXPECT_EQ(run["sound.groove"], black);
  EXPECT_EQ(run["sound.tick"], black);
  for (const char *v : {"v25", "v0", "v50", "v100"}) {
    EXPECT_EQ(run[std::string(v) + ".knob"], gray210) << v;
    EXPECT_EQ(run[std::string(v) + ".outline"], black) << v;
    EXPECT_EQ(run[std::string(v) + ".below"], white) << v;
  }
  EXPECT_EQ(run["camera.top"], bg);
  EXPECT_EQ(run["camera.body"], gray150);
  EXPECT_EQ(run["camera.around"], white);
  EXPECT_EQ(run["rows.startMarker"], gray150);
  EXPECT_EQ(run["rows.endMarker"], gray150);
  EXPECT_EQ(run["rows.current"], bg);
  EXPECT_EQ(run["rows.currentDot"], gray150);
  EXPECT_EQ(run["rows.fixed10"], gray150);
  EXPECT_EQ(run["rows.fixed10Edge"], black);
  // The trailing space belongs to the expected text, as the loop that recorded it adds one after
  // each of the three rows.
  EXPECT_EQ(run["rows.relative"], bg + " " + bg + " " + bg + " ");
  EXPECT_EQ(run["rows.plain8"], white);
  EXPECT_EQ(run["rows.connector"], black) << "the line joining offset 2 to the current row";
  EXPECT_EQ(run["rows.separator"], gray150);
}

// One sheet goes through all the edits in turn, so later parts build on earlier ones: the move has
// to be undone before column 1 is linked to column 3, or those numbers would mean other levels.
TEST(XshPaneGui, ClicksAndDragsEditTheSheet) {
  ChildRun run = runPane([](StepShell &, Sheet &s) {
    std::vector<Step> steps{
        [&s] {
          click(s.header, s.x(0) + 40, 77);  // eye
          return true;
        },
        settled(),
        [&s] {
          record("eye.status", getCurrentXsheet()->getColumnStatus(0));
          record("eye.pixel", hex(pixel(s.header, s.x(0) + 40, 77)));
          return true;
        },
        wait(600),  // not a double click
        [&s] {
          click(s.header, s.x(0) + 52, 77);  // lock
          return true;
        },
        settled(),
        [&s] {
          record("lock.status", getCurrentXsheet()->getColumnStatus(0));
          record("lock.pixel", hex(pixel(s.header, s.x(0) + 52, 73)));
          return true;
        },
        wait(600),
    };
    // Drag the header of column 0 three columns right.
    std::vector<PointOf> path;
    // Holds one point over each of the columns 0 to 3, so the pointer crosses every column on its
    // way. The column number is captured by value, since the loop variable is gone when the points
    // are read.
    for (int c = 0; c <= 3; ++c) path.push_back([&s, c] { return TPoint(s.x(c) + 30, 40); });
    appendDrag(steps, [&s] { return s.header; }, path);
    std::vector<Step> rest{
        [&s] {
          record("move.layout", layout());
          // Read before the undo below, while the moved column is still the last one: its selected
          // header has to show at the new place.
          record("move.selectedPixel", hex(pixel(s.header, s.x(3) + 30, 70)));
          TUndoManager::manager()->undo();
          record("move.undone", layout());
          // Expected to find nothing. That proves two things: the drag over three columns made a
          // single undo step, and the clicks on eye and lock before it made none.
          record("move.secondUndo", TUndoManager::manager()->undo());
          return true;
        },
        wait(600),
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    // Link column 1 to column 3.
    appendDrag(steps, [&s] { return s.header; },
               {[&s] { return TPoint(s.x(1) + 8, 5); }, [&s] { return TPoint(s.x(3) + 30, 40); }});
    std::vector<Step> last{
        [&s] {
          record("link.parent", getCurrentXsheet()->getPegbarParent(TPegbarId::getColumnId(1)).getIndex());
          // Looks for the mark that the link leaves in the header of the parent column, not in
          // that of the linked one.
          record("link.master", hex(pixel(s.header, s.x(3) + 50, 5)));
          return true;
        },
        wait(600),
        [&s] {
          // The mask chooser of column 1.
          click(s.header, s.x(1) + 30, 75);
          return true;
        },
        wait(150),
        [] {
          MaskChooserPopup *popup = MaskChooserPopup::instance();
          record("mask.open", ws::isVisible(windowOf(popup)));
          // Picks the entry by its position among the popup's children. Its name is recorded as
          // well, so a changed order fails on "mask.item" and not merely on a puzzling status.
          TWidget *maskItem = popup->getSon(3);
          record("mask.item", maskItem->getName());
          click(maskItem, 10, 10);
          return true;
        },
        wait(150),
        [] {
          record("mask.status", getCurrentXsheet()->getColumnStatus(1));
          return true;
        },
    };
    steps.insert(steps.end(), last.begin(), last.end());
    return steps;
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["messageBox"], "(none)");
  EXPECT_EQ(run["eye.status"], "1");
  EXPECT_EQ(run["eye.pixel"], "ffffff");
  // The status is a set of bits: hiding the column set 1, locking it added 8, which makes 9. The
  // mask further down is bit 16 and stands alone there, because column 1 was neither hidden nor
  // locked.
  EXPECT_EQ(run["lock.status"], "9");
  EXPECT_EQ(run["lock.pixel"], "000000");
  EXPECT_EQ(run["move.layout"], "B S C A");
  EXPECT_EQ(run["move.selectedPixel"], colour(QkConsts::VembaHighlightColor));
  EXPECT_EQ(run["move.undone"], "A B S C");
  EXPECT_EQ(run["move.secondUndo"], "0");
  EXPECT_EQ(run["link.parent"], "3");
  EXPECT_EQ(run["link.master"], "000000");
  EXPECT_EQ(run["mask.open"], "1");
  EXPECT_EQ(run["mask.item"], "W_Mask");
  EXPECT_EQ(run["mask.status"], "16");
}

TEST(XshPaneGui, MovementMenuAndCurrentFrameDragWithAutopanning) {
  ChildRun run = runPane([](StepShell &, Sheet &s) {
    // The top edge of the open movement menu's window, or -1 while there is no menu.
    auto menuTop = [&s] {
      TPopupMenu *menu = s.header->getMovementMenu();
      return menu ? ws::getPlacement(windowOf(menu)).top : -1;
    };
    return std::vector<Step>{
        [&s] {
          click(s.header, s.x(3) + 5, 16);  // type 0
          return true;
        },
        wait(150),
        [&s, menuTop] {
          record("menu0.top", menuTop());
          record("menu0.rows", s.header->getMovementMenu()->getSonCount());
          // The click lands outside the menu, on the frame numbers, and so dismisses it. It also
          // reaches an area that can change the current row, so the row needed for the drag is set
          // again later.
          moveTo(s.rows, 20, 200);
          press(1, true);  // closes the menu
          press(1, false);
          // Changes the type of column 1 directly in the sheet, so that its menu can be compared
          // with the one just measured for type 0 on column 3.
          getCurrentXsheet()->setMovementType(TPegbarId::getColumnId(1), 2);
          TApplication::instance()->enterCellMode();
          return true;
        },
        settled(),
        [&s] {
          click(s.header, s.x(1) + 5, 16);  // type 2
          return true;
        },
        wait(150),
        [&s, menuTop] {
          record("menu2.top", menuTop());
          moveTo(s.rows, 20, 400);
          press(1, true);
          press(1, false);
          TApplication::instance()->enterCellMode();
          TApplication::instance()->setCurrentRow(3);
          return true;
        },
        settled(),
        [&s] {
          moveTo(s.rows, 20, s.bottom(3) + 6);
          press(1, true);
          return true;
        },
        wait(50),
        [&s] {
          moveTo(s.rows, 20, s.bottom(6) + 6);
          // The next step waits for the current row to become 6 instead of pausing for a fixed
          // time, so the pointer leaves the area only after the ordinary drag has been handled.
          return true;
        },
        [] { return TApplication::instance()->getCurrentRow() == 6; },
        [&s] {
          record("drag.row", TApplication::instance()->getCurrentRow());
          // Widget y grows upwards, so a negative value is below the bottom edge. From here on the
          // pointer stays still with the button down, and the autopan ticks alone must scroll and
          // move the frame on.
          moveTo(s.rows, 20, -25);  // below the area
          return true;
        },
        [&s] {
          // Ly / 12 is the number of whole rows that fit. Unscrolled, the fully visible rows are 0
          // to that number less one, so a current row at or past it can only be reached by
          // scrolling. With an area 390 high, 32 rows fit and the step waits for row 32.
          return s.rows->getScrollPosition().y > 0 &&
                 TApplication::instance()->getCurrentRow() >= s.rows->getLy() / 12;
        },
        [&s] {
          record("autopan.scroll", s.rows->getScrollPosition().y);
          record("autopan.cells", s.pane->getCellArea()->getScrollPosition().y);
          record("autopan.row", TApplication::instance()->getCurrentRow());
          record("autopan.visibleRows", s.rows->getLy() / 12);
          // The values are recorded before the button is released and within the same step, so no
          // autopan tick can come between them and make the cells and frame numbers disagree.
          press(1, false);
          return true;
        },
        wait(100),
        [&s] {
          shot("xsheet_autopanned");
          record("after.autopanning", s.rows->isAutopanning());
          return true;
        },
    };
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["messageBox"], "(none)");
  EXPECT_EQ(run["menu0.rows"], "5") << "two arrows and three entries";
  ASSERT_NE(run["menu0.top"], "-1");
  // The menu for type 2 opens 40 pixels higher than the one for type 0, that is 20 for each of the
  // two entries between them, so the entry of the current type comes to lie at the same height.
  EXPECT_EQ(std::stoi(run["menu0.top"]) - std::stoi(run["menu2.top"]), 40);
  EXPECT_EQ(run["drag.row"], "6");
  EXPECT_GT(std::stoi(run["autopan.scroll"]), 0);
  EXPECT_EQ(run["autopan.cells"], run["autopan.scroll"]);
  EXPECT_GE(std::stoi(run["autopan.row"]), std::stoi(run["autopan.visibleRows"]));
  EXPECT_EQ(run["after.autopanning"], "0");
}

}  // namespace

namespace {

// The sheet is narrower than the pane, so the horizontal page is 0, yet the buttons must still
// scroll, and header, frame numbers and cells must stay in step.
TEST(XshPaneGui, BarButtonsScrollPastTheEndOfANarrowSheet) {
  ChildRun run = runPane([](StepShell &, Sheet &s) {
    return std::vector<Step>{
        [&s] {
          TScrollbar *h = s.pane->getHorizontalBar();
          record("narrow.page", h->getPage());
          // The button is held for 130 ms and let go in a later step, which gives the bar's own
          // ticks a chance to run while it is down.
          moveTo(h, h->getLx() - 6, 7);  // the right-hand button
          press(1, true);
          return true;
        },
        wait(130),
        [&s] {
          press(1, false);
          return true;
        },
        wait(600),
        [&s] {
          TScrollbar *v = s.pane->getVerticalBar();
          moveTo(v, 7, 6);  // the lower button
          press(1, true);
          return true;
        },
        wait(130),
        [&s] {
          press(1, false);
          record("header.x", s.header->getScrollPosition().x);
          record("cells.x", s.pane->getCellArea()->getScrollPosition().x);
          record("rows.y", s.rows->getScrollPosition().y);
          record("cells.y", s.pane->getCellArea()->getScrollPosition().y);
          return true;
        },
    };
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["narrow.page"], "0");
  int x = std::stoi(run["header.x"]), y = std::stoi(run["rows.y"]);
  EXPECT_LT(x, 0);
  // How many steps fit into the time a button is held depends on the machine, so only whole steps
  // are checked: 20 across and 10 down. The remainder works for negative positions too, as -40 %
  // 20 is 0 in C++.
  EXPECT_EQ(x % 20, 0);
  EXPECT_EQ(run["cells.x"], run["header.x"]);
  EXPECT_GT(y, 0);
  EXPECT_EQ(y % 10, 0);
  EXPECT_EQ(run["cells.y"], run["rows.y"]);
}

// The pixels of a widget's window, row by row.
std::vector<uint32_t> pixelsOf(TWidget *w) {
  // Waits until the server has carried out the drawing requested so far; without it the image
  // could show a half-painted window.
  XSync(display(), False);
  std::vector<uint32_t> out;
  // Reads from the window itself, so parts hidden under another window need not hold its content.
  // Callers have to take such a window away first. Without an image the result is empty.
  XImage *image = XGetImage(display(), windowOf(w), 0, 0, unsigned(w->getLx()), unsigned(w->getLy()), AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < w->getLy(); ++y)
    for (int x = 0; x < w->getLx(); ++x) out.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
  // The image was allocated by Xlib and belongs to the caller, so it is freed here once its pixels
  // are copied.
  XDestroyImage(image);
  return out;
}

// A plain window laid over part of the pane.
class Cover final : public TPopup {
public:
  // The cover is no menu: it has to stay up while the scrollbars are pressed, until the test
  // closes it.
  Cover() : TPopup(nullptr, "cover") { m_isMenu = false; }
  void repaint() override {
    // Solid black over the whole window, so anything of it left behind on the mostly light areas
    // shows up as differing pixels.
    setColor(TWidget::Black);
    fillRect(0, 0, getLx() - 1, getLy() - 1);
  }
};

// Scrolling moves what stays in view and paints what comes in: the areas
// must show what a full repaint shows, also where another window covered
// them while they scrolled.
TEST(XshPaneGui, ScrolledAreasShowWhatAFullRepaintShows) {
  // The picture left by scrolling is stored, the areas are fully repainted, and the two pictures
  // are compared pixel by pixel. This is done twice, first plainly and then after scrolling under
  // a cover.
  ChildRun run = runPane([](StepShell &, Sheet &s) {
    static Cover *cover = nullptr;
    // A function and not a list, because the widgets do not exist yet when the steps are built.
    // Its order is also the order of the five counts in the result.
    auto areas = [&s] {
      return std::vector<TWidget *>{s.header, s.rows, s.pane->getCellArea(), s.pane->getHorizontalBar(),
                                    s.pane->getVerticalBar()};
    };
    // The areas as they are, then after a full repaint: differing pixels per area.
    auto shown = std::make_shared<std::vector<std::vector<uint32_t>>>();
    // Takes the picture of each area before invalidating it. The repaint comes only when control
    // returns to the event loop, so a settled step must stand between this and the comparison.
    auto capture = [areas, shown] {
      shown->clear();
      for (TWidget *w : areas()) {
        shown->push_back(pixelsOf(w));
        w->invalidate();
      }
      return true;
    };
    // Makes a step that records one count of differing pixels per area, separated by spaces. "0 0
    // 0 0 0" means that the repaint changed nothing anywhere.
    auto compare = [areas, shown](const std::string &key) {
      return [areas, shown, key] {
        std::string counts;
        std::vector<TWidget *> list = areas();
        for (size_t i = 0; i < list.size(); ++i) {
          std::vector<uint32_t> now = pixelsOf(list[i]);
          size_t n = now.size() == (*shown)[i].size() ? 0 : now.size();
          for (size_t k = 0; k < now.size() && k < (*shown)[i].size(); ++k) n += now[k] != (*shown)[i][k];
          counts += (i ? " " : "") + std::to_string(n);
        }
        record(key, counts);
        return true;
      };
    };
    // A press on a bar's thumb, moves along the bar, a release.
    auto dragThumb = [&s](std::vector<Step> &steps, bool vertical, int by) {
      steps.push_back([&s, vertical] {
        TScrollbar *bar = vertical ? s.pane->getVerticalBar() : s.pane->getHorizontalBar();
        const TScrollbar::Thumb &t = bar->getThumb();
        int along = t.position + t.length / 2;
        moveTo(bar, vertical ? 7 : along, vertical ? along : 7);
        press(1, true);
        return true;
      });
      // The pane settles after the press and after each move, so every move becomes a scroll of
      // its own that is painted before the next. Handled together, they could end in a single
      // repaint and hide faults between the steps.
      steps.push_back(settled());
      for (int i = 1; i <= 5; ++i) {
        steps.push_back([&s, vertical, by] {
          TScrollbar *bar = vertical ? s.pane->getVerticalBar() : s.pane->getHorizontalBar();
          const TScrollbar::Thumb &t = bar->getThumb();
          int along = t.position + t.length / 2 + by;
          moveTo(bar, vertical ? 7 : along, vertical ? along : 7);
          return true;
        });
        steps.push_back(settled());
      }
      steps.push_back([] {
        press(1, false);
        return true;
      });
      steps.push_back(settled());
    };
    std::vector<Step> steps{[&s] {
      // Long runs, a child sheet, keys with eases and a selection.
      TXsheet *sheet = getCurrentXsheet();
      exposeFrames(0, 300);
      // The columns are added in rising order from 4, the first free index. Of 4 to 23, the
      // numbers 5, 11, 17 and 23 become child sheets, the others levels.
      for (int c = 4; c < 24; ++c) {
        if (c % 6 == 5) {
          sheet->insertChildColumn(c);
          sheet->getColumn(c)->getChildColumn()->getXsheet()->setCell(0, 0, sheet->getCell(0, 0));
        } else {
          addLevelColumn(c, L"L" + std::to_wstring(c));
          // Each frame is held for five rows: rows 0 to 4 show frame 1, rows 5 to 9 frame 2, and
          // row 279 shows frame 56. So both new and held cells pass through the edges of the view.
          for (int r = 0; r < 280; ++r) sheet->setCell(r, c, TXshCell(sheet->getCell(0, c).getLevel(), TFrameId(1 + r / 5)));
        }
      }
      TPegbar *pegbar = sheet->getPegbar(TPegbarId::getColumnId(1));
      // Keys on rows 0, 20 and so on up to 280. The eases of 4 on either side fit into the 20 rows
      // between two keys.
      for (int k = 0; k < 300; k += 20) {
        PegbarKeyframe key;
        key.m_values[PegbarKeyframe::X] = k;
        key.m_easeIn = key.m_easeOut = 4;
        pegbar->setKeyframe(k, key);
      }
      s.pane->getCellArea()->selectCells(10, 1, 60, 6);
      // The cells and keys were written straight into the sheet, so the change is announced here,
      // before the thumbs are used to scroll the much larger sheet.
      TObserverRegistry::instance()->notify(TXsheetChange());
      s.header->invalidate();
      s.rows->invalidate();
      return true;
    }, settled()};
    dragThumb(steps, true, -9);
    dragThumb(steps, false, 11);
    steps.push_back(capture);
    steps.push_back(settled());
    steps.push_back(compare("dragged"));
    // Again with a window over the cells and the frame numbers.
    steps.push_back([&s] {
      cover = new Cover;
      cover->setGeometry(TRect(0, 0, 119, 79));
      // Client coordinates that clientToScreen turns into screen coordinates in place. The popup
      // is positioned on the screen, not relative to the pane.
      int x = 5, y = s.rows->getLy() / 2;
      ws::clientToScreen(windowOf(s.rows), x, y);
      cover->popup(TPoint(x, y));
      return true;
    });
    steps.push_back([] { return ws::isVisible(windowOf(cover)); });
    steps.push_back(settled());
    // Goes back only part of the way: after 45 pixels down and 55 to the right, these moves return
    // 40 and 35. The view thus ends up scrolled in both directions, as the last step requires.
    dragThumb(steps, true, 8);
    dragThumb(steps, false, -7);
    steps.push_back([] {
      // The cover goes before the picture is taken. The settled step after it lets the uncovered
      // parts be painted, so that the picture shows what a user would see.
      cover->close();
      return true;
    });
    steps.push_back(settled());
    steps.push_back(capture);
    steps.push_back(settled());
    steps.push_back(compare("covered"));
    steps.push_back([&s] {
      // Guards against an empty success: had the thumbs not moved at all, the comparisons would
      // find no differences either.
      record("scrolled", s.pane->getCellArea()->getScrollPosition().y > 0 &&
                             s.pane->getCellArea()->getScrollPosition().x < 0);
      return true;
    });
    return steps;
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["scrolled"], "1");
  EXPECT_EQ(run["dragged"], "0 0 0 0 0");
  EXPECT_EQ(run["covered"], "0 0 0 0 0");
}

}  // namespace

namespace {

// Sends a press or release of the left Ctrl key through XTest, so it reaches the shell as real
// input would. A press must be paired with a release, or later keys arrive with Ctrl held.
void ctrl(bool down) {
  XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XK_Control_L), down ? True : False, CurrentTime);
  flushX();
}

// TCommandAction calls a member function on an object, so undo needs this small one as its target.
// The instance must outlive the command, which is why the test makes it static.
struct UndoStep {
  void undo() { TUndoManager::manager()->undo(); }
};

// The frames of rows 0..n-1 of a column, "." for an empty cell.
std::string framesOf(int c, int n) {
  // Unlike frameNumbers, this keeps trailing dots, so the result shows that rows after the last
  // frame are still empty. The numbers are not separated, which is clear only for frames below 10.
  std::string s;
  for (int r = 0; r < n; ++r) {
    const TXshCell &cell = getCurrentXsheet()->getCell(r, c);
    s += cell.isEmpty() ? "." : std::to_string(cell.getFrameId().getNumber());
  }
  return s;
}

TEST(XshCellAreaGui, CellsAreDrawnSelectedByDragAndReversedWithUndo) {
  ChildRun run = runPane([](StepShell &, Sheet &s) {
    static UndoStep undoStep;
    // Filled in by the first step. The coordinate helpers below read it when called, so they may
    // be used only from then on.
    static TXshCellViewer22 *cells = nullptr;
    // A cell's left-bottom inside corner, widget coordinates.
    auto x0 = [](int c) { return TXshCellViewer::columnX(c) + 1 + cells->getScrollPosition().x; };
    // Both helpers skip the one-pixel grid line. Subtracting 1 from x0 thus gives the line left of
    // a column, and from y0 the line below a row, which the probes rely on.
    auto y0 = [](int r) { return cells->getLy() - 12 * (r + 1) + 1 + cells->getScrollPosition().y; };
    // The commands and keys are set up while the steps are being built, before the shell's main
    // function starts.
    TGuiCommand("MI_Undo").setAction(new TCommandAction<UndoStep>(&undoStep, &UndoStep::undo));
    TMainshell::setAccelerator("Ctrl+Z", "MI_Undo");
    TMainshell::setAccelerator("Ctrl+R", "MI_Reverse");
    return std::vector<Step>{
        [&s] {
          cells = s.pane->getCellArea();
          TXsheet *sheet = getCurrentXsheet();
          TXshLevelP b(sheet->getCell(0, 1).getLevel());
          // Row 1 repeats the frame of row 0 and so is drawn as a held cell, while rows 2 and 3
          // start new frames. That puts both kinds side by side for the probes, and gives the
          // later reversal an order that visibly changes.
          const int frames[] = {1, 1, 2, 3};
          for (int r = 0; r < 4; ++r) sheet->setCell(r, 1, TXshCell(b, TFrameId(frames[r])));
          TUndoManager::manager()->reset();
          cells->invalidate();
          return true;
        },
        settled(),
        [x0, y0] {
          shot("xsheet_cells");
          record("level.body", hex(pixel(cells, x0(1) + 40, y0(0) + 5)));
          record("level.band", hex(pixel(cells, x0(1) + 2, y0(0) + 5)));
          // Reads the line between rows 0 and 1: the coloured band has to run through it without a
          // gap.
          record("level.bandJoin", hex(pixel(cells, x0(1) + 2, y0(0) - 1)));
          record("level.bevel", hex(pixel(cells, x0(1) + 3, y0(3) + 1)));
          record("level.gridNew", hex(pixel(cells, x0(1) - 1, y0(0) + 5)));
          // This probe and the next are one pixel apart, black and then the level's colour, which
          // shows that the line through a held cell is dotted and not solid.
          record("held.dot", hex(pixel(cells, x0(1) + 29, y0(1) + 1)));
          record("held.gap", hex(pixel(cells, x0(1) + 29, y0(1) + 2)));
          record("held.grid", hex(pixel(cells, x0(1) - 1, y0(1) + 5)));
          record("new.rowLine", hex(pixel(cells, x0(1) + 40, y0(2) - 1)));
          record("empty.body", hex(pixel(cells, x0(1) + 40, y0(6) + 5)));
          record("sound.body", hex(pixel(cells, x0(2) + 45, y0(0) + 5)));
          record("sound.wave", hex(pixel(cells, x0(2) + 27, y0(0) + 5)));
          record("sound.band", hex(pixel(cells, x0(2) + 2, y0(0) + 5)));
          record("camera.body", hex(pixel(cells, 15, y0(0) + 5)));
          return true;
        },
        // Drag from row 0 to row 2 of column 1.
        [x0, y0] {
          moveTo(cells, x0(1) + 30, y0(0) + 5);
          press(1, true);
          return true;
        },
        wait(50),
        [x0, y0] {
          moveTo(cells, x0(1) + 30, y0(1) + 5);
          return true;
        },
        wait(50),
        [x0, y0] {
          moveTo(cells, x0(1) + 30, y0(2) + 5);
          return true;
        },
        wait(50),
        [] {
          press(1, false);
          return true;
        },
        settled(),
        [x0, y0] {
          shot("xsheet_cells_selected");
          int r0, c0, r1, c1;
          cells->getCellSelection().getSelectedCells(r0, c0, r1, c1);
          record("selection", std::to_string(r0) + "," + std::to_string(c0) + "," + std::to_string(r1) + "," +
                                  std::to_string(c1));
          record("selected.body", hex(pixel(cells, x0(1) + 40, y0(1) + 5)));
          record("selected.left", hex(pixel(cells, x0(1) - 1, y0(1) + 5)));
          // The right edge of the selection is drawn on the grid line shared with column 2, hence
          // the coordinate of that column less 1.
          record("selected.right", hex(pixel(cells, x0(2) - 1, y0(1) + 5)));
          record("selected.bottom", hex(pixel(cells, x0(1) + 40, y0(2) - 1)));
          // The grip hangs below the selection, so it is looked for in row 3, the first row that
          // is not selected.
          record("grip.edge", hex(pixel(cells, x0(1) + 6, y0(3) + 8)));
          // Ctrl stays held until its key has been handled.
          ctrl(true);
          // Only the selected rows 0 to 2 are reversed: 1, 1, 2 becomes 2, 1, 1, while row 3 keeps
          // its 3. With the empty row 4 that reads "2113.", and undo brings back "1123.".
          tap(XK_r);
          return true;
        },
        wait(150),
        [] {
          ctrl(false);
          record("reversed", framesOf(1, 5));
          ctrl(true);
          tap(XK_z);
          return true;
        },
        wait(150),
        [] {
          ctrl(false);
          record("undone", framesOf(1, 5));
          return true;
        },
    };
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  const std::string level = "c9ff75", band = "8fb553", black = "000000", white = "ffffff";
  const std::string gray150 = colour(QkConsts::Gray150), gray210 = colour(QkConsts::Gray210);
  EXPECT_EQ(run["level.body"], level);
  EXPECT_EQ(run["level.band"], band);
  EXPECT_EQ(run["level.bandJoin"], band);
  EXPECT_EQ(run["level.bevel"], level);
  EXPECT_EQ(run["level.gridNew"], gray150);
  EXPECT_EQ(run["held.dot"], black);
  EXPECT_EQ(run["held.gap"], level);
  EXPECT_EQ(run["held.grid"], gray210);
  EXPECT_EQ(run["new.rowLine"], gray210);
  EXPECT_EQ(run["empty.body"], white);
  EXPECT_EQ(run["sound.body"], "ebff73");
  EXPECT_EQ(run["sound.wave"], "5a642d");
  EXPECT_EQ(run["sound.band"], "b4c85a");
  EXPECT_EQ(run["camera.body"], white);
  EXPECT_EQ(run["selection"], "0,1,2,1");
  // The exact tint of a selected cell is left open. It only has to differ from both the plain
  // level colour and an empty cell.
  EXPECT_NE(run["selected.body"], level);
  EXPECT_NE(run["selected.body"], white);
  EXPECT_EQ(run["selected.left"], black);
  EXPECT_EQ(run["selected.right"], black);
  EXPECT_EQ(run["selected.bottom"], black);
  EXPECT_EQ(run["grip.edge"], black);
  EXPECT_EQ(run["reversed"], "2113.");
  EXPECT_EQ(run["undone"], "1123.");
}

}  // namespace

namespace {

TEST(XshCellAreaGui, KeyframeStripsChildAndCameraColumns) {
  ChildRun run = runPane([](StepShell &, Sheet &s) {
    static TXshCellViewer22 *cells = nullptr;
    auto x0 = [](int c) { return TXshCellViewer::columnX(c) + 1 + cells->getScrollPosition().x; };
    auto y0 = [](int r) { return cells->getLy() - 12 * (r + 1) + 1 + cells->getScrollPosition().y; };
    return std::vector<Step>{
        [&s] {
          cells = s.pane->getCellArea();
          TXsheet *sheet = getCurrentXsheet();
          TPegbar *pegbar = sheet->getPegbar(TPegbarId::getColumnId(3));
          // Keys on rows 10 and 15 leave rows 11 to 14 as the span between them. The probes use
          // its first and last row for the handles, row 12 for the line, row 16 for the box after
          // the last key and row 8 for the blank before the first.
          pegbar->setKeyframe(10, PegbarKeyframe());
          pegbar->setKeyframe(15, PegbarKeyframe());
          TPegbar *camera = sheet->getPegbar(TPegbarId::CameraId);
          camera->setKeyframe(2, PegbarKeyframe());
          camera->setKeyframe(4, PegbarKeyframe());
          sheet->insertChildColumn(5);
          cells->invalidate();
          return true;
        },
        settled(),
        [x0, y0] {
          shot("xsheet_keyframes");
          // The strip lies at the right-hand side of the column, so its probes count back from
          // this x.
          int x1 = x0(3) + 58;
          record("key.outline", hex(pixel(cells, x1 - 10, y0(10) + 5)));
          record("key.inside", hex(pixel(cells, x1 - 8, y0(10) + 2)));
          record("span.line", hex(pixel(cells, x1 - 5, y0(12) + 5)));
          record("span.beside", hex(pixel(cells, x1 - 3, y0(12) + 5)));
          record("handle.first", hex(pixel(cells, x1 - 3, y0(11) + 8)));
          record("handle.second", hex(pixel(cells, x1 - 3, y0(14) + 2)));
          record("cycle.box", hex(pixel(cells, x1, y0(16) + 5)));
          record("beforeFirst", hex(pixel(cells, x1 - 5, y0(8) + 5)));
          record("camera.key", hex(pixel(cells, 19, y0(2) + 5)));
          // Row 3 lies between the camera's keys on rows 2 and 4, so it has to show the joining
          // line without holding a key.
          record("camera.span", hex(pixel(cells, 24, y0(3) + 5)));
          record("child.outside", hex(pixel(cells, x0(5) + 30, y0(2) + 5)));
          return true;
        },
    };
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  const std::string black = "000000", white = "ffffff", gray210 = colour(QkConsts::Gray210);
  EXPECT_EQ(run["key.outline"], black);
  EXPECT_EQ(run["key.inside"], white);
  EXPECT_EQ(run["span.line"], black);
  EXPECT_EQ(run["span.beside"], white);
  EXPECT_EQ(run["handle.first"], gray210);
  EXPECT_EQ(run["handle.second"], gray210);
  EXPECT_EQ(run["cycle.box"], black);
  EXPECT_EQ(run["beforeFirst"], white);
  EXPECT_EQ(run["camera.key"], black);
  EXPECT_EQ(run["camera.span"], black);
  EXPECT_EQ(run["child.outside"], colour(QkConsts::Gray240));
}

}  // namespace

namespace {

// Each load of a dropped file ends with a global refresh: what was still
// queued then.
struct QueueAtLoads final : TChangeObserver, TChangeObserverT<TGlobalChange> {
  // Null until the first step sets it; refreshes arriving before that are ignored.
  TXshCellViewer22 *cells = nullptr;
  std::string queued;
  void onChange(const TGlobalChange &c) override {
    // Refreshes that report a changed scene are left out. Each of the others adds the number of
    // files still waiting, so the string keeps the order of the loads.
    if (!c.m_sceneChanged && cells) queued += std::to_string(cells->getPendingFiles().size()) + " ";
  }
};

// Two scenes dragged from another program onto the cells while scrubbed
// rows play: loaded one after the other into the next columns, and the
// playback still reaches its last row once the loads are done.
TEST(XshCellAreaGui, FilesDroppedFromAnotherProgramLoadWhilePlaybackGoesOn) {
  const std::string dir = kovtest::makeTempDir("celldrop-gui");
  ChildRun run = runPane([dir](StepShell &s, Sheet &sheet) {
    {
      // The two files are written in the child before its shell starts, and the inner block ends
      // the temporary scene's life at once, so it is gone when the real one is set up.
      TSceneModel scene;
      scene.save(TFilePath(dir + "/first.kov"));
      scene.save(TFilePath(dir + "/second.kov"));
    }
    static TXshCellViewer22 *cells = nullptr;
    // The time the playback sees. It stands still until a step changes it, so however long the
    // loads take, the playback stays on row 0 meanwhile.
    static long long ms = 0;
    static QueueAtLoads loads;
    static kovtest::XdndSourceRun source;
    static std::unique_ptr<std::thread> thread;
    auto x0 = [](int c) { return TXshCellViewer::columnX(c) + 1 + cells->getScrollPosition().x; };
    auto y0 = [](int r) { return cells->getLy() - 12 * (r + 1) + 1 + cells->getScrollPosition().y; };
    return std::vector<Step>{
        [&sheet] {
          cells = sheet.pane->getCellArea();
          cells->setPlaybackClock(std::make_unique<SteppedClock>(&ms));
          TApplication::instance()->getScene().getProperties()->setFps(12);
          loads.cells = cells;
          TObserverRegistry::instance()->attach(&loads);
          cells->playRows(0, 6);
          return true;
        },
        [dir, x0, y0] {
          // Screen input counts y from the top, the helpers from the bottom, hence the conversion.
          // For row 1 without scrolling it gives 17, inside that row's 12 to 23. The drop is aimed
          // at column 6, yet the scenes go into columns 4 and 5, next to the existing ones.
          int sx = x0(6) + 30, sy = cells->getLy() - 1 - (y0(1) + 5);
          ws::clientToScreen(windowOf(cells), sx, sy);
          const std::string uris = "file://" + dir + "/first.kov\r\nfile://" + dir + "/second.kov\r\n";
          // The drag source needs replies from the pane, which only the shell's event loop can
          // give. Run inside a step, it would block that loop and wait for itself, so it gets a
          // thread. The locals are copied, as the step returns while the thread is still running.
          thread = std::make_unique<std::thread>([=] { source = kovtest::runXdndSource(uris, "", sx, sy, false); });
          return true;
        },
        [&s] { return source.finished || s.ticks > 300; },
        [] {
          // The result is assigned at the very end of the thread, so it is read only after the
          // join.
          thread->join();
          record("accepted", source.finishedAccepted);
          return true;
        },
        [] { return !cells->isLoadingFiles(); },
        settled(),
        [x0, y0] {
          shot("xsheet_dropped");
          record("queuedAtLoads", loads.queued);
          std::string kinds;
          for (int c = 0; c < getCurrentXsheet()->getColumnCount(); ++c)
            kinds += getCurrentXsheet()->getColumn(c)->getChildColumn() ? "child " : nameOf(c) + " ";
          record("columns", kinds);
          record("child4", hex(pixel(cells, x0(4) + 30, y0(0) + 5)));
          record("child5", hex(pixel(cells, x0(5) + 30, y0(0) + 5)));
          record("empty6", hex(pixel(cells, x0(6) + 30, y0(0) + 5)));
          record("rowBeforeClock", TApplication::instance()->getCurrentRow());
          TObserverRegistry::instance()->detach(&loads);
          // At 12 frames a second, 1000 ms stands for 12 frames, well past the last row, 6. The
          // next playback tick must therefore show row 6 and stop, which works only if the ticks
          // survived the loads.
          ms = 1000;
          return true;
        },
        wait(150),
        [] {
          record("rowAfterClock", TApplication::instance()->getCurrentRow());
          record("playing", cells->isPlaying());
          return true;
        },
    };
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["messageBox"], "(none)");
  EXPECT_EQ(run["accepted"], "1");
  // One file a load: one still queued at the first, none at the second.
  EXPECT_EQ(run["queuedAtLoads"], "1 0 ");
  EXPECT_EQ(run["columns"], "A B S C child child ");
  EXPECT_EQ(run["child4"], colour(QkConsts::Gray240));
  EXPECT_EQ(run["child5"], colour(QkConsts::Gray240));
  EXPECT_EQ(run["empty6"], "ffffff");
  EXPECT_EQ(run["rowBeforeClock"], "0");
  // The loads ending did not stop the playback's ticks.
  EXPECT_EQ(run["rowAfterClock"], "6");
  EXPECT_EQ(run["playing"], "0");
}

}  // namespace
