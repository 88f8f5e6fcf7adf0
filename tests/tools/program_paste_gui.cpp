// Copy and paste of a filled shape in the running program: a bob drawn
// with the pen on a rod drawn before it, both its halves filled, its stroke
// alone selected with the stroke selection, Ctrl+C, Ctrl+V; the copy, 10
// right and down, arrives filled.
#include <gtest/gtest.h>

#include <cmath>

#include "programtest.h"

namespace {

using namespace programtest;

constexpr int kWait = 10000;

// Dark pixels in a 3 x 3 square around a window point.
int inkAround(Program &p, Window w, int x, int y) { return darkIn(p.d, w, x - 1, y - 1, 3, 3); }

}  // namespace

TEST(PasteProgram, ACopiedFilledShapeArrivesFilled) {
  Program p("paste");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showRoom(w, 2));
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  // The rod, then a round bob whose ends cross, one pen stroke.
  p.drag(w, {{400, 250}, {400, 330}, {400, 410}, {400, 530}});
  std::vector<std::pair<int, int>> bob;
  for (int k = 0; k <= 40; ++k) {
    const double a = 1.3 + 2 * M_PI * k / 36;
    bob.push_back({int(std::lround(400 + 80 * std::cos(a))), int(std::lround(400 + 80 * std::sin(a)))});
  }
  p.drag(w, bob);
  ASSERT_TRUE(p.waitUntil([&] { return inkAround(p, w, 480, 400) > 0; }, kWait));
  // Filled on both sides of the rod.
  p.key(XK_f);
  p.click(w, 370, 400);
  p.click(w, 430, 400);
  ASSERT_TRUE(p.waitUntil([&] { return inkAround(p, w, 370, 400) == 9 && inkAround(p, w, 430, 400) == 9; }, kWait));
  // Outside the bob, inside where its copy goes.
  ASSERT_EQ(inkAround(p, w, 461, 461), 0);
  p.key(XK_s);
  p.click(w, 480, 400);
  p.key(XK_c, {XK_Control_L});
  p.key(XK_v, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return inkAround(p, w, 461, 461) == 9; }, kWait)) << inkAround(p, w, 461, 461);
  // The first bob keeps its fill outside the copy.
  EXPECT_EQ(inkAround(p, w, 336, 365), 9);
}
