// Value fields, check boxes and option menus in a running toolkit: drags
// and clicks as a user makes them, pixels as the controls draw them.
#include "qkconsts.h"
#include "tcheckbox.h"
#include "toptionmenu.h"
#include "tpopupmenu.h"
#include "tvaluefield.h"

#include <gtest/gtest.h>

#include "../core/toolkitrun.h"

namespace {

using namespace toolkitrun;

// Collects the notifications in order; steps clear it before an action so that the next record
// holds only what that action caused.
std::string g_log;

// Target of the controls' member function actions. It is static in the test so that it outlives
// the controls' use of it, and each call appends a piece ending in a comma, which makes both
// number and order of calls visible.
struct Receiver {
  void value(TValueField *, double, bool changing) { g_log += changing ? "true," : "false,"; }
  void chosen(std::string value) { g_log += "chose " + value + ","; }
};

TEST(Controls, ValueFieldsCheckBoxesAndOptionMenusRespondAndDrawAsExpected) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static Receiver receiver;
    TValueField *value = nullptr;
    TCheckBox *check = nullptr;
    TOptionMenu *menu = nullptr;
    // The lambdas capture the three pointers by reference, since they are still null here and are
    // filled once the shell is initialised. The locals stay valid because the toolkit's main loop
    // runs inside this same function.
    shell.onInit = [&](StepShell &s) {
      value = new TValueField(&s, "value");
      value->setPlacement(TRect(10, 200, 269, 216));
      value->addAction(new TValueFieldAction<Receiver>(&receiver, &Receiver::value));
      check = new TCheckBox(&s, "check");
      check->setPlacement(TRect(10, 150, 129, 169));
      menu = new TOptionMenu(&s, "menu");
      menu->setPlacement(TRect(10, 100, 129, 119));
      menu->addOption("a");
      menu->addOption("b");
      menu->addOption("c");
      menu->setAction(new TOptionMenuAction<Receiver>(&receiver, &Receiver::chosen));
    };
    // Steps run in order: one that returns false is tried again, one that returns true gives way
    // to the next. Conditions on the controls' state therefore stand as steps of their own, after
    // the step that sends the input.
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        wait(100),
        [&] {
          record("groove", value->getGroove().x0);
          // The groove runs from 117 to 253, 136 pixels, so a press at 185 lands in the middle and
          // moves the value at once.
          moveTo(value, 185, 8);
          press(1, true);
          return true;
        },
        wait(50),
        [&] {
          // The pauses around the moves let each be handled by itself. The expected log counts on
          // it: one true for the press, one for each of two moves, then false for the release.
          moveTo(value, 200, 8);
          return true;
        },
        wait(50),
        [&] {
          moveTo(value, 220, 8);
          return true;
        },
        wait(50),
        [&] {
          press(1, false);
          return true;
        },
        settled(),
        [&] {
          record("drag", g_log);
          g_log.clear();
          // Recomputes the handle's centre from the value, rounding to the nearest pixel: the drag
          // ended at 220, a value of about 75.7, and 117 + int(103.5) gives 220 again.
          int p = 117 + int((value->getValue() / 100) * 136 + 0.5);
          record("handle.fill", hex(pixel(value, p, 4)));
          record("handle.outline", hex(pixel(value, p - 4, 3)));
          record("groove.line", hex(pixel(value, 130, 7)));
          // Two pixels off the centre is still on the handle, so the press must not make the value
          // jump to the pointer; only the release is reported.
          moveTo(value, p + 2, 5);
          press(1, true);
          press(1, false);
          return true;
        },
        wait(100),
        [&] {
          record("handle", g_log);
          g_log.clear();
          click(check, 6, 10);
          return true;
        },
        [&] { return check->isSelected(); },
        settled(),
        [&] {
          record("tick", hex(pixel(check, 3, 8)));
          record("box.inside", hex(pixel(check, 8, 5)));
          record("box.frame", hex(pixel(check, 1, 9)));
          check->disable();
          return true;
        },
        // Disabled: grey frame and inside, no tick though still selected.
        [&] { return hex(pixel(check, 8, 5)) == "f0f0f0"; },
        [&] {
          // The step before polls a pixel inside the box until it turns grey, so the repaint has
          // happened by now. This is the same pixel that was black when the tick was drawn.
          record("disabled.tick", hex(pixel(check, 3, 8)));
          record("disabled.frame", hex(pixel(check, 1, 9)));
          record("disabled.selected", check->isSelected());
          check->enable();
          record("arrow.down", hex(pixel(menu, 112, 2)));
          record("arrow.up", hex(pixel(menu, 112, 17)));
          record("arrow.button", hex(pixel(menu, 116, 10)));
          // Makes b the current entry, the one the popup should lay over the box when it opens.
          menu->setText("b");
          g_log.clear();
          click(menu, 50, 10);
          return true;
        },
        [&] { return TPopupMenu::getCurrentMenu() != nullptr; },
        wait(250),  // presses closer than 200 ms make a double click
        [&] {
          TPopupMenu *popup = TPopupMenu::getCurrentMenu();
          TWidget *current = nullptr, *other = nullptr;
          // Entries are found by name among the popup's sons, so the test doesn't depend on their
          // order or on other sons it may hold.
          for (int i = 0; i < popup->getSonCount(); ++i) {
            TWidget *son = popup->getSon(i);
            if (son->getName() == "b") current = son;
            if (son->getName() == "c") other = son;
          }
          // Going on without a record makes the entryOverBox expectation fail in the parent, where
          // using a null entry would crash the child.
          if (!current || !other) return true;
          // Compares absolute positions, as popup and box don't share a parent's coordinates; one
          // pixel of difference is allowed for.
          record("entryOverBox",
                 std::abs(current->getAbsolutePosition().y - menu->getAbsolutePosition().y) <= 1);
          click(other, 5, 10);
          return true;
        },
        wait(200),
        [&] {
          record("choice", g_log);
          record("text", menu->getText());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["groove"], "117");
  EXPECT_EQ(run["drag"], "true,true,true,false,");
  EXPECT_EQ(run["handle"], "false,") << "a press on the handle changes nothing";
  EXPECT_EQ(run["handle.fill"], "d2d2d2");
  EXPECT_EQ(run["handle.outline"], "000000");
  EXPECT_EQ(run["groove.line"], "ffffff");
  EXPECT_EQ(run["tick"], "000000");
  EXPECT_EQ(run["box.inside"], "ffffff");
  EXPECT_EQ(run["box.frame"], "000000");
  EXPECT_EQ(run["disabled.tick"], "f0f0f0");
  EXPECT_EQ(run["disabled.frame"], "969696");
  EXPECT_EQ(run["disabled.selected"], "1");
  EXPECT_EQ(run["arrow.down"], "000000");
  EXPECT_EQ(run["arrow.up"], "000000");
  EXPECT_EQ(run["arrow.button"], "d2d2d2");
  EXPECT_EQ(run["entryOverBox"], "1");
  EXPECT_EQ(run["choice"], "chose c,");
  EXPECT_EQ(run["text"], "c");
}

}  // namespace
