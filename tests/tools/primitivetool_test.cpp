// The shape tool on a scene: strokes made by each shape with their undo,
// the shape option, refused presses and the polyline's closing click.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "primitivetool.h"
#include "tcolorstyle.h"
#include "tooltest.h"
#include "tstringtable.h"
#include "tstroke.h"
#include "tvectorpalette.h"

using namespace tooltest;

namespace {

// Each test has a shape tool of its own: the program's tools keep their
// options, shape and last circle from one use to the next.
class PrimitiveToolTest : public ::testing::Test {
protected:
  static constexpr const char *kId = "T_PrimitiveUnderTest";

  void SetUp() override {
    makeScene(3);
    TApplication *app = TApplication::instance();
    m_red = app->getScene().getPalette()->addStyle(TPixelRGBM32(200, 0, 0));
    app->setCurrentStyleIndex(m_red);
    m_fresh = std::make_unique<PrimitiveTool>(kId);
    m_tool = use(kId);
  }
  void TearDown() override {
    for (const char *id : {"T_Square", "T_Ellipse", "T_Polyline"})
      if (auto *t = use(id)) t->m_viewer = nullptr;
    TToolManager::instance()->setCurrentTool("T_Pen");
    TToolManager::instance()->addTool(kId, -1, nullptr);
  }
  PrimitiveTool *use(const std::string &id) {
    TToolManager::instance()->setCurrentTool("T_Pen");
    TToolManager::instance()->setCurrentTool(id);
    auto *tool = dynamic_cast<PrimitiveTool *>(TToolManager::instance()->getCurrentTool());
    if (tool) tool->m_viewer = &m_viewer;
    return tool;
  }
  void choose(const std::string &key) {
    m_tool->getShapeType().setValue(TStringTable::translate(key));
    m_tool->onPropertyChanged("W_ToolOptions_ShapeType");
  }
  void click(const TPointD &p, bool right = false) {
    TMouseEvent e;
    if (right) {
      m_tool->rightButtonDown(p, e);
      return;
    }
    m_tool->leftButtonDown(p, e);
    m_tool->leftButtonUp(p, e);
  }
  void move(const TPointD &p) { m_tool->mouseMove(p, TMouseEvent()); }
  int strokes() {
    TVectorImageP image = currentVectorImage();
    return image ? image->getStrokeCount() : -1;
  }
  TStroke *lastStroke() { return currentVectorImage()->getStroke(strokes() - 1); }

  std::unique_ptr<PrimitiveTool> m_fresh;
  PrimitiveTool *m_tool = nullptr;
  FakeViewer m_viewer;
  int m_red = 0;
};

TEST_F(PrimitiveToolTest, ListsTheFourShapesAndStartsOnTheRectangle) {
  ASSERT_NE(m_tool, nullptr);
  const auto &names = m_tool->getShapeType().getRange();
  std::vector<std::wstring> want;
  for (const char *key : {"W_ToolOptions_ShapeRect", "W_ToolOptions_ShapeCircle", "W_ToolOptions_ShapeEllipse",
                          "W_ToolOptions_ShapePolyline"})
    want.push_back(TStringTable::translate(key));
  EXPECT_EQ(names, want);
  EXPECT_EQ(m_tool->getShapeType().getValue(), want[0]);
  EXPECT_EQ(m_tool->getCurrentPrimitive()->getName(), "W_ToolOptions_ShapeRect");
  EXPECT_EQ(m_tool->getProperties(2)->getProperty(0)->getName(), "W_ToolOptions_ShapeThickness");
  EXPECT_EQ(m_tool->getCursorId(), 6);
}

TEST_F(PrimitiveToolTest, EachShapeMakesOneClosedStrokeInTheCurrentStyleWithUndo) {
  struct Case {
    const char *shape;
    int points;
  };
  m_tool->getThickness().setValue(2.5);
  int made = 0;
  for (Case c : {Case{"W_ToolOptions_ShapeRect", 9}, Case{"W_ToolOptions_ShapeCircle", 17},
                 Case{"W_ToolOptions_ShapeEllipse", 17}}) {
    choose(c.shape);
    drag({TPointD(0, 0), TPointD(20, 10), TPointD(40, 30)});
    ASSERT_EQ(strokes(), ++made) << c.shape;
    TStroke *s = lastStroke();
    EXPECT_EQ(s->getControlPointCount(), c.points) << c.shape;
    EXPECT_TRUE(s->isSelfLoop()) << c.shape;
    EXPECT_EQ(s->getStyle(), m_red) << c.shape;
    EXPECT_EQ(s->getControlPoint(0).thick, 2.5) << c.shape;
  }
  TUndoManager::manager()->undo();
  EXPECT_EQ(strokes(), 2);
  TUndoManager::manager()->redo();
  EXPECT_EQ(strokes(), 3);
  EXPECT_TRUE(TRectD(-3, -3, 43, 33).contains(lastStroke()->getBBox(0, 1)));  // the ellipse
}

TEST_F(PrimitiveToolTest, AClickMakesAOneByOneBoxOrRepeatsTheLastCircle) {
  click(TPointD(5, 5));
  ASSERT_EQ(strokes(), 1);
  TRectD box = lastStroke()->getBBox(0, 1);
  EXPECT_NEAR(box.x1 - box.x0, 1 + 2 * 1.0, 1e-6);  // one unit wide plus the thickness
  choose("W_ToolOptions_ShapeCircle");
  click(TPointD(5, 5));
  EXPECT_EQ(strokes(), 1) << "a new circle has no radius";
  drag({TPointD(0, 0), TPointD(6, 8)});
  click(TPointD(50, 50));
  ASSERT_EQ(strokes(), 3);
  TThickPoint p = lastStroke()->getControlPoint(2);  // the top of the circle
  EXPECT_NEAR(p.x, 50, 1e-9);
  EXPECT_NEAR(p.y, 60, 1e-9);
}

TEST_F(PrimitiveToolTest, APressRefusedByTheStyleMakesNoDrawing) {
  TApplication *app = TApplication::instance();
  int texture = app->getScene().getPalette()->addStyle(new TTextureStyle(TRaster32P(), 0));
  app->setCurrentStyleIndex(texture);
  app->setCurrentCell(6, 1);  // an empty cell
  app->updateCurrentImage();
  for (const char *shape : {"W_ToolOptions_ShapeRect", "W_ToolOptions_ShapePolyline"}) {
    choose(shape);
    drag({TPointD(0, 0), TPointD(20, 10)});
    click(TPointD(30, 30), true);
    EXPECT_FALSE(currentVectorImage()) << shape;
  }
  EXPECT_FALSE(TUndoManager::manager()->undo()) << "no undo record either";
}

TEST_F(PrimitiveToolTest, PolylineClosesOnItsFirstVertexAndSurvivesARightClickWhileClosing) {
  choose("W_ToolOptions_ShapePolyline");
  m_viewer.makeCurrent();
  m_tool->draw();  // one pixel a unit
  click(TPointD(0, 0));
  click(TPointD(40, 0));
  click(TPointD(40, 40));
  move(TPointD(2, 1));
  click(TPointD(2, 1));
  ASSERT_EQ(strokes(), 1);
  EXPECT_TRUE(lastStroke()->isSelfLoop());
  EXPECT_EQ(lastStroke()->getControlPointCount(), 7);

  click(TPointD(0, 0));
  click(TPointD(40, 0));
  move(TPointD(1, 1));
  click(TPointD(1, 1), true);  // ends the line open while the closing circle shows
  ASSERT_EQ(strokes(), 2);
  EXPECT_FALSE(lastStroke()->isSelfLoop());
  click(TPointD(20, 20));  // read an empty vertex list before
  click(TPointD(20, 20));  // a second click on the last vertex ends the line
  ASSERT_EQ(strokes(), 3);
  // A stroke at one point.
  TRectD box = lastStroke()->getBBox(0, 1);
  EXPECT_TRUE(TRectD(18.9, 18.9, 21.1, 21.1).contains(box));
}

TEST_F(PrimitiveToolTest, AnotherShapeKeepsAnUnfinishedPolylineAndReactivationDropsIt) {
  choose("W_ToolOptions_ShapePolyline");
  auto *polyline = dynamic_cast<MultiLinePrimitive *>(m_tool->getCurrentPrimitive());
  ASSERT_TRUE(polyline);
  click(TPointD(0, 0));
  click(TPointD(40, 0));
  choose("W_ToolOptions_ShapeRect");
  choose("W_ToolOptions_ShapePolyline");
  EXPECT_EQ(polyline->getGesture().getVertices().size(), 2u);
  m_tool = use(kId);
  EXPECT_TRUE(polyline->getGesture().getVertices().empty());
}

TEST_F(PrimitiveToolTest, TheLookAlikesHaveTheirOwnOptions) {
  m_tool->getThickness().setValue(7);
  PrimitiveTool *square = use("T_Square");
  ASSERT_NE(square, nullptr);
  EXPECT_NE(square, m_tool);
  EXPECT_EQ(square->getThickness().getValue(), 1.0);
  EXPECT_EQ(square->getCurrentPrimitive()->getName(), "W_ToolOptions_ShapeRect");
  for (const char *id : {"T_Ellipse", "T_Polyline"}) EXPECT_NE(use(id), nullptr) << id;
}

TEST_F(PrimitiveToolTest, InSplineModeAShapeReplacesTheMotionPathWithUndo) {
  TApplication *app = TApplication::instance();
  TPegbarId pegbar = app->getCurrentPegbarId();
  app->editPegbarSpline(pegbar);
  ASSERT_TRUE(app->isSplineMode());
  m_tool = use(kId);
  EXPECT_TRUE(app->isSplineMode()) << "activation leaves a motion path edit alone";
  drag({TPointD(0, 0), TPointD(30, 20)});
  ASSERT_EQ(strokes(), 1);
  EXPECT_EQ(lastStroke()->getStyle(), 3);
  EXPECT_EQ(lastStroke()->getControlPointCount(), 9);
  EXPECT_NE(app->getXsheet()->getPegbarSpline(pegbar), nullptr);
  choose("W_ToolOptions_ShapeCircle");
  drag({TPointD(0, 0), TPointD(10, 0)});
  ASSERT_EQ(strokes(), 1) << "the circle replaced the rectangle";
  EXPECT_EQ(lastStroke()->getControlPointCount(), 17);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_EQ(strokes(), 1);
  EXPECT_EQ(lastStroke()->getControlPointCount(), 9);
  app->enterCellMode();
}

}  // namespace

namespace {

// The level's frame count and which of rows 3 to 30 of column 1 hold a
// cell.
std::pair<int, int> framesAndCellsBelow() {
  TXsheet *sheet = TApplication::instance()->getXsheet();
  int cells = 0;
  for (int r = 3; r <= 30; ++r) cells += sheet->getCell(r, 1).isEmpty() ? 0 : 1;
  return {sheet->getCell(0, 1).getLevel()->getLevel()->getFrameCount(), cells};
}

}  // namespace

// Each shape drawn at row 31 of a level whose last drawing is at row 3
// makes the drawings and cells down to it; one undo takes them all away
// with the shape, redo makes them again.
TEST_F(PrimitiveToolTest, UndoOfAShapeBelowTheLevelTakesAwayTheFramesItMade) {
  const std::pair<const char *, std::function<void()>> shapes[] = {
      {"W_ToolOptions_ShapeRect", [&] { drag({TPointD(0, 0), TPointD(20, 10), TPointD(40, 30)}); }},
      {"W_ToolOptions_ShapeEllipse", [&] { drag({TPointD(0, 0), TPointD(20, 10), TPointD(40, 30)}); }},
      {"W_ToolOptions_ShapePolyline",
       [&] {
         m_viewer.makeCurrent();
         m_tool->draw();  // one pixel a unit
         click(TPointD(0, 0));
         click(TPointD(40, 0));
         click(TPointD(40, 40));
         click(TPointD(40, 40));
       }},
  };
  for (const auto &[shape, draw] : shapes) {
    SCOPED_TRACE(shape);
    makeScene(3);
    m_tool = use(kId);
    choose(shape);
    m_tool->onActivate();
    TApplication::instance()->setCurrentCell(30, 1);
    ASSERT_FALSE(currentVectorImage());
    draw();
    ASSERT_EQ(strokes(), 1);
    EXPECT_EQ(framesAndCellsBelow(), std::make_pair(31, 28));
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(framesAndCellsBelow(), std::make_pair(3, 0));
    EXPECT_FALSE(currentVectorImage());
    EXPECT_FALSE(TUndoManager::manager()->undo()) << "one step";
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(framesAndCellsBelow(), std::make_pair(31, 28));
    EXPECT_EQ(strokes(), 1);
  }
}

// A gesture at row 31 of a level whose last drawing is at row 3 that ends
// without a shape leaves neither drawings nor cells, and no undo step.
TEST_F(PrimitiveToolTest, AGestureEndingWithoutAShapeLeavesNothingBehind) {
  const std::pair<const char *, std::function<void()>> gestures[] = {
      {"polyline, one click, then the pen",
       [&] {
         choose("W_ToolOptions_ShapePolyline");
         click(TPointD(0, 0));
         TToolManager::instance()->setCurrentTool("T_Pen");
       }},
      {"polyline, one click, then another shape",
       [&] {
         choose("W_ToolOptions_ShapePolyline");
         click(TPointD(0, 0));
         choose("W_ToolOptions_ShapeRect");
       }},
      {"polyline, one click, then a right click on an empty cell",
       [&] {
         choose("W_ToolOptions_ShapePolyline");
         click(TPointD(0, 0));
         TApplication::instance()->setCurrentCell(40, 1);
         click(TPointD(20, 0), true);
         TApplication::instance()->setCurrentCell(30, 1);
       }},
      {"circle, a click before any radius", [&] {
         choose("W_ToolOptions_ShapeCircle");
         click(TPointD(0, 0));
       }},
  };
  for (const auto &[what, gesture] : gestures) {
    SCOPED_TRACE(what);
    makeScene(3);
    // A new tool: an unfinished polyline outlives the tool's other uses.
    TToolManager::instance()->setCurrentTool("T_Pen");
    m_fresh = std::make_unique<PrimitiveTool>(kId);
    m_tool = use(kId);
    m_viewer.makeCurrent();
    m_tool->draw();  // one pixel a unit
    TApplication::instance()->setCurrentCell(30, 1);
    gesture();
    EXPECT_EQ(framesAndCellsBelow(), std::make_pair(3, 0));
    EXPECT_FALSE(currentVectorImage());
    EXPECT_FALSE(TUndoManager::manager()->undo()) << "no step";
  }
}

// The undo of a second polyline at row 31 leaves the drawings and cells the
// first one made, also when an unfinished line came between.
TEST_F(PrimitiveToolTest, UndoOfASecondPolylineKeepsWhatTheFirstMade) {
  choose("W_ToolOptions_ShapePolyline");
  m_viewer.makeCurrent();
  m_tool->draw();  // one pixel a unit
  TApplication::instance()->setCurrentCell(30, 1);
  auto line = [&](double y) {
    click(TPointD(0, y));
    click(TPointD(40, y));
    click(TPointD(40, y));
  };
  line(0);
  ASSERT_EQ(strokes(), 1);
  ASSERT_EQ(framesAndCellsBelow(), std::make_pair(31, 28));
  click(TPointD(0, 20));  // unfinished
  m_tool = use(kId);
  choose("W_ToolOptions_ShapePolyline");
  line(40);
  ASSERT_EQ(strokes(), 2);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(strokes(), 1);
  EXPECT_EQ(framesAndCellsBelow(), std::make_pair(31, 28));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(framesAndCellsBelow(), std::make_pair(3, 0));
  EXPECT_FALSE(TUndoManager::manager()->undo());
}
