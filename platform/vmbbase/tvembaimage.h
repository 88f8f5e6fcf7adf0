#pragma once
// The colour-mapped raster image: TPixelCM16 pixels with a resolution, and a
// 32-bit preview of them kept by updateRas32.
//
// A resolution of d dots per inch makes a pixel 100 / d world units wide (0
// counts as one unit per pixel); the image is centred on the origin, y up.
//
// Preview colours: the paint index (bits 4-8) and the ink index (bits 9-15)
// both name an entry of the image's colour map; paint 0 is bare paper
// (transparent). The ink covers the paint by (15 - tone) / 15. The preview is
// NOT premultiplied: its matte is straight alpha, as the stage painter blends
// it with source alpha.
#include <memory>
#include <vector>

#include "timage.h"
#include "traster.h"

class TVembaImage final : public TImage {
public:
  // An image without raster.
  TVembaImage();
  // Shares the raster (not copied); 100 x 100 dpi; the preview is made whole.
  explicit TVembaImage(const TRasterCM16P &raster);
  // A new raster of bare paper; the preview is made whole.
  TVembaImage(int lx, int ly);
  ~TVembaImage() override;

  Type getType() const override { return COLORMAPPED; }
  TRectD getBBox() const override;
  // Copies the pixels, the preview and the colour map.
  TImage *cloneImage() const override;
  // The image, its raster, its preview and its colour map.
  std::size_t getMemorySize() const override;

  const TRasterCM16P &getRaster() const { return m_raster; }
  // Shares the raster and remakes the whole preview.
  void setRaster(const TRasterCM16P &raster);

  void getDpi(double &x, double &y) const { x = m_dpiX, y = m_dpiY; }
  TPointD getDpi() const { return {m_dpiX, m_dpiY}; }
  void setDpi(double x, double y) {
    m_dpiX = x, m_dpiY = y;
    contentChanged();
  }

  // The preview, as large as the raster (null without raster).
  const TRaster32P &getRas32() const { return m_ras32; }
  // Recomputes the preview of the pixels in `rect` (raster pixels, inclusive,
  // clipped to the raster), after the caller changed them; both raise the
  // content version.
  void updateRas32(const TRect &rect);
  // Recomputes the whole preview.
  void updateRas32();

  // Straight colours by index; indices past the map are black. The default
  // map has 16 entries: black, then 15 distinct colours.
  const std::vector<TPixelRGBM32> &getColorMap() const { return m_colorMap; }
  // Takes effect at the next updateRas32.
  void setColorMap(const std::vector<TPixelRGBM32> &colours) { m_colorMap = colours; }

  // The preview colour of one pixel under `colours`.
  static TPixelRGBM32 previewColor(TPixelCM16 pixel, const std::vector<TPixelRGBM32> &colours);

private:
  // previewColor of every 16-bit value, for the colour map.
  static std::shared_ptr<const std::vector<TPixelRGBM32>> previewTable(
      const std::vector<TPixelRGBM32> &colours);

  TRasterCM16P m_raster;
  TRaster32P m_ras32;
  double m_dpiX = 100, m_dpiY = 100;
  std::vector<TPixelRGBM32> m_colorMap;
};

using TVembaImageP = TDerivedSmartPointerT<TVembaImage, TImage>;
