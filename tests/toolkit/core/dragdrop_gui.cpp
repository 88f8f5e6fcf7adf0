// Drag and drop in a running toolkit: drags between widgets with the
// toolkit's own loop (synthetic pointer and keys), and drops from another
// program over XDND.
#include "tdragdrop.h"

#include <gtest/gtest.h>

#include <thread>

#include "toolkitrun.h"
#include "xdndsource.h"

namespace {

using namespace toolkitrun;

// Drives drags step by step while the toolkit's loop runs in a child, and compares the text logged
// on the way. A target's listener appends the calls it hears to `events`, with the point and the
// decoded payload, and answers with a fixed yes or no. The widget a drag starts from logs the
// effect its doDragDrop returned. The steps copy these logs into named records and clear them
// between cases, and the expectations read the records by name once the child has ended.
class Listener final : public TDragDropListener {
public:
  explicit Listener(bool accepts) : m_accepts(accepts) {}
  std::string events;
  // A payload that is neither files nor text, or a null one, leaves the point alone: a
  // dynamic_cast of a null pointer gives null.
  static std::string describe(const Event &e) {
    std::string text = "@" + std::to_string(e.m_pos.x) + "," + std::to_string(e.m_pos.y);
    if (auto *files = dynamic_cast<const TFilePathListData *>(e.m_data)) {
      text += " files";
      for (const TFilePath &p : files->getFilePaths()) text += " [" + p.getString() + "]";
    } else if (auto *t = dynamic_cast<const TTextData *>(e.m_data)) {
      text += " text [" + toUtf8String(t->getText()) + "]";
    }
    return text;
  }
  bool onDragEnter(const Event &e) override {
    events += "enter" + describe(e) + ";";
    return m_accepts;
  }
  // Moves in a row fold into a single "over;", so the expected logs do not depend on how many of
  // them the loop delivers.
  bool onDragOver(const Event &) override {
    if (events.size() < 4 || events.compare(events.size() - 5, 5, "over;") != 0) events += "over;";
    return m_accepts;
  }
  bool onDragDrop(const Event &e) override {
    events += "drop" + describe(e) + ";";
    return m_accepts;
  }
  void onDragLeave() override { events += "leave;"; }

private:
  bool m_accepts;
};

// Starts a drag of its text when pressed.
class Source final : public TWidget {
public:
  using TWidget::TWidget;
  std::string effects;
  // doDragDrop returns only once the drag has ended, and the loop keeps turning inside it: the
  // later steps of the same drag run while this handler is still on the stack. `effects` gets its
  // entry after the drop or the cancel, not at the press.
  void leftButtonDown(const TMouseEvent &) override {
    TDataObject data(std::wstring(L"dragged \u00e9"));
    TDropSource source;
    effects += std::to_string(source.doDragDrop(data)) + ";";
  }
};

// No listener is registered for it, so dropped files arrive through onDrop. The count of left
// presses shows that ordinary clicks still reach it after the drops.
class DropRecorder final : public TWidget {
public:
  using TWidget::TWidget;
  std::string dropped;
  int clicks = 0;
  void onDrop(const std::string &path) override { dropped += path + ";"; }
  void leftButtonDown(const TMouseEvent &) override { ++clicks; }
};

// Pointer to a widget point (y up) and the screen point of it.
void screenPoint(TWidget *w, int x, int y, int &sx, int &sy) {
  // Window rows count from the top, so y is mirrored: in a widget placed from 10 to 59, which is
  // 50 rows high, y = 20 becomes row 50 - 1 - 20 = 29.
  sx = x, sy = w->getLy() - 1 - y;
  ws::clientToScreen(windowOf(w), sx, sy);
}

TEST(DragAndDrop, CarriesTextBetweenWidgetsAndIsCancelledByEscapeOrTheRightButton) {
  ChildRun run = runChild([] {
    static StepShell shell;
    Source *a = nullptr;
    // The steps hold these locals by reference. They stay alive because QeskWinMain runs the whole
    // loop before this function returns.
    TWidget *b = nullptr, *c = nullptr;
    static Listener accepting(true), refusing(false);
    shell.onInit = [&](StepShell &s) {
      a = new Source(&s, "a");
      a->setPlacement(TRect(10, 10, 59, 59));
      b = new TWidget(&s, "b");
      b->setPlacement(TRect(100, 10, 199, 59));
      b->enableDropTarget(&accepting);  // before its window exists
      c = new TWidget(&s, "c");
      c->setPlacement(TRect(100, 100, 199, 149));
    };
    auto settle = wait(120);
    // A drag from a to the target, ended by `end`.
    // (Widgets are held by reference: they exist once the shell's init ran.)
    auto dragTo = [&](TWidget *&target, std::function<void()> end) -> std::vector<Step> {
      return {[&] {
                moveTo(a, 20, 20);
                press(1, true);
                return true;
              },
              settle,
              [&] {
                moveTo(target, 20, 30);
                return true;
              },
              settle,
              [&] {
                // A second point, so that the drop's position (25, 30) can be told from the one of
                // the enter (20, 30).
                moveTo(target, 25, 30);
                return true;
              },
              settle,
              [end] {
                // Runs with the button still down and the drag in progress, which is what lets
                // `end` cancel it or try to start another one.
                end();
                return true;
              },
              settle,
              [] {
                // The button is released even where `end` has cancelled the drag already; the next
                // drag needs it up for its own press.
                press(1, false);
                return true;
              },
              settle};
    };
    std::vector<Step> steps = {[&] {
      // Registered from a step, with the loop already running, while b got its listener during the
      // shell's init: both orders have to work.
      c->enableDropTarget(&refusing);
      return true;
    }};
    auto add = [&](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add(dragTo(b, [] {
      // A drag started during a drag is refused.
      TDataObject other(std::string("other"));
      // The refusal must leave the running drag alone: the "copy" record, taken after the release,
      // still expects its drop.
      try {
        TDropSource().doDragDrop(other);
        record("nested", "no exception");
      } catch (const TDragDropExpt &) {
        record("nested", "TDragDropExpt");
      }
    }));
    steps.push_back([&] {
      // Read after the release has settled, when doDragDrop has returned and added its effect.
      // Both logs are emptied, as the next drag appends to the same strings.
      record("copy", a->effects + " " + accepting.events);
      a->effects.clear(), accepting.events.clear();
      return true;
    });
    add(dragTo(c, [] {}));
    steps.push_back([&] {
      record("refused", a->effects + " " + refusing.events);
      a->effects.clear(), refusing.events.clear();
      return true;
    });
    add(dragTo(b, [] { tap(XK_Escape); }));
    steps.push_back([&] {
      record("escape", a->effects + " " + accepting.events);
      a->effects.clear(), accepting.events.clear();
      return true;
    });
    add(dragTo(b, [] {
      press(3, true);
      press(3, false);
    }));
    steps.push_back([&] {
      record("right", a->effects + " " + accepting.events);
      a->effects.clear(), accepting.events.clear();
      // Takes b's listener away; the drag that follows passes over b the same way and must leave
      // `accepting` without a single event.
      b->enableDropTarget(nullptr);
      return true;
    });
    add(dragTo(b, [] {}));
    steps.push_back([&] {
      record("revoked", a->effects + " " + accepting.events);
      // Another program holding the pointer: the drag cannot start.
      Display *other = XOpenDisplay(nullptr);
      // The grab has to belong to another X client, hence the second connection, and X grants it
      // only on a viewable window, hence the map before it.
      Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
      XMapWindow(other, w);
      XSync(other, False);
      XGrabPointer(other, w, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
      XSync(other, False);
      TDataObject data(std::string("x"));
      try {
        TDropSource().doDragDrop(data);
        record("grabbed", "no exception");
      } catch (const TInitFailed &) {
        record("grabbed", "TInitFailed");
      }
      // Closing the connection ends its pointer grab and destroys its window, so nothing of it
      // outlives the step.
      XCloseDisplay(other);
      return true;
    });
    shell.steps = steps;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // The two moves show as one "over;", and the drop reports the second point, where the button was
  // released.
  EXPECT_EQ(run["copy"], "1; enter@20,30 text [dragged \xC3\xA9];over;drop@25,30 text [dragged \xC3\xA9];")
      << "effect copy, the point y up in the target";
  EXPECT_EQ(run["refused"], "0; enter@20,30 text [dragged \xC3\xA9];over;leave;")
      << "a refusing listener still hears the drag move over it";
  EXPECT_EQ(run["escape"], "0; enter@20,30 text [dragged \xC3\xA9];over;leave;");
  EXPECT_EQ(run["right"], "0; enter@20,30 text [dragged \xC3\xA9];over;leave;");
  // Only the effect and the separating space are left: no listener heard anything.
  EXPECT_EQ(run["revoked"], "0; ");
  EXPECT_EQ(run["nested"], "TDragDropExpt");
  EXPECT_EQ(run["grabbed"], "TInitFailed");
}

TEST(DragAndDrop, TakesFilesDroppedByAnotherProgram) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TWidget *files = nullptr;
    DropRecorder *plain = nullptr;
    // The step maker keeps a reference to the widget pointer, since the widget is created only
    // later, in the init. Passing `plain` itself would bind that reference to a converted
    // temporary, still null and gone before the step runs; this variable has the exact type and
    // lives on.
    TWidget *plainWidget = nullptr;
    static Listener accepting(true);
    shell.onInit = [&](StepShell &s) {
      files = new TWidget(&s, "files");
      files->setPlacement(TRect(10, 10, 109, 59));
      files->enableDropTarget(&accepting);
      plain = new DropRecorder(&s, "plain");
      plain->setPlacement(TRect(150, 10, 249, 59));
      plainWidget = plain;
    };
    const std::string uris =
        "file:///tmp/kov%20dnd/a%20file.png\r\nfile:///tmp/%C3%A9t%C3%A9.png\r\nhttp://example.org/x\r\n";
    // The other program runs on a thread of its own, with its own connection.
    auto drop = [&](TWidget *const &w, bool die, const std::string &key,
                    const std::string &list) -> Step {
      // The state lives behind shared pointers because a step is a copyable function and a
      // std::thread cannot be copied; all copies of the step then work on the same thread and
      // result.
      auto thread = std::make_shared<std::thread>();
      auto result = std::make_shared<kovtest::XdndSourceRun>();
      auto started = std::make_shared<bool>(false);
      return [=, &w] {
        // The first call only starts the other program and returns false, so the step is called
        // again. The toolkit has to answer the drag from this very loop, so waiting here for the
        // thread would stall both sides.
        if (!*started) {
          *started = true;
          int sx = 0, sy = 0;
          screenPoint(w, 20, 20, sx, sy);
          *thread = std::thread([=] { *result = kovtest::runXdndSource(list, "dropped \xC3\xA9", sx, sy, die); });
          return false;
        }
        if (thread->joinable()) {
          // Keep the loop turning while the other program works.
          if (result->finished || result->statusSeen || shell.ticks > 100) {
            thread->join();
            // Four digits, in order: target found, accepted, finished, finished as accepted. A
            // full drop gives 1111, and a source that dies after the target's answer gives 1100.
            record(key, std::to_string(result->targetFound) + std::to_string(result->accepted) +
                            std::to_string(result->finished) + std::to_string(result->finishedAccepted));
            return true;
          }
          return false;
        }
        return true;
      };
    };
    shell.steps = {
        drop(files, false, "source.files", uris),
        [&] {
          record("files", accepting.events);
          accepting.events.clear();
          return true;
        },
        drop(plainWidget, false, "source.plain", uris),
        [&] {
          record("plain", plain->dropped);
          return true;
        },
        [&] {
          accepting.events.clear();
          return true;
        },
        drop(files, false, "source.text", ""),
        [&] {
          record("text", accepting.events);
          accepting.events.clear();
          return true;
        },
        drop(files, true, "source.dying", uris),
        wait(200),
        drop(files, false, "source.again", uris),
        [&] {
          // The log was last cleared before the dying source ran, so this record holds that drag
          // and the complete one after it.
          record("again", accepting.events);
          click(plain, 5, 5);
          return true;
        },
        wait(150),
        [&] {
          record("clicks", plain->clicks);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // Starts with a space and ends with ";" as the listener writes it, so it can be joined directly
  // to "enter@20,20" or "drop@20,20".
  const std::string paths = " files [/tmp/kov dnd/a file.png] [/tmp/\xC3\xA9t\xC3\xA9.png];";
  EXPECT_EQ(run["source.files"], "1111");
  EXPECT_EQ(run["files"], "enter@20,20" + paths + "drop@20,20" + paths);
  EXPECT_EQ(run["source.plain"], "1111") << "windows without a listener take files too";
  EXPECT_EQ(run["plain"], "/tmp/kov dnd/a file.png;") << "the first path only, in onDrop";
  EXPECT_EQ(run["source.text"], "1111");
  EXPECT_EQ(run["text"], "enter@20,20 text [dropped \xC3\xA9];drop@20,20 text [dropped \xC3\xA9];")
      << "without files, the text";
  EXPECT_EQ(run["source.dying"], "1100");
  EXPECT_EQ(run["source.again"], "1111") << "the next drag starts afresh";
  EXPECT_EQ(run["again"], "enter@20,20" + paths + "leave;enter@20,20" + paths + "drop@20,20" + paths)
      << "the dead program's drag is left when the next one enters";
  // One press gives one click: no drag, not even the abandoned one, has left the pointer captured
  // or added a press.
  EXPECT_EQ(run["clicks"], "1");
}

}  // namespace
