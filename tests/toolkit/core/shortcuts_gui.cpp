// Key listeners fired by real keys: the key-name forms the key routine
// builds, accelerators running commands, and no listener while a text
// field holds the focus.
#include "tcommandsource.h"
#include "tguicommand.h"
#include "tkeylistener.h"
#include "ttoolkithooks.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Names in the order they fired, each followed by a space. Listeners and the command share it, so
// one string shows the order between them.
std::string g_fired;

struct Named final : TKeyListener {
  explicit Named(const std::string &name) : TKeyListener(name) {}
  void onKeyDown() override { g_fired += getKeyName() + " "; }
  void onKeyUp() override {}
};

// Holds no state and writes to the shared string, so a clone does the same as the instance that
// was handed over.
struct Command final : TGenericCommandAction {
  void execute() override { g_fired += "MI_TestQuit "; }
  TGenericCommandAction *clone() const override { return new Command; }
};

// Collects the key codes that get through to the widget. A key taken by a listener should leave no
// trace here.
class Keys final : public TWidget {
public:
  using TWidget::TWidget;
  std::string keys;
  void keyDown(int key, unsigned long, const TPoint &) override { keys += std::to_string(key) + " "; }
};

// At namespace scope so that the text field hooks can compare against it without capturing a
// local.
TWidget *g_field = nullptr;

// Holds a modifier, taps a key and releases the modifier once `fired` is
// among the fired names.
Step chord(KeySym modifier, KeySym key, const std::string &fired) {
  // The step is polled several times and may be copied as a std::function, so its progress lives
  // behind a shared pointer: 0 before the keys are sent, 1 while waiting for the name.
  auto state = std::make_shared<int>(0);
  return [=] {
    if (*state == 0) {
      XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), modifier), True, CurrentTime);
      tap(key);
      *state = 1;
      return false;
    }
    // The modifier stays down until the name shows up. Releasing it right after the tap could let
    // the key be handled as a plain one.
    if (g_fired.find(fired) == std::string::npos) return false;
    XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), modifier), False, CurrentTime);
    flushX();
    *state = 0;
    return true;
  };
}

TEST(Shortcuts, KeyNamesReachTheirListenersExceptWhileATextFieldHasTheFocus) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static std::vector<Named *> listeners;
    // Names are matched, not characters: the unshifted XK_a fires "A", and XK_Next fires
    // "PageDown".
    for (const char *name : {"Ctrl+S", "Shift+F1", "PageDown", "Delete", "A", "7"})
      listeners.push_back(new Named(name));
    TGuiCommand("MI_TestQuit").setAction(new Command);
    TMainshell::setAccelerator("Ctrl+Q", "MI_TestQuit");
    Keys *plain = nullptr, *field = nullptr;
    shell.onInit = [&](StepShell &s) {
      plain = new Keys(&s, "plain");
      plain->setPlacement(TRect(10, 10, 109, 49));
      field = new Keys(&s, "field");
      field->setPlacement(TRect(150, 10, 249, 49));
      g_field = field;
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          TWidget::setFocusOwner(plain);
          moveTo(plain, 5, 5);
          return true;
        },
        // The key routine reads the modifiers live: they stay held until
        // their key has been handled.
        chord(XK_Control_L, XK_s, "Ctrl+S"),
        chord(XK_Shift_L, XK_F1, "Shift+F1"),
        [&] {
          tap(XK_Next);
          tap(XK_Delete);
          tap(XK_a);
          tap(XK_7);
          return true;
        },
        [&] { return g_fired.find("7") != std::string::npos; },
        chord(XK_Control_L, XK_q, "MI_TestQuit"),
        [&] {
          tap(XK_F1);  // no listener: reaches the widget as 101
          return true;
        },
        [&] { return plain->keys.find("101") != std::string::npos; },
        [&] {
          record("fired", g_fired);
          record("plain", plain->keys);
          // The second half asserts that nothing fires, so the names of the first half have to go
          // once they are recorded.
          g_fired.clear();
          TToolkitHooks &hooks = TToolkitHooks::instance();
          // Installed this late on purpose of the order: the first half runs without these hooks,
          // the second with them.
          hooks.isTextField = [](TWidget *w) { return w == g_field; };
          hooks.isTextListener = [](TWidget *w) { return w == g_field; };
          TWidget::setFocusOwner(field);
          // Delete is tapped last and the next step waits for its code, -22. By then the letter
          // has been handled as well, so an empty g_fired really means that no listener ran.
          tap(XK_a);
          tap(XK_Delete);
          return true;
        },
        [&] { return field->keys.find("-22") != std::string::npos; },
        [&] {
          record("field.fired", g_fired);
          record("field.keys", field->keys);
          // Moving the focus away is enough to bring the listeners back; the hooks stay in place.
          TWidget::setFocusOwner(plain);  // the field loses the focus
          tap(XK_a);
          return true;
        },
        [&] { return !g_fired.empty(); },
        [&] {
          record("after", g_fired);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["fired"], "Ctrl+S Shift+F1 PageDown Delete A 7 MI_TestQuit ");
  // Just the bare F1 arrives. The keys with a listener, and the accelerator, were consumed before
  // the widget.
  EXPECT_EQ(run["plain"], "101 ");
  EXPECT_EQ(run["field.fired"], "");
  EXPECT_EQ(run["field.keys"], "97 -22 ");
  EXPECT_EQ(run["after"], "A ");
}

}  // namespace
