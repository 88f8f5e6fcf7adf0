// The pegbar arrow in a real level viewer, driven by XTest: a drag moves the
// column's pegbar and its drawing on screen, the rotation handle is found by
// GL picking and turns the pegbar, and undo restores both. The level arrow
// moves and mirrors every frame of a level, and undo brings the fills back.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "arrowtool.h"
#include "tooltest.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tvectorpalette.h"
#include "viewergui.h"

namespace {

using namespace viewergui;

double channel(int c) {
  TApplication *app = TApplication::instance();
  return app->getXsheet()->getPegbarValue(app->getCurrentPegbarId(), c, app->getCurrentRow());
}

std::string rounded(double v) { return std::to_string(std::lround(v)); }

// A red square from (60, 60) to (140, 140) in every frame of the level.
void addSquares(int red) {
  TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
  for (const auto &[fid, frame] : *TApplication::instance()->getCurrentLevel()->getLevel()) {
    TVectorImageP image = frame;
    image->setPalette(palette);
    image->addStroke(new TStroke({TThickPoint(60, 60, 1), TThickPoint(100, 60, 1), TThickPoint(140, 60, 1),
                                  TThickPoint(140, 100, 1), TThickPoint(140, 140, 1), TThickPoint(100, 140, 1),
                                  TThickPoint(60, 140, 1), TThickPoint(60, 100, 1), TThickPoint(60, 60, 1)}));
    image->findRegions();
    image->fill(TPointD(100, 100), red);
  }
}

// Left edges of the frames' boxes, rounded.
std::string lefts() {
  std::string out;
  for (const auto &[fid, frame] : *TApplication::instance()->getCurrentLevel()->getLevel())
    out += rounded(TVectorImageP(frame)->getBBox().x0) + " ";
  return out;
}

// Waits for the viewer, shows the standard view fitted and makes the tool
// current.
std::vector<Step> shownWithTool(TViewer **viewer, const char *tool) {
  return {[viewer] { return ws::isVisible(windowOf(*viewer)) && (*viewer)->getLx() == 800; },
          [viewer, tool] {
            (*viewer)->setViewMode(TViewModel::StandardView);
            (*viewer)->resetView();
            TToolManager::instance()->setCurrentTool(tool);
            (*viewer)->onToolChanged();
            record("tool", TToolManager::instance()->getCurrentToolName());
            return true;
          },
          wait(300)};
}

}  // namespace

TEST(ArrowInAViewer, DragsThePegbarAndUndoes) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      addSquares(TApplication::instance()->getScene().getPalette()->addStyle(TPixelRGBM32(255, 0, 0)));
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = shownWithTool(&viewer, "T_Arrow");
    steps.push_back([] {
      record("pegbarMode", TApplication::instance()->isPegbarMode());
      record("before", hex(at(viewer, TPointD(70, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      return true;
    });
    // A 40-pixel drag away from the handles.
    addDrag(steps, &viewer, {{-150, 150}, {-140, 150}, {-125, 150}, {-110, 150}});
    addRepaint(steps, &viewer);
    steps.push_back([] {
      record("moved", rounded(channel(1)) + "," + rounded(channel(2)));
      record("movedPixels", hex(at(viewer, TPointD(70, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      return true;
    });
    // Hover the rotation handle (30 pixels up and right of the centre, which
    // moved with the pegbar), then turn it a quarter about the centre.
    steps.push_back(moveStep(&viewer, TPointD(70, 30)));
    steps.push_back(wait(100));
    addRepaint(steps, &viewer);
    steps.push_back([] {
      TTool *tool = TToolManager::instance()->getCurrentTool();
      record("hoverCursor", tool->getCursorId());
      record("directPick", tool->pick(widgetPoint(TPointD(70, 30))));
      record("inside", std::to_string(viewer->isPointerInside()) + std::to_string(viewer->isToolActive()));
      record("hoverPixel", hex(at(viewer, TPointD(70, 30))));
      return true;
    });
    std::vector<TPointD> turn;
    for (int deg = 45; deg <= 135; deg += 15)
      turn.push_back(TPointD(40 + 42.43 * std::cos(deg * M_PI / 180), 42.43 * std::sin(deg * M_PI / 180)));
    addDrag(steps, &viewer, turn);
    steps.push_back([] {
      record("rotation", rounded(channel(0)));
      // As the shell's Ctrl+Z does.
      TUndoManager::manager()->undo();
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("rotationUndone", rounded(channel(0)));
      TUndoManager::manager()->undo();
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("undone", rounded(channel(1)) + "," + rounded(channel(2)));
      record("undonePixels", hex(at(viewer, TPointD(70, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["tool"], "T_Arrow");
  EXPECT_EQ(run["pegbarMode"], "1");
  EXPECT_EQ(run["before"], "ff0000 ffffff");
  EXPECT_EQ(run["moved"], "40,0");
  EXPECT_EQ(run["movedPixels"], "ffffff ff0000");
  EXPECT_EQ(run["hoverCursor"], "21");
  EXPECT_EQ(run["directPick"], "2");
  EXPECT_EQ(run["inside"], "11");
  EXPECT_EQ(run["hoverPixel"], "96ff8c");
  EXPECT_EQ(run["rotation"], "90");
  EXPECT_EQ(run["rotationUndone"], "0");
  EXPECT_EQ(run["undone"], "0,0");
  EXPECT_EQ(run["undonePixels"], "ff0000 ffffff");
}

TEST(LevelArrowInAViewer, MovesAndMirrorsEveryFrame) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static int red = 0;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(3);
      red = TApplication::instance()->getScene().getPalette()->addStyle(TPixelRGBM32(255, 0, 0));
      addSquares(red);
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = shownWithTool(&viewer, "T_LevelArrow");
    // A 40-pixel drag inside the frame moves the three drawings.
    addDrag(steps, &viewer, {{-100, -100}, {-90, -100}, {-75, -100}, {-60, -100}});
    steps.push_back([] {
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("moved", lefts());
      record("movedPixels", hex(at(viewer, TPointD(70, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      return true;
    });
    // A click on the left-middle handle mirrors them about the frame's
    // middle (x = -0.5).
    addDrag(steps, &viewer, {{-320, 0}});
    steps.push_back([] {
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("mirrored", lefts());
      record("mirroredPixels", hex(at(viewer, TPointD(-170, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      // As the shell's Ctrl+Z does.
      TUndoManager::manager()->undo();
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("undone", lefts());
      record("undonePixels", hex(at(viewer, TPointD(-170, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      std::string fills;
      for (const auto &[fid, frame] : *TApplication::instance()->getCurrentLevel()->getLevel())
        fills += std::to_string(TVectorImageP(frame)->getRegionStyle(TPointD(140, 100)) == red);
      record("undoneFills", fills);
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["tool"], "T_LevelArrow");
  EXPECT_EQ(run["moved"], "99 99 99 ");
  EXPECT_EQ(run["movedPixels"], "ffffff ff0000");
  EXPECT_EQ(run["mirrored"], "-182 -182 -182 ");
  EXPECT_EQ(run["mirroredPixels"], "ff0000 ffffff");
  EXPECT_EQ(run["undone"], "99 99 99 ");
  EXPECT_EQ(run["undonePixels"], "ffffff ff0000");
  EXPECT_EQ(run["undoneFills"], "111");
}
