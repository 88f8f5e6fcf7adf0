// Colour values: channels to hue, saturation and value and back, exact to
// the truncated integer.
#include "tcolorslider.h"

#include <gtest/gtest.h>

namespace {

// One row serves both directions: channels in and hue, saturation and value expected, or the
// reverse. Hue is in degrees, saturation and value in percent.
struct HsvCase {
  int r, g, b;
  int hue, saturation, value;
};

TEST(ColorValue, DefaultIsOpaqueBlack) {
  TColorSlider::Color c;
  EXPECT_EQ(c.getPixel(), TPixelRGBM32(0, 0, 0, 255));
  EXPECT_EQ(c.hue, 0);
  EXPECT_EQ(c.saturation, 0);
  EXPECT_EQ(c.value, 0);
}

TEST(ColorValue, ChannelsGiveTruncatedHueSaturationValue) {
  // For {10, 20, 30} the largest channel is 30 and the spread 20: hue is 240 - 60 * 10 / 20 = 210,
  // saturation 20 / 30 = 66.7% and value 30 / 255 = 11.8%, cut to 66 and 11. For {255, 0, 128} the
  // hue is -30.1, which wraps to 329.9 before it is cut; cutting first would give 330.
  const HsvCase cases[] = {
      {255, 0, 0, 0, 100, 100},    {0, 255, 0, 120, 100, 100}, {0, 0, 255, 240, 100, 100},
      {128, 128, 128, 0, 0, 50},   {255, 0, 128, 329, 100, 100}, {0, 0, 0, 0, 0, 0},
      {255, 255, 255, 0, 0, 100},  {255, 255, 0, 60, 100, 100}, {10, 20, 30, 210, 66, 11},
  };
  for (const HsvCase &k : cases) {
    TColorSlider::Color c(TPixelRGBM32(k.r, k.g, k.b, 77));
    EXPECT_EQ(c.hue, k.hue) << k.r << "," << k.g << "," << k.b;
    EXPECT_EQ(c.saturation, k.saturation) << k.r << "," << k.g << "," << k.b;
    EXPECT_EQ(c.value, k.value) << k.r << "," << k.g << "," << k.b;
    EXPECT_EQ(c.m, 77) << "alpha takes no part";
  }
}

TEST(ColorValue, AssigningAPixelRederivesHsvButCopyingKeepsFields) {
  TColorSlider::Color c;
  c = TPixelRGBM32(0, 0, 255);
  EXPECT_EQ(c.hue, 240);
  TColorSlider::Color stale = c;
  // Puts the hue out of step with the blue channels, so a copy that converted again would show
  // 240.
  stale.hue = 17;
  TColorSlider::Color copy(stale);
  EXPECT_EQ(copy.hue, 17) << "a copy converts nothing";
}

TEST(ColorValue, HueSaturationValueGiveChannels) {
  // Hue 360 is red like 0, while 400 and -10 lie outside the circle and give black instead of
  // wrapping. Value 130 gives the same white as 100, and 50% of 255 is 127.5, cut to 127.
  const HsvCase cases[] = {
      {255, 0, 0, 0, 100, 100},   {255, 0, 0, 360, 100, 100}, {0, 0, 0, 400, 100, 100},
      {0, 0, 0, -10, 100, 100},   {255, 255, 255, 200, 0, 100}, {127, 127, 127, 0, 0, 50},
      {0, 255, 0, 120, 100, 100}, {0, 0, 255, 240, 100, 100}, {255, 255, 255, 0, 0, 130},
  };
  for (const HsvCase &k : cases) {
    TColorSlider::Color c;
    c.m = 40;
    c.hue = k.hue, c.saturation = k.saturation, c.value = k.value;
    c.updateRgb();
    EXPECT_EQ(c.getPixel(), TPixelRGBM32(k.r, k.g, k.b, 40))
        << "hsv " << k.hue << "," << k.saturation << "," << k.value;
  }
}

TEST(ColorValue, RoundTripMayLoseChannels) {
  // Red 200 is 78.4% of 255 and is kept as 78, which gives back at most 198.9, so 200 cannot
  // return.
  TColorSlider::Color c(TPixelRGBM32(200, 100, 50));
  c.updateRgb();
  EXPECT_NE(c.getPixel(), TPixelRGBM32(200, 100, 50));
}

TEST(ScaledHsv, RgbToHsvOnScale255) {
  struct Case {
    TPixelRGBM32 pixel;
    // Hue too runs to 255 here: green is 120 / 360 * 255 = 85, and 329.9 degrees become 233.7, cut
    // to 233.
    int hue, saturation, value;
  } cases[] = {
      {TPixelRGBM32(255, 0, 0), 0, 255, 255},
      {TPixelRGBM32(0, 255, 0), 85, 255, 255},
      {TPixelRGBM32(128, 128, 128), 0, 0, 128},
      {TPixelRGBM32(255, 0, 128), 233, 255, 255},
  };
  for (const Case &k : cases) {
    THsvScaled hsv;
    rgbToHsv(hsv, k.pixel, 255);
    EXPECT_EQ(hsv.hue, k.hue);
    EXPECT_EQ(hsv.saturation, k.saturation);
    EXPECT_EQ(hsv.value, k.value);
  }
}

TEST(ScaledHsv, HsvToRgbOnScale255) {
  struct Case {
    // Saturation and value of 300 act as 255, but hue 600 is past the circle and gives black. With
    // saturation 0 the hue has no effect, so 40 and 200 give the same grey.
    THsvScaled hsv;
    TPixelRGBM32 pixel;
  } cases[] = {
      {{0, 255, 255}, TPixelRGBM32(255, 0, 0, 255)},
      {{255, 255, 255}, TPixelRGBM32(255, 0, 0, 255)},
      {{85, 255, 255}, TPixelRGBM32(0, 255, 0, 255)},
      {{40, 0, 100}, TPixelRGBM32(100, 100, 100, 255)},
      {{200, 0, 100}, TPixelRGBM32(100, 100, 100, 255)},
      {{0, 300, 300}, TPixelRGBM32(255, 0, 0, 255)},
      {{600, 255, 255}, TPixelRGBM32(0, 0, 0, 255)},
  };
  for (const Case &k : cases) {
    // Starts from 9 in all four channels so that one left unwritten, alpha included, would show.
    TPixelRGBM32 out(9, 9, 9, 9);
    hsvToRgb(out, k.hsv, 255);
    EXPECT_EQ(out, k.pixel) << k.hsv.hue << "," << k.hsv.saturation << "," << k.hsv.value;
  }
}

}  // namespace
