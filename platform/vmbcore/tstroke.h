#pragma once
// A stroke: a chain of thick quadratic chunks sharing their end points.
//
// A stroke of n chunks has 2n + 1 control points; chunk i is made of the
// points 2i, 2i + 1 and 2i + 2 (the even points lie on the curve). The
// parameter w runs over [0, 1] uniformly per chunk: chunk i covers
// [i / n, (i + 1) / n], so control point k sits at w = k / (2n). World
// coordinates, y up; thickness is half the stroke's width.
//
// Every stroke has an id, unique in the process; a copy keeps the id of its
// original (undo records find strokes by id). A self-loop stroke is closed:
// its first and last control points coincide.
#include <cstddef>
#include <memory>
#include <vector>

#include "tcurves.h"

class TStroke {
public:
  // A stroke of one chunk reduced to the origin.
  TStroke();
  // From 2n + 1 control points (an even count drops the last point; fewer
  // than three points are padded with copies of the last one; none gives
  // the single point at the origin).
  explicit TStroke(const std::vector<TThickPoint> &controlPoints);
  TStroke(const TStroke &other);             // keeps the id
  TStroke &operator=(const TStroke &other);  // takes the id too
  ~TStroke();

  int getId() const { return m_id; }
  void setId(int id);
  // A fresh id for a stroke made as a new one.
  static int newId();

  int getStyle() const { return m_style; }
  void setStyle(int style) { m_style = style; }
  // Sketch strokes use the sketch styles 10 to 19.
  bool isSketch() const { return m_style >= 10 && m_style <= 19; }

  bool isSelfLoop() const { return m_selfLoop; }
  // Closing a stroke moves both end points to their midpoint.
  void setSelfLoop(bool on);

  // Control points.
  int getControlPointCount() const { return int(m_points.size()); }
  const TThickPoint &getControlPoint(int i) const;
  void setControlPoint(int i, const TThickPoint &p);
  const std::vector<TThickPoint> &getControlPoints() const { return m_points; }
  // Replaces the control points (the same normalisation as the constructor).
  void reshape(const TThickPoint *points, int count);
  void reshape(const std::vector<TThickPoint> &points) { reshape(points.data(), int(points.size())); }
  // Reverses the direction of travel.
  void changeDirection();
  // Exchanges geometry (control points and the self-loop flag) with `other`;
  // ids and styles stay with their objects.
  void swap(TStroke &other);

  // Chunks.
  int getChunkCount() const { return (int(m_points.size()) - 1) / 2; }
  TThickQuadratic getChunk(int i) const;
  // The chunk and chunk parameter of w (w == 1 gives the last chunk, t = 1).
  // False when w is outside [0, 1] (it is clamped).
  bool getChunkAndT(double w, int &chunk, double &t) const;
  double getW(int chunk, double t) const { return (chunk + t) / getChunkCount(); }

  double getParameterAtControlPoint(int i) const;
  // The first control point whose parameter is strictly greater than w
  // (never 0; getControlPointCount() when w is 1 or more).
  int getControlPointIndexAfterParameter(double w) const;

  // Measures. Lengths are arc lengths of the centre line.
  double getLength(double w0 = 0, double w1 = 1) const;
  double getLengthAtControlPoint(int i) const;
  // The parameter at which the length from the start reaches `length`,
  // clamped to [0, 1]; monotone in `length`.
  double getParameterAtLength(double length) const;
  TPointD getPoint(double w) const;
  TThickPoint getThickPoint(double w) const;
  // dP/dw; never the zero vector on a stroke that is not a single point.
  TPointD getSpeed(double w) const;
  // The parameter of the centre-line point nearest to p.
  double getW(const TPointD &p) const;
  // Nearest parameter and squared distance to the centre line.
  bool getNearestW(const TPointD &p, double &w, double &distance2) const;

  // Bounding box of [w0, w1] including the thickness.
  TRectD getBBox(double w0 = 0, double w1 = 1) const;
  TRectD getCenterlineBBox() const;

  // Applies `aff` to the control points; with `doChangeThickness` the
  // thickness is scaled by the affine's mean scale.
  void transform(const TAffine &aff, bool doChangeThickness = false);

  // Splits at w into two new strokes (same style; the first keeps this id,
  // the second gets a new one).
  void split(double w, TStroke &first, TStroke &second) const;
  // A new stroke for [w0, w1] (w0 <= w1), same style, new id.
  TStroke *extract(double w0, double w1) const;

  // Simplifies the stroke so its centre line stays within `error`; the
  // chunk boundaries listed in `corners` (chunk indices) are kept as
  // control points.
  void reduceControlPoints(double error, const std::vector<int> &corners);
  void reduceControlPoints(double error) { reduceControlPoints(error, {}); }

  // Fits a quadratic stroke through the thick points: the centre line
  // passes within `error` of every point; thickness is fitted as well.
  // With `findCorners` sharp turns become chunk boundaries. Never throws;
  // one point gives a stroke reduced to that point.
  static TStroke *interpolate(const std::vector<TThickPoint> &points, double error,
                              bool findCorners = true);

  // Caches (chunk lengths) are rebuilt lazily; tools that move control
  // points call invalidate. While caches are disabled every measure is
  // computed afresh.
  void invalidate();
  void disableComputeOfCaches() { m_cachesEnabled = false; invalidate(); }
  void enableComputeOfCaches() { m_cachesEnabled = true; invalidate(); }

  // Signed area enclosed by the centre line taken as closed (positive when
  // counter-clockwise).
  double getArea() const;

  // Counter of edits: changes whenever the geometry changes.
  unsigned getVersion() const { return m_version; }
  // The least thickness of the control points.
  double getMinThickness() const { return m_minThickness; }
  // The heap the stroke takes: itself, its control points and its caches.
  std::size_t getMemorySize() const;

private:
  void normalize();
  const std::vector<double> &lengths() const;  // cumulative chunk lengths

  std::vector<TThickPoint> m_points;
  int m_id;
  int m_style = 0;
  bool m_selfLoop = false;
  bool m_cachesEnabled = true;
  unsigned m_version = 0;
  double m_minThickness = 0;
  mutable std::vector<double> m_lengths;
  mutable bool m_lengthsValid = false;
};
