// The style picker and the select filler.
#include <gtest/gtest.h>

#include "edittest.h"
#include "pickstyletool.h"
#include "selectfillertool.h"
#include "tcolorstyle.h"
#include "tregion.h"
#include "tvectorpalette.h"

using namespace tooltest;
using namespace edittest;

namespace {

int currentStyle() { return TApplication::instance()->getCurrentStyleIndex(); }

}  // namespace

class PickStyleToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(1);
    m_tool = selectTool<PickStyleTool>("T_PickStyle", &m_viewer);
    ASSERT_NE(m_tool, nullptr);
    m_tool->setPixelSize2(1);
    TVectorImageP image = currentVectorImage();
    // Regions of styles 2 and 3 side by side, outlines of style 1 (thickness 1),
    // and a loose stroke of style 5, thickness 2, along y = -50.
    TStroke *a = square(-60, -20, -20, 20), *b = square(20, -20, 60, 20), *c = segment(-60, -50, 60, -50, 2);
    a->setStyle(1), b->setStyle(1), c->setStyle(5);
    image->addStroke(a);
    image->addStroke(b);
    image->addStroke(c);
    image->findRegions();
    image->fill(TPointD(-40, 0), 2);
    image->fill(TPointD(40, 0), 3);
    TApplication::instance()->setCurrentStyleIndex(4);
  }
  FakeViewer m_viewer;
  PickStyleTool *m_tool = nullptr;
};

TEST_F(PickStyleToolTest, PicksRegionsAndStrokesWithinTheirLimits) {
  struct Case {
    TPointD at;
    int expected;
  } cases[] = {
      {TPointD(-40, 0), 2},       // inside a region
      {TPointD(-20.5, 0), 1},     // over a region, within the outline's thickness
      {TPointD(-21.5, 0), 2},     // over a region, just beyond the outline
      {TPointD(-18.5, 0), 1},     // off regions, within the thickness
      {TPointD(0, -40), 5},       // off regions, 10 from a stroke of thickness 2: inside ten pixels
      {TPointD(0, -30), 4},       // off regions, too far from everything
      {TPointD(0, 0), 4},         // between the squares, too far
  };
  for (const Case &c : cases) {
    TApplication::instance()->setCurrentStyleIndex(4);
    drag({c.at});
    EXPECT_EQ(currentStyle(), c.expected) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(m_tool->getCursorId(), 18);
}

TEST_F(PickStyleToolTest, ADragIsOneUndoStepAndEndingOnTheFirstStyleAddsNone) {
  TUndoManager::manager()->reset();
  drag({TPointD(-40, 0), TPointD(0, -50), TPointD(40, 0)});
  EXPECT_EQ(currentStyle(), 3);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(currentStyle(), 4);
  EXPECT_FALSE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(currentStyle(), 3);

  TUndoManager::manager()->reset();
  TApplication::instance()->setCurrentStyleIndex(2);
  drag({TPointD(-40, 0), TPointD(40, 0), TPointD(-40, 0)});
  EXPECT_EQ(currentStyle(), 2);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

class SelectFillerToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(2);
    m_tool = selectTool<SelectFillerTool>("T_SelectFiller", &m_viewer);
    ASSERT_NE(m_tool, nullptr);
    TVectorImageP image = currentVectorImage();
    // Three squares in a row, one holding a smaller square.
    image->addStroke(square(-90, -20, -50, 20));
    image->addStroke(square(-20, -20, 20, 20));
    image->addStroke(square(-10, -10, 10, 10));
    image->addStroke(square(50, -20, 90, 20));
    TApplication::instance()->setCurrentStyleIndex(2);
  }
  FakeViewer m_viewer;
  SelectFillerTool *m_tool = nullptr;
};

TEST_F(SelectFillerToolTest, FillsTheRegionsInsideTheRectangleAsOneStep) {
  TVectorImageP image = currentVectorImage();
  image->findRegions();
  image->fill(TPointD(70, 0), 3);
  image->fill(TPointD(-70, 0), 3);
  TUndoManager::manager()->reset();
  // Up and to the left over the middle and right squares.
  drag({TPointD(95, 25), TPointD(0, 0), TPointD(-25, -25)});
  EXPECT_FALSE(m_tool->isActive());
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(15, 15)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(70, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(-70, 0)), 3);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 0);
  EXPECT_EQ(image->getRegionStyle(TPointD(15, 15)), 0);
  EXPECT_EQ(image->getRegionStyle(TPointD(70, 0)), 3);
  EXPECT_EQ(image->getRegionStyle(TPointD(-70, 0)), 3);
  EXPECT_FALSE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(image->getRegionStyle(TPointD(15, 15)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(70, 0)), 2);
}

TEST_F(SelectFillerToolTest, UndoFindsEveryRegionTheFillChangedEvenWhenRegionsWereNeverComputed) {
  // The tool was activated on another frame: the regions of this one were
  // never computed before the gesture.
  TApplication::instance()->setCurrentCell(1, 1);
  TApplication::instance()->updateCurrentImage();
  TVectorImageP image = currentVectorImage();
  image->addStroke(square(-20, -20, 20, 20));
  image->addStroke(square(-10, -10, 10, 10));
  ASSERT_FALSE(image->isComputedRegionAlmostOnce());
  // A rectangle whose edges cut through the outer square: only the inner
  // one lies inside; the outer is looked into.
  drag({TPointD(-15, -15), TPointD(15, 15)});
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(15, 15)), 0);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 0);
}

TEST_F(SelectFillerToolTest, NothingChangedOrANonRegionStyleAddsNoRecord) {
  TVectorImageP image = currentVectorImage();
  TUndoManager::manager()->reset();
  drag({TPointD(-95, 50), TPointD(95, 60)});  // no region inside
  EXPECT_FALSE(TUndoManager::manager()->undo());
  TApplication::instance()->getScene().getPalette()->setStyle(7, new TImagePatternStrokeStyle());
  TApplication::instance()->setCurrentStyleIndex(7);
  drag({TPointD(-95, -25), TPointD(95, 25)});
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getRegionStyle(TPointD(70, 0)), 0);
}

TEST_F(SelectFillerToolTest, UndoAfterTheCellWasEmptiedOrReplacedDoesNothing) {
  drag({TPointD(-95, -25), TPointD(95, 25)});
  TRasterCM16P raster(3, 3);
  setRasterCell(raster);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
  emptyCell();
  EXPECT_TRUE(TUndoManager::manager()->undo());
  // A press on a non-vector image does not activate.
  drag({TPointD(0, 0), TPointD(10, 10)});
  EXPECT_FALSE(m_tool->isActive());
}
