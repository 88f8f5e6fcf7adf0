/*
 * Checks quadratic strokes made of chunks, where neighbouring chunks share a control point and one
 * parameter from 0 to 1 runs over the whole stroke. Two helpers build shapes with known answers, a
 * polyline and a near circle, so that lengths, parameters and crossings can be worked out by hand.
 * The deformation tests first add control points where the change will act, then move or thicken
 * them. Curve fitting is judged mainly by the distance from the input points to the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "tstroke.h"
#include "tstrokedeformations.h"
#include "tstrokeutil.h"

namespace {
// A polyline of straight chunks through the given points, thickness 1.
TStroke polyline(const std::vector<TPointD> &pts, double thick = 1) {
  // Given points land on even control points and midpoints on odd ones, so n points make n - 1
  // chunks. A midpoint handle gives a chunk constant speed: in a polyline with two legs, w = 0.25
  // is exactly halfway along the first.
  std::vector<TThickPoint> cps;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) cps.push_back(TThickPoint(0.5 * (pts[i - 1] + pts[i]), thick));
    cps.push_back(TThickPoint(pts[i], thick));
  }
  return TStroke(cps);
}

// Even control points lie on the circle and odd ones where the tangents of their neighbours meet,
// at r / cos(h). With 8 chunks h is 22.5 degrees and there are 17 points, the last repeating the
// first up to rounding. The parabolas bulge slightly past the circle: with r = 10 and 16 chunks,
// by about 0.002 at mid chunk.
TStroke circleStroke(TPointD c, double r, int chunks = 8) {
  std::vector<TThickPoint> cps;
  double h = M_PI / chunks;
  for (int i = 0; i <= 2 * chunks; ++i) {
    double a = i * h;
    double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(a), c.y + k * std::sin(a), 1));
  }
  TStroke s(cps);
  s.setSelfLoop(true);
  return s;
}
}  // namespace

TEST(TStroke, ControlPointCountIsOddAndPadded) {
  // The count comes out odd, two per chunk plus one. Short input is padded to the 3 points of one
  // chunk, and an even count above two loses a point: 4 gives 3 and 8 gives 7.
  struct Case { int given, expected; } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 5}, {8, 7}};
  for (auto c : cases) {
    std::vector<TThickPoint> pts;
    for (int i = 0; i < c.given; ++i) pts.push_back(TThickPoint(i, 0, 1));
    TStroke s(pts);
    EXPECT_EQ(s.getControlPointCount(), c.expected) << c.given;
    EXPECT_EQ(s.getChunkCount(), (c.expected - 1) / 2);
  }
}

TEST(TStroke, CopiesKeepIdNewStrokesGetNewIds) {
  TStroke a, b;
  EXPECT_NE(a.getId(), b.getId());
  TStroke c(a);
  EXPECT_EQ(c.getId(), a.getId());
  a.setStyle(7);
  b.reshape(std::vector<TThickPoint>{{0, 0, 1}, {5, 5, 1}, {10, 0, 1}});
  int ida = a.getId(), idb = b.getId();
  b.setStyle(3);
  // Swap exchanges the geometry but leaves id and style with their objects: a keeps style 7 yet
  // now ends at x = 10, the point given to b above.
  a.swap(b);
  EXPECT_EQ(a.getId(), ida);
  EXPECT_EQ(b.getId(), idb);
  EXPECT_EQ(a.getStyle(), 7);
  EXPECT_EQ(a.getControlPoint(2).x, 10);
}

TEST(TStroke, ParameterMapping) {
  TStroke s = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(s.getChunkCount(), 3);
  for (int i = 0; i < s.getControlPointCount(); ++i)
    EXPECT_DOUBLE_EQ(s.getParameterAtControlPoint(i), double(i) / 6);
  int c;
  double t;
  s.getChunkAndT(1.0, c, t);
  EXPECT_EQ(c, 2);
  EXPECT_DOUBLE_EQ(t, 1.0);
  s.getChunkAndT(0.5, c, t);
  EXPECT_EQ(c, 1);
  EXPECT_NEAR(t, 0.5, 1e-12);
  // The index is of the first control point strictly after w: at 1/6 point 1 sits on w itself, so
  // the answer is 2. At the end nothing follows and the result is the point count, 7, which is not
  // a valid index.
  EXPECT_EQ(s.getControlPointIndexAfterParameter(0), 1);
  EXPECT_EQ(s.getControlPointIndexAfterParameter(1.0 / 6), 2);
  EXPECT_EQ(s.getControlPointIndexAfterParameter(1), 7);
}

TEST(TStroke, LengthsAndParameterAtLength) {
  TStroke s = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_NEAR(s.getLength(), 30, 1e-9);
  EXPECT_NEAR(s.getLength(0, 0.5), 15, 1e-9);
  EXPECT_NEAR(s.getLengthAtControlPoint(2), 10, 1e-9);
  for (double l : {0.0, 3.0, 10.0, 17.5, 29.0, 30.0}) {
    double w = s.getParameterAtLength(l);
    EXPECT_NEAR(s.getLength(0, w), l, 1e-7) << l;
  }
  EXPECT_EQ(s.getParameterAtLength(-5), 0);
  EXPECT_EQ(s.getParameterAtLength(99), 1);
  TStroke circle = circleStroke({0, 0}, 10, 16);
  EXPECT_NEAR(circle.getLength(), 2 * M_PI * 10, 0.1);
  EXPECT_GT(circle.getArea(), 0);
}

TEST(TStroke, DegenerateChunksHaveDirection) {
  // A point chunk in the middle, and a stroke made of one point.
  TStroke s(std::vector<TThickPoint>{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}});
  // Parameter 0.5 is the middle of the second of three chunks, whose control points are all (2,
  // 0). The derivative is zero there, yet the speed must still give a direction.
  TPointD v = s.getSpeed(0.5);
  EXPECT_GT(norm2(v), 0);
  TStroke p(std::vector<TThickPoint>{{3, 3, 1}});
  EXPECT_EQ(p.getLength(), 0);
  EXPECT_EQ(p.getParameterAtLength(1), 1);
  EXPECT_EQ(p.getPoint(0.3), TPointD(3, 3));
  // A chunk whose middle point sits on an end (the speed vanishes there).
  TStroke q(std::vector<TThickPoint>{{0, 0, 1}, {0, 0, 1}, {4, 0, 1}});
  // The derivative at 0 is twice the step between the first two points, here zero, although the
  // curve x = 4 * t * t does move on from there.
  EXPECT_GT(norm2(q.getSpeed(0)), 0);
  EXPECT_NEAR(q.getLength(), 4, 1e-9);
}

TEST(TStroke, NearestParameterAndBBox) {
  TStroke s = polyline({{0, 0}, {10, 0}, {10, 10}}, 2);
  double w, d2;
  s.getNearestW({5, 3}, w, d2);
  EXPECT_NEAR(w, 0.25, 1e-9);
  EXPECT_NEAR(d2, 9, 1e-9);
  EXPECT_NEAR(s.getW({13, 5}), 0.75, 1e-9);
  // The box includes the thickness, 2 beyond the centerline, and for a parameter range it takes in
  // just that part: up to 0.5 the stroke is the lower leg, so the top is 0 + 2.
  TRectD box = s.getBBox();
  EXPECT_NEAR(box.x0, -2, 1e-12);
  EXPECT_NEAR(box.y1, 12, 1e-12);
  TRectD half = s.getBBox(0, 0.5);
  EXPECT_NEAR(half.x1, 12, 1e-12);
  EXPECT_NEAR(half.y1, 2, 1e-12);
}

TEST(TStroke, TransformKeepsThicknessUnlessAsked) {
  TStroke s = polyline({{0, 0}, {10, 0}}, 2);
  s.transform(TScale(2), false);
  EXPECT_EQ(s.getControlPoint(2).x, 20);
  EXPECT_EQ(s.getControlPoint(2).thick, 2);
  s.transform(TScale(3), true);
  EXPECT_NEAR(s.getControlPoint(2).thick, 6, 1e-12);
}

// The least thickness follows every edit of the control points.
TEST(TStroke, MinThicknessFollowsEdits) {
  TStroke s({TThickPoint(0, 0, 2), TThickPoint(5, 0, 3), TThickPoint(10, 0, 4)});
  EXPECT_EQ(s.getMinThickness(), 2);
  s.setControlPoint(1, TThickPoint(5, 0, 0.5));
  EXPECT_EQ(s.getMinThickness(), 0.5);
  s.transform(TScale(2), true);
  EXPECT_EQ(s.getMinThickness(), 1);
  TStroke copy(s), assigned;
  EXPECT_EQ(copy.getMinThickness(), 1);
  assigned = s;
  EXPECT_EQ(assigned.getMinThickness(), 1);
  // Here the least value rises from 1 to 5. A minimum that was merely lowered on edits would stay
  // at 1, so it has to be found anew from the new points.
  s.reshape({TThickPoint(0, 0, 6), TThickPoint(1, 1, 5), TThickPoint(2, 0, 7)});
  EXPECT_EQ(s.getMinThickness(), 5);
  TStroke other({TThickPoint(0, 0, 0.25), TThickPoint(1, 0, 1), TThickPoint(2, 0, 1)});
  s.swap(other);
  EXPECT_EQ(s.getMinThickness(), 0.25);
  EXPECT_EQ(other.getMinThickness(), 5);
}

TEST(TStroke, SplitAndExtractKeepTheCurve) {
  TStroke s = circleStroke({0, 0}, 10);
  s.setSelfLoop(false);
  s.setStyle(5);
  TStroke a, b;
  s.split(0.3, a, b);
  EXPECT_EQ(a.getId(), s.getId());
  EXPECT_NE(b.getId(), s.getId());
  EXPECT_EQ(b.getStyle(), 5);
  EXPECT_NEAR(a.getLength() + b.getLength(), s.getLength(), 1e-9);
  EXPECT_NEAR(tdistance(a.getPoint(1), s.getPoint(0.3)), 0, 1e-9);
  EXPECT_NEAR(tdistance(b.getPoint(0), s.getPoint(0.3)), 0, 1e-9);
  std::vector<TStroke *> pieces;
  // Three cuts make four pieces, in order along the stroke. Cuts at 0 and 1 give pieces of zero
  // length instead of being dropped. The pieces belong to the caller, who deletes them below.
  splitStroke(s, {0, 0.5, 1}, pieces);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0]->getLength(), 0);
  EXPECT_EQ(pieces[3]->getLength(), 0);
  EXPECT_NEAR(pieces[1]->getLength() + pieces[2]->getLength(), s.getLength(), 1e-9);
  for (TStroke *p : pieces) delete p;
}

TEST(TStroke, InterpolateFitsWithinError) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 0.2);
  for (double error : {0.5, 2.0}) {
    std::vector<TThickPoint> pts;
    for (int i = 0; i <= 200; ++i) {
      double a = i * 0.03;
      pts.push_back(TThickPoint(40 * std::cos(a) + noise(rng), 25 * std::sin(2 * a) + noise(rng), 1 + 0.01 * i));
    }
    std::unique_ptr<TStroke> s(TStroke::interpolate(pts, error, true));
    // The 201 points joined one by one would need 200 chunks; the limit shows that the fit merges
    // them.
    EXPECT_LT(s->getChunkCount(), 100);
    for (const TThickPoint &p : pts) {
      double w, d2;
      s->getNearestW(p, w, d2);
      EXPECT_LE(std::sqrt(d2), error * 1.001 + 1e-9);
    }
    EXPECT_EQ(s->getControlPoint(0).point(), pts.front().point());
    EXPECT_EQ(s->getControlPoint(s->getControlPointCount() - 1).point(), pts.back().point());
  }
}

TEST(TStroke, InterpolateDegenerateInput) {
  std::unique_ptr<TStroke> one(TStroke::interpolate({{1, 2, 3}}, 1));
  EXPECT_EQ(one->getChunkCount(), 1);
  EXPECT_EQ(one->getPoint(0.5), TPointD(1, 2));
  std::unique_ptr<TStroke> dup(TStroke::interpolate({{1, 2, 3}, {1, 2, 3}, {1, 2, 4}, {5, 2, 1}, {5, 2, 1}}, 1));
  EXPECT_NEAR(dup->getLength(), 4, 1e-9);
  std::unique_ptr<TStroke> none(TStroke::interpolate({}, 1));
  EXPECT_EQ(none->getChunkCount(), 1);
  // Going back and forth on a line.
  std::unique_ptr<TStroke> back(TStroke::interpolate({{0, 0, 1}, {10, 0, 1}, {0, 0, 1}, {10, 0, 1}}, 0.1));
  EXPECT_NEAR(back->getLength(), 30, 1e-6);
}

TEST(TStroke, InterpolateKeepsCorners) {
  std::vector<TThickPoint> pts;
  for (int i = 0; i <= 50; ++i) pts.push_back(TThickPoint(i, 0, 1));
  for (int i = 1; i <= 50; ++i) pts.push_back(TThickPoint(50, i, 1));
  std::unique_ptr<TStroke> s(TStroke::interpolate(pts, 0.5, true));
  double w, d2;
  // The corner has to lie on the curve within 1e-6, although the error of 0.5 alone would allow it
  // to be cut off.
  s->getNearestW({50, 0}, w, d2);
  EXPECT_LT(d2, 1e-12);
  std::vector<int> corners;
  detectCorners(s.get(), 45, corners);
  EXPECT_EQ(corners.size(), 1u);
}

TEST(TStroke, ReduceControlPointsKeepsShapeAndCorners) {
  TStroke s = polyline({{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}, {20, 5}, {20, 10}, {20, 15}});
  std::vector<int> corners;
  detectCorners(&s, 20, corners);
  // Corners are given as chunk joints, not control points: joint 4 is the point (20, 0), which is
  // control point 8. Passing it on to the reduction keeps it fixed, so each straight run of
  // several chunks collapses into a single one.
  ASSERT_EQ(corners, std::vector<int>({4}));
  s.reduceControlPoints(0.1, corners);
  EXPECT_EQ(s.getChunkCount(), 2);
  EXPECT_EQ(s.getControlPoint(2).point(), TPointD(20, 0));
  EXPECT_NEAR(s.getLength(), 35, 1e-6);
  // A closed stroke stays closed.
  TStroke c = circleStroke({0, 0}, 10, 16);
  increaseControlPoints(c, TStrokePointDeformation({10, 0}, 100), 0.1);
  int before = c.getChunkCount();
  c.reduceControlPoints(0.05);
  EXPECT_LT(c.getChunkCount(), before);
  EXPECT_EQ(c.getControlPoint(0), c.getControlPoint(c.getControlPointCount() - 1));
}

TEST(TStrokeUtil, CircleIntersections) {
  TStroke line = polyline({{-10, 0}, {10, 0}});
  struct Case { TPointD c; double r; int count; } cases[] = {
      {{0, 0}, 5, 2},     // crosses twice
      {{0, 5}, 5, 2},     // tangent: reported twice
      {{0, 6}, 5, 0},     // misses
      {{0, 0}, 50, 0},    // contains the stroke
      {{10, 0}, 5, 1},    // around the end
  };
  for (auto c : cases) {
    std::vector<double> ws;
    // The count is of crossings with the circumference, not of overlap with the disc, so a stroke
    // lying inside gives 0. Around the end (10, 0) only x = 5 is on the stroke; x = 15 is past it.
    EXPECT_EQ(intersect(&line, c.c, c.r, ws), c.count) << c.c.x << "," << c.c.y << " r" << c.r;
    for (size_t i = 1; i < ws.size(); ++i) EXPECT_LE(ws[i - 1], ws[i]);
    for (double w : ws) EXPECT_NEAR(tdistance(line.getPoint(w), c.c), c.r, 1e-6);
  }
  std::vector<double> ws;
  intersect(&line, {0, 5}, 5, ws);
  ASSERT_EQ(ws.size(), 2u);
  EXPECT_NEAR(ws[0], 0.5, 1e-6);
  EXPECT_NEAR(ws[0], ws[1], 1e-9);
}

TEST(TStrokeUtil, SegmentIntersections) {
  TStroke s = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // A segment is a start point and a vector, not two end points: the first runs from (5, -5) to
  // (5, 15) and meets both horizontal legs, the second stops at (5, 7) before the upper one. The
  // last crosses just the right leg, as the stroke is open on the left.
  struct Case { TSegment seg; int count; } cases[] = {
      {TSegment({5, -5}, {0, 20}), 2},
      {TSegment({5, 5}, {0, 2}), 0},
      {TSegment({5, 5}, {0, 0}), 0},
      {TSegment(TConsts::napd, {1, 1}), 0},
      {TSegment({-5, 5}, {20, 0}), 1},
  };
  for (auto &c : cases) {
    std::vector<std::pair<double, double>> r;
    EXPECT_EQ(intersect(&s, c.seg, r), c.count);
    for (auto &p : r) EXPECT_NEAR(tdistance(s.getPoint(p.first), c.seg.getPoint(p.second)), 0, 1e-9);
  }
  std::vector<std::pair<double, double>> r;
  intersect(&s, TSegment({5, -5}, {0, 20}), r);
  EXPECT_NEAR(r[0].first, 1.0 / 6, 1e-9);
  EXPECT_NEAR(r[0].second, 0.25, 1e-9);
  EXPECT_NEAR(r[1].second, 0.75, 1e-9);
}

TEST(TStrokeDeformation, PointDeformationMovesOnlyNearby) {
  TStroke s = polyline({{0, 0}, {100, 0}});
  TStrokePointDeformation reach({50, 0}, 10);
  EXPECT_TRUE(increaseControlPoints(s, reach, 1));
  EXPECT_GT(s.getChunkCount(), 4);
  EXPECT_NEAR(s.getLength(), 100, 1e-9);
  // The ends lie 50 from the centre, well past the radius of 10, so they must not move at all,
  // while the middle rises by about the full 5.
  modifyControlPoints(s, TStrokePointDeformation({0, 5}, {50, 0}, 10));
  EXPECT_NEAR(s.getPoint(s.getW({50, 5})).y, 5, 0.5);
  EXPECT_EQ(s.getPoint(0).y, 0);
  EXPECT_EQ(s.getPoint(1).y, 0);
  TStroke far = polyline({{0, 50}, {100, 50}});
  EXPECT_FALSE(increaseControlPoints(far, reach, 1));
  EXPECT_EQ(far.getChunkCount(), 1);
}

TEST(TStrokeDeformation, BenderKeepsPieceEndsOnTheirNeighbours) {
  // Type 1 (end turns), type 0 (start turns), type 2 (both ends turn).
  TPointD pivot(0, 0);
  double a = 0.4;
  TRotation rot(a * 180 / M_PI);
  struct Case { double weightShare; int middle; bool startTurns, endTurns; } cases[] = {
      {1, 0, false, true}, {0, 0, true, false}, {0.5, 1, true, true}};
  for (auto c : cases) {
    TStroke piece = polyline({{10, 0}, {30, 10}, {50, 0}});
    double L = piece.getLength();
    increaseControlPoints(piece, TStrokeBenderDeformation(&piece, c.weightShare * L, L * 0.5), 0.5);
    // The ends are noted before the change, as the piece is modified in place. The length is
    // measured again so that the values passed in match the piece as it is after the insertion.
    TPointD start = piece.getPoint(0), end = piece.getPoint(1);
    L = piece.getLength();
    modifyControlPoints(piece, TStrokeBenderDeformation(&piece, pivot, a, c.weightShare * L, c.middle, L));
    EXPECT_NEAR(tdistance(piece.getPoint(0), c.startTurns ? rot * start : start), 0, 1e-6);
    EXPECT_NEAR(tdistance(piece.getPoint(1), c.endTurns ? rot * end : end), 0, 1e-6);
  }
}

TEST(TStrokeDeformation, ThicknessAndParam) {
  TStroke s = polyline({{0, 0}, {100, 0}}, 2);
  TStrokeThicknessDeformation prep(&s, 50, 20);
  increaseControlPoints(s, prep, 1);
  std::vector<double> d;
  // Offsets along the stroke from the centre of the change at length 50, negative before it. They
  // are taken after the insertion, one per control point, and stay valid for the three copies
  // because those have the same points.
  for (int i = 0; i < s.getControlPointCount(); ++i) d.push_back(s.getLengthAtControlPoint(i) - 50);
  TStroke thick = s;
  modifyControlPoints(thick, TStrokeThicknessDeformation(&thick, {0, 3}, 50, 20, 1), d);
  EXPECT_NEAR(thick.getThickPoint(0.5).thick, 5, 0.2);
  EXPECT_NEAR(thick.getThickPoint(0).thick, 2, 1e-12);
  TStroke thin = s;
  // Thinning scales rather than subtracts: at the centre -1 gives 2 * exp(-1), about 0.74, where
  // subtracting would give 1.
  reduceControlPointThickness(thin, TStrokeThicknessDeformation(&thin, {0, -1}, 50, 20, 1), d);
  EXPECT_NEAR(thin.getThickPoint(0.5).thick, 2 * std::exp(-1.0), 0.1);
  TStroke moved = s;
  modifyControlPoints(moved, TStrokeParamDeformation(&moved, {0, 4}, 50, 20), d);
  EXPECT_NEAR(moved.getPoint(0.5).y, 4, 0.2);
  EXPECT_EQ(moved.getPoint(0).y, 0);
}

TEST(TStroke, InterpolatedCurvesTurnSmoothlyAtJoints) {
  std::vector<TThickPoint> pts;
  for (int i = 0; i <= 300; ++i) {
    double a = i * 0.02;
    pts.push_back(TThickPoint(60 * std::cos(a), 60 * std::sin(a), 1));
  }
  std::unique_ptr<TStroke> s(TStroke::interpolate(pts, 0.5, true));
  // A single chunk has no joints, and the corner check below would then pass without testing
  // anything.
  ASSERT_GT(s->getChunkCount(), 1);
  std::vector<int> corners;
  detectCorners(s.get(), 5, corners);
  EXPECT_TRUE(corners.empty());
  for (const TThickPoint &p : pts) {
    double w, d2;
    s->getNearestW(p, w, d2);
    EXPECT_LE(std::sqrt(d2), 0.5 * 1.001);
  }
}
