// Targa images: colour-mapped, true-colour and grey, plain or run-length
// encoded. Written as true colour of 16, 24 or 32 bits, bottom row first.
#include "tiio_codecs.h"
#include "tproperty.h"

using namespace Tiio::detail;

namespace {

// Pixels are stored straight in file order first. A second pass over the finished raster settles
// whether the alpha is real and premultiplies, because that can be known only once all pixels are
// in.
class TgaReader final : public Tiio::Reader {
public:
  TRasterImageP read(const unsigned char *data, size_t size) const override {
    ByteReader in(data, size);
    int idLength = in.u8();
    int colorMapType = in.u8();
    int imageType = in.u8();
    int mapFirst = in.u16(), mapLength = in.u16(), mapEntryBits = in.u8();
    in.skip(4);  // origin
    int lx = in.u16(), ly = in.u16();
    int depth = in.u8();
    int descriptor = in.u8();
    bool rle = imageType >= 9 && imageType <= 11;
    int kind = rle ? imageType - 8 : imageType;  // 1 mapped, 2 true colour, 3 grey
    if (kind < 1 || kind > 3 || colorMapType > 1) throw TException("Not a TGA file");
    if (kind == 1 && (colorMapType != 1 || depth != 8)) throw TException("Bad TGA colour map");
    if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
      throw TException("Unsupported TGA bit depth");
    if (kind == 3 && depth != 8) throw TException("Unsupported TGA bit depth");
    checkRasterSize(lx, ly);
    in.skip(size_t(idLength));

    std::vector<TPixelRGBM32> palette;
    if (colorMapType == 1) {
      if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
        throw TException("Bad TGA colour map");
      int entryBytes = (mapEntryBits + 7) / 8;
      // The map is taken even for true-colour and grey pictures that don't use it, so that the
      // reader stands at the first pixel afterwards.
      const unsigned char *p = in.take(size_t(mapLength) * entryBytes);
      if (kind == 1) {
        // All 256 entries exist whatever the map's length, so an 8-bit index is always in range
        // and one without an entry shows black. A map of 10 entries starting at 250 fills 250 to
        // 255 and the rest are dropped.
        palette.assign(256, TPixelRGBM32::Black);
        for (int i = 0; i < mapLength; ++i)
          if (mapFirst + i < 256) palette[mapFirst + i] = decodeColor(p + i * entryBytes, mapEntryBits);
      }
    }

    int bytesPerPixel = (depth + 7) / 8;
    size_t pixels = size_t(lx) * size_t(ly);
    // Check the data can fill the picture before allocating it.
    if (!rle && in.remaining() < pixels * bytesPerPixel) throw TException("Truncated file");
    // A packet yields at most 128 pixels and takes more than one byte, so this bound passes every
    // complete file. It is worked in double to stay clear of overflow.
    if (rle && double(pixels) > double(in.remaining()) * 128) throw TException("Truncated file");

    TRaster32P ras(lx, ly);
    // The raster's row 0 is the bottom one, so it is the top-down files that need flipping: in a
    // picture 10 rows high their first row goes to y 9.
    bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    // 16-bit files must declare alpha bits for their top bit to count. 32-bit files are taken as
    // having alpha for now and looked at again below. Alpha in a colour map is ignored.
    bool useAlpha = kind == 2 && (depth == 32 || (depth == 16 && (descriptor & 0x0f)));
    size_t index = 0;
    // Places the next pixel in file order. The position comes from index alone, so a packet may
    // run across the end of a row.
    auto store = [&](const unsigned char *p) {
      int x = int(index % size_t(lx)), row = int(index / size_t(lx));
      if (rightToLeft) x = lx - 1 - x;
      int y = topDown ? ly - 1 - row : row;
      TPixelRGBM32 c;
      if (kind == 1) c = palette[p[0]];
      else if (kind == 3) c = TPixelRGBM32(p[0], p[0], p[0]);
      else c = decodeColor(p, depth);
      if (!useAlpha) c.m = 255;
      ras->pixels(y)[x] = c;  // straight until the whole picture is in
      ++index;
    };
    if (!rle) {
      const unsigned char *p = in.take(pixels * bytesPerPixel);
      for (size_t i = 0; i < pixels; ++i, p += bytesPerPixel) store(p);
    } else {
      while (index < pixels) {
        int header = in.u8();
        int count = (header & 0x7f) + 1;
        // The last packet may claim more pixels than are left; it is cut so that store() stays
        // inside the raster.
        if (size_t(count) > pixels - index) count = int(pixels - index);
        if (header & 0x80) {
          const unsigned char *p = in.take(bytesPerPixel);
          for (int i = 0; i < count; ++i) store(p);
        } else {
          const unsigned char *p = in.take(size_t(count) * bytesPerPixel);
          for (int i = 0; i < count; ++i, p += bytesPerPixel) store(p);
        }
      }
    }
    // 32-bit files that declare no alpha bits and leave the fourth byte 0
    // mean an opaque picture.
    bool allClear = useAlpha && depth == 32 && !(descriptor & 0x0f);
    // Stops at the first pixel with a nonzero fourth byte, which proves the alpha is meant.
    for (int y = 0; y < ly && allClear; ++y)
      for (int x = 0; x < lx && allClear; ++x) allClear = ras->pixels(y)[x].m == 0;
    for (int y = 0; y < ly; ++y) {
      TPixelRGBM32 *p = ras->pixels(y);
      for (int x = 0; x < lx; ++x) {
        if (allClear) p[x].m = 255;
        // This has to come after the alpha is settled: premultiplying by an alpha of 0 would wipe
        // out the colours of a picture that turns out opaque.
        p[x] = premultiplied(p[x]);
      }
    }
    return TRasterImageP(new TRasterImage(ras));
  }

private:
  // A straight colour from the file's little-endian pixel bytes.
  static TPixelRGBM32 decodeColor(const unsigned char *p, int bits) {
    if (bits == 15 || bits == 16) {
      int v = p[0] | (p[1] << 8);
      // Widens 0..31 to 0..255 with rounding: 31 gives 255, and 16 gives (4080 + 15) / 31 = 132.
      auto five = [](int c) { return (c * 255 + 15) / 31; };
      return TPixelRGBM32(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31),
                          bits == 16 && !(v & 0x8000) ? 0 : 255);
    }
    if (bits == 24) return TPixelRGBM32(p[2], p[1], p[0]);
    return TPixelRGBM32(p[2], p[1], p[0], p[3]);
  }
};

// Each row is encoded to its final bytes first and packed from those, so the run search compares
// what the file will hold and not the raster's pixels.
class TgaWriter final : public Tiio::Writer {
public:
  void write(const TRasterImage &image, const TPropertyGroup *props,
             std::vector<unsigned char> &out) const override {
    TRaster32P ras = toRgbm32(image);
    int lx = ras->getLx(), ly = ras->getLy();
    // The header keeps width and height in 16 bits each.
    if (lx > 0xffff || ly > 0xffff) throw TException("Image too large for TGA");
    std::wstring res = enumValue(props, "Resolution", L"32 bits");
    int depth = res == L"16 bits" ? 16 : res == L"24 bits" ? 24 : 32;
    bool rle = boolValue(props, "Compression", true);
    int bpp = depth / 8;

    out.clear();
    // The header is 18 bytes: no identification text, no colour map, type 10 (run-length) or 2
    // (plain), origin at 0, then size, depth and descriptor. The order of these calls is the file
    // layout.
    put8(out, 0);
    put8(out, 0);
    put8(out, rle ? 10 : 2);
    put16(out, 0), put16(out, 0), put8(out, 0);
    put16(out, 0), put16(out, 0);
    put16(out, unsigned(lx)), put16(out, unsigned(ly));
    put8(out, unsigned(depth));
    put8(out, depth == 32 ? 8 : depth == 16 ? 1 : 0);  // alpha bits; bottom row first

    std::vector<unsigned char> row(size_t(lx) * bpp);
    for (int y = 0; y < ly; ++y) {
      const TPixelRGBM32 *p = ras->pixels(y);
      // Without an alpha channel the premultiplied colours are stored as they are, which looks
      // like the picture over black. The other depths keep alpha, so their colours are made
      // straight.
      for (int x = 0; x < lx; ++x) encodeColor(depth == 24 ? p[x] : straight(p[x]), depth, &row[size_t(x) * bpp]);
      if (!rle) {
        out.insert(out.end(), row.begin(), row.end());
        continue;
      }
      // Runs never cross rows.
      int x = 0;
      // Pixels A A A B C become 0x82 A, then 0x01 B C: the high bit marks a run and the low seven
      // bits hold the count less one, hence the limit of 128.
      while (x < lx) {
        int run = 1;
        while (x + run < lx && run < 128 && same(row, x, x + run, bpp)) ++run;
        if (run > 1) {
          put8(out, unsigned(0x80 | (run - 1)));
          out.insert(out.end(), row.begin() + size_t(x) * bpp, row.begin() + size_t(x + 1) * bpp);
          x += run;
          continue;
        }
        // A raw packet stops before a pixel that equals its successor, leaving that pair to start
        // a run. A B B gives 0x00 A, then 0x81 B.
        int raw = 1;
        while (x + raw < lx && raw < 128 &&
               !(x + raw + 1 < lx && same(row, x + raw, x + raw + 1, bpp)))
          ++raw;
        put8(out, unsigned(raw - 1));
        out.insert(out.end(), row.begin() + size_t(x) * bpp, row.begin() + size_t(x + raw) * bpp);
        x += raw;
      }
    }
  }

private:
  // Compares encoded bytes, so at 16 bits colours that round to the same value join one run.
  static bool same(const std::vector<unsigned char> &row, int a, int b, int bpp) {
    return std::memcmp(&row[size_t(a) * bpp], &row[size_t(b) * bpp], size_t(bpp)) == 0;
  }
  static void encodeColor(TPixelRGBM32 c, int depth, unsigned char *p) {
    if (depth == 16) {
      // Narrows 0..255 to 0..31 with rounding, the reverse of the reader's widening: 132 gives
      // (4092 + 127) / 255 = 16. Alpha keeps one bit, set from 128 up.
      auto five = [](int v) { return (v * 31 + 127) / 255; };
      int v = (five(c.r) << 10) | (five(c.g) << 5) | five(c.b) | (c.m >= 128 ? 0x8000 : 0);
      p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8);
      return;
    }
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
    if (depth == 32) p[3] = c.m;
  }
};

}  // namespace

namespace Tiio {

const Reader *tgaReader() {
  static TgaReader r;
  return &r;
}
const Writer *tgaWriter() {
  static TgaWriter w;
  return &w;
}
// The names and values must match the strings write() asks for. There an unknown resolution counts
// as 32 bits.
TPropertyGroup *makeTgaProperties() {
  auto *g = new TPropertyGroup;
  auto *res = new TEnumProperty("Resolution");
  res->addValue(L"16 bits");
  res->addValue(L"24 bits");
  res->addValue(L"32 bits");
  res->setValue(L"32 bits");
  g->add(res);
  g->add(new TBoolProperty("Compression", true));
  return g;
}

}  // namespace Tiio
