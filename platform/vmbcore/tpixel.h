#pragma once
// Pixel types of rasters.
//
// TPixelRGBM32 lies in memory as blue, green, red, matte (one byte each).
// Raster pixels are premultiplied: a colour channel never exceeds the matte,
// and a pixel with matte 0 is black transparent.
#include <cstdint>

struct TPixelD;

struct TPixelRGBM32 {
  unsigned char b = 0, g = 0, r = 0, m = 0;

  static constexpr int maxChannelValue = 255;

  // Transparent black.
  constexpr TPixelRGBM32() = default;
  // Channels are taken modulo 256: callers pass values in 0..255.
  constexpr TPixelRGBM32(int red, int green, int blue, int matte = maxChannelValue)
      : b((unsigned char)blue), g((unsigned char)green), r((unsigned char)red),
        m((unsigned char)matte) {}

  // Channels in [0, 1] scaled to 0..255, rounded and clamped.
  static TPixelRGBM32 from(const TPixelD &pixel);

  friend constexpr bool operator==(const TPixelRGBM32 &a, const TPixelRGBM32 &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.m == b.m;
  }
  friend constexpr bool operator!=(const TPixelRGBM32 &a, const TPixelRGBM32 &b) { return !(a == b); }

  static const TPixelRGBM32 Red, Green, Blue, Yellow, Cyan, Magenta, White, Black, Transparent;
};
static_assert(sizeof(TPixelRGBM32) == 4, "TPixelRGBM32 is four bytes");

// Eight-bit grey, 255 white. Grey pixels are opaque.
struct TPixelGR8 {
  unsigned char value = 0;
  static constexpr int maxChannelValue = 255;
  constexpr TPixelGR8() = default;
  constexpr explicit TPixelGR8(int v) : value((unsigned char)v) {}
  friend constexpr bool operator==(TPixelGR8 a, TPixelGR8 b) { return a.value == b.value; }
  friend constexpr bool operator!=(TPixelGR8 a, TPixelGR8 b) { return a.value != b.value; }
  static const TPixelGR8 White, Black;
};
static_assert(sizeof(TPixelGR8) == 1, "TPixelGR8 is one byte");

// Colour-mapped pixel of 16 bits: tone in bits 0-3 (15 paper, no ink;
// 0 full ink), a 5-bit colour index in bits 4-8 (the paint), a 7-bit index
// in bits 9-15 (the ink).
struct TPixelCM16 {
  std::uint16_t value = 15;

  static constexpr int maxTone = 15;

  // Paper: tone 15, both indices 0.
  constexpr TPixelCM16() = default;
  constexpr explicit TPixelCM16(std::uint16_t v) : value(v) {}
  constexpr TPixelCM16(int ink, int paint, int tone)
      : value(std::uint16_t(((ink & 0x7f) << 9) | ((paint & 0x1f) << 4) | (tone & 0xf))) {}

  constexpr int getTone() const { return value & 0xf; }
  constexpr int getPaint() const { return (value >> 4) & 0x1f; }
  constexpr int getInk() const { return (value >> 9) & 0x7f; }
  void setTone(int tone) { value = std::uint16_t((value & ~0xf) | (tone & 0xf)); }
  void setPaint(int paint) { value = std::uint16_t((value & ~(0x1f << 4)) | ((paint & 0x1f) << 4)); }
  void setInk(int ink) { value = std::uint16_t((value & 0x1ff) | ((ink & 0x7f) << 9)); }

  friend constexpr bool operator==(TPixelCM16 a, TPixelCM16 b) { return a.value == b.value; }
  friend constexpr bool operator!=(TPixelCM16 a, TPixelCM16 b) { return a.value != b.value; }
};
static_assert(sizeof(TPixelCM16) == 2, "TPixelCM16 is two bytes");

// A colour with double channels, nominally in [0, 1] (not premultiplied
// unless a caller says so).
struct TPixelD {
  double r = 0, g = 0, b = 0, m = 1;
  constexpr TPixelD() = default;
  constexpr TPixelD(double red, double green, double blue, double matte = 1)
      : r(red), g(green), b(blue), m(matte) {}
  // Each 8-bit channel divided by 255.
  static TPixelD from(const TPixelRGBM32 &pixel) {
    return {pixel.r / 255.0, pixel.g / 255.0, pixel.b / 255.0, pixel.m / 255.0};
  }
  friend constexpr bool operator==(const TPixelD &a, const TPixelD &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.m == b.m;
  }
  friend constexpr bool operator!=(const TPixelD &a, const TPixelD &b) { return !(a == b); }
};
