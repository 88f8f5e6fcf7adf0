// The bender: piece classes, the pivot, bends that keep strokes connected,
// one undo step per bend.
#include <gtest/gtest.h>

#include <cmath>

#include "bendertool.h"
#include "edittest.h"
#include "tstroke.h"

using namespace tooltest;
using namespace edittest;

namespace {

// Eleven control points from x = -50 to x = 50, ten units apart, so a vertical line at x = 0 meets
// the stroke at control point 5, well away from both ends.
TStroke *line(double y) {
  std::vector<TThickPoint> cps;
  for (int i = 0; i <= 10; ++i) cps.push_back(TThickPoint(-50 + 10 * i, y, 1));
  return new TStroke(cps);
}

// Distance in the plane only; a difference in thickness does not show.
double gap(const TThickPoint &a, const TThickPoint &b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Each expected list has one more entry than n, as n cuts leave n + 1 pieces. The bend of a single
// crossing below gives the row for n = 1: classes 1 and -1.
TEST(BenderMath, PieceClasses) {
  struct Case {
    int n;
    bool reversed;
    std::vector<int> expected;
  } cases[] = {
      {1, false, {1, -1}},          {1, true, {1, -1}},          {2, false, {1, -1, 0}},
      {2, true, {-1, 2, -1}},       {3, false, {1, -1, 2, -1}},  {4, false, {1, -1, 2, -1, 0}},
      {4, true, {-1, 2, -1, 2, -1}},
  };
  // On failure the two values print run together: "21" means n = 2, reversed.
  for (const Case &c : cases) EXPECT_EQ(BenderMath::classify(c.n, c.reversed), c.expected) << c.n << c.reversed;
  // With 8 as the full value, class 1 gets all of it, class 2 half, class 0 nothing, and 3, which
  // no list above contains, gives -1.
  EXPECT_EQ(BenderMath::weight(0, 8), 0);
  EXPECT_EQ(BenderMath::weight(1, 8), 8);
  EXPECT_EQ(BenderMath::weight(2, 8), 4);
  EXPECT_EQ(BenderMath::weight(3, 8), -1);
}

class BenderToolTest : public ::testing::Test {
protected:
  // A failed assertion here ends the set-up before the null tool is used, and gtest then skips the
  // test body. With a pixel size of 1, distances in pixels equal the coordinates the tests pass.
  void SetUp() override {
    makeScene(1);
    m_tool = selectTool<BenderTool>("T_Bender", &m_viewer);
    ASSERT_NE(m_tool, nullptr);
    m_tool->onActivate();
    m_tool->setPixelSize(1);
  }
  void press(const TPointD &p) { m_tool->leftButtonDown(p, pressure(255)); }
  void move(const TPointD &p) { m_tool->leftButtonDrag(p, pressure(255)); }
  void release(const TPointD &p) { m_tool->leftButtonUp(p, pressure(255)); }
  // The ends of neighbouring pieces meet.
  void expectConnected() {
    // Compares the last point of each piece with the first of the next, so the pieces must come in
    // stroke order and run the same way. An empty or single-piece list passes, so a test has to
    // check the count itself.
    auto pieces = m_tool->getPieces();
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      TStroke *a = pieces[i].first, *b = pieces[i + 1].first;
      EXPECT_LT(gap(a->getControlPoint(a->getControlPointCount() - 1), b->getControlPoint(0)), 1e-6) << i;
    }
  }
  FakeViewer m_viewer;
  BenderTool *m_tool = nullptr;
};

TEST_F(BenderToolTest, BendsACrossingStrokeAsOneUndoStepKeepingItsId) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(0));
  image->addStroke(line(60));  // not crossed
  int id = image->getStroke(0)->getId();
  // A copy taken before the bend, compared point by point after it and after the undo.
  std::vector<TThickPoint> before = image->getStroke(0)->getControlPoints();
  EXPECT_EQ(m_tool->getCursorId(), 7);
  // The first click sets one end of the line and the second press the other: x = 0 from y = -20 to
  // 20, which meets the stroke at y = 0 and stays short of the one at y = 60.
  press(TPointD(0, -20));
  release(TPointD(0, -20));
  EXPECT_EQ(m_tool->getState(), 2);
  press(TPointD(0, 20));
  EXPECT_EQ(m_tool->getState(), 3);
  // Moves under three pixels do not count.
  move(TPointD(1, 20));
  // From (0, 20), the move to (1, 20) covers one pixel and is ignored. The moves to x = 20, 25 and
  // 30 cover 20, 5 and 5 pixels, and the third of them fixes the line.
  move(TPointD(20, 20));
  move(TPointD(25, 20));
  EXPECT_FALSE(m_tool->hasPendingUndo());
  move(TPointD(30, 20));  // fixes the line
  ASSERT_TRUE(m_tool->hasPendingUndo());
  // The drag began at the second click, so the other end, the first click, is the pivot.
  EXPECT_EQ(m_tool->getPivot(), TPointD(0, -20));
  auto pieces = m_tool->getPieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].second, 1);
  EXPECT_EQ(pieces[1].second, -1);
  expectConnected();
  for (const TPointD &p : {TPointD(40, 10), TPointD(45, 0), TPointD(40, -5), TPointD(44, 3)}) {
    move(p);
    expectConnected();
  }
  release(TPointD(44, 3));
  EXPECT_EQ(m_tool->getState(), 1);
  EXPECT_FALSE(m_tool->hasPendingUndo());
  // The two pieces are one stroke again; left apart they would make the count 3.
  ASSERT_EQ(image->getStrokeCount(), 2);
  EXPECT_EQ(image->getStroke(0)->getId(), id);
  EXPECT_FALSE(image->getStroke(0)->isSelfLoop());
  EXPECT_NE(image->getStroke(0)->getControlPoints(), before);
  EXPECT_EQ(image->getStroke(1)->getControlPoint(0).y, 60);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStroke(0)->getControlPoints(), before);
  EXPECT_EQ(image->getStroke(0)->getId(), id);
  // Nothing is left to undo, so the whole drag made a single record and adding the strokes
  // directly to the image made none.
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(BenderToolTest, ADragStartingNearTheFirstClickMovesThePivot) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(0));
  press(TPointD(0, -20));
  release(TPointD(0, -20));
  press(TPointD(0, 20));
  // The first move lands at (10, -20), 10 from the first click and about 41 from the second, so
  // the pivot is the second click.
  for (const TPointD &p : {TPointD(10, -20), TPointD(15, -20), TPointD(20, -20)}) move(p);
  EXPECT_EQ(m_tool->getPivot(), TPointD(0, 20));
  release(TPointD(20, -20));
}

TEST_F(BenderToolTest, AClosedStrokeIsClosedAgain) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(closedSquare(-30, -30, 30, 30));
  // The line crosses the top edge only; lengthened through the box it
  // crosses the bottom edge too.
  press(TPointD(0, -10));
  release(TPointD(0, -10));
  press(TPointD(0, 40));
  for (const TPointD &p : {TPointD(10, 40), TPointD(15, 40), TPointD(20, 40), TPointD(30, 30), TPointD(35, 20)})
    move(p);
  // Two crossings, at y = 30 and y = -30, cut the outline into three pieces; the top edge alone
  // would give two.
  EXPECT_EQ(m_tool->getPieces().size(), 3u);
  release(TPointD(35, 20));
  ASSERT_EQ(image->getStrokeCount(), 1);
  TStroke *s = image->getStroke(0);
  EXPECT_TRUE(s->isSelfLoop());
  EXPECT_LT(gap(s->getControlPoint(0), s->getControlPoint(s->getControlPointCount() - 1)), 1e-9);
  EXPECT_TRUE(TUndoManager::manager()->undo());
}

TEST_F(BenderToolTest, ABendAbandonedOverAnotherDrawingLeavesNothingPending) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(0));
  std::vector<TThickPoint> before = image->getStroke(0)->getControlPoints();
  press(TPointD(0, -20));
  release(TPointD(0, -20));
  press(TPointD(0, 20));
  for (const TPointD &p : {TPointD(20, 20), TPointD(25, 20), TPointD(30, 20), TPointD(40, 10)}) move(p);
  ASSERT_TRUE(m_tool->hasPendingUndo());
  // The cell changes in mid-drag, so the release comes while the current image is no longer the
  // one being bent.
  setRasterCell(TRasterCM16P(3, 3));
  release(TPointD(40, 10));
  emptyCell();
  // Back on a new vector drawing: the old bend is given up at the release.
  TApplication::instance()->getXsheet()->setCell(0, 1, TXshCell());
  m_tool->onActivate();
  EXPECT_FALSE(m_tool->hasPendingUndo());
  EXPECT_EQ(m_tool->getState(), 1);
  // The image pointer held by the test still reaches the first drawing, whose points must be back
  // exactly as they were.
  EXPECT_EQ(image->getStroke(0)->getControlPoints(), before);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(BenderToolTest, ALineOfNoLengthBendsNothing) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(line(0));
  std::vector<TThickPoint> before = image->getStroke(0)->getControlPoints();
  press(TPointD(0, 0));
  release(TPointD(0, 0));
  press(TPointD(0, 0));
  // Four moves, each over three pixels, are more than fix a line elsewhere, so it is the zero
  // length, not a short drag, that leaves nothing pending.
  for (const TPointD &p : {TPointD(10, 10), TPointD(15, 10), TPointD(20, 10), TPointD(25, 0)}) move(p);
  EXPECT_FALSE(m_tool->hasPendingUndo());
  EXPECT_TRUE(m_tool->getPieces().empty());
  release(TPointD(25, 0));
  EXPECT_EQ(m_tool->getState(), 1);
  EXPECT_EQ(image->getStroke(0)->getControlPoints(), before);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}
