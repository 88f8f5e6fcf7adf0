// The pen's ribbon in a real level viewer while the button is still down:
// the whole path drawn so far shows, not only its newest piece.
#include "tviewer.h"

#include <gtest/gtest.h>

#include "pentool.h"
#include "tooltest.h"
#include "tvectorpalette.h"
#include "viewergui.h"

namespace {

using namespace viewergui;

constexpr uint32_t Red = 0xff0000;

std::vector<TPointD> line() {
  std::vector<TPointD> points;
  for (int i = 0; i <= 20; ++i) points.push_back(TPointD(-200 + i * 20.0, 50));
  return points;
}

// The middle of the ribbon's piece from point i to point i + 1.
TPointD middle(size_t i) { return (line()[i] + line()[i + 1]) * 0.5; }

}  // namespace

TEST(PenRibbonInAViewer, ShowsTheWholePathBeforeTheRelease) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static size_t next = 1;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(3);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      TApplication::instance()->setCurrentStyleIndex(palette->addStyle(TPixelRGBM32(255, 0, 0)));
      tooltest::currentVectorImage()->setPalette(palette);
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);
    steps.push_back([] {
      record("tool", TToolManager::instance()->getCurrentToolName());
      moveTo(viewer, widgetPoint(line()[0]).x, widgetPoint(line()[0]).y);
      return true;
    });
    // The press, then each point once the ribbon shows its last piece (a
    // piece is drawn once the point after its end is known).
    steps.push_back([] {
      press(1, true);
      return true;
    });
    steps.push_back([] {
      const std::vector<TPointD> points = line();
      if (next > 2) {
        record("lastSeen", std::to_string(next) + ":" + hex(at(viewer, middle(next - 3))));
        if (at(viewer, middle(next - 3)) != Red) return false;
      }
      if (next == points.size()) return true;
      TPoint p = widgetPoint(points[next++]);
      moveTo(viewer, p.x, p.y);
      return false;
    });
    steps.push_back([] {
      int red = 0;
      for (size_t i = 0; i + 2 < line().size(); ++i) red += at(viewer, middle(i)) == Red;
      record("redWhileDown", red);
      record("strokesWhileDown", tooltest::currentVectorImage()->getStrokeCount());
      press(1, false);
      return true;
    });
    steps.push_back([] { return tooltest::currentVectorImage()->getStrokeCount() == 1; });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)") << run["lastSeen"];
  EXPECT_EQ(run["tool"], "T_Pen");
  EXPECT_EQ(run["strokesWhileDown"], "0");
  EXPECT_EQ(run["redWhileDown"], "19");
}
