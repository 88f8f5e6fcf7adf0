#pragma once
// The geometry of the shape tool's shapes: the control points of the
// strokes it makes (quadratic chunks, every point of one thickness), the
// box a drag spans, and the polyline's click gesture. World units, y up.
#include <functional>
#include <vector>

#include "tgeometry.h"
#include "tthickpoint.h"

namespace PrimitiveGeometry {

// Boxes and radii under this make no stroke.
const double MinimumExtent = 1e-8;

struct Box {
  double x0, y0, x1, y1;  // x0/y0 the anchor side, x1/y1 the cursor side
};

// The box of a drag from start: Shift makes it square (the half-diagonal
// is the cursor distance), Alt centres it on start.
Box dragBox(const TPointD &start, const TPointD &point, bool shift, bool alt);
// The point on the nearest of the eight 45-degree directions from `from`.
TPointD snapTo45Degrees(const TPointD &from, const TPointD &to);

// Nine points from the cursor corner (x1, y1) round to it; empty for a flat box.
std::vector<TThickPoint> rectanglePoints(const Box &box, double thickness);
// Seventeen points counter-clockwise from 45 degrees back to it; empty for
// a radius under MinimumExtent.
std::vector<TThickPoint> circlePoints(const TPointD &centre, double radius, double thickness);
// Seventeen points from the middle of the right side counter-clockwise, or
// from the middle of the left side clockwise when the box was dragged to
// the left (x1 < x0); empty for a flat box.
std::vector<TThickPoint> ellipsePoints(const Box &box, double thickness);
// 2n - 1 points: each vertex and the midpoints between neighbours.
std::vector<TThickPoint> polylinePoints(const std::vector<TPointD> &vertices, double thickness);

// The polyline's gesture: clicks add vertices, a click near the last vertex
// or a right press ends the line open, a click while the pointer rests on
// the first vertex ends it closed.
class PolylineGesture {
public:
  // Makes the stroke from the vertices; false when it cannot (no drawing),
  // and then the vertices stay.
  using Commit = std::function<bool(const std::vector<TPointD> &vertices, bool closed)>;

  explicit PolylineGesture(Commit commit) : m_commit(std::move(commit)) {}

  // Discards an unfinished line.
  void activate();
  // accepted: the drawing and the style allow a stroke. pixelSize2: the
  // square of one screen pixel in world units.
  void press(const TPointD &point, bool shift, bool accepted, double pixelSize2);
  void rightPress() { endLine(false); }
  void move(const TPointD &point, bool shift, double pixelSize2);
  void endLine(bool closed);

  bool isActive() const { return m_active; }
  bool isClosing() const { return m_closing; }
  const std::vector<TPointD> &getVertices() const { return m_vertices; }
  const TPointD &getCurrentPoint() const { return m_current; }

private:
  Commit m_commit;
  std::vector<TPointD> m_vertices;
  TPointD m_current;
  bool m_active = false;
  bool m_closing = false;
};

}  // namespace PrimitiveGeometry
