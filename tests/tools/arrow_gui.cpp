// The pegbar arrow in a real level viewer, driven by XTest: a drag moves the
// column's pegbar and its drawing on screen, the rotation handle is found by
// GL picking and turns the pegbar, and undo restores both. The level arrow
// moves and mirrors every frame of a level, and undo brings the fills back.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../toolkit/core/toolkitrun.h"
#include "arrowtool.h"
#include "tooltest.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tvectorpalette.h"

namespace {

using namespace toolkitrun;
using tooltest::currentVectorImage;

// World point (viewer fitted at zoom 1) to a viewer widget point (y up).
TPoint widgetPoint(const TPointD &p) { return TPoint(int(std::lround(p.x)) + 400, int(std::lround(p.y)) + 320); }

uint32_t at(TWidget *w, const TPointD &world) {
  TPoint p = widgetPoint(world);
  return pixel(w, p.x, p.y);
}

void addDrag(std::vector<Step> &steps, TViewer **viewer, std::vector<TPointD> points) {
  steps.push_back([viewer, points] {
    TPoint p = widgetPoint(points.front());
    moveTo(*viewer, p.x, p.y);
    return true;
  });
  steps.push_back(wait(60));
  steps.push_back([] {
    press(1, true);
    return true;
  });
  steps.push_back(wait(40));
  for (size_t i = 1; i < points.size(); ++i) {
    steps.push_back([viewer, points, i] {
      TPoint p = widgetPoint(points[i]);
      moveTo(*viewer, p.x, p.y);
      return true;
    });
    steps.push_back(wait(25));
  }
  steps.push_back([] {
    press(1, false);
    return true;
  });
  steps.push_back(wait(250));
}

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

void repaint(TViewer *viewer) {
  notifyStageChange();
  viewer->invalidate();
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
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 809, 649));
    };
    std::vector<Step> &steps = shell.steps;
    steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 800; },
        [] {
          viewer->setViewMode(TViewModel::StandardView);
          viewer->resetView();
          TToolManager::instance()->setCurrentTool("T_Arrow");
          viewer->onToolChanged();
          record("tool", TToolManager::instance()->getCurrentToolName());
          record("pegbarMode", TApplication::instance()->isPegbarMode());
          return true;
        },
        wait(300),
        [] {
          record("before", hex(at(viewer, TPointD(70, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
          return true;
        },
    };
    // A 40-pixel drag away from the handles.
    addDrag(steps, &viewer, {{-150, 150}, {-140, 150}, {-125, 150}, {-110, 150}});
    steps.push_back([] {
      viewer->invalidate();
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("moved", rounded(channel(1)) + "," + rounded(channel(2)));
      record("movedPixels", hex(at(viewer, TPointD(70, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      return true;
    });
    // Hover the rotation handle (30 pixels up and right of the centre, which
    // moved with the pegbar), then turn it a quarter about the centre.
    steps.push_back([] {
      TPoint p = widgetPoint(TPointD(70, 30));
      moveTo(viewer, p.x, p.y);
      return true;
    });
    steps.push_back(wait(100));
    steps.push_back([] {
      viewer->invalidate();
      return true;
    });
    steps.push_back(wait(250));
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
      notifyStageChange();
      viewer->invalidate();
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("rotationUndone", rounded(channel(0)));
      TUndoManager::manager()->undo();
      notifyStageChange();
      viewer->invalidate();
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
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 809, 649));
    };
    std::vector<Step> &steps = shell.steps;
    steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 800; },
        [] {
          viewer->setViewMode(TViewModel::StandardView);
          viewer->resetView();
          TToolManager::instance()->setCurrentTool("T_LevelArrow");
          viewer->onToolChanged();
          record("tool", TToolManager::instance()->getCurrentToolName());
          return true;
        },
        wait(300),
    };
    // A 40-pixel drag inside the frame moves the three drawings.
    addDrag(steps, &viewer, {{-100, -100}, {-90, -100}, {-75, -100}, {-60, -100}});
    steps.push_back([] {
      repaint(viewer);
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
      repaint(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      record("mirrored", lefts());
      record("mirroredPixels", hex(at(viewer, TPointD(-170, 100))) + " " + hex(at(viewer, TPointD(170, 100))));
      // As the shell's Ctrl+Z does.
      TUndoManager::manager()->undo();
      repaint(viewer);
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
