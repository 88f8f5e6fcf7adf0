// Scroll bars and scroll views driven with synthetic input: held buttons,
// thumb and middle-button drags moving the sons' windows.
#include "qkconsts.h"
#include "tscrollview.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Builds a view of 200 by 200 with a taller content and one vertical bar beside it, then scrolls
// it in three ways: holding a bar button, dragging the thumb and dragging with the middle button.
// After each one it compares the scroll position with where the son's window really is and with
// the pixels on the screen. The steps depend on each other, since each drag starts from the
// position the one before has left.
class Block final : public TWidget {
public:
  Block(TWidget *parent, const TGuiColor &colour) : TWidget(parent, "block") {
    setBackgroundColor(colour);
  }
};

void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    // The picture is taken by another program, so the server must first have drawn all that was
    // requested. Without the variable set nothing is saved, and the test's results do not depend
    // on it.
    XSync(display(), False);
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}

// A scroll view that tells each scroll position it is asked for.
class TellingView final : public TScrollView {
public:
  using TScrollView::TScrollView;
  std::function<void(const TPoint &)> told;
  // Tells the position before the base class handles it, so the values are those asked for. An
  // empty function means that nobody listens.
  void scrollTo(const TPoint &pos) override {
    if (told) told(pos);
    TScrollView::scrollTo(pos);
  }
};

// Each step waits for the input sent before it to be handled and painted,
// with a deadline for a loaded machine.
TEST(ScrollViews, BarButtonsThumbAndMiddleDragsMoveTheContentWindows) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TellingView *view = nullptr;
    TScrollbar *bar = nullptr;
    Block *block = nullptr;
    std::vector<int> values;
    const double handled = 5000;
    shell.onInit = [&](StepShell &s) {
      auto *pane = new TWidget(&s, "pane");
      pane->setPlacement(TRect(20, 20, 239, 219));
      view = new TellingView(pane, "view");
      view->setPlacement(TRect(0, 0, 199, 199));
      view->setBackgroundColor(TWidget::White);
      block = new Block(view, QkConsts::Red);
      block->setPlacement(TRect(50, 100, 99, 149));
      bar = new TScrollbar(pane, "bar");
      bar->setPlacement(TRect(205, 0, 218, 199));
    };
    // Gives the top left corner of the block's window, counted downwards, while widget coordinates
    // count upwards. In a view 200 high the block's upper edge at 149 becomes 199 - 149 = 50,
    // hence the start of 50,50.
    auto placement = [&] {
      ws::Rect r = ws::getPlacement(windowOf(block));
      return std::to_string(r.left) + "," + std::to_string(r.top);
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          bar->configureNotify(bar->getSize());
          // There is no horizontal bar, only the vertical one.
          view->setScrollbars(nullptr, bar);
          // A content of 300 in a view of 200 leaves 100 to scroll, which is the bar's maximum.
          view->setContentSize(TDimension(200, 300));
          record("range", std::to_string(bar->getMinimum()) + ".." + std::to_string(bar->getMaximum()) +
                              " page " + std::to_string(bar->getPage()));
          record("start", placement());
          return true;
        },
        settled(handled),
        [&] {
          shot("scrollbar");
          // Three pixels into the thumb, wherever it stands. Row 30 on the next line is groove,
          // because at value 0 the thumb is at the top end.
          record("thumb.colour", hex(pixel(bar, 7, bar->getThumb().position + 3)));
          record("groove.colour", hex(pixel(bar, 7, 30)));
          record("edge.colour", hex(pixel(bar, 0, 100)));
          // Hold the low button; every value it scrolls the view to is kept.
          view->told = [&](const TPoint &pos) { values.push_back(pos.y); };
          moveTo(bar, 7, 8);
          press(1, true);
          return true;
        },
        settled(handled),
        [&] {
          // Read while the button is still down, as the red shows only during the press.
          record("held.pressedColour", hex(pixel(bar, 7, 14)));
          return true;
        },
        [&] { return bar->getValue() == bar->getMaximum(); },
        [&] {
          press(1, false);
          // Stops the list here, so that the drags below add nothing to the values checked as
          // steps of 4.
          view->told = nullptr;
          return true;
        },
        settled(handled),
        [&] {
          record("held.value", bar->getValue());
          record("held.scroll", view->getScrollPosition().y);
          record("held.block", placement());
          bool steps = !values.empty() && values.front() == 4;
          // Each value must be 4 more than the last, as in 4, 8, 12. A value of 100 is also
          // accepted, since the maximum may be asked for again while the button is held.
          for (size_t i = 1; i < values.size(); ++i)
            steps = steps && (values[i] - values[i - 1] == 4 || values[i] == 100);
          record("held.steps", steps);
          // Drag the thumb back to the top: the view returns to 0.
          int middle = bar->getThumb().position + bar->getThumb().length / 2;
          moveTo(bar, 7, middle);
          press(1, true);
          return true;
        },
        settled(handled),
        [&] {
          // The bar is 200 high, so 200 above the thumb's middle is past its end. The thumb has to
          // stop there, at value 0.
          int middle = bar->getThumb().position + bar->getThumb().length / 2;
          moveTo(bar, 7, middle + 200);
          return true;
        },
        settled(handled),
        [&] {
          press(1, false);
          return true;
        },
        settled(handled),
        [&] {
          record("thumb.scroll", view->getScrollPosition().y);
          record("thumb.block", placement());
          // The point 60,110 lies inside the block's first place, 50 to 99 by 100 to 149, so red
          // shows that it is painted there again.
          record("thumb.redAtBlock", hex(pixel(view, 60, 110)));
          // Middle drag: the content follows the pointer.
          moveTo(view, 150, 50);
          press(2, true);
          return true;
        },
        settled(handled),
        [&] {
          moveTo(view, 130, 80);
          return true;
        },
        settled(handled),
        [&] {
          press(2, false);
          return true;
        },
        settled(handled),
        [&] {
          // The pointer went from 150,50 to 130,80, so the scroll is -20,30. The window's corner
          // moves from 50,50 to 30,20, as up is a smaller y there.
          record("middle.scroll", std::to_string(view->getScrollPosition().x) + "," +
                                      std::to_string(view->getScrollPosition().y));
          record("middle.block", placement());
          // Five pixels inside the moved block's corner, at 35,135. The next point, 95,105, was in
          // the block before the drag and must now show the white background.
          record("middle.redMoved", hex(pixel(view, 50 - 20 + 5, 100 + 30 + 5)));
          record("middle.whiteLeft", hex(pixel(view, 50 + 45, 100 + 5)));
          shot("scrollview-panned");
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["range"], "0..100 page 300");
  EXPECT_EQ(run["start"], "50,50");
  EXPECT_EQ(run["thumb.colour"], hex(QkConsts::Gray150.toNative()));
  EXPECT_EQ(run["groove.colour"], "ffffff");
  EXPECT_EQ(run["edge.colour"], hex(QkConsts::KovKelmColors[1].toNative()));
  EXPECT_EQ(run["held.pressedColour"], "ff0000");
  EXPECT_EQ(run["held.value"], "100");
  EXPECT_EQ(run["held.scroll"], "100");
  EXPECT_EQ(run["held.block"], "50,-50") << "the son's window moved up with the content";
  EXPECT_EQ(run["held.steps"], "1");
  EXPECT_EQ(run["thumb.scroll"], "0");
  EXPECT_EQ(run["thumb.block"], "50,50");
  EXPECT_EQ(run["thumb.redAtBlock"], "ff0000");
  EXPECT_EQ(run["middle.scroll"], "-20,30");
  EXPECT_EQ(run["middle.block"], "30,20");
  EXPECT_EQ(run["middle.redMoved"], "ff0000");
  EXPECT_EQ(run["middle.whiteLeft"], "ffffff");
}

}  // namespace
