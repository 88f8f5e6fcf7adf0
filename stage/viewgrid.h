#pragma once
// Spacing of the viewer's grid and of its rulers' ticks and guides. Pure
// functions of the zoom and pan of the view (TViewModel), so every loop
// over lines or ticks is bounded by the window's size even for a zoom that
// is 0, negative or not a number.
#include <vector>

#include "tgeometry.h"

namespace ViewGrid {

// The grid step in world units: 10, multiplied by 5 or by 0.2 until one
// cell is 4 to 20 pixels wide. 10 for a zoom that is not a positive finite
// number.
double gridStep(double zoom);

// The grid lines over a visible world rectangle: lines i * step for i in
// [iMin, iMax] (vertical) and j * step for j in [jMin, jMax] (horizontal).
// Empty (iMin > iMax) for an empty or non-finite rectangle, or one that
// would need more than maxLines lines a direction.
struct GridSpan {
  double step = 10;
  long long iMin = 0, iMax = -1, jMin = 0, jMax = -1;
  bool isEmpty() const { return iMin > iMax || jMin > jMax; }
};
GridSpan gridSpan(const TRectD &visible, double zoom, long long maxLines = 100000);

// The ruler's tick step in pixels: the grid step seen at that zoom.
double tickStep(double zoom);

enum class TickKind { Origin, Ten, Five, Unit };
struct RulerTick {
  int position;  // pixel along the ruler, from its start
  TickKind kind;
};
// The ticks inside a ruler of length pixels whose centre is moved by pan
// pixels (the view's pan along the ruler), in increasing position. Empty
// for a zoom that is not a positive finite number.
std::vector<RulerTick> rulerTicks(int length, double pan, double zoom);

// The world coordinate of pixel p along a ruler of length pixels (zoom
// above 0, as the view keeps it).
double rulerToWorld(int p, int length, double pan, double zoom);
// The pixel of world coordinate g along a ruler of length pixels.
int worldToRuler(double g, int length, double pan, double zoom);

// The index of the guide nearest to v (the first of equals) when it lies
// within 5 world units, else -1: a press there picks it up.
int pickGuide(const std::vector<double> &guides, double v);

}  // namespace ViewGrid
