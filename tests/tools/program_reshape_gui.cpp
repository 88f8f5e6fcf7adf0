// The reshaping tools in the running program, chosen by their keys in the
// drawing room: a pen line thickened (u), bent (p) and pulled (m), a
// zig-zag smoothed (i), each undone with Ctrl+Z; checked in the viewer's
// pixels.
#include <gtest/gtest.h>

#include "programtest.h"

namespace {

using namespace programtest;

// A loaded machine answers slowly.
constexpr int kWait = 10000;

// Stroke or tool marks (black, red, magenta) over the white paper.
bool ink(uint32_t c) { return ((c >> 8) & 0xff) < 150; }

// The inked pixels of a window column between y0 and y1 (y down): count and
// the topmost.
struct DarkRun {
  int count = 0, top = -1;
};
DarkRun darkRun(Program &p, Window w, int x, int y0, int y1) {
  DarkRun run;
  std::vector<uint32_t> column = p.pixels(w, x, y0, 1, y1 - y0 + 1);
  for (size_t i = 0; i < column.size(); ++i)
    if (ink(column[i])) {
      ++run.count;
      if (run.top < 0) run.top = y0 + int(i);
    }
  return run;
}

// The red preview of the stretch a press would change, over the line.
bool redPreview(Program &p, Window w) {
  for (uint32_t c : p.pixels(w, 360, 296, 80, 9))
    if (((c >> 16) & 0xff) > 180 && ((c >> 8) & 0xff) < 90 && (c & 0xff) < 90) return true;
  return false;
}

// Hovers over the line until the tool shows what a press would change.
bool hoverLine(Program &p, Window w) {
  int y = 0;
  return p.waitUntil(
      [&] {
        p.moveTo(w, 380 + (y++ % 2) * 10, 303);
        return redPreview(p, w);
      },
      kWait);
}

std::vector<std::pair<int, int>> vertical(int x, int y0, int y1) {
  std::vector<std::pair<int, int>> points;
  for (int k = 0; k <= 6; ++k) points.push_back({x, y0 + (y1 - y0) * k / 6});
  return points;
}

}  // namespace

TEST(ReshapeProgram, ThickenBendPullAndSmoothWithUndo) {
  Program p("reshape");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showDrawingRoom(w));
  // A pen line across the viewer, drawn again until the room shows it.
  std::vector<std::pair<int, int>> line;
  for (int x = 250; x <= 550; x += 10) line.push_back({x, 300});
  bool drawn = false;
  for (int attempt = 0; attempt < 3 && !drawn; ++attempt) {
    p.drag(w, line);
    drawn = p.waitUntil([&] { return dark(p.pixel(w, 400, 300)); }, 3000);
  }
  ASSERT_TRUE(drawn);
  // The pen's ribbon shows before the release: measure the stroke it leaves.
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  const DarkRun plain = darkRun(p, w, 400, 250, 350), side = darkRun(p, w, 430, 250, 350);

  // Thickness: 30 pixels up from the middle; the ends stay.
  p.key(XK_u);
  ASSERT_TRUE(hoverLine(p, w));
  const DarkRun end = darkRun(p, w, 260, 250, 350);
  p.drag(w, vertical(400, 300, 270));
  // Beside the mark circles around the press point.
  EXPECT_TRUE(p.waitUntil([&] { return darkRun(p, w, 430, 250, 350).count > side.count; }, kWait))
      << darkRun(p, w, 430, 250, 350).count << " vs " << side.count;
  EXPECT_EQ(darkRun(p, w, 260, 250, 350).count, end.count);
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return darkRun(p, w, 430, 250, 350).count == side.count; }, kWait))
      << darkRun(p, w, 430, 250, 350).count << " vs " << side.count;

  // Stroke point: the middle dragged 40 pixels up.
  p.key(XK_p);
  ASSERT_TRUE(hoverLine(p, w));
  p.drag(w, vertical(400, 300, 260));
  // The middle follows (motion events may merge: most of the 40 pixels).
  EXPECT_TRUE(p.waitUntil([&] { return darkRun(p, w, 400, 230, 350).top < 275 && !dark(p.pixel(w, 400, 300)); }, kWait))
      << darkRun(p, w, 400, 230, 350).top;
  EXPECT_TRUE(dark(p.pixel(w, 260, 300)));
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return ink(p.pixel(w, 400, 300)) && !dark(p.pixel(w, 400, 280)); }, kWait));

  // Magnet, chosen with the pointer already over the line: a press pulls.
  p.moveTo(w, 400, 302);
  p.key(XK_m);
  p.drag(w, vertical(400, 302, 282));
  EXPECT_TRUE(p.waitUntil([&] { return darkRun(p, w, 400, 250, 350).top < plain.top - 5; }, kWait))
      << darkRun(p, w, 400, 250, 350).top << " vs " << plain.top;
  EXPECT_TRUE(dark(p.pixel(w, 300, 300)));
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return darkRun(p, w, 400, 250, 350).top == plain.top; }, kWait));

  // Smoother: a zig-zag of teeth 30 high rubbed along; its tips come in.
  std::vector<std::pair<int, int>> teeth;
  for (int i = 0; i <= 12; ++i) teeth.push_back({250 + 25 * i, i % 2 ? 420 : 450});
  p.key(XK_b);
  p.drag(w, teeth);
  ASSERT_TRUE(p.waitUntil([&] { return dark(p.pixel(w, 375, 421)); }, kWait));
  const DarkRun tip = darkRun(p, w, 375, 400, 470);
  p.key(XK_i);
  std::vector<std::pair<int, int>> rub;
  for (int k = 0; k < 2; ++k) rub.insert(rub.end(), teeth.begin() + 2, teeth.end() - 2);
  p.drag(w, rub);
  EXPECT_TRUE(p.waitUntil([&] { return darkRun(p, w, 375, 400, 470).top > tip.top; }, kWait))
      << darkRun(p, w, 375, 400, 470).top << " vs " << tip.top;
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return darkRun(p, w, 375, 400, 470).top == tip.top; }, kWait));
}
