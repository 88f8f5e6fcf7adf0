// Named commands, command sources and key listeners.
#include "tbutton.h"
#include "tcommandsource.h"
#include "tguicommand.h"
#include "tkeylistener.h"
#include "tmainshell.h"
#include "tqeskstate.h"
#include "wswindow.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// Checks how command names, buttons, command sources and keys reach the actions bound to them.
// Handles made from one name share one binding, and an accelerator is a key listener that runs a
// named command. Actions write to this shared log, which both fixtures clear before each test, so
// its contents give what ran and in which order. Several tests count deaths or reuse an object's
// address to check who deletes an action and that destroyed objects are forgotten.
std::vector<std::string> g_log;

class LoggingAction final : public TGenericCommandAction {
public:
  LoggingAction(const std::string &text, int *deaths = nullptr) : m_text(text), m_deaths(deaths) {}
  ~LoggingAction() override {
    // The counter is optional and must outlive the action if given.
    if (m_deaths) ++*m_deaths;
  }
  void execute() override { g_log.push_back(m_text); }
  // The clone gets no death counter, so destroying it does not change a test's count.
  TGenericCommandAction *clone() const override { return new LoggingAction(m_text); }

private:
  std::string m_text;
  int *m_deaths;
};

class Commands : public ::testing::Test {
protected:
  void SetUp() override { g_log.clear(); }
};

TEST_F(Commands, HandlesOfOneNameShareActionAndButtons) {
  TGuiCommand first("MI_TestUndo");
  TButton button(nullptr, "undo");
  first.add(&button);
  EXPECT_FALSE(button.isEnabled()) << "no action yet";

  // A separate handle, made after the button was added through the first one; the button still
  // follows it because the binding belongs to the name.
  TGuiCommand later("MI_TestUndo");
  later.setAction(new LoggingAction("undo"));
  EXPECT_TRUE(button.isEnabled());
  TGuiCommand copy(first);
  copy.sendCommand();
  TGuiCommand::execute("MI_TestUndo");
  button.sendCommand();  // what a click does
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo", "undo", "undo"}));

  // Rebinding reaches the button bound before.
  g_log.clear();
  // The handle is a temporary, so the action has to be kept by the name and not by the handle.
  TGuiCommand("MI_TestUndo").setAction(new LoggingAction("redone"));
  button.sendCommand();
  EXPECT_EQ(g_log, std::vector<std::string>{"redone"});

  // Null withdraws the action, unlike disable() below, which greys the button but keeps the action
  // for enable().
  TGuiCommand("MI_TestUndo").setAction(nullptr);
  EXPECT_FALSE(button.isEnabled()) << "a withdrawn action greys the buttons";
  button.sendCommand();
  EXPECT_EQ(g_log.size(), 1u);

  later.setAction(new LoggingAction("again"));
  later.disable();
  EXPECT_FALSE(button.isEnabled()) << "disable leaves the action";
  EXPECT_TRUE(later.hasAction());
  later.enable();
  EXPECT_TRUE(button.isEnabled());
}

TEST_F(Commands, SettingTheSameActionKeepsItAndAnotherDeletesIt) {
  int deathsA = 0, deathsB = 0;
  auto *a = new LoggingAction("a", &deathsA);
  TGuiCommand command("MI_TestSame");
  command.setAction(a);
  // Setting the held action again must not delete it as the replaced one, or the sendCommand below
  // would run a dead object.
  command.setAction(a);
  EXPECT_EQ(deathsA, 0);
  command.sendCommand();
  EXPECT_EQ(g_log, std::vector<std::string>{"a"});
  command.setAction(new LoggingAction("b", &deathsB));
  EXPECT_EQ(deathsA, 1);
  EXPECT_EQ(deathsB, 0);
}

TEST_F(Commands, ExecutingAnUnknownNameDoesNothingAndRegistersNothing) {
  TGuiCommand::execute("MI_TestNeverMade");
  // Asked before a handle of this name is built, so that only execute() could have registered it.
  EXPECT_FALSE(TGuiCommand::isRegistered("MI_TestNeverMade"));
  EXPECT_FALSE(TGuiCommand("MI_TestNeverMade").hasAction());
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Commands, SourceRunsActionsInOrderAlsoOnesAddedWhileFiringAndDeletesThem) {
  int deaths = 0;
  {
    TCommandSource source;
    struct Adder final : TGenericCommandAction {
      TCommandSource *source;
      int *deaths;
      bool added = false;
      void execute() override {
        g_log.push_back("adder");
        // Grows the source's list while sendCommand is walking through it. The new action goes to
        // the end and still runs in the same round, after "three".
        if (!added) source->addAction(new LoggingAction("late", deaths));
        added = true;
      }
      TGenericCommandAction *clone() const override { return nullptr; }
    };
    source.addAction(new LoggingAction("one", &deaths));
    auto *adder = new Adder;
    adder->source = &source;
    adder->deaths = &deaths;
    source.addAction(adder);
    source.addAction(new LoggingAction("three", &deaths));
    // A null action is accepted and ignored.
    source.addAction(nullptr);
    source.sendCommand();
    EXPECT_EQ(g_log, (std::vector<std::string>{"one", "adder", "three", "late"}));
  }
  // Counts "one", "three" and "late"; the adder is deleted with them but has no counter.
  EXPECT_EQ(deaths, 3) << "the source deletes every action it holds";
}

class Counter final : public TGuiCommandExecutor {
public:
  explicit Counter(const std::string &name) : TGuiCommandExecutor(name) {}
  int runs = 0;
  void execute() override { ++runs; }
};

TEST_F(Commands, ExecutorBindsItsNameAndWithdrawsItWhenDestroyed) {
  {
    Counter counter("MI_TestExecutor");
    TGuiCommand::execute("MI_TestExecutor");
    Counter copy(counter);
    // The implicit copy also took over runs, which is already 1, so it is reset before the next
    // execute.
    copy.runs = 0;
    TGuiCommand::execute("MI_TestExecutor");
    EXPECT_EQ(counter.runs, 2);
    EXPECT_EQ(copy.runs, 0) << "a copy names the command without being its action";
  }
  EXPECT_FALSE(TGuiCommand("MI_TestExecutor").hasAction());
  TGuiCommand::execute("MI_TestExecutor");  // must not reach the dead executor

  Counter first("MI_TestExecutor2");
  {
    // Takes the name from first. When second is destroyed it leaves the name empty; the earlier
    // binding is not restored, so first stays at 0 runs.
    Counter second("MI_TestExecutor2");  // rebinds the name
    TGuiCommand::execute("MI_TestExecutor2");
    EXPECT_EQ(second.runs, 1);
  }
  TGuiCommand::execute("MI_TestExecutor2");
  EXPECT_EQ(first.runs, 0) << "the name stays without action once its executor is gone";
}

TEST_F(Commands, AnActionMayRebindItsOwnCommandWhileRunning) {
  struct Rebinder final : TGenericCommandAction {
    std::string text = "first";
    void execute() override {
      // Replaces the action whose execute() is still on the stack. Deletion of the old one has to
      // wait until it returns, because the next line reads its member text. The second execute
      // then runs the new action.
      TGuiCommand("MI_TestRebind").setAction(new LoggingAction("second"));
      g_log.push_back(text);  // this object is still alive here
    }
    TGenericCommandAction *clone() const override { return nullptr; }
  };
  TGuiCommand("MI_TestRebind").setAction(new Rebinder);
  TGuiCommand::execute("MI_TestRebind");
  TGuiCommand::execute("MI_TestRebind");
  EXPECT_EQ(g_log, (std::vector<std::string>{"first", "second"}));
}

TEST_F(Commands, ADestroyedButtonIsForgottenByItsCommand) {
  // A second button is made where the first one lived: a command that kept
  // the old address would reach it.
  alignas(TButton) unsigned char place[sizeof(TButton)];
  TGuiCommand command("MI_TestGone");
  TButton *gone = new (place) TButton(nullptr, "gone");
  command.add(gone);
  gone->~TButton();
  TButton *other = new (place) TButton(nullptr, "other");
  // Without this check a button that starts out disabled would make the final expectation
  // meaningless.
  ASSERT_TRUE(other->isEnabled());
  command.setAction(new LoggingAction("x"));
  // Disabling is what would show on the new button if its address were still in the command's
  // list.
  command.disable();
  EXPECT_TRUE(other->isEnabled()) << "the command reached a button it was never given";
  // Placement new leaves the destructor call to the test.
  other->~TButton();
}

// --- key listeners

struct Listener final : TKeyListener {
  explicit Listener(const std::string &name, bool repeat = false)
      : TKeyListener(name), m_repeat(repeat) {}
  int downs = 0, ups = 0;
  void onKeyDown() override { ++downs; }
  void onKeyUp() override { ++ups; }
  // Decides whether a held key calls onKeyDown again; a repeat is taken either way.
  bool autoreatIsEnabled() override { return m_repeat; }
  bool m_repeat;
};

class KeyListeners : public ::testing::Test {
protected:
  void SetUp() override {
    g_log.clear();
    // Keys are ignored until this flag is set, so each test needs it on; TearDown turns it off
    // again for tests outside this fixture.
    qesk::state().started = true;
  }
  void TearDown() override { qesk::state().started = false; }
  // A tap: down and up without the mouse.
  static bool tap(const std::string &name) {
    // The second argument tells a first press (false) from an auto-repeat (true). The result says
    // whether some listener took the key.
    bool taken = qesk::fireKeyListener(name, false);
    qesk::keyListenerKeyUp();
    return taken;
  }
};

TEST_F(KeyListeners, TheNewestListenerOfANameWinsAndLeavesOnlyItsOwnEntry) {
  auto *first = new Listener("Ctrl+Z");
  auto *second = new Listener("Ctrl+Z");
  EXPECT_TRUE(tap("Ctrl+Z"));
  EXPECT_EQ(first->downs, 0);
  EXPECT_EQ(second->downs, 1);
  // Deleting the older listener must not clear the name, whose entry now belongs to second.
  delete first;
  EXPECT_EQ(TKeyListener::getListener("Ctrl+Z"), second);
  auto *third = new Listener("Ctrl+Y");
  Listener copy(*third);  // copies are not entered
  EXPECT_EQ(TKeyListener::getListener("Ctrl+Y"), third);
  EXPECT_EQ(copy.getKeyName(), "Ctrl+Y");
  delete second;
  EXPECT_EQ(TKeyListener::getListener("Ctrl+Z"), nullptr);
  EXPECT_FALSE(tap("Ctrl+Z")) << "an unbound name is not taken";
  delete third;
}

TEST_F(KeyListeners, AcceleratorsRunCommandsAndRememberTheLastKey) {
  TGuiCommand("MI_TestSave").setAction(new LoggingAction("save"));
  TGuiCommand("MI_TestOther").setAction(new LoggingAction("other"));
  TMainshell::setAccelerator("Ctrl+S", "MI_TestSave");
  EXPECT_TRUE(tap("Ctrl+S"));
  // Moves the key to another command. MI_TestSave still reports Ctrl+S below, since the last key
  // is remembered for each command and not withdrawn when the key is rebound.
  TMainshell::setAccelerator("Ctrl+S", "MI_TestOther");
  EXPECT_TRUE(tap("Ctrl+S"));
  EXPECT_EQ(g_log, (std::vector<std::string>{"save", "other"}));
  EXPECT_EQ(TMainshell::getAccelerator("MI_TestSave"), "Ctrl+S");

  g_log.clear();
  // A command may have several keys: Ctrl+S goes on working, but getAccelerator now gives F9, the
  // last one set.
  TMainshell::setAccelerator("F9", "MI_TestOther");
  EXPECT_TRUE(tap("F9"));
  EXPECT_TRUE(tap("Ctrl+S"));
  EXPECT_EQ(g_log, (std::vector<std::string>{"other", "other"}));
  EXPECT_EQ(TMainshell::getAccelerator("MI_TestOther"), "F9");
  EXPECT_EQ(TMainshell::getAccelerator("MI_TestNone"), "");

  TMainshell::setAccelerator("Shift+F1", "MI_TestWithoutAction");
  EXPECT_TRUE(tap("Shift+F1")) << "the key is taken even when its command has no action";
}

TEST_F(KeyListeners, AutoRepeatIsSwallowedAndKeyUpNeedsTheMouse) {
  Listener plain("PageDown");
  EXPECT_TRUE(qesk::fireKeyListener("PageDown", false));
  EXPECT_TRUE(qesk::fireKeyListener("PageDown", true));
  EXPECT_TRUE(qesk::fireKeyListener("PageDown", true));
  qesk::keyListenerKeyUp();
  EXPECT_EQ(plain.downs, 1);
  EXPECT_EQ(plain.ups, 0) << "a plain tap gets no key up";

  Listener repeating("Delete", true);
  qesk::fireKeyListener("Delete", false);
  qesk::fireKeyListener("Delete", true);
  // A mouse button pressed while the key is down counts as use, wherever the pointer is, and earns
  // the listener its onKeyUp.
  qesk::keyListenerMouseUsed(true, TPoint(0, 0));
  qesk::keyListenerKeyUp();
  // The second release finds no held key, so ups stays at 1.
  qesk::keyListenerKeyUp();
  EXPECT_EQ(repeating.downs, 2);
  EXPECT_EQ(repeating.ups, 1) << "held while a button was pressed";

  // Moves: 10 pixels from where the pointer was at the press is not yet
  // use, 11 is (the origin when no display is open).
  int x = 0, y = 0;
  ws::getCursorPos(x, y);
  qesk::fireKeyListener("PageDown", false);
  // 6 * 6 + 8 * 8 = 100, a straight distance of exactly 10. Adding the offsets would give 14 and
  // wrongly count as use.
  qesk::keyListenerMouseUsed(false, TPoint(x + 6, y + 8));
  qesk::keyListenerKeyUp();
  EXPECT_EQ(plain.ups, 0);
  qesk::fireKeyListener("PageDown", false);
  qesk::keyListenerMouseUsed(false, TPoint(x + 11, y));
  qesk::keyListenerKeyUp();
  EXPECT_EQ(plain.ups, 1);
}

TEST_F(KeyListeners, NothingFiresBeforeStartUp) {
  Listener listener("A");
  qesk::state().started = false;
  EXPECT_FALSE(qesk::fireKeyListener("A", false));
  // A release with no key held does nothing.
  qesk::keyListenerKeyUp();
  EXPECT_EQ(listener.downs, 0);
  qesk::state().started = true;
  // The listener was made before start-up and needs no new registration to work afterwards.
  EXPECT_TRUE(tap("A"));
  EXPECT_EQ(listener.downs, 1);
}

TEST_F(KeyListeners, AListenerDestroyedWhileItsKeyIsHeldIsNotCalledAtRelease) {
  // A second listener is made where the first one lived: a key release
  // that kept the old address would reach it.
  alignas(Listener) unsigned char place[sizeof(Listener)];
  Listener *held = new (place) Listener("End");
  qesk::fireKeyListener("End", false);
  // Marks the mouse as used; otherwise the release would call no onKeyUp anyway and the test could
  // not fail.
  qesk::keyListenerMouseUsed(true, TPoint());
  held->~Listener();
  Listener *other = new (place) Listener("Home");
  qesk::keyListenerKeyUp();
  EXPECT_EQ(other->ups, 0);
  EXPECT_EQ(other->downs, 0);
  other->~Listener();
}

}  // namespace
