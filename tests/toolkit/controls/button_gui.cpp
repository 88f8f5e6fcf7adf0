// Buttons in a running toolkit: a click runs the bound command, the button
// paints its pressed fill while held, and a button without action is grey.
#include "qkconsts.h"
#include "tbutton.h"
#include "tcommandsource.h"
#include "tguicommand.h"

#include <gtest/gtest.h>

#include "../core/toolkitrun.h"

namespace {

using namespace toolkitrun;

int g_runs = 0;

struct Count final : TGenericCommandAction {
  void execute() override { ++g_runs; }
  TGenericCommandAction *clone() const override { return new Count; }
};

TEST(ButtonClicks, RunTheBoundCommandAndShowTheButtonsState) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TButton *save = nullptr, *idle = nullptr;
    shell.onInit = [&](StepShell &s) {
      save = new TButton(&s, "MI_TestSave");
      save->setPlacement(TRect(10, 10, 69, 26));
      idle = new TButton(&s, "MI_TestIdle");
      idle->setPlacement(TRect(100, 10, 159, 26));
      TGuiCommand("MI_TestSave").add(save);
      TGuiCommand("MI_TestSave").setAction(new Count);
      TGuiCommand("MI_TestIdle").add(idle);
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        wait(100),
        [&] {
          record("idle.frame", hex(pixel(idle, 30, 0)));
          record("save.frame", hex(pixel(save, 30, 0)));
          record("save.fill", hex(pixel(save, 3, 3)));
          moveTo(save, 30, 8);
          press(1, true);
          return true;
        },
        [&] { return save->isPressed(); },
        wait(100),
        [&] {
          record("pressed.fill", hex(pixel(save, 3, 3)));
          press(1, false);
          return true;
        },
        [&] { return g_runs > 0; },
        [&] {
          click(idle, 30, 8);
          return true;
        },
        wait(150),
        [&] {
          record("runs", g_runs);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["idle.frame"], "969696") << "a command without action greys its buttons";
  EXPECT_EQ(run["save.frame"], "000000");
  EXPECT_NE(run["save.fill"], "ffffff");
  EXPECT_EQ(run["pressed.fill"], "ffffff");
  EXPECT_EQ(run["runs"], "1");
}

}  // namespace
