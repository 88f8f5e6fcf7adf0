// Shapes and text drawn far below the level's last drawing in the running
// program (presses held 100 ms): one Ctrl+Z takes the shape or text away
// with the drawings and cells made for it, so the saved level holds the
// first drawing alone; a polyline left unfinished leaves none.
#include <gtest/gtest.h>

#include "programtest.h"

namespace {

using namespace programtest;

constexpr int kWait = 10000;

int inkIn(Program &p, Window w, int x, int y, int lx, int ly) { return darkIn(p.d, w, x, y, lx, ly); }

// A press held 100 ms at the first point, moved through the others.
void heldDrag(Program &p, Window w, const std::vector<std::pair<int, int>> &points) {
  p.moveTo(w, points.front().first, points.front().second);
  p.button(1, true);
  sleepMs(100);
  for (size_t i = 1; i < points.size(); ++i) p.moveTo(w, points[i].first, points[i].second);
  p.button(1, false);
}

}  // namespace

TEST(ShapeProgram, UndoOfAShapeOrTextBelowTheLevelTakesAwayTheDrawingsItMade) {
  Program p("shapes");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showRoom(w, 2));
  p.drag(w, {{300, 200}, {350, 220}, {400, 200}});
  ASSERT_TRUE(p.save([&] { return !p.pliFiles().empty(); }));
  const std::string pli = p.pliFiles().front();
  ASSERT_EQ(strokesPerFrame(pli), std::vector<int>{1});
  struct Case {
    const char *what;
    std::function<void()> draw;
  } cases[] = {
      {"rectangle",
       [&] {
         p.key(XK_g);
         heldDrag(p, w, {{400, 350}, {430, 380}, {470, 410}});
       }},
      {"text",
       [&] {
         p.key(XK_y);
         heldDrag(p, w, {{400, 410}});
         p.type({XK_o, XK_o});
         // Written by a press outside, which opens an empty box there.
         heldDrag(p, w, {{200, 600}});
       }},
  };
  int firstFrameStrokes = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Frame 22.
    p.key(XK_Home);
    p.holdKey(XK_Next);
    p.key(XK_period);
    ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
    const int paper = inkIn(p, w, 380, 330, 120, 100);
    c.draw();
    EXPECT_TRUE(p.waitUntil([&] { return inkIn(p, w, 380, 330, 120, 100) > paper + 20; }, kWait));
    p.key(XK_z, {XK_Control_L});
    EXPECT_TRUE(p.waitUntil([&] { return inkIn(p, w, 380, 330, 120, 100) <= paper; }, kWait));
    // A pen stroke on frame 1 tells the save that follows from the last.
    p.key(XK_Escape);
    p.key(XK_Home);
    p.key(XK_b);
    p.drag(w, {{300, 250 + 30 * firstFrameStrokes}, {400, 250 + 30 * firstFrameStrokes}});
    ++firstFrameStrokes;
    ASSERT_TRUE(p.save([&] {
      const std::vector<int> counts = strokesPerFrame(pli);
      return !counts.empty() && counts.front() == firstFrameStrokes;
    }));
    EXPECT_EQ(strokesPerFrame(pli), std::vector<int>{firstFrameStrokes});
  }
}

// A polyline started with one click on frame 30, two frames below the
// level's last drawing, and left for the pen: the drawings made for it go,
// so the saved level holds the drawings drawn alone.
TEST(ShapeProgram, AnAbandonedPolylineLeavesNoDrawings) {
  Program p("polyline");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showRoom(w, 2));
  p.drag(w, {{300, 200}, {350, 220}, {400, 200}});
  ASSERT_TRUE(p.save([&] { return !p.pliFiles().empty(); }));
  const std::string pli = p.pliFiles().front();
  ASSERT_EQ(strokesPerFrame(pli), std::vector<int>{1});
  // The shape tool, its polyline chosen in the options' menu.
  p.key(XK_g);
  p.click(w, 418, 43);
  p.click(w, 439, 108);
  p.key(XK_Home);
  for (int f = 1; f < 30; ++f) p.key(XK_period);
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  const int paper = inkIn(p, w, 380, 480, 140, 80);
  p.click(w, 400, 500);
  p.moveTo(w, 500, 550);
  ASSERT_TRUE(p.waitUntil([&] { return inkIn(p, w, 380, 480, 140, 80) > paper + 20; }, kWait)) << "rubber band";
  p.key(XK_b);
  // A second stroke on frame 1 tells the save that follows from the first.
  p.key(XK_Home);
  p.drag(w, {{300, 280}, {400, 280}});
  ASSERT_TRUE(p.save([&] {
    const std::vector<int> counts = strokesPerFrame(pli);
    return !counts.empty() && counts.front() == 2;
  }));
  EXPECT_EQ(strokesPerFrame(pli), std::vector<int>{2});
}
