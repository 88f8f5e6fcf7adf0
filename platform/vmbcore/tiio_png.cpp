// PNG through libpng's simplified interface: any PNG is read as 8-bit BGRA
// (sRGB), written as RGBA or RGB.
#include <png.h>

#include <algorithm>

#include "tiio_codecs.h"
#include "tproperty.h"

using namespace Tiio::detail;

namespace {

// Refuses a header whose picture could not come out of a file this size:
// deflate expands at most about 1032 times.
void checkHeaderAgainstSize(const unsigned char *data, size_t size) {
  if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return;  // libpng reports it
  auto be32 = [&](size_t at) {
    return std::uint64_t(data[at]) << 24 | std::uint64_t(data[at + 1]) << 16 |
           std::uint64_t(data[at + 2]) << 8 | data[at + 3];
  };
  std::uint64_t w = be32(16), h = be32(20);
  int depth = data[24], colorType = data[25];
  int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  checkRasterSize((long long)std::min<std::uint64_t>(w, 1ULL << 40),
                  (long long)std::min<std::uint64_t>(h, 1ULL << 40));
  std::uint64_t rowBytes = 1 + (w * std::uint64_t(depth * channels) + 7) / 8;
  if (rowBytes * h > std::uint64_t(size) * 1032 + 4096) throw TException("Truncated file");
}

class PngReader final : public Tiio::Reader {
public:
  TRasterImageP read(const unsigned char *data, size_t size) const override {
    checkHeaderAgainstSize(data, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
      std::string msg = image.message;
      png_image_free(&image);
      throw TException("Bad PNG file: " + msg);
    }
    try {
      checkRasterSize(image.width, image.height);
    } catch (...) {
      png_image_free(&image);
      throw;
    }
    image.format = PNG_FORMAT_BGRA;
    int lx = int(image.width), ly = int(image.height);
    TRaster32P ras(lx, ly);
    // A negative stride stores the top row last: bottom row first, as ours.
    png_int_32 stride = -png_int_32(ras->getWrap() * 4);
    if (!png_image_finish_read(&image, nullptr, ras->getRawData(), stride, nullptr)) {
      std::string msg = image.message;
      png_image_free(&image);
      throw TException("Bad PNG file: " + msg);
    }
    for (int y = 0; y < ly; ++y) {
      TPixelRGBM32 *p = ras->pixels(y);
      for (int x = 0; x < lx; ++x) p[x] = premultiplied(p[x]);
    }
    return TRasterImageP(new TRasterImage(ras));
  }
};

class PngWriter final : public Tiio::Writer {
public:
  void write(const TRasterImage &image, const TPropertyGroup *props,
             std::vector<unsigned char> &out) const override {
    TRaster32P ras = toRgbm32(image);
    bool alpha = boolValue(props, "Alpha Channel", true);
    int lx = ras->getLx(), ly = ras->getLy();
    int bpp = alpha ? 4 : 3;
    // Top row first, straight alpha.
    std::vector<unsigned char> rows(size_t(lx) * ly * bpp);
    for (int y = 0; y < ly; ++y) {
      const TPixelRGBM32 *p = ras->pixels(ly - 1 - y);
      unsigned char *d = &rows[size_t(y) * lx * bpp];
      for (int x = 0; x < lx; ++x, d += bpp) {
        TPixelRGBM32 s = alpha ? straight(p[x]) : p[x];
        d[0] = s.r, d[1] = s.g, d[2] = s.b;
        if (alpha) d[3] = s.m;
      }
    }
    png_image pimage{};
    pimage.version = PNG_IMAGE_VERSION;
    pimage.width = png_uint_32(lx);
    pimage.height = png_uint_32(ly);
    pimage.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&pimage, nullptr, &bytes, 0, rows.data(), 0, nullptr))
      throw TException(std::string("Can't write PNG: ") + pimage.message);
    out.resize(bytes);
    if (!png_image_write_to_memory(&pimage, out.data(), &bytes, 0, rows.data(), 0, nullptr))
      throw TException(std::string("Can't write PNG: ") + pimage.message);
    out.resize(bytes);
  }
};

}  // namespace

namespace Tiio {

const Reader *pngReader() {
  static PngReader r;
  return &r;
}
const Writer *pngWriter() {
  static PngWriter w;
  return &w;
}
TPropertyGroup *makePngProperties() {
  auto *g = new TPropertyGroup;
  g->add(new TBoolProperty("Alpha Channel", true));
  return g;
}

}  // namespace Tiio
