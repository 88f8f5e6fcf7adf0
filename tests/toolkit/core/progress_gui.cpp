// The progress popup as the user sees it: placed at (100, 200), filled in
// two greys, and Cancel answered on the next step.
#include "qkconsts.h"
#include "tprogressbar.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Runs the popup in a child program and sets it to 3 of 10, then compares pixels on both sides of
// the fill's edge before it clicks Cancel. The bar does not stop anything itself: the click is
// remembered, and the next changeFraction call answers false until a call with 0 done starts a new
// run. The click therefore needs the wait after it.
TEST(ProgressPopup, ShowsTheFractionAndCancelStopsTheNextStep) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TProgressBar *bar = nullptr;
    shell.onInit = [&](StepShell &s) { bar = new TProgressBar(&s, "progress"); };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          bar->popup();
          bar->changeFraction(0, 10);
          bar->changeFraction(3, 10);
          return true;
        },
        settled(),
        [&] {
          ws::Rect r = ws::getScreenRect(windowOf(bar));
          record("at", std::to_string(r.left) + "," + std::to_string(r.top));
          TWidget *panel = bar->getSon(1);
          int width = panel->getLx();
          // With a panel 581 wide, 0.3 gives 174.3, cut to 174. Columns 0 to 174 are then dark and
          // 175 is the first light one.
          int filled = int(width * 0.3);
          record("dark", hex(pixel(panel, filled - 1, 10)));
          record("edge", hex(pixel(panel, filled, 10)));
          record("light", hex(pixel(panel, filled + 1, 10)));
          record("end", hex(pixel(panel, width - 1, 10)));
          if (const char *dir = std::getenv("KOV_SHOTS")) {
            // Makes sure the server has drawn everything before the separate program takes its
            // picture of the screen.
            XSync(display(), False);
            std::string command = "import -window root " + std::string(dir) + "/progress.png";
            [[maybe_unused]] int rc = std::system(command.c_str());
          }
          click(bar->getSon(0), 30, 8);
          return true;
        },
        wait(150),
        [&] {
          record("afterCancel", bar->changeFraction(4, 10));
          // The Cancel is still in force at the call before, so this one shows that 0 done clears
          // it.
          record("newRun", bar->changeFraction(0, 10));
          bar->close();
          record("closed", !ws::isVisible(windowOf(bar)));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["at"], "100,200");
  EXPECT_EQ(run["dark"], hex(QkConsts::Gray150.toNative()));
  EXPECT_EQ(run["edge"], hex(QkConsts::Gray150.toNative())) << "columns 0 to filled are dark";
  EXPECT_EQ(run["light"], hex(QkConsts::Gray210.toNative()));
  EXPECT_EQ(run["end"], hex(QkConsts::Gray210.toNative()));
  EXPECT_EQ(run["afterCancel"], "0");
  EXPECT_EQ(run["newRun"], "1");
  EXPECT_EQ(run["closed"], "1");
}

}  // namespace
