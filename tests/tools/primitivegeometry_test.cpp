// Control points of the shape tool's strokes, drag boxes and the polyline
// gesture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "primitivegeometry.h"

using namespace PrimitiveGeometry;

namespace {

// Compares positions within 1e-9 but thickness exactly, since the shape functions are expected to
// hand the given thickness through unchanged rather than compute it.
void expectPoints(const std::vector<TThickPoint> &got, const std::vector<TPointD> &want, double thick,
                  const std::string &what) {
  // A failed size check returns from this helper, which keeps the loop from indexing past the end
  // of got; the calling test still goes on to its next statement.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
    EXPECT_EQ(got[i].thick, thick) << what << " point " << i;
  }
}

// Twice the signed area: positive for a counter-clockwise outline.
double signedArea(const std::vector<TThickPoint> &p) {
  double a = 0;
  // Sums the cross products of neighbouring points and adds no edge from the last point back to
  // the first, so the outline must end on a copy of its first point, as the circle and ellipse do.
  for (size_t i = 0; i + 1 < p.size(); ++i) a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  return a;
}

TEST(Shapes, RectangleRunsFromTheCursorCornerThroughEachSideMiddle) {
  struct Case {
    Box box;
    std::vector<TPointD> points;
  };
  // x1, y1 is the cursor corner, and the outline starts and ends there: dragging from (0,0) to
  // (4,2) starts at (4,2), the reverse drag at (0,0), and both run counter-clockwise. A box with a
  // side of 5e-9 or zero gives no points.
  std::vector<Case> cases = {
      {{0, 0, 4, 2}, {{4, 2}, {2, 2}, {0, 2}, {0, 1}, {0, 0}, {2, 0}, {4, 0}, {4, 1}, {4, 2}}},
      {{4, 2, 0, 0}, {{0, 0}, {2, 0}, {4, 0}, {4, 1}, {4, 2}, {2, 2}, {0, 2}, {0, 1}, {0, 0}}},
      {{5, 5, 6, 6}, {{6, 6}, {5.5, 6}, {5, 6}, {5, 5.5}, {5, 5}, {5.5, 5}, {6, 5}, {6, 5.5}, {6, 6}}},
      {{0, 0, 4, 5e-9}, {}},
      {{0, 0, 0, 4}, {}},
  };
  for (const Case &c : cases)
    expectPoints(rectanglePoints(c.box, 2.5), c.points, 2.5,
                 "box " + std::to_string(c.box.x1) + "," + std::to_string(c.box.y1));
}

TEST(Shapes, CircleHasSeventeenPointsCounterClockwiseFromFortyFiveDegrees) {
  // Unit circle: even entries lie on the circle 45 degrees apart, odd ones where the tangents at
  // their neighbours cross, hence 0.414, the tangent of 22.5 degrees. With a tolerance of 1e-9
  // these three-decimal values are part of what is checked: the exact 0.70710678 would be off by
  // about 0.0002 at radius 2.
  const double a[17][2] = {{0.707, 0.707}, {0.414, 1},   {0, 1},      {-0.414, 1},    {-0.707, 0.707},
                           {-1, 0.414},    {-1, 0},      {-1, -0.414}, {-0.707, -0.707}, {-0.414, -1},
                           {0, -1},        {0.414, -1},  {0.707, -0.707}, {1, -0.414}, {1, 0},
                           {1, 0.414},     {0.707, 0.707}};
  std::vector<TPointD> want;
  for (auto &p : a) want.push_back(TPointD(10 + 2 * p[0], -3 + 2 * p[1]));
  std::vector<TThickPoint> got = circlePoints(TPointD(10, -3), 2, 1);
  expectPoints(got, want, 1, "circle");
  // The ends must be identical, not merely close, for the outline to be closed.
  EXPECT_EQ(got.front(), got.back());
  EXPECT_GT(signedArea(got), 0);
  EXPECT_TRUE(circlePoints(TPointD(1, 1), 5e-9, 1).empty());
  EXPECT_TRUE(circlePoints(TPointD(1, 1), 0, 1).empty());
}

TEST(Shapes, EllipseStartsAtTheMiddleOfTheSideItWasDraggedTo) {
  // Fractions of the box's width and height, starting at the middle of the right side and going
  // counter-clockwise.
  const double u[17][2] = {{1, 0.5},        {1, 0.707},     {0.8535, 0.8535}, {0.707, 1}, {0.5, 1},
                           {0.293, 1},      {0.1465, 0.8535}, {0, 0.707},     {0, 0.5},   {0, 0.293},
                           {0.1465, 0.1465}, {0.293, 0},    {0.5, 0},         {0.707, 0}, {0.8535, 0.1465},
                           {1, 0.293},      {1, 0.5}};
  std::vector<TPointD> right, left;
  for (auto &p : u) {
    right.push_back(TPointD(2 + 4 * p[0], 1 + 2 * p[1]));
    // Mirroring x moves the start to the middle of the left side, here (2, 2), and reverses the
    // direction of travel, which is why the area is negative for a drag to the left.
    left.push_back(TPointD(2 + 4 * (1 - p[0]), 1 + 2 * p[1]));
  }
  std::vector<TThickPoint> toRight = ellipsePoints({2, 1, 6, 3}, 3);
  expectPoints(toRight, right, 3, "dragged right");
  EXPECT_GT(signedArea(toRight), 0);
  std::vector<TThickPoint> toLeft = ellipsePoints({6, 1, 2, 3}, 3);
  expectPoints(toLeft, left, 3, "dragged left");
  EXPECT_LT(signedArea(toLeft), 0);
  EXPECT_EQ(toLeft.front(), toLeft.back());
  // Swapping the two y values changes nothing: the horizontal direction of the drag alone picks
  // the starting side.
  expectPoints(ellipsePoints({6, 3, 2, 1}, 3), left, 3, "dragged down and left");
  EXPECT_TRUE(ellipsePoints({1, 1, 1 + 5e-9, 4}, 1).empty());
}

TEST(Shapes, PolylineHasEachVertexAndTheMidpointsBetween) {
  expectPoints(polylinePoints({}, 1), {}, 1, "none");
  expectPoints(polylinePoints({{1, 1}}, 1), {{1, 1}}, 1, "one");
  // Three vertices give 2 * 3 - 1 = 5 points, with (1, 0) halfway along the first side and (2, 2)
  // halfway along the second. A lone vertex stays a single point.
  expectPoints(polylinePoints({{0, 0}, {2, 0}, {2, 4}}, 1), {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 4}}, 1,
               "three");
}

TEST(Shapes, DragBoxWithShiftAndAlt) {
  struct Case {
    const char *what;
    TPointD point;
    bool shift, alt;
    Box box;
  };
  TPointD start(1, 1);
  // From (1, 1) to (4, 5) is 3 across and 4 up, a distance of 5. A square with that diagonal has
  // sides of 5 / sqrt(2), about 3.54.
  const double f = 5 / 1.4142135623730951;
  // Alt mirrors the cursor through the press point: 1 - 3 = -2 and 1 - 4 = -3. Shift keeps the
  // sign of the movement on both axes, so the lower left drag, also 5 long, gives 1 - f.
  std::vector<Case> cases = {
      {"plain", {4, 5}, false, false, {1, 1, 4, 5}},
      {"alt centres on the press", {4, 5}, false, true, {-2, -3, 4, 5}},
      {"shift squares with the cursor distance as diagonal", {4, 5}, true, false, {1, 1, 1 + f, 1 + f}},
      {"shift to the lower left", {-2, -3}, true, false, {1, 1, 1 - f, 1 - f}},
      {"shift and alt", {4, 5}, true, true, {1 - f, 1 - f, 1 + f, 1 + f}},
  };
  for (const Case &c : cases) {
    Box b = dragBox(start, c.point, c.shift, c.alt);
    EXPECT_NEAR(b.x0, c.box.x0, 1e-12) << c.what;
    EXPECT_NEAR(b.y0, c.box.y0, 1e-12) << c.what;
    EXPECT_NEAR(b.x1, c.box.x1, 1e-12) << c.what;
    EXPECT_NEAR(b.y1, c.box.y1, 1e-12) << c.what;
  }
}

TEST(Shapes, SnapTo45DegreesProjectsOnTheNearestDirection) {
  struct Case {
    TPointD to, want;
  };
  const double d = 0.7071067811865476;
  // The result is the projection on the chosen direction, not a rotation that keeps the length.
  // For (3, 3.2) the dot product with the diagonal is 6.2 * d, and multiplying by d again gives
  // 3.1 on both axes. The tie lies at 22.5 degrees, halfway between 0 and 45, and goes to 0.
  std::vector<Case> cases = {
      {{5, 1}, {5, 0}},
      {{3, 3.2}, {6.2 * d * d, 6.2 * d * d}},
      {{-0.1, 4}, {0, 4}},
      {{-3, -3}, {-6 * d * d, -6 * d * d}},
      {{0, 0}, {0, 0}},
      // A tie goes to the earlier direction.
      {{1, 0.41421356237309503}, {1, 0}},
  };
  for (const Case &c : cases) {
    TPointD got = snapTo45Degrees(TPointD(0, 0), c.to);
    EXPECT_NEAR(got.x, c.want.x, 1e-9) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(got.y, c.want.y, 1e-9) << c.to.x << "," << c.to.y;
  }
  // Directions are taken from the first argument, not from the origin: (10, 13) is straight above
  // (10, 10) and stays put.
  TPointD shifted = snapTo45Degrees(TPointD(10, 10), TPointD(10, 13));
  EXPECT_NEAR(shifted.x, 10, 1e-12);
  EXPECT_NEAR(shifted.y, 13, 1e-12);
}

// Records the lines a gesture hands over. The callback returns false when there is no image, which
// tells the gesture that nothing was stored. It captures this object, so a Commits has to outlive
// the gesture using it, and haveImage is read at the time of the commit.
struct Commits {
  std::vector<std::pair<std::vector<TPointD>, bool>> lines;
  bool haveImage = true;
  PolylineGesture::Commit commit() {
    return [this](const std::vector<TPointD> &v, bool closed) {
      if (!haveImage) return false;
      lines.push_back({v, closed});
      return true;
    };
  }
};

TEST(Polyline, ClicksAddVerticesAndAClickOnTheLastEndsTheLine) {
  Commits c;
  PolylineGesture g(c.commit());
  const double px2 = 1;  // one world unit a pixel
  g.press({0, 0}, false, true, px2);
  g.press({10, 0}, false, true, px2);
  // From (10, 0) the movement is (10, 3), nearest to the horizontal, so the vertex lands on (20,
  // 0).
  g.press({20, 3}, true, true, px2);  // snapped onto the horizontal
  EXPECT_EQ(g.getVertices().back(), TPointD(20, 0));
  // The click is about 2.2 units from (20, 0), so it ends the line without adding a vertex: three
  // are committed, as an open line.
  g.press({22, 1}, false, true, px2);  // within 5 pixels of the last
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_EQ(c.lines[0].first.size(), 3u);
  EXPECT_FALSE(c.lines[0].second);
  EXPECT_TRUE(g.getVertices().empty());
  EXPECT_FALSE(g.isActive());
}

TEST(Polyline, HoveringOnTheFirstVertexClosesTheLineThroughACopyOfIt) {
  Commits c;
  PolylineGesture g(c.commit());
  for (TPointD p : {TPointD(0, 0), TPointD(20, 0), TPointD(20, 20)}) g.press(p, false, true, 1);
  // (3, 2) is about 3.6 from the first vertex, close enough to close, and the current point jumps
  // onto that vertex. At (6, 0) the distance is 6 and closing is dropped.
  g.move({3, 2}, false, 1);
  EXPECT_TRUE(g.isClosing());
  EXPECT_EQ(g.getCurrentPoint(), TPointD(0, 0));
  g.move({6, 0}, false, 1);
  EXPECT_FALSE(g.isClosing());
  // Closing has to be switched on again by a move before the press below can close the line.
  g.move({1, 1}, false, 1);
  g.press({1, 1}, false, true, 1);
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_TRUE(c.lines[0].second);
  // The last entry is the first vertex itself, not the clicked (1, 1), so the ends meet exactly.
  EXPECT_EQ(c.lines[0].first, (std::vector<TPointD>{{0, 0}, {20, 0}, {20, 20}, {0, 0}}));
  EXPECT_FALSE(g.isClosing());
}

TEST(Polyline, RightPressWhileClosingThenAClickStartsANewLine) {
  Commits c;
  PolylineGesture g(c.commit());
  g.press({0, 0}, false, true, 1);
  g.press({20, 0}, false, true, 1);
  g.move({1, 0}, false, 1);
  ASSERT_TRUE(g.isClosing());
  // A right press ends the line open even while closing is showing, and must reset that state
  // along with the vertices; otherwise the next press would try to close a line that has no first
  // vertex.
  g.rightPress();
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_FALSE(c.lines[0].second);
  EXPECT_FALSE(g.isClosing());
  g.press({50, 50}, false, true, 1);  // read the first vertex of an empty list before
  EXPECT_EQ(g.getVertices(), (std::vector<TPointD>{{50, 50}}));
  EXPECT_EQ(c.lines.size(), 1u);
}

TEST(Polyline, WithoutADrawingTheVerticesStayAndActivationDiscardsThem) {
  Commits c;
  c.haveImage = false;
  PolylineGesture g(c.commit());
  g.press({0, 0}, false, true, 1);
  g.press({20, 0}, false, true, 1);
  // The commit returns false here, so the gesture keeps both vertices instead of losing the
  // unfinished line.
  g.rightPress();
  EXPECT_EQ(g.getVertices().size(), 2u);
  g.press({40, 0}, false, false, 1);  // refused by the style check
  EXPECT_EQ(g.getVertices().size(), 2u);
  g.activate();
  EXPECT_TRUE(g.getVertices().empty());
  g.rightPress();  // nothing to end
  EXPECT_TRUE(c.lines.empty());
}

}  // namespace
