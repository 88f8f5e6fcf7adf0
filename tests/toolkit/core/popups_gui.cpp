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

class Clicker final : public TWidget {
public:
  using TWidget::TWidget;
  int downs = 0;
  void leftButtonDown(const TMouseEvent &) override { ++downs; }
};

TModalPopup *openBox(TWidget *shell) {
  for (int i = 0; i < shell->getSonCount(); ++i)
    if (auto *box = dynamic_cast<TModalPopup *>(shell->getSon(i)))
      if (box->isOpen() && ws::isVisible(windowOf(box))) return box;
  return nullptr;
}

TWidget *sonNamed(TWidget *w, const std::string &name) {
  for (int i = 0; i < w->getSonCount(); ++i)
    if (w->getSon(i)->getName() == name) return w->getSon(i);
  return nullptr;
}

// What a window manager sends when the user closes a window.
void sendClose(TWidget *w) {
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = windowOf(w);
  e.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display(), "WM_DELETE_WINDOW", False));
  XSendEvent(display(), windowOf(w), False, NoEventMask, &e);
  flushX();
}

bool has(const std::string &key) { return results().count(key) > 0; }

TEST(ModalBoxes, AreAnsweredByClicksOrClosedAndBlockTheMainWindowMeanwhile) {
  ChildRun run = runChild([] {
    static StepShell shell;
    Clicker *clicker = nullptr;
    shell.onInit = [&](StepShell &s) {
      clicker = new Clicker(&s, "clicker");
      clicker->setPlacement(TRect(10, 10, 109, 49));
    };
    unsigned long main = 0;
    // A step that asks, and records the answer once the box is gone.
    auto ask = [](const std::string &key, std::function<int()> question) -> Step {
      return [key, question] {
        record(key, question());
        return true;
      };
    };
    // A step that acts on the box once it shows.
    auto onBox = [&](std::function<void(TModalPopup *)> act) -> Step {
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
          record("box.mainEnabled", ws::isWindowEnabled(main));
          record("box.title", ws::getWindowTitle(windowOf(box)));
          std::string names;
          for (int i = 0; i < box->getSonCount(); ++i) names += box->getSon(i)->getName() + " ";
          record("box.buttons", names);
          ws::Rect r = ws::getScreenRect(windowOf(box));
          TDimension screen = TWidget::getScreenSize();
          record("box.centred", std::abs(r.left + r.right - screen.lx) <= 1 &&
                                    std::abs(r.top + r.bottom - screen.ly) <= 1);
          record("box.wide", r.width() >= 300);
          click(clicker, 20, 20);  // the main window ignores it
        }),
        wait(150),
        onBox([&](TModalPopup *box) {
          record("box.clicksOnMain", clicker->downs);
          click(sonNamed(box, "QM_Yes"), 30, 8);
        }),
        until("question.yes"),
        ask("yesNoCancel.closed", [] { return TMessage::yesNoCancel("Overwrite?"); }),
        onBox([](TModalPopup *box) { sendClose(box); }),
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
          record("after.mainEnabled", ws::isWindowEnabled(main));
          click(clicker, 20, 20);
          return true;
        },
        [&] { return clicker->downs > 0; },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["box.mainEnabled"], "0");
  EXPECT_EQ(run["box.title"], "Question");
  EXPECT_EQ(run["box.buttons"], "QM_Yes QM_No ");
  EXPECT_EQ(run["box.centred"], "1");
  EXPECT_EQ(run["box.wide"], "1");
  EXPECT_EQ(run["box.clicksOnMain"], "0");
  EXPECT_EQ(run["question.yes"], "1");
  EXPECT_EQ(run["yesNoCancel.closed"], "-1");
  EXPECT_EQ(run["question.closed"], "0");
  EXPECT_EQ(run["yesNoCancel.no"], "0");
  EXPECT_EQ(run["yesNoCancel.cancel"], "-1");
  EXPECT_EQ(run["after.mainEnabled"], "1");
}

class Posted final : public TThread::Msg {
public:
  void onDeliver() override { record("posted.inside", TThread::isMainThread()); }
};

TEST(ModalLoop, AQuitInsideEndsTheInnerLoopAndThenTheProgram) {
  ChildRun run = runChild([] {
    static StepShell shell;
    shell.closeAtEnd = false;
    TModalPopup *popup = nullptr;
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          popup = new TModalPopup(&shell, "modal", true);
          popup->setPlacement(TRect(0, 0, 199, 99));
          popup->popup(TPoint(-50, 100));
          record("returned", 1);
          record("stillOpen", popup->isOpen());
          record("mainEnabled", ws::isWindowEnabled(windowOf(&shell)));
          return true;
        },
        [&] {
          if (!popup || !ws::isVisible(windowOf(popup))) return false;
          record("inside.mainDisabled", !ws::isWindowEnabled(windowOf(&shell)));
          record("inside.x", ws::getScreenRect(windowOf(popup)).left);
          (new Posted)->send();
          return true;
        },
        [&] {
          if (!has("posted.inside")) return false;
          ws::postQuitMessage(0);
          return true;
        },
        [&] {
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
          TToolTipPopup *tip = TToolTipPopup::current();
          return tip && tip->isOpen() && ws::isVisible(windowOf(tip));
        },
        [&] {
          TToolTipPopup *tip = TToolTipPopup::current();
          record("text", toUtf8String(tip->getText()));
          TDimension text = tip->getTextSize(tip->getText());
          record("sized", ws::getClientRect(windowOf(tip)).width() == text.lx + 8);
          ws::Rect r = ws::getScreenRect(windowOf(tip));
          int x = 0, y = 0;
          ws::getCursorPos(x, y);
          record("placed", r.left == x + 1 && r.top == y + 20);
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

}  // namespace
