#pragma once
// A raster image: a raster of any pixel type with its resolution.
//
// A resolution of d dots per inch makes a pixel 100 / d world units wide
// (so 100 dpi is one unit per pixel); a resolution of 0 counts as one unit
// per pixel. The image is centred on the origin.
#include "timage.h"
#include "traster.h"

class TRasterImage final : public TImage {
public:
  // An image without raster.
  TRasterImage();
  // Shares the raster (not copied); resolution 100 x 100.
  explicit TRasterImage(const TRasterP &raster);
  ~TRasterImage() override;

  Type getType() const override { return RASTER; }
  TRectD getBBox() const override;
  // Copies the pixels too.
  TImage *cloneImage() const override;
  // The image and its raster with the pixels.
  std::size_t getMemorySize() const override;

  const TRasterP &getRaster() const { return m_raster; }
  void setRaster(const TRasterP &raster) {
    m_raster = raster;
    contentChanged();
  }

  void getDpi(double &x, double &y) const { x = m_dpiX, y = m_dpiY; }
  TPointD getDpi() const { return {m_dpiX, m_dpiY}; }
  void setDpi(double x, double y) {
    m_dpiX = x, m_dpiY = y;
    contentChanged();
  }

  // Fills `icon` with the image scaled to fit inside it, centred, keeping its
  // proportions; the rest of the icon becomes transparent. Grey rasters are
  // shown opaque; other raster kinds give a transparent icon.
  void makeIcon(const TRaster32P &icon) const;

private:
  TRasterP m_raster;
  double m_dpiX = 100, m_dpiY = 100;
};

using TRasterImageP = TDerivedSmartPointerT<TRasterImage, TImage>;
