#pragma once
// Deformations of strokes used by the bending and modelling tools, and the
// control-point operations that apply them. A deformation gives, for each
// control point, a displacement of position and thickness; every kind falls
// off smoothly to zero at the edge of its reach.
#include <vector>

#include "tstroke.h"

class TStrokeDeformation {
public:
  virtual ~TStrokeDeformation() = default;
  // Displacement of the centre-line point at parameter w.
  virtual TThickPoint getDisplacement(const TStroke &stroke, double w) const = 0;
  // Displacement of control point i.
  virtual TThickPoint getDisplacementForControlPoint(const TStroke &stroke, int i) const = 0;
  // Displacement of a control point lying `distance` (arc length, signed)
  // from the deformation's centre.
  virtual TThickPoint getDisplacementForControlPointLen(const TStroke &stroke, double distance) const;
  // Whether the deformation acts at parameter w, measured as the share of
  // its strength there (0 outside its reach, up to 1).
  virtual double getDelta(const TStroke &stroke, double w) const = 0;
  // The largest getDelta over chunk i.
  virtual double getChunkDelta(const TStroke &stroke, int chunk) const;
  // The length over which the deformation changes (its radius); chunks
  // where it acts are refined to a fraction of it.
  virtual double getReach() const = 0;
};

// Smooth falloff: 1 at 0, 0 at and beyond 1, with zero slope at both ends.
double deformationFalloff(double x);

// Moves points within `radius` of a centre (magnet).
class TStrokePointDeformation : public TStrokeDeformation {
public:
  TStrokePointDeformation(const TPointD &centre, double radius);
  TStrokePointDeformation(const TPointD &delta, const TPointD &centre, double radius);
  TThickPoint getDisplacement(const TStroke &stroke, double w) const override;
  TThickPoint getDisplacementForControlPoint(const TStroke &stroke, int i) const override;
  double getDelta(const TStroke &stroke, double w) const override;
  double getChunkDelta(const TStroke &stroke, int chunk) const override;
  double getReach() const override { return m_radius; }

private:
  TPointD m_delta, m_centre;
  double m_radius;
};

// Moves the part of a stroke within arc length `radius` of the arc-length
// position `centreLength` (stroke point tool).
class TStrokeParamDeformation : public TStrokeDeformation {
public:
  TStrokeParamDeformation(const TStroke *stroke, double centreLength, double radius);
  TStrokeParamDeformation(const TStroke *stroke, const TPointD &delta, double centreLength, double radius);
  TThickPoint getDisplacement(const TStroke &stroke, double w) const override;
  TThickPoint getDisplacementForControlPoint(const TStroke &stroke, int i) const override;
  TThickPoint getDisplacementForControlPointLen(const TStroke &stroke, double distance) const override;
  double getDelta(const TStroke &stroke, double w) const override;
  double getReach() const override { return m_radius; }

private:
  TPointD m_delta;
  double m_centre, m_radius;
};

// Changes thickness within arc length `radius` of `centreLength`; the
// displacement's y is the thickness change at the centre (times `sign`).
class TStrokeThicknessDeformation : public TStrokeDeformation {
public:
  TStrokeThicknessDeformation(const TStroke *stroke, double centreLength, double radius);
  TStrokeThicknessDeformation(const TStroke *stroke, const TPointD &delta, double centreLength,
                              double radius, double sign);
  TThickPoint getDisplacement(const TStroke &stroke, double w) const override;
  TThickPoint getDisplacementForControlPoint(const TStroke &stroke, int i) const override;
  TThickPoint getDisplacementForControlPointLen(const TStroke &stroke, double distance) const override;
  double getDelta(const TStroke &stroke, double w) const override;
  double getReach() const override { return m_radius; }

private:
  double m_amount, m_centre, m_radius;
};

// Rotates a stroke piece about `pivot` by a share of `angle` (radians) that
// depends on the arc-length position s along the piece of length `length`:
// weight == length: s / length (the end turns fully); weight == 0:
// 1 - s / length (the start turns fully); `middle` set: |s - L/2| / (L/2)
// (both ends turn fully, the middle stays).
class TStrokeBenderDeformation : public TStrokeDeformation {
public:
  // For refinement only: acts on the whole piece.
  TStrokeBenderDeformation(const TStroke *stroke, double weight, double length);
  TStrokeBenderDeformation(const TStroke *stroke, const TPointD &pivot, double angle, double weight,
                           int middle, double length);
  TThickPoint getDisplacement(const TStroke &stroke, double w) const override;
  TThickPoint getDisplacementForControlPoint(const TStroke &stroke, int i) const override;
  double getDelta(const TStroke &stroke, double w) const override;
  double getReach() const override { return m_length; }

private:
  double share(double s) const;
  TPointD m_pivot;
  double m_angle = 0, m_weight, m_length;
  bool m_middle = false;
};

// Adds control points (splitting chunks, the shape unchanged) where the
// deformation acts, so that each chunk there spans a small part of its
// reach (no finer than `precision`). True when the deformation reaches the
// stroke at all.
bool increaseControlPoints(TStroke &stroke, const TStrokeDeformation &deformation, double precision);
inline bool increaseControlPoints(TStroke *stroke, const TStrokeDeformation &deformation, double precision) {
  return stroke && increaseControlPoints(*stroke, deformation, precision);
}

// Adds each control point's displacement to it.
void modifyControlPoints(TStroke &stroke, const TStrokeDeformation &deformation);
// The same, with the displacement taken from the control points' arc-length
// distances to the centre (one per control point).
void modifyControlPoints(TStroke &stroke, const TStrokeDeformation &deformation,
                         const std::vector<double> &distances);
// Thinning: each control point's thickness t becomes t * exp(e), e the
// thickness of its displacement at its distance.
void reduceControlPointThickness(TStroke &stroke, const TStrokeDeformation &deformation,
                                 const std::vector<double> &distances);
