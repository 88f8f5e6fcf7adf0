// The view tools and the shape tool driving a level viewer in a running
// toolkit: XTest drags, the view state and the pixels they leave.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "primitivetool.h"
#include "tooltest.h"
#include "tstringtable.h"
#include "tstroke.h"
#include "tvectorpalette.h"
#include "viewergui.h"

namespace {

using namespace viewergui;

// One point a step (steps run every 15 ms or more), with longer waits
// where a tool throttles.
DragPace paced(double gap) { return {50, gap, gap, 150}; }

TEST(ViewToolsInAViewer, ZoomPanAndRotateByDragging) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static double zoom0 = 0;
    static TPointD pan0;
    shell.onInit = [](StepShell &s) {
      viewer = makeViewer(&s);
      TToolManager::instance()->setCurrentTool("T_Zoom");
    };
    std::vector<Step> &steps = shell.steps;
    steps.push_back([] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 800; });
    steps.push_back([] {
      viewer->resetView();
      zoom0 = viewer->getViewState().zoom;
      return true;
    });
    steps.push_back(wait(200));
    addWidgetDrag(steps, &viewer, {{400, 250}, {402, 280}, {404, 310}, {404, 350}}, paced(20));
    steps.push_back([] {
      record("zoom", viewer->getViewState().zoom / zoom0);
      TToolManager::instance()->setCurrentTool("T_Pan");
      pan0 = viewer->getViewState().pan;
      return true;
    });
    addWidgetDrag(steps, &viewer, {{400, 320}, {420, 320}, {430, 325}, {450, 330}}, paced(20));
    steps.push_back([] {
      TPointD d = viewer->getViewState().pan - pan0;
      record("pan", std::to_string(std::lround(d.x)) + "," + std::to_string(std::lround(d.y)));
      viewer->resetView();
      TToolManager::instance()->setCurrentTool("T_Rotate");
      return true;
    });
    steps.push_back(wait(200));
    {
      // A quarter circle about the view centre, counter-clockwise.
      std::vector<TPoint> arc;
      for (int i = 0; i <= 6; ++i) {
        double a = M_PI / 2 * i / 6;
        arc.push_back(TPoint(400 + int(std::lround(100 * std::cos(a))), 320 + int(std::lround(100 * std::sin(a)))));
      }
      addWidgetDrag(steps, &viewer, arc, paced(70));
    }
    steps.push_back([] {
      record("centre", std::to_string(viewer->getViewCenter().x) + "," + std::to_string(viewer->getViewCenter().y));
      record("rotation", std::lround(viewer->getViewState().rotation));
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NEAR(std::stod(run["zoom"]), std::exp(1.0), 1e-4);
  EXPECT_EQ(run["pan"], "50,10");
  EXPECT_EQ(run["centre"], "400,320");
  EXPECT_EQ(run["rotation"], "90");
}

// In a scene of one drawing with a style of this colour current, a viewer
// in the shell and the shape tool drawing the shape.
PrimitiveTool *shapeToolInViewer(StepShell &s, TViewer *&viewer, const char *shape, TPixelRGBM32 colour) {
  tooltest::makeScene(1);
  TApplication *app = TApplication::instance();
  TVectorPalette *palette = app->getScene().getPalette();
  app->setCurrentStyleIndex(palette->addStyle(colour));
  tooltest::currentVectorImage()->setPalette(palette);
  viewer = makeViewer(&s);
  TToolManager::instance()->setCurrentTool("T_Primitive");
  auto *tool = dynamic_cast<PrimitiveTool *>(TToolManager::instance()->getCurrentTool());
  tool->getShapeType().setValue(TStringTable::translate(shape));
  tool->onPropertyChanged("W_ToolOptions_ShapeType");
  return tool;
}

TEST(ShapeToolInAViewer, AnEllipseDragMakesOneClosedStrokeInTheStyleColour) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static PrimitiveTool *tool = nullptr;
    shell.onInit = [](StepShell &s) {
      tool = shapeToolInViewer(s, viewer, "W_ToolOptions_ShapeEllipse", TPixelRGBM32(200, 0, 0));
      tool->getThickness().setValue(3);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);
    addWidgetDrag(steps, &viewer, {{300, 250}, {350, 300}, {420, 350}, {500, 400}}, paced(30));
    addRepaint(steps, &viewer);
    steps.push_back([] {
      TVectorImageP image = tooltest::currentVectorImage();
      record("strokes", image ? image->getStrokeCount() : -1);
      if (image && image->getStrokeCount() == 1) {
        record("closed", image->getStroke(0)->isSelfLoop());
        record("points", image->getStroke(0)->getControlPointCount());
      }
      // Style-coloured pixels near the right-hand middle of the box and none
      // in its centre.
      auto reddish = [](int x, int y) {
        int n = 0;
        for (int dx = -4; dx <= 4; ++dx)
          for (int dy = -4; dy <= 4; ++dy) {
            uint32_t p = pixel(viewer, x + dx, y + dy);
            // The style's red, not the camera marks' full red.
            int r = (p >> 16) & 0xff;
            n += r > 120 && r < 240 && ((p >> 8) & 0xff) < 80 && (p & 0xff) < 80;
          }
        return n;
      };
      if (getenv("KOV_SHOT")) system("import -window root /tmp/tooloptions_ellipse.png");
      record("outline", reddish(500, 325) > 0);
      record("inside", reddish(400, 325));
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["strokes"], "1");
  EXPECT_EQ(run["closed"], "1");
  EXPECT_EQ(run["points"], "17");
  EXPECT_EQ(run["outline"], "1");
  EXPECT_EQ(run["inside"], "0");
}

// Clicks of one button at window points, each followed by a repaint (the
// polyline learns the pixel size when it draws).
void addClicks(std::vector<Step> &steps, TViewer **viewer, std::vector<TPoint> points, unsigned button = 1) {
  for (TPoint p : points) {
    steps.push_back(moveStep(viewer, p));
    steps.push_back(settled());
    steps.push_back([button] {
      press(button, true);
      press(button, false);
      return true;
    });
    steps.push_back(settled());
    addRepaint(steps, viewer);  // each click a single one
  }
}

TEST(ShapeToolInAViewer, ARightClickWhileClosingAPolylineThenAClickStartsANewLine) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    shell.onInit = [](StepShell &s) {
      shapeToolInViewer(s, viewer, "W_ToolOptions_ShapePolyline", TPixelRGBM32(0, 0, 200));
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);
    addClicks(steps, &viewer, {{300, 300}, {450, 300}, {450, 420}});
    // Rest the pointer by the first vertex: the line would close there.
    steps.push_back(moveStep(&viewer, TPoint(302, 301)));
    steps.push_back(wait(100));
    addClicks(steps, &viewer, {{302, 301}}, 3);
    addClicks(steps, &viewer, {{350, 350}, {500, 200}, {500, 200}});
    steps.push_back([] {
      TVectorImageP image = tooltest::currentVectorImage();
      record("strokes", image ? image->getStrokeCount() : -1);
      if (image && image->getStrokeCount() == 2) {
        record("first.closed", image->getStroke(0)->isSelfLoop());
        record("first.points", image->getStroke(0)->getControlPointCount());
        record("second.points", image->getStroke(1)->getControlPointCount());
      }
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["strokes"], "2");
  EXPECT_EQ(run["first.closed"], "0");
  EXPECT_EQ(run["first.points"], "5");
  EXPECT_EQ(run["second.points"], "3");
}

}  // namespace
