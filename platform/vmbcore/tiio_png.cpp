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

// The resolution of a pHYs chunk before the image data, in dots per inch;
// false when the file gives none in metres.
bool readResolution(const unsigned char *data, size_t size, double &dpiX, double &dpiY) {
  size_t pos = 8;
  while (pos + 12 <= size) {
    std::uint32_t length = std::uint32_t(data[pos]) << 24 | std::uint32_t(data[pos + 1]) << 16 |
                           std::uint32_t(data[pos + 2]) << 8 | data[pos + 3];
    const unsigned char *type = data + pos + 4;
    if (length > size - pos - 12) return false;
    if (std::memcmp(type, "IDAT", 4) == 0) return false;
    if (std::memcmp(type, "pHYs", 4) == 0 && length == 9) {
      const unsigned char *d = type + 4;
      auto be32 = [](const unsigned char *q) {
        return double(std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16 |
                      std::uint32_t(q[2]) << 8 | q[3]);
      };
      if (d[8] != PNG_RESOLUTION_METER || be32(d) == 0 || be32(d + 4) == 0) return false;
      dpiX = be32(d) * 0.0254;
      dpiY = be32(d + 4) * 0.0254;
      return true;
    }
    pos += 12 + size_t(length);
  }
  return false;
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
    TRasterImageP result(new TRasterImage(ras));
    double dpiX, dpiY;
    if (readResolution(data, size, dpiX, dpiY)) result->setDpi(dpiX, dpiY);
    return result;
  }
};

// libpng's fatal errors leave through a C++ exception (x86-64 code has
// unwind tables); the writer then destroys its libpng objects.
struct PngFailure {
  std::string message;
};
void onError(png_structp, png_const_charp message) { throw PngFailure{message ? message : ""}; }
void onWarning(png_structp, png_const_charp) {}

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
    double dpiX, dpiY;
    image.getDpi(dpiX, dpiY);
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png) throw TException("Can't write PNG");
    png_infop info = png_create_info_struct(png);
    try {
      if (!info) throw PngFailure{"out of memory"};
      png_set_write_fn(png, &out, onWrite, nullptr);
      png_set_IHDR(png, info, png_uint_32(lx), png_uint_32(ly), 8,
                   alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      if (dpiX > 0 && dpiY > 0 && dpiX < 1e6 && dpiY < 1e6)
        png_set_pHYs(png, info, png_uint_32(dpiX / 0.0254 + 0.5), png_uint_32(dpiY / 0.0254 + 0.5),
                     PNG_RESOLUTION_METER);
      png_write_info(png, info);
      for (int y = 0; y < ly; ++y) png_write_row(png, &rows[size_t(y) * lx * bpp]);
      png_write_end(png, nullptr);
    } catch (const PngFailure &f) {
      png_destroy_write_struct(&png, &info);
      throw TException("Can't write PNG: " + f.message);
    }
    png_destroy_write_struct(&png, &info);
  }

private:
  static void onWrite(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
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
