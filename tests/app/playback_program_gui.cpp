// Playback in the running program as a user meets it: a stroke on each of
// three frames, drawn in the xsheet room's viewer, then the VCR buttons
// under it. The viewer shows the frames in turn; playing once stops back on
// frame 1, looping goes on past the last frame until Pause. The pace is the
// frame rate typed in the browser room's scene pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "programtest.h"

namespace {

using namespace programtest;

constexpr uint32_t kPressedVcr = 0x96aabe;
// The VCR buttons' row and left edges, in the main window.
constexpr int vcrY = 727, playX = 202, loopX = 251, pauseX = 300;
// Frame f's stroke runs at about y = 100 + 120 f in the viewer.
constexpr int strokeX = 275;

int strokeY(int frame) { return 100 + 120 * frame; }

// Where a viewer shows the three strokes: the column of pixels looked at
// and, for each frame, the band its stroke lies in. The drawing room's
// viewer shows the camera 1.75 times as large, about another centre.
struct ViewerPlace {
  int x;
  int top[3];
  int height;
};
constexpr ViewerPlace sheetViewer{strokeX, {190, 310, 430}, 70};
constexpr ViewerPlace drawingViewer{394, {93, 303, 513}, 122};

// The frame whose stroke the viewer shows (1 to 3), 0 for none or several.
int shownFrame(Program &p, Window w, const ViewerPlace &v = sheetViewer) {
  const int y0 = v.top[0];
  std::vector<uint32_t> column = p.pixels(w, v.x, y0, 1, v.top[2] + v.height - y0);
  int shown = 0;
  for (int f = 1; f <= 3; ++f) {
    bool dark = false;
    for (int y = v.top[f - 1] - y0; y < v.top[f - 1] - y0 + v.height && y < int(column.size()); ++y)
      dark = dark || (column[size_t(y)] & 0xff) < 0x60;
    if (dark) {
      if (shown) return 0;
      shown = f;
    }
  }
  return shown;
}

// The frames shown, each change once, until `done` holds or the deadline.
std::vector<int> watch(Program &p, Window w, const std::function<bool(const std::vector<int> &)> &done,
                       int ms = 15000, const ViewerPlace &v = sheetViewer) {
  std::vector<int> seen;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end && !done(seen)) {
    int f = shownFrame(p, w, v);
    if (f && (seen.empty() || seen.back() != f)) seen.push_back(f);
  }
  return seen;
}

bool pausePressed(Program &p, Window w) { return p.pixel(w, pauseX + 4, vcrY) == kPressedVcr; }

// A click on a VCR button that returns at once: playing three frames once
// takes less than the program driver's click.
void press(Program &p, Window w, int x) {
  p.moveTo(w, x + 24, vcrY);
  XSync(p.d, False);
  XTestFakeButtonEvent(p.d, 1, True, CurrentTime);
  XTestFakeButtonEvent(p.d, 1, False, CurrentTime);
  XFlush(p.d);
}

// Draws a stroke on each of frames 1 to 3 in the viewer, then goes back to
// frame 1.
void drawThreeFrames(Program &p, Window w) {
  for (int f = 1; f <= 3; ++f) {
    int y = strokeY(f);
    p.drag(w, {{150, y}, {200, y + 10}, {300, y + 20}, {400, y + 10}});
    ASSERT_TRUE(p.waitUntil([&] { return shownFrame(p, w) == f; })) << "frame " << f << " not drawn";
    if (f < 3) p.key(XK_period);
  }
  p.key(XK_Home);
  ASSERT_TRUE(p.waitUntil([&] { return shownFrame(p, w) == 1; }));
}

// Types a frame rate of one digit in the browser room's scene pane.
void typeFrameRate(Program &p, Window w, KeySym digit) {
  const std::vector<PlacedWindow> fields = p.scenePaneFields(w);
  ASSERT_EQ(fields.size(), 3u);
  const PlacedWindow fps = fields[2];
  p.heldClick(fps.window, fps.lx / 2, fps.ly / 2);
  p.key(XK_a, {XK_Control_L});
  p.type({digit, XK_Return});
}

// Ctrl+M held as a hand holds it.
void playKey(Program &p) {
  p.keyDown(XK_Control_L, true);
  p.keyDown(XK_m, true);
  sleepMs(100);
  p.keyDown(XK_m, false);
  p.keyDown(XK_Control_L, false);
}

}  // namespace

TEST(PlaybackProgram, TheViewerShowsEachFrameInTurnAndStopsOrLoops) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_NO_FATAL_FAILURE(drawThreeFrames(p, w));

  // Once: frames 2 and 3, then back on frame 1 with Pause shown.
  press(p, w, playX);
  std::vector<int> once = watch(p, w, [&](const std::vector<int> &seen) {
    return seen.size() >= 3 && seen.back() == 1 && pausePressed(p, w);
  });
  EXPECT_EQ(once, (std::vector<int>{1, 2, 3, 1}));
  EXPECT_TRUE(pausePressed(p, w));

  // Looping: after frame 3 comes frame 1 again, and the play goes on.
  press(p, w, loopX);
  std::vector<int> looped = watch(p, w, [](const std::vector<int> &seen) { return seen.size() >= 6; });
  ASSERT_GE(looped.size(), 6u);
  for (size_t i = 1; i < looped.size(); ++i)
    EXPECT_EQ(looped[i], looped[i - 1] % 3 + 1) << "step " << i << " of " << ::testing::PrintToString(looped);
  EXPECT_FALSE(pausePressed(p, w));
  press(p, w, pauseX);
  EXPECT_TRUE(p.waitUntil([&] { return pausePressed(p, w); }));
}

// The frame rate typed in the scene pane sets the pace: at 6 fps the frames
// come every 167 ms. A busy machine only makes steps later, so the check is
// one-sided: fixed steps of 83 ms stay far below it.
TEST(PlaybackProgram, LoopsAtTheFrameRateTypedInTheScenePane) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_NO_FATAL_FAILURE(typeFrameRate(p, w, XK_6));
  ASSERT_TRUE(p.showRoom(w, 3));
  ASSERT_NO_FATAL_FAILURE(drawThreeFrames(p, w));

  // The frames advanced (a frame the viewer skipped counts too) between
  // the first change seen and the last, over about two seconds.
  press(p, w, loopX);
  int last = 1, steps = 0;
  double first = 0, lastAt = 0;
  for (double end = nowMs() + 15000; nowMs() < end && (first == 0 || nowMs() < first + 2100); sleepMs(4)) {
    int f = shownFrame(p, w);
    if (!f || f == last) continue;
    const double now = nowMs();
    if (first == 0)
      first = now;
    else
      steps += (f - last + 3) % 3;
    lastAt = now;
    last = f;
  }
  press(p, w, pauseX);
  EXPECT_TRUE(p.waitUntil([&] { return pausePressed(p, w); }));
  ASSERT_GE(steps, 5) << "the frames hardly moved";
  const double period = (lastAt - first) / steps;
  EXPECT_GT(period, 140) << steps << " frames: the steps are not those of 6 fps";
}

// A play shows the rows of a saved scene without changing it: closing the
// program afterwards only asks whether to quit. The main column starts on
// row 2, so the play passes from no level to the drawings' level.
TEST(PlaybackProgram, AFinishedPlayLeavesASavedSceneUnchanged) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_NO_FATAL_FAILURE(drawThreeFrames(p, w));
  // Row 1 of the main column, and Insert: the drawings move down a row.
  p.heldClick(w, 768, 135);
  p.key(XK_Insert);
  ASSERT_TRUE(p.waitUntil([&] { return shownFrame(p, w) == 0; })) << "row 1 still shows a drawing";
  ASSERT_FALSE(p.saveInWork().empty());

  press(p, w, loopX);
  std::vector<int> looped = watch(p, w, [](const std::vector<int> &seen) { return seen.size() >= 4; });
  ASSERT_GE(looped.size(), 4u) << "the loop did not come round";
  press(p, w, pauseX);
  ASSERT_TRUE(p.waitUntil([&] { return pausePressed(p, w); }));

  const size_t asked = p.messageKeys().size();
  p.requestClose(w);
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() > asked; }, 8000));
  EXPECT_EQ(p.lastMessage(), "Q_AreYouSure");
  ASSERT_TRUE(p.answer("Question", 0));
  EXPECT_EQ(p.waitExit(), 0);
}

// The play key works in a room without the VCR buttons: on a loop started
// in the sheet room it plays the loop out once, back to frame 1; then it
// plays once, and stops that play on the frame it shows.
TEST(PlaybackProgram, ThePlayKeyPlaysAndStopsInAnotherRoom) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_NO_FATAL_FAILURE(typeFrameRate(p, w, XK_3));
  ASSERT_TRUE(p.showRoom(w, 3));
  ASSERT_NO_FATAL_FAILURE(drawThreeFrames(p, w));
  auto cameBackTo1 = [](const std::vector<int> &seen) { return seen.size() >= 2 && seen.back() == 1; };

  press(p, w, loopX);
  ASSERT_TRUE(p.showRoom(w, 2));
  ASSERT_GE(watch(p, w, [](const std::vector<int> &seen) { return seen.size() >= 2; }, 15000, drawingViewer).size(), 2u)
      << "the loop does not show in the drawing room";
  playKey(p);
  watch(p, w, cameBackTo1, 15000, drawingViewer);
  ASSERT_TRUE(p.showRoom(w, 3));
  EXPECT_TRUE(p.waitUntil([&] { return pausePressed(p, w); })) << "the loop went on";
  EXPECT_EQ(shownFrame(p, w), 1);

  // Once, from frame 1: stopped on frame 2 (3 when the key came late).
  ASSERT_TRUE(p.showRoom(w, 2));
  ASSERT_TRUE(p.waitUntil([&] { return shownFrame(p, w, drawingViewer) == 1; }));
  playKey(p);
  ASSERT_EQ(watch(p, w, [](const std::vector<int> &seen) { return !seen.empty() && seen.back() == 2; }, 15000,
                  drawingViewer).back(), 2);
  playKey(p);
  ASSERT_TRUE(p.showRoom(w, 3));
  ASSERT_TRUE(p.waitUntil([&] { return pausePressed(p, w); }));
  const int stopped = shownFrame(p, w);
  EXPECT_TRUE(stopped == 2 || stopped == 3) << "shows frame " << stopped;
  p.screenshot("play-key-stopped");
}
