// Menu sizing, scrolling, placement and the menu bar's layout, as numbers.
#include "tcontextmenu.h"
#include "tmenubar.h"
#include "tpopupmenu.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
  int sons, y, screen;
  int budget, offset, placedY;
};

TEST(PopupMenuSizing, RowBudgetScrollOffsetAndPlacement) {
  const FitCase cases[] = {
      {42, 100, 768, 31, 0, 100},  // 40 entries: 31 rows fit under y 100
      {7, 100, 768, 7, 0, 100},    // 5 entries: everything fits
      {42, 0, 768, 36, 0, 0},
      {42, -50, 768, 36, 4, 10},   // above the screen: moved down, first rows scrolled off
      {12, -50, 768, 11, 0, 10},   // short menus are moved down without scrolling
      // Within 30 pixels of the bottom no row would fit: the menu opens higher.
      {7, 750, 768, 7, 0, 598},
      {42, 760, 768, 36, 0, 0},
  };
  for (const FitCase &c : cases) {
    TPopupMenu::Rows rows = TPopupMenu::fit(c.sons, c.y, c.screen);
    EXPECT_EQ(rows.budget, c.budget) << c.sons << " sons at " << c.y;
    EXPECT_EQ(rows.offset, c.offset) << c.sons << " sons at " << c.y;
    EXPECT_EQ(rows.y, c.placedY) << c.sons << " sons at " << c.y;
  }
}

struct ShownCase {
  int sons, budget, offset;
  bool up, down;
  int first, last;
};

TEST(PopupMenuSizing, ArrowsAndShownEntriesFollowTheScrollOffset) {
  const ShownCase cases[] = {
      {7, 7, 0, false, false, 2, 6},     // 5 entries, no arrows
      {42, 31, 0, false, true, 2, 31},   // entries 1 to 30 and the down arrow
      {42, 31, 1, true, true, 3, 31},    // both arrows, 29 entries between
      {42, 31, 9, true, true, 11, 39},
      {42, 31, 10, true, false, 12, 41}, // the end: entries 11 to 40 under the up arrow
  };
  for (const ShownCase &c : cases) {
    TPopupMenu::Shown s = TPopupMenu::visibility(c.sons, c.budget, c.offset);
    EXPECT_EQ(s.upArrow, c.up) << "offset " << c.offset;
    EXPECT_EQ(s.downArrow, c.down) << "offset " << c.offset;
    EXPECT_EQ(s.first, c.first) << "offset " << c.offset;
    EXPECT_EQ(s.last, c.last) << "offset " << c.offset;
    // Shown rows never exceed the budget.
    int rows = s.last - s.first + 1 + s.upArrow + s.downArrow;
    EXPECT_LE(rows, c.budget);
  }
}

TEST(PopupMenuSizing, TenDownStepsReachTheEndOfForty) {
  TPopupMenu menu(nullptr);
  for (int i = 0; i < 40; ++i) new TPopupMenuItem(&menu, "entry" + std::to_string(i));
  TPopupMenu::Rows rows = TPopupMenu::fit(menu.getSonCount(), 100, 768);
  ASSERT_EQ(rows.budget, 31);
  int steps = 0;
  while (!TPopupMenu::visibility(menu.getSonCount(), rows.budget, rows.offset).atEnd) {
    ++rows.offset;
    ++steps;
  }
  EXPECT_EQ(steps, 10);
}

TEST(ContextMenuPlacement, TurnsAwayFromTheBottomAndRightEdges) {
  TDimension screen(1024, 768);
  // 3 entries opened 50 pixels above the bottom open 70 pixels up.
  EXPECT_EQ(TContextMenu::place(TPoint(300, 718), 3, 150, screen), TPoint(300, 648));
  EXPECT_EQ(TContextMenu::place(TPoint(300, 300), 3, 150, screen), TPoint(300, 300));
  // Within 100 pixels of the right edge: left of the point.
  EXPECT_EQ(TContextMenu::place(TPoint(800, 300), 3, 150, screen), TPoint(650, 300));
  EXPECT_EQ(TContextMenu::place(TPoint(1000, 700), 2, 120, screen), TPoint(880, 650));
}

TEST(MenubarLayout, TitlesFromTenFivePixelsApart) {
  std::vector<TRect> rects =
      TMenubar::layout({TDimension(30, 15), TDimension(40, 15), TDimension(50, 15), TDimension()},
                       {true, true, true, false});
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0], TRect(10, 1, 47, 19));
  EXPECT_EQ(rects[1].x0, 53);
  EXPECT_EQ(rects[2].x0, 106);
  EXPECT_EQ(rects[2], TRect(106, 1, 163, 19));
  EXPECT_EQ(rects[3], TRect(169, 1, 176, 4)) << "another son is 8 x 4";
}

}  // namespace
