#pragma once
// Operations on rasters. Pixels are premultiplied, y grows upwards and
// positions are in raster pixels from the bottom-left pixel.
#include "traster.h"

namespace TRop {

// `src` over `dst`: each channel becomes src + dst * (255 - src.m) / 255,
// rounded to nearest.
TPixelRGBM32 over(const TPixelRGBM32 &dst, const TPixelRGBM32 &src);

// Composites `src` over `dst` in place, with src's bottom-left pixel at `pos`
// of dst, clipped to dst. Grey pixels are opaque.
void over(const TRaster32P &dst, const TRaster32P &src, const TPoint &pos = TPoint());
void over(const TRaster32P &dst, const TRasterGR8P &src, const TPoint &pos = TPoint());

// Fills `ras` with squares of `square` pixels, alternating c1 and c2; the
// square whose corner is at `offset` (in pixels) has c1.
void checkBoard(const TRaster32P &ras, const TPixelRGBM32 &c1, const TPixelRGBM32 &c2,
                const TDimension &square, const TPointD &offset = TPointD());

// Draws `src` into every pixel of `dst` through `aff`, which maps src pixel
// coordinates to dst pixel coordinates (a pixel's centre is at +0.5). Pixels
// of dst whose centre maps outside src become transparent. Filter 0 takes the
// nearest pixel; any other filter interpolates bilinearly (and averages
// several samples when the map shrinks).
void resample(const TRaster32P &dst, const TRaster32P &src, const TAffine &aff, int filter = 1);

// Multiplies each colour channel by matte / 255 (rounded) in place.
void premultiply(const TRaster32P &ras);
// The inverse: each colour channel divided by matte / 255 (rounded, at most
// 255); pixels with matte 0 become transparent black.
void depremultiply(const TRaster32P &ras);

}  // namespace TRop
