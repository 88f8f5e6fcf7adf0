// A head drawn in one pen stroke in the running program: circles whose end
// comes back onto their start, or runs on over their first part, fill where
// the fill tool clicks inside; an arc with a gap wider than the stroke
// stays open. A circle closed by its thickness across a gap another circle
// passes through fills in every part the two make.
#include <gtest/gtest.h>

#include <cmath>

#include "programtest.h"

namespace {

using namespace programtest;

constexpr int kWait = 10000;

// Dark pixels in a 3 x 3 square around a window point.
int inkAround(Program &p, Window w, int x, int y) { return darkIn(p.d, w, x - 1, y - 1, 3, 3); }

// Mouse points every 10 degrees of a circle, from the start angle to the
// end angle.
std::vector<std::pair<int, int>> circlePoints(int cx, int cy, int r, double endDegrees, double startDegrees = 0) {
  std::vector<std::pair<int, int>> out;
  auto at = [&](double a) {
    return std::pair<int, int>(int(std::lround(cx + r * std::cos(a * M_PI / 180))), int(std::lround(cy - r * std::sin(a * M_PI / 180))));
  };
  for (double a = startDegrees; a < endDegrees; a += 10) out.push_back(at(a));
  out.push_back(at(endDegrees));
  return out;
}

// A left press held 100 ms at a window point.
void press(Program &p, Window w, int x, int y) {
  p.moveTo(w, x, y);
  p.button(1, true);
  sleepMs(100);
  p.button(1, false);
}

// The program started, its drawing room shown and the pen taken; 0 when
// any of that fails.
Window penInDrawingRoom(Program &p) {
  Window w = p.startFocused();
  if (!w || !p.showRoom(w, 2) || !p.waitStill(w, 120, 100, 580, 640)) return 0;
  p.key(XK_b);
  return w;
}

}  // namespace

TEST(ClosingStrokeProgram, CirclesDrawnRoundToTheirStartFill) {
  Program p("closingstroke");
  Window w = penInDrawingRoom(p);
  ASSERT_NE(w, 0u);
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

TEST(ClosingStrokeProgram, CirclesCrossingAnotherOnesClosedGapFill) {
  Program p("closinggap");
  Window w = penInDrawingRoom(p);
  ASSERT_NE(w, 0u);
  // One circle drawn on past its start; another whose gap, narrower than
  // the stroke, lies on the first one's top at (310, 300).
  p.drag(w, circlePoints(310, 380, 80, 380));
  ASSERT_TRUE(p.waitUntil([&] { return inkAround(p, w, 230, 380) > 0; }, kWait));
  p.drag(w, circlePoints(230, 300, 80, 358.5, 1.5));
  ASSERT_TRUE(p.waitUntil([&] { return inkAround(p, w, 150, 300) > 0; }, kWait));
  p.key(XK_f);
  // Inside the first only, inside both, inside the second only.
  const std::pair<int, int> parts[] = {{330, 430}, {280, 330}, {200, 280}};
  for (auto [x, y] : parts) press(p, w, x, y);
  for (const auto &at : parts)
    EXPECT_TRUE(p.waitUntil([&] { return inkAround(p, w, at.first, at.second) == 9; }, kWait))
        << "at " << at.first << ", " << at.second;
  EXPECT_EQ(inkAround(p, w, 400, 250), 0) << "outside the circles";
}
