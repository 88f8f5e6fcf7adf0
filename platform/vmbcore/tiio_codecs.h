#pragma once
// Helpers shared by the image codecs (private to vmbcore).
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "texception.h"
#include "tiio.h"

class TPropertyGroup;

namespace Tiio {

// The standard codecs.
const Reader *bmpReader();
const Writer *bmpWriter();
TPropertyGroup *makeBmpProperties();
const Reader *tgaReader();
const Writer *tgaWriter();
TPropertyGroup *makeTgaProperties();
const Reader *pngReader();
const Writer *pngWriter();
TPropertyGroup *makePngProperties();
const Reader *jpgReader();
const Writer *jpgWriter();
TPropertyGroup *makeJpgProperties();
const Reader *tifReader();
const Writer *tifWriter();
TPropertyGroup *makeTifProperties();
const Reader *sgiReader();

namespace detail {

// Little-endian reads that throw "Truncated file" past the end.
class ByteReader {
public:
  ByteReader(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}
  size_t pos() const { return m_pos; }
  size_t size() const { return m_size; }
  size_t remaining() const { return m_size - m_pos; }
  void seek(size_t pos) {
    if (pos > m_size) throw TException("Truncated file");
    m_pos = pos;
  }
  void skip(size_t n) {
    if (n > remaining()) throw TException("Truncated file");
    m_pos += n;
  }
  const unsigned char *take(size_t n) {
    if (n > remaining()) throw TException("Truncated file");
    const unsigned char *p = m_data + m_pos;
    m_pos += n;
    return p;
  }
  std::uint8_t u8() { return *take(1); }
  std::uint16_t u16() {
    const unsigned char *p = take(2);
    return std::uint16_t(p[0] | (p[1] << 8));
  }
  std::uint32_t u32() {
    const unsigned char *p = take(4);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
  }
  std::int32_t i32() { return std::int32_t(u32()); }
  std::uint64_t u64() {
    std::uint64_t lo = u32();
    return lo | (std::uint64_t(u32()) << 32);
  }
  double f64() {
    std::uint64_t bits = u64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }

private:
  const unsigned char *m_data;
  size_t m_size;
  size_t m_pos = 0;
};

inline void put8(std::vector<unsigned char> &out, unsigned v) { out.push_back((unsigned char)v); }
inline void put16(std::vector<unsigned char> &out, unsigned v) {
  out.push_back((unsigned char)v), out.push_back((unsigned char)(v >> 8));
}
inline void put32(std::vector<unsigned char> &out, std::uint32_t v) {
  put16(out, v & 0xffff), put16(out, v >> 16);
}
inline void put64(std::vector<unsigned char> &out, std::uint64_t v) {
  put32(out, std::uint32_t(v)), put32(out, std::uint32_t(v >> 32));
}
inline void putF64(std::vector<unsigned char> &out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  put64(out, bits);
}

// Throws unless a raster of w x h fits the library's limits.
void checkRasterSize(long long w, long long h);
// Throws "Truncated file" when `size` bytes of compressed data can't hold a
// w x h picture (more than 65536 pixels a byte: beyond any codec but the
// most extreme): a tiny file declaring a huge size allocates nothing.
void checkDataHolds(long long w, long long h, size_t size);

// The image's raster as 32-bit RGBM, premultiplied (a grey raster becomes
// opaque grey; the raster itself is shared when it is already RGBM).
// Throws for other raster kinds and for an image without raster.
TRaster32P toRgbm32(const TRasterImage &image);

// Pixel (x, y) of a premultiplied raster with straight (not premultiplied)
// colour channels.
// Divides by multiplying: (n * kReciprocals[m]) >> 32 is n / m for every
// n below 2^16.
inline constexpr std::array<std::uint64_t, 256> kReciprocals = [] {
  std::array<std::uint64_t, 256> r{};
  for (std::uint64_t m = 1; m < 256; ++m) r[m] = ((std::uint64_t(1) << 32) + m - 1) / m;
  return r;
}();
inline TPixelRGBM32 straight(TPixelRGBM32 p) {
  if (p.m == 255) return p;
  if (p.m == 0) return TPixelRGBM32::Transparent;
  const std::uint64_t r = kReciprocals[p.m];
  auto div = [&](int c) {
    int v = int((std::uint64_t(c * 255 + p.m / 2) * r) >> 32);
    return v > 255 ? 255 : v;
  };
  return TPixelRGBM32(div(p.r), div(p.g), div(p.b), p.m);
}
// A straight pixel premultiplied by its matte (rounded).
inline TPixelRGBM32 premultiplied(TPixelRGBM32 p) {
  if (p.m == 255) return p;
  auto mul = [&](int c) { int t = c * p.m + 128; return (t + (t >> 8)) >> 8; };
  return TPixelRGBM32(mul(p.r), mul(p.g), mul(p.b), p.m);
}

// The value of a property of the group, or the default when the group is
// null or lacks it.
std::wstring enumValue(const TPropertyGroup *g, const std::string &name, const std::wstring &def);
bool boolValue(const TPropertyGroup *g, const std::string &name, bool def);
int intValue(const TPropertyGroup *g, const std::string &name, int def);

}  // namespace detail
}  // namespace Tiio
