// The server's grab of a press in a running toolkit: the widget pressed
// keeps the pointer until its own release, also when the program handles an
// earlier release after the press was made.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Logs the right button's events it gets.
class Pad final : public TWidget {
public:
  using TWidget::TWidget;
  std::string events;
  void leftButtonDown(const TMouseEvent &) override { events += "leftDown;"; }
  void leftButtonUp(const TMouseEvent &) override { events += "leftUp;"; }
  void rightButtonDown(const TMouseEvent &) override { events += "rightDown;"; }
  void rightButtonDrag(const TMouseEvent &) override {
    if (events.size() < 9 || events.compare(events.size() - 9, 9, "rightDrag") != 0) events += "rightDrag";
  }
  void rightButtonUp(const TMouseEvent &) override { events += ";rightUp;"; }
};

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A left click on one pad, then a right press on it made before the program
// handles the left release: the right press's drag and release, over the
// other pad, still go to the pad pressed.
TEST(PointerGrab, AnEarlierReleaseLeavesTheGrabOfALaterPressHeld) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static Pad *left = nullptr, *right = nullptr;
    shell.onInit = [](StepShell &s) {
      left = new Pad(&s, "left");
      left->setPlacement(TRect(10, 10, 209, 209));
      right = new Pad(&s, "right");
      right->setPlacement(TRect(300, 10, 499, 209));
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(right)); },
        [] {
          moveTo(left, 100, 100);
          return true;
        },
        settled(),
        // By hand, while the program is busy here: the program handles the
        // left release after the right press is made.
        [] {
          press(1, true);
          sleepMs(100);
          press(1, false);
          sleepMs(50);
          press(3, true);
          XSync(display(), False);
          sleepMs(50);
          return true;
        },
        settled(),
        [] {
          moveTo(right, 100, 100);
          return true;
        },
        settled(),
        [] {
          moveTo(right, 120, 110);
          return true;
        },
        settled(),
        [] {
          press(3, false);
          return true;
        },
        settled(),
        [] {
          record("left", left->events);
          record("right", right->events);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["left"], "leftDown;leftUp;rightDown;rightDrag;rightUp;");
  EXPECT_EQ(run["right"], "");
}

}  // namespace
