/*
 * Computes grid and ruler spacing from the zoom, with gridStep as the common base of gridSpan and
 * rulerTicks. Lines and ticks are whole multiples of that step, and their index ranges are checked
 * as doubles before being converted to integers.
 */
#include "viewgrid.h"

#include <cmath>

namespace ViewGrid {

namespace {

bool usableZoom(double zoom) { return zoom > 0 && std::isfinite(zoom); }

}  // namespace

double gridStep(double zoom) {
  double step = 10;
  if (!usableZoom(zoom)) return step;
  // Each loop ends within a few hundred rounds even at the ends of the
  // double range; the bound only guards against rounding surprises.
  if (zoom * step < 4) {
    // A product below 4 stays below 20 after one factor of 5, so the loop cannot overshoot. Zoom
    // 0.1 goes from 1 to 5 pixels with step 50; zoom 3 goes the other way, from 30 to 6 with step
    // 2.
    for (int i = 0; i < 2000 && zoom * step < 4; ++i) step *= 5;
  } else if (zoom * step > 20) {
    for (int i = 0; i < 2000 && zoom * step > 20; ++i) step *= 0.2;
  }
  return step;
}

GridSpan gridSpan(const TRectD &visible, double zoom, long long maxLines) {
  GridSpan span;
  span.step = gridStep(zoom);
  const double step = span.step;
  const double i0 = std::floor(visible.x0 / step), i1 = std::ceil(visible.x1 / step);
  const double j0 = std::floor(visible.y0 / step), j1 = std::ceil(visible.y1 / step);
  // Written so that a NaN anywhere fails the test.
  if (!(visible.x0 <= visible.x1 && visible.y0 <= visible.y1 && step > 0 && i0 <= i1 &&
        j0 <= j1 && i1 - i0 <= maxLines && j1 - j0 <= maxLines))
    return span;
  // Converted only after the test, as casting a NaN or an out-of-range double is undefined.
  // Rounding outwards makes 3..27 with step 10 give the indices 0..3.
  span.iMin = (long long)i0, span.iMax = (long long)i1;
  span.jMin = (long long)j0, span.jMax = (long long)j1;
  return span;
}

double tickStep(double zoom) { return zoom * gridStep(zoom); }

std::vector<RulerTick> rulerTicks(int length, double pan, double zoom) {
  std::vector<RulerTick> ticks;
  const double step = tickStep(zoom);
  if (!usableZoom(zoom) || !(step > 0) || !std::isfinite(step) || !std::isfinite(pan) ||
      length <= 0)
    return ticks;
  const double origin = length * 0.5 + pan + 0.5;
  // For length 100, pan 0 and zoom 1, origin is 50.5 and step 10, so k runs from -5 to 4 and the
  // ticks fall on pixels 0, 10 up to 90.
  const double first = std::ceil(-origin / step), last = std::floor((length - origin) / step);
  // Far-off pans leave no tick in the ruler, or indices too large to count.
  if (!(first <= last) || std::fabs(first) > 1e15 || std::fabs(last) > 1e15) return ticks;
  for (long long k = (long long)first; k <= (long long)last; ++k) {
    const double x = origin + k * step;
    if (x < 0 || x >= length) continue;
    // The remainder keeps the sign of k, hence the test for -5 below.
    const long long r = k % 10;
    const TickKind kind = k == 0            ? TickKind::Origin
                          : r == 0          ? TickKind::Ten
                          : r == 5 || r == -5 ? TickKind::Five
                                            : TickKind::Unit;
    ticks.push_back({int(x), kind});
  }
  return ticks;
}

double rulerToWorld(int p, int length, double pan, double zoom) {
  return (p - length / 2 - pan) / zoom;
}

int worldToRuler(double g, int length, double pan, double zoom) {
  return int(g * zoom + length * 0.5 + pan);
}

int pickGuide(const std::vector<double> &guides, double v) {
  int best = -1;
  double bestDistance2 = 0;
  for (int i = 0; i < int(guides.size()); ++i) {
    const double d = guides[i] - v, d2 = d * d;
    if (best < 0 || d2 < bestDistance2) best = i, bestDistance2 = d2;
  }
  // The limit of 5 is squared like the distances. Guides 10 and 20 with v = 15 both give 25, and
  // index 0 is returned.
  return best >= 0 && bestDistance2 <= 25 ? best : -1;
}

}  // namespace ViewGrid
