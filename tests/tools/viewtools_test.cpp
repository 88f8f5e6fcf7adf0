// The zoom, pan and rotate tools against a recording viewer and a test clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tmouseevent.h"
#include "tofflinegl.h"
#include "tooltest.h"

#include <GL/gl.h>
#include "ttoolmanager.h"
#include "viewtools.h"

namespace {

// Drives the zoom, pan and rotate tools with synthetic mouse events and checks what they ask of
// their viewer. The fixture fetches a tool from the shared manager, points it at a recording
// viewer and feeds it press, drag and release. The viewer sums the requests so that tests can
// compare totals. Time comes from a counter that drags advance, so the pan and rotate delays are
// exact and need no sleeping. The last tests call the angle helper directly and count the pixels
// the rotate tool draws.
class RecordingViewer final : public tooltest::StubViewer {
public:
  double zoomFactor = 1;
  TPoint zoomCentre, panned;
  int pans = 0;
  double rotation = 0, tiltA = 0, tiltB = 0;
  int rotations = 0;
  bool threeD = false;
  TPoint centre{200, 150};

  bool areSketchesVisible() const override { return true; }
  // World and window coordinates coincide here, so distances in the tests are plain pixels.
  TPointD winToWorld(const TPoint &p) const override { return TPointD(p.x, p.y); }
  TPoint worldToWin(const TPointD &p) const override { return TPoint(int(p.x), int(p.y)); }
  void zoom(const TPoint &c, double factor) override {
    zoomCentre = c;
    // Clamping makes the product depend on the order of calls: a factor lost at a limit is not
    // regained by the opposite one.
    zoomFactor = std::clamp(zoomFactor * factor, 0.02, 50.0);
  }
  void pan(const TPoint &delta) override {
    panned = panned + delta;
    ++pans;
  }
  void rotate(double degrees) override {
    rotation += degrees;
    ++rotations;
  }
  void tilt(double a, double b) override {
    tiltA += a;
    tiltB += b;
  }
  bool is3DView() const override { return threeD; }
  TPoint getViewCenter() const override { return centre; }
};

class ViewTools : public ::testing::Test {
protected:
  // The stopwatch gets the address of now, so later changes to it count as elapsed time.
  void SetUp() override { ViewToolStopWatch::setTestClock(&now); }
  void TearDown() override {
    ViewToolStopWatch::setTestClock(nullptr);
    // The manager's tools can outlive the fixture, and a pointer left in them would dangle. The
    // list is built first, with tool() setting each pointer, and then the loop clears them.
    for (TTool *t : {tool("T_Zoom"), tool("T_Pan"), tool("T_Rotate")}) t->m_viewer = nullptr;
  }
  TTool *tool(const std::string &id) {
    TToolManager::instance()->setCurrentTool(id);
    TTool *t = TToolManager::instance()->getCurrentTool();
    EXPECT_EQ(t ? t->getName() : "", id);
    t->m_viewer = &viewer;
    return t;
  }
  // The world position is always the origin, so tools must take movement from the event's window
  // position.
  void down(TTool *t, int x, int y) { t->leftButtonDown(TPointD(), TMouseEvent(x, y)); }
  void drag(TTool *t, int x, int y, int afterMs) {
    // Time advances before the event, so afterMs is the gap since the previous one.
    now += afterMs;
    t->leftButtonDrag(TPointD(), TMouseEvent(x, y));
  }
  void up(TTool *t) { t->leftButtonUp(TPointD(), TMouseEvent()); }

  long long now = 1000;
  RecordingViewer viewer;
};

TEST_F(ViewTools, AreRegisteredViewToolsWithoutOptions) {
  struct Case {
    const char *id;
    int cursor;
  };
  for (Case c : {Case{"T_Zoom", 30}, Case{"T_Pan", 17}, Case{"T_Rotate", 22}}) {
    TTool *t = tool(c.id);
    EXPECT_EQ(t->getTargetType(), 2) << c.id;
    EXPECT_EQ(t->getCursorId(), c.cursor) << c.id;
    EXPECT_EQ(t->getProperties(0), nullptr) << c.id;
  }
}

TEST_F(ViewTools, ZoomGrowsByEToTheHundredthOfEachPixelUpAboutThePressPoint) {
  TTool *zoom = tool("T_Zoom");
  down(zoom, 30, 40);
  drag(zoom, 90, 40, 1);  // sideways: factor 1
  EXPECT_DOUBLE_EQ(viewer.zoomFactor, 1);
  // Ten steps of 10 pixels from y = 40 multiply to exp(0.1)^10 = e.
  for (int y = 50; y <= 140; y += 10) drag(zoom, 35, y, 1);
  EXPECT_NEAR(viewer.zoomFactor, std::exp(1.0), 1e-12);
  EXPECT_EQ(viewer.zoomCentre, TPoint(30, 40));
  drag(zoom, 35, 40, 1);
  EXPECT_NEAR(viewer.zoomFactor, 1, 1e-12);
  // At the clamps the viewer stops; the tool keeps asking.
  drag(zoom, 35, -2000, 1);
  EXPECT_DOUBLE_EQ(viewer.zoomFactor, 0.02);
  // The factor counts from the previous drag: 100 pixels up from -2000 gives e at once, although
  // the pointer is still far below the press.
  drag(zoom, 35, -1900, 1);
  EXPECT_NEAR(viewer.zoomFactor, 0.02 * std::exp(1.0), 1e-12);
  up(zoom);
  EXPECT_FALSE(static_cast<ZoomTool *>(zoom)->isPressed());
}

TEST_F(ViewTools, PanPassesMovesOnEveryTenMillisecondsCarryingTheDistance) {
  TTool *pan = tool("T_Pan");
  down(pan, 100, 100);
  drag(pan, 110, 100, 4);
  drag(pan, 120, 105, 5);  // 9 ms: still held back
  EXPECT_EQ(viewer.pans, 0);
  // 4 + 5 + 1 = 10 ms, so one call carries the whole way from (100, 100) to (150, 90).
  drag(pan, 150, 90, 1);
  EXPECT_EQ(viewer.pans, 1);
  EXPECT_EQ(viewer.panned, TPoint(50, -10));
  drag(pan, 160, 90, 10);
  EXPECT_EQ(viewer.panned, TPoint(60, -10));
  up(pan);
}

TEST_F(ViewTools, RotateFollowsTheAngleAroundTheViewCentreEveryFiftyMilliseconds) {
  TTool *rotate = tool("T_Rotate");
  down(rotate, 300, 150);             // 100 px right of the centre
  drag(rotate, 200, 250, 49);         // too soon
  EXPECT_EQ(viewer.rotations, 0);
  drag(rotate, 200, 250, 1);          // a quarter turn counter-clockwise
  EXPECT_NEAR(viewer.rotation, 90, 1e-9);
  drag(rotate, 200, 150, 50);         // onto the centre: no angle
  // The skipped drag still moves the reference point to the left of the centre, where the next
  // quarter turn starts.
  drag(rotate, 100, 150, 50);         // from the centre: no angle either
  EXPECT_EQ(viewer.rotations, 1);
  drag(rotate, 200, 50, 50);          // a further quarter turn from the left
  EXPECT_NEAR(viewer.rotation, 180, 1e-9);
  up(rotate);
}

TEST_F(ViewTools, RotateTiltsHalfADegreePerPixelInTheThreeDView) {
  viewer.threeD = true;
  TTool *rotate = tool("T_Rotate");
  down(rotate, 100, 100);
  // 40 pixels right gives 20 degrees; 20 pixels down gives +10, so the vertical sign is reversed.
  drag(rotate, 140, 80, 50);
  EXPECT_DOUBLE_EQ(viewer.tiltA, 20);
  EXPECT_DOUBLE_EQ(viewer.tiltB, 10);
  EXPECT_EQ(viewer.rotations, 0);
  up(rotate);
}

TEST(RotateTool, SweptAngleStaysWithinAQuarterTurn) {
  struct Case {
    TPointD from, to;
    double degrees;
  };
  // The expected values match the arcsine of the cross product over both lengths. A nearly half
  // turn therefore folds back to almost 0, and a zero-length arm gives 0.
  for (Case c : {Case{{1, 0}, {0, 1}, 90}, Case{{1, 0}, {0, -1}, -90}, Case{{1, 0}, {1, 1}, 45},
                 Case{{1, 0}, {-1, 0.0001}, 0.0057295779}, Case{{0, 0}, {1, 0}, 0}, Case{{2, 2}, {2, 2}, 0}})
    EXPECT_NEAR(RotateTool::sweptAngle(TPointD(0, 0), c.from, c.to), c.degrees, 1e-6)
        << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
}

// Red pixels the rotate tool draws into a 200 x 200 buffer, world origin in
// the middle.
int axisCrossPixels(TTool *rotate) {
  TOfflineGL gl(TDimension(200, 200));
  gl.makeCurrent();
  gl.initMatrix();
  glTranslated(100, 100, 0);
  rotate->draw();
  TRaster32P r = gl.getRaster();
  int n = 0;
  for (int y = 0; y < r->getLy(); ++y)
    for (int x = 0; x < r->getLx(); ++x) n += r->pixels(y)[x].r > 200 && r->pixels(y)[x].g < 50;
  return n;
}

TEST_F(ViewTools, TheAxisCrossShowsOnlyOutsideTheThreeDView) {
  TTool *rotate = tool("T_Rotate");
  EXPECT_GE(axisCrossPixels(rotate), 290);  // 200 across the buffer, 100 up and down
  viewer.threeD = true;
  EXPECT_EQ(axisCrossPixels(rotate), 0);
}

}  // namespace
