// The eraser: radius, erase steps, one undo step per gesture, and a press
// that began over another kind of drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "edittest.h"
#include "erasertool.h"
#include "tregion.h"

using namespace tooltest;
using namespace edittest;

namespace {

// Control points in odd number form a chain of quadratics sharing their end points, so seven
// points give three pieces: points 0 to 2, 2 to 4 and 4 to 6. With each middle point on the line
// between its neighbours, every piece is straight.
TStroke *polyline(const std::vector<TPointD> &points) {
  std::vector<TThickPoint> cps;
  for (const TPointD &p : points) cps.push_back(TThickPoint(p.x, p.y, 0.5));
  return new TStroke(cps);
}

// Measured from the origin, where the one-step cases press, so an end cut by the eraser must read
// as the eraser's radius.
double radiusAt(const TThickPoint &p) { return std::hypot(p.x, p.y); }

}  // namespace

// The three values lie on one line: 4.0404 at size 0, then about 0.9596 more per unit, so size 4
// gives 4.0404 + 3.8384 = 7.8788.
TEST(EraserMath, RadiusForSizes) {
  EXPECT_NEAR(EraserMath::radius(0), 4.0404040404, 1e-9);
  EXPECT_NEAR(EraserMath::radius(4), 7.8787878788, 1e-9);
  EXPECT_NEAR(EraserMath::radius(30), 32.8282828283, 1e-9);
}

class EraserToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(2);
    m_tool = selectTool<EraserTool>("T_Eraser", &m_viewer);
    // A fatal failure here leaves SetUp before the pointer is used, and gtest then skips the test
    // body.
    ASSERT_NE(m_tool, nullptr);
    m_tool->setPixelSize2(1);
    m_tool->onEnter();
  }
  FakeViewer m_viewer;
  EraserTool *m_tool = nullptr;
  // About 7.88. No test here sets a size; OneStepAtTheOrigin checks that the tool itself reports
  // this radius.
  const double r = EraserMath::radius(4);
};

// Each case is a single press at the origin. The square inscribed in the circle reaches r /
// sqrt(2), about 5.57, on each axis: ends at 3 lie inside it, while those at 7 and the point at
// 6.5 lie outside it but within the circle. The tangent stroke has thickness 1 and still survives
// whole, so the centre line decides the cut.
TEST_F(EraserToolTest, OneStepAtTheOrigin) {
  EXPECT_EQ(m_tool->getCursorId(), 9);
  EXPECT_NEAR(m_tool->getRadius(), r, 1e-12);
  struct Case {
    const char *name;
    TStroke *stroke;
    int expectedCount;
    // Distances from the centre of the first and last points of the strokes left.
    std::vector<std::pair<double, double>> ends;
  } cases[] = {
      {"inside the square", segment(-3, 0, 3, 0), 0, {}},
      {"inside the circle, no crossing", segment(-7, 0, 7, 0, 0.5), 0, {}},
      {"one crossing, start inside", segment(0, 0, 20, 0), 1, {{r, 20}}},
      {"one crossing, start outside", segment(20, 0, 0, 0), 1, {{20, r}}},
      {"two crossings, ends outside", segment(-20, 0, 20, 0), 2, {{20, r}, {r, 20}}},
      {"two crossings, start inside",
       polyline({{0, 2}, {15, 2}, {30, 2}, {30, 0}, {30, -2}, {15, -2}, {0, -2}}), 1, {{r, r}}},
      {"outside", segment(-20, 30, 20, 30), 1, {{std::hypot(20, 30), std::hypot(20, 30)}}},
      {"tangent", segment(-20, EraserMath::radius(4), 20, EraserMath::radius(4)), 1,
       {{std::hypot(20, EraserMath::radius(4)), std::hypot(20, EraserMath::radius(4))}}},
      {"one point", new TStroke({TThickPoint(6.5, 0, 0.5), TThickPoint(6.5, 0, 0.5), TThickPoint(6.5, 0, 0.5)}), 0, {}},
  };
  for (const Case &c : cases) {
    makeScene(1);
    // Fetched anew after makeScene, since the exact stroke counts need a drawing that holds this
    // case's stroke and no other.
    TVectorImageP image = currentVectorImage();
    image->addStroke(c.stroke);
    drag({TPointD(0, 0)});
    ASSERT_EQ(image->getStrokeCount(), c.expectedCount) << c.name;
    for (int i = 0; i < c.expectedCount && i < int(c.ends.size()); ++i) {
      TStroke *s = image->getStroke(i);
      // The order of the ends matters as well as their distance: a piece must keep the direction
      // of the stroke it came from, so {20, r} runs inwards and {r, 20} outwards.
      EXPECT_NEAR(radiusAt(s->getControlPoint(0)), c.ends[i].first, 1e-3) << c.name;
      EXPECT_NEAR(radiusAt(s->getControlPoint(s->getControlPointCount() - 1)), c.ends[i].second, 1e-3) << c.name;
    }
    // One undo step gives the stroke back.
    ASSERT_TRUE(TUndoManager::manager()->undo()) << c.name;
    EXPECT_EQ(image->getStrokeCount(), 1) << c.name;
  }
}

// The side at x = -5 meets the circle at y = ±sqrt(r² - 25), about ±6.09. The stroke starts at
// (-5, -20), outside the circle, so the parts before and after the gap join through that start
// into one open stroke. Undo must restore the closed flag too.
TEST_F(EraserToolTest, ClosedStrokes) {
  TVectorImageP image = currentVectorImage();
  // Crossed twice: cut like an open stroke; what remains runs across its start.
  image->addStroke(closedSquare(-5, -20, 40, 20));
  drag({TPointD(0, 0)});
  ASSERT_EQ(image->getStrokeCount(), 1);
  EXPECT_FALSE(image->getStroke(0)->isSelfLoop());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(image->getStroke(0)->isSelfLoop());
}

TEST_F(EraserToolTest, UndoOfAGestureGivesTheFirstPriorCopyAndTheFills) {
  TVectorImageP image = currentVectorImage();
  int id = addSplitSquare(image);
  std::vector<TPointD> path;
  // Moves down the splitting stroke in unit steps, cutting it again and again and also opening the
  // square's top side at y = 40. The last position, y = -10, leaves the stroke's lower part from
  // about y = -17.9.
  for (int y = 60; y >= -10; --y) path.push_back(TPointD(0.5, y));
  drag(path);
  ASSERT_GE(image->getStrokeCount(), 2);
  int after = image->getStrokeCount();
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_EQ(image->getStrokeCount(), 2);
  EXPECT_EQ(image->getStroke(1)->getId(), id);
  // The full length from -60 to 60. A copy taken at a later step of the drag would already be
  // shorter.
  EXPECT_NEAR(image->getStroke(1)->getLength(), 120, 1e-6);
  EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3);
  // The whole drag is one record, and the fills made directly on the image by addSplitSquare left
  // none.
  EXPECT_FALSE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(image->getStrokeCount(), after);
}

TEST_F(EraserToolTest, APressOverARasterThenAVectorFrameMakesOneRecord) {
  TApplication *app = TApplication::instance();
  app->setCurrentCell(1, 1);
  app->updateCurrentImage();
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(-3, 0, 3, 0));
  app->setCurrentCell(0, 1);
  setRasterCell(TRasterCM16P(3, 3));
  TToolManager::instance()->lockCurrentTool();
  // The events are sent one by one instead of through drag, because the current cell has to change
  // between the press and the move.
  m_tool->leftButtonDown(TPointD(0, 0), pressure(255));
  // The frame key moves to the vector drawing with the button held.
  app->setCurrentCell(1, 1);
  app->updateCurrentImage();
  m_tool->leftButtonDrag(TPointD(0, 0.5), pressure(255));
  TToolManager::instance()->unlockCurrentTool();
  m_tool->leftButtonUp(TPointD(0, 0.5), pressure(255));
  // Both ends are hypot(3, 0.5), about 3.04, from the last position, so the move alone erases the
  // whole segment.
  EXPECT_EQ(image->getStrokeCount(), 0);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStrokeCount(), 1);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(EraserToolTest, AnotherFrameMidDragGetsARecordOfItsOwnAndStaysCurrent) {
  TApplication *app = TApplication::instance();
  TVectorImageP first = currentVectorImage();
  first->addStroke(segment(-3, 0, 3, 0));
  app->setCurrentCell(1, 1);
  app->updateCurrentImage();
  TVectorImageP second = currentVectorImage();
  second->addStroke(segment(-3, 0, 3, 0));
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
  TToolManager::instance()->lockCurrentTool();
  m_tool->leftButtonDown(TPointD(0, 0), pressure(255));
  app->setCurrentCell(1, 1);
  app->updateCurrentImage();
  m_tool->leftButtonDrag(TPointD(0, 0.5), pressure(255));
  // Closing the first drawing's record must not take the user back to row 0.
  EXPECT_EQ(app->getCurrentRow(), 1);
  TToolManager::instance()->unlockCurrentTool();
  m_tool->leftButtonUp(TPointD(0, 0.5), pressure(255));
  EXPECT_EQ(first->getStrokeCount(), 0);
  EXPECT_EQ(second->getStrokeCount(), 0);
  // The latest record goes first: this undo restores the second drawing and leaves the first
  // erased until the next one.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(second->getStrokeCount(), 1);
  EXPECT_EQ(first->getStrokeCount(), 0);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(first->getStrokeCount(), 1);
}

TEST_F(EraserToolTest, UndoAfterTheCellWasEmptiedOrReplacedDoesNothing) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(-20, 0, 20, 0));
  // Cuts the segment in two, which puts on the stack the record that the helper then undoes and
  // redoes over other cells.
  drag({TPointD(0, 0)});
  expectUndoRedoOnOtherCells();
}
