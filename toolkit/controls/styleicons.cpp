/*
 * Builds small icons from character tables written out in the source. An accessor goes through
 * cached, which on the first call has make turn the table into a raster with the colours of
 * colorOf, and afterwards returns that same raster. Since callers share the pixels, whoever wants
 * to alter an icon has to clone it first, as the header strip and the channel buttons do.
 */
#include "styleicons.h"

#include <cstring>

namespace {

// Pixel tables, top row first; one character a pixel.
const char *const kEmptyCircle[] = {
    "....##....",
    "..##..##..",
    ".#......#.",
    ".#......#.",
    "#........#",
    "#........#",
    ".#......#.",
    ".#......#.",
    "..##..##..",
    "....##....",
};
// The # outline is the same as in kEmptyCircle, so switching a button between the two changes only
// the inside.
const char *const kFilledCircle[] = {
    "....##....",
    "..##oo##..",
    ".#ookkoo#.",
    ".#okkkko#.",
    "#okkkkkko#",
    "#okkkkkko#",
    ".#okkkko#.",
    ".#ookkoo#.",
    "..##oo##..",
    "....##....",
};
// The bands take 6, 7 and 6 columns, which with the frame and a margin of two on each side makes
// 25. The dots become white, which the header strip later replaces with the header's own fill.
const char *const kPlainHeader[] = {
    ".........................",
    "..#####################..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#rrrrrrgggggggbbbbbb#..",
    "..#####################..",
    ".........................",
    ".........................",
};
// The m joints repeat every 6 columns and shift by 3 from one course to the next, which gives the
// brick bond; a changed row has to keep that shift.
const char *const kTextureHeader[] = {
    "........................",
    ".######################.",
    ".#nnmnnnnnmnnnnnmnnnnn#.",
    ".#nnmnnnnnmnnnnnmnnnnn#.",
    ".#mmmmmmmmmmmmmmmmmmmm#.",
    ".#nnnnnmnnnnnmnnnnnmnn#.",
    ".#nnnnnmnnnnnmnnnnnmnn#.",
    ".#mmmmmmmmmmmmmmmmmmmm#.",
    ".#nnmnnnnnmnnnnnmnnnnn#.",
    ".#nnmnnnnnmnnnnnmnnnnn#.",
    ".#mmmmmmmmmmmmmmmmmmmm#.",
    ".#nnnnnmnnnnnmnnnnnmnn#.",
    ".#nnnnnmnnnnnmnnnnnmnn#.",
    ".######################.",
    "........................",
    "........................",
};
const char *const kSpecialHeader[] = {
    ".............................",
    ".###########################.",
    ".#ccccccccccybbybcccccccccc#.",
    ".#ccccccccybbybbybbyccccccc#.",
    ".#cccccccbbybbybbybbccccccc#.",
    ".#ccccccbybbyppybbybbcccccc#.",
    ".#cccccybbyppyppypbybcccccc#.",
    ".#ccccccybbyppyppybbycccccc#.",
    ".#ccccccbybpyppyppybbyccccc#.",
    ".#cccccybbyppyppypbybcccccc#.",
    ".#ccccccybbyppyppybbycccccc#.",
    ".#ccccccbybpyppyppybbyccccc#.",
    ".#ccccccbbybbyppybbybcccccc#.",
    ".#cccccccbbybbybbybbccccccc#.",
    ".#cccccccybbybbybbycccccccc#.",
    ".#ccccccccccbybbycccccccccc#.",
    ".###########################.",
    ".............................",
};
const char *const kCustomHeader[] = {
    "..............................",
    "..............................",
    "......ddddd........ddddd......",
    "....dddlllddd....dddlllddd....",
    "...ddllllllldd..ddllllllldd...",
    "...dllllllllld..dllllllllld...",
    "...dllllllllld..dllllllllld...",
    ".############################.",
    "...dllllllllld..dllllllllld...",
    "...dllllllllld..dllllllllld...",
    "...ddllllllldd..ddllllllldd...",
    "....dddlllddd....dddlllddd....",
    "......ddddd........ddddd......",
    "..............................",
    "..............................",
};
const char *const kSettingsHeader[] = {
    ".........................",
    ".....#####...............",
    ".....#ooo#...............",
    ".kkkk#ooo#kkkkkkkkkkkkkk.",
    ".....#ooo#...............",
    ".....#####...............",
    ".........................",
    ".........................",
    "..............#####......",
    "..............#ooo#......",
    ".kkkkkkkkkkkkk#ooo#kkkkk.",
    "..............#ooo#......",
    "..............#####......",
    ".........................",
};
// The letter s has no case in colorOf and so comes out white. At 26 x 26 the table fills a library
// page's item exactly, so StyleChooser draws it without scaling.
const char *const kBackToPlain[] = {
    "##########################",
    "#srssssssssssssssssssssrs#",
    "#srrssssssssssssssssssrrs#",
    "#srrrssssssssssssssssrrrs#",
    "#ssrrrssssssssssssssrrrss#",
    "#sssrrrssssssssssssrrrsss#",
    "#ssssrrrssssssssssrrrssss#",
    "#sssssrrrssssssssrrrsssss#",
    "#ssssssrrrssssssrrrssssss#",
    "#sssssssrrrssssrrrsssssss#",
    "#ssssssssrrrssrrrssssssss#",
    "#sssssssssrrrrrrsssssssss#",
    "#ssssssssssrrrrssssssssss#",
    "#ssssssssssrrrrssssssssss#",
    "#sssssssssrrrrrrsssssssss#",
    "#ssssssssrrrssrrrssssssss#",
    "#sssssssrrrssssrrrsssssss#",
    "#ssssssrrrssssssrrrssssss#",
    "#sssssrrrssssssssrrrsssss#",
    "#ssssrrrssssssssssrrrssss#",
    "#sssrrrssssssssssssrrrsss#",
    "#ssrrrssssssssssssssrrrss#",
    "#srrrssssssssssssssssrrrs#",
    "#srrssssssssssssssssssrrs#",
    "#srssssssssssssssssssssrs#",
    "##########################",
};

// Among these colours only the default white has all three channels above 190, the limit by which
// drawHeaderIcon recognises background. A new colour that light would vanish from the page
// headers.
TPixelRGBM32 colorOf(char c) {
  switch (c) {
    case '#': return TPixelRGBM32(0, 0, 0);
    case 'o': return TPixelRGBM32(90, 90, 90);
    case 'k': return TPixelRGBM32(20, 20, 20);
    case 'r': return TPixelRGBM32(230, 40, 40);
    case 'g': return TPixelRGBM32(40, 180, 60);
    case 'b': return TPixelRGBM32(40, 80, 220);
    case 'm': return TPixelRGBM32(170, 160, 150);
    case 'n': return TPixelRGBM32(170, 70, 40);
    case 'y': return TPixelRGBM32(250, 220, 40);
    case 'p': return TPixelRGBM32(220, 60, 160);
    case 'c': return TPixelRGBM32(90, 200, 230);
    case 'd': return TPixelRGBM32(30, 110, 40);
    case 'l': return TPixelRGBM32(90, 190, 80);
    default: return TPixelRGBM32(255, 255, 255);
  }
}

// Taking the table by reference lets the compiler deduce its height H. The width comes from the
// first row alone, so the other rows must be at least as long, or the loop would read past their
// end.
template <size_t H>
TRaster32P make(const char *const (&rows)[H]) {
  int w = int(std::strlen(rows[0])), h = int(H);
  TRaster32P ras(w, h);
  // Tables run from the top down and rasters from the bottom up, so row 0 of a 16-row table lands
  // in y = 15.
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) ras->pixels(h - 1 - r)[x] = colorOf(rows[r][x]);
  return ras;
}

// Each table's raster, made on first use.
template <const auto &Rows>
TRaster32P cached() {
  // The table is a template argument, so each one has its own instance of cached and its own
  // static. As an ordinary parameter, the first table asked for would serve them all.
  static TRaster32P icon = make(Rows);
  return icon;
}

}  // namespace

namespace StyleIcons {
TRaster32P emptyCircle() { return cached<kEmptyCircle>(); }
TRaster32P filledCircle() { return cached<kFilledCircle>(); }
TRaster32P plainColorHeader() { return cached<kPlainHeader>(); }
TRaster32P textureHeader() { return cached<kTextureHeader>(); }
TRaster32P specialHeader() { return cached<kSpecialHeader>(); }
TRaster32P customHeader() { return cached<kCustomHeader>(); }
TRaster32P settingsHeader() { return cached<kSettingsHeader>(); }
TRaster32P backToPlain() { return cached<kBackToPlain>(); }
}  // namespace StyleIcons
