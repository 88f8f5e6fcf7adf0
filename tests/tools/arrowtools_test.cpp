// The pegbar arrow and the level arrow driven by a fake work area: channel
// writes, undo steps, handles, the level commit and mirrored fills.
#include <gtest/gtest.h>

#include <cmath>

#include "arrowtool.h"
#include "levelarrowtool.h"
#include "sceneproperties.h"
#include "tobserverregistry.h"
#include "tpli.h"
#include "tooltest.h"
#include "trasterimage.h"
#include "tregion.h"
#include "tstroke.h"
#include "txshsoundcolumn.h"

using namespace tooltest;

namespace {

// World units are pixels, the origin at window (100, 100), y up; the pick
// answers the handle the test sets.
class PegViewer final : public StubViewer {
public:
  // Rotate and Scale drags run the opposite way when this is true: the same pointer path that
  // gives the pegbar 90 and 2 gives the camera -90 and 0.5.
  bool isCameraView() const override { return m_cameraView; }
  // Only the vertical part of the step counts, at half a unit per window pixel, so a climb of 20
  // pixels is worth 10 in depth.
  double windowDeltaToZ(const TPointD &d) const override { return d.y * 0.5; }
  void updateViewAffine() override { ++m_viewUpdates; }
  // The point is ignored, so a test chooses the grabbed handle by setting m_handle before the
  // press and needs no GL picking.
  int pick(const TPoint &) override { return m_handle; }

  // -1 stands for no handle under the pointer; a drag then moves the pegbar in x and y, or along
  // its path if it has one.
  int m_handle = -1;
  bool m_cameraView = false;
  int m_viewUpdates = 0;
};

// Window positions are whole pixels, so fractions of a world point survive only in the TPointD
// passed beside the event: world (0.3, 0) becomes window (100, 100).
TMouseEvent at(const TPointD &world) {
  return TMouseEvent(TPoint(int(std::lround(world.x + 100)), int(std::lround(world.y + 100))), 255, 1);
}

// One drag of the tool through world points, window positions to match.
void dragTool(TTool *tool, const std::vector<TPointD> &points) {
  // The tool is locked from the press through the last step and unlocked just before the release.
  // The first point is only the press, so three points make two drag steps, and the release
  // repeats the last point. The list must not be empty, because front() and back() are read
  // unchecked.
  TToolManager::instance()->lockCurrentTool();
  tool->leftButtonDown(points.front(), at(points.front()));
  for (size_t i = 1; i < points.size(); ++i) tool->leftButtonDrag(points[i], at(points[i]));
  TToolManager::instance()->unlockCurrentTool();
  tool->leftButtonUp(points.back(), at(points.back()));
}

// Nine control points: corner, side middle, corner and so on, with the first point repeated at the
// end to close the outline. Each middle lies on the line between its corners, which keeps the
// sides straight.
TStroke *square(double x0, double y0, double x1, double y1) {
  double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  return new TStroke({TThickPoint(x0, y0, 1), TThickPoint(mx, y0, 1), TThickPoint(x1, y0, 1),
                      TThickPoint(x1, my, 1), TThickPoint(x1, y1, 1), TThickPoint(mx, y1, 1),
                      TThickPoint(x0, y1, 1), TThickPoint(x0, my, 1), TThickPoint(x0, y0, 1)});
}

class ArrowToolTest : public ::testing::Test {
protected:
  // Choosing T_Pen first makes the later choice of T_Arrow a real change of tool, made once the
  // current cell is (1, 1). This also holds when a test calls SetUp again while T_Arrow is still
  // current. The handle and camera flag of m_viewer are not reset here.
  void SetUp() override {
    makeScene(3);
    TToolManager::instance()->setCurrentTool("T_Pen");
    TApplication::instance()->setCurrentCell(1, 1);
    TToolManager::instance()->setCurrentTool("T_Arrow");
    m_tool = TToolManager::instance()->getCurrentTool();
    ASSERT_EQ(m_tool->getName(), "T_Arrow");
    m_tool->m_viewer = &m_viewer;
  }
  void TearDown() override {
    // The tool belongs to the tool manager and outlives the fixture, while m_viewer dies with it,
    // so the pointer has to be cleared here.
    m_tool->m_viewer = nullptr;
    TToolManager::instance()->setCurrentTool("T_Pen");
  }
  TXsheet *sheet() { return TApplication::instance()->getXsheet(); }
  TPegbarId id() { return TApplication::instance()->getCurrentPegbarId(); }
  // The current pegbar is looked up on every call, so after setCurrentPegbar this reads the newly
  // chosen one. Row 1 is the row SetUp makes current.
  double value(int channel, int row = 1) { return sheet()->getPegbarValue(id(), channel, row); }
  // Returns false when there is nothing left to undo, which the tests use to show that a gesture
  // recorded nothing more.
  bool undo() { return TUndoManager::manager()->undo(); }

  PegViewer m_viewer;
  TTool *m_tool = nullptr;
};

}  // namespace

TEST_F(ArrowToolTest, ActivationSelectsTheCurrentColumnsPegbar) {
  EXPECT_TRUE(TApplication::instance()->isPegbarMode());
  EXPECT_EQ(id(), TPegbarId::getColumnId(1));
  EXPECT_EQ(m_tool->getTargetType(), 1);
}

TEST_F(ArrowToolTest, MoveKeysXAndYAtTheCurrentRowAsOneStep) {
  // Two drag steps write two channels, yet one undo must clear both and a second must find
  // nothing.
  dragTool(m_tool, {{0, 0}, {10, 5}, {30, 10}});
  EXPECT_DOUBLE_EQ(value(1), 30);
  EXPECT_DOUBLE_EQ(value(2), 10);
  EXPECT_TRUE(undo());
  EXPECT_DOUBLE_EQ(value(1), 0);
  EXPECT_DOUBLE_EQ(value(2), 0);
  EXPECT_FALSE(undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_DOUBLE_EQ(value(1), 30);
  EXPECT_DOUBLE_EQ(value(2), 10);
}

TEST_F(ArrowToolTest, RotationAndScaleFollowThePointerAboutThePivot) {
  // The pivot is the origin. From (40, 0) through (28, 28) to (0, 40) is two turns of 45 degrees;
  // from (10, 10) to (20, 20) doubles the distance, giving scale 2, or 1/2 for the camera.
  struct Case {
    bool camera;
    int handle;
    std::vector<TPointD> points;
    int channel;
    double expected;
  } cases[] = {
      // A counter-clockwise quarter turn raises the rotation...
      {false, ArrowTool::Rotate, {{40, 0}, {28, 28}, {0, 40}}, 0, 90},
      // ...and lowers the camera's in camera view.
      {true, ArrowTool::Rotate, {{40, 0}, {28, 28}, {0, 40}}, 0, -90},
      {false, ArrowTool::Scale, {{10, 10}, {20, 20}}, 4, 2},
      {true, ArrowTool::Scale, {{10, 10}, {20, 20}}, 4, 0.5},
  };
  for (const Case &c : cases) {
    // Run by hand for every case, on top of the framework's own call, so that each starts with
    // default channels and the column's pegbar current again after a camera case.
    SetUp();
    if (c.camera) TApplication::instance()->setCurrentPegbar(TPegbarId::CameraId);
    m_viewer.m_cameraView = c.camera;
    m_viewer.m_handle = c.handle;
    dragTool(m_tool, c.points);
    EXPECT_NEAR(value(c.channel), c.expected, 0.5) << c.camera << " " << c.handle;
    if (c.channel == 4) {
      EXPECT_NEAR(value(5), c.expected, 1e-9);
    }
    EXPECT_TRUE(undo());
    // Unkeyed defaults differ by channel: scale rests at 1, rotation at 0.
    EXPECT_NEAR(value(c.channel), c.channel == 4 ? 1 : 0, 1e-9);
  }
}

// The two scale channels start unequal, 2 and 3, so an undo that put one saved value into both
// would be caught. The pointer doubles its distance from the pivot, hence 4 and 6.
TEST_F(ArrowToolTest, UndoOfAScaleRestoresEachChannel) {
  sheet()->setPegbarValue(id(), 4, 1, 2);
  sheet()->setPegbarValue(id(), 5, 1, 3);
  // Emptying the undo list after the preparation leaves the drag's own step as the one that undo()
  // takes back.
  TUndoManager::manager()->reset();
  m_viewer.m_handle = ArrowTool::Scale;
  dragTool(m_tool, {{10, 10}, {15, 15}, {20, 20}});
  EXPECT_NEAR(value(4), 4, 1e-9);
  EXPECT_NEAR(value(5), 6, 1e-9);
  EXPECT_TRUE(undo());
  EXPECT_DOUBLE_EQ(value(4), 2);
  EXPECT_DOUBLE_EQ(value(5), 3);
}

TEST_F(ArrowToolTest, DepthWritesChannelThreeFromWindowSteps) {
  m_viewer.m_handle = ArrowTool::Depth;
  dragTool(m_tool, {{0, 0}, {0, 10}, {0, 20}});
  EXPECT_DOUBLE_EQ(value(3), 10);  // 20 window pixels at half a unit
  EXPECT_DOUBLE_EQ(value(1), 0);
  EXPECT_TRUE(undo());
  EXPECT_DOUBLE_EQ(value(3), 0);
}

TEST_F(ArrowToolTest, OnItsPathThePegbarSlidesAlongIt) {
  std::unique_ptr<TStroke> path(new TStroke({TThickPoint(0, 0, 0), TThickPoint(50, 0, 0), TThickPoint(100, 0, 0)}));
  sheet()->setPegbarSpline(id(), path.get());
  sheet()->setMovementType(id(), 1);
  TUndoManager::manager()->reset();
  dragTool(m_tool, {{0, 0}, {30, 8}, {50, 5}});
  EXPECT_NEAR(value(6), 0.5, 1e-3);
  EXPECT_DOUBLE_EQ(value(1), 0);
  // Kept as read because the slide is only near 0.5, while the undo below must return to exactly
  // this number.
  const double before = value(6);
  // The centre handle on a path slides too.
  m_viewer.m_handle = ArrowTool::Center;
  // A further 25 of the 100 units adds 0.25, taking the pegbar from 0.5 to 0.75.
  dragTool(m_tool, {{50, 0}, {75, 0}});
  EXPECT_NEAR(value(6), 0.75, 1e-3);
  EXPECT_TRUE(undo());
  EXPECT_DOUBLE_EQ(value(6), before);
}

TEST_F(ArrowToolTest, CentreDragMovesTheCentreAndMarksTheScene) {
  sheet()->setPegbarValue(id(), 4, 1, 2);  // the centre moves through the inverse placement
  TUndoManager::manager()->reset();
  // Cleared just before the drag so that the flag checked below can only have been set by it.
  TObserverRegistry::instance()->setSceneModified(false);
  m_viewer.m_handle = ArrowTool::Center;
  dragTool(m_tool, {{0, 0}, {10, 6}});
  const TPointD c = sheet()->getPegbarCenter(id());
  // The centre moves against the pointer and is divided by the scale of each axis: x is -10 / 2 =
  // -5, while y, with scale 1, is -6.
  EXPECT_NEAR(c.x, -5, 1e-9);
  EXPECT_NEAR(c.y, -6, 1e-9);
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
  EXPECT_TRUE(undo());
  EXPECT_NEAR(sheet()->getPegbarCenter(id()).x, 0, 1e-9);
  EXPECT_NEAR(sheet()->getPegbarCenter(id()).y, 0, 1e-9);
}

TEST_F(ArrowToolTest, BadPressesAndStepsRecordNothing) {
  // Outside pegbar mode.
  TApplication::instance()->leavePegbarMode();
  dragTool(m_tool, {{0, 0}, {10, 10}});
  EXPECT_FALSE(undo());
  // A sound column's pegbar.
  sheet()->insertColumn(2, new TXshSoundColumn());
  TApplication::instance()->setCurrentPegbar(TPegbarId::getColumnId(2));
  dragTool(m_tool, {{0, 0}, {10, 10}});
  EXPECT_FALSE(m_tool->getName().empty());
  EXPECT_FALSE(undo());
  // The sound column's pegbar is still current here, so this is its own x channel.
  EXPECT_DOUBLE_EQ(value(1), 0);
  // Rotation and scale steps at the pivot.
  TApplication::instance()->setCurrentPegbar(TPegbarId::getColumnId(1));
  for (int handle : {ArrowTool::Rotate, ArrowTool::Scale}) {
    m_viewer.m_handle = handle;
    // The press is on the pivot and the next point only 0.00001 away, so no usable angle or ratio
    // exists to start from. Even the long step to (20, 0) must be dropped, or the scale would jump
    // to a huge value.
    dragTool(m_tool, {{0, 0}, {0.00001, 0}, {20, 0}});
    EXPECT_FALSE(undo()) << handle;
  }
  EXPECT_DOUBLE_EQ(value(0), 0);
  EXPECT_DOUBLE_EQ(value(4), 1);
}

TEST_F(ArrowToolTest, SplineModeDuringADragOnlyMovesThePath) {
  std::unique_ptr<TStroke> path(new TStroke({TThickPoint(0, 0, 0), TThickPoint(50, 0, 0), TThickPoint(100, 0, 0)}));
  sheet()->setPegbarSpline(id(), path.get());
  TUndoManager::manager()->reset();
  TToolManager::instance()->lockCurrentTool();
  m_tool->leftButtonDown(TPointD(0, 0), at(TPointD(0, 0)));
  // The mode changes between press and drag, so the tool has to look at it again on each step
  // instead of relying on what the press found.
  TApplication::instance()->editPegbarSpline(id());
  ASSERT_TRUE(TApplication::instance()->isSplineMode());
  m_tool->leftButtonDrag(TPointD(10, 20), at(TPointD(10, 20)));
  TToolManager::instance()->unlockCurrentTool();
  m_tool->leftButtonUp(TPointD(10, 20), at(TPointD(10, 20)));
  // The first control point began at (0, 0), so its position now equals the whole drag, (10, 20).
  const TThickPoint start = sheet()->getPegbarSpline(id())->getControlPoint(0);
  EXPECT_NEAR(start.x, 10, 1e-9);
  EXPECT_NEAR(start.y, 20, 1e-9);
  EXPECT_DOUBLE_EQ(value(1), 0);
  EXPECT_FALSE(undo());
}

TEST_F(ArrowToolTest, HoverPicksTheCursor) {
  struct Case {
    // Center and Depth share cursor 26, so the cursor alone does not tell those two apart.
    int handle, cursor;
  } cases[] = {{-1, 11}, {ArrowTool::Rotate, 21}, {ArrowTool::Scale, 23}, {ArrowTool::Center, 26}, {ArrowTool::Depth, 26}};
  for (const Case &c : cases) {
    m_viewer.m_handle = c.handle;
    m_tool->mouseMove(TPointD(), at(TPointD()));
    EXPECT_EQ(m_tool->getCursorId(), c.cursor) << c.handle;
  }
}

// --- level arrow

namespace {

class LevelArrowTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(3);
    TLevelP level = TApplication::instance()->getCurrentLevel()->getLevel();
    // The index makes the frames differ: widths 40, 50 and 60, and left fills 3, 4 and 5. A result
    // written to the wrong frame therefore shows up.
    int i = 0;
    for (const auto &[fid, image] : *level) {
      TVectorImageP vi = image;
      // Two regions side by side, filled differently.
      vi->addStroke(square(0, 0, 40 + 10 * i, 30));
      // The dividing stroke runs from y = -5 to 35, past the square's 0 to 30, so it crosses both
      // sides and really splits the area at x = 20.
      vi->addStroke(new TStroke({TThickPoint(20, -5, 1), TThickPoint(20, 15, 1), TThickPoint(20, 35, 1)}));
      // Regions must exist before fill can colour the one around a point.
      vi->findRegions();
      vi->fill(TPointD(5, 5), 3 + i);
      vi->fill(TPointD(30, 5), 7);
      ++i;
    }
    TToolManager::instance()->setCurrentTool("T_LevelArrow");
    m_tool = dynamic_cast<LevelArrowTool *>(TToolManager::instance()->getCurrentTool());
    ASSERT_NE(m_tool, nullptr);
    m_tool->onActivate();
    m_tool->setPixelSize(1);
  }
  void TearDown() override { TToolManager::instance()->setCurrentTool("T_Pen"); }
  // Every frame must hold a vector image, since the converted pointer is used unchecked; the test
  // that adds a raster frame does not call this.
  std::vector<TRectD> boxes() {
    std::vector<TRectD> out;
    for (const auto &[fid, image] : *TApplication::instance()->getCurrentLevel()->getLevel())
      out.push_back(TVectorImageP(image)->getBBox());
    return out;
  }
  // Ids and styles of every top-level region of every frame.
  std::vector<std::pair<TRegionId, int>> fills() {
    std::vector<std::pair<TRegionId, int>> out;
    for (const auto &[fid, image] : *TApplication::instance()->getCurrentLevel()->getLevel()) {
      TVectorImageP vi = image;
      // Regions are computed afresh before reading, so ids and styles describe the strokes as they
      // are now.
      vi->findRegions();
      for (int r = 0; r < vi->getRegionCount(); ++r)
        out.push_back({vi->getRegion(r)->getId(), vi->getRegion(r)->getStyle()});
    }
    return out;
  }

  LevelArrowTool *m_tool = nullptr;
};

void expectBoxesNear(const std::vector<TRectD> &a, const std::vector<TRectD> &b, const TPointD &shift) {
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].x0, b[i].x0 + shift.x, 1e-6) << i;
    EXPECT_NEAR(a[i].y0, b[i].y0 + shift.y, 1e-6) << i;
    EXPECT_NEAR(a[i].x1, b[i].x1 + shift.x, 1e-6) << i;
  }
}

}  // namespace

TEST_F(LevelArrowTest, HandlesSitOnTheCameraFrameInOrder) {
  // Camera 640 x 480: x from -320 to 319, y from -240 to 239.
  const TRectD &b = m_tool->getBox();
  EXPECT_EQ(b, TRectD(-320, -240, 319, 239));
  struct Case {
    TPointD p;
    int handle;
  } cases[] = {
      {{319, 239}, 1},      {{319, -0.5}, 3},    {{-0.5, 239}, 4},  {{-320, -240}, 2},
      {{-320, -0.5}, 5},    {{-0.5, -240}, 6},   {{323.9, 239}, 1}, {{324, 239}, 0},  // strictly closer than 5
      {{0, 0}, 0},          {{319, 100}, 0},
  };
  // The side middles lie at -0.5 because (-320 + 319) / 2 and (-240 + 239) / 2 both give that.
  // (323.9, 239) is 4.9 from its corner and hits; (324, 239) is exactly 5 away and misses.
  for (const Case &c : cases) EXPECT_EQ(m_tool->handleAt(c.p), c.handle) << c.p.x << " " << c.p.y;
  // A camera of no size offers no handle.
  TApplication::instance()->getScene().getProperties()->setCameraSize({0, 0});
  // Activating again makes the tool take up the changed camera size.
  m_tool->onActivate();
  EXPECT_EQ(m_tool->handleAt(TPointD(-0.5, -0.5)), 0);
  EXPECT_EQ(m_tool->handleAt(TPointD(0, 0)), 0);
}

TEST_F(LevelArrowTest, DragMovesEveryFrameAsOneStep) {
  const auto before = boxes();
  dragTool(m_tool, {{0, 0}, {5, 2}, {10, 4}});
  expectBoxesNear(boxes(), before, TPointD(10, 4));
  EXPECT_TRUE(TUndoManager::manager()->undo());
  expectBoxesNear(boxes(), before, TPointD(0, 0));
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(LevelArrowTest, AClickMovesNothingAndRecordsNothing) {
  const auto before = boxes();
  m_tool->leftButtonDown(TPointD(0, 0), at(TPointD(0, 0)));
  m_tool->leftButtonUp(TPointD(0, 0), at(TPointD(0, 0)));
  expectBoxesNear(boxes(), before, TPointD(0, 0));
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(LevelArrowTest, StepsAccumulateAboutTheOrigin) {
  // Factors multiply from step to step: corner 2 goes from 320 to 640 to 960, so 2 times 1.5 gives
  // 3. Corner 1 turns to the perpendicular point (-239, 319), a quarter turn. The side handles
  // stretch one axis only. Each first move repeats the press point and adds nothing.
  struct Case {
    TPointD press;
    std::vector<TPointD> moves;
    TAffine expected;
  } cases[] = {
      {{319, 239}, {{319, 239}, {-239, 319}}, TRotation(90)},
      {{-320, -240}, {{-320, -240}, {-640, -480}, {-960, -720}}, TScale(3)},
      {{319, -0.5}, {{319, -0.5}, {638, -1}}, TScale(2, 1)},
      {{-0.5, 239}, {{-0.5, 239}, {-1, 478}}, TScale(1, 2)},
  };
  for (const Case &c : cases) {
    m_tool->leftButtonDown(c.press, at(c.press));
    for (const TPointD &p : c.moves) m_tool->leftButtonDrag(p, at(p));
    // Read before the release, which sets the accumulated transform back to the identity.
    const TAffine a = m_tool->getAccumulated();
    EXPECT_NEAR(a.a11, c.expected.a11, 1e-6);
    EXPECT_NEAR(a.a12, c.expected.a12, 1e-6);
    EXPECT_NEAR(a.a21, c.expected.a21, 1e-6);
    EXPECT_NEAR(a.a22, c.expected.a22, 1e-6);
    m_tool->leftButtonUp(c.moves.back(), at(c.moves.back()));
    EXPECT_TRUE(m_tool->getAccumulated().isIdentity());
  }
}

TEST_F(LevelArrowTest, MirrorKeepsFillsThroughUndoAndRedo) {
  const auto before = boxes();
  const auto fillsBefore = fills();
  // Three frames with two regions each.
  ASSERT_EQ(fillsBefore.size(), 6u);
  // A press and release on handle 5 with no drag between is what mirrors; the same click away from
  // the handles changes nothing.
  m_tool->leftButtonDown(TPointD(-320, -0.5), at(TPointD(-320, -0.5)));
  m_tool->leftButtonUp(TPointD(-320, -0.5), at(TPointD(-320, -0.5)));
  // Mirrored about x = -0.5.
  const auto after = boxes();
  // Mirroring sends x to -1 - x, so the old left edge becomes the new right edge.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i].x1, -1 - before[i].x0, 1e-6);
  // The fills went with their regions.
  int i = 0;
  for (const auto &[fid, image] : *TApplication::instance()->getCurrentLevel()->getLevel()) {
    TVectorImageP vi = image;
    // The points filled in SetUp, mirrored: x = 5 lands on -6 and x = 30 on -31.
    EXPECT_EQ(vi->getRegionStyle(TPointD(-6, 5)), 3 + i) << i;
    EXPECT_EQ(vi->getRegionStyle(TPointD(-31, 5)), 7) << i;
    ++i;
  }
  ASSERT_TRUE(TUndoManager::manager()->undo());
  expectBoxesNear(boxes(), before, TPointD(0, 0));
  EXPECT_EQ(fills(), fillsBefore);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  // The second undo starts from what redo rebuilt, so it also shows that redo left the fills
  // recoverable.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(fills(), fillsBefore);
}

// A drag in steps whose sum is not exact, on coordinates that do not take
// an added and subtracted step back exactly: undo and redo give back every
// drawing as it was, number for number, fills included.
TEST_F(LevelArrowTest, UndoAndRedoGiveBackEveryDrawingExactly) {
  TLevelP level = TApplication::instance()->getCurrentLevel()->getLevel();
  // Comparing encoded bytes leaves no tolerance, unlike the box checks, and takes in strokes and
  // fills together.
  auto levelBytes = [&] {
    TPliLevel stored;
    for (const auto &[fid, image] : *level) stored.frames.push_back({fid, TVectorImageP(image)});
    return TPli::encode(stored);
  };
  for (const auto &[fid, image] : *level)
    TVectorImageP(image)->addStroke(
        new TStroke({TThickPoint(33.3, 0.7, 1), TThickPoint(35.3, 3.3, 1), TThickPoint(37.1, 5.9, 1)}));
  const std::string before = levelBytes();
  dragTool(m_tool, {{0, 0}, {0.1, 0}, {0.3, 0}});
  const std::string after = levelBytes();
  // Without a real change the comparisons in the loop would pass while proving nothing.
  ASSERT_NE(after, before);
  // The second round starts from a redone drawing instead of the dragged one, so errors that build
  // up over repeats would show.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_TRUE(levelBytes() == before) << "undo " << round;
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_TRUE(levelBytes() == after) << "redo " << round;
  }
  // The loop ends on a redo, so the drawing is in its moved state and the probe point has to move
  // by 0.3 as well.
  EXPECT_EQ(TVectorImageP(level->frame(TFrameId(1)))->getRegionStyle(TPointD(5, 5) + TPointD(0.3, 0)), 3);
}

TEST_F(LevelArrowTest, OnlyVectorFramesChange) {
  TLevelP level = TApplication::instance()->getCurrentLevel()->getLevel();
  TRaster32P raster(4, 4);
  raster->fill(TPixelRGBM32(1, 2, 3, 255));
  level->setFrame(TFrameId(9), TImageP(new TRasterImage(raster)));
  ASSERT_TRUE(m_tool->keyDown(19, 0, TPoint()));
  TRasterImageP image = level->frame(TFrameId(9));
  ASSERT_TRUE(image);
  // The same raster object must still be in the frame, and the pixel check after it rules out a
  // change made in place.
  EXPECT_EQ(image->getRaster().getPointer(), raster.getPointer());
  EXPECT_EQ(raster->pixels(0)[0], TPixelRGBM32(1, 2, 3, 255));
}

TEST_F(LevelArrowTest, ArrowKeysNudgeTheLevel) {
  const auto before = boxes();
  struct Case {
    int key;
    TPointD shift;
  } cases[] = {{18, {-1, 0}}, {19, {1, 0}}, {20, {0, 1}}, {21, {0, -1}}};
  for (const Case &c : cases) {
    ASSERT_TRUE(m_tool->keyDown(c.key, 0, TPoint()));
    expectBoxesNear(boxes(), before, c.shift);
    // Each nudge is undone before the next key, so every shift is measured from the same starting
    // boxes.
    ASSERT_TRUE(TUndoManager::manager()->undo());
    expectBoxesNear(boxes(), before, TPointD(0, 0));
  }
  // A key the tool has no use for is reported as not handled.
  EXPECT_FALSE(m_tool->keyDown('a', 0, TPoint()));
}
