// The pen in the running program: a stroke drawn in the drawing room is
// saved with Ctrl+S into the level file; a held PageDown steps one frame; a
// stroke on frame 3 makes quitting ask to save; the VCR buttons show the
// playback state; a stray dot far below the level is undone with the
// drawings it made.
#include <gtest/gtest.h>

#include "programtest.h"

namespace {

using namespace programtest;

std::vector<std::pair<int, int>> zigzag(int x0, int y0) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i <= 20; ++i) points.push_back({x0 + i * 10, y0 + ((i % 4) < 2 ? (i % 4) : 4 - (i % 4)) * 20});
  return points;
}

constexpr uint32_t kPressedVcr = 0x96aabe;

// Whether a dark pixel shows within 8 pixels of a window point.
bool inkAround(Program &p, Window w, int x, int y) {
  std::vector<uint32_t> area = p.pixels(w, x - 8, y - 8, 17, 17);
  return std::any_of(area.begin(), area.end(), dark);
}

}  // namespace

TEST(PenProgram, DrawsSavesStepsAndAsksBeforeQuitting) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  // The drawing room; a zig-zag in its viewer.
  ASSERT_TRUE(p.showRoom(w, 2));
  p.drag(w, zigzag(300, 250));
  ASSERT_TRUE(p.save([&] { return !p.pliFiles().empty(); }));
  std::string pli = p.pliFiles().front();
  EXPECT_EQ(strokesPerFrame(pli), std::vector<int>{1}) << pli;

  // PageDown held steps once (20 rows); "." one more: frame 22.
  p.holdKey(XK_Next);
  p.key(XK_period);
  p.drag(w, {{300, 400}, {400, 420}, {500, 400}});
  p.key(XK_s, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return strokesPerFrame(pli).size() > 1; }));
  std::vector<int> expected(22, 0);
  expected.front() = expected.back() = 1;
  EXPECT_EQ(strokesPerFrame(pli), expected);

  // The animation room's VCR buttons: Loop stays pressed, Pause stops,
  // Play once ends showing Pause.
  ASSERT_TRUE(p.showRoom(w, 3));
  // Left edges of the 49-pixel buttons, in the room's bar.
  const int vcrY = 727, playX = 202, loopX = 251, pauseX = 300;
  EXPECT_EQ(p.waitPixel(w, pauseX + 4, vcrY, kPressedVcr), kPressedVcr);
  p.click(w, loopX + 24, vcrY);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, loopX + 4, vcrY) == kPressedVcr; }));
  EXPECT_NE(p.waitPixelNot(w, pauseX + 4, vcrY, kPressedVcr), kPressedVcr);
  p.click(w, pauseX + 24, vcrY);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, pauseX + 4, vcrY) == kPressedVcr; }));
  EXPECT_NE(p.waitPixelNot(w, loopX + 4, vcrY, kPressedVcr), kPressedVcr);
  p.click(w, playX + 24, vcrY);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, pauseX + 4, vcrY) == kPressedVcr; }));

  // A stroke on frame 3 (Home, then "." twice), then quitting asks to save.
  ASSERT_TRUE(p.showRoom(w, 2));
  p.key(XK_Home);
  p.key(XK_period);
  p.key(XK_period);
  p.drag(w, {{300, 500}, {400, 520}});
  p.requestClose(w);
  EXPECT_TRUE(p.waitUntil([&] { return p.lastMessage() == "Q_SaveBeforeQuit_%1"; }, 8000)) << p.lastMessage();
}

// In a new scene at frame 5 the first stroke makes a drawing in row 5: it
// stays in view, frame 1 shows nothing, and the level holds the one drawing.
TEST(PenProgram, FirstStrokeAtFrameFiveStaysOnFrameFive) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showRoom(w, 2));
  for (int i = 0; i < 4; ++i) p.key(XK_period);
  p.drag(w, zigzag(300, 250));
  auto strokeShown = [&] {
    std::vector<uint32_t> area = p.pixels(w, 320, 245, 160, 90);
    return std::any_of(area.begin(), area.end(), [](uint32_t c) { return (c & 0xff) < 0x80; });
  };
  EXPECT_TRUE(p.waitUntil(strokeShown)) << "the stroke left the view";
  p.key(XK_Home);
  EXPECT_TRUE(p.waitUntil([&] { return !strokeShown(); })) << "frame 1 shows the stroke";
  for (int i = 0; i < 4; ++i) p.key(XK_period);
  EXPECT_TRUE(p.waitUntil(strokeShown));
  p.key(XK_s, {XK_Control_L});
  ASSERT_TRUE(p.waitUntil([&] { return !p.pliFiles().empty(); }));
  EXPECT_TRUE(p.waitUntil([&] { return strokesPerFrame(p.pliFiles().front()) == std::vector<int>{1}; }));
}

// A dot clicked (a press held 100 ms) far below the level's last drawing
// fills the rows down to it with new drawings; one Ctrl+Z takes them all
// away with the dot: the saved level holds the first drawing alone.
TEST(PenProgram, UndoOfAStrayDotTakesAwayTheDrawingsItMade) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showRoom(w, 2));
  p.drag(w, zigzag(300, 250));
  ASSERT_TRUE(p.save([&] { return !p.pliFiles().empty(); }));
  const std::string pli = p.pliFiles().front();
  EXPECT_EQ(strokesPerFrame(pli), std::vector<int>{1});
  // Frame 22.
  p.holdKey(XK_Next);
  p.key(XK_period);
  p.moveTo(w, 400, 400);
  p.button(1, true);
  sleepMs(100);
  p.button(1, false);
  EXPECT_TRUE(p.waitUntil([&] { return inkAround(p, w, 400, 400); }));
  // Undone before the save, which empties the undo list.
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return !inkAround(p, w, 400, 400); }));
  // A second stroke in frame 1 tells the new save from the first one.
  p.key(XK_Home);
  p.drag(w, zigzag(300, 450));
  p.key(XK_s, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return strokesPerFrame(pli) == std::vector<int>{2}; }, 10000))
      << strokesPerFrame(pli).size();
}

// The first stroke of a new scene makes its level: Ctrl+Z takes the stroke
// away, Ctrl+Y brings it back, and the pen draws on.
TEST(PenProgram, TheFirstStrokeOfANewSceneIsUndoneAndRedone) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showDrawingRoom(w));
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  p.key(XK_b);
  p.drag(w, {{200, 450}, {260, 450}, {320, 450}});
  EXPECT_TRUE(p.waitUntil([&] { return dark(p.pixel(w, 260, 450)); }, 10000));
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return !dark(p.pixel(w, 260, 450)); }, 10000));
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return dark(p.pixel(w, 260, 450)); }, 10000)) << "redo";
  p.drag(w, {{200, 550}, {260, 550}, {320, 550}});
  EXPECT_TRUE(p.waitUntil([&] { return dark(p.pixel(w, 260, 550)); }, 10000)) << "a stroke after";
}
