// The level viewer's context menu entries and the title-bar toggle images.
#include "viewermenu.h"

#include <gtest/gtest.h>

#include "viewertoggle.h"

namespace {

using Entries = std::vector<std::string>;

TEST(ViewerMenu, EntriesFollowLevelModePickAndOnionSkin) {
  struct Case {
    bool levelMode;
    int picked, current;
    bool onion;
    Entries expected;
  } cases[] = {
      // Empty paper: reset and the onion-skin switch only.
      {false, -1, 1, false, {"Reset view", "ActivateOnionSkin"}},
      {false, -1, 1, true, {"Reset view", "DeactivateOnionSkin"}},
      // The current column: nothing to select.
      {false, 1, 1, false, {"Reset view", "ActivateOnionSkin"}},
      // Column 1 picked while the camera is current (column -1).
      {false, 1, -1, false, {"Reset view", "Select column 2", "ActivateOnionSkin"}},
      // Selecting column 0 would select column 1: no entry that does nothing.
      {false, 0, 1, false, {"Reset view", "ActivateOnionSkin"}},
      {false, 0, -1, false, {"Reset view", "ActivateOnionSkin"}},
      // Never in level editing.
      {true, 1, -1, true, {"Reset view", "DeactivateOnionSkin"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ViewerMenu::entries(c.levelMode, c.picked, c.current, c.onion), c.expected)
        << c.levelMode << " " << c.picked << " " << c.current;
}

TEST(ViewerToggleImages, GroundsCornersAndPictures) {
  for (auto picture : {ViewerToggle::Picture::Grid, ViewerToggle::Picture::Pencil}) {
    for (bool on : {false, true}) {
      TRaster32P r = ViewerToggle::image(picture, on);
      ASSERT_EQ(r->getLx(), 15);
      ASSERT_EQ(r->getLy(), 11);
      const TPixelRGBM32 corner(240, 240, 240);
      EXPECT_EQ(r->pixels(0)[0], corner);
      EXPECT_EQ(r->pixels(0)[14], corner);
      EXPECT_EQ(r->pixels(10)[0], corner);
      EXPECT_EQ(r->pixels(10)[14], corner);
      const TPixelRGBM32 ground = on ? TPixelRGBM32(255, 228, 0) : TPixelRGBM32(255, 255, 255);
      EXPECT_EQ(r->pixels(5)[0], ground);
      int ink = 0;
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 15; ++x) ink += r->pixels(y)[x] == TPixelRGBM32(0, 0, 0);
      EXPECT_GT(ink, 8);
    }
  }
  // The grid: a 3 x 3 dotted grid.
  TRaster32P grid = ViewerToggle::image(ViewerToggle::Picture::Grid, false);
  int dots = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 15; ++x) dots += grid->pixels(y)[x] == TPixelRGBM32(0, 0, 0);
  EXPECT_EQ(dots, 9);
}

}  // namespace
