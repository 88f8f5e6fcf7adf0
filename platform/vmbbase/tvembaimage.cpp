/*
 * Turns colour-mapped pixels into a 32-bit preview of the same size. setRaster allocates the
 * preview and fills it; later pixel or colour map edits show only after a call to updateRas32.
 * Small areas run previewColor on each pixel, while large ones look results up in a table shared
 * by all images, which a mutex guards because it is static.
 */
#include "tvembaimage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tmemorysize.h"

namespace {

std::vector<TPixelRGBM32> defaultColorMap() {
  return {
      TPixelRGBM32(0, 0, 0),       TPixelRGBM32(255, 255, 255), TPixelRGBM32(230, 40, 40),
      TPixelRGBM32(40, 170, 60),   TPixelRGBM32(40, 80, 220),   TPixelRGBM32(250, 210, 40),
      TPixelRGBM32(240, 130, 30),  TPixelRGBM32(150, 60, 190),  TPixelRGBM32(40, 200, 210),
      TPixelRGBM32(230, 100, 170), TPixelRGBM32(130, 80, 40),   TPixelRGBM32(128, 128, 128),
      TPixelRGBM32(250, 200, 170), TPixelRGBM32(150, 210, 120), TPixelRGBM32(150, 190, 240),
      TPixelRGBM32(60, 60, 60),
  };
}

// Checks the upper end only; callers pass indices taken from pixel bit fields.
TPixelRGBM32 entry(const std::vector<TPixelRGBM32> &colours, int index) {
  return index < int(colours.size()) ? colours[index] : TPixelRGBM32(0, 0, 0);
}

}  // namespace

std::shared_ptr<const std::vector<TPixelRGBM32>> TVembaImage::previewTable(
    const std::vector<TPixelRGBM32> &colours) {
  // One table is cached for the latest colour map used by any image. Callers get a shared pointer,
  // so a table in use by one thread stays alive when another thread replaces the cache.
  static std::mutex mutex;
  static std::vector<TPixelRGBM32> cachedColours;
  static std::shared_ptr<const std::vector<TPixelRGBM32>> cachedTable;
  std::lock_guard<std::mutex> lock(mutex);
  // Compares the colours themselves, so images with equal maps share a table and an edited map
  // causes a rebuild.
  if (!cachedTable || cachedColours != colours) {
    // Builds a new table instead of overwriting the old one, which earlier callers may still be
    // reading.
    auto table = std::make_shared<std::vector<TPixelRGBM32>>(65536);
    for (int v = 0; v < 65536; ++v) (*table)[v] = previewColor(TPixelCM16(std::uint16_t(v)), colours);
    cachedColours = colours;
    cachedTable = table;
  }
  return cachedTable;
}

TVembaImage::TVembaImage() : m_colorMap(defaultColorMap()) {}

TVembaImage::TVembaImage(const TRasterCM16P &raster) : TVembaImage() { setRaster(raster); }

TVembaImage::TVembaImage(int lx, int ly) : TVembaImage() {
  TRasterCM16P raster(lx, ly);
  TPixelCM16 paper;
  // Passes the raw bytes of one default pixel as the fill pattern.
  raster->fillRawData(reinterpret_cast<const unsigned char *>(&paper.value));
  setRaster(raster);
}

TVembaImage::~TVembaImage() = default;

// Example: 200 x 100 pixels at 200 dpi measure 100 x 50 units, so the box runs from (-50, -25) to
// (50, 25).
TRectD TVembaImage::getBBox() const {
  if (!m_raster) return TRectD();
  double w = m_raster->getLx(), h = m_raster->getLy();
  if (m_dpiX > 0) w *= 100.0 / m_dpiX;
  if (m_dpiY > 0) h *= 100.0 / m_dpiY;
  return TRectD(-w / 2, -h / 2, w / 2, h / 2);
}

TImage *TVembaImage::cloneImage() const {
  auto *copy = new TVembaImage();
  copy->m_raster = m_raster ? TRasterCM16P(m_raster->clone()) : TRasterCM16P();
  copy->m_ras32 = m_ras32 ? TRaster32P(m_ras32->clone()) : TRaster32P();
  copy->m_dpiX = m_dpiX;
  copy->m_dpiY = m_dpiY;
  copy->m_colorMap = m_colorMap;
  return copy;
}

std::size_t TVembaImage::getMemorySize() const {
  return TMemorySize::block(sizeof(*this)) + TMemorySize::raster(m_raster.getPointer()) +
         TMemorySize::raster(m_ras32.getPointer()) + TMemorySize::of(m_colorMap);
}

void TVembaImage::setRaster(const TRasterCM16P &raster) {
  m_raster = raster;
  // The preview must have the new size before updateRas32 writes to it.
  m_ras32 = raster ? TRaster32P(raster->getLx(), raster->getLy()) : TRaster32P();
  updateRas32();
}

TPixelRGBM32 TVembaImage::previewColor(TPixelCM16 pixel,
                                       const std::vector<TPixelRGBM32> &colours) {
  // Tone 15 means no ink and tone 0 full ink. Tone 5 covers 10/15: red ink (230, 40, 40) over bare
  // paper keeps its colour and gets matte 170, while over opaque green (40, 170, 60) it gives
  // (167, 83, 47) with matte 255.
  const double cover = (TPixelCM16::maxTone - pixel.getTone()) / double(TPixelCM16::maxTone);
  const TPixelRGBM32 ink = entry(colours, pixel.getInk());
  const TPixelRGBM32 paint =
      pixel.getPaint() == 0 ? TPixelRGBM32() : entry(colours, pixel.getPaint());
  // Straight-alpha "ink over paint".
  const double inkAlpha = cover * ink.m / 255.0, paintAlpha = paint.m / 255.0;
  const double alpha = inkAlpha + paintAlpha * (1 - inkAlpha);
  // Nothing visible, and the division by alpha below would be by zero.
  if (alpha <= 0) return TPixelRGBM32(0, 0, 0, 0);
  auto channel = [&](int i, int p) {
    double v = (i * inkAlpha + p * paintAlpha * (1 - inkAlpha)) / alpha;
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  return TPixelRGBM32(channel(ink.r, paint.r), channel(ink.g, paint.g),
                      channel(ink.b, paint.b), int(std::lround(alpha * 255)));
}

void TVembaImage::updateRas32(const TRect &rect) {
  contentChanged();
  if (!m_raster || !m_ras32) return;
  // Clipping keeps both row pointers inside their rasters. The result is inclusive, hence the <=
  // in the loops.
  const TRect r = rect * m_raster->getBounds();
  if (r.isEmpty()) return;
  // A 16-bit pixel has 65536 values: past a few thousand pixels a table of
  // them all is cheaper. The table of the last colour map is kept.
  std::shared_ptr<const std::vector<TPixelRGBM32>> table;
  // The product is taken in 64 bits so that a huge raster cannot overflow it. An area of 64 x 64
  // is still computed directly; 65 x 64 uses the table.
  if (std::int64_t(r.getLx()) * r.getLy() > 4096) table = previewTable(m_colorMap);
  for (int y = r.y0; y <= r.y1; ++y) {
    const TPixelCM16 *src = m_raster->pixels(y);
    TPixelRGBM32 *dst = m_ras32->pixels(y);
    if (!table)
      for (int x = r.x0; x <= r.x1; ++x) dst[x] = previewColor(src[x], m_colorMap);
    else
      for (int x = r.x0; x <= r.x1; ++x) dst[x] = (*table)[src[x].value];
  }
}

void TVembaImage::updateRas32() {
  if (m_raster) updateRas32(m_raster->getBounds());
}
