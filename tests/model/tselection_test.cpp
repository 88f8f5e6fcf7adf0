/*
 * Exercises the handover of the current selection, a single slot reached through TSelection's
 * static functions. The fake owner and selection write to one log, so the tests can compare which
 * calls happened and in what order. Where commands matter, init() ties a selection to its owner
 * and command list before makeCurrent(), and executing commands by name then shows whose are
 * bound.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tguicommand.h"
#include "tguicommandtarget.h"
#include "tselection.h"

namespace {

// Shared by both fakes so that calls on different objects keep their relative order; cleared
// before each step whose calls are compared.
std::vector<std::string> g_log;

class Owner final : public TSelectionOwner {
public:
  explicit Owner(const char *name) : m_name(name) {}
  void onSelectionChanged() override { g_log.push_back(m_name + " redraws"); }
  bool restoreSelection(TSelection *) override { return false; }
  void work() { g_log.push_back(m_name + " works"); }
  std::string m_name;
};

class ItemSelection final : public TSelection {
public:
  explicit ItemSelection(const char *name) : m_name(name) {}
  TSelection *clone() const override { return new ItemSelection(*this); }
  void selectNone() override {
    m_items.clear();
    g_log.push_back(m_name + " emptied");
  }
  TDataP copy() override { return TDataP(); }
  TDataP cut() override { return TDataP(); }
  TDataP deleteContent() override { return TDataP(); }
  TDataP paste(const TDataP &) override { return TDataP(); }
  void restoreContent(const TDataP &, bool) override {}
  std::vector<int> m_items;
  std::string m_name;

private:
  // The base is default-constructed, not copied, so clone() carries just the items and the name.
  // The owner and commands that the last test expects on the copy therefore have to come from
  // cloneWithOwner().
  ItemSelection(const ItemSelection &o) : TSelection(), m_items(o.m_items), m_name(o.m_name) {}
};

}  // namespace

TEST(TSelection, OneSelectionIsCurrentAtATime) {
  Owner cells("cells"), frames("frames");
  SelectionCommandList cellCommands, frameCommands;
  cellCommands.add(new TGuiCommandTarget<Owner>("MI_TestCellWork", &cells, &Owner::work));
  frameCommands.add(new TGuiCommandTarget<Owner>("MI_TestFrameWork", &frames, &Owner::work));
  ItemSelection a("a"), b("b");
  a.init(&cells, &cellCommands);
  b.init(&frames, &frameCommands);
  a.m_items = {1, 2};

  g_log.clear();
  TSelection::makeCurrent(&a);
  EXPECT_EQ(TSelection::getCurrent(), &a);
  TGuiCommand::execute("MI_TestCellWork");
  EXPECT_EQ(g_log, std::vector<std::string>{"cells works"});

  // Again: nothing changes.
  g_log.clear();
  TSelection::makeCurrent(&a);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(a.m_items.size(), 2u);

  // Another one: the first is disabled, emptied and its owner told.
  TSelection::makeCurrent(&b);
  // Order counts here: the old owner redraws after the items are gone, and the new owner, frames,
  // is not told.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a emptied", "cells redraws"}));
  g_log.clear();
  TGuiCommand::execute("MI_TestCellWork");
  TGuiCommand::execute("MI_TestFrameWork");
  EXPECT_EQ(g_log, std::vector<std::string>{"frames works"});

  // None: no command of any selection stays bound.
  TSelection::makeCurrent(nullptr);
  EXPECT_FALSE(TGuiCommand("MI_TestFrameWork").hasAction());
  EXPECT_FALSE(TGuiCommand("MI_TestCellWork").hasAction());
  EXPECT_EQ(TSelection::getCurrent(), nullptr);

  EXPECT_FALSE(a.assign(&b));
  // Done while the owners, to which the commands hold pointers, are still in scope.
  cellCommands.deleteAll();
  frameCommands.deleteAll();
}

TEST(TSelection, DestroyingTheCurrentSelectionLeavesNoneCurrent) {
  {
    // No init() here, so this selection becomes current without owner or commands, and the end of
    // the block destroys it while it is still current.
    ItemSelection temporary("t");
    TSelection::makeCurrent(&temporary);
  }
  EXPECT_EQ(TSelection::getCurrent(), nullptr);
  ItemSelection next("n");
  TSelection::makeCurrent(&next);  // must not touch the destroyed one
  TSelection::makeCurrent(nullptr);
}

TEST(TSelection, CloneWithOwnerKeepsOwnerAndCommands) {
  Owner owner("o");
  SelectionCommandList commands;
  ItemSelection a("a");
  a.init(&owner, &commands);
  a.m_items = {7};
  std::unique_ptr<TSelection> copy(a.cloneWithOwner(TDataP()));
  EXPECT_EQ(copy->getOwner(), &owner);
  EXPECT_EQ(copy->getCommands(), &commands);
  EXPECT_EQ(static_cast<ItemSelection *>(copy.get())->m_items, std::vector<int>{7});
}
