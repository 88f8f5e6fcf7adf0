// SGI images ("rgb", "sgi"): 1 to 4 channels of 8 or 16 bits, verbatim or
// run-length encoded, bottom row first. Read only.
#include "tiio_codecs.h"

using namespace Tiio::detail;

namespace {

unsigned be16(const unsigned char *p) { return unsigned(p[0] << 8 | p[1]); }
std::uint32_t be32(const unsigned char *p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Planes come first and pixels second: the file stores a whole channel after another, so rows are
// decoded into 8-bit planes and woven into premultiplied pixels afterwards.
class SgiReader final : public Tiio::Reader {
public:
  void checkStart(const unsigned char *data, size_t size) const override {
    if (size < 2 || be16(data) != 474) throw TException("Not an SGI file");
  }
  TRasterImageP read(const unsigned char *data, size_t size) const override {
    if (size < 512) throw TException("Truncated file");
    if (be16(data) != 474) throw TException("Not an SGI file");
    int storage = data[2], bpc = data[3];
    unsigned dimension = be16(data + 4);
    int lx = int(be16(data + 6)), ly = int(be16(data + 8)), channels = int(be16(data + 10));
    if ((storage != 0 && storage != 1) || (bpc != 1 && bpc != 2) || dimension < 1 || dimension > 3)
      throw TException("Unsupported SGI file");
    // The dimension overrules the size fields: 1 means a single row and 1 or 2 a single channel,
    // whatever ly and channels said in the header.
    if (dimension == 1) ly = 1;
    if (dimension < 3) channels = 1;
    if (channels < 1 || channels > 4) throw TException("Unsupported SGI channels");
    checkRasterSize(lx, ly);
    // A row here is one line of one channel, so 100 lines of RGB make 300 rows. Line y of channel
    // c is row c * ly + y.
    size_t rows = size_t(ly) * channels;
    size_t rowElements = size_t(lx);
    size_t body = size - 512;
    if (storage == 0 && rows * rowElements * bpc > body) throw TException("Truncated file");
    if (storage == 1) {
      // The row table is all the starts, then all the lengths, 4 bytes each. This check keeps the
      // table reads below inside the buffer.
      if (rows * 8 > body) throw TException("Truncated file");
      // A run of up to 127 elements takes at least one count and one value.
      if (double(rows) * double(rowElements) > double(body) * 127) throw TException("Truncated file");
    }

    // One plane per channel, 8 bits per element.
    std::vector<unsigned char> planes(rows * rowElements);
    for (size_t r = 0; r < rows; ++r) {
      unsigned char *dst = &planes[r * rowElements];
      if (storage == 0) {
        const unsigned char *src = data + 512 + r * rowElements * bpc;
        // 16-bit values are big-endian, so the first byte of each is its high byte and the low one
        // is dropped.
        for (size_t x = 0; x < rowElements; ++x) dst[x] = src[x * bpc];
        continue;
      }
      std::uint32_t start = be32(data + 512 + r * 4);
      std::uint32_t length = be32(data + 512 + rows * 4 + r * 4);
      // Subtracting after the first test avoids the overflow that start + length could give in 32
      // bits.
      if (start > size || length > size - start) throw TException("Bad SGI row table");
      decodeRow(data + start, length, bpc, dst, rowElements);
    }

    TRaster32P ras(lx, ly);
    for (int y = 0; y < ly; ++y) {
      TPixelRGBM32 *p = ras->pixels(y);
      auto plane = [&](int c, int x) { return planes[(size_t(c) * ly + y) * rowElements + x]; };
      for (int x = 0; x < lx; ++x) {
        TPixelRGBM32 q;
        if (channels <= 2) {
          // One or two channels are grey, with the second as alpha.
          int v = plane(0, x);
          q = TPixelRGBM32(v, v, v, channels == 2 ? plane(1, x) : 255);
        } else {
          q = TPixelRGBM32(plane(0, x), plane(1, x), plane(2, x), channels == 4 ? plane(3, x) : 255);
        }
        p[x] = premultiplied(q);
      }
    }
    return TRasterImageP(new TRasterImage(ras));
  }

private:
  // Unpacks one row to 8 bits. A row that ends early leaves its remaining elements at the 0 the
  // planes were filled with.
  static void decodeRow(const unsigned char *src, size_t length, int bpc, unsigned char *dst,
                        size_t count) {
    ByteReader in(src, length);
    size_t x = 0;
    auto next = [&]() -> unsigned {
      if (bpc == 1) return in.u8();
      unsigned high = in.u8();
      return high << 8 | in.u8();
    };
    while (true) {
      // Control values are as wide as the samples, two bytes when bpc is 2. With 8 bits, 0x83 a b
      // c copies three values, 0x03 v repeats v three times and 0 ends the row.
      unsigned control = next();
      size_t n = control & 0x7f;
      if (n == 0) break;
      // Keeps x at or below count, so the subtraction cannot wrap and dst is not overrun.
      if (n > count - x) throw TException("Bad SGI run");
      if (control & 0x80) {
        for (size_t i = 0; i < n; ++i) dst[x++] = (unsigned char)(bpc == 1 ? next() : next() >> 8);
      } else {
        unsigned v = next();
        unsigned char c = (unsigned char)(bpc == 1 ? v : v >> 8);
        for (size_t i = 0; i < n; ++i) dst[x++] = c;
      }
    }
  }
};

}  // namespace

namespace Tiio {

// The reader has no fields, so one instance made at the first call serves all callers, who must
// not delete it.
const Reader *sgiReader() {
  static SgiReader r;
  return &r;
}

}  // namespace Tiio
