// Text and number fields in a running toolkit, used as a new user would:
// typing, the clipboard keys with another program, the middle button's
// PRIMARY paste.
#include "tkeyboard.h"
#include "tnumfield.h"
#include "ttextfield.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../core/toolkitrun.h"
#include "xselectionclient.h"

namespace {

using namespace toolkitrun;

// Holds the values reported by the number field, one after the other, until a step records them.
std::string g_values;

// The %g format drops trailing zeros, so the clamped value reads as 100 and the whole sequence as
// "1,12,100,".
struct Values final : TNumField::Action {
  void notify(double value) override {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%g,", value);
    g_values += buffer;
  }
};

// Another program serving a selection on a thread of its own.
struct Server {
  // Both flags are shared between threads, hence atomic: steps poll owning before they paste, and
  // the destructor raises stop.
  std::atomic<bool> stop{false}, owning{false};
  std::unique_ptr<std::thread> thread;
  // Call it once per Server: replacing a thread that is still joinable ends the program. The text
  // is copied into the thread but the selection name is kept as a pointer, so it must outlive the
  // thread, as a literal does. The thread also uses this object's flags, so the Server must stay
  // where it is.
  void start(const char *selection, const std::string &text, bool silent = false) {
    thread = std::make_unique<std::thread>([this, selection, text, silent] {
      kovtest::SelectionClient client;
      client.serve(client.atom(selection), text, stop, owning, 0, silent);
    });
  }
  ~Server() {
    // The flag has to be raised before the join, which would otherwise wait for a thread that was
    // never told to finish. A Server that was never started has no thread to join.
    stop = true;
    if (thread) thread->join();
  }
};

TEST(TextFields, TypingClipboardKeysAndMiddleClickWorkWithOtherPrograms) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TNumField *number = nullptr;
    TTextField *text = nullptr;
    std::atomic<bool> done{false};
    std::string read, readPrimary;
    std::unique_ptr<std::thread> reader;
    // Declared outside the steps so that the servers keep their selections while later steps run;
    // they are stopped and joined when this function returns.
    Server clipboard, primary, silent;
    shell.onInit = [&](StepShell &s) {
      number = new TNumField(&s, "number");
      number->setPlacement(TRect(10, 10, 109, 29));
      number->setRange(0, 100);
      number->setValue(50);
      number->addAction(new Values);
      text = new TTextField(&s, "text");
      text->setPlacement(TRect(10, 50, 209, 69));
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        wait(50),
        [&] {
          click(number, 50, 10);
          click(number, 50, 10);
          return true;
        },
        [&] { return TWidget::getFocusOwner() == number && number->hasSelection(); },
        [&] {
          // The step before waits for both focus and selection, because the first digit has to
          // replace the old 50.00 instead of being inserted into it.
          tap(XK_1);
          tap(XK_2);
          tap(XK_3);
          return true;
        },
        wait(150),
        [&] {
          // Recorded before Return is tapped: 123 is reported as 100, the end of the range, while
          // the text still shows what was typed.
          record("values", g_values);
          record("typed", toUtf8String(number->getText()));
          tap(XK_Return);
          return true;
        },
        wait(200),
        [&] {
          TWidget *owner = TWidget::getFocusOwner();
          record("ownerAfterReturn", owner ? owner->getName() : "none");
          return true;
        },
        [&] {
          // Leaving the field has rewritten its text from the clamped value, with two decimals.
          record("shown", toUtf8String(number->getText()));
          text->setText(std::wstring(L"copy me \u2713"));
          click(text, 50, 10);
          click(text, 50, 10);
          return true;
        },
        [&] { return TWidget::getFocusOwner() == text && text->hasSelection(); },
        [&] {
          tap(XK_c, {XK_Control_L});
          return true;
        },
        wait(100),
        [&] {
          // The requests wait for an answer that the toolkit itself must give from its event loop.
          // Made on this thread they would block that loop, so another thread asks while the steps
          // go on polling.
          reader = std::make_unique<std::thread>([&] {
            kovtest::SelectionClient client;
            Atom type = None;
            client.request(client.atom("CLIPBOARD"), client.atom("UTF8_STRING"), read, type);
            client.request(client.atom("PRIMARY"), client.atom("UTF8_STRING"), readPrimary, type);
            // Set last, after both strings are filled, so the step that sees it knows the requests
            // are over.
            done = true;
          });
          return true;
        },
        [&] { return done.load(); },
        [&] {
          // Joining first makes the strings written by the other thread ready to be read here.
          reader->join();
          record("copied", read);
          record("primary", readPrimary);
          // The literal is split before the e, which is a hexadecimal digit and would otherwise be
          // read as part of the escape \x9F.
          clipboard.start("CLIPBOARD", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
          return true;
        },
        [&] { return clipboard.owning.load(); },
        [&] {
          // Empties the field, which still has the focus, so that the result is the pasted text
          // alone.
          text->setText(std::wstring());
          tap(XK_v, {XK_Control_L});
          return true;
        },
        wait(200),
        [&] {
          record("pasted", toUtf8String(text->getText()));
          // Started only after the clipboard paste has been recorded, so the two selections can't
          // be confused; the brackets mark what came from this one.
          primary.start("PRIMARY", "[primary]");
          return true;
        },
        [&] { return primary.owning.load(); },
        [&] {
          // The pointer goes near the right edge, beyond the text, so the middle click pastes at
          // its end and the earlier text stays in front.
          moveTo(text, 190, 10);
          press(2, true);
          press(2, false);
          return true;
        },
        wait(200),
        [&] {
          record("middle", toUtf8String(text->getText()));
          silent.start("CLIPBOARD", "never", true);
          return true;
        },
        [&] { return silent.owning.load(); },
        [&] {
          // The paste is called directly instead of through the keys, so that the time it holds up
          // the program can be measured. With an owner that never answers it must give up within a
          // second and leave the text alone.
          double start = ws::nowMilliseconds();
          textFieldClipboard(text, 22, 300);
          record("silentWaitOk", ws::nowMilliseconds() - start < 1000);
          record("afterSilent", toUtf8String(text->getText()));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["values"], "1,12,100,");
  EXPECT_EQ(run["typed"], "123");
  EXPECT_EQ(run["shown"], "100.00");
  EXPECT_EQ(run["copied"], "copy me \xE2\x9C\x93");
  EXPECT_EQ(run["primary"], "copy me \xE2\x9C\x93") << "the selection is offered as PRIMARY";
  EXPECT_EQ(run["pasted"], "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
  EXPECT_EQ(run["middle"], "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93[primary]");
  EXPECT_EQ(run["silentWaitOk"], "1");
  EXPECT_EQ(run["afterSilent"], run["middle"]) << "an owner that never answers pastes nothing";
}

// Home, End, their Shift forms and Ctrl+A in a field clicked near its
// right edge; Enter gives the keys back to the window, whose shortcuts work
// again. Each row: the keys, then "caret,selection start,selection end".
TEST(TextFields, HomeEndCtrlAAndEnterGiveTheKeysBack) {
  struct Row {
    KeySym key;
    std::vector<KeySym> modifiers;
    const char *expected;
  };
  // Static, so both the child's function, which captures nothing, and the checks at the end can
  // use it. The rows build on each other: Shift+End selects from the 0 where Home left the caret,
  // plain End drops that selection, and Ctrl+A selects all but leaves the caret at the 1 reached
  // by Right.
  static const std::vector<Row> rows = {
      {XK_Home, {}, "0,0,0"},
      {XK_End, {XK_Shift_L}, "6,0,6"},
      {XK_End, {}, "6,0,0"},
      {XK_Left, {}, "5,0,0"},
      {XK_Home, {XK_Shift_L}, "0,0,5"},
      {XK_Right, {}, "1,0,0"},
      {XK_a, {XK_Control_L}, "1,0,6"},
  };
  ChildRun run = runChild([] {
    static StepShell shell;
    static TTextField *text = nullptr;
    // Row and deadline live outside the steps because the step that walks the rows is entered many
    // times.
    size_t row = 0;
    double due = 0;
    auto state = [] {
      return std::to_string(text->getCaretIndex()) + "," + std::to_string(text->getSelectionStart()) + "," +
             std::to_string(text->getSelectionEnd());
    };
    shell.onInit = [&](StepShell &s) {
      text = new TTextField(&s, "text");
      text->setPlacement(TRect(10, 10, 109, 29));
      text->setText(std::wstring(L"abcdef"));
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        wait(50),
        [&] {
          click(text, text->getLx() - 2, 10);
          return true;
        },
        [&] { return TWidget::getFocusOwner() == text && !areShortcutsEnabled(); },
        [&] {
          // One row: its keys, then its state once reached or after a second.
          if (due == 0) {
            tap(rows[row].key, rows[row].modifiers);
            due = ws::nowMilliseconds() + 1000;
          }
          // When the second is over the state is recorded even if wrong, so a failure shows up as
          // a row with its actual caret and selection instead of a step that never ends.
          if (state() != rows[row].expected && ws::nowMilliseconds() < due) return false;
          record("row" + std::to_string(row), state());
          due = 0;
          // Returns true only after the last row; until then the step is entered again with the
          // deadline cleared, which sends the next row's keys.
          return ++row == rows.size();
        },
        [&] {
          tap(XK_Return);
          // The deadline now bounds the wait for the focus to leave, so a field that keeps it is
          // recorded as "other".
          due = ws::nowMilliseconds() + 1000;
          return true;
        },
        [&] { return TWidget::getFocusOwner() != text || ws::nowMilliseconds() > due; },
        [&] {
          record("ownerAfterEnter", TWidget::getFocusOwner() == &shell ? "shell" : "other");
          // The shortcuts were seen to be off while the field had the focus, so being on here is a
          // change brought about by Enter.
          record("shortcutsAfterEnter", areShortcutsEnabled());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(run["row" + std::to_string(i)], rows[i].expected) << "row " << i;
  EXPECT_EQ(run["ownerAfterEnter"], "shell");
  EXPECT_EQ(run["shortcutsAfterEnter"], "1");
}

// A click on another field and the keys typed after it, all waiting while
// the program is busy: the keys go to the field clicked, as the focus is
// when they are handled.
TEST(TextFields, KeysTypedWhileBusyAfterAClickGoToTheFieldClicked) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TTextField *first = nullptr, *second = nullptr;
    shell.onInit = [&](StepShell &s) {
      first = new TTextField(&s, "first");
      first->setPlacement(TRect(10, 10, 109, 29));
      second = new TTextField(&s, "second");
      second->setPlacement(TRect(10, 50, 109, 69));
    };
    // Held as a hand holds it, while the program does nothing else.
    auto hold = [](KeySym sym) {
      // The sync sends the request out before the sleep, so press and release really lie 100 ms
      // apart. Sleeping on the toolkit's own thread keeps it from handling events, which pile up
      // meanwhile.
      XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), sym), True, CurrentTime);
      XSync(display(), False);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), sym), False, CurrentTime);
      XSync(display(), False);
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        wait(50),
        [&] {
          click(first, 50, 10);
          return true;
        },
        [&] { return TWidget::getFocusOwner() == first; },
        settled(),
        [&] {
          // All input is sent within one step, without returning to the event loop, so the first
          // field still has the focus while x and y are typed. Giving the keys to the focus of
          // that moment would put them in the wrong field.
          moveTo(second, 50, 10);
          press(1, true);
          XSync(display(), False);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          press(1, false);
          for (KeySym k : {XK_x, XK_y}) hold(k);
          return true;
        },
        settled(),
        [&] {
          record("first", toUtf8String(first->getText()));
          record("second", toUtf8String(second->getText()));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["second"], "xy");
  EXPECT_EQ(run["first"], "");
}

}  // namespace
