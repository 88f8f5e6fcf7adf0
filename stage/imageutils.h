#pragma once
// Small functions on rasters and images shared by the stage painter, the
// icons and the views. Rasters are 32-bit (bytes blue, green, red, matte),
// row 0 at the bottom, colours premultiplied by the matte unless stated.
// A raster image of d dpi spans 100 / d world units a pixel (0: one unit)
// and is centred on its placement's origin.
#include "traster.h"
#include "trasterimage.h"
#include "tvectorimage.h"
#include "tvembaimage.h"

class TWidget;

// Draws a 32-bit raster image as one textured quad under aff (model-view
// units, y up), blended premultiplied over what is there. Other pixel
// kinds draw nothing.
void drawRasterImageQuad(const TAffine &aff, const TRasterImageP &image);
// Draws a colour-mapped image's 32-bit preview (straight alpha) as one
// quad, nearest texels, blended by source alpha. Nothing without preview.
void drawColorMappedImageQuad(const TAffine &aff, const TVembaImageP &image);

// Composites the raster, in place, over an opaque checkerboard of 4-pixel
// squares (grey 230, and 180 where bit 2 of x and y differ); opaque pixels
// stay as they are.
void overCheckerboard(const TRaster32P &ras);
// True when a pixel has red, green or blue above its matte.
bool isNotPremultiplied(TRaster32P ras);
// Multiplies each colour by matte / 255 (rounded) where the matte is not
// 255.
void premultiply(TRaster32P ras);

// Writes the icon into the widget at pos; with `tint`, through a copy whose
// pixels with red, green and blue all above 200 become `color`.
void rectwriteTinted(TWidget *w, const TRaster32P &icon, const TPoint &pos, bool tint,
                     const TPixelRGBM32 &color);

// The index of the first stroke of `image` whose bounding box matches that
// of `stroke` mapped by aff (the sum of the squared corner differences at
// most 0.001), or -1.
int findStrokeByBBox(const TVectorImageP &image, const TStroke *stroke, const TAffine &aff);
