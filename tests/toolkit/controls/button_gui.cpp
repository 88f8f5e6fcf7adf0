// Buttons in a running toolkit: a click runs the bound command, the button
// paints its pressed fill while held, a button without action is grey and
// keeps its fill when pressed, and an icon button shows its highlight frame
// while held.
#include "qkconsts.h"
#include "tbutton.h"
#include "tcommandsource.h"
#include "tguicommand.h"
#include "ticonbutton.h"

#include <gtest/gtest.h>

#include "../core/toolkitrun.h"

namespace {

using namespace toolkitrun;

// Shows two command buttons and an icon button in a child toolkit process, holds and releases them
// with a synthetic pointer, and samples their pixels in each state. The bound action raises this
// counter, which a step polls to learn that the first click has run its command and which is
// recorded at the end. The order matters: the save button loses its action midway, so its normal
// click has to come first.
int g_runs = 0;

// A command without captured state, so clone can return a fresh object; copies still count into
// the same global.
struct Count final : TGenericCommandAction {
  void execute() override { ++g_runs; }
  TGenericCommandAction *clone() const override { return new Count; }
};

TEST(ButtonClicks, RunTheBoundCommandAndShowTheButtonsState) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TButton *save = nullptr, *idle = nullptr;
    TIconButton *iconic = nullptr;
    shell.onInit = [&](StepShell &s) {
      save = new TButton(&s, "MI_TestSave");
      save->setPlacement(TRect(10, 10, 69, 26));
      idle = new TButton(&s, "MI_TestIdle");
      idle->setPlacement(TRect(100, 10, 159, 26));
      TGuiCommand("MI_TestSave").add(save);
      TGuiCommand("MI_TestSave").setAction(new Count);
      // This command gets a button but no action, which is what turns the button grey.
      TGuiCommand("MI_TestIdle").add(idle);
      TRaster32P icon(20, 20);
      // Solid black, so that a sample inside the icon cannot be mistaken for the highlight frame.
      icon->fill(TPixelRGBM32(0, 0, 0));
      iconic = new TIconButton(&s, icon, "icon");
      // The corners are inclusive: 200 to 221 is 22 pixels, one more on both sides than the
      // 20-pixel icon, and (21, 21) is the far corner.
      iconic->setPlacement(TRect(200, 10, 221, 31));
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        settled(),
        [&] {
          record("idle.frame", hex(pixel(idle, 30, 0)));
          record("save.frame", hex(pixel(save, 30, 0)));
          record("save.fill", hex(pixel(save, 3, 3)));
          moveTo(save, 30, 8);
          press(1, true);
          return true;
        },
        [&] { return save->isPressed(); },
        settled(),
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
        settled(),  // the next press is no double click
        // Held, then disabled (its command loses its action): the pressed
        // fill goes, and the release runs nothing.
        [&] {
          // Sampled again after the release as the reference for the disabled state below.
          record("save.enabledFill", hex(pixel(save, 3, 3)));
          moveTo(save, 30, 8);
          press(1, true);
          return true;
        },
        [&] { return save->isPressed(); },
        [&] {
          // Takes the action away while the button is still held down, so the disabling has to
          // undo the pressed look without waiting for a release.
          TGuiCommand("MI_TestSave").setAction(nullptr);
          return true;
        },
        settled(),
        [&] {
          record("disabled.heldFill", hex(pixel(save, 3, 3)));
          press(1, false);
          return true;
        },
        settled(),
        [&] {
          record("icon.frame", hex(pixel(iconic, 0, 0)));
          moveTo(iconic, 10, 10);
          press(1, true);
          return true;
        },
        [&] { return iconic->isPressed(); },
        settled(),
        [&] {
          record("icon.pressedFrame", hex(pixel(iconic, 0, 0)) + " " + hex(pixel(iconic, 1, 1)) + " " +
                                          hex(pixel(iconic, 21, 21)));
          record("icon.inside", hex(pixel(iconic, 2, 2)));
          press(1, false);
          return true;
        },
        wait(150),
        [&] {
          // Read after the last release and a pause, so a late extra run from the idle or disabled
          // button would still be counted.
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
  // White marks the pressed fill; the check above makes sure that the normal fill is not white
  // already.
  EXPECT_EQ(run["pressed.fill"], "ffffff");
  EXPECT_EQ(run["runs"], "1") << "a disabled button runs nothing";
  EXPECT_EQ(run["disabled.heldFill"], run["save.enabledFill"]) << "a disabled button shows no pressed fill";
  const TGuiColor &h = QkConsts::VembaHighlightColor;
  // Packs the top 8 bits of the three channels as red, green, blue, the order in which the
  // expected strings are written.
  const std::string highlight = hex((h.red() >> 8) << 16 | (h.green() >> 8) << 8 | h.blue() >> 8);
  EXPECT_EQ(run["icon.pressedFrame"], highlight + " " + highlight + " " + highlight)
      << "two pixels of highlight around a held icon button";
  EXPECT_NE(run["icon.frame"], highlight);
  EXPECT_EQ(run["icon.inside"], "000000") << "the icon stays inside the frame";
}

}  // namespace
