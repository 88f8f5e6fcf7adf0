/*
 * Builds small rasters from character tables and flattens them onto a plain background, both
 * working on 32-bit pixels.
 */
#include "tpicturetable.h"

#include <cstring>

#include "trop.h"

namespace PictureTable {

TRaster32P make(const char *const *rows, int lx, int ly, std::initializer_list<Colour> colours) {
  TRaster32P raster(lx, ly);
  for (int row = 0; row < ly; ++row) {
    const char *text = rows[row];
    const int length = int(std::strlen(text));
    // Raster rows count from the bottom, so the top string lands in the last one: with ly 16, row
    // 0 fills raster row 15.
    TPixelRGBM32 *pixels = raster->pixels(ly - 1 - row);
    for (int x = 0; x < lx && x < length; ++x)
      for (const Colour &c : colours)
        if (c.first == text[x]) {
          pixels[x] = c.second;
          break;
        }
  }
  return raster;
}

TRaster32P onBackground(const TRaster32P &picture, const TGuiColor &background) {
  if (!picture) return picture;
  TRaster32P out(picture->getLx(), picture->getLy());
  out->fill(background.getColor());
  TRop::over(out, picture);
  return out;
}

}  // namespace PictureTable
