// The level viewer's view: zoom and pan about a point, fits, per-mode
// states and the conversions between world and window points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "viewmodel.h"

namespace {

const TDimension camera640(640, 480);
const TAffine identity;

// Sets the window size without fitting, so the view starts at zoom 1 with no pan, which the exact
// pixels expected below rely on.
TViewModel model(int width, int height) {
  TViewModel m;
  m.setWindowSize(TDimension(width, height));
  return m;
}

// The pan must be worked out from the clamped zoom, not from the factor asked for. With factor 80
// the zoom stops at 50: the cursor is 110 right of the centre and the pan is 13, so the new pan is
// 110 - 97 * 50 = -4740, and world x stays 97.
TEST(ViewModel, ZoomKeepsThePointUnderTheCursorEvenWhenClamped) {
  struct Case {
    double factor, zoom;
  } cases[] = {{2, 2}, {0.5, 0.5}, {80, 50}, {1e-4, 0.02}};
  for (const Case &c : cases) {
    TViewModel m = model(400, 300);
    m.pan(TPoint(13, -7));
    const TPoint cursor(310, 40);
    const TPointD before = m.winToWorld(cursor, identity, identity, 0);
    m.zoom(cursor, c.factor);
    EXPECT_EQ(m.getState().zoom, c.zoom) << c.factor;
    const TPointD after = m.winToWorld(cursor, identity, identity, 0);
    EXPECT_NEAR(after.x, before.x, 1e-9) << c.factor;
    EXPECT_NEAR(after.y, before.y, 1e-9) << c.factor;
  }
}

TEST(ViewModel, ZoomIgnoresFactorsThatAreNotPositive) {
  TViewModel m = model(400, 300);
  // These are ignored rather than clamped: clamping would turn 0 into the smallest zoom and
  // infinity into the largest. Infinity passes a test for being positive, so it needs a check of
  // its own.
  for (double f : {0.0, -2.0, double(NAN), double(INFINITY)}) m.zoom(TPoint(10, 10), f);
  EXPECT_EQ(m.getState().zoom, 1);
  EXPECT_EQ(m.getState().pan, TPointD());
}

TEST(ViewModel, FitInATinyWindowIsNotClampedButAZoomIs) {
  TViewModel m = model(1, 1);
  m.resetView(camera640);
  EXPECT_DOUBLE_EQ(m.getState().zoom, 1.0 / 640);
  // A factor of 1 changes nothing by itself, but every zoom clamps its result, which lifts 1/640
  // (about 0.0016) to the minimum.
  m.zoom(TPoint(0, 0), 1);
  EXPECT_EQ(m.getState().zoom, TViewModel::MinZoom);
}

// Going from window to world divides by the zoom, so a fit must not leave it at zero or below even
// when a side is zero or negative.
TEST(ViewModel, FitInAWindowWithoutAreaKeepsZoomPositive) {
  const TDimension windows[] = {{0, 0}, {0, 500}, {-3, 200}, {800, -1}};
  for (const TDimension &w : windows) {
    for (bool is3D : {false, true}) {
      TViewState s;
      s.fit(w, camera640, is3D);
      EXPECT_GT(s.zoom, 0) << w.lx << "x" << w.ly;
    }
  }
  // With both window and camera empty, the plain ratio of the sides would be 0 / 0.
  TViewModel m = model(0, 0);
  m.resetView(TDimension(0, 0));
  EXPECT_GT(m.getState().zoom, 0);
  m.zoom(TPoint(0, 0), 1.1);
  const TPointD p = m.winToWorld(TPoint(3, 4), identity, identity, 0);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(ViewModel, FitMatchesTheCameraToTheShorterSide) {
  TViewModel m = model(1000, 700);
  // Pan and rotation are set first so that the reset has something to clear.
  m.pan(TPoint(5, 5));
  m.rotate(30);
  m.resetView(camera640);
  EXPECT_DOUBLE_EQ(m.getState().zoom, 700.0 / 640);
  EXPECT_EQ(m.getState().pan, TPointD());
  EXPECT_EQ(m.getState().rotation, 0);
  EXPECT_TRUE(m.getState().initialized);
}

TEST(ViewModel, WorldToWinTruncatesTowardZeroAndFlipsY) {
  TViewModel m = model(200, 100);
  // World x -100.7 lands at window x -0.7; -0.2 truncates to 0, not -1.
  EXPECT_EQ(m.worldToWin(TPointD(-100.7, 0), identity, identity), TPoint(0, 49));
  EXPECT_EQ(m.worldToWin(TPointD(0, 0), identity, identity), TPoint(100, 49));
  // Half a pixel is added before truncating: y gives 50 + 20.6 + 0.5 = 71.1, so 71, and the flip
  // makes it 100 - 1 - 71 = 28.
  EXPECT_EQ(m.worldToWin(TPointD(10.4, 20.6), identity, identity), TPoint(110, 28));
}

// winToWorld takes y upwards while worldToWin answers with y downwards, so a round trip mirrors
// the row: (100, 200) comes back as (100, 50). The half pixel added before truncation keeps a tiny
// floating-point error from moving the point to the next pixel.
TEST(ViewModel, WinToWorldThenWorldToWinFlipsOnlyY) {
  TViewModel m = model(333, 251);
  m.zoom(TPoint(17, 90), 1.7);
  m.pan(TPoint(-21, 8));
  m.rotate(33);
  const TAffine object = TTranslation(12, -4) * TScale(0.8);
  const TAffine camera = TTranslation(40, 10) * TRotation(10);
  for (int mode : {0, 1}) {
    m.setViewMode(mode, camera640);
    for (TPoint w : {TPoint(0, 0), TPoint(100, 200), TPoint(332, 250), TPoint(5, 0)}) {
      const TPoint back = m.worldToWin(m.winToWorld(w, camera, object, 0), camera, object);
      EXPECT_EQ(back, TPoint(w.x, 251 - w.y - 1)) << mode << " " << w.x << "," << w.y;
    }
  }
}

TEST(ViewModel, CameraViewFollowsTheCameraAndSurvivesASingularOne) {
  TViewModel m = model(200, 200);
  m.setViewMode(TViewModel::CameraView, camera640);
  m.resetView(TDimension(200, 200));  // zoom 1
  const TAffine camera = TTranslation(30, 0);
  // The camera is passed in, so this works before updateViewAffine. Its inverse brings world x 30
  // to the window's centre.
  EXPECT_EQ(m.worldToWin(TPointD(30, 0), camera, identity), TPoint(100, 99));
  m.updateViewAffine(camera);
  EXPECT_EQ(m.getCurrentAffine() * TPointD(30, 0), TPointD(0, 0));

  // A scale of 0 has no inverse. The view then acts as if the matrix were the identity, so window
  // x 110 gives 110 - 100 = 10 below.
  const TAffine flat = TScale(0);
  EXPECT_EQ(m.worldToWin(TPointD(0, 0), flat, identity), TPoint(100, 99));
  EXPECT_NO_THROW(m.updateViewAffine(flat));
  const TPointD p = m.winToWorld(TPoint(110, 100), flat, flat, 0);
  EXPECT_EQ(p, TPointD(10, 0));
}

TEST(ViewModel, ThreeDInverseUndoesTheTiltedProjection) {
  TViewModel m = model(400, 400);
  m.setViewMode(TViewModel::View3D, camera640);
  EXPECT_FLOAT_EQ(m.getState().tiltX, 20);
  EXPECT_FLOAT_EQ(m.getState().tiltY, 30);
  m.zoom(TPoint(260, 130), 3);
  const TViewState &s = m.getState();
  // a is the angle of tiltY and b that of tiltX.
  const double a = 30 * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
  const double z = 40;
  const TAffine object = TTranslation(5, 6) * TRotation(15);
  // winToWorld answers in the object's own coordinates, so the object's matrix is applied before
  // projecting.
  for (TPoint w : {TPoint(200, 200), TPoint(13, 377), TPoint(390, 2)}) {
    // Project the answer forward again, as the 3-D paint does.
    const TPointD p = object * m.winToWorld(w, identity, object, z);
    // Only x and the known depth z enter qx, so the inverse can find x first, dividing by cos a,
    // and then y from qy, dividing by cos b. Neither cosine may vanish.
    const double qx = p.x * std::cos(a) + z * std::sin(a);
    const double qy = p.y * std::cos(b) + p.x * std::sin(a) * std::sin(b) -
                      z * std::cos(a) * std::sin(b);
    EXPECT_NEAR(qx * s.zoom + s.pan.x + 200, w.x, 1e-9);
    EXPECT_NEAR(qy * s.zoom + s.pan.y + 200, w.y, 1e-9);
  }
}

// At 90 degrees the plane is seen edge-on and a window point fixes no single place on it. The
// computed cosine is about 6e-17 rather than 0, so a test for exact zero would miss it and the
// division would give a huge number. The answer is instead world (0, 0) taken through the object's
// inverse.
TEST(ViewModel, ThreeDInverseEdgeOnGivesTheObjectOrigin) {
  TViewModel m = model(400, 400);
  m.setViewMode(TViewModel::View3D, camera640);
  const TAffine object = TTranslation(7, 9);
  for (double dTiltY : {60.0, -180.0}) {  // tiltY reaches 90, then -90
    m.tilt(dTiltY, 0);
    const TPointD p = m.winToWorld(TPoint(250, 120), identity, object, 100);
    EXPECT_EQ(p, TPointD(-7, -9)) << m.getState().tiltY;
  }
  // This makes the other cosine, that of tiltX, vanish.
  m.tilt(120, 70);  // tiltY 30, tiltX 90
  EXPECT_EQ(m.winToWorld(TPoint(250, 120), identity, object, 100), TPointD(-7, -9));
}

// The two ranges differ: tiltY runs from -90 to 90, tiltX only from 0 to 90. The first argument of
// tilt changes tiltY.
TEST(ViewModel, TiltsAreClamped) {
  TViewModel m = model(100, 100);
  m.tilt(200, -50);
  EXPECT_EQ(m.getState().tiltY, 90);
  EXPECT_EQ(m.getState().tiltX, 0);
  m.tilt(-400, 400);
  EXPECT_EQ(m.getState().tiltY, -90);
  EXPECT_EQ(m.getState().tiltX, 90);
}

TEST(ViewModel, EachModeKeepsItsOwnState) {
  TViewModel m = model(800, 600);
  m.resetAllViews(camera640);
  m.zoom(TPoint(100, 100), 2);
  m.pan(TPoint(30, -10));
  const TViewState standard = m.getState();

  ASSERT_TRUE(m.setViewMode(TViewModel::StandardView | TViewModel::LevelViewBit, camera640));
  EXPECT_TRUE(m.isLevelView());
  EXPECT_DOUBLE_EQ(m.getState().zoom, 600.0 / 640);  // first visit fits
  EXPECT_EQ(m.getState().pan, TPointD());
  // Marks the level view's state, so that the later return can tell a kept state from a new fit.
  m.pan(TPoint(1, 1));

  ASSERT_TRUE(m.setViewMode(TViewModel::StandardView, camera640));
  EXPECT_EQ(m.getState().zoom, standard.zoom);
  EXPECT_EQ(m.getState().pan, standard.pan);
  m.setViewMode(TViewModel::LevelViewBit, camera640);  // any level view shares one entry
  EXPECT_EQ(m.getState().pan, TPointD(1, 1));

  // Asking for the current mode again, or for one that does not exist, answers false and leaves
  // the mode as it was.
  EXPECT_FALSE(m.setViewMode(TViewModel::LevelViewBit, camera640));
  EXPECT_FALSE(m.setViewMode(7, camera640));
  EXPECT_FALSE(m.setViewMode(-1, camera640));
  EXPECT_EQ(m.getMode(), TViewModel::LevelViewBit);
}

TEST(ViewModel, ResetAllViewsForgetsSavedStates) {
  TViewModel m = model(800, 600);
  m.setViewMode(TViewModel::LevelViewBit | 1, camera640);
  m.pan(TPoint(50, 50));
  // The level view is left before the reset, so the reset must also drop states that are not
  // current. The next visit then fits anew instead of bringing back pan 50.
  m.setViewMode(1, camera640);
  m.resetAllViews(camera640);
  m.setViewMode(TViewModel::LevelViewBit | 1, camera640);
  EXPECT_EQ(m.getState().pan, TPointD());
}

TEST(ViewModel, ViewCenterRoundsPanHalfAwayFromZero) {
  TViewModel m = model(101, 50);
  m.zoom(TPoint(50, 25), 2);  // centre (50, 25): pan stays 0
  m.zoom(TPoint(51, 26), 1.5);  // pan (-0.5, -0.5)
  EXPECT_EQ(m.getState().pan, TPointD(-0.5, -0.5));
  // The centre is 50 + round(-0.5) = 49 and 25 - 1 = 24. Truncating the pan would give (50, 25).
  EXPECT_EQ(m.getViewCenter(), TPoint(49, 24));
}

TEST(ViewModel, WindowDeltaToZMatchesTheDepthProjection) {
  TViewModel m = model(400, 400);
  // With both tilts 0 the depth vector given below is (0, 0), so there is no length to divide by
  // and the answer is 0.
  EXPECT_EQ(m.windowDeltaToZ(TPointD(30, 40)), 0);  // no tilt: depth does not show
  m.setViewMode(TViewModel::View3D, camera640);
  const double a = 30 * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
  const double zoom = m.getState().zoom;
  // One unit of depth moves the window point by (zoom sinA, -zoom cosA sinB).
  const TPointD unit(zoom * std::sin(a), -zoom * std::cos(a) * std::sin(b));
  EXPECT_NEAR(m.windowDeltaToZ(unit * 5.0), 5, 1e-9);
}

}  // namespace
