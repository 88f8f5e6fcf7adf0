/*
 * Turns character tables into small rasters for a toggle button and passes its clicks on to a
 * viewer method. The constructor renders the chosen table once for off and once for on; a click
 * flips the status and calls the stored member function pointer.
 */
#include "viewertoggle.h"

#include "tviewer.h"

namespace {

// makeImage indexes the tables without a check, so each needs Height rows of at least Width
// characters.
constexpr int Width = 15, Height = 11;

// Rows top to bottom; '#' dark, '.' ground.
const char *const GridTable[Height] = {
    "...............",
    "...............",
    "...#...#...#...",
    "...............",
    "...............",
    "...#...#...#...",
    "...............",
    "...............",
    "...#...#...#...",
    "...............",
    "...............",
};

const char *const PencilTable[Height] = {
    "...............",
    "..........##...",
    ".........#..#..",
    "........#..#...",
    ".......#..#....",
    "......#..#.....",
    ".....#..#......",
    "....#..#.......",
    "...###.........",
    "...##..........",
    "...............",
};

TRaster32P makeImage(const char *const *table, bool on) {
  const TPixelRGBM32 ground = on ? TPixelRGBM32(255, 228, 0) : TPixelRGBM32(255, 255, 255);
  const TPixelRGBM32 ink(0, 0, 0), corner(240, 240, 240);
  TRaster32P raster(Width, Height);
  for (int y = 0; y < Height; ++y) {
    // With y = 0 this reads table[10], the bottom row of the drawing.
    const char *row = table[Height - 1 - y];  // rasters run bottom-up
    TPixelRGBM32 *pix = raster->pixels(y);
    for (int x = 0; x < Width; ++x) pix[x] = row[x] == '#' ? ink : ground;
  }
  raster->pixels(0)[0] = raster->pixels(0)[Width - 1] = corner;
  raster->pixels(Height - 1)[0] = raster->pixels(Height - 1)[Width - 1] = corner;
  return raster;
}

}  // namespace

TRaster32P ViewerToggle::image(Picture picture, bool on) {
  return makeImage(picture == Picture::Grid ? GridTable : PencilTable, on);
}

ViewerToggle::ViewerToggle(TWidget *parent, const std::string &name, Picture picture,
                           TViewer *viewer, Handler handler)
    : TIconToggle(parent, image(picture, false), image(picture, true), name),
      m_viewer(viewer), m_handler(handler) {}

void ViewerToggle::leftButtonDown(const TMouseEvent &) {
  const bool on = !getStatus();
  setStatus(on);
  // Called after setStatus, so the button already has its new state. Without a viewer or handler
  // it still flips.
  if (m_viewer && m_handler) (m_viewer->*m_handler)(on);
}
