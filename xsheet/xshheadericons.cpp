/*
 * Makes the small pictures of the column headers, either from character tables or, for the badges,
 * by computing a bordered plate. The full set is built at the first request and then shared by all
 * callers. Whole icons are handed out by reference, and cuts of them as rasters that point into
 * the same pixels. The sizes are tied to the fixed positions used in header painting, so a table
 * cannot change its size on its own.
 */
#include "xshheadericons.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// One character a pixel, the top row first.
using Table = std::vector<const char *>;

TPixelRGBM32 colourOf(char c) {
  switch (c) {
  case '#': return TPixelRGBM32(0, 0, 0);
  case 'g': return TPixelRGBM32(150, 150, 150);
  case 'l': return TPixelRGBM32(210, 210, 210);
  case 'b': return TPixelRGBM32(171, 211, 229);  // the panes' blue
  case 'd': return TPixelRGBM32(77, 143, 172);
  case 'h': return TPixelRGBM32(255, 189, 129);  // the highlight
  case 'o': return TPixelRGBM32(230, 140, 60);
  case 'm': return TPixelRGBM32(235, 200, 120);
  case 'r': return TPixelRGBM32(200, 40, 40);
  // The dot of the tables ends up here, as does any unlisted character: the background of an icon
  // is white and is painted along with it.
  default: return TPixelRGBM32(255, 255, 255);
  }
}

// The first row sets the width, so the table must not be empty and each row must be as long as the
// first.
TRaster32P fromTable(const Table &rows) {
  int ly = int(rows.size()), lx = int(std::strlen(rows[0]));
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y) {
    // Rasters have y pointing up while the tables start at the top: in a table of 9 rows, y 0
    // reads row 8.
    const char *row = rows[ly - 1 - y];
    TPixelRGBM32 *out = ras->pixels(y);
    for (int x = 0; x < lx; ++x) out[x] = colourOf(row[x]);
  }
  return ras;
}

// 9 x 9, like the two tables after it: exactly the inside of a toggle's 11 x 11 outline.
const Table eye = {
    ".........",
    "..#####..",
    ".#.....#.",
    "#..###..#",
    "#..###..#",
    "#..###..#",
    ".#.....#.",
    "..#####..",
    ".........",
};
const Table lock = {
    "...###...",
    "..#...#..",
    "..#...#..",
    ".#######.",
    ".#ggggg#.",
    ".#gg#gg#.",
    ".#gg#gg#.",
    ".#ggggg#.",
    ".#######.",
};
const Table speaker = {
    "....#....",
    "...##..#.",
    "..#.#...#",
    "##..#.#.#",
    "#...#.#.#",
    "##..#.#.#",
    "..#.#...#",
    "...##..#.",
    "....#....",
};
// Badges: a 34 x 12 plate; the number is written over it, the mask button
// sits at its right end.
TRaster32P badgeRaster(char fill, char edge, bool maskMark) {
  // Placed at x 0 and y 71, the plate ends at x 33, just before the toggles' strip.
  TRaster32P ras(34, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 34; ++x) {
      bool border = x == 0 || x == 33 || y == 0 || y == 11;
      char c = border ? edge : fill;
      // The mask badge shows two stacked plates at its left end.
      if (maskMark && x >= 2 && x <= 7 && (y == 3 || y == 8)) c = '#';
      // Adds the sides at x 2 and 7 to the rows 3 and 8 set above, which closes a hollow square of
      // 6 x 6 pixels.
      if (maskMark && (x == 2 || x == 7) && y >= 3 && y <= 8) c = '#';
      ras->pixels(y)[x] = colourOf(c);
    }
  return ras;
}

// Not drawn whole: the headers cut it by column, with ranges such as 0 to 13, 13 to 25 and 21 to
// 25. Moving a symbol sideways means changing those ranges too. Its 7 rows fill y 2 to 8 of a
// header.
const Table linkStrip = {
    "..........................",
    "..##......g...####...###..",
    ".####.....g..#...#..#...#.",
    "######....g..#...####...#.",
    ".####.....g..#...#..#...#.",
    "..##......g...####...###..",
    "..........................",
};
// 39 x 10. The camera strip shows only columns 15 to 32 of it.
const Table path = {
    ".......................................",
    "..............######...................",
    "...........###......###................",
    ".........##............##..............",
    "#.......#................#.........##..",
    "##.....#..................##.....##....",
    "###...#.....................#####......",
    "##...#.................................",
    "#...#..................................",
    ".......................................",
};
// Must keep the size of `path`, since both are drawn at the same place and cut with the same
// range.
const Table pathAim = {
    ".......................................",
    "..............######..........#........",
    "...........###......###........#.......",
    ".........##............##.......#......",
    "#.......#................#.######......",
    "##.....#..................##....#......",
    "###...#.....................#..#.......",
    "##...#........................#........",
    "#...#..................................",
    ".......................................",
};
const Table noPath = {
    ".......................................",
    ".......................................",
    "................#.....#................",
    ".................#...#.................",
    "#.................#.#..................",
    "##.................#...................",
    "###...............#.#..................",
    "##...............#...#.................",
    "#...............#.....#................",
    ".......................................",
};
const Table playback = {
    ".....................",
    ".........#...........",
    "........##...........",
    ".......#.#...........",
    "######.#.#...........",
    "#....##..#...........",
    "#....#...#...........",
    "#....#...#...........",
    "#....##..#...........",
    "######.#.#...........",
    ".......#.#...........",
    "........##...........",
    ".........#...........",
    ".....................",
    "....#................",
    "....##...............",
    "....#g#..............",
    "....#gg#.............",
    "....#ggg#............",
    "....#gggg#...........",
    "....#ggg#............",
    "....#gg#.............",
    "....#g#..............",
    "....##...............",
    "....#................",
};
// Drawn from the same bottom row as `playback`, to the right of it. Rows count from the bottom, so
// blank rows at the lower end raise the picture, while those at the top only add height.
const Table playing = {
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    ".########...",
    ".#rrrrrr#...",
    ".#rrrrrr#...",
    ".#rrrrrr#...",
    ".#rrrrrr#...",
    ".#rrrrrr#...",
    ".#rrrrrr#...",
    ".########...",
    "............",
    "............",
};
// 25 x 21, the gap that the white or lit fills of the camera strip leave open; another size would
// leave unpainted pixels or be drawn over.
const Table camera = {
    ".........................",
    ".........................",
    "...#####.......#####.....",
    "..#.....#.....#.....#....",
    "..#..#..#.....#..#..#....",
    "..#.....#.....#.....#....",
    "...#####.......#####.....",
    ".........................",
    ".##################......",
    ".#gggggggggggggggg#...##.",
    ".#gggggggggggggggg#..#.#.",
    ".#gggggggggggggggg#.#..#.",
    ".#gggggggggggggggg##...#.",
    ".#gggggggggggggggg#....#.",
    ".#gggggggggggggggg##...#.",
    ".#gggggggggggggggg#.#..#.",
    ".#gggggggggggggggg#..#.#.",
    ".##################...##.",
    ".........................",
    ".........................",
    ".........................",
};

// Each slot is indexed by its Id, so a new Id needs a line here; a slot left out would keep an
// empty raster pointer.
std::array<TRaster32P, XshHeaderIcons::Count> build() {
  std::array<TRaster32P, XshHeaderIcons::Count> icons;
  using namespace XshHeaderIcons;
  icons[Eye] = fromTable(eye);
  icons[Lock] = fromTable(lock);
  icons[Speaker] = fromTable(speaker);
  icons[NormalBadge] = badgeRaster('l', 'g', false);
  icons[NormalBadgeSel] = badgeRaster('h', 'o', false);
  icons[MaskBadge] = badgeRaster('m', 'g', true);
  icons[MaskBadgeSel] = badgeRaster('h', 'o', true);
  icons[LinkStrip] = fromTable(linkStrip);
  icons[Path] = fromTable(path);
  icons[PathAim] = fromTable(pathAim);
  icons[NoPath] = fromTable(noPath);
  icons[Playback] = fromTable(playback);
  icons[Playing] = fromTable(playing);
  icons[Camera] = fromTable(camera);
  return icons;
}

const std::array<TRaster32P, XshHeaderIcons::Count> &icons() {
  // Built once, at the first call. That call must not come from the initialisation of a static
  // object in another source file, as the tables above might not be constructed yet.
  static const std::array<TRaster32P, XshHeaderIcons::Count> all = build();
  return all;
}

}  // namespace

// The raster is the shared one: writing to its pixels would change the icon for every later
// painting.
const TRaster32P &XshHeaderIcons::get(Id id) { return icons()[id]; }

// Both ends are included, so 13 to 25 gives 13 pixels. The range has to lie within the icon's
// width.
TRaster32P XshHeaderIcons::part(Id id, int x0, int x1) {
  const TRaster32P &icon = get(id);
  int lx = x1 - x0 + 1, ly = icon->getLy();
  // Nothing is copied: the start is moved by x0 and the icon's own wrap leads from row to row. The
  // pixels belong to the static set, which outlives the painting.
  return TRaster32P(lx, ly, icon->getWrap(), icon->pixels(0) + x0);
}
