// PNG: read through libpng's simplified interface (any PNG as 8-bit BGRA,
// sRGB); written as RGBA or RGB with libdeflate.
#include <libdeflate.h>
#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "tiio_codecs.h"
#include "trundeflate.h"
#include "tproperty.h"

using namespace Tiio::detail;

namespace {

// Runs of pixels are kept when they pack the rows at least this many times.
const size_t kRunsPackEnough = 4;

std::uint32_t be32(const unsigned char *q) {
  return std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16 | std::uint32_t(q[2]) << 8 | q[3];
}

// Reads up to n bytes at a position of the file; the count read.
using ReadAt = std::function<size_t(unsigned long long at, unsigned char *out, size_t n)>;

// Refuses a header whose picture could not come out of a file this size:
// deflate expands at most about 1032 times.
void checkHeaderAgainstSize(const ReadAt &readAt, unsigned long long size) {
  unsigned char data[33];
  if (readAt(0, data, 33) < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return;  // libpng reports it
  std::uint64_t w = be32(data + 16), h = be32(data + 20);
  int depth = data[24], colorType = data[25];
  int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  checkRasterSize((long long)std::min<std::uint64_t>(w, 1ULL << 40),
                  (long long)std::min<std::uint64_t>(h, 1ULL << 40));
  std::uint64_t rowBytes = 1 + (w * std::uint64_t(depth * channels) + 7) / 8;
  if (rowBytes * h > size * 1032 + 4096) throw TException("Truncated file");
}

// The resolution of a pHYs chunk before the image data, in dots per inch;
// false when the file gives none in metres. Reads the chunk headers only.
bool readResolution(const ReadAt &readAt, unsigned long long size, double &dpiX, double &dpiY) {
  unsigned long long pos = 8;
  unsigned char head[8 + 9];
  while (pos + 12 <= size) {
    if (readAt(pos, head, 8) < 8) return false;
    std::uint32_t length = be32(head);
    if (length > size - pos - 12) return false;
    if (std::memcmp(head + 4, "IDAT", 4) == 0) return false;
    if (std::memcmp(head + 4, "pHYs", 4) == 0 && length == 9) {
      if (readAt(pos + 8, head + 8, 9) < 9) return false;
      const unsigned char *d = head + 8;
      if (d[8] != PNG_RESOLUTION_METER || be32(d) == 0 || be32(d + 4) == 0) return false;
      dpiX = be32(d) * 0.0254;
      dpiY = be32(d + 4) * 0.0254;
      return true;
    }
    pos += 12 + (unsigned long long)length;
  }
  return false;
}

class PngReader final : public Tiio::Reader {
public:
  // The signature, then a first chunk that is a whole IHDR: its length,
  // type and CRC.
  void checkStart(const unsigned char *data, size_t size) const override {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) throw TException("Bad PNG file: not a PNG file");
    if (size < 33 || be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0 ||
        libdeflate_crc32(0, data + 12, 17) != be32(data + 29))
      throw TException("Bad PNG file: no image header");
  }

  TRasterImageP read(const unsigned char *data, size_t size) const override {
    ReadAt readAt = [&](unsigned long long at, unsigned char *out, size_t n) -> size_t {
      if (at >= size) return 0;
      n = std::min<size_t>(n, size - size_t(at));
      std::memcpy(out, data + at, n);
      return n;
    };
    checkHeaderAgainstSize(readAt, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool begun = png_image_begin_read_from_memory(&image, data, size) != 0;
    return finishRead(image, begun, readAt, size);
  }

  bool streams() const override { return true; }

  // libpng reads the file chunk by chunk: junk after a good start is
  // refused where it begins.
  TRasterImageP readStream(std::FILE *file, unsigned long long size) const override {
    int fd = fileno(file);
    ReadAt readAt = [fd](unsigned long long at, unsigned char *out, size_t n) -> size_t {
      size_t done = 0;
      while (done < n) {
        ssize_t got = ::pread(fd, out + done, n - done, off_t(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
      }
      return done;
    };
    checkHeaderAgainstSize(readAt, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool begun = png_image_begin_read_from_stdio(&image, file) != 0;
    return finishRead(image, begun, readAt, size);
  }

private:
  // The pixels of an image whose reading has begun (or failed to).
  static TRasterImageP finishRead(png_image &image, bool begun, const ReadAt &readAt, unsigned long long size) {
    if (!begun) {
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
    if (readResolution(readAt, size, dpiX, dpiY)) result->setDpi(dpiX, dpiY);
    return result;
  }
};

// Written by hand, in one IDAT chunk. Rows go unfiltered through a packer
// of pixel runs (trundeflate.h): rendered drawings (flat paper, smoothed
// edges) pack well that way at a fraction of a general deflater's time.
// Pictures it packs poorly (gradients, photographs) are deflated again with
// libdeflate's fastest level, each row filtered with Sub when that makes it
// much smaller in the usual measure (the sum of the bytes as signed values).
// Both are several times faster than libpng's defaults (zlib level 6,
// adaptive filters) (bench/png_bench.cpp).
class PngWriter final : public Tiio::Writer {
public:
  void write(const TRasterImage &image, const TPropertyGroup *props,
             std::vector<unsigned char> &out) const override {
    TRaster32P ras = toRgbm32(image);
    bool alpha = boolValue(props, "Alpha Channel", true);
    int lx = ras->getLx(), ly = ras->getLy();
    int bpp = alpha ? 4 : 3;
    size_t rowBytes = size_t(lx) * bpp;
    // Buffers and compressor are kept per thread: allocating them costs more
    // than the encoding.
    thread_local Buffers buffers;
    std::vector<unsigned char> &filtered = buffers.filtered;
    // Top row first, straight alpha, each row after its filter byte.
    filtered.resize((rowBytes + 1) * ly);
    for (int y = 0; y < ly; ++y) {
      const TPixelRGBM32 *p = ras->pixels(ly - 1 - y);
      unsigned char *row = &filtered[size_t(y) * (rowBytes + 1)];
      unsigned char *d = row + 1;
      if (alpha) {
        toRgba(p, lx, d);
        for (int x = 0; x < lx; ++x)
          if (p[x].m != 255) {
            TPixelRGBM32 s = straight(p[x]);
            d[4 * x] = s.r, d[4 * x + 1] = s.g, d[4 * x + 2] = s.b, d[4 * x + 3] = s.m;
          }
      } else {
        for (int x = 0; x < lx; ++x, d += 3) d[0] = p[x].r, d[1] = p[x].g, d[2] = p[x].b;
      }
      row[0] = 0;
    }

    // Packed into a kept buffer left uninitialised: only the packed bytes
    // are copied out. Runs of pixels first; pictures they pack poorly are
    // filtered and deflated in full.
    unsigned char *packed = buffers.packedBuffer(zlibRunsBound(filtered.size()));
    size_t packedSize = zlibRuns(filtered.data(), filtered.size(), unsigned(bpp), unsigned(rowBytes + 1), packed);
    if (packedSize > filtered.size() / kRunsPackEnough) {
      for (int y = 0; y < ly; ++y) {
        unsigned char *row = &filtered[size_t(y) * (rowBytes + 1)];
        row[0] = chooseSub(row + 1, rowBytes, bpp) ? 1 : 0;
        if (row[0]) subFilter(row + 1, rowBytes, bpp);
      }
      libdeflate_compressor *compressor = buffers.compressor();
      size_t bound = libdeflate_zlib_compress_bound(compressor, filtered.size());
      packed = buffers.packedBuffer(bound);
      packedSize = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), packed, bound);
      if (packedSize == 0) throw TException("Can't write PNG: compression failed");
    }
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.clear();
    out.reserve(packedSize + 128);
    out.insert(out.end(), signature, signature + 8);
    unsigned char header[13];
    put32(header, std::uint32_t(lx));
    put32(header + 4, std::uint32_t(ly));
    header[8] = 8;
    header[9] = alpha ? 6 : 2;
    header[10] = header[11] = header[12] = 0;
    chunk(out, "IHDR", header, 13);
    double dpiX, dpiY;
    image.getDpi(dpiX, dpiY);
    if (dpiX > 0 && dpiY > 0 && dpiX < 1e6 && dpiY < 1e6) {
      unsigned char phys[9];
      put32(phys, std::uint32_t(dpiX / 0.0254 + 0.5));
      put32(phys + 4, std::uint32_t(dpiY / 0.0254 + 0.5));
      phys[8] = 1;  // metres
      chunk(out, "pHYs", phys, 9);
    }
    chunk(out, "IDAT", packed, packedSize);
    chunk(out, "IEND", nullptr, 0);
    if (filtered.capacity() > (64u << 20)) buffers.release();  // kept only for frame sizes
  }

private:
  struct Buffers {
    std::vector<unsigned char> filtered;
    libdeflate_compressor *kept = nullptr;
    ~Buffers() {
      if (kept) libdeflate_free_compressor(kept);
    }
    std::unique_ptr<unsigned char[]> packed;
    size_t packedCapacity = 0;
    void release() {
      std::vector<unsigned char>().swap(filtered);
      packed.reset();
      packedCapacity = 0;
    }
    unsigned char *packedBuffer(size_t size) {
      if (size > packedCapacity) {
        packed.reset(new unsigned char[size]);
        packedCapacity = size;
      }
      return packed.get();
    }
    libdeflate_compressor *compressor() {
      if (!kept) kept = libdeflate_alloc_compressor(1);
      if (!kept) throw TException("Can't write PNG: out of memory");
      return kept;
    }
  };

  static void put32(unsigned char *at, std::uint32_t v) {
    at[0] = (unsigned char)(v >> 24), at[1] = (unsigned char)(v >> 16);
    at[2] = (unsigned char)(v >> 8), at[3] = (unsigned char)v;
  }

  static void chunk(std::vector<unsigned char> &out, const char *type, const unsigned char *data,
                    size_t size) {
    unsigned char length[4];
    put32(length, std::uint32_t(size));
    out.insert(out.end(), length, length + 4);
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    unsigned char crc[4];
    put32(crc, libdeflate_crc32(0, out.data() + start, out.size() - start));
    out.insert(out.end(), crc, crc + 4);
  }

  // Whether Sub (filter 1) takes the row's sum of bytes as signed values
  // under a quarter of the unfiltered one.
  // The pixels' bytes in PNG's order (red first), as they are.
  [[gnu::optimize("O3")]] static void toRgba(const TPixelRGBM32 *p, int n, unsigned char *d) {
    for (int x = 0; x < n; ++x) {
      std::uint32_t w;
      std::memcpy(&w, p + x, 4);  // blue in the low byte
      w = (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
      std::memcpy(d + 4 * size_t(x), &w, 4);
    }
  }

  [[gnu::optimize("O3")]] static bool chooseSub(const unsigned char *row, size_t n, int bpp) {
    unsigned none = 0, sub = 0;
    for (size_t i = 0; i < size_t(bpp) && i < n; ++i) {
      unsigned a = unsigned(std::abs(int(static_cast<signed char>(row[i]))));
      none += a, sub += a;
    }
    for (size_t i = bpp; i < n; ++i) {
      none += unsigned(std::abs(int(static_cast<signed char>(row[i]))));
      sub += unsigned(std::abs(int(static_cast<signed char>(row[i] - row[i - bpp]))));
    }
    return sub < none / 4;
  }

  // PNG filter 1 (Sub), in place: each byte less the same byte of the pixel
  // before.
  static void subFilter(unsigned char *row, size_t n, int bpp) {
    for (size_t i = n; i-- > size_t(bpp);) row[i] = (unsigned char)(row[i] - row[i - bpp]);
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
