// TIFF through libtiff, on memory buffers. Any TIFF libtiff can turn into
// RGBA is read; written as 8-bit RGB or RGBA (associated alpha, so the
// premultiplied pixels are stored as they are) with the chosen compression.
#include <algorithm>
#include <cmath>
#include <cstdarg>

#include <tiffio.h>

#include "tiio_codecs.h"
#include "tproperty.h"

using namespace Tiio::detail;

namespace {

// The state behind libtiff's file handle. Either data or out is set, and the callbacks tell
// reading from writing by which one it is. The buffers belong to the caller.
struct MemoryFile {
  const unsigned char *data = nullptr;  // reading
  std::vector<unsigned char> *out = nullptr;  // writing
  size_t size = 0, pos = 0;
};

// Near the end this returns fewer bytes than asked, and at the end 0, which libtiff takes as a
// short read.
tmsize_t readProc(thandle_t h, void *buf, tmsize_t n) {
  auto *f = static_cast<MemoryFile *>(h);
  if (!f->data || n < 0) return 0;
  size_t count = std::min(size_t(n), f->pos < f->size ? f->size - f->pos : 0);
  std::memcpy(buf, f->data + f->pos, count);
  f->pos += count;
  return tmsize_t(count);
}
// Overwrites at pos and grows the buffer only past its end, because libtiff goes back to fill in
// offsets it did not know at first. The data pointer is fetched after the resize, which may move
// the buffer.
tmsize_t writeProc(thandle_t h, void *buf, tmsize_t n) {
  auto *f = static_cast<MemoryFile *>(h);
  if (!f->out || n < 0) return 0;
  if (f->pos + size_t(n) > f->out->size()) f->out->resize(f->pos + size_t(n));
  std::memcpy(f->out->data() + f->pos, buf, size_t(n));
  f->pos += size_t(n);
  f->size = f->out->size();
  return n;
}
toff_t seekProc(thandle_t h, toff_t off, int whence) {
  auto *f = static_cast<MemoryFile *>(h);
  long long base = whence == SEEK_CUR ? (long long)f->pos : whence == SEEK_END ? (long long)f->size : 0;
  // toff_t is unsigned, so a step back arrives as a huge number; the cast to a signed type makes
  // it negative again.
  long long target = base + (long long)off;
  if (target < 0) return toff_t(-1);
  // Reading can't seek past the end, while writing can: there the gap is filled with zeros by the
  // resize below.
  if (f->data && size_t(target) > f->size) return toff_t(-1);
  f->pos = size_t(target);
  if (f->out && f->pos > f->out->size()) {
    f->out->resize(f->pos);
    f->size = f->pos;
  }
  return toff_t(f->pos);
}
// Nothing to close: the MemoryFile lives on the stack of read() or write().
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return toff_t(static_cast<MemoryFile *>(h)->size); }
// Reading maps the buffer itself: libtiff reads some files (uncompressed
// tiles) only so.
int mapProc(thandle_t h, void **base, toff_t *size) {
  auto *f = static_cast<MemoryFile *>(h);
  // No mapping while writing, since the vector may move as it grows; 0 makes libtiff use the read
  // and seek callbacks.
  if (!f->data) return 0;
  *base = const_cast<unsigned char *>(f->data);
  *size = toff_t(f->size);
  return 1;
}
// The mapping was the caller's own buffer, so there is nothing to release.
void unmapProc(thandle_t, void *, toff_t) {}

// libtiff reports through handlers; keep the last error for the exception.
thread_local std::string lastError;
// Each message replaces the one before, cut to 511 characters. lastError is per thread, so files
// handled on different threads don't mix their messages.
void errorHandler(const char *, const char *fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  lastError = buf;
}
// Warnings are dropped, so that they neither reach the console nor replace an error in lastError.
void warningHandler(const char *, const char *, va_list) {}

// libtiff's handlers are global to the process. The static's initialiser runs once even when
// several threads arrive together, so calling this before every read and write costs little.
void installHandlers() {
  static bool done = [] {
    TIFFSetErrorHandler(errorHandler);
    TIFFSetWarningHandler(warningHandler);
    return true;
  }();
  (void)done;
}

// Separated (ink) pictures in strips are converted by readCmyk(); the others go through libtiff's
// own RGBA conversion in readRgba(). Both return premultiplied rows, bottom first, and read() adds
// the resolution.
class TifReader final : public Tiio::Reader {
public:
  // A byte order mark and 42 (43: BigTIFF) in that order.
  void checkStart(const unsigned char *data, size_t size) const override {
    bool little = size >= 4 && data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    bool big = size >= 4 && data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    if (!little && !big) throw TException("Bad TIFF file: not a TIFF file");
  }
  TRasterImageP read(const unsigned char *data, size_t size) const override {
    installHandlers();
    // Clears what an earlier file on this thread left, so that it can't turn up in this one's
    // exception.
    lastError.clear();
    MemoryFile file;
    file.data = data;
    file.size = size;
    TIFF *tif = TIFFClientOpen("memory", "r", &file, readProc, writeProc, seekProc, closeProc,
                               sizeProc, mapProc, unmapProc);
    if (!tif) throw TException("Bad TIFF file: " + lastError);
    try {
      // The sizes stay 0 when the file lacks the tags, and checkRasterSize() gets them before
      // anything is allocated.
      uint32_t w = 0, h = 0;
      TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
      checkRasterSize(w, h);
      checkDataHolds(w, h, size);
      char emsg[1024] = "";
      uint16_t photometric = 0;
      TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
      TRaster32P ras;
      if (photometric == PHOTOMETRIC_SEPARATED && !TIFFIsTiled(tif))
        ras = readCmyk(tif, w, h);  // every depth and layout, not only what libtiff's RGBA takes
      else if (!TIFFRGBAImageOK(tif, emsg))
        throw TException(std::string("Unsupported TIFF: ") + emsg);
      else
        ras = readRgba(tif, w, h);
      TRasterImageP image(new TRasterImage(ras));
      float xres = 0, yres = 0;
      uint16_t unit = RESUNIT_INCH;
      TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
      if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) &&
          TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0 &&
          std::isfinite(xres) && std::isfinite(yres)) {
        // Dots per centimetre times 2.54 are dots per inch: 100 becomes 254. With no unit the two
        // numbers give only the pixel's proportions, so no resolution is set.
        double k = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        if (unit != RESUNIT_NONE) image->setDpi(xres * k, yres * k);
      }
      TIFFClose(tif);
      return image;
    } catch (...) {
      // Closing here covers the throws of both helpers; they don't close tif themselves.
      TIFFClose(tif);
      throw;
    }
  }

private:
  static TRaster32P readRgba(TIFF *tif, uint32_t w, uint32_t h) {
    TRaster32P ras((int)w, (int)h);
    // ABGR words (red in the low byte), bottom row first, premultiplied.
    static_assert(sizeof(uint32_t) == sizeof(TPixelRGBM32));
    // libtiff writes w * h words without gaps, straight into the raster, so this relies on the
    // raster's rows lying directly one after another.
    auto *words = reinterpret_cast<uint32_t *>(ras->getRawData());
    // The final 0 asks libtiff not to stop at the first error, so a damaged file can still give
    // the part that was decoded.
    if (!TIFFReadRGBAImageOriented(tif, w, h, words, ORIENTATION_BOTLEFT, 0))
      throw TException("Bad TIFF file: " + lastError);
    for (int y = 0; y < int(h); ++y) {
      TPixelRGBM32 *p = ras->pixels(y);
      for (int x = 0; x < int(w); ++x) {
        // The word is copied out before its place is overwritten, which lets the channels be
        // reordered in the same memory.
        uint32_t v = reinterpret_cast<uint32_t &>(p[x]);
        TPixelRGBM32 q(TIFFGetR(v), TIFFGetG(v), TIFFGetB(v), TIFFGetA(v));
        // Keep the premultiplied invariant whatever the file said.
        q.r = std::min(q.r, q.m), q.g = std::min(q.g, q.m), q.b = std::min(q.b, q.m);
        p[x] = q;
      }
    }
    return ras;
  }

  // Ink samples (8 or 16 bits, in one plane or in planes of their own; an
  // extra sample after the four inks is alpha) into premultiplied RGBM.
  static TRaster32P readCmyk(TIFF *tif, uint32_t w, uint32_t h) {
    uint16_t bits = 8, spp = 1, planar = PLANARCONFIG_CONTIG, inkset = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
    if (inkset != INKSET_CMYK || spp < 4 || (bits != 8 && bits != 16))
      throw TException("Unsupported TIFF: separated image that is not 8- or 16-bit CMYK");
    uint16_t extraCount = 0, *extra = nullptr;
    // The fifth sample counts as alpha only if the file declares it so; otherwise it is skipped
    // and the picture is opaque. The extra array belongs to libtiff and is valid while tif is
    // open.
    bool alpha = spp > 4 && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
                 (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    bool associated = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    int used = alpha ? 5 : 4;
    // 8-bit values of the used samples, pixel by pixel.
    std::vector<unsigned char> values(size_t(w) * h * used);
    std::vector<unsigned char> line(size_t(TIFFScanlineSize(tif)));
    // Separate planes are read one after another, and those beyond the used samples not at all.
    // Interleaved samples need a single pass.
    int planes = planar == PLANARCONFIG_SEPARATE ? used : 1;
    for (int plane = 0; plane < planes; ++plane)
      for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, uint16_t(plane)) < 0)
          throw TException("Bad TIFF file: " + lastError);
        // The stride steps over samples that aren't used: with 6 per pixel, the black of pixel 2
        // is at 2 * 6 + 3 = 15. In a plane of its own each sample follows the last.
        int stride = planes == 1 ? spp : 1;
        size_t needed = size_t(w) * stride * (bits / 8);
        // The buffer has the size libtiff gives for a scanline; this makes sure that the indexing
        // below stays within it.
        if (line.size() < needed) throw TException("Bad TIFF file: short scanline");
        for (uint32_t x = 0; x < w; ++x)
          for (int k = 0; k < (planes == 1 ? used : 1); ++k) {
            size_t at = size_t(x) * stride + k;
            // libtiff hands over 16-bit samples in the machine's byte order, so the shift takes
            // the high byte on every platform.
            unsigned char v = bits == 16 ? reinterpret_cast<const uint16_t *>(line.data())[at] >> 8 : line[at];
            values[(size_t(y) * w + x) * used + (planes == 1 ? k : plane)] = v;
          }
      }
    TRaster32P ras((int)w, (int)h);
    for (uint32_t y = 0; y < h; ++y) {
      // Scanline 0 becomes the top row, which is the raster's last.
      TPixelRGBM32 *p = ras->pixels(int(h - 1 - y));
      for (uint32_t x = 0; x < w; ++x) {
        const unsigned char *v = &values[(size_t(y) * w + x) * used];
        int k = 255 - v[3];
        // Each ink and the black take away light in turn. With no cyan and a black of 55, k is 200
        // and red is 255 * 200 / 255 = 200; a separate alpha of 128 then makes it 200 * 128 / 255
        // = 100.
        int r = (255 - v[0]) * k / 255, g = (255 - v[1]) * k / 255, b = (255 - v[2]) * k / 255;
        int m = alpha ? v[4] : 255;
        if (!associated) r = r * m / 255, g = g * m / 255, b = b * m / 255;
        // The minimum keeps every colour at or below its alpha, as premultiplied pixels require,
        // even if associated samples in the file break that.
        p[x] = TPixelRGBM32(std::min(r, m), std::min(g, m), std::min(b, m), m);
      }
    }
    return ras;
  }
};

// Tags are set first, then scanlines go out top row first, and closing completes the file. libtiff
// needs the layout tags before the first scanline.
class TifWriter final : public Tiio::Writer {
public:
  void write(const TRasterImage &image, const TPropertyGroup *props,
             std::vector<unsigned char> &out) const override {
    installHandlers();
    lastError.clear();
    TRaster32P ras = toRgbm32(image);
    // Any other value means 24 bits: the premultiplied colours are then stored without their
    // alpha.
    bool alpha = enumValue(props, "Resolution", L"32 bits") == L"32 bits";
    std::wstring comp = enumValue(props, "Compression", L"LZW");
    // A name that isn't listed here falls back to LZW.
    uint16_t compression = comp == L"None" ? COMPRESSION_NONE
                           : comp == L"PackBits" ? COMPRESSION_PACKBITS
                           : comp == L"Deflate" ? COMPRESSION_ADOBE_DEFLATE
                                                : COMPRESSION_LZW;
    double dpiX, dpiY;
    image.getDpi(dpiX, dpiY);
    int lx = ras->getLx(), ly = ras->getLy();
    int spp = alpha ? 4 : 3;

    out.clear();
    MemoryFile file;
    file.out = &out;
    TIFF *tif = TIFFClientOpen("memory", "w", &file, readProc, writeProc, seekProc, closeProc,
                               sizeProc, mapProc, unmapProc);
    if (!tif) throw TException("Can't write TIFF: " + lastError);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(lx));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(ly));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // The predictor stores differences between neighbouring pixels, which pack better. It belongs
    // to these two codecs, so it can be set only after the compression.
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
      TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
      uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (dpiX > 0 && dpiY > 0) {
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpiX));
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpiY));
    }
    // The default strip size is worked out from the length of a scanline, so width, depth and
    // samples per pixel must be set by now.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<unsigned char> row(size_t(lx) * spp);
    bool ok = true;
    // A failed scanline ends the loop but doesn't throw yet, so that tif is still closed below.
    for (int y = 0; y < ly && ok; ++y) {
      const TPixelRGBM32 *p = ras->pixels(ly - 1 - y);
      unsigned char *d = row.data();
      for (int x = 0; x < lx; ++x, d += spp) {
        d[0] = p[x].r, d[1] = p[x].g, d[2] = p[x].b;
        if (alpha) d[3] = p[x].m;
      }
      ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing writes the last strip and the directory through writeProc(), so out is complete only
    // after this call, and file must live until then.
    TIFFClose(tif);
    if (!ok) throw TException("Can't write TIFF: " + lastError);
  }
};

}  // namespace

namespace Tiio {

// The reader keeps no state between calls: the open file is local to read() and the last error is
// per thread, so one instance can be shared.
const Reader *tifReader() {
  static TifReader r;
  return &r;
}
const Writer *tifWriter() {
  static TifWriter w;
  return &w;
}
// The strings are what write() compares with, so a value renamed here must be renamed there too,
// or it silently falls back to 24 bits or LZW.
TPropertyGroup *makeTifProperties() {
  auto *g = new TPropertyGroup;
  auto *res = new TEnumProperty("Resolution");
  res->addValue(L"24 bits");
  res->addValue(L"32 bits");
  res->setValue(L"32 bits");
  g->add(res);
  auto *comp = new TEnumProperty("Compression");
  for (const wchar_t *c : {L"None", L"LZW", L"PackBits", L"Deflate"}) comp->addValue(c);
  comp->setValue(L"LZW");
  g->add(comp);
  return g;
}

}  // namespace Tiio
