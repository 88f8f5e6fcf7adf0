// The select filler, the style picker and the bender in a real level
// viewer, driven by XTest: a rectangle over three regions, a pick dragged
// across regions, and a bend, each one undo step.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "edittest.h"
#include "tooltest.h"
#include "tregion.h"
#include "tscenemodel.h"
#include "tvectorpalette.h"
#include "viewergui.h"

using namespace viewergui;
using tooltest::currentVectorImage;

// Each phase leaves the state the next one starts from: the filler paints three empty squares and
// is undone, two of them are filled directly for the picker, and the bender works on the middle
// one. The steps note values with record(), and the expectations at the end look them up by the
// same keys.
TEST(RegionToolsInAViewer, SelectFillPickAndBend) {
  ChildRun run = runChild([] {
    // Static so that the lambdas, which capture nothing, can use them. viewer is null until onInit
    // runs, so the step helpers take its address.
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static int green = 0, blue = 0, yellow = 0;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      green = palette->addStyle(TPixelRGBM32(0, 200, 0));
      blue = palette->addStyle(TPixelRGBM32(0, 0, 255));
      yellow = palette->addStyle(TPixelRGBM32(255, 255, 0));
      TVectorImageP image = currentVectorImage();
      image->setPalette(palette);
      // The squares span x from -150 to -90, -50 to 10 and 50 to 110, with y from -40 to 40, so
      // the points (-120 + 100 * i, 0) probed later are their centres.
      for (int i = 0; i < 3; ++i) image->addStroke(edittest::closedSquare(-150 + 100 * i, -40, -90 + 100 * i, 40));
      image->findRegions();
      TApplication::instance()->setCurrentStyleIndex(green);
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);
    steps.push_back([] {
      tap(XK_r);
      return true;
    });
    steps.push_back(wait(150));
    // The rectangle from (-170, 60) to (170, -60) encloses all three squares.
    addDrag(steps, &viewer, {TPointD(-170, 60), TPointD(0, 0), TPointD(170, -60)});
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("selectTool", TToolManager::instance()->getCurrentToolName());
      std::string fills;
      for (int i = 0; i < 3; ++i) fills += std::to_string(image->getRegionStyle(TPointD(-120 + 100 * i, 0)) == green);
      record("selected", fills);
      return true;
    });
    addRepaint(steps, &viewer);
    steps.push_back([] {
      record("selectedPixel", hex(at(viewer, TPointD(80, 0))));
      TUndoManager::manager()->undo();
      TVectorImageP image = currentVectorImage();
      std::string fills;
      // Writes the style numbers themselves, not a comparison with green: "000" means each region
      // is back at style 0.
      for (int i = 0; i < 3; ++i) fills += std::to_string(image->getRegionStyle(TPointD(-120 + 100 * i, 0)));
      record("unselected", fills);
      // Two regions of other styles for the picker.
      image->fill(TPointD(-120, 0), blue);
      image->fill(TPointD(80, 0), yellow);
      tap(XK_k);
      return true;
    });
    steps.push_back(wait(150));
    // From blue over the unfilled middle to yellow: the region under the release decides. One undo
    // must then bring back green, not blue, which shows that the whole drag is a single step.
    addDrag(steps, &viewer, {TPointD(-120, 0), TPointD(-20, 0), TPointD(80, 0)});
    steps.push_back([] {
      record("pickTool", TToolManager::instance()->getCurrentToolName());
      record("picked", TApplication::instance()->getCurrentStyleIndex() == yellow);
      TUndoManager::manager()->undo();
      record("pickUndone", TApplication::instance()->getCurrentStyleIndex() == green);
      TUndoManager::manager()->redo();
      tap(XK_n);
      return true;
    });
    steps.push_back(wait(150));
    // The pivot below the middle square, the line up through it, then a
    // bend drag to the right.
    addDrag(steps, &viewer, {TPointD(-20, -80)});
    addDrag(steps, &viewer, {TPointD(-20, 80), TPointD(-10, 80), TPointD(0, 80), TPointD(10, 80), TPointD(30, 60),
                             TPointD(50, 40)});
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("benderTool", TToolManager::instance()->getCurrentToolName());
      record("bentStrokes", image->getStrokeCount());
      TStroke *s = image->getStroke(1);
      record("bentClosed", s->isSelfLoop());
      // Stroke 1 is the middle square. The right edge of its box rounds to 11 before the bend, a
      // little past the path's own x of 10, so another value means the stroke moved; after the
      // undo it must be 11 again.
      record("bentMoved", std::lround(s->getBBox(0, 1).x1) != 11);
      TUndoManager::manager()->undo();
      record("bendUndone", std::lround(image->getStroke(1)->getBBox(0, 1).x1));
      return true;
    });
    steps.push_back(wait(50));
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["selectTool"], "T_SelectFiller");
  EXPECT_EQ(run["selected"], "111");
  // The green style's 0, 200, 0 in hexadecimal.
  EXPECT_EQ(run["selectedPixel"], "00c800");
  EXPECT_EQ(run["unselected"], "000");
  EXPECT_EQ(run["pickTool"], "T_PickStyle");
  EXPECT_EQ(run["picked"], "1");
  EXPECT_EQ(run["pickUndone"], "1");
  EXPECT_EQ(run["benderTool"], "T_Bender");
  // The bend must neither split the middle square nor add a stroke: still three, and the bent one
  // closed.
  EXPECT_EQ(run["bentStrokes"], "3");
  EXPECT_EQ(run["bentClosed"], "1");
  EXPECT_EQ(run["bentMoved"], "1");
  EXPECT_EQ(run["bendUndone"], "11");
}
