// Modal boxes answered with synthetic clicks, the nested loop's handling of
// quit messages and posted work, and hover tooltips, in a running toolkit.
#include "tmessage.h"
#include "tmodalpopup.h"
#include "tthread.h"
#include "ttooltippopup.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Each test runs a small toolkit program through runChild: its steps record values under string
// keys, and the expectations read them back once the program has ended. A step that returns false
// is tried again, and one that returns true lets the next one run. Opening a modal box inside a
// step blocks that step in a nested loop, and the later steps run from within that loop, so they
// are what answers or closes the box. Code after the blocking call therefore runs later than those
// steps, and a key recorded there shows that the box is gone.
class Clicker final : public TWidget {
public:
  using TWidget::TWidget;
  int downs = 0;
  void leftButtonDown(const TMouseEvent &) override { ++downs; }
};

// Looks only at the shell's direct sons and takes the first modal popup that the toolkit calls
// open and whose window is visible. Null means that no box shows yet, which onBox takes as a
// reason to try again.
TModalPopup *openBox(TWidget *shell) {
  for (int i = 0; i < shell->getSonCount(); ++i)
    if (auto *box = dynamic_cast<TModalPopup *>(shell->getSon(i)))
      if (box->isOpen() && ws::isVisible(windowOf(box))) return box;
  return nullptr;
}

// Searches direct sons only and returns null when no name matches. The callers hand the result
// straight to click, so the name has to exist in the box.
TWidget *sonNamed(TWidget *w, const std::string &name) {
  for (int i = 0; i < w->getSonCount(); ++i)
    if (w->getSon(i)->getName() == name) return w->getSon(i);
  return nullptr;
}

// What a window manager sends when the user closes a window.
void sendClose(TWidget *w) {
  // The zeroed event leaves no stray values in the fields that are not set below.
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = windowOf(w);
  e.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
  // Format 32 makes Xlib read the data as longs, so the protocol atom goes into data.l[0].
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display(), "WM_DELETE_WINDOW", False));
  // With an empty event mask the server sends the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(display(), windowOf(w), False, NoEventMask, &e);
  // XSendEvent only queues the request, and the flush sends it to the server. The close is still
  // handled later by the event loop, so callers wait for its effect in another step.
  flushX();
}

// Tests that the key was recorded, not what it holds, so an answer of 0 or -1 counts as well.
bool has(const std::string &key) { return results().count(key) > 0; }

TEST(ModalBoxes, AreAnsweredByClicksOrClosedAndBlockTheMainWindowMeanwhile) {
  ChildRun run = runChild([] {
    static StepShell shell;
    // The steps capture this and the other locals by reference. That holds because QeskWinMain
    // runs all the steps before this lambda returns.
    Clicker *clicker = nullptr;
    shell.onInit = [&](StepShell &s) {
      clicker = new Clicker(&s, "clicker");
      clicker->setPlacement(TRect(10, 10, 109, 49));
    };
    // Filled by the first step and used by the later ones, so the steps must keep their order.
    unsigned long main = 0;
    // A step that asks, and records the answer once the box is gone.
    auto ask = [](const std::string &key, std::function<int()> question) -> Step {
      // The call to question returns only when a later step has answered the box. The key thus
      // appears after the box is done with, and until can wait for it.
      return [key, question] {
        record(key, question());
        return true;
      };
    };
    // A step that acts on the box once it shows.
    auto onBox = [&](std::function<void(TModalPopup *)> act) -> Step {
      // Returns false while no box is visible, so act runs exactly once, on a box that is already
      // on the screen.
      return [act] {
        TModalPopup *box = openBox(&shell);
        if (!box) return false;
        act(box);
        return true;
      };
    };
    auto until = [](const std::string &key) -> Step { return [key] { return has(key); }; };
    shell.steps = {
        [&] {
          main = windowOf(&shell);
          return ws::isVisible(main);
        },
        ask("question.yes", [] {
          return TMessage::question("Save %1 before closing?", TMessage::ArgList("shot.kov"));
        }),
        onBox([&](TModalPopup *box) {
          // Read while the box is open: the main window has to be disabled for as long as the
          // question waits.
          record("box.mainEnabled", ws::isWindowEnabled(main));
          record("box.title", ws::getWindowTitle(windowOf(box)));
          std::string names;
          for (int i = 0; i < box->getSonCount(); ++i) names += box->getSon(i)->getName() + " ";
          record("box.buttons", names);
          // Centred on the main window, which does not fill the screen.
          ws::Rect r = ws::getScreenRect(windowOf(box)), m = ws::getScreenRect(main);
          TDimension screen = TWidget::getScreenSize();
          // Left plus right is twice the centre, so comparing the sums needs no halving, and a
          // difference of 1 allows half a pixel of rounding. A box from 100 to 400 gives 500 and a
          // main window from 0 to 501 gives 501, which passes. The width test matters because a
          // main window as wide as the screen would share its horizontal centre.
          record("box.centred", std::abs(r.left + r.right - m.left - m.right) <= 1 &&
                                    std::abs(r.top + r.bottom - m.top - m.bottom) <= 1 &&
                                    m.width() < screen.lx);
          record("box.wide", r.width() >= 300);
          // Counts black pixels from row 50 on, clear of the rule at row 46 and of the buttons, in
          // every second column. More than 20 of them show that the question's text was painted,
          // without depending on the font's exact shapes.
          int ink = 0;
          for (int y = 50; y < box->getLy(); ++y)
            for (int x = 0; x < box->getLx(); x += 2) ink += pixel(box, x, y) == 0;
          record("box.text", ink > 20);
          record("box.rule", hex(pixel(box, 5, 46)));
          click(clicker, 20, 20);  // the main window ignores it
        }),
        wait(150),
        onBox([&](TModalPopup *box) {
          // The wait before this step gives the click on the main window time to arrive. Reading
          // the count at once would give 0 even if the click got through.
          record("box.clicksOnMain", clicker->downs);
          click(sonNamed(box, "QM_Yes"), 30, 8);
        }),
        until("question.yes"),
        ask("yesNoCancel.closed", [] { return TMessage::yesNoCancel("Overwrite?"); }),
        onBox([](TModalPopup *box) {
          // Lists each son as x, y, width and height. The expected starts 30, 120 and 210 come
          // from a width of 60: three buttons leave 120 of the 300 pixels, or 30 for each of four
          // gaps, and each start is 60 + 30 after the last. The buttons end up 61 wide, yet keep
          // those places.
          std::string layout;
          for (int i = 0; i < box->getSonCount(); ++i) {
            const TRect &g = box->getSon(i)->getGeometry();
            layout += std::to_string(g.x0) + "," + std::to_string(g.y0) + "," +
                      std::to_string(g.getLx()) + "," + std::to_string(g.getLy()) + " ";
          }
          record("box3.width", box->getLx());
          record("box3.layout", layout);
          // The box is closed without any button, to learn which answer that stands for.
          sendClose(box);
        }),
        until("yesNoCancel.closed"),
        ask("question.closed", [] { return TMessage::question("Overwrite?"); }),
        onBox([](TModalPopup *box) { sendClose(box); }),
        until("question.closed"),
        ask("yesNoCancel.no", [] { return TMessage::yesNoCancel("Overwrite?"); }),
        wait(250),  // clicks closer than 200 ms make a double click
        onBox([](TModalPopup *box) { click(sonNamed(box, "QM_No"), 30, 8); }),
        until("yesNoCancel.no"),
        ask("yesNoCancel.cancel", [] { return TMessage::yesNoCancel("Overwrite?"); }),
        wait(250),
        onBox([](TModalPopup *box) { click(sonNamed(box, "QM_Cancel"), 30, 8); }),
        until("yesNoCancel.cancel"),
        wait(250),
        [&] {
          // By now several boxes have opened and closed in turn, and the main window must be
          // enabled again after the last one.
          record("after.mainEnabled", ws::isWindowEnabled(main));
          // The same click that was ignored while the box was open. The next step waits for the
          // count to rise, so a main window that stays deaf shows up as a timeout.
          click(clicker, 20, 20);
          return true;
        },
        [&] { return clicker->downs > 0; },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  // A key that was never recorded reads as (none), so this says that no step ran out of time.
  // Without it, a stuck step would show only through the values missing after it.
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["box.mainEnabled"], "0");
  EXPECT_EQ(run["box.title"], "Question");
  EXPECT_EQ(run["box.buttons"], "QM_Yes QM_No ");
  EXPECT_EQ(run["box.centred"], "1");
  EXPECT_EQ(run["box.wide"], "1");
  EXPECT_EQ(run["box.clicksOnMain"], "0");
  EXPECT_EQ(run["box.text"], "1");
  EXPECT_EQ(run["box.rule"], "969696");
  EXPECT_EQ(run["box3.width"], "300");
  EXPECT_EQ(run["box3.layout"], "30,10,61,26 120,10,61,26 210,10,61,26 ")
      << "equal gaps around buttons laid out from their first width";
  // Yes answers 1, No 0 and Cancel -1. Closing the window counts as the mildest button the box
  // has: -1 where there is a Cancel, 0 where there are only Yes and No.
  EXPECT_EQ(run["question.yes"], "1");
  EXPECT_EQ(run["yesNoCancel.closed"], "-1");
  EXPECT_EQ(run["question.closed"], "0");
  EXPECT_EQ(run["yesNoCancel.no"], "0");
  EXPECT_EQ(run["yesNoCancel.cancel"], "-1");
  EXPECT_EQ(run["after.mainEnabled"], "1");
}

class Dialog final : public TPopup {
public:
  // The flag is cleared after the base constructor has run. It makes this popup keep its caption,
  // where the plain TPopup in the same test drops it.
  explicit Dialog(TWidget *parent) : TPopup(parent, "dialog", true, true) { m_isMenu = false; }
};

TEST(Popups, CloseHidesTheWindowAndTheNextPopupShowsItAgainAtItsCurrentSize) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TPopup *menu = nullptr;
    Dialog *dialog = nullptr;
    // The window's id from the first showing, kept to tell whether closing and reopening uses the
    // same window or makes a new one.
    unsigned long first = 0;
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          menu = new TPopup(&shell, "menu");
          menu->setPlacement(TRect(0, 0, 99, 49));
          menu->setCaption("PU_Error");
          record("menu.caption", toUtf8String(menu->getCaption()));
          // This popup is not modal, so the call returns at once and the same step can measure it.
          // The x of -20 becomes 0, and the corners 0,0 and 99,49 are inclusive, which gives a
          // size of 100 by 50.
          menu->popup(TPoint(-20, 30));
          ws::Rect r = ws::getScreenRect(windowOf(menu));
          record("menu.rect", std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                  std::to_string(r.width()) + " " + std::to_string(r.height()));
          menu->close();
          dialog = new Dialog(&shell);
          dialog->setPlacement(TRect(0, 0, 119, 59));
          dialog->setCaption("PU_Error");
          dialog->popup(TPoint(100, 100));
          first = windowOf(dialog);
          // The caption was set as PU_Error but the window shows Error, so the title is the text
          // found for that key and not the key itself.
          record("dialog.title", ws::getWindowTitle(first));
          ws::moveWindow(first, 100, 100, 150, 80, true);  // the user resizes it
          // Shown again without being closed first. It has to move to the new point but keep the
          // 150 by 80 of the resize, not go back to the 120 by 60 of its placement.
          dialog->popup(TPoint(200, 210));
          ws::Rect d = ws::getScreenRect(first);
          record("dialog.again", std::to_string(d.left) + " " + std::to_string(d.top) + " " +
                                     std::to_string(d.width()) + " " + std::to_string(d.height()));
          // The message is handled only after this step has returned to the loop, hence the
          // separate step that waits for isOpen to turn false.
          sendClose(dialog);
          return true;
        },
        [&] { return !dialog->isOpen(); },
        [&] {
          record("closed.hidden", !ws::isVisible(first));
          // Closing hides the window but does not destroy it, so the id must be unchanged and the
          // next popup call must show that same window.
          record("closed.kept", windowOf(dialog) == first);
          dialog->popup(TPoint(10, 10));
          record("reopened", ws::isVisible(first) && dialog->isOpen());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["menu.caption"], "") << "a menu popup takes no caption";
  EXPECT_EQ(run["menu.rect"], "0 30 100 50");
  EXPECT_EQ(run["dialog.title"], "Error");
  EXPECT_EQ(run["dialog.again"], "200 210 150 80");
  EXPECT_EQ(run["closed.hidden"], "1");
  EXPECT_EQ(run["closed.kept"], "1");
  EXPECT_EQ(run["reopened"], "1");
}

// Work posted to the main thread while a modal popup waits. Its delivery shows that the nested
// loop handles posted messages and not just window events.
class Posted final : public TThread::Msg {
public:
  void onDeliver() override { record("posted.inside", TThread::isMainThread()); }
};

TEST(ModalLoop, AQuitInsideEndsTheInnerLoopAndThenTheProgram) {
  ChildRun run = runChild([] {
    static StepShell shell;
    // The quit message has to end this run, not the shell after its last step, which is expected
    // never to run.
    shell.closeAtEnd = false;
    TModalPopup *popup = nullptr;
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          popup = new TModalPopup(&shell, "modal", true);
          popup->setPlacement(TRect(0, 0, 199, 99));
          // Blocks here until the quit reaches the nested loop. The records below are thus made
          // after the steps that follow, and they describe the state the quit leaves behind.
          popup->popup(TPoint(-50, 100));
          record("returned", 1);
          // A quit ends the loop without closing the popup, so it still counts as open, although
          // the main window is enabled again.
          record("stillOpen", popup->isOpen());
          record("mainEnabled", ws::isWindowEnabled(windowOf(&shell)));
          return true;
        },
        [&] {
          // Run from inside the popup call of the step before, once the window is really visible,
          // so that the disabled state and the position are read from a shown popup.
          if (!popup || !ws::isVisible(windowOf(popup))) return false;
          record("inside.mainDisabled", !ws::isWindowEnabled(windowOf(&shell)));
          record("inside.x", ws::getScreenRect(windowOf(popup)).left);
          (new Posted)->send();
          return true;
        },
        [&] {
          // The quit waits for the delivery. Posted earlier, it could end the nested loop before
          // the message was handled, and the test would no longer show which loop delivered it.
          if (!has("posted.inside")) return false;
          // One quit must end both loops: the nested one takes it first, and the main loop must
          // then see it too. The 0 is also the exit code expected below.
          ws::postQuitMessage(0);
          return true;
        },
        [&] {
          // Must not run. If the nested loop swallowed the quit, the main loop would go on and
          // this key would appear.
          record("outer.stepAfterQuit", 1);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["inside.mainDisabled"], "1");
  EXPECT_EQ(run["inside.x"], "0") << "a negative x shows the popup at 0";
  EXPECT_EQ(run["posted.inside"], "1");
  EXPECT_EQ(run["returned"], "1");
  EXPECT_EQ(run["stillOpen"], "1");
  EXPECT_EQ(run["mainEnabled"], "1") << "leaving the inner loop enables the main window again";
  EXPECT_EQ(run["outer.stepAfterQuit"], "(none)") << "the quit reached the main loop too";
}

TEST(ModalLoop, APopupOpenedFromAnotherKeepsTheMainWindowDisabledUntilBothClose) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TModalPopup *outer = nullptr, *inner = nullptr;
    // Takes the pointer by reference, so that the popup is stored before popup() blocks and later
    // steps can reach it to close it.
    auto modal = [](const std::string &name, TModalPopup *&popup, int x) -> Step {
      return [name, &popup, x] {
        popup = new TModalPopup(&shell, name, true);
        popup->setPlacement(TRect(0, 0, 99, 49));
        // The inner popup is opened from a step that runs inside the outer one's loop, so the
        // calls are stacked and the inner has to return first. The test closes them in that order.
        popup->popup(TPoint(x, 100));
        record(name + ".returned", 1);
        return true;
      };
    };
    unsigned long main = 0;
    shell.steps = {
        [&] {
          main = windowOf(&shell);
          return ws::isVisible(main);
        },
        modal("outer", outer, 100),
        [&] { return outer && ws::isVisible(windowOf(outer)); },
        modal("inner", inner, 300),
        [&] { return inner && ws::isVisible(windowOf(inner)); },
        [&] {
          inner->close();
          return true;
        },
        [&] { return results().count("inner.returned") > 0; },
        [&] {
          // The outer popup is still open here. Enabling the main window when any popup closes,
          // without regard to the ones left, would fail at this point.
          record("innerClosed.mainEnabled", ws::isWindowEnabled(main));
          outer->close();
          return true;
        },
        [&] { return results().count("outer.returned") > 0; },
        [&] {
          record("bothClosed.mainEnabled", ws::isWindowEnabled(main));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["innerClosed.mainEnabled"], "0");
  EXPECT_EQ(run["bothClosed.mainEnabled"], "1");
}

TEST(Tooltips, ShowTheHoveredWidgetsHelpAndCloseOnAMove) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TWidget *helped = nullptr;
    shell.onInit = [&](StepShell &s) {
      helped = new TWidget(&s, "helped");
      helped->setPlacement(TRect(10, 10, 109, 49));
      helped->setHelp(std::wstring(L"Saves the scene"), std::wstring());
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          moveTo(helped, 20, 20);
          return true;
        },
        [&] {
          // There may be no tip at all before the first hover has lasted long enough, so null
          // means wait, not failure.
          TToolTipPopup *tip = TToolTipPopup::current();
          return tip && tip->isOpen() && ws::isVisible(windowOf(tip));
        },
        [&] {
          TToolTipPopup *tip = TToolTipPopup::current();
          record("text", toUtf8String(tip->getText()));
          TDimension text = tip->getTextSize(tip->getText());
          // The window is the text's measured width plus 8 pixels, so a text of 80 gives a window
          // of 88.
          record("sized", ws::getClientRect(windowOf(tip)).width() == text.lx + 8);
          ws::Rect r = ws::getScreenRect(windowOf(tip));
          int x = 0, y = 0;
          ws::getCursorPos(x, y);
          // The tip stands 1 pixel right of the pointer and 20 below it: with the pointer at
          // 120,130 its corner is at 121,150. This must be read before the pointer is moved.
          record("placed", r.left == x + 1 && r.top == y + 20);
          // The new point is still inside the same widget, so it is the move itself that has to
          // close the tip, not leaving the widget.
          moveTo(helped, 60, 30);
          return true;
        },
        [&] { return !TToolTipPopup::current()->isOpen(); },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["text"], "Saves the scene");
  EXPECT_EQ(run["sized"], "1");
  EXPECT_EQ(run["placed"], "1");
}

// Opens a modal box at its release, as a button does.
class BoxOpener final : public TWidget {
public:
  using TWidget::TWidget;
  // Null until the release has been handled, so steps test it before they use it.
  TModalPopup *box = nullptr;
  void leftButtonUp(const TMouseEvent &) override {
    box = new TModalPopup(getParent(), "box", true);
    box->setPlacement(TRect(0, 0, 99, 49));
    // Does not return until the box is closed, so the mouse handler stays on the stack meanwhile.
    // The member is set before this call for that reason.
    box->popup(TPoint(400, 300));
  }
};

// Asks the X server instead of the toolkit's own state, so a tip that the toolkit calls closed but
// whose window is still up is noticed.
bool tipMappedOnTheServer() {
  TToolTipPopup *tip = TToolTipPopup::current();
  XWindowAttributes a = {};
  // Makes the server carry out the requests sent so far, such as an unmap, before it is asked for
  // the window's state.
  XSync(display(), False);
  return tip && XGetWindowAttributes(display(), windowOf(tip), &a) && a.map_state != IsUnmapped;
}

TEST(Tooltips, CloseWhenTheirWidgetIsHiddenOrDestroyedOrMovedOrAModalBoxOpens) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TWidget *room = nullptr, *inRoom = nullptr, *doomed = nullptr, *mover = nullptr;
    BoxOpener *opener = nullptr;
    shell.onInit = [&](StepShell &s) {
      room = new TWidget(&s, "room");
      room->setPlacement(TRect(0, 0, 199, 99));
      inRoom = new TWidget(room, "inRoom");
      inRoom->setPlacement(TRect(10, 10, 109, 49));
      inRoom->setHelp(std::wstring(L"Frame rate"), std::wstring());
      doomed = new TWidget(&s, "doomed");
      doomed->setPlacement(TRect(10, 110, 109, 149));
      doomed->setHelp(std::wstring(L"Goes away"), std::wstring());
      opener = new BoxOpener(&s, "opener");
      opener->setPlacement(TRect(10, 160, 109, 199));
      opener->setHelp(std::wstring(L"Export"), std::wstring());
      mover = new TWidget(&s, "mover");
      mover->setPlacement(TRect(210, 10, 309, 49));
      mover->setHelp(std::wstring(L"Drawing room"), std::wstring());
    };
    // Hovers a widget until its tip shows on the server.
    auto hover = [](std::function<TWidget *()> w, const std::wstring &text) -> std::vector<Step> {
      // The widget comes as a function because the steps are put together before onInit creates
      // it. A plain pointer would be copied here while still null.
      return {[w] {
                moveTo(w(), 20, 20);
                return true;
              },
              [text] {
                // The same tip object may serve several widgets, so the text is compared too.
                // Otherwise a tip left from the widget before could pass for the new one.
                TToolTipPopup *tip = TToolTipPopup::current();
                return tip && tip->isOpen() && tip->getText() == text && tipMappedOnTheServer();
              }};
    };
    auto gone = [](const std::string &key) -> Step {
      // Checks once and moves on whatever the result, so a tip that stays is recorded as 0 under
      // its own key and the other cases still run.
      return [key] {
        record(key, !TToolTipPopup::current()->isOpen() && !tipMappedOnTheServer());
        return true;
      };
    };
    std::vector<Step> steps = {[&] { return ws::isVisible(windowOf(&shell)); }};
    auto add = [&](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    // The room of the widget changes: the room is hidden under the pointer.
    add(hover([&] { return inRoom; }, L"Frame rate"));
    add({[&] {
           // Hides the parent only. The hovered widget gets no call of its own, yet its tip has to
           // go.
           room->hide();
           return true;
         },
         gone("hidden")});
    add(hover([&] { return doomed; }, L"Goes away"));
    add({[&] {
           delete doomed;
           doomed = nullptr;
           return true;
         },
         gone("destroyed")});
    // The widget moves away from under the pointer (its window was sized,
    // as the room bar's buttons go with the main window's right edge).
    add(hover([&] { return mover; }, L"Drawing room"));
    add({[&] {
           // The pointer stays 20 pixels inside the old place, at x 230 in the shell, while the
           // widget now starts at 410. The tip must go though the pointer has not moved.
           mover->setGeometry(TRect(410, 10, 509, 49));
           return true;
         },
         gone("moved")});
    // A click that does not move the pointer opens a modal box.
    add(hover([&] { return opener; }, L"Export"));
    add({[&] {
           // No moveTo comes before the click, so a move of the pointer cannot be what closes the
           // tip.
           press(1, true);
           press(1, false);
           return true;
         },
         [&] { return opener->box && opener->box->isOpen(); }, gone("boxOpen"),
         [&] {
           // Lets the popup call inside leftButtonUp return, so that the nested loop is left
           // before the run ends.
           opener->box->close();
           return true;
         }});
    shell.steps = steps;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["hidden"], "1") << "the tip outlived its room";
  EXPECT_EQ(run["destroyed"], "1") << "the tip outlived its widget";
  EXPECT_EQ(run["moved"], "1") << "the tip stayed where its widget was";
  EXPECT_EQ(run["boxOpen"], "1") << "the tip stayed beside the modal box";
}

}  // namespace
