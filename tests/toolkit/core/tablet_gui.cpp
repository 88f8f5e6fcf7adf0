// The pen tablet in a running toolkit, driven by the fake tablet library:
// its scripted packets reach the widgets through the same X messages as a
// real pen's.
#include "kovtabletfake.h"
#include "tbutton.h"
#include "tguicommand.h"
#include "tmenubar.h"
#include "tsystem.h"
#include "ttablet.h"
#include "twintab.h"
#include "wsmessagebox.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Writes each event into one string, so a single comparison checks the order and also that nothing
// extra arrived. Positions are relative to the widget with y up.
class PenRecorder : public TWidget {
public:
  using TWidget::TWidget;
  std::string events;
  void add(const std::string &e) { events += e + ";"; }
  void enter(const TMouseEvent &) override { add("enter"); }
  void leave(const TMouseEvent &) override { add("leave"); }
  void mouseMove(const TMouseEvent &e) override { add("move " + pos(e)); }
  void leftButtonDown(const TMouseEvent &e) override { add("down " + std::to_string(e.m_pressure) + " " + pos(e)); }
  void leftButtonDrag(const TMouseEvent &e) override { add("drag " + std::to_string(e.m_pressure)); }
  void leftButtonUp(const TMouseEvent &e) override { add("up " + std::to_string(e.m_pressure)); }
  void leftButtonDoubleClick(const TMouseEvent &) override { add("double"); }
  static std::string pos(const TMouseEvent &e) { return std::to_string(e.m_pos.x) + "," + std::to_string(e.m_pos.y); }
};

// Deletes itself when pressed.
class Vanishing final : public TWidget {
public:
  using TWidget::TWidget;
  // The object is gone when this returns, so the code that delivers the press must not touch the
  // widget afterwards.
  void leftButtonDown(const TMouseEvent &) override { delete this; }
};

class PressureButton final : public TButton {
public:
  using TButton::TButton;
  // Starts at -1 so that a button that was never pressed differs from one pressed with pressure 0.
  int pressure = -1;
  int commands = 0;
  // The pressure is noted first, then the base class does the normal button work that leads to the
  // command.
  void leftButtonDown(const TMouseEvent &e) override {
    pressure = e.m_pressure;
    TButton::leftButtonDown(e);
  }
  void count() { ++commands; }
};

int screenHeight() {
  int w = 0, h = 0;
  ws::getScreenSize(w, h);
  return h;
}

// A packet of the pen over a widget point (y up): the output space has y up
// from the screen's bottom row.
uint32_t pen(TWidget *w, int x, int y, bool tip, uint32_t pressure, uint32_t cursor = 1, bool announce = true) {
  // Widget y goes up and window y goes down, so y is flipped within the widget's height: in a
  // widget 50 high, 20 becomes 29. After the move to screen coordinates it is flipped again
  // against the screen height, as the packet wants y up.
  int sx = x, sy = w->getLy() - 1 - y;
  ws::clientToScreen(windowOf(w), sx, sy);
  return kovFakeTabletPacket(cursor, sx, screenHeight() - 1 - sy, tip ? 1 : 0, pressure, announce ? 1 : 0);
}

std::string fakeLibrary() { return (TSystem::getBinDir() + "libkovtablet_fake.so").getString(); }

TEST(PenTablet, DrivesWidgetsLikeAMouseWhoseLeftButtonIsTheTip) {
  // The lambda runs in the child, and its results come back through record() as text, which is why
  // flags are compared with "0" and "1" below.
  ChildRun run = runChild([] {
    TWintab::setLibraryForTests(fakeLibrary());
    kovFakeTabletSetPressureAxis(0, 1023);
    kovFakeTabletSetCursor(1, 0, 0, 100, 612);  // the tip: marks 100 to 612
    kovFakeTabletSetCursor(2, 0, 0, 0, 1023);
    static StepShell shell;
    // These are filled in by onInit and captured by reference. They stay valid because the steps
    // run inside QeskWinMain, before this scope ends.
    PenRecorder *a = nullptr, *b = nullptr;
    PressureButton *button = nullptr;
    Vanishing *vanishing = nullptr;
    shell.onInit = [&](StepShell &s) {
      a = new PenRecorder(&s, "a");
      a->setPlacement(TRect(10, 10, 109, 59));
      b = new PenRecorder(&s, "b");
      b->setPlacement(TRect(150, 10, 249, 59));
      button = new PressureButton(&s, "button");
      button->setPlacement(TRect(10, 100, 69, 116));
      button->addAction(new TCommandAction<PressureButton>(button, &PressureButton::count));
      vanishing = new Vanishing(&s, "vanishing");
      vanishing->setPlacement(TRect(150, 100, 199, 139));
    };
    // Long enough for the messages to arrive, and for the next press not to
    // be a double click.
    uint32_t serial = 0;
    auto settle = wait(250);
    shell.steps = {
        [&] {
          record("present", TTablet::isPresent());
          record("drivesBefore", TTablet::penDrivesEvents());
          kovFakeTabletSend(KT_PROXIMITY, 1);
          // A packet with the tip up only hovers: it brings the pen over a, so that the press in
          // the next step is the first button event.
          pen(a, 20, 20, false, 0);
          return true;
        },
        settle,
        [&] {
          record("drives", TTablet::penDrivesEvents());
          // A tap with a drag between: press, drag beyond the press mark, lift.
          pen(a, 20, 20, true, 356);
          pen(a, 21, 20, true, 612);
          pen(a, 21, 20, false, 0);
          return true;
        },
        settle,
        [&] {
          record("tap", a->events);
          a->events.clear();
          // Two taps within 200 ms: the second is a double click.
          pen(a, 30, 30, true, 300);
          pen(a, 30, 30, false, 0);
          pen(a, 30, 30, true, 300);
          pen(a, 30, 30, false, 0);
          return true;
        },
        settle,
        [&] {
          record("double", a->events);
          a->events.clear();
          // Lifting the pen out of proximity while pressing ends the stroke.
          pen(b, 5, 5, true, 612);
          return true;
        },
        settle,
        [&] {
          kovFakeTabletSend(KT_PROXIMITY, 0);
          return true;
        },
        settle,
        [&] {
          // The bar separates the events of a from those of b, as moving the pen across touches
          // both.
          record("proximity", a->events + "|" + b->events);
          record("drivesOut", TTablet::penDrivesEvents());
          a->events.clear();
          b->events.clear();
          kovFakeTabletSend(KT_PROXIMITY, 1);
          // A cursor change announced before its packet: the older packets
          // of the old cursor are dropped.
          pen(b, 40, 40, true, 600, 1, false);
          // These two packets are queued without a message. The last serial plus one is the serial
          // the next packet will get, so the cursor change below names a packet that is not made
          // yet.
          serial = pen(b, 41, 40, true, 600, 1, false) + 1;
          kovFakeTabletSend(KT_CSRCHANGE, long(serial));
          return true;
        },
        settle,
        [&] {
          // This is the packet the change pointed to, now with cursor 2. Its own message is sent
          // by hand with the saved serial.
          pen(b, 42, 40, false, 0, 2, false);
          kovFakeTabletSend(KT_PACKET, long(serial));
          return true;
        },
        settle,
        [&] {
          record("cursorChange", b->events);
          pen(button, 10, 8, false, 0, 2);
          pen(button, 10, 8, true, 512, 2);
          pen(button, 10, 8, false, 0, 2);
          return true;
        },
        settle,
        [&] {
          record("button", std::to_string(button->pressure) + " " + std::to_string(button->commands));
          // A widget deleted by its own press, and the pen lifted after.
          pen(vanishing, 5, 5, true, 512, 2);
          pen(vanishing, 6, 5, true, 512, 2);
          pen(vanishing, 6, 5, false, 0, 2);
          return true;
        },
        settle,
        [&] {
          // A full press and lift on another widget shows that no pressed state is left over from
          // the deleted one.
          pen(a, 5, 5, true, 1023, 2);
          pen(a, 5, 5, false, 0, 2);
          return true;
        },
        settle,
        [&] {
          record("afterVanishing", a->events);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["present"], "1");
  EXPECT_EQ(run["drivesBefore"], "0");
  EXPECT_EQ(run["drives"], "1");
  EXPECT_EQ(run["tap"], "enter;down 128 20,20;drag 255;up 0;")
      << "(356 - 100) * 255 / 512 = 128 at the press; the drag beyond the press mark is clamped";
  // A pressure of 300 gives (300 - 100) * 255 / 512, about 99.6, which is rounded to 100. The
  // second press arrives as a double click in place of a down.
  EXPECT_EQ(run["double"], "down 100 30,30;up 0;double;up 0;");
  // The closing up comes from the loss of proximity alone and carries pressure 0.
  EXPECT_EQ(run["proximity"], "leave;|enter;down 255 5,5;up 0;");
  EXPECT_EQ(run["drivesOut"], "0");
  EXPECT_EQ(run["cursorChange"], "move 42,40;") << "the two packets before the change were dropped";
  // Cursor 2 has marks 0 to 1023, so 512 gives 512 * 255 / 1023, about 127.6, rounded to 128.
  EXPECT_EQ(run["button"], "128 1") << "a pen tap runs the button's command";
  EXPECT_EQ(run["afterVanishing"], "enter;down 255 5,5;up 0;");
}

int g_menuRuns = 0;
// The counter is a global, so a clone of this action adds to the same number as the original.
class CountRuns final : public TGenericCommandAction {
public:
  void execute() override { ++g_menuRuns; }
  TGenericCommandAction *clone() const override { return new CountRuns; }
};

TEST(PenTablet, TracksPopupMenusAndChoosesAnEntryByPressDragRelease) {
  ChildRun run = runChild([] {
    TWintab::setLibraryForTests(fakeLibrary());
    kovFakeTabletSetPressureAxis(0, 1023);
    kovFakeTabletSetCursor(1, 0, 0, 0, 1023);
    static StepShell shell;
    TMenubarItem *file = nullptr;
    TPopupMenuItem *open = nullptr, *save = nullptr;
    shell.onInit = [&](StepShell &s) {
      auto *bar = new TMenubar(&s, "menubar");
      // With y up, 570 to 599 is a strip 30 high whose upper edge is at 599.
      bar->setPlacement(TRect(0, 570, 799, 599));
      file = new TMenubarItem(bar, "M_PenFile");
      open = file->addItem("MI_PenOpen");
      save = file->addItem("MI_PenSave");
      TGuiCommand("MI_PenOpen").setAction(new CountRuns);
      TGuiCommand("MI_PenSave").setAction(new CountRuns);
    };
    auto settle = wait(250);
    shell.steps = {
        [&] {
          kovFakeTabletSend(KT_PROXIMITY, 1);
          pen(file, 5, 5, false, 0);
          return true;
        },
        settle,
        [&] {
          pen(file, 5, 5, true, 800);
          return true;
        },
        settle,
        [&] {
          record("opened", file->getMenu()->isOpen());
          // The tip stays down from the press on the menu bar. The entry's screen position is
          // worked out at this call, so the menu has to be open by now, hence the wait before this
          // step.
          pen(open, 20, 10, true, 800);
          return true;
        },
        settle,
        [&] {
          record("overOpen", open->isHovered());
          pen(save, 20, 10, true, 800);
          pen(save, 22, 10, true, 800);
          return true;
        },
        settle,
        [&] {
          // Two flags in one string: "01" means that the hover has left the first entry and is on
          // the second.
          record("overSave", std::to_string(open->isHovered()) + std::to_string(save->isHovered()));
          pen(save, 22, 10, false, 0);
          return true;
        },
        settle,
        [&] {
          // Both entries run the same kind of action, so 1 means that a single command ran once,
          // and passing over the first entry ran nothing.
          record("runs", g_menuRuns);
          record("closed", !file->getMenu()->isOpen());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["opened"], "1");
  EXPECT_EQ(run["overOpen"], "1") << "the pen tracks the open menu";
  EXPECT_EQ(run["overSave"], "01");
  EXPECT_EQ(run["runs"], "1") << "releasing the tip on an entry chooses it";
  EXPECT_EQ(run["closed"], "1");
}

TEST(PenTablet, WithoutTheLibraryNothingChangesAndNothingIsSaid) {
  ChildRun run = runChild([] {
    // Static, so the hook can count without capturing anything.
    static int boxes = 0;
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) { ++boxes; });
    // The path does not exist, so loading fails; the test then counts the boxes to check that the
    // failure stays silent.
    TWintab::setLibraryForTests("/no/such/folder/libkovtablet.so");
    static StepShell shell;
    PenRecorder *a = nullptr;
    shell.onInit = [&](StepShell &s) {
      a = new PenRecorder(&s, "a");
      a->setPlacement(TRect(10, 10, 109, 59));
    };
    shell.steps = {
        [&] {
          // A mouse click this time, since without the library there is no pen to send packets.
          click(a, 20, 20);
          return true;
        },
        wait(150),
        [&] {
          record("present", TTablet::isPresent());
          record("events", a->events);
          record("boxes", boxes);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["present"], "0");
  EXPECT_EQ(run["boxes"], "0");
  // The mouse has no pressure of its own and reports 255 for the press and the release alike,
  // whereas a lifted pen reports 0.
  EXPECT_EQ(run["events"], "enter;move 20,20;down 255 20,20;up 255;") << "the mouse works as before";
}

}  // namespace
