// The fill in a real level viewer, driven by XTest: a shape drawn with the
// pen, the f key, a click inside fills the region in the style colour, and
// undo takes the fill back.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tooltest.h"
#include "viewergui.h"
#include "tregion.h"
#include "tscenemodel.h"
#include "tvectorpalette.h"

using namespace viewergui;
using tooltest::currentVectorImage;

TEST(FillInAViewer, AClickFillsAClosedShapeAndUndoTakesItBack) {
  ChildRun run = runChild([] {
    // The variables are static because the steps capture nothing and run later, inside the message
    // loop. The viewer is still null while the list is built, so the helpers are given its address
    // and read it when their step runs.
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static int red = 0, green = 0;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      red = palette->addStyle(TPixelRGBM32(255, 0, 0));
      green = palette->addStyle(TPixelRGBM32(0, 200, 0));
      // The outline is drawn in red and the style changes to green only once it is done, so a
      // green pixel can come only from the fill.
      TApplication::instance()->setCurrentStyleIndex(red);
      currentVectorImage()->setPalette(palette);
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);
    // A square drawn with the pen, its end crossing its start.
    std::vector<TPointD> shape;
    // The bottom side starts at x = -130 and the left side ends at y = 100 - 220 = -120, so the
    // two cross at (-100, -100) and enclose a region although the ends do not meet. The later
    // loops start at 1 so as not to repeat a corner.
    for (int i = 0; i <= 10; ++i) shape.push_back(TPointD(-130 + 23 * i, -100));
    for (int i = 1; i <= 10; ++i) shape.push_back(TPointD(100, -100 + 20 * i));
    for (int i = 1; i <= 10; ++i) shape.push_back(TPointD(100 - 20 * i, 100));
    for (int i = 1; i <= 11; ++i) shape.push_back(TPointD(-100, 100 - 20 * i));
    addDrag(steps, &viewer, shape);
    steps.push_back([] {
      record("strokes", currentVectorImage()->getStrokeCount());
      TApplication::instance()->setCurrentStyleIndex(green);
      moveTo(viewer, 400, 320);
      tap(XK_f);
      return true;
    });
    steps.push_back(wait(150));
    steps.push_back([] {
      // Read in a step after the wait, as the key press reaches the viewer through its message
      // loop.
      record("tool", TToolManager::instance()->getCurrentToolName());
      TPoint p = widgetPoint(TPointD(10, 10));
      click(viewer, p.x, p.y);
      return true;
    });
    steps.push_back(settled());
    addRepaint(steps, &viewer);
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      // Compared here because the style index is known only in the child; the parent sees just the
      // recorded text, "1" for true.
      record("filled", image->getRegionStyle(TPointD(0, 0)) == green);
      record("outside", image->getRegionStyle(TPointD(150, 0)));
      record("pixels", hex(at(viewer, TPointD(0, 0))) + " " + hex(at(viewer, TPointD(150, 0))));
      // As the shell's Ctrl+Z does (the bare viewer repaints when told).
      TUndoManager::manager()->undo();
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("undone", image->getRegionStyle(TPointD(0, 0)));
      record("undonePixel", hex(at(viewer, TPointD(0, 0))));
      record("strokesAfterUndo", image->getStrokeCount());
      return true;
    });
    steps.push_back(wait(50));
    // Runs the steps queued above; its result becomes the exit code checked below.
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["strokes"], "1");
  EXPECT_EQ(run["tool"], "T_Fill");
  EXPECT_EQ(run["filled"], "1");
  EXPECT_EQ(run["outside"], "0");
  // Green 200 is c8 in hex; the point outside the square stays white.
  EXPECT_EQ(run["pixels"], "00c800 ffffff");
  EXPECT_EQ(run["undone"], "0");
  EXPECT_EQ(run["undonePixel"], "ffffff");
  // Undo takes back the fill alone, not the pen stroke recorded before it.
  EXPECT_EQ(run["strokesAfterUndo"], "1");
}
