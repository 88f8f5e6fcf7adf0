// A head drawn in one pen stroke in the running program: circles whose end
// comes back onto their start, or runs on over their first part, fill where
// the fill tool clicks inside; an arc with a gap wider than the stroke
// stays open.
#include <gtest/gtest.h>

#include <cmath>

#include "programtest.h"

namespace {

using namespace programtest;

constexpr int kWait = 10000;

// Dark pixels in a 3 x 3 square around a window point.
int inkAround(Program &p, Window w, int x, int y) { return darkIn(p.d, w, x - 1, y - 1, 3, 3); }

// Mouse points every 10 degrees of a circle, from angle 0 to the end angle.
std::vector<std::pair<int, int>> circlePoints(int cx, int cy, int r, int endDegrees) {
  std::vector<std::pair<int, int>> out;
  for (int a = 0; a <= endDegrees; a += 10)
    out.push_back({int(std::lround(cx + r * std::cos(a * M_PI / 180))), int(std::lround(cy - r * std::sin(a * M_PI / 180)))});
  return out;
}

// A left press held 100 ms at a window point.
void press(Program &p, Window w, int x, int y) {
  p.moveTo(w, x, y);
  p.button(1, true);
  sleepMs(100);
  p.button(1, false);
}

}  // namespace

TEST(ClosingStrokeProgram, CirclesDrawnRoundToTheirStartFill) {
  Program p("closingstroke");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showRoom(w, 2));
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  p.key(XK_b);
  struct Head {
    int x, y, end;
    bool fills;
  } heads[] = {{260, 280, 360, true}, {500, 280, 370, true}, {260, 520, 400, true}, {500, 520, 350, false}};
  for (const Head &h : heads) {
    p.drag(w, circlePoints(h.x, h.y, 80, h.end));
    ASSERT_TRUE(p.waitUntil([&] { return inkAround(p, w, h.x - 80, h.y) > 0; }, kWait)) << h.end;
  }
  p.key(XK_f);
  for (const Head &h : heads) press(p, w, h.x, h.y);
  for (const Head &h : heads)
    if (h.fills) EXPECT_TRUE(p.waitUntil([&] { return inkAround(p, w, h.x, h.y) == 9; }, kWait)) << h.end << "°";
  // The open arc's inside stays empty (the fills before it were handled).
  EXPECT_EQ(inkAround(p, w, heads[3].x, heads[3].y), 0);
  EXPECT_EQ(inkAround(p, w, 380, 400), 0) << "outside the heads";
}
