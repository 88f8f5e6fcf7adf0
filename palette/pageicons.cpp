/*
 * Turns grids of characters into the two page button rasters. colourOf gives the colour of one
 * character, makeIcon builds a raster from it row by row, and each getter keeps its result in a
 * static, so the conversion runs once per icon.
 */
#include "pageicons.h"

#include <map>
#include <string>
#include <vector>

namespace {

const char *const FirstPage[] = {
    ".......................",
    "kkkkkkk.kkkkkkk.kkkkkkk",
    "krrrrrk.kyyyyyk.kgggggk",
    "krrrrrk.kyyyyyk.kgggggk",
    "krrrrrk.kyyyyyk.kgggggk",
    "krrrrrk.kyyyyyk.kgggggk",
    "krrrrrk.kyyyyyk.kgggggk",
    "kkkkkkk.kkkkkkk.kkkkkkk",
    ".......................",
    "kkkkkkk.kkkkkkk.kkkkkkk",
    "kbbbbbk.kmmmmmk.kaaaaak",
    "kbbbbbk.kmmmmmk.kaaaaak",
    "kbbbbbk.kmmmmmk.kaaaaak",
    "kbbbbbk.kmmmmmk.kaaaaak",
    "kbbbbbk.kmmmmmk.kaaaaak",
    "kkkkkkk.kkkkkkk.kkkkkkk",
};

const char *const OtherPage[] = {
    ".........................",
    "......kkkkkkkkkkkkkkkkkk.",
    "....kkoooooooooooooookpk.",
    "..kkwwoooooooooooooookpk.",
    "kkkwwwdddddddddddddddkpk.",
    "..kkwwoooooooooooooookpk.",
    "....kkoooooooooooooookpk.",
    "......kkkkkkkkkkkkkkkkkk.",
    ".........................",
    ".........................",
    "..aa....aaa.....aa.......",
    ".a..a..a...a...a..a..a...",
    "a....aa.....aaa....aa.aa.",
    ".........................",
};

TPixelRGBM32 colourOf(char c) {
  static const std::map<char, TPixelRGBM32> table = {
      {'.', TPixelRGBM32(255, 255, 255)}, {'k', TPixelRGBM32(0, 0, 0)},
      {'r', TPixelRGBM32(220, 40, 40)},   {'y', TPixelRGBM32(240, 200, 30)},
      {'g', TPixelRGBM32(40, 170, 60)},   {'b', TPixelRGBM32(40, 80, 210)},
      {'m', TPixelRGBM32(190, 60, 170)},  {'a', TPixelRGBM32(120, 120, 120)},
      {'o', TPixelRGBM32(240, 160, 40)},  {'d', TPixelRGBM32(200, 120, 20)},
      {'w', TPixelRGBM32(222, 184, 135)}, {'p', TPixelRGBM32(230, 120, 140)},
  };
  auto it = table.find(c);
  // A character without an entry becomes white, the same as the '.' background.
  return it == table.end() ? TPixelRGBM32(255, 255, 255) : it->second;
}

// Rows are given top first; raster row 0 is the bottom one.
TRaster32P makeIcon(const char *const *rows, int lx, int ly) {
  TRaster32P icon(lx, ly);
  for (int y = 0; y < ly; ++y) {
    // Turns the grid upside down: for 16 rows, raster row 0 reads string 15. A string shorter than
    // the width is filled up with background.
    const std::string row = rows[ly - 1 - y];
    TPixelRGBM32 *pixels = icon->pixels(y);
    for (int x = 0; x < lx; ++x) pixels[x] = colourOf(x < int(row.size()) ? row[size_t(x)] : '.');
  }
  return icon;
}

}  // namespace

const TRaster32P &getFirstPageIcon() {
  // The size must match the grid, because makeIcon gets a bare pointer and reads exactly ly
  // strings: a larger height would read past the array, a smaller width would cut the picture.
  static const TRaster32P icon = makeIcon(FirstPage, 23, 16);
  return icon;
}

const TRaster32P &getOtherPageIcon() {
  static const TRaster32P icon = makeIcon(OtherPage, 25, 14);
  return icon;
}
