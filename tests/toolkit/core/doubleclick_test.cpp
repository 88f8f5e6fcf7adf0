// The double-click rule's timing of two left presses, on either side of the
// wrap of the X server's 32-bit millisecond clock (every 49.7 days).
#include "twidgetimp.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(DoubleClickRule, PressesAreTimedAcrossTheWrapOfTheServersClock) {
  constexpr unsigned long kLast = UINT32_MAX;  // the clock's last millisecond
  struct Case {
    unsigned long single, next;  // the presses' server times
    bool doubleClick;
  } cases[] = {
      {1000, 1150, true},
      {1000, 1199, true},
      {1000, 1200, false},
      {kLast - 400, kLast - 250, true},
      {kLast - 400, kLast, false},
      // Across the wrap: kLast - k is k + 1 ms before 0.
      {kLast, 1, true},
      {kLast - 99, 99, true},    // 199 ms
      {kLast - 99, 100, false},  // 200 ms
      {kLast - 9, 500, false},
      {kLast - 300, 2000, false},
      {kLast - 150, 30, true},
      // Days of uptime later, far apart as ever.
      {kLast - 5000, 3'600'000, false},
  };
  for (const Case &c : cases) {
    // The program handles both at once, as when it is busy: the server's
    // times decide.
    EXPECT_EQ(TWidgetImp::isDoubleClick(c.single, 5000, c.next, 5000), c.doubleClick)
        << c.single << " then " << c.next;
  }
}

// A press without a server time (0) is timed by when the program handled it.
TEST(DoubleClickRule, PressesWithoutServerTimeAreTimedWhenHandled) {
  EXPECT_TRUE(TWidgetImp::isDoubleClick(0, 1000, 7, 1150));
  EXPECT_FALSE(TWidgetImp::isDoubleClick(0, 1000, 7, 1300));
  EXPECT_TRUE(TWidgetImp::isDoubleClick(UINT32_MAX, 1000, 0, 1150));
  EXPECT_FALSE(TWidgetImp::isDoubleClick(UINT32_MAX, 1000, 0, 1300));
}

}  // namespace
