// Colour slider and colour square in a running toolkit: the gradient's end
// pixels on screen, the square's plane corners and marker colour, and a drag
// on a bar reported as changing until the release.
#include "colorsliderpart.h"
#include "colorsquare.h"
#include "tcolorslider.h"
#include "tnumfield.h"

#include <gtest/gtest.h>

#include "../core/toolkitrun.h"

namespace {

using namespace toolkitrun;

// Paints sliders and a colour square in a child toolkit process, samples their pixels, then drags
// one bar and types into another slider's field. Drag notifications collect in this string, one
// letter per call: t while changing, f when final. Two separate listeners keep the dragged
// slider's log apart from the typed colour. The parent process judges the recorded values after
// the child has ended.
std::string g_log;
struct Log {
  void notify(const TColorSlider::Color &, bool changing) { g_log += changing ? "t" : "f"; }
};
Log g_listener;
TColorSlider::Color g_typed;
// Keeps just the latest colour, since the number of reports during typing does not matter here.
struct Typed {
  void notify(const TColorSlider::Color &c, bool) { g_typed = c; }
};
Typed g_typedListener;

TEST(ColorControlsOnScreen, ShowGradientsPlanesAndReportDrags) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TColorSlider *red = nullptr, *hue = nullptr, *labelled = nullptr;
    ColorSquare *square = nullptr;
    shell.onInit = [&](StepShell &s) {
      red = new TColorSlider(&s, TColorSlider::Red);
      red->enableLabel(false);
      // 10 to 275 is 266 pixels, which leaves 255 positions between the margins: one pixel of
      // travel is one step of red.
      red->setPlacement(TRect(10, 10, 275, 39));
      hue = new TColorSlider(&s, TColorSlider::Hue);
      hue->enableLabel(false);
      hue->setPlacement(TRect(300, 10, 329, 265));
      square = new ColorSquare(&s, "square");
      square->setPlacement(TRect(350, 10, 605, 61));
      // Holds the hue, so saturation runs along x and value upward.
      square->setMode(TColorSlider::Hue);
      red->setAction(new TColorSliderAction<Log>(&g_listener, &Log::notify));
      labelled = new TColorSlider(&s, TColorSlider::Red);
      labelled->setPlacement(TRect(10, 300, 275, 329));
      labelled->setAction(new TColorSliderAction<Typed>(&g_typedListener, &Typed::notify));
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          red->setColorValue(TColorSlider::Color(TPixelRGBM32(10, 100, 200)));
          hue->setColorValue(TColorSlider::Color(TPixelRGBM32(0, 0, 255)));
          square->setColorValue(TColorSlider::Color(TPixelRGBM32(0, 0, 200)));
          return true;
        },
        settled(),
        [&] {
          ColorSliderPart *bar = red->getBar();
          record("red.first", hex(pixel(bar, 6, 15)));
          record("red.last", hex(pixel(bar, bar->getLx() - 7, 15)));
          ColorSliderPart *vertical = hue->getBar();
          record("hue.bottom", hex(pixel(vertical, 10, 6)));
          record("hue.top", hex(pixel(vertical, 10, vertical->getLy() - 7)));
          record("square.bottomLeft", hex(pixel(square, 0, 0)));
          record("square.topRight", hex(pixel(square, 255, 51)));
          // Blue 200 is value 78 of 100, so the marker is centred near row 78 * 51 / 100 = 39 to
          // 40 at the right edge; the sample lies on its left part.
          record("marker.dark", hex(pixel(square, 252, 40)));
          // The channels add up to 382 here and to 381 in the next colour, the two sides of the
          // switch from a white to a black marker.
          square->setColorValue(TColorSlider::Color(TPixelRGBM32(255, 127, 0)));
          return true;
        },
        settled(),
        [&] {
          record("marker.light", hex(pixel(square, 252, 50)));
          square->setColorValue(TColorSlider::Color(TPixelRGBM32(255, 126, 0)));
          return true;
        },
        settled(),
        [&] {
          record("marker.sum381", hex(pixel(square, 252, 50)));
          // Pressing at 50 and moving to 120 ends at value 120 - 5 = 115.
          moveTo(red->getBar(), 50, 15);
          press(1, true);
          return true;
        },
        wait(60),
        [&] {
          moveTo(red->getBar(), 120, 15);
          return true;
        },
        wait(60),
        [&] {
          press(1, false);
          return true;
        },
        wait(100),
        [&] {
          record("drag", g_log);
          record("value", red->getBar()->getValue());
          click(labelled->getField(), 8, 8);
          return true;
        },
        wait(100),
        [&] {
          // No Return follows, so the field has to report while it is being typed in.
          tap(XK_2);
          tap(XK_0);
          tap(XK_0);
          return true;
        },
        wait(150),
        [&] {
          record("typed.red", int(g_typed.r));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["red.first"], "0064c8");
  EXPECT_EQ(run["red.last"], "ff64c8");
  EXPECT_EQ(run["hue.bottom"], "ff0000");
  // Hue 359 is one degree short of red: blue is 255 / 60, cut to 4.
  EXPECT_EQ(run["hue.top"], "ff0004") << "the top reaches hue 359";
  EXPECT_EQ(run["square.bottomLeft"], "000000");
  EXPECT_EQ(run["square.topRight"], "0000ff") << "pure hue";
  EXPECT_EQ(run["marker.dark"], "ffffff");
  EXPECT_EQ(run["marker.light"], "000000") << "channel sum 382";
  EXPECT_EQ(run["marker.sum381"], "ffffff");
  std::string drag = run["drag"];
  // The number of motion events may vary, so the check asks for at least two t and then a single
  // closing f.
  ASSERT_GE(drag.size(), 3u) << drag;
  EXPECT_EQ(drag.substr(0, drag.size() - 1), std::string(drag.size() - 1, 't')) << drag;
  EXPECT_EQ(drag.back(), 'f') << drag;
  EXPECT_EQ(run["value"], std::to_string(255 * (120 - 5) / 255));
  EXPECT_EQ(run["typed.red"], "200");
}

}  // namespace
