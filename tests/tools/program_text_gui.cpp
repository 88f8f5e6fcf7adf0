// The text tool in the running program: the click outside that writes a
// text opens a new, empty box, and Ctrl+Z and Ctrl+Y still undo and redo
// the text; checked in the viewer's pixels.
#include <gtest/gtest.h>

#include "programtest.h"

namespace {

using namespace programtest;

// A loaded machine answers slowly.
constexpr int kWait = 10000;

// Dark pixels of the area where the text goes, above and right of its click.
int textInk(Program &p, Window w) { return darkIn(p.d, w, 310, 230, 120, 60); }

}  // namespace

TEST(TextProgram, AnEmptyBoxLeavesUndoAndRedoToTheKeys) {
  Program p("text");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showDrawingRoom(w));
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  const int paper = textInk(p, w);
  p.key(XK_y);
  p.click(w, 320, 300);
  p.type({XK_H, XK_H});
  ASSERT_TRUE(p.waitUntil([&] { return textInk(p, w) > paper + 50; }, kWait)) << textInk(p, w);
  // Written by a click far outside, which opens an empty box there.
  p.click(w, 500, 500);
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  const int written = textInk(p, w);
  EXPECT_GT(written, paper + 50);
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return textInk(p, w) <= paper; }, kWait)) << textInk(p, w) << " vs " << paper;
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return textInk(p, w) >= written; }, kWait)) << textInk(p, w) << " vs " << written;
  // Nothing left open: a tool key chooses its tool, and the pen draws.
  p.key(XK_b);
  p.drag(w, {{200, 450}, {260, 450}, {320, 450}});
  EXPECT_TRUE(p.waitUntil([&] { return dark(p.pixel(w, 260, 450)); }, kWait));
}

// Text written on frame 3 after a stroke on frame 1 makes drawings 2 and
// 3; Ctrl+Z takes them away, and Ctrl+Y brings the letters back filled, as
// they were written.
TEST(TextProgram, TextThatMadeItsDrawingComesBackFilled) {
  Program p("textredo");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showDrawingRoom(w));
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  p.key(XK_b);
  p.drag(w, {{200, 450}, {260, 450}, {320, 450}});
  ASSERT_TRUE(p.waitUntil([&] { return dark(p.pixel(w, 260, 450)); }, kWait));
  p.key(XK_period);
  p.key(XK_period);
  ASSERT_TRUE(p.waitUntil([&] { return !dark(p.pixel(w, 260, 450)); }, kWait)) << "frame 3";
  const int paper = textInk(p, w);
  p.key(XK_y);
  p.click(w, 320, 300);
  p.type({XK_H, XK_H});
  p.key(XK_Escape);
  ASSERT_TRUE(p.waitUntil([&] { return textInk(p, w) > paper + 50; }, kWait)) << textInk(p, w);
  ASSERT_TRUE(p.waitStill(w, 120, 100, 580, 640));
  const int written = textInk(p, w);
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return textInk(p, w) <= paper; }, kWait)) << textInk(p, w) << " vs " << paper;
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return textInk(p, w) >= written; }, kWait)) << textInk(p, w) << " vs " << written;
}
