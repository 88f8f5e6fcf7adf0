// Colour slider and colour square driven by their mouse operations and
// setters (no windows): marker and value mapping, gradients, planes per mode,
// and when their actions hear of a change.
#include "colorsliderpart.h"
#include "colorsquare.h"
#include "tcolorslider.h"
#include "tnumfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives sliders and squares without windows, calling by hand what a window would trigger:
// placement, size notification, painting and mouse handlers. The Slider and Square fixtures bring
// a control into a usable state and attach this log, which keeps the last colour and whether each
// report was still changing or final. Setters are expected to stay silent, while presses, drags,
// releases and typed values report. The tables then check the arithmetic between positions, values
// and colours.
struct Log {
  std::vector<std::string> entries;
  TColorSlider::Color last;
  void notify(const TColorSlider::Color &c, bool changing) {
    last = c;
    entries.push_back(changing ? "true" : "false");
  }
};

TMouseEvent at(int x, int y) { return TMouseEvent(TPoint(x, y), 255, 1); }

// A horizontal bar `length` pixels long after its first paint.
struct Slider {
  TColorSlider slider;
  Log log;
  Slider(TColorSlider::Type type, int length) : slider(nullptr, type) {
    slider.enableLabel(false);
    slider.setPlacement(TRect(0, 0, length - 1, 19));
    // No window exists to send the size, so it is passed on by hand.
    slider.configureNotify(TDimension(length, 20));
    // The bar needs one paint before it can map positions; without it a press yields the maximum,
    // as a test below shows.
    slider.getBar()->repaint();
    slider.setAction(new TColorSliderAction<Log>(&log, &Log::notify));
  }
  ColorSliderPart &bar() { return *slider.getBar(); }
};

// A press maps x to (x - 5) * maximum / 255, rounded down, with x first limited to 5..260. For hue
// at 132 that is 127 * 359 / 255 = 178.
TEST(ColorSliderMarker, ValuesAndPositionsMapBothWays) {
  struct Case {
    TColorSlider::Type type;
    int pointerX, value, marker;
  } cases[] = {
      {TColorSlider::Red, 0, 0, 5},       {TColorSlider::Red, 5, 0, 5},
      {TColorSlider::Red, 132, 127, 132}, {TColorSlider::Red, 260, 255, 260},
      {TColorSlider::Red, 900, 255, 260}, {TColorSlider::Hue, 260, 359, 260},
      {TColorSlider::Hue, 132, 178, 132}, {TColorSlider::Saturation, 132, 49, 132},
      {TColorSlider::Alpha, 259, 254, 259},
  };
  for (const Case &k : cases) {
    Slider s(k.type, 266);
    s.bar().leftButtonDown(at(k.pointerX, 10));
    EXPECT_EQ(s.bar().getValue(), k.value) << k.type << " at " << k.pointerX;
    // The marker stays where the pointer put it and is not recomputed from the rounded value: hue
    // 178 alone would map back to 131, not 132.
    EXPECT_EQ(s.bar().getMarkerPosition(), k.marker) << k.type << " at " << k.pointerX;
  }
  struct Shown {
    TColorSlider::Type type;
    TPixelRGBM32 pixel;
    int marker;
  } shown[] = {
      {TColorSlider::Red, TPixelRGBM32(255, 0, 0), 260},
      {TColorSlider::Red, TPixelRGBM32(0, 0, 0), 5},
      {TColorSlider::Green, TPixelRGBM32(0, 100, 0), (100 * 255 + 5 * 255) / 255},
      {TColorSlider::Hue, TPixelRGBM32(0, 0, 255), (240 * 255 + 359 * 5) / 359},
      {TColorSlider::Value, TPixelRGBM32(128, 128, 128), (50 * 255 + 100 * 5) / 100},
  };
  // Here the marker comes from the colour: value * 255 / maximum + 5. Green 100 gives 105, hue 240
  // gives 175 and value 50 gives 132.
  for (const Shown &k : shown) {
    Slider s(k.type, 266);
    s.slider.setColorValue(TColorSlider::Color(k.pixel));
    EXPECT_EQ(s.bar().getMarkerPosition(), k.marker) << k.type;
  }
}

TEST(ColorSliderMarker, APressBeforeAnyPaintTakesTheMaximum) {
  TColorSlider slider(nullptr, TColorSlider::Blue);
  slider.getBar()->leftButtonDown(at(3, 3));
  EXPECT_EQ(slider.getBar()->getValue(), 255);
}

TEST(ColorSliderGradient, RunsTheChannelOverTheCurrentColour) {
  Slider red(TColorSlider::Red, 100);
  red.slider.setColorValue(TColorSlider::Color(TPixelRGBM32(10, 100, 200, 255)));
  EXPECT_EQ(red.bar().getRampEntry(0), TPixelRGBM32(0, 100, 200, 255));
  EXPECT_EQ(red.bar().getRampEntry(255), TPixelRGBM32(255, 100, 200, 255));

  Slider hue(TColorSlider::Hue, 100);
  hue.slider.setColorValue(TColorSlider::Color(TPixelRGBM32(0, 0, 255)));
  EXPECT_EQ(hue.bar().getRampEntry(0), TPixelRGBM32(255, 0, 0));
  // At 119 degrees red is not quite gone: 255 / 60 leaves 4.
  EXPECT_EQ(hue.bar().getRampEntry(85), TPixelRGBM32(4, 255, 0)) << "85 * 359 / 255 = 119 degrees";
  EXPECT_EQ(hue.bar().getMaximumValue(), 359);

  Slider value(TColorSlider::Value, 100);
  value.slider.setColorValue(TColorSlider::Color(TPixelRGBM32(255, 0, 0)));
  EXPECT_EQ(value.bar().getRampEntry(0), TPixelRGBM32(0, 0, 0));
  EXPECT_EQ(value.bar().getRampEntry(255), TPixelRGBM32(255, 0, 0));
  EXPECT_EQ(value.bar().getMaximumValue(), 100);

  // Changing the type keeps the colour and rebuilds the ramp; red stays at 255 at matte 0, so the
  // entries are not premultiplied.
  value.slider.setType(TColorSlider::Alpha);
  EXPECT_EQ(value.bar().getRampEntry(0), TPixelRGBM32(255, 0, 0, 0));
  EXPECT_EQ(value.bar().getMaximumValue(), 255);
}

TEST(ColorSliderAction, HearsDragsAsChangingAndTheReleaseAsFinal) {
  Slider s(TColorSlider::Green, 266);
  s.slider.setColorValue(TColorSlider::Color(TPixelRGBM32(1, 2, 3)));
  EXPECT_TRUE(s.log.entries.empty()) << "showing a colour reports nothing";
  s.bar().leftButtonDown(at(132, 5));
  s.bar().leftButtonDrag(at(200, 5));
  s.bar().leftButtonUp(at(200, 5));
  EXPECT_EQ(s.log.entries, (std::vector<std::string>{"true", "true", "false"}));
  // x 200 minus the margin of 5 gives green 195; red and blue keep the values set before the drag.
  EXPECT_EQ(s.log.last.getPixel(), TPixelRGBM32(1, 255 * 195 / 255, 3));
  EXPECT_EQ(s.log.last.hue, TColorSlider::Color(TPixelRGBM32(1, 195, 3)).hue) << "hsv kept in step";
}

TEST(ColorSliderAction, ATypedValueIsClampedAndReportedOnceWhenNew) {
  Slider s(TColorSlider::Hue, 266);
  // A new bar shows 0, so typing 0 is no change.
  s.bar().onValueTyped(0);
  EXPECT_TRUE(s.log.entries.empty()) << "the value already shown";
  // The fraction is dropped, not rounded: 300.7 becomes 300.
  s.bar().onValueTyped(300.7);
  EXPECT_EQ(s.bar().getValue(), 300) << "a hue reaches 359, not 255";
  s.bar().onValueTyped(1000);
  EXPECT_EQ(s.bar().getValue(), 359);
  s.bar().onValueTyped(-4);
  EXPECT_EQ(s.bar().getValue(), 0);
  // Three new values, three reports, none marked as changing; limiting 1000 and -4 to the range
  // adds no extra report.
  EXPECT_EQ(s.log.entries, (std::vector<std::string>{"false", "false", "false"}));
}

TEST(ColorSliderField, TakesTheChannelsRangeAndShowsTheValue) {
  struct Case {
    TColorSlider::Type type;
    double maximum;
  } cases[] = {{TColorSlider::Red, 255}, {TColorSlider::Hue, 359}, {TColorSlider::Saturation, 100}};
  for (const Case &k : cases) {
    Slider s(k.type, 266);
    // Both start at -1, which is no valid bound, so the checks prove that getRange wrote them.
    double minimum = -1, maximum = -1;
    s.slider.getField()->getRange(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, k.maximum) << k.type;
  }
  Slider hue(TColorSlider::Red, 266);
  // Switching from red to hue must also widen the field's range, or the values above 255 below
  // would be cut.
  hue.slider.setType(TColorSlider::Hue);
  hue.slider.setColorValue(TColorSlider::Color(TPixelRGBM32(255, 0, 128)));
  // 128 / 255 of 60 degrees back from 360 is 329.88, shown as 329.
  EXPECT_EQ(hue.slider.getField()->getValue(), 329) << "a hue above 255 is shown as it is";
  hue.bar().leftButtonDown(at(260, 5));
  EXPECT_EQ(hue.slider.getField()->getValue(), 359);
  EXPECT_TRUE(hue.slider.getField()->isHidden()) << "no label, no field";
  hue.slider.enableLabel(true);
  EXPECT_FALSE(hue.slider.getField()->isHidden());
}

// Counts destructions through a pointer, so the count can be read after the controls that owned
// the actions are gone.
struct Counted final : TColorSlider::Action {
  int *deleted;
  explicit Counted(int *d) : deleted(d) {}
  ~Counted() override { ++*deleted; }
  void notify(const TColorSlider::Color &, bool) override {}
};

TEST(ColorSliderAction, ReplacingDeletesTheOldOneButNotItself) {
  int deleted = 0;
  {
    TColorSlider slider(nullptr, TColorSlider::Red);
    ColorSquare square(nullptr, "square");
    auto *a = new Counted(&deleted), *b = new Counted(&deleted);
    slider.setAction(a);
    // Setting the action already held must not delete it, or the control would keep a dangling
    // pointer.
    slider.setAction(a);
    square.setAction(b);
    square.setAction(b);
    EXPECT_EQ(deleted, 0);
    slider.setAction(new Counted(&deleted));
    EXPECT_EQ(deleted, 1);
  }
  // The third action and b die with the slider and the square, which join the replaced a.
  EXPECT_EQ(deleted, 3);
}

// A square of 256 x 52: column k gives k, row j gives 5j.
struct Square {
  ColorSquare square{nullptr, "square"};
  Log log;
  explicit Square(TDimension size = TDimension(256, 52)) {
    square.setPlacement(TRect(TPoint(), size));
    square.configureNotify(size);
    square.setAction(new TColorSliderAction<Log>(&log, &Log::notify));
  }
  // Row 0 is the bottom of the square, so y counts upward as in the mouse positions.
  TPixelRGBM32 at(int x, int y) const { return square.getRaster()->pixels(y)[x]; }
};

// Modes 0 to 2 hold red, green or blue and run the other two in channel order, the first along x.
// The marker row is channel / 5, so blue 50 lands on row 10. In modes 5 and 6 the hue fills the
// width.
TEST(ColorSquarePlane, HoldsTheModesChannelAndRunsTheOtherTwo) {
  struct Case {
    int mode;
    TPixelRGBM32 color, bottomLeft, topRight, bottomRight;
    TPoint marker;
  } cases[] = {
      {0, TPixelRGBM32(200, 100, 50, 128), TPixelRGBM32(200, 0, 0, 128), TPixelRGBM32(200, 255, 255, 128),
       TPixelRGBM32(200, 255, 0, 128), TPoint(100, 10)},
      {1, TPixelRGBM32(200, 100, 50, 128), TPixelRGBM32(0, 100, 0, 128), TPixelRGBM32(255, 100, 255, 128),
       TPixelRGBM32(255, 100, 0, 128), TPoint(200, 10)},
      {2, TPixelRGBM32(200, 100, 50, 128), TPixelRGBM32(0, 0, 50, 128), TPixelRGBM32(255, 255, 50, 128),
       TPixelRGBM32(255, 0, 50, 128), TPoint(200, 20)},
      // hue fixed: saturation along x, value up
      {4, TPixelRGBM32(255, 0, 0), TPixelRGBM32(0, 0, 0), TPixelRGBM32(255, 0, 0), TPixelRGBM32(0, 0, 0),
       TPoint(255, 51)},
      {4, TPixelRGBM32(0, 0, 255), TPixelRGBM32(0, 0, 0), TPixelRGBM32(0, 0, 255), TPixelRGBM32(0, 0, 0),
       TPoint(255, 51)},
      // saturation fixed: hue along x, value up
      {5, TPixelRGBM32(255, 0, 0), TPixelRGBM32(0, 0, 0), TPixelRGBM32(255, 0, 0), TPixelRGBM32(0, 0, 0),
       TPoint(0, 51)},
      // value fixed: hue along x, saturation up
      {6, TPixelRGBM32(0, 255, 0), TPixelRGBM32(255, 255, 255), TPixelRGBM32(255, 0, 0),
       TPixelRGBM32(255, 255, 255), TPoint(85, 51)},
  };
  for (const Case &k : cases) {
    Square s;
    s.square.setMode(k.mode);
    s.square.setColorValue(TColorSlider::Color(k.color));
    EXPECT_EQ(s.at(0, 0), k.bottomLeft) << "mode " << k.mode;
    EXPECT_EQ(s.at(255, 51), k.topRight) << "mode " << k.mode;
    EXPECT_EQ(s.at(255, 0), k.bottomRight) << "mode " << k.mode;
    EXPECT_EQ(s.square.getMarker(), k.marker) << "mode " << k.mode;
  }
  Square value;
  value.square.setMode(6);
  value.square.setColorValue(TColorSlider::Color(TPixelRGBM32(255, 0, 0)));
  // The plane's width covers the full 360 degrees: 85 * 360 / 255 = 120 is pure green, unlike the
  // slider's ramp, which ends at 359. That also makes the right edge red again.
  EXPECT_EQ(value.at(85, 51), TPixelRGBM32(0, 255, 0)) << "a third of the way is green";
}

TEST(ColorSquarePlane, AlphaModeLeavesAClearedPlaneWithTheMarkerAtTheOrigin) {
  Square s;
  s.square.setColorValue(TColorSlider::Color(TPixelRGBM32(90, 90, 90)));
  // The switch of mode alone has to clear the plane, since no new colour follows.
  s.square.setMode(3);
  EXPECT_EQ(s.at(30, 30), TPixelRGBM32(0, 0, 0, 0));
  EXPECT_EQ(s.square.getMarker(), TPoint(0, 0));
}

TEST(ColorSquarePlane, FollowsOnlyChannelChangesAndRealSizes) {
  Square s;
  TColorSlider::Color grey(TPixelRGBM32(50, 50, 50));
  s.square.setColorValue(grey);
  TColorSlider::Color otherHue = grey;
  // The hue is altered by itself, so the channels still equal the grey already set.
  otherHue.hue = 200;
  s.square.setColorValue(otherHue);
  EXPECT_EQ(s.square.getColor().hue, 0) << "a change of hue alone is ignored";

  // The address of the pixels is compared because equal contents would not reveal a newly
  // allocated raster.
  const TPixelRGBM32 *before = s.square.getRaster()->pixels(0);
  s.square.configureNotify(TDimension(256, 52));
  EXPECT_EQ(s.square.getRaster()->pixels(0), before) << "same size keeps the plane";
  // A width of 1 leaves no span to spread a channel over, so the raster is dropped.
  s.square.configureNotify(TDimension(1, 40));
  EXPECT_FALSE(s.square.getRaster());
}

TEST(ColorSquarePick, ReportsThePixelUnderThePointerClampedToTheSquare) {
  Square s;
  s.square.setColorValue(TColorSlider::Color(TPixelRGBM32(200, 100, 50)));
  // Limited to column 0 and row 51: green 0 and blue 51 * 5 = 255. Red stays at 200 because a new
  // square starts by holding red.
  s.square.leftButtonDown(at(-20, 400));
  EXPECT_EQ(s.log.last.getPixel(), TPixelRGBM32(200, 0, 255));
  EXPECT_EQ(s.log.last.hue, TColorSlider::Color(TPixelRGBM32(200, 0, 255)).hue);
  s.square.leftButtonDrag(at(-20, 400));
  // Column 51 and row 2 give green 51 and blue 10; the release at the same point still reports, as
  // the final one.
  s.square.leftButtonDrag(at(51, 2));
  s.square.leftButtonUp(at(51, 2));
  EXPECT_EQ(s.log.entries, (std::vector<std::string>{"true", "true", "false"}))
      << "a drag that does not move reports nothing";
  EXPECT_EQ(s.log.last.getPixel(), TPixelRGBM32(200, 51, 10));
  // The square just reports the pick; its own colour changes when the listener's side calls
  // setColorValue.
  EXPECT_EQ(s.square.getColor().getPixel(), TPixelRGBM32(200, 100, 50)) << "picking leaves the square";
}

}  // namespace
