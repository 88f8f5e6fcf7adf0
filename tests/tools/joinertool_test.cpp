// The joiner: which ends are offered, joins and closings with undo.
#include <gtest/gtest.h>

#include "edittest.h"
#include "joinertool.h"
#include "tregion.h"

using namespace tooltest;
using namespace edittest;

namespace {

// The points become the stroke's control points as they are, so their number decides whether the
// joiner may close it: three are too few, five are enough. The callers hand the new stroke to an
// image and do not delete it.
TStroke *polyline(const std::vector<TPointD> &points, int style = 1) {
  std::vector<TThickPoint> cps;
  for (const TPointD &p : points) cps.push_back(TThickPoint(p.x, p.y, 1));
  auto *s = new TStroke(cps);
  s->setStyle(style);
  return s;
}

}  // namespace

// Each test starts on a one-frame scene with the joiner selected. The viewer is a member so that
// it lasts as long as the test uses the tool.
class JoinerToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(1);
    m_tool = selectTool<JoinerTool>("T_Joiner", &m_viewer);
    // A fatal failure in SetUp keeps the test body from running with a null tool.
    ASSERT_NE(m_tool, nullptr);
  }
  // Hover at `from`, then press, drag to `to` and release.
  void join(const TPointD &from, const TPointD &to) {
    // The hover comes first because it picks the first end; the drag then only looks for the
    // second.
    m_tool->mouseMove(from, pressure(0));
    drag({from, to});
  }
  FakeViewer m_viewer;
  JoinerTool *m_tool = nullptr;
};

TEST_F(JoinerToolTest, OffersOnlyFreeVisibleEndsWithinReach) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(0, 0, 40, 0));                                        // 0: three points
  image->addStroke(closedSquare(-100, -100, -60, -60));                                 // 1: closed
  image->addStroke(polyline({{0, 50}, {10, 50}, {20, 50}, {30, 50}, {40, 50}}));  // 2: five points
  image->addStroke(polyline({{0, -50}, {20, -50}, {40, -50}}, 12));                 // 3: sketch
  image->addStroke(polyline({{60, -50}, {80, -50}, {100, -50}}, 12));               // 4: sketch
  EXPECT_EQ(m_tool->getCursorId(), 27);
  struct Case {
    const char *name;
    bool sketches;
    TPointD hover, to;
    // Points are control point indices: 2 is the last of three, 4 the last of five. A second
    // stroke of -1 means that no end was offered.
    int first, firstPoint, second, secondPoint;
  } cases[] = {
      {"another stroke's end", false, {41, 1}, {2, 48}, 0, 2, 2, 0},
      {"own other end: three points never close", false, {41, 1}, {1, 1}, 0, 2, -1, -1},
      {"own other end: five points close", false, {41, 51}, {1, 51}, 2, 4, 2, 0},
      {"closed strokes are never offered", false, {-100, -100}, {-60, -100}, 0, 0, -1, -1},
      {"beyond 30 units", false, {41, 1}, {70, 20}, 0, 2, -1, -1},
      {"hidden sketches are never offered", false, {41, -49}, {60, -49}, 0, 2, -1, -1},
      {"a sketch joins a sketch", true, {41, -49}, {58, -49}, 3, 2, 4, 0},
      {"an ordinary stroke skips sketches", true, {1, 1}, {1, -45}, 0, 0, -1, -1},
  };
  // The cases share one drawing and name strokes by index, so each must leave the five strokes as
  // it found them.
  for (const Case &c : cases) {
    m_viewer.m_sketches = c.sketches;
    // The first end has no 30 unit limit: hovering at the closed square's corner (-100, -100)
    // picks the start of stroke 0, about 141 away. The limit holds for the second end: from (70,
    // 20) the end at (40, 50) is about 42 away and is not taken.
    m_tool->mouseMove(c.hover, pressure(0));
    EXPECT_EQ(m_tool->getFirstStroke(), c.first) << c.name;
    EXPECT_EQ(m_tool->getFirstPoint(), c.firstPoint) << c.name;
    // The button calls are made one by one, since the drag helper would release before the second
    // end could be read.
    TToolManager::instance()->lockCurrentTool();
    m_tool->leftButtonDown(c.hover, pressure(255));
    m_tool->leftButtonDrag(c.to, pressure(255));
    TToolManager::instance()->unlockCurrentTool();
    EXPECT_EQ(m_tool->getSecondStroke(), c.second) << c.name;
    if (c.second >= 0) EXPECT_EQ(m_tool->getSecondPoint(), c.secondPoint) << c.name;
    // Released without a second end: the choice is cleared.
    m_tool->leftButtonUp(c.to, pressure(255));
    EXPECT_EQ(m_tool->getSecondStroke(), -1);
    EXPECT_EQ(m_tool->getFirstStroke(), -1);
    // Only a case with a second end has made a join, so only then is there a step to take back.
    if (c.second >= 0) ASSERT_TRUE(TUndoManager::manager()->undo()) << c.name;
    EXPECT_EQ(image->getStrokeCount(), 5) << c.name;
  }
}

TEST_F(JoinerToolTest, JoinsTwoStrokesAsOneUndoStep) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(0, 0, 40, 0));
  // This stroke takes no part. It lies between the other two in index, so the undo has to put the
  // third stroke back at index 2.
  image->addStroke(segment(-10, 30, -10, 80));
  image->addStroke(segment(50, 0, 90, 0));
  int a = image->getStroke(0)->getId(), b = image->getStroke(2)->getId();
  join(TPointD(40, 1), TPointD(49, 1));
  ASSERT_EQ(image->getStrokeCount(), 2);
  TStroke *joined = image->getStroke(0);
  // The gap is bridged by a straight piece: 40 + 10 + 40 = 90.
  EXPECT_NEAR(joined->getLength(), 90, 1e-6);
  int id = joined->getId();

  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_EQ(image->getStrokeCount(), 3);
  EXPECT_EQ(image->getStroke(0)->getId(), a);
  EXPECT_EQ(image->getStroke(2)->getId(), b);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  ASSERT_EQ(image->getStrokeCount(), 2);
  // Redo brings back the joined stroke under the id it first had, not under a new one.
  EXPECT_EQ(image->getStroke(0)->getId(), id);
}

TEST_F(JoinerToolTest, ClosingMakesARegionAndUndoOpensItAgain) {
  TVectorImageP image = currentVectorImage();
  // Nine points, ending at (0, 2), two units short of the start: enough points for the stroke to
  // be closed onto itself.
  image->addStroke(polyline({{0, 0}, {20, 0}, {40, 0}, {40, 20}, {40, 40}, {20, 40}, {0, 40}, {0, 20}, {0, 2}}));
  // Regions are computed while the outline is still open, so the one filled below has to come from
  // the join.
  image->findRegions();
  int id = image->getStroke(0)->getId();
  join(TPointD(0, 2), TPointD(0, 0));
  ASSERT_EQ(image->getStrokeCount(), 1);
  EXPECT_TRUE(image->getStroke(0)->isSelfLoop());
  // This fill goes straight to the image and records no undo step; the undo that follows therefore
  // takes back the closing.
  EXPECT_TRUE(image->fill(TPointD(20, 20), 2));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_FALSE(image->getStroke(0)->isSelfLoop());
  EXPECT_EQ(image->getStroke(0)->getId(), id);
}

TEST_F(JoinerToolTest, UndoAfterTheCellWasEmptiedOrReplacedDoesNothing) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(0, 0, 40, 0));
  image->addStroke(segment(50, 0, 90, 0));
  // Leaves one join in the undo history for the shared check to work on.
  join(TPointD(40, 1), TPointD(49, 1));
  expectUndoRedoOnOtherCells();
}

TEST_F(JoinerToolTest, UndoAndRedoGiveBackTheDrawingWithItsFills) {
  struct Case {
    const char *name;
    TPointD from, to;
  } cases[] = {
      // The split square's outline runs from (-40, -40) back to it.
      {"a square's start onto itself", {-40, -40}, {-40, -40}},
      {"the splitting stroke onto another", {0, 60}, {0, 66}},
  };
  for (const Case &c : cases) {
    // Each case gets a new scene, so the image must be fetched again; the tool stays selected.
    makeScene(1);
    TVectorImageP image = currentVectorImage();
    addSplitSquare(image);
    // Starts 6 units above the splitting stroke's end at (0, 60), within reach of the second
    // case's drag.
    image->addStroke(segment(0, 66, 0, 100));
    std::string before = drawingBytes(image);
    join(c.from, c.to);
    std::string after = drawingBytes(image);
    // Without a change here the undo and redo comparisons below would pass without proving
    // anything.
    ASSERT_NE(after, before) << c.name;
    // The two points lie on either side of the splitting stroke at x = 0, whose halves must keep
    // their own fills through the join.
    EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2) << c.name;
    EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3) << c.name;
    // The second round undoes a redone join, which shows that the record still holds after being
    // used once.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_EQ(drawingBytes(image), before) << c.name << " undo " << round;
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_EQ(drawingBytes(image), after) << c.name << " redo " << round;
      EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2) << c.name;
      EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3) << c.name;
    }
  }
}
