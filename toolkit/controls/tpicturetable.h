#pragma once
// Built-in pictures drawn from tables of characters, one string a row, top
// row first; each character names a colour (a character with no colour is
// transparent). Pictures are made once and shared.
#include <initializer_list>
#include <utility>

#include "tguicolor.h"
#include "traster.h"

namespace PictureTable {

using Colour = std::pair<char, TPixelRGBM32>;

// A premultiplied lx x ly raster from `rows` (short rows are padded with
// transparent pixels).
TRaster32P make(const char *const *rows, int lx, int ly, std::initializer_list<Colour> colours);

// An opaque copy of the picture laid over a plain background, for
// writing with TWidget::rectwrite.
TRaster32P onBackground(const TRaster32P &picture, const TGuiColor &background);

}  // namespace PictureTable
