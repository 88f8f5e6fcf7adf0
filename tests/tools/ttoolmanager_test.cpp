/*
 * Drives the shared tool manager with fake tools and logging commands, and checks which tool
 * becomes current, which command runs and what the buttons show. Tools and commands write to one
 * common log, which a test clears just before the steps it compares. The manager outlives each
 * test, so registrations and the current tool carry over. Tests whose tools live on the stack
 * therefore end by making T_Pen current, while the fakes can still be deactivated, and then
 * replace their registrations with null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "tbuttonset.h"
#include "tcommandsource.h"
#include "testpaths.h"
#include "ticonbutton.h"
#include "tkeylistener.h"
#include "tobserverregistry.h"
#include "tstringtableimp.h"
#include "ttool.h"
#include "ttoolmanager.h"

namespace {

std::vector<std::string> g_calls;

// Constructing one registers it through bind under its name and type. Two fakes may share a name
// if their types differ, and type -1 serves target types that have no tool of their own.
// getTargetType returns 0 for all of them, so the tests tell them apart by the bound type.
class FakeTool final : public TTool {
public:
  FakeTool(const std::string &name, int type) : TTool(name) { bind(type); }
  int getTargetType() const override { return 0; }
  void onActivate() override { g_calls.push_back(getName() + " on"); }
  void onDeactivate() override { g_calls.push_back(getName() + " off"); }
};

// Counts the notifications and ignores their content. It has to be detached before it goes out of
// scope, as the registry holds a plain pointer to it.
class ToolObserver final : public TChangeObserver, public TChangeObserverT<TToolChange> {
public:
  void onChange(const TToolChange &) override { ++changes; }
  int changes = 0;
};

}  // namespace

TEST(TToolManager, TargetTypeSelectsTheToolOfThatKind) {
  FakeTool anyKind("T_Fake", -1), forMapped("T_Fake", 2), other("T_Other", -1);
  ToolObserver observer;
  TObserverRegistry::instance()->attach(&observer);
  TToolManager *tools = TToolManager::instance();
  tools->setTargetType(1);
  g_calls.clear();
  // No T_Fake is bound to target type 1, so the one bound to -1 is chosen.
  tools->setCurrentTool("T_Fake");
  EXPECT_EQ(tools->getCurrentTool(), &anyKind);
  EXPECT_EQ(observer.changes, 1);
  // Neither choosing the current tool again nor asking for an unknown name changes the tool, so
  // the observer's count stays at 1.
  tools->setCurrentTool("T_Fake");
  tools->setCurrentTool("T_Unknown");
  EXPECT_EQ(observer.changes, 1);

  // Changing the target type looks up the current name again: the T_Fake bound to 2 now wins over
  // the one bound to -1.
  tools->setTargetType(2);
  EXPECT_EQ(tools->getCurrentTool(), &forMapped);
  // While locked, changes of type and tool are dropped, not postponed. After the unlock, type 1
  // has to be set again, and it brings back T_Fake and not T_Other.
  tools->lockCurrentTool();
  tools->setTargetType(1);
  tools->setCurrentTool("T_Other");
  EXPECT_EQ(tools->getCurrentTool(), &forMapped);
  EXPECT_EQ(tools->getTargetType(), 2);
  tools->unlockCurrentTool();
  tools->setTargetType(1);
  EXPECT_EQ(tools->getCurrentTool(), &anyKind);
  // One "on" for the first choice, then an "off" and "on" pair for each switch between the two
  // T_Fake tools. The calls made under the lock leave no entry.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"T_Fake on", "T_Fake off", "T_Fake on", "T_Fake off",
                                               "T_Fake on"}));

  TObserverRegistry::instance()->detach(&observer);
  // The fake tools go: leave a lasting tool current.
  tools->setCurrentTool("T_Pen");
  // The same name and type pairs as in the constructors above, so no pointer to a destroyed tool
  // stays registered.
  tools->addTool("T_Fake", -1, nullptr);
  tools->addTool("T_Fake", 2, nullptr);
  tools->addTool("T_Other", -1, nullptr);
}

namespace {

// The text is copied into each clone, so the log tells which registration a button's command came
// from.
class Log final : public TGenericCommandAction {
public:
  explicit Log(const std::string &text) : m_text(text) {}
  void execute() override { g_calls.push_back(m_text); }
  TGenericCommandAction *clone() const override { return new Log(m_text); }

private:
  std::string m_text;
};

TRaster32P filled(int size, const TPixelRGBM32 &color) {
  TRaster32P r(size, size);
  r->fill(color);
  return r;
}

// The string table of a copy of the bundled root.
void useBundledStrings() {
  // The copy is made once per run, on the first call. The languages folder is created first
  // because copy_file does not create missing folders.
  static const std::string root = [] {
    std::string dir = kovtest::makeTempDir("tools-root");
    std::filesystem::create_directories(dir + "/languages");
    std::filesystem::copy_file(kovtest::sourceRootDir() + "/languages/current.txt", dir + "/languages/current.txt");
    return dir;
  }();
  // Set before the reload, so that the table is read from the copied root.
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  TStringTableImp::reload();
}

}  // namespace

TEST(TToolManager, ButtonsComeFromTheirRecordsOrArePlaceholders) {
  useBundledStrings();
  TToolManager *tools = TToolManager::instance();
  tools->addToolIcons("T_Pen", filled(24, TPixelRGBM32::White), filled(20, TPixelRGBM32::Blue));
  // The two rasters differ in size so that the result shows which one is returned: 20 is the
  // second.
  EXPECT_EQ(tools->getToolIcon("T_Pen")->getLx(), 20);
  EXPECT_FALSE(tools->getToolIcon("T_Nobody"));

  std::unique_ptr<TIconButton> placeholder(tools->createButton(nullptr, "T_Nobody"));
  EXPECT_EQ(placeholder->getName(), "tools/T_Nobody");
  EXPECT_EQ(placeholder->getSize(), TDimension(42 + 2, 42 + 2));

  std::unique_ptr<TIconButton> penButton(tools->createButton(nullptr, "T_Pen"));
  EXPECT_EQ(penButton->getName(), "tools/T_Pen");
  // The help text comes from the string table, which is why the bundled strings are loaded first.
  EXPECT_EQ(penButton->getShortHelp(), L"Pen Tool (B)");

  // A plain command: each button runs its own copy.
  g_calls.clear();
  tools->addCommand("T_Cmd", filled(49, TPixelRGBM32::White), TRaster32P(), new Log("cmd"));
  std::unique_ptr<TIconButton> a(tools->createButton(nullptr, "T_Cmd")), b(tools->createButton(nullptr, "T_Cmd"));
  a->sendCommand();
  b->sendCommand();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"cmd", "cmd"}));
  // Registered again: the new record replaces the old one.
  tools->addCommand("T_Cmd", filled(49, TPixelRGBM32::White), TRaster32P(), new Log("new"));
  std::unique_ptr<TIconButton> c(tools->createButton(nullptr, "T_Cmd"));
  g_calls.clear();
  c->sendCommand();
  // This button was made before the second registration and still runs its own clone, so it logs
  // "cmd" while the newer button logs "new".
  a->sendCommand();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"new", "cmd"}));
}

TEST(TToolManager, NamedSetsRunTheCommandOfTheirValue) {
  TToolManager *tools = TToolManager::instance();
  tools->addButtonSetCommand("T_One", filled(4, TPixelRGBM32::White), filled(4, TPixelRGBM32::Black), "Test",
                             new Log("one"));
  tools->addButtonSetCommand("T_Two", filled(4, TPixelRGBM32::White), filled(4, TPixelRGBM32::Black), "Test",
                             new Log("two"));
  g_calls.clear();
  tools->setButtonSetValue("Test", "T_Two");
  // No command in the set has this name. The value is stored all the same, and nothing is run.
  tools->setButtonSetValue("Test", "T_None");
  EXPECT_EQ(tools->getButtonSetValue("Test"), "T_None");
  std::unique_ptr<TIconButton> one(tools->createButton(nullptr, "T_One"));
  // Setting the value from outside presses the matching button and runs the command of T_One once,
  // so the log ends as "two", "one".
  tools->setButtonSetValue("Test", "T_One");
  EXPECT_TRUE(one->isPressed());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"two", "one"}));
  // Asking for a set nobody filled gives an empty string.
  EXPECT_EQ(tools->getButtonSetValue("Unused"), "");
}

TEST(TToolManager, ToolKeyTapKeepsAndHoldReverts) {
  FakeTool first("T_KeyA", -1), second("T_KeyB", -1);
  TToolManager *tools = TToolManager::instance();
  tools->setCurrentTool("T_KeyA");
  tools->addToolShortcut("T_KeyB", 'q');
  // Registering 'q' makes a listener for the capital letter as well, so the shortcut also works
  // with "Q".
  TKeyListener *lower = TKeyListener::getListener("q"), *upper = TKeyListener::getListener("Q");
  ASSERT_TRUE(lower && upper);
  tools->addToolShortcut("T_KeyA", ' ');
  EXPECT_NE(TKeyListener::getListener(" "), nullptr);

  // A tap: only the press arrives.
  lower->onKeyDown();
  EXPECT_EQ(tools->getCurrentTool(), &second);
  EXPECT_EQ(tools->getToolButtonSet()->getValue(), "T_KeyB");
  // Held while dragging: the release gives the previous tool back.
  tools->setCurrentTool("T_KeyA");
  upper->onKeyDown();
  EXPECT_EQ(tools->getCurrentTool(), &second);
  upper->onKeyUp();
  EXPECT_EQ(tools->getCurrentTool(), &first);

  // Pressed during a drag: the tool and the tool bar stay.
  tools->lockCurrentTool();
  // The lock stops the switch, and the button set must keep T_KeyA too, or the tool bar would show
  // a tool that is not current.
  lower->onKeyDown();
  EXPECT_EQ(tools->getCurrentTool(), &first);
  EXPECT_EQ(tools->getToolButtonSet()->getValue(), "T_KeyA");
  tools->unlockCurrentTool();
  // A button of a tool nobody registered does not stay pressed.
  tools->getToolButtonSet()->setValue("T_Missing");
  EXPECT_EQ(tools->getToolButtonSet()->getValue(), "T_KeyA");

  tools->setCurrentTool("T_Pen");
  tools->addTool("T_KeyA", -1, nullptr);
  tools->addTool("T_KeyB", -1, nullptr);
}
