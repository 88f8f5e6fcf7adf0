/*
 * Sizes a raster image in world units, copies it with its pixels, and draws it scaled into an
 * icon.
 */
#include "trasterimage.h"

#include <algorithm>

#include "tmemorysize.h"
#include "trop.h"

TRasterImage::TRasterImage() = default;
TRasterImage::TRasterImage(const TRasterP &raster) : m_raster(raster) {}
TRasterImage::~TRasterImage() = default;

TRectD TRasterImage::getBBox() const {
  if (!m_raster) return TRectD();
  double w = m_raster->getLx(), h = m_raster->getLy();
  // At 200 dpi, 400 pixels span 400 * 100 / 200 = 200 units, so x runs from -100 to 100.
  if (m_dpiX > 0) w *= 100.0 / m_dpiX;
  if (m_dpiY > 0) h *= 100.0 / m_dpiY;
  return TRectD(-w / 2, -h / 2, w / 2, h / 2);
}

TImage *TRasterImage::cloneImage() const {
  auto *copy = new TRasterImage(m_raster ? m_raster->clone() : TRasterP());
  copy->setDpi(m_dpiX, m_dpiY);
  return copy;
}

std::size_t TRasterImage::getMemorySize() const {
  return TMemorySize::block(sizeof(*this)) + TMemorySize::raster(m_raster.getPointer());
}

void TRasterImage::makeIcon(const TRaster32P &icon) const {
  if (!icon) return;
  icon->clear();
  if (!m_raster || m_raster->getLx() == 0 || m_raster->getLy() == 0) return;
  TRaster32P source = m_raster;
  if (!source) {
    TRasterGR8P grey = m_raster;
    if (!grey) return;
    source = TRaster32P(grey->getLx(), grey->getLy());
    TRop::over(source, grey);
  }
  double sx = source->getLx(), sy = source->getLy();
  // The smaller ratio makes both sides fit: 200 x 100 in a 50 x 50 icon gives min(0.25, 0.5), so
  // 50 x 25.
  double s = std::min(icon->getLx() / sx, icon->getLy() / sy);
  // Applied right to left: source centre to the origin, scale, then to the icon's centre.
  TAffine aff = TTranslation(icon->getLx() / 2.0, icon->getLy() / 2.0) * TScale(s) *
                TTranslation(-sx / 2, -sy / 2);
  TRop::resample(icon, source, aff, 1);
}
