// The pegbar arrow in the running program: its tool-bar button selects it,
// a drag on the centre handle moves the centre, and quitting right after
// asks to save (a centre move alone keys nothing but is still a change).
#include <gtest/gtest.h>

#include "programtest.h"

using namespace programtest;

TEST(ArrowProgram, CentreDragAsksToSaveAtQuit) {
  Program p("arrow-program");
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  // The drawing room; the tool bar's first button is the pegbar arrow.
  ASSERT_TRUE(p.showDrawingRoom(w));
  p.click(w, 17, 55);
  // The centre handle sits on the column's origin, the viewer's middle
  // (below the tool options strip).
  // Hovered: the handle turns green once a move over it reaches the tool
  // the click chose (the pointer rests, stirring by a pixel).
  int stir = 0;
  EXPECT_TRUE(p.waitUntil([&] {
    p.moveTo(w, 415 + (stir++ / 5) % 2, 424);
    return p.pixel(w, 415 + 10, 424) == 0x96ff8c;
  }));
  p.drag(w, {{415, 424}, {425, 428}, {440, 438}});
  // The centre moved with the pointer.
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, 440 + 10, 438) == 0x96ff8c; }));
  p.requestClose(w);
  EXPECT_TRUE(p.waitUntil([&] { return p.lastMessage() == "Q_SaveBeforeQuit_%1"; }, 8000)) << p.lastMessage();
}
