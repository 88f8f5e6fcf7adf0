#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tobserverregistry.h"
#include "ttool.h"
#include "ttoolmanager.h"

namespace {

std::vector<std::string> g_calls;

class FakeTool final : public TTool {
public:
  FakeTool(const std::string &name, int type) : TTool(name) { bind(type); }
  int getTargetType() const override { return 0; }
  void onActivate() override { g_calls.push_back(getName() + " on"); }
  void onDeactivate() override { g_calls.push_back(getName() + " off"); }
};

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
  tools->setCurrentTool("T_Fake");
  EXPECT_EQ(tools->getCurrentTool(), &anyKind);
  EXPECT_EQ(observer.changes, 1);
  tools->setCurrentTool("T_Fake");
  tools->setCurrentTool("T_Unknown");
  EXPECT_EQ(observer.changes, 1);

  tools->setTargetType(2);
  EXPECT_EQ(tools->getCurrentTool(), &forMapped);
  tools->lockCurrentTool();
  tools->setTargetType(1);
  tools->setCurrentTool("T_Other");
  EXPECT_EQ(tools->getCurrentTool(), &forMapped);
  EXPECT_EQ(tools->getTargetType(), 2);
  tools->unlockCurrentTool();
  tools->setTargetType(1);
  EXPECT_EQ(tools->getCurrentTool(), &anyKind);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"T_Fake on", "T_Fake off", "T_Fake on", "T_Fake off",
                                               "T_Fake on"}));

  TObserverRegistry::instance()->detach(&observer);
  tools->addTool("T_Fake", -1, nullptr);
  tools->addTool("T_Fake", 2, nullptr);
  tools->addTool("T_Other", -1, nullptr);
}
