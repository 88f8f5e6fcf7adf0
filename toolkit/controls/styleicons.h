#pragma once
// The style editor's built-in icons: radio marks of the channel buttons,
// the page headers and the back-to-plain item of the special-style page.
// Each call returns the same shared raster (y up, opaque).
#include "traster.h"

namespace StyleIcons {
TRaster32P emptyCircle();      // 10 x 10
TRaster32P filledCircle();     // 10 x 10
TRaster32P plainColorHeader(); // 25 x 16
TRaster32P textureHeader();    // 24 x 16
TRaster32P specialHeader();    // 29 x 18
TRaster32P customHeader();     // 30 x 15
TRaster32P settingsHeader();   // 25 x 14
TRaster32P backToPlain();      // 26 x 26
}  // namespace StyleIcons
