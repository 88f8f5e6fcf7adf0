// The view of an OpenGL area without a window: zoom levels, the fixed
// point of a zoom, conversions, resizes and panning.
#include "tglarea.h"

#include <gtest/gtest.h>

namespace {

// Works on the view's arithmetic alone, in areas that have neither parent nor window. The tests
// call the area's handlers directly, as the toolkit would, and read back pan, scale and
// conversions. An area starts with a pan of zero until a size is announced, and the expected
// numbers build on that. The subclass only counts zoom notifications.
class Area final : public TGLArea {
public:
  Area() : TGLArea(nullptr, "area") {}
  int zoomChanges = 0;
  void onZoomChange() override { ++zoomChanges; }
};

TEST(GLAreaView, ZoomLevelsAreClampedAndKeepThePointUnderTheCentre) {
  Area area;
  area.setZoomLevel(9, TPointD());
  EXPECT_EQ(area.getZoomLevel(), 5);
  // The scale is 2 to the power of the level, so the limits of 5 and -5 give 32 and 1/32.
  EXPECT_EQ(area.getScale(), 32);
  area.setZoomLevel(-9, TPointD());
  EXPECT_EQ(area.getZoomLevel(), -5);
  EXPECT_EQ(area.getScale(), 1.0 / 32);

  Area fresh;
  fresh.setZoomLevel(1, TPointD(100, 100));
  // Window point 100 showed world 100 at scale 1; at scale 2 it does so with a pan of 100 - 2 *
  // 100 = -100.
  EXPECT_EQ(fresh.getPan(), TPointD(-100, -100));
  EXPECT_EQ(fresh.getScale(), 2);
  EXPECT_EQ(fresh.win2world(TPointD(100, 100)), TPointD(100, 100));

  // Any sequence keeps the world point under its centre.
  Area walk;
  // Starts from an uneven pan, so that a zoom that ignored the current pan would show.
  walk.scroll(TPointD(37, -12));
  const TPointD centres[] = {{10, 20}, {250, 7}, {-40, 90}, {3, 3}};
  const int levels[] = {2, -3, 5, 0};
  for (int i = 0; i < 4; ++i) {
    TPointD before = walk.win2world(centres[i]);
    walk.setZoomLevel(levels[i], centres[i]);
    TPointD after = walk.win2world(centres[i]);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    TPointD back = walk.world2win(after);
    EXPECT_NEAR(back.x, centres[i].x, 1e-9);
    EXPECT_NEAR(back.y, centres[i].y, 1e-9);
  }
  // The two matrices must be inverses: their product has unit scale and no translation.
  TAffine w2w = walk.getWorld2WinMatrix() * walk.getWin2WorldMatrix();
  EXPECT_NEAR(w2w.a11, 1, 1e-12);
  EXPECT_NEAR(w2w.a13, 0, 1e-9);
  EXPECT_NEAR(w2w.a23, 0, 1e-9);
}

TEST(GLAreaView, KeysZoomAroundTheMouseAndOutAtTheLimitStillNotifies) {
  Area area;
  area.keyDown('z', 0, TPoint(10, 10));
  area.keyDown('Z', 0, TPoint(10, 10));
  EXPECT_EQ(area.getZoomLevel(), 2);
  area.keyDown('x', 0, TPoint(10, 10));
  EXPECT_EQ(area.getZoomLevel(), 1);
  area.keyDown('N', 0, TPoint(10, 10));
  EXPECT_EQ(area.getZoomLevel(), 0);
  EXPECT_EQ(area.win2world(TPointD(10, 10)), TPointD(10, 10));
  area.keyDown('q', 0, TPoint(10, 10));
  // The keys z, Z, x and N each notified once; q is no zoom key and adds nothing.
  EXPECT_EQ(area.zoomChanges, 4);
  area.setZoomLevel(-5, TPointD());
  int before = area.zoomChanges;
  area.keyDown('X', 0, TPoint());
  EXPECT_EQ(area.getZoomLevel(), -5);
  EXPECT_EQ(area.zoomChanges, before + 1);
}

TEST(GLAreaView, ResizesRecentreThePanAndMiddleDragsScroll) {
  Area area;
  area.configureNotify(TDimension(1, 300));
  EXPECT_EQ(area.getPan(), TPointD(0, 0)) << "too small: ignored";
  area.configureNotify(TDimension(400, 300));
  // Half of each side: 400 / 2 and 300 / 2.
  EXPECT_EQ(area.getPan(), TPointD(200, 150));

  area.middleButtonDown(TMouseEvent(TPoint(50, 50)));
  area.middleButtonDrag(TMouseEvent(TPoint(50, 50)));
  EXPECT_EQ(area.getPan(), TPointD(200, 150)) << "no move, no scroll";
  // Each drag scrolls by the distance from the previous event, not from the press: twice (10, -5)
  // takes (200, 150) to (220, 140).
  area.middleButtonDrag(TMouseEvent(TPoint(60, 45)));
  area.middleButtonDrag(TMouseEvent(TPoint(70, 40)));
  area.middleButtonUp(TMouseEvent(TPoint(70, 40)));
  EXPECT_EQ(area.getPan(), TPointD(220, 140));
}

}  // namespace
