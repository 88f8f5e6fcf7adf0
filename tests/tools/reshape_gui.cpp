// The smoother, thickness, stroke point and magnet tools in a real level
// viewer, chosen by their keys and driven by XTest: control points, fills'
// neighbours and pixels checked after each gesture, and each undone.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "magnettool.h"
#include "tooltest.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tstrokeutil.h"
#include "tvectorpalette.h"
#include "viewergui.h"

using namespace viewergui;
using tooltest::currentVectorImage;

namespace {

// The shift keeps the top byte in the comparison, so a pixel with anything set there is not blue.
// White passes the first test with a low byte of 255 and is turned away by the second; the middle
// byte is not looked at.
bool blue(uint32_t c) { return (c & 0xff) > 160 && (c >> 16) < 100; }

// Blue pixels in the viewer column at world x, between world y0 and y1.
int blueRun(TWidget *viewer, double x, double y0, double y1) {
  // Both ends are sampled, one point per world unit, so 30 to 70 gives 41 samples and the result
  // is at most 41.
  int n = 0;
  for (double y = y0; y <= y1; ++y) n += blue(at(viewer, TPointD(x, y)));
  return n;
}

// 41 control points from x = -200 to 200 make 20 chunks, with point 20 at x = 0, where the
// gestures on these lines press. The caller gets a bare pointer, which it hands to addStroke.
TStroke *straight(double y, double thick, int style) {
  std::vector<TThickPoint> points;
  for (int i = 0; i <= 40; ++i) points.push_back(TThickPoint(-200 + 10 * i, y, thick));
  TStroke *s = new TStroke(points);
  s->setStyle(style);
  return s;
}

// A zig-zag around y of legs 25 wide and 30 high, four straight chunks a
// leg.
TStroke *zigzag(double y, int style) {
  std::vector<TThickPoint> points;
  for (int leg = 0; leg < 16; ++leg) {
    double x0 = -200 + 25 * leg, y0 = leg % 2 ? 30 : 0, y1 = 30 - y0;
    // Later legs skip i = 0, the tip already added by the leg before. That gives 9 + 15 * 8 = 129
    // control points, an odd number as a row of whole chunks needs, and no doubled point at a tip.
    for (int i = leg ? 1 : 0; i <= 8; ++i)
      points.push_back(TThickPoint(x0 + 25 * i / 8.0, y + y0 + (y1 - y0) * i / 8.0, 1));
  }
  TStroke *s = new TStroke(points);
  s->setStyle(style);
  return s;
}

TStroke *stroke(int i) { return currentVectorImage()->getStroke(i); }

// The key is tapped on the first call only; later calls just poll for the tool's name. Without the
// flag, which lives in the lambda and so needs mutable, each retry would send the key again.
Step chooseTool(KeySym key, const std::string &name) {
  return [key, name, tapped = false]() mutable {
    if (!tapped) tap(key);
    tapped = true;
    return TToolManager::instance()->getCurrentToolName() == name;
  };
}

// Repaints until the condition holds (the step times out otherwise).
Step repaintUntil(TViewer **viewer, std::function<bool()> condition) {
  // Holds the address of the viewer pointer, since the pointer is still null while the steps are
  // being listed and is set in onInit.
  return [viewer, condition] {
    (*viewer)->invalidate();
    return condition();
  };
}

}  // namespace

TEST(ReshapeToolsInAViewer, SmoothThickenBendAndPull) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static int blueStyle = 0, countBefore = 0, widthBefore = 0, endBefore = 0;
    static TPointD grabbed;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      blueStyle = palette->addStyle(TPixelRGBM32(0, 0, 255));
      TVectorImageP image = currentVectorImage();
      image->setPalette(palette);
      image->addStroke(zigzag(150, blueStyle));        // 0: smoother
      image->addStroke(straight(50, 2, blueStyle));    // 1: thickness
      image->addStroke(straight(-50, 1, blueStyle));   // 2: stroke point
      image->addStroke(straight(-150, 1, blueStyle));  // 3, 4: magnet
      image->addStroke(straight(-162, 1, blueStyle));
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);

    // Smoother: rub back and forth along the zig-zag.
    steps.push_back(moveStep(&viewer, TPointD(-100, 100)));
    steps.push_back(chooseTool(XK_i, "T_Smoother"));
    steps.push_back([] {
      countBefore = stroke(0)->getControlPointCount();
      record("smootherCursor", TToolManager::instance()->getCurrentTool()->getCursorId());
      return true;
    });
    {
      std::vector<TPointD> rub;
      for (double x = -190; x <= 190; x += 12.5) rub.push_back(TPointD(x, 150));
      for (TPointD &p : rub) {
        // On the zig-zag: the nearest point below or above.
        double u = std::fmod(p.x + 200, 50);
        // u is the distance into a 50 wide pair of legs, one up and one down. For x = -190 it is
        // 10, giving y = 162; for x = -165 it is 35, so the falling side gives 150 + 15 * 30 / 25
        // = 168.
        p.y = 150 + (u < 25 ? u : 50 - u) * 30 / 25;
      }
      // A separate copy, because inserting a vector's own range into itself is not allowed:
      // growing it may invalidate the iterators being read.
      std::vector<TPointD> back(rub.rbegin(), rub.rend());
      rub.insert(rub.end(), back.begin(), back.end());
      addDrag(steps, &viewer, rub, {60, 40, 20, 50});
    }
    steps.push_back([] { return stroke(0)->getControlPointCount() < countBefore; });
    steps.push_back([] {
      std::vector<int> corners;
      detectCorners(stroke(0), 45, corners);
      record("smoothedCount", std::to_string(stroke(0)->getControlPointCount()) + " < " +
                                  std::to_string(countBefore));
      record("smoothedCorners", corners.size());
      // Undo comes last, after the count and corners of the smoothed stroke are recorded, and &&
      // makes the restored count be read after it.
      record("smoothUndo", TUndoManager::manager()->undo() && stroke(0)->getControlPointCount() == countBefore);
      return true;
    });

    // Thickness: 30 units up from the middle of the line.
    steps.push_back(moveStep(&viewer, TPointD(0, 80)));
    steps.push_back(chooseTool(XK_u, "T_ModifyThickness"));
    // The condition also stores the two reference widths, overwritten on each try. Requiring both
    // above zero keeps the later equality checks from passing on an unpainted view.
    steps.push_back(repaintUntil(&viewer, [] {
      widthBefore = blueRun(viewer, 0, 30, 70);
      endBefore = blueRun(viewer, -195, 30, 70);
      return widthBefore > 0 && endBefore > 0;
    }));
    addDrag(steps, &viewer, {TPointD(0, 50), TPointD(0, 56), TPointD(0, 64), TPointD(0, 72), TPointD(0, 80)});
    steps.push_back(repaintUntil(&viewer, [] { return blueRun(viewer, 0, 30, 70) > widthBefore; }));
    steps.push_back([] {
      record("thickWidths", std::to_string(widthBefore) + " -> " + std::to_string(blueRun(viewer, 0, 30, 70)));
      // x = -195 lies 5 units from the stroke's end and 195 from the press, so its painted width
      // has to stay the same.
      record("thickEnds", blueRun(viewer, -195, 30, 70) == endBefore);
      record("thickStyle", stroke(1)->getStyle() == blueStyle);
      TUndoManager::manager()->undo();
      return true;
    });
    steps.push_back(repaintUntil(&viewer, [] { return blueRun(viewer, 0, 30, 70) == widthBefore; }));

    // Stroke point: grab the middle of the line and drag it 40 up.
    steps.push_back(moveStep(&viewer, TPointD(30, -80)));
    steps.push_back(chooseTool(XK_p, "T_ModifyStroke"));
    addDrag(steps, &viewer,
            {TPointD(0, -50), TPointD(0, -40), TPointD(0, -30), TPointD(0, -20), TPointD(0, -10)});
    steps.push_back(repaintUntil(&viewer, [] { return blue(at(viewer, TPointD(0, -10))); }));
    steps.push_back([] {
      TStroke *s = stroke(2);
      TPointD top = s->getPoint(s->getW(TPointD(0, -10)));
      record("pointFollows", std::hypot(top.x, top.y + 10) < 2);
      record("pointEnds", TPointD(s->getControlPoint(0)) == TPointD(-200, -50) &&
                              TPointD(s->getControlPoint(s->getControlPointCount() - 1)) == TPointD(200, -50));
      record("pointOldPlaceEmpty", !blue(at(viewer, TPointD(0, -50))));
      TUndoManager::manager()->undo();
      return true;
    });
    steps.push_back(repaintUntil(&viewer, [] { return blue(at(viewer, TPointD(0, -50))); }));

    // Magnet: chosen by key with the pointer already inside, then pulled up
    // from between the two lines.
    steps.push_back(moveStep(&viewer, TPointD(0, -156)));
    steps.push_back(chooseTool(XK_m, "T_Warp"));
    steps.push_back([] {
      auto *warp = dynamic_cast<WarpTool *>(TToolManager::instance()->getCurrentTool());
      // A failed cast is recorded as -2, which the comparison at the end rejects.
      record("magnetRadius", warp ? warp->getRadius() : -2);
      return true;
    });
    addDrag(steps, &viewer, {TPointD(0, -156), TPointD(0, -150), TPointD(0, -144), TPointD(0, -138)});
    steps.push_back(repaintUntil(&viewer, [] { return !blue(at(viewer, TPointD(0, -150))); }));
    steps.push_back([] {
      auto top = [](TStroke *s) {
        double y = -1e9;
        // Which parameter is highest after the pull is not known beforehand, so 401 of them are
        // sampled.
        for (int i = 0; i <= 400; ++i) y = std::max(y, s->getPoint(i / 400.0).y);
        return y;
      };
      // The lines started at -150 and -162, so the upper one must rise by more than 3 units and
      // the lower by more than 1.
      record("magnetInsideMoved", top(stroke(3)) > -147 && top(stroke(4)) > -161);
      record("magnetTops", std::to_string(top(stroke(3))) + " " + std::to_string(top(stroke(4))));
      // Outside the circle every pixel of both lines stays.
      bool outside = true;
      for (double x : {-190.0, -120.0, -60.0, 60.0, 120.0, 190.0})
        outside = outside && blue(at(viewer, TPointD(x, -150))) && blue(at(viewer, TPointD(x, -162)));
      record("magnetOutsideKept", outside);
      record("magnetUndo", TUndoManager::manager()->undo());
      return true;
    });
    steps.push_back(repaintUntil(&viewer, [] { return blue(at(viewer, TPointD(0, -150))); }));
    steps.push_back([] {
      record("magnetUndone", std::abs(stroke(3)->getPoint(0.5).y + 150) < 1e-6 &&
                                 std::abs(stroke(4)->getPoint(0.5).y + 162) < 1e-6);
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  // A key that was not recorded reads as (none), so this says that no step timed out.
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["smootherCursor"], "14");
  EXPECT_NE(run["smoothedCount"], "(none)");
  // The tips of the 16 legs stay corners.
  EXPECT_EQ(run["smoothedCorners"], "15") << run["smoothedCount"];
  EXPECT_EQ(run["smoothUndo"], "1");
  EXPECT_EQ(run["thickEnds"], "1") << run["thickWidths"];
  EXPECT_EQ(run["thickStyle"], "1");
  EXPECT_EQ(run["pointFollows"], "1");
  EXPECT_EQ(run["pointEnds"], "1");
  EXPECT_EQ(run["pointOldPlaceEmpty"], "1");
  // std::stod throws on text that is no number, so a missing radius is turned into 0 and fails as
  // an ordinary mismatch.
  EXPECT_NEAR(std::stod(run["magnetRadius"] == "(none)" ? "0" : run["magnetRadius"]), 27.27, 0.01);
  EXPECT_EQ(run["magnetInsideMoved"], "1") << run["magnetTops"];
  EXPECT_EQ(run["magnetOutsideKept"], "1");
  EXPECT_EQ(run["magnetUndo"], "1");
  EXPECT_EQ(run["magnetUndone"], "1");
}
