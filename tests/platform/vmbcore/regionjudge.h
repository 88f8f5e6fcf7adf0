#pragma once
// A judge of a vector image's regions made from pixels, apart from the
// region computer and the renderer: the strokes' ink stamped into a bitmap
// from dense samples of their centre lines, the ink-free areas flooded from
// outside, and the regions' outlines painted into the same cells.
//
// Which ink-free areas make regions is told by a second bitmap of thin
// centre lines, with a bridge where an end closes its own stroke (within
// its thickness plus the path's of its path, past the part leaving it) or
// touches a line, and without the pieces from free ends to their first
// meeting (a crossing of a line or of a bridge): every area enclosed there
// lies in a region of its own, one face of the thin lines in one region,
// and the outside in none. Besides, each region is found at its own sample
// point (a region under another it is not nested in is found nowhere).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tgeometry.h"
#include "tthickpoint.h"

class TStroke;
class TVectorImage;
class TRegion;

namespace regionjudge {

// Square cells over a box of the world; cell (i, j) has its centre at
// origin + pixel * (i + 0.5, j + 0.5).
struct Grid {
  TPointD origin;
  double pixel = 1;
  int lx = 0, ly = 0;

  static Grid around(const TRectD &box, double pixel);
  TPointD centre(int i, int j) const { return origin + TPointD((i + 0.5) * pixel, (j + 0.5) * pixel); }
  int size() const { return lx * ly; }
};

// The centre line as samples at most `step` apart (x, y, thick), from the
// stroke's own chunks.
std::vector<TThickPoint> centreLine(const TStroke &stroke, double step);

// Sets to `value` the cells whose centre lies in the thick polyline: each
// sample a disc of its thickness times `scale` plus `grow` (or of radius
// `radius` when it is positive), joined by the hull of consecutive discs.
void stampPolyline(std::vector<uint8_t> &cells, const Grid &grid, const std::vector<TThickPoint> &points,
                   double scale, double grow, uint8_t value = 1, double radius = -1);

// The cells the strokes' ink covers, grown by `grow` world units.
std::vector<uint8_t> inkCells(const std::vector<const TStroke *> &strokes, const Grid &grid, double grow = 0);

// Numbers the 4-connected areas of cells that are 0 in `blocked`: 0 for a
// blocked cell, 1 for the area touching the grid's border (the outside),
// 2 and up for enclosed ones. Returns the count of numbers used.
int labelAreas(const std::vector<uint8_t> &blocked, const Grid &grid, std::vector<int> &labels);

// Every region of the image (parents before their sub-regions) and, for
// each cell, the index of the innermost region holding its centre as
// TVectorImage::getRegion finds it (-1 for none).
void regionCells(const TVectorImage &image, const Grid &grid, std::vector<const TRegion *> &regions,
                 std::vector<int> &cells);

// Writes the cells as a picture (colours 0xRRGGBB, row 0 at the bottom).
void writePng(const std::string &path, const Grid &grid, const std::vector<uint32_t> &colours);

// The judge's finding on one drawing.
struct Verdict {
  bool decided = true;   // false where pixels cannot decide by design
  std::string undecided; // why
  std::vector<std::string> faults;
  int enclosedAreas = 0;   // areas the judge expects regions for
  int doubtfulAreas = 0;   // areas beside a place pixels cannot decide
  std::map<std::string, int> doubts;  // those places, by kind
  int inkOnlyAreas = 0;    // areas closed only by ink meeting, not by lines
  int closings = 0;        // ends closing their stroke by the thickness,
  int crossedClosings = 0; // across a gap that another line passes through
};

// Judges the image's regions (computed first) at `pixel` world units a
// cell; with `png` set, a failing case is drawn there.
Verdict judge(TVectorImage &image, double pixel = 0.25, const std::string &png = "");

}  // namespace regionjudge
