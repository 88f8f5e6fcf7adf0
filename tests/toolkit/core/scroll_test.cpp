// Scroll bar arithmetic, scroll view ranges and autopanning, as numbers.
#include "tscrollview.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the five arguments of computeThumb, then the four numbers expected back.
// Positions are pixels along the bar, and `thumb` is the expected thumb length.
struct ThumbCase {
  int length, value, minimum, maximum, page;
  int position, lowest, highest, thumb;
};

TEST(ScrollbarThumb, GeometryForValuesAndDegenerateRanges) {
  const ThumbCase cases[] = {
      {100, 0, 0, 100, 50, 61, 20, 61, 20},    // the minimum at the high end
      {100, 100, 0, 100, 50, 20, 20, 61, 20},
      {100, 50, 0, 100, 50, 41, 20, 61, 20},
      {100, 0, 0, 100, 5, 61, 20, 61, 20},     // never shorter than 20
      {300, 30, 10, 110, 100, 125, 20, 151, 130},
      {100, 0, 0, 1, 0, 0, 0, 0, 0},           // page 0: no thumb
      {100, 5, 5, 5, 50, 20, 20, 20, 61},      // minimum >= maximum: the thumb fills the track
      {100, 7, 9, 3, 50, 20, 20, 20, 61},
  };
  // The ordinary rows fit a track of length - 39 pixels starting at 20: 61 pixels for length 100,
  // 261 for length 300. The thumb takes page / (page + range) of it, so 61 * 50 / 150 gives 20.
  // Values run down from the highest position: 30 in 10..110 gives 151 - 131 * 20 / 100 = 125.
  for (const ThumbCase &c : cases) {
    TScrollbar::Thumb t = TScrollbar::computeThumb(c.length, c.value, c.minimum, c.maximum, c.page);
    EXPECT_EQ(t.position, c.position) << "value " << c.value << " page " << c.page;
    EXPECT_EQ(t.lowest, c.lowest) << "value " << c.value << " page " << c.page;
    EXPECT_EQ(t.highest, c.highest) << "value " << c.value << " page " << c.page;
    EXPECT_EQ(t.length, c.thumb) << "value " << c.value << " page " << c.page;
  }
}

// Appends what the bar reports to a vector owned by the test, which has to outlive the action's
// use.
class Recorder final : public TScrollbarGenericAction {
public:
  explicit Recorder(std::vector<int> *values) : m_values(values) {}
  void execute(int value) override { m_values->push_back(value); }

private:
  std::vector<int> *m_values;
};

TScrollbar *verticalBar(TWidget *parent) {
  auto *bar = new TScrollbar(parent, "bar");
  // Both corners are inclusive, so the bar is 100 pixels long and its thumb numbers match the
  // length 100 rows above.
  bar->setGeometry(TRect(0, 0, 13, 99));
  bar->configureNotify(bar->getSize());
  return bar;
}

TEST(Scrollbar, HeldLowButtonStepsEachTickToTheMaximumOrPushesItWithOverflow) {
  TWidget parent;
  TScrollbar *bar = verticalBar(&parent);
  std::vector<int> values;
  bar->setAction(new Recorder(&values));
  bar->setValue(90, 0, 100, 50);
  bar->leftButtonDown(TMouseEvent(TPoint(7, 5)));  // the low button (bottom)
  EXPECT_TRUE(values.empty()) << "the first step comes one tick after the press";
  // A tick adds 4: 90 goes to 94 and 98, then 102 is cut to 100. The last two ticks change nothing
  // and so report nothing, which leaves three values for five ticks.
  for (int i = 0; i < 5; ++i) bar->onTimer(50 * (i + 1));
  EXPECT_EQ(values, (std::vector<int>{94, 98, 100}));
  bar->leftButtonUp(TMouseEvent(TPoint(7, 5)));
  bar->onTimer(300);
  EXPECT_EQ(values.size(), 3u) << "released: no more steps";

  bar->enableButtonOverflow(true, false);
  bar->leftButtonDown(TMouseEvent(TPoint(7, 5)));
  bar->onTimer(50);
  EXPECT_EQ(bar->getValue(), 104);
  EXPECT_EQ(bar->getMaximum(), 104) << "the maximum grows with the value";

  // The high button lowers the value down to the minimum.
  bar->leftButtonUp(TMouseEvent());
  // Restores the range that the overflow stretched to 104. From 3 one step would give -1, which is
  // cut to 0, and the second tick stays there.
  bar->setValue(3, 0, 100, 50);
  bar->leftButtonDown(TMouseEvent(TPoint(7, 95)));
  bar->onTimer(50);
  bar->onTimer(100);
  EXPECT_EQ(bar->getValue(), 0);
}

TEST(Scrollbar, TrackPressCentresTheThumbAndDragsFollowThePointer) {
  TWidget parent;
  TScrollbar *bar = verticalBar(&parent);
  std::vector<int> values;
  bar->setAction(new Recorder(&values));
  bar->setValue(0, 0, 100, 50);  // thumb 61..80
  // The thumb is 20 long, so centring it on 40 puts its low end at 30, ten above the lowest
  // position. That maps to 100 - 1000 / 41 = 76, and 76 maps back to 61 - 31 = 30, the same pixel.
  bar->leftButtonDown(TMouseEvent(TPoint(7, 40)));
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], 100 - 100 * (30 - 20) / 41) << "thumb middle at 40";
  EXPECT_EQ(bar->getThumb().position, 30) << "recomputed from the value";
  // The pointer keeps its distance of 10 from the thumb's low end, so 35 gives position 25 and the
  // value 88.
  bar->leftButtonDrag(TMouseEvent(TPoint(7, 35)));
  EXPECT_EQ(bar->getThumb().position, 25);
  EXPECT_EQ(values.back(), 100 - 100 * 5 / 41);
  bar->leftButtonDrag(TMouseEvent(TPoint(7, 0)));
  EXPECT_EQ(bar->getThumb().position, 20) << "clamped to the lowest position";
  EXPECT_EQ(values.back(), 100);
  bar->leftButtonUp(TMouseEvent());

  // No thumb: drags change nothing.
  bar->setValue(0, 0, 1, 0);
  size_t before = values.size();
  bar->leftButtonDown(TMouseEvent(TPoint(7, 50)));
  bar->leftButtonDrag(TMouseEvent(TPoint(7, 60)));
  EXPECT_EQ(values.size(), before);
  EXPECT_EQ(bar->getValue(), 0);
}

TEST(Scrollbar, SetValueClampsAndIgnoresUnchangedValues) {
  TScrollbar bar(nullptr, "bar");
  bar.setValue(150, 0, 100, 50);
  EXPECT_EQ(bar.getValue(), 100);
  bar.setValue(-5, 10, 20, 5);
  EXPECT_EQ(bar.getValue(), 10);
  TScrollbar::Thumb before = bar.getThumb();
  bar.setValue(10, 10, 20, 5);
  EXPECT_EQ(bar.getThumb().position, before.position);
}

TEST(ScrollView, ContentSizeSetsTheBarsRangeAndKeepsTheScrollInside) {
  TWidget pane;
  auto *view = new TScrollView(&pane, "view");
  view->setGeometry(TRect(0, 0, 99, 199));
  TScrollbar *bar = verticalBar(&pane);
  view->setScrollbars(nullptr, bar);
  // The view is 200 high, so content of 300 leaves a range of 300 - 200 = 100. The page handed to
  // the bar is the content height.
  view->setContentSize(TDimension(100, 300));
  EXPECT_EQ(bar->getMinimum(), 0);
  EXPECT_EQ(bar->getMaximum(), 100);
  EXPECT_EQ(bar->getPage(), 300);
  bar->setValue(80, 0, 100, 300);
  // Setting a bar's value does not run its action, so the test hands the change to the view
  // itself.
  view->onVsbChange(80);
  EXPECT_EQ(view->getScrollPosition(), TPoint(0, 80));
  view->setContentSize(TDimension(100, 250));
  EXPECT_EQ(bar->getValue(), 50);
  EXPECT_EQ(view->getScrollPosition(), TPoint(0, 50)) << "clamped to the smaller range";
  // Content shorter than the view gives the bar the range 0..1 with page 0.
  view->setContentSize(TDimension(100, 150));
  EXPECT_EQ(bar->getPage(), 0) << "no thumb";
  EXPECT_EQ(bar->getMaximum(), 1);
  EXPECT_EQ(view->getScrollPosition(), TPoint(0, 0));
  view->setContentSize(TDimension(100, 400));
  view->doScrollTo(7, 30);
  view->updateScrollbars();  // follows the position without scrolling
  EXPECT_EQ(bar->getValue(), 30);
  EXPECT_EQ(bar->getMaximum(), 200);
  // There is no horizontal bar and the content is as wide as the view, yet x is taken as given,
  // and y is kept.
  view->onHsbChange(12);
  EXPECT_EQ(view->getScrollPosition(), TPoint(12, 30));
}

TEST(ScrollView, AutopanSpeedGrowsWithTheSquareOfTheDistanceUpTo600) {
  const int cases[][3] = {
      // coordinate, extent, pixels a second
      {-10, 200, 105}, {-30, 200, 600}, {-1, 200, 6}, {0, 200, 0},
      {199, 200, 0},   {200, 200, -6},  {209, 200, -105}, {-1000000, 200, 600},
  };
  // Distances count from the nearest pixel inside: -10 and 209 both lie 10 outside 0..199 and
  // differ in sign alone. The square of 1000000 does not fit a 32-bit int, so the last row also
  // checks that the cap holds for huge distances.
  for (auto &c : cases) EXPECT_EQ(TScrollView::autopanSpeed(c[0], c[1]), c[2]) << c[0];

  TScrollView view(nullptr, "view");
  view.setGeometry(TRect(0, 0, 199, 199));
  view.startAutopanning();
  ASSERT_TRUE(view.isAutopanning());
  // Twenty-five ticks of 40 ms. At 105 pixels a second a tick is worth 4.2 pixels, so cutting
  // every tick to whole pixels would end at 100: the fraction has to carry over.
  for (int ms = 40; ms <= 1000; ms += 40) view.autopanTick(TPoint(-10, 230), ms);
  EXPECT_EQ(view.getScrollPosition(), TPoint(105, -600))
      << "after one second 10 pixels left (105 px/s) and 31 above (capped at 600)";
  view.stopAutopanning();
  EXPECT_FALSE(view.isAutopanning());
}

}  // namespace
