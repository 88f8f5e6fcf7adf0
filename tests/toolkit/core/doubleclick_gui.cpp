// Double clicks in a running toolkit are timed by when the presses were
// given, not by when a busy program gets to them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Logs the left presses it gets.
class Pad final : public TWidget {
public:
  using TWidget::TWidget;
  std::string events;
  void leftButtonDown(const TMouseEvent &) override { events += "down;"; }
  void leftButtonDoubleClick(const TMouseEvent &) override { events += "double;"; }
};

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Two clicks given at least `gapMs` apart (the first press taken by the
// server before the wait), all while the program is busy here: it handles
// them together afterwards. A gap of 0 sends the four events at once.
Step clicksWhileBusy(int gapMs) {
  return [gapMs] {
    press(1, true);
    if (gapMs > 0) XSync(display(), False);
    sleepMs(gapMs / 2);
    press(1, false);
    sleepMs(gapMs / 2);
    press(1, true);
    press(1, false);
    XSync(display(), False);
    sleepMs(100);
    return true;
  };
}

TEST(DoubleClick, PressesHandledTogetherCountAsGivenApart) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static Pad *pad = nullptr;
    shell.onInit = [](StepShell &s) {
      pad = new Pad(&s, "pad");
      pad->setPlacement(TRect(10, 10, 209, 209));
    };
    auto recordAs = [](const char *key) -> Step {
      return [key] {
        record(key, pad->events);
        pad->events.clear();
        return true;
      };
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(pad)); },
        [] {
          moveTo(pad, 100, 100);
          return true;
        },
        settled(), clicksWhileBusy(300), settled(), recordAs("apart"),
        clicksWhileBusy(0),              settled(), recordAs("double"),
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["apart"], "down;down;") << "two clicks 300 ms apart, handled together";
  EXPECT_EQ(run["double"], "down;double;");
}

}  // namespace
