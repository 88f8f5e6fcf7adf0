/*
 * Shifts, thickens or bends a stroke near a chosen place. The point deformation measures distance
 * in the plane, the parameter and thickness ones along the stroke, and these fade through
 * deformationFalloff, while the bender rotates about a pivot by a share of an angle. The free
 * functions at the end apply the displacements to the control points. increaseControlPoints has to
 * run before modifyControlPoints if the stroke has too few points near the centre, as moving
 * points adds none.
 */
#include "tstrokedeformations.h"

#include <algorithm>
#include <cmath>

// The square of 1 - x*x is 1 at the centre and 0.5625 at x = 0.5. Value and slope both reach 0 at
// the rim, so the strength fades out without a sudden change.
double deformationFalloff(double x) {
  x = std::fabs(x);
  if (x >= 1) return 0;
  double u = 1 - x * x;
  return u * u;
}

TThickPoint TStrokeDeformation::getDisplacementForControlPointLen(const TStroke &stroke, double) const {
  return getDisplacementForControlPoint(stroke, 0);
}

// Takes the greatest of 17 evenly spaced samples, both chunk ends included; the point deformation
// measures it directly instead.
double TStrokeDeformation::getChunkDelta(const TStroke &stroke, int chunk) const {
  double best = 0;
  const int n = 16;
  for (int i = 0; i <= n; ++i) best = std::max(best, getDelta(stroke, stroke.getW(chunk, double(i) / n)));
  return best;
}

// --- point ----------------------------------------------------------------

TStrokePointDeformation::TStrokePointDeformation(const TPointD &centre, double radius)
    : m_centre(centre), m_radius(radius) {}
TStrokePointDeformation::TStrokePointDeformation(const TPointD &delta, const TPointD &centre, double radius)
    : m_delta(delta), m_centre(centre), m_radius(radius) {}

TThickPoint TStrokePointDeformation::getDisplacement(const TStroke &stroke, double w) const {
  if (m_radius <= 0) return TThickPoint();
  double f = deformationFalloff(tdistance(stroke.getPoint(w), m_centre) / m_radius);
  return TThickPoint(f * m_delta, 0);
}

// Measured from the control point itself, which may lie off the curve, while getDisplacement
// measures from the curve at w.
TThickPoint TStrokePointDeformation::getDisplacementForControlPoint(const TStroke &stroke, int i) const {
  if (m_radius <= 0) return TThickPoint();
  double f = deformationFalloff(tdistance(stroke.getControlPoint(i).point(), m_centre) / m_radius);
  return TThickPoint(f * m_delta, 0);
}

double TStrokePointDeformation::getDelta(const TStroke &stroke, double w) const {
  if (m_radius <= 0) return 0;
  return deformationFalloff(tdistance(stroke.getPoint(w), m_centre) / m_radius);
}

// The falloff shrinks with distance, so the chunk's nearest point to the centre gives the greatest
// value without sampling.
double TStrokePointDeformation::getChunkDelta(const TStroke &stroke, int chunk) const {
  if (m_radius <= 0) return 0;
  double d2;
  stroke.getChunk(chunk).getT(m_centre, &d2);
  return deformationFalloff(std::sqrt(d2) / m_radius);
}

// --- parameter (arc length) ------------------------------------------------

TStrokeParamDeformation::TStrokeParamDeformation(const TStroke *, double centreLength, double radius)
    : m_centre(centreLength), m_radius(radius) {}
TStrokeParamDeformation::TStrokeParamDeformation(const TStroke *, const TPointD &delta, double centreLength,
                                                 double radius)
    : m_delta(delta), m_centre(centreLength), m_radius(radius) {}

// The distance is signed arc length from the centre. With radius 20 a point 10 away on either side
// moves by 0.5625 of m_delta.
TThickPoint TStrokeParamDeformation::getDisplacementForControlPointLen(const TStroke &, double distance) const {
  if (m_radius <= 0) return TThickPoint();
  return TThickPoint(deformationFalloff(distance / m_radius) * m_delta, 0);
}

TThickPoint TStrokeParamDeformation::getDisplacement(const TStroke &stroke, double w) const {
  return getDisplacementForControlPointLen(stroke, stroke.getLength(0, w) - m_centre);
}

TThickPoint TStrokeParamDeformation::getDisplacementForControlPoint(const TStroke &stroke, int i) const {
  return getDisplacementForControlPointLen(stroke, stroke.getLengthAtControlPoint(i) - m_centre);
}

double TStrokeParamDeformation::getDelta(const TStroke &stroke, double w) const {
  if (m_radius <= 0) return 0;
  return deformationFalloff((stroke.getLength(0, w) - m_centre) / m_radius);
}

// --- thickness ---------------------------------------------------------------

TStrokeThicknessDeformation::TStrokeThicknessDeformation(const TStroke *, double centreLength, double radius)
    : m_amount(0), m_centre(centreLength), m_radius(radius) {}
// Only delta.y counts, and of sign only whether it is negative.
TStrokeThicknessDeformation::TStrokeThicknessDeformation(const TStroke *, const TPointD &delta,
                                                         double centreLength, double radius, double sign)
    : m_amount(delta.y * (sign < 0 ? -1 : 1)), m_centre(centreLength), m_radius(radius) {}

TThickPoint TStrokeThicknessDeformation::getDisplacementForControlPointLen(const TStroke &, double distance) const {
  if (m_radius <= 0) return TThickPoint();
  return TThickPoint(0, 0, m_amount * deformationFalloff(distance / m_radius));
}

TThickPoint TStrokeThicknessDeformation::getDisplacement(const TStroke &stroke, double w) const {
  return getDisplacementForControlPointLen(stroke, stroke.getLength(0, w) - m_centre);
}

TThickPoint TStrokeThicknessDeformation::getDisplacementForControlPoint(const TStroke &stroke, int i) const {
  return getDisplacementForControlPointLen(stroke, stroke.getLengthAtControlPoint(i) - m_centre);
}

double TStrokeThicknessDeformation::getDelta(const TStroke &stroke, double w) const {
  if (m_radius <= 0) return 0;
  return deformationFalloff((stroke.getLength(0, w) - m_centre) / m_radius);
}

// --- bender -------------------------------------------------------------------

TStrokeBenderDeformation::TStrokeBenderDeformation(const TStroke *, double weight, double length)
    : m_weight(weight), m_length(length) {}
TStrokeBenderDeformation::TStrokeBenderDeformation(const TStroke *, const TPointD &pivot, double angle,
                                                   double weight, int middle, double length)
    : m_pivot(pivot), m_angle(angle), m_weight(weight), m_length(length), m_middle(middle != 0) {}

// Part of the angle at arc length s. With m_middle it is 0 at m_weight and 1 half a length away:
// m_length 100, m_weight 50, s 75 gives 0.5. Otherwise it is 1 at m_weight and falls to 0 a full
// length away: m_length 100, m_weight 0, s 30 gives 0.7.
double TStrokeBenderDeformation::share(double s) const {
  if (m_length <= 0) return 1;
  double f = m_middle ? std::fabs(s - m_weight) / (0.5 * m_length) : 1 - std::fabs(s - m_weight) / m_length;
  return std::clamp(f, 0.0, 1.0);
}

// Returns the step to the rotated place, not the place itself: (1,0) turned 90 degrees about the
// origin gives (-1,1).
static TThickPoint rotateAbout(const TThickPoint &p, const TPointD &pivot, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  TPointD d = p.point() - pivot;
  TPointD q = pivot + TPointD(c * d.x - s * d.y, s * d.x + c * d.y);
  return TThickPoint(q - p.point(), 0);
}

TThickPoint TStrokeBenderDeformation::getDisplacement(const TStroke &stroke, double w) const {
  return rotateAbout(TThickPoint(stroke.getPoint(w)), m_pivot, m_angle * share(stroke.getLength(0, w)));
}

TThickPoint TStrokeBenderDeformation::getDisplacementForControlPoint(const TStroke &stroke, int i) const {
  double s = stroke.getLengthAtControlPoint(i);
  // The ends are exact so that they follow the rigid pieces beside them.
  if (i == stroke.getControlPointCount() - 1) s = m_length;
  if (i == 0) s = 0;
  return rotateAbout(stroke.getControlPoint(i), m_pivot, m_angle * share(s));
}

// The value 1 everywhere makes the sampling getChunkDelta report each chunk as affected.
double TStrokeBenderDeformation::getDelta(const TStroke &, double) const { return 1; }

// --- control-point operations ------------------------------------------------------

bool increaseControlPoints(TStroke &stroke, const TStrokeDeformation &deformation, double precision) {
  int n = stroke.getChunkCount();
  // With reach 80 and precision 1 the step is 10, so a chunk 35 long gets 4 parts. The floor of
  // 1e-9 keeps the division defined.
  double step = std::max(deformation.getReach() / 8, std::max(precision, 1e-9));
  std::vector<TThickPoint> pts{stroke.getControlPoint(0)};
  bool affected = false;
  for (int i = 0; i < n; ++i) {
    TThickQuadratic q = stroke.getChunk(i);
    int k = 1;
    if (deformation.getChunkDelta(stroke, i) > 0) {
      affected = true;
      double parts = std::ceil(q.getLength() / step);
      // Infinity and NaN cannot be converted to int, so they leave the chunk whole.
      k = std::isfinite(parts) ? int(std::clamp(parts, 1.0, 64.0)) : 1;
    }
    // Split q into k equal parameter parts.
    for (int j = 0; j < k; ++j) {
      TThickQuadratic a, b;
      // A share of what remains, not of the whole: for k = 4 the cuts are at 1/4, 1/3 and 1/2,
      // each taking a quarter of the original chunk.
      double t = 1.0 / (k - j);
      if (k - j > 1) {
        q.split(t, a, b);
        pts.push_back(a.p1);
        pts.push_back(a.p2);
        q = b;
      } else {
        pts.push_back(q.p1);
        pts.push_back(q.p2);
      }
    }
  }
  if (affected) {
    bool loop = stroke.isSelfLoop();
    stroke.reshape(pts);
    if (loop) stroke.setSelfLoop(true);
  }
  return affected;
}

void modifyControlPoints(TStroke &stroke, const TStrokeDeformation &deformation) {
  int count = stroke.getControlPointCount();
  // Works on a copy, so that each displacement is computed from the unmoved stroke; changing
  // points in place would shift the lengths measured for later ones.
  std::vector<TThickPoint> pts(stroke.getControlPoints());
  for (int i = 0; i < count; ++i) {
    pts[i] += deformation.getDisplacementForControlPoint(stroke, i);
    if (pts[i].thick < 0) pts[i].thick = 0;
  }
  bool loop = stroke.isSelfLoop();
  // In a self-loop reshape copies the first point over the last, so the first one's displacement
  // decides the joint.
  stroke.reshape(pts);
  if (loop) stroke.setSelfLoop(true);
}

// The given distances replace measuring the stroke; points beyond the end of the list stay as they
// are.
void modifyControlPoints(TStroke &stroke, const TStrokeDeformation &deformation,
                         const std::vector<double> &distances) {
  int count = std::min(stroke.getControlPointCount(), int(distances.size()));
  std::vector<TThickPoint> pts(stroke.getControlPoints());
  for (int i = 0; i < count; ++i) {
    pts[i] += deformation.getDisplacementForControlPointLen(stroke, distances[i]);
    if (pts[i].thick < 0) pts[i].thick = 0;
  }
  bool loop = stroke.isSelfLoop();
  stroke.reshape(pts);
  if (loop) stroke.setSelfLoop(true);
}

void reduceControlPointThickness(TStroke &stroke, const TStrokeDeformation &deformation,
                                 const std::vector<double> &distances) {
  int count = std::min(stroke.getControlPointCount(), int(distances.size()));
  std::vector<TThickPoint> pts(stroke.getControlPoints());
  for (int i = 0; i < count; ++i) {
    double e = deformation.getDisplacementForControlPointLen(stroke, distances[i]).thick;
    // The thickness part of the displacement serves as an exponent here, so the sign of the
    // thickness is kept: e = 0 changes nothing, 0.693 about doubles it.
    pts[i].thick *= std::exp(e);
  }
  bool loop = stroke.isSelfLoop();
  stroke.reshape(pts);
  if (loop) stroke.setSelfLoop(true);
}
