/*
 * Builds header icons through one function pointer shared by the whole program. The factory set
 * when makeColumnIcon runs decides the handle; changing it later leaves handles already made
 * alone.
 */
#include "columnicon.h"

#include "tpixel.h"

namespace {

class WhiteIcon final : public ColumnIconHandle {
public:
  WhiteIcon(const TImageP &image, const TDimension &size) : m_image(image), m_size(size) {}
  TImageP getImage() const override { return m_image; }
  TRaster32P getRaster() override {
    // Filled on the first request and kept, so later calls return the same raster.
    if (!m_raster) m_raster = makeWhiteIcon(m_size);
    return m_raster;
  }

private:
  TImageP m_image;
  TDimension m_size;
  TRaster32P m_raster;
};

std::unique_ptr<ColumnIconHandle> makeWhite(const TImageP &image, const TDimension &size) {
  return std::make_unique<WhiteIcon>(image, size);
}

// Constant initialization sets this before static constructors run, so it cannot overwrite a
// factory they install.
ColumnIconFactory currentFactory = makeWhite;

}  // namespace

void setColumnIconFactory(ColumnIconFactory factory) { currentFactory = factory ? factory : makeWhite; }

std::unique_ptr<ColumnIconHandle> makeColumnIcon(const TImageP &image, const TDimension &size) {
  return currentFactory(image, size);
}

TRaster32P makeWhiteIcon(const TDimension &size) {
  TRaster32P raster(size.lx, size.ly);
  raster->fill(TPixelRGBM32::White);
  return raster;
}
