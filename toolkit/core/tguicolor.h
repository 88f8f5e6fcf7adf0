#pragma once
// The toolkit's colour: three 16-bit channels (0 to 65535).
#include <cstdint>

#include "tpixel.h"

class TGuiColor {
public:
  // The largest shade callers step to (either way).
  static constexpr int m_maxShade = 3;

  // Black, not stock.
  TGuiColor() = default;
  TGuiColor(int red, int green, int blue, bool isStock = false);

  int red() const { return m_red; }
  int green() const { return m_green; }
  int blue() const { return m_blue; }
  bool isStock() const { return m_isStock; }

  // An opaque slot for the owner's use; the drawing code does not read it.
  void *imp() const { return m_imp; }
  void imp(void *value) { m_imp = value; }

  // Each channel divided by 257, full matte.
  TPixelRGBM32 getColor() const;

  // The colour made darker (shade < 0) or lighter (shade > 0), with
  // k = 1000 / (1 - shade) or 1000 / (shade + 1) in integer division:
  // darker c' = k * c / 1000, lighter c' = 65535 - (65535 - c) * k / 1000.
  void computeShade(int shade, unsigned short &red, unsigned short &green,
                    unsigned short &blue) const;

  // The native colour (0xRRGGBB) from the high byte of each channel.
  uint32_t toNative() const {
    return uint32_t(m_red >> 8 & 0xFF) << 16 | uint32_t(m_green >> 8 & 0xFF) << 8 |
           uint32_t(m_blue >> 8 & 0xFF);
  }

private:
  void initStockColor() {}

  int m_red = 0, m_green = 0, m_blue = 0;
  void *m_imp = nullptr;
  bool m_isStock = false;
};
