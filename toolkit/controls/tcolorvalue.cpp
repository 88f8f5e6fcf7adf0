// Conversions between a colour's channels and its hue, saturation and value.
// Integer results truncate toward zero.
#include <algorithm>

#include "tcolorslider.h"

namespace {

constexpr double kOneOver255 = 0.00392156862745098;
constexpr double kOneOver60 = 0.016666666666666666;
constexpr double kOneOver360 = 0.002777777777777778;

// Hue in degrees (0 <= h < 360), saturation and value in 0..1.
void channelsToHsv(int red, int green, int blue, double &h, double &s, double &v) {
  double r = red * kOneOver255, g = green * kOneOver255, b = blue * kOneOver255;
  double max = std::max({r, g, b}), min = std::min({r, g, b});
  h = 0, s = 0, v = max;
  if (max == 0) return;
  double d = max - min;
  s = d / max;
  if (s == 0) return;
  if (max == r)
    h = (g - b) / d;
  else if (max == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
}

int clampChannel(double c) { return std::clamp(int(c), 0, 255); }

// Red, green, blue in 0..255 from h in degrees (360 counts as 0) and s > 0,
// v in 0..1. False for a hue outside 0..360.
bool hsvToChannels(double h, double s, double v, int &red, int &green, int &blue) {
  if (h == 360) h = 0;
  if (h < 0 || h > 360) return false;
  double x = h * kOneOver60;
  int i = int(x);
  double f = x - i;
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double rgb[3];
  switch (i) {
    case 0: rgb[0] = v, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = v, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = v, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = v; break;
    case 5: rgb[0] = v, rgb[1] = p, rgb[2] = q; break;
    default: return false;
  }
  red = clampChannel(rgb[0] * 255), green = clampChannel(rgb[1] * 255), blue = clampChannel(rgb[2] * 255);
  return true;
}

}  // namespace

TColorSlider::Color::Color(const TPixelRGBM32 &pixel) : b(pixel.b), g(pixel.g), r(pixel.r), m(pixel.m) {
  updateHsv();
}

TColorSlider::Color &TColorSlider::Color::operator=(const TPixelRGBM32 &pixel) {
  b = pixel.b, g = pixel.g, r = pixel.r, m = pixel.m;
  updateHsv();
  return *this;
}

void TColorSlider::Color::updateHsv() {
  double h, s, v;
  channelsToHsv(r, g, b, h, s, v);
  hue = int(h), saturation = int(s * 100), value = int(v * 100);
}

void TColorSlider::Color::updateRgb() {
  double s = saturation * 0.01, v = value * 0.01;
  if (s == 0) {
    // A value above 100 would not fit a channel: clamp rather than wrap.
    r = g = b = (unsigned char)clampChannel(v * 255);
    return;
  }
  int red = 0, green = 0, blue = 0;
  hsvToChannels(hue, s, v, red, green, blue);
  r = (unsigned char)red, g = (unsigned char)green, b = (unsigned char)blue;
}

void rgbToHsv(THsvScaled &out, const TPixelRGBM32 &pixel, int n) {
  double h, s, v;
  channelsToHsv(pixel.r, pixel.g, pixel.b, h, s, v);
  out.hue = std::clamp(int(h * kOneOver360 * n), 0, n);
  out.saturation = std::clamp(int(s * n), 0, n);
  out.value = std::clamp(int(v * n), 0, n);
}

void hsvToRgb(TPixelRGBM32 &out, const THsvScaled &in, int n) {
  double h = double(in.hue) / n * 360;
  if (h > 360) h -= 360;
  if (h < 0) h += 360;
  double s = std::clamp(double(in.saturation) / n, 0.0, 1.0);
  double v = std::clamp(double(in.value) / n, 0.0, 1.0);
  int red = 0, green = 0, blue = 0;
  if (s == 0)
    red = green = blue = clampChannel(v * 255);
  else
    hsvToChannels(h, s, v, red, green, blue);  // a hue still out of range gives black
  out.r = (unsigned char)red, out.g = (unsigned char)green, out.b = (unsigned char)blue;
  out.m = 255;
}
