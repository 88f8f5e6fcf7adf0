// The cutter, the joiner and the eraser in a real level viewer, driven by
// XTest: the cutter's green mark on hover and a cut by click, the joiner
// joining the two pieces again, and an eraser drag across the stroke undone
// in one step.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cuttertool.h"
#include "tooltest.h"
#include "viewergui.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tvectorpalette.h"

using namespace viewergui;
using tooltest::currentVectorImage;

TEST(EditToolsInAViewer, CutJoinAndErase) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static int id = -1;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      int blue = palette->addStyle(TPixelRGBM32(0, 0, 255));
      std::vector<TThickPoint> points;
      for (int i = 0; i <= 20; ++i) points.push_back(TThickPoint(-200 + 20 * i, 0, 2));
      TStroke *stroke = new TStroke(points);
      stroke->setStyle(blue);
      id = stroke->getId();
      TVectorImageP image = currentVectorImage();
      image->setPalette(palette);
      image->addStroke(stroke);
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);
    steps.insert(steps.end(), {
        moveStep(&viewer, TPointD(0, 100)),
        wait(60),
        [] {
          tap(XK_c);
          return true;
        },
        wait(150),
        // Out of the viewer and back: entering binds the new tool to it.
        moveStep(&viewer, TPoint(-20, 320)),
        wait(100),
        moveStep(&viewer, TPointD(50, 6)),
        wait(60),
        moveStep(&viewer, TPointD(50, 5)),
        wait(100),
        [] {
          // The bare viewer repaints when told (the pane follows stage changes).
          viewer->invalidate();
          return true;
        },
        settled(),
        [] {
          record("cutterTool", TToolManager::instance()->getCurrentToolName());
          // The mark is one pixel wide: any of three columns.
          TPoint p = widgetPoint(TPointD(50, 12));
          bool green = false;
          std::string seen;
          for (int dx = -1; dx <= 1; ++dx) {
            uint32_t c = pixel(viewer, p.x + dx, p.y);
            seen += hex(c) + " ";
            green |= ((c >> 8) & 0xff) > 180 && (c >> 16) < 80;
          }
          record("markGreen", green);
          auto *cutter = dynamic_cast<CutterTool *>(TToolManager::instance()->getCurrentTool());
          record("markPixels", seen + (cutter && cutter->isHovering() ? "hover" : "no hover"));
          press(1, true);
          press(1, false);
          return true;
        },
        wait(250),
        [] {
          TVectorImageP image = currentVectorImage();
          record("afterCut", image->getStrokeCount());
          TUndoManager::manager()->undo();
          record("afterCutUndo", image->getStrokeCount());
          record("undoneId", image->getStrokeCount() == 1 && image->getStroke(0)->getId() == id);
          TUndoManager::manager()->redo();
          tap(XK_t);
          return true;
        },
        wait(150),
    });
    // From the end of the left piece to the start of the right one.
    steps.push_back(moveStep(&viewer, TPointD(47, 0)));
    steps.push_back(wait(60));
    steps.push_back(moveStep(&viewer, TPointD(48, 1)));
    steps.push_back(wait(60));
    addDrag(steps, &viewer, {TPointD(48, 1), TPointD(50, 1), TPointD(52, 1), TPointD(53, 0)});
    steps.push_back([] {
      record("joinerTool", TToolManager::instance()->getCurrentToolName());
      record("afterJoin", currentVectorImage()->getStrokeCount());
      tap(XK_a);
      return true;
    });
    steps.push_back(wait(150));
    addDrag(steps, &viewer, {TPointD(-100, 40), TPointD(-100, 20), TPointD(-100, 0), TPointD(-100, -20), TPointD(-100, -40)});
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("eraserTool", TToolManager::instance()->getCurrentToolName());
      record("afterErase", image->getStrokeCount());
      TUndoManager::manager()->undo();
      record("afterEraseUndo", image->getStrokeCount());
      return true;
    });
    steps.push_back(wait(50));
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["cutterTool"], "T_Cutter");
  EXPECT_EQ(run["markGreen"], "1") << run["markPixels"];
  EXPECT_EQ(run["afterCut"], "2");
  EXPECT_EQ(run["afterCutUndo"], "1");
  EXPECT_EQ(run["undoneId"], "1");
  EXPECT_EQ(run["joinerTool"], "T_Joiner");
  EXPECT_EQ(run["afterJoin"], "1");
  EXPECT_EQ(run["eraserTool"], "T_Eraser");
  EXPECT_EQ(run["afterErase"], "2");
  EXPECT_EQ(run["afterEraseUndo"], "1");
}
