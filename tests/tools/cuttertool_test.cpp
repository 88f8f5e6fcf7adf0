// The cutter: kept intervals, cuts with undo and redo, and the hover mark.
#include <gtest/gtest.h>

#include <memory>

#include "cuttertool.h"
#include "edittest.h"
#include "tregion.h"

using namespace tooltest;
using namespace edittest;

namespace {

// Lengths along the stroke of the kept intervals' ends.
std::vector<std::pair<double, double>> lengths(const TStroke &s, const CutterMath::Intervals &kept) {
  std::vector<std::pair<double, double>> out;
  // A stroke's parameter need not grow evenly with distance, so each end is measured from
  // parameter 0 and the table can state plain distances.
  for (auto [a, b] : kept) out.push_back({s.getLength(0, a), s.getLength(0, b)});
  return out;
}

}  // namespace

TEST(CutterMath, KeptIntervalsByLength) {
  std::unique_ptr<TStroke> line(segment(0, 0, 100, 0)), loop(closedSquare(0, 0, 80, 80)), tiny(segment(0, 0, 1, 0));
  // Three equal points make a stroke of length zero, where no interval can be kept.
  std::unique_ptr<TStroke> point(new TStroke({TThickPoint(5, 5, 1), TThickPoint(5, 5, 1), TThickPoint(5, 5, 1)}));
  // The closed cases expect the gap to wrap round the start, which makes sense only if the square
  // counts as a loop.
  ASSERT_TRUE(loop->isSelfLoop());
  auto at = [](const TStroke &s, double length) { return s.getParameterAtLength(length); };
  struct Case {
    const char *name;
    const TStroke *stroke;
    double w, thick;
    std::vector<std::pair<double, double>> expected;  // lengths
  } cases[] = {
      {"start", line.get(), 0, 1, {{1, 100}}},
      {"end", line.get(), 1, 1, {{0, 99}}},
      {"middle, thickness 3: gap 4", line.get(), at(*line, 50), 3, {{0, 48}, {52, 100}}},
      {"closed, across the start", loop.get(), 0, 1, {{1, 319}}},
      {"closed, elsewhere", loop.get(), at(*loop, 100), 1, {{0, 99}, {101, 320}}},
      {"closed, near the end", loop.get(), at(*loop, 319.5), 1, {{0.5, 318.5}}},
      {"parameter above 1", line.get(), 1.5, 1, {}},
      {"parameter below 0", line.get(), -0.1, 1, {}},
      {"gap covers the whole stroke", tiny.get(), 0.5, 3, {}},
      {"zero length", point.get(), 0.5, 1, {}},
  };
  for (const Case &c : cases) {
    auto got = lengths(*c.stroke, CutterMath::keptIntervals(*c.stroke, c.w, c.thick));
    // This has to stop the test, since the loop below indexes both lists by the size of the first.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-3) << c.name;
      EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-3) << c.name;
    }
  }
}

class CutterToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(1);
    m_tool = selectTool<CutterTool>("T_Cutter", &m_viewer);
    ASSERT_NE(m_tool, nullptr);
  }
  void click(const TPointD &p) {
    // The move comes before the press, as with a real pointer, so the tool has seen the position
    // by the time the button goes down.
    m_tool->mouseMove(p, pressure(0));
    drag({p});
  }
  FakeViewer m_viewer;
  CutterTool *m_tool = nullptr;
};

TEST_F(CutterToolTest, HoverMarksTheNearestStrokeUntilThePointerLeaves) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(-50, 0, 50, 0));
  EXPECT_EQ(m_tool->getCursorId(), 8);
  m_tool->mouseMove(TPointD(10, 7), pressure(0));
  ASSERT_TRUE(m_tool->isHovering());
  // The pointer is 7 above the line, yet the mark lies on the stroke itself, at the nearest point
  // (10, 0).
  EXPECT_NEAR(m_tool->getMarkPoint().x, 10, 1e-6);
  EXPECT_NEAR(m_tool->getMarkPoint().y, 0, 1e-6);
  m_tool->onLeave();
  EXPECT_FALSE(m_tool->isHovering());
}

TEST_F(CutterToolTest, ACutSplitsAStrokeAndUndoBringsItBackWithIdAndFills) {
  TVectorImageP image = currentVectorImage();
  int id = addSplitSquare(image);
  click(TPointD(0, 20));
  ASSERT_EQ(image->getStrokeCount(), 3);
  // A gap of 2 (thickness 1) centred on the click.
  TStroke *low = image->getStroke(1), *high = image->getStroke(2);
  EXPECT_NEAR(low->getControlPoint(low->getControlPointCount() - 1).y, 19, 1e-3);
  EXPECT_NEAR(high->getControlPoint(0).y, 21, 1e-3);
  // The ids of both pieces are kept to show that redo brings them back under the same ids, not new
  // ones.
  int first = image->getStroke(1)->getId(), second = image->getStroke(2)->getId();

  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_EQ(image->getStrokeCount(), 2);
  EXPECT_EQ(image->getStroke(1)->getId(), id);
  // One point on each side of the cut line: the two regions must have their separate fills again.
  EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3);

  ASSERT_TRUE(TUndoManager::manager()->redo());
  ASSERT_EQ(image->getStrokeCount(), 3);
  EXPECT_EQ(image->getStroke(1)->getId(), first);
  EXPECT_EQ(image->getStroke(2)->getId(), second);
  // A second undo shows that the redo left the record fit for use again.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStroke(1)->getId(), id);
}

TEST_F(CutterToolTest, AClosedStrokeBecomesOneOpenStroke) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(closedSquare(-40, -40, 40, 40));
  int id = image->getStroke(0)->getId();
  click(TPointD(40, 0));
  ASSERT_EQ(image->getStrokeCount(), 1);
  EXPECT_FALSE(image->getStroke(0)->isSelfLoop());
  // The sides add up to 4 * 80 = 320, and the gap takes 2.
  EXPECT_NEAR(image->getStroke(0)->getLength(), 318, 1e-2);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_EQ(image->getStrokeCount(), 1);
  EXPECT_TRUE(image->getStroke(0)->isSelfLoop());
  EXPECT_EQ(image->getStroke(0)->getId(), id);
}

TEST_F(CutterToolTest, NoCutAndNoRecordWhereNothingWouldBeLeftOrCut) {
  TVectorImageP image = currentVectorImage();
  click(TPointD(0, 0));  // no stroke
  image->addStroke(segment(0, 0, 1, 0, 3));
  click(TPointD(0.5, 0));  // the gap covers the stroke
  EXPECT_EQ(image->getStrokeCount(), 1);
  // With no record added by either click there is nothing to undo. This relies on the setup
  // leaving the undo list empty.
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(CutterToolTest, UndoAfterTheCellWasEmptiedOrReplacedDoesNothing) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(-50, 0, 50, 0));
  click(TPointD(0, 0));
  expectUndoRedoOnOtherCells();
  // The pointer is back where the stroke was cut, and must find nothing to mark now that the cell
  // has changed.
  m_tool->mouseMove(TPointD(0, 0), pressure(0));
  EXPECT_FALSE(m_tool->isHovering());
}
