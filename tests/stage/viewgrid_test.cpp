// Grid step, ruler ticks and the guide a ruler press picks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "viewgrid.h"

namespace {

using namespace ViewGrid;

// Zoom times step is the cell's size in pixels. It comes out at 5, 10 or 20 in these cases: 0.1 *
// 50 = 5, 5 * 2 = 10 and 50 * 0.4 = 20. The steps used, 0.4, 2, 10, 50 and 250, lie a factor of 5
// apart. tickStep must give that same product.
TEST(ViewGrid, GridCellStaysBetween4And20Pixels) {
  struct Case {
    double zoom, step;
  } cases[] = {{0.5, 10}, {0.1, 50}, {5, 2}, {2, 10}, {1, 10}, {0.02, 250}, {50, 0.4}};
  for (const Case &c : cases) {
    EXPECT_NEAR(gridStep(c.zoom), c.step, 1e-12) << c.zoom;
    EXPECT_NEAR(tickStep(c.zoom), c.zoom * c.step, 1e-12) << c.zoom;
  }
}

TEST(ViewGrid, UnusableZoomGivesAFiniteAnswer) {
  // The smallest denormal is positive, so a test of the sign lets it through, yet 1 / zoom
  // overflows to infinity. NaN fails every ordered comparison.
  const double zooms[] = {0, -1, std::nan(""), std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::denorm_min()};
  for (double zoom : zooms) {
    EXPECT_FALSE(std::isnan(gridStep(zoom))) << zoom;
    EXPECT_TRUE(rulerTicks(1000, 0, zoom).empty()) << zoom;
  }
}

TEST(ViewGrid, GridSpanCoversTheVisibleRectangle) {
  // The bounds are line numbers, rounded outwards: -105 / 10 = -10.5 gives -11 and 31 / 10 = 3.1
  // gives 4.
  GridSpan s = gridSpan(TRectD(-105, -20, 31, 0.5), 1);
  EXPECT_EQ(s.step, 10);
  EXPECT_EQ(s.iMin, -11);
  EXPECT_EQ(s.iMax, 4);
  EXPECT_EQ(s.jMin, -2);
  EXPECT_EQ(s.jMax, 1);
  s = gridSpan(TRectD(-105, -20, 31, 0.5), 0.1);  // step 50
  EXPECT_EQ(s.iMin, -3);
  EXPECT_EQ(s.iMax, 1);
}

TEST(ViewGrid, GridSpanIsEmptyRatherThanEndless) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const TRectD rects[] = {TRectD(), TRectD(nan, 0, 10, 10), TRectD(-inf, 0, inf, 10),
                          TRectD(-1e12, -1, 1e12, 1)};
  for (const TRectD &r : rects) EXPECT_TRUE(gridSpan(r, 1).isEmpty()) << r.x0 << " " << r.x1;
  // At zoom 1e-10 a cell of 4 to 20 pixels is at least 4e10 units wide, so the same rectangle
  // needs at most 25 steps on either side of 0.
  EXPECT_FALSE(gridSpan(TRectD(-1e12, -1, 1e12, 1), 1e-10).isEmpty());  // wide steps
}

std::string describe(const std::vector<RulerTick> &ticks) {
  std::string s;
  for (const RulerTick &t : ticks) {
    // Indexed by the tick kind's value, so the letters must keep the order of the enumerators.
    const char kind[] = {'O', 'T', 'F', 'u'};
    s += std::to_string(t.position) + kind[int(t.kind)] + " ";
  }
  return s;
}

// Tick k lies at length / 2 + pan + 0.5 + k * tickStep, truncated. For length 40 and pan 3.7 the
// origin is at 20 + 3.7 + 0.5 = 24.2, drawn at 24.
TEST(ViewGrid, RulerTicksFollowPanAndZoom) {
  struct Case {
    int length;
    double pan, zoom;
    const char *ticks;
  } cases[] = {
      // 10 pixels a tick, the origin in the middle; -5 is a five like 5.
      {100, 0, 1, "0F 10u 20u 30u 40u 50O 60u 70u 80u 90u "},
      {40, 0, 0.1, "0u 5u 10u 15u 20O 25u 30u 35u "},
      {40, 3.7, 5, "4u 14u 24O 34u "},  // 2 world units, 10 pixels a tick; 24.2 truncates
      {60, -30, 1, "0O 10u 20u 30u 40u 50F "},
      {60, 500, 1, "0u 10u 20u 30T 40u 50u "},  // origin at 530.5: k = -50 at 30
      {60, -805, 1, "5u 15u 25T 35u 45u 55u "},  // origin at -774.5: k = 80 at 25
      {0, 0, 1, ""},
      {100, 1e300, 1, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(describe(rulerTicks(c.length, c.pan, c.zoom)), c.ticks)
        << c.length << " " << c.pan << " " << c.zoom;
}

TEST(ViewGrid, RulerPixelsAndWorldAgree) {
  EXPECT_EQ(rulerToWorld(70, 100, 5, 2), 7.5);
  EXPECT_EQ(worldToRuler(7.5, 100, 5, 2), 70);
  // The exact sum, 50.5 - 0.5 - 1.2 = 48.8, is truncated to 48, not rounded.
  EXPECT_EQ(worldToRuler(-1.2, 101, -0.5, 1), 48);
}

// Guides need not be sorted. For 11.5 the guide at 10 is already within reach, but 12 is nearer
// and wins.
TEST(ViewGrid, PressNearAGuidePicksItElseNone) {
  struct Case {
    std::vector<double> guides;
    double v;
    int picked;
  } cases[] = {
      {{10, 40}, 43, 1},   // 3 units away: moves it
      {{10, 40}, 46, -1},  // 6 units away: creates one
      {{10, 40}, 45, 1},   // 5 units still picks
      {{10, 20}, 15, 0},   // the first of equals
      {{20, 10, 12}, 11.5, 2},
      {{}, 0, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(pickGuide(c.guides, c.v), c.picked) << c.v;
}

}  // namespace
