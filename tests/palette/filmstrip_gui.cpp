// The film strip's pane beside the sheet's in a window of their own, over
// a level "A" of four drawings whose main column shows A1, C1, A2 and A3
// (a cell of level "C" among them, no row showing A4): rows of the sheet
// and frames of the strip are clicked with XTest, and the strip's
// current-frame arrow is read from its pixels.
#include <gtest/gtest.h>

#include "filmstrippanel.h"
#include "filmstripview.h"
#include "levelset.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "xshcellarea.h"
#include "xshcellviewer.h"
#include "xshviewer.h"
#include "wsmessagebox.h"
// Last: the X headers define None.
#include "../toolkit/core/toolkitrun.h"

namespace {

using namespace toolkitrun;

// A drawing of n short strokes.
TImageP strokes(int n) {
  TVectorImageP image(new TVectorImage());
  for (int i = 0; i < n; ++i)
    image->addStroke(new TStroke(std::vector<TThickPoint>{{0, 10.0 * i, 1}, {5, 10.0 * i + 2, 1}, {10, 10.0 * i, 1}}),
                     false);
  return image;
}

void buildScene() {
  TApplication *app = TApplication::instance();
  app->resetScene();
  LevelSet *cast = app->getScene().getLevelSet();
  TLevelP a(new TLevel()), c(new TLevel());
  for (int f = 1; f <= 4; ++f) a->setFrame(TFrameId(f), strokes(f));
  c->setFrame(TFrameId(1), strokes(7));
  TXshLevelP main(cast->createLevelNamed(L"A", a)), other(cast->createLevelNamed(L"C", c));
  TXsheet *sheet = app->getXsheet();
  sheet->setCell(0, 1, TXshCell(main, TFrameId(1)));
  sheet->setCell(1, 1, TXshCell(other, TFrameId(1)));
  sheet->setCell(2, 1, TXshCell(main, TFrameId(2)));
  sheet->setCell(3, 1, TXshCell(main, TFrameId(3)));
  app->getScene().updateLayout();
  app->setCurrentRow(0);
  app->updateCurrentImage();
  TUndoManager::manager()->reset();
}

// The main column's cells of rows 0 to 4: "A1 C1 A2 A3 .".
std::string cells() {
  std::string s;
  for (int r = 0; r < 5; ++r) {
    const TXshCell &cell = TApplication::instance()->getXsheet()->getCell(r, 1);
    std::wstring name = cell.getLevel() ? cell.getLevel()->getName() : L".";
    s += (r ? " " : "") + std::string(name.begin(), name.end()) +
         (cell.isEmpty() ? "" : std::to_string(cell.getFrameId().getNumber()));
  }
  return s;
}

struct Panes {
  TXshViewer *sheet = nullptr;
  TFilmStripView *strip = nullptr;
};

Panes &panes() {
  static Panes p;
  return p;
}

// The screen as a picture in the folder KOV_SHOTS names, if any (for a
// person to look at).
void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    XSync(display(), False);
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}

// The strip cells whose arrow is painted, "x" each: the arrow's face
// (gray 240) at x 10, six rows below the cell's top; cells 0 to 3.
std::string arrows() {
  FilmStripPanel *panel = panes().strip->getPanel();
  std::string s;
  for (int k = 0; k < 4; ++k) {
    const int down = k * panel->getCellHeight() + 6;
    s += pixel(panel, 10, panel->getLy() - 1 - down) == QkConsts::Gray240.toNative() ? "x" : ".";
  }
  return s;
}

// A press held 100 ms at a widget point (y up), then a wait until the
// program has handled it.
void heldClick(std::vector<Step> &steps, std::function<TWidget *()> w, std::function<TPoint()> at) {
  steps.push_back([w, at] {
    const TPoint p = at();
    moveTo(w(), p.x, p.y);
    press(1, true);
    return true;
  });
  steps.push_back(wait(100));
  steps.push_back([] {
    press(1, false);
    return true;
  });
  steps.push_back(settled());
}

// A click on row r of the sheet's main column.
void clickRow(std::vector<Step> &steps, int r) {
  heldClick(steps, [] { return panes().sheet->getCellArea(); },
            [r] {
              TXshCellViewer22 *cells = panes().sheet->getCellArea();
              return TPoint(TXshCellViewer::columnX(1) + 30 + cells->getScrollPosition().x,
                            cells->getLy() - 12 * (r + 1) + 6 + cells->getScrollPosition().y);
            });
}

// A click on the icon of strip cell k.
void clickFrame(std::vector<Step> &steps, int k) {
  heldClick(steps, [] { return panes().strip->getPanel(); },
            [k] {
              FilmStripPanel *panel = panes().strip->getPanel();
              const int h = panel->getCellHeight();
              return TPoint(60, panel->getLy() - 1 - (k * h + h / 2));
            });
}

// Records the arrows as `key` once they are the expected ones, or after
// four seconds.
Step arrowsAre(const std::string &key, const std::string &expected) {
  auto until = std::make_shared<double>(0);
  return [key, expected, until] {
    const double now = ws::nowMilliseconds();
    if (*until == 0) *until = now + 4000;
    const std::string shown = arrows();
    if (shown != expected && now < *until) return false;
    *until = 0;
    shot("strip-arrow-" + key);
    record(key, shown);
    record(key + ".mode", TApplication::instance()->isLevelMode() ? "level" : "cell");
    const std::wstring title = panes().strip->getTitle();
    record(key + ".strip", std::string(title.begin(), title.end()));
    return true;
  };
}

}  // namespace

// The arrow is painted at the drawing the viewer shows, not at the strip
// cell numbered like the current row: row 3 shows A2 (cell 2); a click on
// strip frame 4, which no row shows, shows it in level-frame mode; a click
// on frame 3 goes to row 4, which shows A3; row 2 shows C1, and the strip
// follows to level C.
TEST(FilmStripPaneGui, TheArrowIsPaintedAtTheDrawingShown) {
  ChildRun run = runChild([] {
    static StepShell shell;
    shell.onInit = [](StepShell &s) {
      ws::setMessageBoxHook([](const std::wstring &, const std::wstring &text) {
        record("messageBox", std::string(text.begin(), text.end()));
      });
      buildScene();
      record("cells", cells());
      panes().sheet = new TXshViewer(&s, "P_XshView", 0);
      panes().sheet->setPlacement(TRect(10, 10, 409, 509));
      panes().strip = new TFilmStripView(&s, "P_FilmStripView", 0);
      panes().strip->setPlacement(TRect(420, 10, 549, 509));
    };
    std::vector<Step> steps = {
        [] { return ws::isVisible(windowOf(&shell)); },
        [] {
          for (TFrame *pane : {static_cast<TFrame *>(panes().sheet), static_cast<TFrame *>(panes().strip)}) {
            pane->configureNotify(pane->getSize());
            pane->activate();
          }
          return true;
        },
        settled(),
        arrowsAre("row1", "x..."),
    };
    clickRow(steps, 2);
    steps.push_back(arrowsAre("row3", ".x.."));
    clickFrame(steps, 3);
    steps.push_back(arrowsAre("frame4", "...x"));
    clickFrame(steps, 2);
    steps.push_back(arrowsAre("frame3", "..x."));
    clickRow(steps, 1);
    steps.push_back(arrowsAre("row2", "x..."));
    shell.steps = steps;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["messageBox"], "(none)");
  ASSERT_EQ(run["cells"], "A1 C1 A2 A3 .");
  EXPECT_EQ(run["row1"], "x...");
  EXPECT_EQ(run["row3"], ".x..");
  EXPECT_EQ(run["row3.mode"], "cell");
  EXPECT_EQ(run["frame4"], "...x");
  EXPECT_EQ(run["frame4.mode"], "level");
  EXPECT_EQ(run["frame3"], "..x.");
  EXPECT_EQ(run["frame3.mode"], "cell");
  EXPECT_EQ(run["row2"], "x...");
  EXPECT_EQ(run["row2.strip"], "C");
}
