#pragma once
// How a level column gets its header icon: a handle on the icon of one
// image at one size. The stage library installs a factory backed by its
// icon cache; until then the default factory gives a white icon.
#include <memory>

#include "timage.h"
#include "traster.h"

class ColumnIconHandle {
public:
  virtual ~ColumnIconHandle() = default;
  // The image the icon was made for.
  virtual TImageP getImage() const = 0;
  // The icon, rendered when needed; raster images come composited over a
  // checkerboard.
  virtual TRaster32P getRaster() = 0;
};

using ColumnIconFactory = std::unique_ptr<ColumnIconHandle> (*)(const TImageP &image,
                                                                const TDimension &size);

// Null restores the default.
void setColumnIconFactory(ColumnIconFactory factory);
std::unique_ptr<ColumnIconHandle> makeColumnIcon(const TImageP &image, const TDimension &size);
// A new raster of that size filled with white.
TRaster32P makeWhiteIcon(const TDimension &size);
