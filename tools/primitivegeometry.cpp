/*
 * Turns drags and clicks into the control points of quadratic strokes. The box functions first
 * shape a drag into corners, and the point functions then lay out points so that the even places
 * lie on the outline and the odd ones between them steer the curve. The polyline gesture collects
 * vertices over several presses and hands them to its commit callback, clearing them only when
 * that succeeds.
 */
#include "primitivegeometry.h"

#include <cmath>

namespace PrimitiveGeometry {
namespace {

const double kSqrt2 = 1.4142135623730951;
const double kDiag = 0.7071067811865476;
// In units of the box side: the on-curve diagonal point and the steps from
// one control point to the next.
const double kOnDiagonal = 0.8535, kDiagonalStep = 0.1465, kSideStep = 0.207;

// The sixteen steps of the ring from the upper-right diagonal point,
// counter-clockwise.
const double kRingSteps[16][2] = {
    {-kDiagonalStep, kDiagonalStep}, {-kSideStep, 0}, {-kSideStep, 0}, {-kDiagonalStep, -kDiagonalStep},
    {-kDiagonalStep, -kDiagonalStep}, {0, -kSideStep}, {0, -kSideStep}, {kDiagonalStep, -kDiagonalStep},
    {kDiagonalStep, -kDiagonalStep}, {kSideStep, 0}, {kSideStep, 0}, {kDiagonalStep, kDiagonalStep},
    {kDiagonalStep, kDiagonalStep}, {0, kSideStep}, {0, kSideStep}, {-kDiagonalStep, kDiagonalStep}};

// Seventeen points of the ring in a box, the last a copy of the first.
std::vector<TThickPoint> ring(double x, double y, double w, double h, double thickness) {
  std::vector<TThickPoint> points;
  TThickPoint p(x + kOnDiagonal * w, y + kOnDiagonal * h, thickness);
  points.push_back(p);
  // Only fifteen of the sixteen steps are walked. The last would lead back to the start, and
  // copying the first point instead closes the ring exactly, without the rounding error of the
  // summed steps.
  for (int i = 0; i < 15; ++i) {
    p.x += kRingSteps[i][0] * w;
    p.y += kRingSteps[i][1] * h;
    points.push_back(p);
  }
  points.push_back(points.front());
  return points;
}

bool flat(const Box &b) {
  return std::abs(b.x0 - b.x1) < MinimumExtent || std::abs(b.y0 - b.y1) < MinimumExtent;
}

}  // namespace

Box dragBox(const TPointD &start, const TPointD &point, bool shift, bool alt) {
  TPointD corner = point;
  if (shift) {
    // Both sides get the length f, and the cursor only chooses their signs. From (0, 0) to (3, 4)
    // the distance is 5, so the corner is at about (3.54, 3.54).
    double f = tdistance(point, start) / kSqrt2;
    corner.x = point.x > start.x ? start.x + f : start.x - f;
    corner.y = point.y > start.y ? start.y + f : start.y - f;
  }
  // Mirrors the corner after Shift has moved it, so both keys work together. With start (1, 1) and
  // corner (3, 4) the anchor becomes (-1, -2).
  TPointD anchor = alt ? 2.0 * start - corner : start;
  return {anchor.x, anchor.y, corner.x, corner.y};
}

TPointD snapTo45Degrees(const TPointD &from, const TPointD &to) {
  static const TPointD directions[8] = {{1, 0},     {kDiag, kDiag},   {0, 1},  {-kDiag, kDiag},
                                        {-1, 0},    {-kDiag, -kDiag}, {0, -1}, {kDiag, -kDiag}};
  TPointD d = to - from;
  int best = 0;
  double bestDot = d.x * directions[0].x + d.y * directions[0].y;
  for (int i = 1; i < 8; ++i) {
    double dot = d.x * directions[i].x + d.y * directions[i].y;
    if (dot > bestDot) best = i, bestDot = dot;
  }
  // The largest dot product is also the length of the move along that direction, so the result is
  // a projection and not a rotation: a move of (4, 1) scores 4 on the x axis against 3.54 on the
  // diagonal and gives (4, 0). A zero move returns from.
  return from + bestDot * directions[best];
}

std::vector<TThickPoint> rectanglePoints(const Box &b, double t) {
  if (flat(b)) return {};
  double mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
  return {{b.x1, b.y1, t}, {mx, b.y1, t}, {b.x0, b.y1, t}, {b.x0, my, t}, {b.x0, b.y0, t},
          {mx, b.y0, t},   {b.x1, b.y0, t}, {b.x1, my, t}, {b.x1, b.y1, t}};
}

std::vector<TThickPoint> circlePoints(const TPointD &c, double r, double t) {
  if (std::abs(r) < MinimumExtent) return {};
  return ring(c.x - r, c.y - r, 2 * r, 2 * r, t);
}

std::vector<TThickPoint> ellipsePoints(const Box &b, double t) {
  if (flat(b)) return {};
  double xmin = std::min(b.x0, b.x1), ymin = std::min(b.y0, b.y1);
  double w = std::abs(b.x1 - b.x0), h = std::abs(b.y1 - b.y0);
  std::vector<TThickPoint> circle = ring(xmin, ymin, w, h, t);
  // The same ring started at the middle of the right side.
  std::vector<TThickPoint> points;
  // Place 14 of the ring is (1, 0.5) in box units. The shift is even, so points on the curve stay
  // at even places.
  for (int k = 0; k < 16; ++k) points.push_back(circle[(k + 14) % 16]);
  points.push_back(points.front());
  if (b.x1 < b.x0) {
    double cx = xmin + w / 2;
    // Mirroring about the vertical centre line moves the start to the left side and reverses the
    // turn.
    for (TThickPoint &p : points) p.x = 2 * cx - p.x;
  }
  return points;
}

std::vector<TThickPoint> polylinePoints(const std::vector<TPointD> &v, double t) {
  std::vector<TThickPoint> points;
  for (size_t i = 0; i < v.size(); ++i) {
    // The midpoint is the middle control point of a straight chunk: vertices (0, 0) and (4, 0)
    // give x values 0, 2 and 4.
    if (i > 0) points.emplace_back(0.5 * (v[i - 1] + v[i]), t);
    points.emplace_back(v[i], t);
  }
  return points;
}

void PolylineGesture::activate() {
  m_active = false;
  m_closing = false;
  m_vertices.clear();
}

void PolylineGesture::press(const TPointD &point, bool shift, bool accepted, double pixelSize2) {
  m_active = accepted;
  if (!m_active) return;
  // The closing flag only counts with a first vertex to close on.
  if (m_closing && !m_vertices.empty()) {
    m_current = m_vertices.front();
    m_vertices.push_back(m_vertices.front());
    endLine(true);
    m_closing = false;
    return;
  }
  m_closing = false;
  m_current = point;
  // Within five screen pixels of the last vertex the press ends the line and adds no vertex. The
  // raw point is tested, before Shift can snap it.
  if (!m_vertices.empty() && tdistance2(m_vertices.back(), point) < 25 * pixelSize2) {
    endLine(false);
    return;
  }
  TPointD p = point;
  if (shift && !m_vertices.empty()) p = snapTo45Degrees(m_vertices.back(), p);
  m_vertices.push_back(p);
}

void PolylineGesture::move(const TPointD &point, bool shift, double pixelSize2) {
  if (!m_active) {
    m_current = point;
    return;
  }
  TPointD p = point;
  if (shift && !m_vertices.empty()) p = snapTo45Degrees(m_vertices.back(), p);
  m_current = p;
  // The test uses the snapped point, so with Shift it is the previewed end, not the pointer, that
  // must come within five pixels of the first vertex.
  m_closing = !m_vertices.empty() && tdistance2(m_vertices.front(), m_current) < 25 * pixelSize2;
  if (m_closing) m_current = m_vertices.front();
}

void PolylineGesture::endLine(bool closed) {
  // A line that has already ended is not committed again by another right press. When the commit
  // fails, the vertices stay and the next accepted press goes on from them.
  if (!m_active) return;
  m_active = false;
  m_closing = false;
  if (m_vertices.empty()) return;
  if (!m_commit(m_vertices, closed)) return;
  m_vertices.clear();
}

}  // namespace PrimitiveGeometry
