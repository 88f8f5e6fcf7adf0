#pragma once
// Curve pieces of strokes: the segment and the thick quadratic Bezier chunk.
// World coordinates, y up; the curve parameter t runs over [0, 1].
#include "tthickpoint.h"

// The segment from `start` to start + `vector`.
struct TSegment {
  TPointD start, vector;
  TSegment() = default;
  TSegment(const TPointD &s, const TPointD &v) : start(s), vector(v) {}
  TPointD getEnd() const { return start + vector; }
  TPointD getPoint(double t) const { return start + t * vector; }
};

// A quadratic Bezier chunk P0, P1, P2 whose thickness is interpolated with
// the same Bernstein weights as the position.
class TThickQuadratic {
public:
  TThickPoint p0, p1, p2;

  TThickQuadratic() = default;
  TThickQuadratic(const TThickPoint &a, const TThickPoint &b, const TThickPoint &c)
      : p0(a), p1(b), p2(c) {}

  TThickPoint getThickPoint(double t) const;
  TPointD getPoint(double t) const;
  // The derivative dP/dt. On a degenerate chunk (all points equal) it is
  // zero; see getTangent for a direction that never vanishes where possible.
  TPointD getSpeed(double t) const;
  // A non-zero direction of travel at t whenever the chunk is not a single
  // point (falls back to the chord and to the second derivative).
  TPointD getTangent(double t) const;
  // Arc length from t0 to t1 (t0 <= t1), exact up to rounding.
  double getLength(double t0 = 0, double t1 = 1) const;
  // The t in [0, 1] at which the length from 0 reaches `length` (clamped).
  double getParameterAtLength(double length) const;
  // The t of the point nearest to p, and its squared distance.
  double getT(const TPointD &p, double *distance2 = nullptr) const;
  // De Casteljau split at t.
  void split(double t, TThickQuadratic &first, TThickQuadratic &second) const;
  // Bounding box of the centre line (tight).
  TRectD getBBox() const;
  // Bounding box including the thickness (conservative).
  TRectD getThickBBox() const;
  bool isPoint() const { return p0.point() == p1.point() && p1.point() == p2.point(); }
};
