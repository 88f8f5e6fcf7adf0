/*
 * Turns 16-bit colour channels into 8-bit pixels and lighter or darker shades, and defines the
 * colour constants shared by the toolkit. The constants are built during static initialisation, so
 * a static object in another source file must not count on them being ready in its own
 * constructor.
 */
#include "tguicolor.h"

#include "qkconsts.h"

TGuiColor::TGuiColor(int red, int green, int blue, bool isStock)
    : m_red(red), m_green(green), m_blue(blue), m_isStock(isStock) {
  if (isStock) initStockColor();
}

TPixelRGBM32 TGuiColor::getColor() const {
  // 257 is 65535 / 255, so full range maps to full range: 65535 gives 255 and 32896 gives 128.
  // Values between multiples of 257 round down.
  return TPixelRGBM32(m_red / 257, m_green / 257, m_blue / 257, TPixelRGBM32::maxChannelValue);
}

void TGuiColor::computeShade(int shade, unsigned short &red, unsigned short &green,
                             unsigned short &blue) const {
  // Both branches scale a distance by k thousandths: darker shrinks the distance to 0, lighter the
  // distance to 65535. For c = 43947, shade -1 gives k = 500 and 21973, while shade 1 gives 65535
  // - 10794 = 54741. With k at most 500 the product fits an int.
  auto apply = [shade](int c) -> unsigned short {
    if (shade < 0) {
      int k = 1000 / (1 - shade);
      return static_cast<unsigned short>(k * c / 1000);
    }
    if (shade > 0) {
      int k = 1000 / (shade + 1);
      return static_cast<unsigned short>(65535 - (65535 - c) * k / 1000);
    }
    return static_cast<unsigned short>(c);
  };
  red = apply(m_red), green = apply(m_green), blue = apply(m_blue);
}

const TGuiColor QkConsts::VembaBgColor(43947, 54227, 58853, true);
const TGuiColor QkConsts::VembaHighlightColor(65535, 48573, 33153, false);
const TGuiColor QkConsts::Red(65535, 0, 0, true);
const TGuiColor QkConsts::Green(0, 65535, 0, true);
const TGuiColor QkConsts::Blue(0, 0, 65535, true);
const TGuiColor QkConsts::Yellow(51400, 51400, 38550, true);
const TGuiColor QkConsts::Magenta(65535, 0, 65535, true);
const TGuiColor QkConsts::Cyan(43947, 52942, 65535, true);
const TGuiColor QkConsts::Pink(65535, 32768, 32768, true);
const TGuiColor QkConsts::Gray30(7710, 7710, 7710, true);
const TGuiColor QkConsts::Gray60(15420, 15420, 15420, true);
const TGuiColor QkConsts::Gray120(30840, 30840, 30840, true);
const TGuiColor QkConsts::Gray127(32639, 32639, 32639, true);
const TGuiColor QkConsts::Gray128(32896, 32896, 32896, true);
const TGuiColor QkConsts::Gray150(38550, 38550, 38550, true);
const TGuiColor QkConsts::Gray180(46260, 46260, 46260, true);
const TGuiColor QkConsts::Gray210(53970, 53970, 53970, true);
const TGuiColor QkConsts::Gray240(61680, 61680, 61680, true);
const TGuiColor QkConsts::KovKelmColors[3] = {TGuiColor(19789, 36751, 44204, false),
                                              TGuiColor(26214, 48573, 58853, false),
                                              TGuiColor(43947, 54227, 58853, false)};
