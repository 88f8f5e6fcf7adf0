// The progress bar's fraction and Cancel.
#include "tbutton.h"
#include "tprogressbar.h"

#include <gtest/gtest.h>

namespace {

// Exercises the bar's arithmetic, its Cancel state and its layout directly on objects without a
// parent, with no event loop. The button is found by its type among the bar's sons, and
// sendCommand stands in for the click.
TButton *cancelButton(TProgressBar &bar) {
  for (int i = 0; i < bar.getSonCount(); ++i)
    if (auto *b = dynamic_cast<TButton *>(bar.getSon(i))) return b;
  return nullptr;
}

TEST(ProgressBar, FractionStaysWithinZeroAndOneWhateverTheTotal) {
  TProgressBar bar(nullptr, "progress");
  EXPECT_EQ(bar.getPreferredSize(), TDimension(600, 100));
  EXPECT_DOUBLE_EQ(bar.getFraction(), 0.1);
  // Done beyond the total stops at 1 and a negative done at 0. A total of zero or less gives 0, so
  // 5 of 0 is never divided.
  const struct {
    int done, total;
    double fraction;
  } cases[] = {{0, 10, 0.0}, {3, 10, 0.3}, {10, 10, 1.0}, {15, 10, 1.0},
               {-3, 10, 0.0}, {5, 0, 0.0}, {5, -4, 0.0}, {0, 0, 0.0}};
  for (auto &c : cases) {
    EXPECT_TRUE(bar.changeFraction(c.done, c.total));
    EXPECT_DOUBLE_EQ(bar.getFraction(), c.fraction) << c.done << " of " << c.total;
  }
}

TEST(ProgressBar, CancelAnswersFalseUntilANewRunStarts) {
  TProgressBar bar(nullptr, "progress");
  TButton *cancel = cancelButton(bar);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->getName(), "QM_Cancel");
  EXPECT_TRUE(bar.changeFraction(0, 10));
  cancel->sendCommand();  // what a click does
  // A cancelled step is still drawn, and the answer stays false on later steps.
  EXPECT_FALSE(bar.changeFraction(3, 10));
  EXPECT_DOUBLE_EQ(bar.getFraction(), 0.3) << "the bar still shows the step";
  EXPECT_FALSE(bar.changeFraction(4, 10));
  EXPECT_TRUE(bar.changeFraction(0, 10)) << "a new run forgets the Cancel";
  EXPECT_DOUBLE_EQ(bar.getFraction(), 0.0);
}

TEST(ProgressBar, LayoutCentresTheButtonAboveThePanel) {
  TProgressBar bar(nullptr, "progress");
  bar.configureNotify(TDimension(600, 100));
  TWidget *cancel = cancelButton(bar);
  // A button 60 wide is centred in 600: (600 - 60) / 2 = 270, and the inclusive right edge is 329.
  EXPECT_EQ(cancel->getGeometry(), TRect(270, 10, 329, 26));
  TWidget *panel = bar.getSon(1);
  EXPECT_EQ(panel->getName(), "ProgressBarPanel");
  EXPECT_EQ(panel->getGeometry(), TRect(10, 50, 590, 90));
}

}  // namespace
