// Windows bitmaps: 1, 4, 8 (with palette, also RLE), 16, 24 and 32 bits per
// pixel. Written as bottom-up 24-bit, or 32-bit with an alpha mask.
#include <cmath>

#include "tiio_codecs.h"
#include "tproperty.h"

using namespace Tiio::detail;

namespace {

constexpr int kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// Position and width of a channel mask.
struct Mask {
  // Mask 0x07e0 gives shift 5 and bits 6. A zero mask keeps bits at 0, which get() takes as an
  // absent channel; it has to return early, since the search for the first set bit would find
  // none.
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Mask(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  int get(std::uint32_t v, int def) const {
    if (!bits) return def;
    std::uint32_t c = (v & mask) >> shift;
    // Scales the channel to 0..255 with rounding: 16 in a 5-bit channel gives (16 * 255 + 15) / 31
    // = 132. Full width is a separate case because shifting a 32-bit value by 32 is undefined.
    std::uint32_t max = bits >= 32 ? 0xffffffffu : ((1u << bits) - 1);
    return int((c * 255 + max / 2) / max);
  }
};

class BmpReader final : public Tiio::Reader {
public:
  void checkStart(const unsigned char *data, size_t size) const override {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') throw TException("Not a BMP file");
  }
  TRasterImageP read(const unsigned char *data, size_t size) const override {
    ByteReader in(data, size);
    if (in.u8() != 'B' || in.u8() != 'M') throw TException("Not a BMP file");
    // The file size and the reserved words are passed over; the checks below use the real size of
    // the data.
    in.skip(8);
    std::uint32_t pixelOffset = in.u32();
    size_t headerStart = in.pos();
    std::uint32_t headerSize = in.u32();
    long long width, height;
    int planes, bitCount, compression = kBiRgb;
    std::uint32_t colorsUsed = 0, xppm = 0, yppm = 0;
    Mask red, green, blue, alpha;
    if (headerSize == 12) {
      width = in.u16();
      // Read as signed, so that a negative height can mark a top-down picture here too.
      height = std::int16_t(in.u16());
      planes = in.u16();
      bitCount = in.u16();
    } else if (headerSize >= 40 && headerSize <= 1024) {
      width = in.i32();
      height = in.i32();
      planes = in.u16();
      bitCount = in.u16();
      compression = int(in.u32());
      in.skip(4);  // image size
      xppm = in.u32();
      yppm = in.u32();
      colorsUsed = in.u32();
      in.skip(4);  // important colours
      if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        // Masks follow the 40-byte header, inside larger headers or after it.
        red = Mask(in.u32());
        green = Mask(in.u32());
        blue = Mask(in.u32());
        // A 40-byte header with plain bit fields has three masks only; reading a fourth would take
        // bytes that belong to what follows.
        if (compression == kBiAlphaBitfields || headerSize >= 56) alpha = Mask(in.u32());
      }
    } else {
      throw TException("Unsupported BMP header");
    }
    if (planes != 1) throw TException("Bad BMP planes");
    bool topDown = height < 0;
    // height is a long long, so even -2^31 can be negated without overflow.
    if (topDown) height = -height;
    // Must come before the casts to int and the size arithmetic below.
    checkRasterSize(width, height);
    int lx = int(width), ly = int(height);

    bool rle = compression == kBiRle8 || compression == kBiRle4;
    // decodeRle fills rows upwards from row 0, so a top-down run-length file is refused.
    if ((compression == kBiRle8 && bitCount != 8) || (compression == kBiRle4 && bitCount != 4) ||
        (rle && topDown))
      throw TException("Bad BMP compression");
    if (compression != kBiRgb && !rle && compression != kBiBitfields &&
        compression != kBiAlphaBitfields)
      throw TException("Unsupported BMP compression");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
      throw TException("Unsupported BMP bit depth");
    if ((compression == kBiBitfields || compression == kBiAlphaBitfields) && bitCount != 16 &&
        bitCount != 32)
      throw TException("Bad BMP bit fields");

    // Palette.
    std::vector<TPixelRGBM32> palette;
    if (bitCount <= 8) {
      // Zero colours used means the full palette, 16 entries for 4 bits.
      size_t count = colorsUsed ? colorsUsed : (1u << bitCount);
      if (count > 256) throw TException("Bad BMP palette");
      // Goes by the declared header size, which steps over the fields of larger headers that were
      // not read.
      in.seek(headerStart + headerSize);
      int entry = headerSize == 12 ? 3 : 4;
      const unsigned char *p = in.take(count * entry);
      for (size_t i = 0; i < count; ++i, p += entry) palette.emplace_back(p[2], p[1], p[0]);
      // With 256 entries any index byte can be looked up without a check, even when the file lists
      // only a few colours.
      palette.resize(256, TPixelRGBM32::Black);
    }
    // 16-bit files without masks hold five bits per channel. The alpha mask stays empty, so those
    // pixels come out opaque.
    if (compression == kBiRgb && bitCount == 16) {
      red = Mask(0x7c00), green = Mask(0x03e0), blue = Mask(0x001f);
    }

    // Every row must be present before anything is allocated.
    size_t rowBytes = ((size_t(lx) * bitCount + 31) / 32) * 4;
    // Checked before the subtraction, which would wrap round to a huge size.
    if (pixelOffset > size) throw TException("Truncated file");
    size_t available = size - pixelOffset;
    if (!rle && rowBytes * size_t(ly) > available) throw TException("Truncated file");
    // Run-length data holds at most 255 pixels per two bytes.
    if (rle && double(lx) * ly > double(available) * 128 + 255) throw TException("Truncated file");

    TRaster32P ras(lx, ly);
    if (rle) {
      decodeRle(data + pixelOffset, available, bitCount, palette, ras);
    } else {
      bool hasAlpha = false;
      for (int row = 0; row < ly; ++row) {
        const unsigned char *src = data + pixelOffset + rowBytes * size_t(row);
        // Raster row 0 is the bottom one, so only top-down files are turned over.
        TPixelRGBM32 *dst = ras->pixels(topDown ? ly - 1 - row : row);
        for (int x = 0; x < lx; ++x) {
          TPixelRGBM32 p;
          switch (bitCount) {
          // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by 5.
          case 1: p = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
          case 4: p = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
          case 8: p = palette[src[x]]; break;
          case 16: {
            std::uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
            p = TPixelRGBM32(red.get(v, 0), green.get(v, 0), blue.get(v, 0), alpha.get(v, 255));
            break;
          }
          case 24: p = TPixelRGBM32(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
          case 32: {
            const unsigned char *q = src + 4 * x;
            // Without masks the bytes are blue, green, red and alpha, and hasAlpha notes whether
            // any fourth byte is in use.
            if (red.bits) {
              std::uint32_t v = q[0] | (q[1] << 8) | (q[2] << 16) | (std::uint32_t(q[3]) << 24);
              p = TPixelRGBM32(red.get(v, 0), green.get(v, 0), blue.get(v, 0), alpha.get(v, 255));
            } else {
              p = TPixelRGBM32(q[2], q[1], q[0], q[3]);
              hasAlpha |= q[3] != 0;
            }
            break;
          }
          }
          dst[x] = p;
        }
      }
      if (bitCount == 32 && !red.bits && !hasAlpha) {
        // Plain 32-bit files usually leave the fourth byte 0: opaque.
        for (int y = 0; y < ly; ++y)
          for (int x = 0; x < lx; ++x) ras->pixels(y)[x].m = 255;
      }
      // Premultiplying waits until the alpha question is settled; done in the loop above, it would
      // turn files with a zero fourth byte black.
      for (int y = 0; y < ly; ++y)
        for (int x = 0; x < lx; ++x) ras->pixels(y)[x] = premultiplied(ras->pixels(y)[x]);
    }
    TRasterImageP image(new TRasterImage(ras));
    // Pixels per metre to dots per inch: 2835 gives about 72. The resolution is left unset unless
    // both values are present.
    if (xppm && yppm) image->setDpi(xppm * 0.0254, yppm * 0.0254);
    return image;
  }

private:
  // Data comes in byte pairs. A nonzero count repeats a value; a zero count makes the value a
  // code: 0 ends the row, 1 ends the picture, 2 moves the position, and 3 or more is the length of
  // a literal run. Data that ends before the picture does makes ByteReader throw.
  static void decodeRle(const unsigned char *data, size_t size, int bits,
                        const std::vector<TPixelRGBM32> &palette, const TRaster32P &ras) {
    ByteReader in(data, size);
    int x = 0, y = 0, lx = ras->getLx(), ly = ras->getLy();
    auto put = [&](int index) {
      // Pixels outside the raster are dropped but still advance x, so an overlong run doesn't
      // spill into the next row.
      if (x < lx && y < ly) ras->pixels(y)[x] = palette[index];
      ++x;
    };
    while (y < ly) {
      int count = in.u8(), value = in.u8();
      if (count > 0) {
        // With 4 bits the two halves of the value alternate: count 5 and value 0x3A give 3, A, 3,
        // A, 3.
        for (int i = 0; i < count; ++i)
          put(bits == 8 ? value : ((i & 1) ? value & 15 : value >> 4));
      } else if (value == 0) {
        x = 0, ++y;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        x += in.u8();
        // The move may pass the top row, which ends the loop.
        y += in.u8();
      } else {
        int n = value;
        size_t bytes = bits == 8 ? size_t(n) : size_t(n + 1) / 2;
        const unsigned char *p = in.take(bytes);
        for (int i = 0; i < n; ++i) put(bits == 8 ? p[i] : ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4));
        // Literal runs are padded to an even length: 5 pixels of 4 bits take 3 bytes and one of
        // padding. Without the skip the later pairs would be read one byte off.
        if (bytes & 1) in.skip(1);
      }
      if (x > lx) x = lx;  // pixels past the row end are dropped
    }
  }
};

class BmpWriter final : public Tiio::Writer {
public:
  void write(const TRasterImage &image, const TPropertyGroup *props,
             std::vector<unsigned char> &out) const override {
    TRaster32P ras = toRgbm32(image);
    bool alpha = enumValue(props, "Resolution", L"24 bits") == L"32 bits";
    int lx = ras->getLx(), ly = ras->getLy();
    int bpp = alpha ? 4 : 3;
    size_t rowBytes = ((size_t(lx) * bpp * 8 + 31) / 32) * 4;
    // The longer header has room for the alpha mask, which the 40-byte one lacks.
    std::uint32_t headerSize = alpha ? 108 : 40;
    std::uint32_t offset = 14 + headerSize;
    std::uint64_t fileSize = offset + rowBytes * size_t(ly);
    // The header keeps the file size in 32 bits.
    if (fileSize > 0xffffffffu) throw TException("Image too large for BMP");
    double dpiX, dpiY;
    image.getDpi(dpiX, dpiY);
    // Dots per inch to pixels per metre: 72 gives 2835. An unset resolution is written as 3937,
    // about 100 dpi.
    auto ppm = [](double dpi) { return dpi > 0 ? std::uint32_t(std::lround(dpi / 0.0254)) : 3937u; };

    out.clear();
    out.reserve(size_t(fileSize));
    put8(out, 'B'), put8(out, 'M');
    put32(out, std::uint32_t(fileSize));
    put32(out, 0);
    put32(out, offset);
    put32(out, headerSize);
    put32(out, std::uint32_t(lx));
    put32(out, std::uint32_t(ly));  // positive: bottom row first, like our rasters
    put16(out, 1);
    put16(out, bpp * 8);
    put32(out, alpha ? kBiBitfields : kBiRgb);
    put32(out, std::uint32_t(rowBytes * size_t(ly)));
    put32(out, ppm(dpiX));
    put32(out, ppm(dpiY));
    put32(out, 0);
    put32(out, 0);
    if (alpha) {
      // Red, green, blue and alpha masks, matching the b, g, r, m byte order of the pixels below.
      put32(out, 0x00ff0000), put32(out, 0x0000ff00), put32(out, 0x000000ff), put32(out, 0xff000000);
      put32(out, 0x73524742);  // 'sRGB'
      // Completes the header: 40 + 16 for masks + 4 + 48 = 108 bytes, the size the pixel offset
      // was worked out from.
      for (int i = 0; i < 12; ++i) put32(out, 0);  // endpoints and gamma
    }
    for (int y = 0; y < ly; ++y) {
      const TPixelRGBM32 *p = ras->pixels(y);
      size_t start = out.size();
      for (int x = 0; x < lx; ++x) {
        // The 32-bit form stores straight colours, which the reader premultiplies again; the
        // 24-bit form keeps the premultiplied ones, that is, the picture over black.
        TPixelRGBM32 s = alpha ? straight(p[x]) : p[x];
        put8(out, s.b), put8(out, s.g), put8(out, s.r);
        if (alpha) put8(out, s.m);
      }
      while (out.size() - start < rowBytes) put8(out, 0);
    }
  }
};

}  // namespace

namespace Tiio {

const Reader *bmpReader() {
  static BmpReader r;
  return &r;
}
const Writer *bmpWriter() {
  static BmpWriter w;
  return &w;
}
TPropertyGroup *makeBmpProperties() {
  auto *g = new TPropertyGroup;
  // The property name and the "32 bits" value must match the strings in BmpWriter::write, where
  // any other value means 24 bits.
  auto *res = new TEnumProperty("Resolution");
  res->addValue(L"24 bits");
  res->addValue(L"32 bits");
  g->add(res);
  return g;
}

}  // namespace Tiio
