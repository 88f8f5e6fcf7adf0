/*
 * Tests points against region outlines by the even-odd rule, finds the innermost region under a
 * point, and picks a point inside a region's fill.
 */
#include "tregion.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "tstroke.h"

bool tPointInPolygon(const std::vector<TPointD> &poly, const TPointD &p) {
  bool inside = false;
  size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const TPointD &a = poly[i], &b = poly[j];
    // An end counts as above only when strictly higher, so an outline passing through a vertex at
    // p's height is crossed once, and a horizontal edge is skipped, which keeps the divisor below
    // from being zero.
    if ((a.y > p.y) != (b.y > p.y)) {
      double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

namespace {
uint64_t nextSerial() {
  static std::atomic<uint64_t> serials{0};
  return ++serials;
}
}  // namespace

TRegion::TRegion() : m_serial(nextSerial()) {}
TRegion::~TRegion() = default;

void TRegion::setStyle(int style) {
  m_style = style;
  for (TEdge &e : m_edges) e.styleId = style;
}

bool TRegion::contains(const TPointD &p) const {
  if (!m_bbox.contains(p)) return false;
  return tPointInPolygon(m_outline, p);
}

TRegion *TRegion::getRegion(const TPointD &p) {
  if (!contains(p)) return nullptr;
  // Sub-regions go first, so the deepest match wins; this region answers only when none of them
  // holds p.
  for (TRegion *sub : m_subregions)
    if (TRegion *r = sub->getRegion(p)) return r;
  return this;
}

TPointD TRegion::getSamplePoint() const {
  // Scan a few horizontal lines; on each, the crossings with the outline
  // and the holes bound the inside intervals (even-odd). Take the middle of
  // the widest interval found.
  double bestWidth = -1;
  TPointD best = m_outline.empty() ? TPointD() : m_outline.front();
  const double fractions[] = {0.5, 0.3137, 0.7071, 0.1732, 0.8660};
  for (double f : fractions) {
    double y = m_bbox.y0 + f * (m_bbox.y1 - m_bbox.y0);
    std::vector<double> xs;
    auto addCrossings = [&](const std::vector<TPointD> &poly) {
      size_t n = poly.size();
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TPointD &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    };
    addCrossings(m_outline);
    for (const std::vector<TPointD> *hole : m_holes) addCrossings(*hole);
    std::sort(xs.begin(), xs.end());
    // Sorted crossings 0, 2, 5, 10 (a hole from 2 to 5) pair into 0 to 2 and 5 to 10; the second
    // is wider, giving x = 7.5.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      double width = xs[i + 1] - xs[i];
      if (width > bestWidth) bestWidth = width, best = TPointD(0.5 * (xs[i] + xs[i + 1]), y);
    }
    // An interval wider than a quarter of the box will do; otherwise the next line is tried.
    if (bestWidth > 0.25 * (m_bbox.x1 - m_bbox.x0)) break;
  }
  return best;
}
