// A control panel on screen: separator lines drawn across their cells.
#include "qkconsts.h"
#include "tcontrolpanel.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

TEST(ControlPanelOnScreen, UntitledSeparatorSpansTheColumnAtItsMiddle) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TControlPanel *panel = nullptr;
    shell.onInit = [&](StepShell &s) {
      panel = new TControlPanel(&s, "panel");
      panel->setPlacement(TRect(10, 10, 209, 109));
      panel->addSeparator("");
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        settled(),
        [&] {
          // The root fills (5, 5)-(195, 95); the separator's cell is the
          // 10 rows from 3 below the top: 82..91, middle 86.
          record("left", hex(pixel(panel, 5, 86)));
          record("right", hex(pixel(panel, 195, 86)));
          record("above", hex(pixel(panel, 100, 87)));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["left"], hex(QkConsts::Gray150.toNative()));
  EXPECT_EQ(run["right"], hex(QkConsts::Gray150.toNative()));
  EXPECT_EQ(run["above"], hex(QkConsts::VembaBgColor.toNative()));
}

}  // namespace
