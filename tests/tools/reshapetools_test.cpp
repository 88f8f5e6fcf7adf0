// The smoother, thickness, stroke point and magnet tools: their limits,
// the cuts around the changed stretch, closed strokes, one undo step per
// gesture and gestures whose drawing changes under them.
#include <gtest/gtest.h>

#include <cmath>

#include "edittest.h"
#include "magnettool.h"
#include "reshapeutils.h"
#include "smoothertool.h"
#include "strokepointtool.h"
#include "thicknesstool.h"
#include "tstroke.h"
#include "tstrokeutil.h"

using namespace tooltest;
using namespace edittest;

namespace {

// n chunks along a straight line.
TStroke *line(TPointD a, TPointD b, int chunks = 10, double thick = 2) {
  std::vector<TThickPoint> cps;
  for (int i = 0; i <= 2 * chunks; ++i) cps.push_back(TThickPoint(a + (i / (2.0 * chunks)) * (b - a), thick));
  return new TStroke(cps);
}

// A closed octagon-like loop of radius r about c, its start at angle 0.
TStroke *loop(TPointD c, double r, int chunks = 16) {
  std::vector<TThickPoint> cps;
  for (int i = 0; i <= 2 * chunks; ++i) {
    // i runs to 2 * chunks, a full turn, so the last point repeats the first up to rounding, the
    // form expectClosedEnds looks for after a gesture.
    double a = M_PI * i / chunks;
    cps.push_back(TThickPoint(c.x + r * std::cos(a), c.y + r * std::sin(a), 1));
  }
  TStroke *s = new TStroke(cps);
  s->setSelfLoop(true);
  return s;
}

// A zig-zag from x = -100 to 100, teeth of height h, straight chunks.
TStroke *zigzag(double h, int teeth = 10) {
  std::vector<TThickPoint> cps;
  // Even points lie on y = 0 and odd ones at h. 20 teeth give 41 points 5 apart, 10 teeth 21
  // points 10 apart.
  for (int i = 0; i <= 2 * teeth; ++i) cps.push_back(TThickPoint(-100 + 200.0 * i / (2 * teeth), i % 2 ? h : 0, 1));
  return new TStroke(cps);
}

// The count is compared first so that the index is valid in both. The squared distance 1e-18
// allows 1e-9 in position, the same as for thickness.
bool samePoints(const TStroke *a, const std::vector<TThickPoint> &b) {
  if (a->getControlPointCount() != int(b.size())) return false;
  for (int i = 0; i < a->getControlPointCount(); ++i)
    if (tdistance2(a->getControlPoint(i), b[i]) > 1e-18 ||
        std::abs(a->getControlPoint(i).thick - b[i].thick) > 1e-9)
      return false;
  return true;
}

// Returns false when there is nothing left to undo. The tests use a second call to show that a
// gesture left one step, or a first call to show that it left none.
bool undo() { return TUndoManager::manager()->undo(); }

// A loop keeps its closing point twice, as first and last control point, so an edit on one side of
// it must reach the other in position and thickness. The squared limit 1e-12 allows 1e-6.
void expectClosedEnds(const TStroke *s) {
  EXPECT_TRUE(s->isSelfLoop());
  const TThickPoint &a = s->getControlPoint(0), &b = s->getControlPoint(s->getControlPointCount() - 1);
  EXPECT_LT(tdistance2(a, b), 1e-12);
  EXPECT_NEAR(a.thick, b.thick, 1e-9);
}

// Shared by the tool tests. select() has to run before press, move and release, which use m_tool
// unchecked, and before the image is fetched, since it makes a new scene.
template <class Tool>
class ReshapeTest : public ::testing::Test {
protected:
  Tool *select(const std::string &name) {
    makeScene(2);
    Tool *tool = selectTool<Tool>(name, &m_viewer);
    // An ASSERT can only return from a void function, so the null case is checked again and
    // returned by hand.
    EXPECT_NE(tool, nullptr);
    if (!tool) return nullptr;
    tool->onActivate();
    tool->onEnter();
    // With a pixel size of 1 the tools' limits in pixels are the same numbers in world units.
    tool->setPixelSize(1);
    m_tool = tool;
    return tool;
  }
  void press(const TPointD &p) { m_tool->leftButtonDown(p, pressure(255)); }
  void move(const TPointD &p) { m_tool->leftButtonDrag(p, pressure(255)); }
  void release(const TPointD &p) { m_tool->leftButtonUp(p, pressure(255)); }
  // points must not be empty. One point gives a press and release without a drag; two equal points
  // give a drag of no length.
  void gesture(const std::vector<TPointD> &points) {
    press(points.front());
    for (size_t i = 1; i < points.size(); ++i) move(points[i]);
    release(points.back());
  }
  FakeViewer m_viewer;
  Tool *m_tool = nullptr;
};

}  // namespace

// --- shared ------------------------------------------------------------------

TEST(ReshapeUtils, CutsAroundAWindow) {
  std::unique_ptr<TStroke> open(line(TPointD(0, 0), TPointD(400, 0))), closed(loop(TPointD(), 100));
  double L = closed->getLength(0, 1);
  struct Case {
    const char *name;
    const TStroke *stroke;
    double centre, reach;
    bool whole, second, startSide;
    size_t pieces;
  } cases[] = {
      {"open, covered", open.get(), 200, 250, true, false, false, 0},
      {"closed, longer than the loop", closed.get(), 10, L * 0.6, true, false, false, 0},
      {"open, inside", open.get(), 200, 50, false, false, false, 3},
      {"open, at the start", open.get(), 20, 50, false, false, false, 2},
      {"open, at the end", open.get(), 390, 50, false, false, false, 2},
      {"closed, inside", closed.get(), L / 2, 50, false, false, false, 3},
      {"closed, across the start from before it", closed.get(), 20, 50, false, true, true, 3},
      {"closed, across the start from after it", closed.get(), L - 20, 50, false, true, false, 3},
  };
  // The window runs from centre - reach to centre + reach, in length along the stroke. On the open
  // one -50 to 450 covers everything, 150 to 250 leaves a piece on both sides, and -30 to 70 is
  // clipped at 0 and leaves only one. On the loop -30 to 70 goes past the start, so the window
  // itself is two pieces, 0 to 70 and the last 30 units, with the rest as the third.
  for (const Case &c : cases) {
    ReshapeUtils::Cut cut = ReshapeUtils::cutAround(*c.stroke, c.centre, c.reach);
    ASSERT_NE(cut.first, nullptr) << c.name;
    EXPECT_EQ(cut.isWhole(), c.whole) << c.name;
    EXPECT_EQ(cut.second != nullptr, c.second) << c.name;
    EXPECT_EQ(cut.startSide, c.startSide) << c.name;
    EXPECT_EQ(cut.pieces.size(), c.pieces) << c.name;
    // The centre lies where the window's centre is, on the piece holding it.
    const TStroke *holder = c.second && !c.startSide ? cut.second : cut.first;
    // When the window spans the start, startSide tells which of its two pieces has the centre:
    // first if set, second if not. The centre is measured from the beginning of that piece.
    double at = c.second && !c.startSide ? cut.centreSecond : cut.centreFirst;
    TPointD expected = c.stroke->getPoint(c.stroke->getParameterAtLength(c.centre));
    EXPECT_LT(tdistance(holder->getPoint(holder->getParameterAtLength(at)), expected), 0.5) << c.name;
    if (!c.whole) {
      // Joined again, the pieces give the stroke back.
      TStroke joined(*c.stroke);
      ReshapeUtils::putBack(&joined, cut.pieceList());
      EXPECT_NEAR(joined.getLength(0, 1), c.stroke->getLength(0, 1), 0.5) << c.name;
      EXPECT_EQ(joined.isSelfLoop(), c.stroke->isSelfLoop()) << c.name;
      EXPECT_EQ(joined.getId(), c.stroke->getId()) << c.name;
    }
  }
}

TEST(ReshapeUtils, StretchPreviewWrapsAcrossTheStartOfALoop) {
  std::unique_ptr<TStroke> closed(loop(TPointD(), 100));
  // 20 units each side of the start: every point lies near it.
  std::vector<TPointD> points = ReshapeUtils::stretchPoints(*closed, 0, 20, 1);
  ASSERT_GT(points.size(), 10u);
  for (const TPointD &p : points) EXPECT_LT(tdistance(p, TPointD(100, 0)), 21);
  // 20 units along a radius of 100 is 0.2 radians, about (98, 20), hence the offset of (-2, 20).
  // The list begins before the start point, at negative y, and runs through it.
  EXPECT_LT(tdistance(points.front(), TPointD(100, 0) + TPointD(-2, -20)), 3);
  EXPECT_LT(tdistance(points.back(), TPointD(100, 0) + TPointD(-2, 20)), 3);
  // An open stroke is clamped at its start.
  std::unique_ptr<TStroke> open(line(TPointD(0, 0), TPointD(400, 0)));
  points = ReshapeUtils::stretchPoints(*open, 10, 50, 1);
  EXPECT_NEAR(points.front().x, 0, 1e-6);
  EXPECT_NEAR(points.back().x, 60, 1e-6);
  for (size_t i = 1; i < points.size(); ++i) EXPECT_LE(points[i].x - points[i - 1].x, 1.5);
}

// --- smoother ----------------------------------------------------------------

TEST(SmootherMath, RangeGrowthAndRounding) {
  struct Case {
    const char *name;
    // Indices of control points, 21 in all. On a closed stroke lo greater than hi is a range
    // running across the start, as 18 to 3; 21 and -1 stand for no range yet.
    int lo, hi, a, b;
    bool closed;
    int direction, lo2, hi2;
  } cases[] = {
      {"open", 4, 8, 2, 6, false, 1, 2, 8},
      {"closed, first growth", 21, -1, 18, 3, true, 1, 18, 3},
      {"closed, b out past hi", 4, 8, 6, 12, true, 1, 4, 12},
      {"closed, a out before lo", 4, 8, 2, 6, true, -1, 2, 8},
      {"closed, both inside", 4, 12, 6, 8, true, 1, 4, 12},
      {"closed, across the start, b out", 18, 2, 1, 5, true, 1, 18, 5},
      {"closed, both outside, forward", 4, 8, 12, 16, true, 1, 4, 16},
      {"closed, both outside, back", 4, 8, 12, 16, true, -1, 12, 8},
      {"closed, both outside, still", 4, 8, 12, 16, true, 0, 4, 8},
  };
  for (const Case &c : cases) {
    int lo = c.lo, hi = c.hi;
    // Works in place, hence the copies of the row. With 12 to 16 lying wholly outside 4 to 8, the
    // direction decides: forward gives 4 to 16, back gives 12 round the start to 8, and no
    // direction leaves the range alone.
    SmootherMath::growRange(lo, hi, c.a, c.b, c.closed, 21, c.direction);
    EXPECT_EQ(lo, c.lo2) << c.name;
    EXPECT_EQ(hi, c.hi2) << c.name;
  }
  struct Round {
    int lo, hi, lo2, hi2;
  } rounds[] = {{3, 7, 2, 8}, {4, 8, 4, 8}, {5, 6, 4, 6}, {0, 1, 0, 2}};
  // Chunks begin and end at even control points, so lo goes down and hi goes up to an even index:
  // 3 to 7 becomes 2 to 8, and 4 to 8 stays.
  for (const Round &r : rounds) {
    int lo = r.lo, hi = r.hi;
    SmootherMath::roundRange(lo, hi);
    EXPECT_EQ(lo, r.lo2) << r.lo << "," << r.hi;
    EXPECT_EQ(hi, r.hi2) << r.lo << "," << r.hi;
  }
}

using SmootherToolTest = ReshapeTest<SmootherTool>;

TEST_F(SmootherToolTest, StepsAreLimitedAndMoveEightPercent) {
  select("T_Smoother");
  EXPECT_EQ(m_tool->getCursorId(), 14);
  TVectorImageP image = currentVectorImage();
  image->addStroke(zigzag(10, 20));  // 40 chunks, control points 5 apart
  TStroke *s = image->getStroke(0);
  std::vector<TThickPoint> before = s->getControlPoints();
  press(TPointD(-50, 0));
  EXPECT_TRUE(m_tool->isDragging());
  // Under 10 pixels along the stroke: nothing.
  move(TPointD(-44, 0));
  EXPECT_TRUE(samePoints(s, before));
  EXPECT_EQ(m_tool->getRange().second, -1);
  // 30 units along: the control points between the span's ends move 8 %
  // of the way to the chord.
  move(TPointD(-20, 0));
  EXPECT_FALSE(samePoints(s, before));
  auto [lo, hi] = m_tool->getRange();
  // At least one control point must lie between the ends, or the loop below would check nothing.
  EXPECT_GE(hi - lo, 2);
  TPointD pa = before[lo], pb = before[hi];
  for (int i = lo + 1; i < hi; ++i) {
    // The target is placed by index, not by length: for i halfway between lo and hi it is the
    // chord's middle. A point 10 away from its target ends 9.2 away.
    double t = double(i - lo) / (hi - lo);
    TPointD target = pa + t * (pb - pa);
    TPointD expected = 0.92 * TPointD(before[i]) + 0.08 * target;
    EXPECT_LT(tdistance(s->getControlPoint(i), expected), 1e-6) << i;
  }
  for (int i = 0; i < lo; ++i) EXPECT_EQ(TPointD(s->getControlPoint(i)), TPointD(before[i]));
  release(TPointD(-20, 0));
  EXPECT_FALSE(m_tool->hasPendingUndo());
  EXPECT_TRUE(undo());
  EXPECT_TRUE(samePoints(image->getStroke(0), before));
  EXPECT_FALSE(undo());
}

TEST_F(SmootherToolTest, ArcFarLongerThanTheMoveOnlyMovesTheReference) {
  select("T_Smoother");
  TVectorImageP image = currentVectorImage();
  // A hairpin: out along y = 0, back along y = 15.
  image->addStroke(new TStroke({TThickPoint(0, 0, 1), TThickPoint(50, 0, 1), TThickPoint(100, 0, 1),
                                TThickPoint(110, 7.5, 1), TThickPoint(100, 15, 1), TThickPoint(50, 15, 1),
                                TThickPoint(0, 15, 1)}));
  std::vector<TThickPoint> before = image->getStroke(0)->getControlPoints();
  // The two places are 15 apart, past the 10 pixel minimum, but more than 200 apart along the
  // stroke. That gap, not a short move, is why nothing changes.
  gesture({TPointD(0, 0), TPointD(0, 15)});
  EXPECT_TRUE(samePoints(image->getStroke(0), before));
  EXPECT_FALSE(undo());
}

TEST_F(SmootherToolTest, ReleaseSimplifiesKeepingCornersAndAClickRecordsNothing) {
  select("T_Smoother");
  TVectorImageP image = currentVectorImage();
  // A wavy line of many control points with one right-angle corner.
  std::vector<TThickPoint> cps;
  for (int i = 0; i <= 40; ++i) cps.push_back(TThickPoint(-100 + 2.5 * i, 0.6 * std::sin(i * 0.7), 1));
  for (int i = 1; i <= 40; ++i) cps.push_back(TThickPoint(0, -2.5 * i, 1));
  image->addStroke(new TStroke(cps));
  TStroke *s = image->getStroke(0);
  gesture({TPointD(0, 0), TPointD(0, 0)});
  EXPECT_FALSE(undo());
  int count = s->getControlPointCount();
  // Six rounds between -95 and -5 make 60 points, each move 10 or 20 units long. The rub stops 5
  // units short of the corner.
  std::vector<TPointD> rub;
  for (int k = 0; k < 6; ++k)
    for (double x : {-95, -75, -55, -35, -15, -5, -25, -45, -65, -85}) rub.push_back(TPointD(x, 0));
  gesture(rub);
  EXPECT_LT(s->getControlPointCount(), count);
  // The right-angle corner next to the rubbed part is kept.
  EXPECT_LT(tdistance(s->getPoint(s->getW(TPointD(0, 0))), TPointD(0, 0)), 1);
  std::vector<int> corners;
  detectCorners(s, 45, corners);
  EXPECT_FALSE(corners.empty());
  EXPECT_TRUE(undo());
  EXPECT_EQ(image->getStroke(0)->getControlPointCount(), count);
}

TEST_F(SmootherToolTest, RubFromTheStartOfALoopEndsAndStaysClosed) {
  select("T_Smoother");
  TVectorImageP image = currentVectorImage();
  image->addStroke(loop(TPointD(), 60, 24));
  TStroke *s = image->getStroke(0);
  int count = s->getControlPointCount();
  // From exactly the start point, both ways across it.
  gesture({TPointD(60, 0), TPointD(55, 25), TPointD(60, 0), TPointD(55, -25), TPointD(60, 0), TPointD(55, 25)});
  expectClosedEnds(s);
  EXPECT_LE(s->getControlPointCount(), count);
  EXPECT_TRUE(undo());
}

// --- thickness ---------------------------------------------------------------

TEST(ThicknessMath, AmountRadiusAndSlope) {
  // The same drag counts for less downwards. The tool test below shows the two uses: 30 up adds
  // 0.999 to a thickness of 2, while 30 down multiplies it by exp(-0.15), giving about 1.72.
  EXPECT_NEAR(ThicknessMath::amount(30), 0.999, 1e-12);
  EXPECT_NEAR(ThicknessMath::amount(-30), -0.15, 1e-12);
  struct Case {
    double v, length, radius;
  } cases[] = {{5, 300, 35}, {1, 300, 35}, {20, 300, 140}, {100, 1000, 1000}, {100, 300, 700}};
  // Settings 1 and 5 both give 35, the floor; above it the radius is 7 per unit, so 20 gives 140.
  // At 100 the stroke's length counts too: 1000 long gives 1000, but 300 long still gives 700.
  for (const Case &c : cases) EXPECT_NEAR(ThicknessMath::radius(c.v, c.length), c.radius, 0.05) << c.v;
  // Change over length on the two sides of the centre: in the second row (5 - 1) / 10 and (5 - 3)
  // / 5 both give 0.4. A side of length 0 is left out, so the third row is (5 - 1) / 20.
  EXPECT_NEAR(ThicknessMath::slope(1, 3, 1, 10, 10), 0.2, 1e-12);
  EXPECT_NEAR(ThicknessMath::slope(1, 5, 3, 10, 5), 0.4, 1e-12);
  EXPECT_NEAR(ThicknessMath::slope(1, 5, 1, 0, 20), 0.2, 1e-12);
}

using ThicknessToolTest = ReshapeTest<ModifyThicknessTool>;

TEST_F(ThicknessToolTest, DragUpThickensTheCentreAndDownThinsIt) {
  select("T_ModifyThickness");
  m_tool->strength().setValue(20);
  EXPECT_EQ(m_tool->getCursorId(), 20);
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(TPointD(-300, 0), TPointD(300, 0), 30, 2));
  image->getStroke(0)->setStyle(3);
  TStroke *s = image->getStroke(0);
  auto thickAt = [&](double x) { return s->getThickPoint(s->getW(TPointD(x, 0))).thick; };
  press(TPointD(0, 0));
  EXPECT_NEAR(m_tool->getRadius(), 140, 0.1);
  EXPECT_EQ(s->getStyle(), 0);  // drawn by the tool meanwhile
  move(TPointD(0, 2));          // under 3 pixels: nothing
  EXPECT_NEAR(m_tool->getWork()->getThickPoint(0.5).thick, 2, 1e-9);
  move(TPointD(0, 30));
  release(TPointD(0, 30));
  EXPECT_EQ(s->getStyle(), 3);
  EXPECT_NEAR(thickAt(0), 2.999, 0.05);
  EXPECT_NEAR(thickAt(-250), 2, 1e-6);
  EXPECT_NEAR(thickAt(250), 2, 1e-6);
  EXPECT_TRUE(undo());
  EXPECT_NEAR(image->getStroke(0)->getThickPoint(0.5).thick, 2, 1e-9);

  // The undo has put the thickness back to 2, so this starts from the same shape and not from
  // 2.999.
  gesture({TPointD(0, 0), TPointD(0, -30)});
  EXPECT_NEAR(thickAt(0), 2 * std::exp(-0.15), 0.05);
  EXPECT_NEAR(thickAt(-250), 2, 1e-6);
  EXPECT_EQ(s->getStyle(), 3);
}

TEST_F(ThicknessToolTest, SteepChangesAreScaledToTheSlopeLimit) {
  select("T_ModifyThickness");
  m_tool->strength().setValue(5);  // radius 35
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(TPointD(-300, 0), TPointD(300, 0), 30, 2));
  TStroke *s = image->getStroke(0);
  gesture({TPointD(0, 0), TPointD(0, 300)});  // amount 10 unlimited
  double centre = s->getThickPoint(s->getW(TPointD(0, 0))).thick;
  // With a slope limit of 0.2 over a radius of 35 the centre may gain 7, reaching 9, instead of
  // the 10 asked for; 0.3 is tolerance. The lower bound shows that the change is scaled down and
  // not dropped.
  EXPECT_GT(centre, 2 + 5);
  EXPECT_LE(centre, 2 + 0.2 * 35 + 0.3);
}

TEST_F(ThicknessToolTest, ClickAndDeactivationLeaveShapeAndStyle) {
  select("T_ModifyThickness");
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(TPointD(-300, 0), TPointD(300, 0), 30, 2));
  image->getStroke(0)->setStyle(5);
  TStroke *s = image->getStroke(0);
  std::vector<TThickPoint> before = s->getControlPoints();
  gesture({TPointD(0, 0), TPointD(0.5, 0.5)});
  EXPECT_TRUE(samePoints(s, before));
  EXPECT_EQ(s->getStyle(), 5);
  EXPECT_FALSE(undo());
  press(TPointD(0, 0));
  move(TPointD(0, 40));
  // Choosing another tool mid-drag has to give up the gesture: the stroke's own style goes back
  // and no undo step appears.
  TToolManager::instance()->setCurrentTool("T_Smoother");
  EXPECT_FALSE(m_tool->isDragging());
  EXPECT_TRUE(samePoints(s, before));
  EXPECT_EQ(s->getStyle(), 5);
  EXPECT_FALSE(undo());
}

TEST_F(ThicknessToolTest, StretchAcrossTheStartOfALoopComesBackClosed) {
  select("T_ModifyThickness");
  TVectorImageP image = currentVectorImage();
  image->addStroke(loop(TPointD(), 200, 24));  // length about 1257
  TStroke *s = image->getStroke(0);
  // About 10 units from the start along the loop, so the stretch runs across it and the cut has a
  // second piece.
  press(TPointD(200, 10));
  EXPECT_NE(m_tool->getCut().second, nullptr);
  move(TPointD(200, 40));
  release(TPointD(200, 40));
  expectClosedEnds(s);
  EXPECT_GT(s->getThickPoint(s->getW(TPointD(200, 10))).thick, 1.5);
  EXPECT_NEAR(s->getThickPoint(s->getW(TPointD(-200, 0))).thick, 1, 1e-6);
}

// --- stroke point ------------------------------------------------------------

using StrokePointToolTest = ReshapeTest<ModifyStrokeTool>;

TEST_F(StrokePointToolTest, ReachAndTheFiveCuts) {
  // Five units per setting: 20 gives 100 and 100 gives 500. At 100 a stroke longer than that is
  // reached over its full length, hence 800.
  EXPECT_NEAR(StrokePointMath::grabReach(20, 300), 100, 1e-9);
  EXPECT_NEAR(StrokePointMath::grabReach(100, 300), 500, 1e-9);
  EXPECT_NEAR(StrokePointMath::grabReach(100, 800), 800, 1e-9);
  EXPECT_NEAR(ReshapeUtils::previewReach(20, 300), 0.99968 * 100 + 0.00032 * 0.2 * 300, 1e-9);
  struct Case {
    const char *name;
    bool closed;
    double grabX, grabY;
    bool whole, second;
  } cases[] = {
      {"closed, shorter than twice the reach", true, 30, 0, true, false},
      {"open, covered", false, 0, 0, true, false},
      {"open, inside", false, 0, 0, false, false},
      {"closed, before the start", true, 200, 20, false, true},
      {"closed, after the start", true, 200, -20, false, true},
  };
  // At setting 20 the reach is 100. The loop of radius 30 is about 188 long, less than twice that,
  // so it is taken whole; the 600 long line is cut at 100 on both sides of the press. At setting
  // 100, where the reach is at least 500, the line is covered.
  for (const Case &c : cases) {
    select("T_ModifyStroke");
    EXPECT_EQ(m_tool->getCursorId(), 19);
    TVectorImageP image = currentVectorImage();
    std::string name = c.name;
    // The row's name picks the radius here and the setting below, so renaming a row can change
    // what it tests.
    TStroke *stroke = c.closed ? loop(TPointD(), name.find("shorter") != std::string::npos ? 30 : 200, 24)
                               : line(TPointD(-300, 0), TPointD(300, 0), 30, 1);
    m_tool->pinch().setValue(name == "open, covered" ? 100 : 20);
    stroke->setStyle(4);
    image->addStroke(stroke);
    TStroke *s = image->getStroke(0);
    int id = s->getId();
    TPointD grab(c.grabX, c.grabY);
    // The press need not be exactly on the stroke: (200, 20) is about 201 from the loop's centre.
    // What must follow the drag is the nearest point on the stroke.
    TPointD on = s->getPoint(s->getW(grab));
    TPointD start = s->getControlPoint(0), end = s->getControlPoint(s->getControlPointCount() - 1);
    press(grab);
    EXPECT_EQ(m_tool->getCut().isWhole(), c.whole) << c.name;
    EXPECT_EQ(m_tool->getCut().second != nullptr, c.second) << c.name;
    move(grab + TPointD(20, 20));
    move(grab + TPointD(0, 40));
    release(grab + TPointD(0, 40));
    // The grabbed point followed the drag.
    EXPECT_LT(tdistance(s->getPoint(s->getW(on + TPointD(0, 40))), on + TPointD(0, 40)), 1.5) << c.name;
    EXPECT_EQ(s->getId(), id) << c.name;
    EXPECT_EQ(s->getStyle(), 4) << c.name;
    if (c.closed)
      expectClosedEnds(s);
    else if (!c.whole) {
      EXPECT_LT(tdistance(s->getControlPoint(0), start), 1e-6) << c.name;
      EXPECT_LT(tdistance(s->getControlPoint(s->getControlPointCount() - 1), end), 1e-6) << c.name;
    }
    EXPECT_TRUE(undo()) << c.name;
    EXPECT_LT(tdistance(image->getStroke(0)->getPoint(image->getStroke(0)->getW(on)), on), 1e-3) << c.name;
    EXPECT_FALSE(undo()) << c.name;
  }
}

TEST_F(StrokePointToolTest, ClickAndPointStrokesRecordNothing) {
  select("T_ModifyStroke");
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(TPointD(-100, 0), TPointD(100, 0)));
  image->addStroke(new TStroke({TThickPoint(50, 50, 1)}));  // a point
  std::vector<TThickPoint> before = image->getStroke(0)->getControlPoints();
  gesture({TPointD(0, 0), TPointD(0.5, 0)});
  EXPECT_TRUE(samePoints(image->getStroke(0), before));
  // A stroke of one control point has no length to bend, so the drag leaves it where it is.
  gesture({TPointD(50, 50), TPointD(80, 80)});
  EXPECT_EQ(TPointD(image->getStroke(1)->getControlPoint(0)), TPointD(50, 50));
  EXPECT_FALSE(undo());
}

// --- magnet ------------------------------------------------------------------

using MagnetToolTest = ReshapeTest<WarpTool>;

TEST_F(MagnetToolTest, RadiusFromTheOptionAtActivation) {
  // These values lie on (10 + v) / 1.1, so 20 gives 30 / 1.1 = 27.2727.
  EXPECT_NEAR(MagnetMath::radius(0), 9.0909, 1e-4);
  EXPECT_NEAR(MagnetMath::radius(20), 27.2727, 1e-4);
  EXPECT_NEAR(MagnetMath::radius(100), 100, 1e-12);
  makeScene(1);
  auto *tool = selectTool<WarpTool>("T_Warp", &m_viewer);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->getCursorId(), 16);
  // Chosen with the pointer inside: no enter, yet a radius.
  tool->onActivate();
  EXPECT_NEAR(tool->getRadius(), 27.2727, 1e-4);
  tool->onLeave();
  // No enter follows the change of setting, yet the gesture must work with the new radius of 100.
  tool->magnet().setValue(100);
  m_tool = tool;
  currentVectorImage()->addStroke(line(TPointD(-200, 0), TPointD(200, 0)));
  gesture({TPointD(0, 0), TPointD(0, 20)});
  EXPECT_NEAR(tool->getRadius(), 100, 1e-12);
  EXPECT_GT(currentVectorImage()->getStroke(0)->getPoint(0.5).y, 5);
  EXPECT_TRUE(undo());
}

TEST_F(MagnetToolTest, WholeAndCutStrokesMoveInsideTheCircleKeepingStyles) {
  select("T_Warp");
  m_tool->magnet().setValue(20);
  TVectorImageP image = currentVectorImage();
  // The circle has a radius of 27.27 about (0, 0). Stroke 0 crosses it, stroke 1 stays within
  // about 11 of its centre, stroke 2 is 100 away, and the loop reaches from the centre to x = -40,
  // outside. So two strokes are split and one is taken whole.
  image->addStroke(line(TPointD(-200, 0), TPointD(200, 0), 20, 1));  // crosses
  image->addStroke(line(TPointD(-5, 10), TPointD(5, 10), 2, 1));      // inside
  image->addStroke(line(TPointD(-200, 100), TPointD(200, 100), 20, 1));  // far
  image->addStroke(loop(TPointD(-20, 0), 20, 12));  // closed, its start at (0, 0)
  for (int i = 0; i < 4; ++i) image->getStroke(i)->setStyle(2 + i);
  std::vector<TThickPoint> far = image->getStroke(2)->getControlPoints();
  std::vector<TThickPoint> inside = image->getStroke(1)->getControlPoints();
  m_tool->leftButtonDown(TPointD(0, 0), pressure(255));
  ASSERT_EQ(m_tool->getSplits().size(), 2u);
  ASSERT_EQ(m_tool->getWholeStrokes().size(), 1u);
  EXPECT_EQ(m_tool->getWholeStrokes()[0], image->getStroke(1));
  // The pull works on more control points than the stroke had.
  EXPECT_GT(image->getStroke(1)->getControlPointCount(), int(inside.size()));
  // The loop starts inside: its first and last pieces are inside.
  const MagnetSplit &loopSplit = m_tool->getSplits()[1];
  ASSERT_EQ(loopSplit.m_inside.size(), 2u);
  // m_inside holds plain pointers to pieces that m_pieces owns, so front and back can be compared
  // by address.
  EXPECT_EQ(loopSplit.m_inside.front(), loopSplit.m_pieces.front().get());
  EXPECT_EQ(loopSplit.m_inside.back(), loopSplit.m_pieces.back().get());
  move(TPointD(0, 5));
  move(TPointD(0, 10));
  release(TPointD(0, 10));
  TStroke *crossing = image->getStroke(0);
  EXPECT_GT(crossing->getPoint(crossing->getW(TPointD(0, 10))).y, 3);
  EXPECT_NEAR(crossing->getPoint(crossing->getW(TPointD(-150, 0))).y, 0, 1e-6);
  EXPECT_NEAR(TPointD(crossing->getControlPoint(0)).x, -200, 1e-6);
  EXPECT_TRUE(samePoints(image->getStroke(2), far));
  expectClosedEnds(image->getStroke(3));
  // The loop's start lay at the circle's centre, so the closing point itself moves and both copies
  // have to move together.
  EXPECT_GT(image->getStroke(3)->getControlPoint(0).y, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image->getStroke(i)->getStyle(), 2 + i);
  EXPECT_TRUE(undo());
  EXPECT_NEAR(image->getStroke(0)->getPoint(0.5).y, 0, 1e-6);
  EXPECT_TRUE(samePoints(image->getStroke(1), inside)) << "the whole stroke's own control points";
  EXPECT_FALSE(undo());
}

TEST_F(MagnetToolTest, AClickOrAnEmptyPlaceRecordsNothing) {
  select("T_Warp");
  m_tool->magnet().setValue(20);
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(TPointD(-200, 0), TPointD(200, 0), 20, 1));
  std::vector<TThickPoint> before = image->getStroke(0)->getControlPoints();
  gesture({TPointD(0, 0)});
  EXPECT_TRUE(samePoints(image->getStroke(0), before));
  // The line is 150 away from the press, so the circle catches nothing to pull.
  gesture({TPointD(0, 150), TPointD(0, 190)});
  EXPECT_FALSE(m_tool->hasPendingUndo());
  EXPECT_FALSE(undo());
}

// --- every tool: the drawing changes under the drag ----------------------------

TEST(ReshapeTools, ADrawingChangedMidDragLeavesBothDrawingsAndRecordsNothing) {
  FakeViewer viewer;
  for (const char *name : {"T_Smoother", "T_ModifyThickness", "T_ModifyStroke", "T_Warp"}) {
    makeScene(2);
    TApplication *app = TApplication::instance();
    TVectorImageP first = currentVectorImage();
    first->addStroke(zigzag(6, 20));
    first->getStroke(0)->setStyle(1);
    first->addStroke(line(TPointD(-10, 5), TPointD(10, 5), 2, 1));
    app->setCurrentCell(1, 1);
    app->updateCurrentImage();
    TVectorImageP second = currentVectorImage();
    ASSERT_NE(first.getPointer(), second.getPointer());
    second->addStroke(zigzag(6, 20));
    // The gesture starts on the first drawing; the switch to the second comes in the middle of it.
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    std::vector<TThickPoint> before1 = first->getStroke(0)->getControlPoints(),
                             before2 = second->getStroke(0)->getControlPoints();
    TTool *tool = selectTool<TTool>(name, &viewer);
    ASSERT_NE(tool, nullptr) << name;
    tool->onActivate();
    tool->onEnter();
    tool->leftButtonDown(TPointD(-50, 0), pressure(255));
    tool->leftButtonDrag(TPointD(-30, 20), pressure(255));
    tool->leftButtonDrag(TPointD(-10, 30), pressure(255));
    app->setCurrentCell(1, 1);
    app->updateCurrentImage();
    // These events belong to a gesture begun on the other drawing, so they must change neither.
    tool->leftButtonDrag(TPointD(10, 40), pressure(255));
    tool->leftButtonDrag(TPointD(30, 50), pressure(255));
    tool->leftButtonUp(TPointD(30, 50), pressure(255));
    EXPECT_TRUE(samePoints(first->getStroke(0), before1)) << name;
    EXPECT_TRUE(samePoints(second->getStroke(0), before2)) << name;
    // The thickness tool sets the style to 0 while dragging, so it has to be restored on a drawing
    // that is no longer current.
    EXPECT_EQ(first->getStroke(0)->getStyle(), 1) << name;
    EXPECT_FALSE(TUndoManager::manager()->undo()) << name;
    // The next gesture works on the new drawing.
    tool->leftButtonDown(TPointD(-50, 0), pressure(255));
    tool->leftButtonDrag(TPointD(-30, 20), pressure(255));
    tool->leftButtonDrag(TPointD(0, 40), pressure(255));
    tool->leftButtonUp(TPointD(0, 40), pressure(255));
    EXPECT_FALSE(samePoints(second->getStroke(0), before2)) << name;
    // Also takes the step off, so that the next tool in the loop begins with none to undo.
    EXPECT_TRUE(TUndoManager::manager()->undo()) << name;
  }
}
