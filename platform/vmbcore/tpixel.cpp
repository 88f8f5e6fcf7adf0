/*
 * Defines the named colours and converts double channels to bytes, clamping each one on its own.
 */
#include "tpixel.h"

#include <cmath>

const TPixelRGBM32 TPixelRGBM32::Red(255, 0, 0);
const TPixelRGBM32 TPixelRGBM32::Green(0, 255, 0);
const TPixelRGBM32 TPixelRGBM32::Blue(0, 0, 255);
const TPixelRGBM32 TPixelRGBM32::Yellow(255, 255, 0);
const TPixelRGBM32 TPixelRGBM32::Cyan(0, 255, 255);
const TPixelRGBM32 TPixelRGBM32::Magenta(255, 0, 255);
const TPixelRGBM32 TPixelRGBM32::White(255, 255, 255);
const TPixelRGBM32 TPixelRGBM32::Black(0, 0, 0);
const TPixelRGBM32 TPixelRGBM32::Transparent(0, 0, 0, 0);

const TPixelGR8 TPixelGR8::White(255);
const TPixelGR8 TPixelGR8::Black(0);

namespace {
int toByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  // Halves round up: 0.5 gives 127.5, hence 128. The tests above keep infinities and huge values
  // away from lround, which cannot represent them.
  return (int)std::lround(v * 255.0);
}
}  // namespace

TPixelRGBM32 TPixelRGBM32::from(const TPixelD &p) {
  return TPixelRGBM32(toByte(p.r), toByte(p.g), toByte(p.b), toByte(p.m));
}
