// The undo list.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tundo.h"

namespace {

// Appends to a shared log what each record does; `alive` counts records.
struct Log {
  std::string text;
  int alive = 0;
};

// Holds a reference to the log and writes to it even when destroyed, so the log must outlive the
// record.
struct Step : TUndo {
  Log &log;
  std::string name;
  int size;
  bool throws = false;
  Step(Log &l, std::string n, int s = 10) : log(l), name(std::move(n)), size(s) { ++log.alive; }
  ~Step() override { --log.alive; }
  int getSize() const override { return size; }
  void undo() const override {
    // Thrown before the log is written, so a failed undo leaves no "u" entry.
    if (throws) throw std::runtime_error("broken");
    log.text += "u" + name + " ";
  }
  void redo() const override { log.text += "r" + name + " "; }
  void onAdd() override { log.text += "+" + name + " "; }
};

class TUndoManagerTest : public ::testing::Test {
protected:
  void SetUp() override { manager->reset(); }
  void TearDown() override {
    // Deletes the records while the fixture's log still exists, because their destructors count
    // down in it.
    manager->reset();
    // The manager is shared by the tests, so the limit of 25 set by one of them must not stay;
    // this is 268435456.
    manager->setMemoryLimit(256ll << 20);
  }
  TUndoManager *manager = TUndoManager::manager();
  Log log;
};

}  // namespace

TEST_F(TUndoManagerTest, UndoesAndRedoesInOrderAndAnswersFalseWhenEmpty) {
  EXPECT_FALSE(manager->undo());
  EXPECT_FALSE(manager->redo());
  manager->add(new Step(log, "a"));
  manager->add(new Step(log, "b"));
  EXPECT_TRUE(manager->undo());
  EXPECT_TRUE(manager->undo());
  EXPECT_FALSE(manager->undo());
  EXPECT_TRUE(manager->redo());
  EXPECT_TRUE(manager->redo());
  EXPECT_FALSE(manager->redo());
  EXPECT_EQ(log.text, "+a +b ub ua ra rb ");
  EXPECT_EQ(manager, TUndoManager::manager());
}

TEST_F(TUndoManagerTest, AddingDropsTheRedoTail) {
  manager->add(new Step(log, "a"));
  manager->add(new Step(log, "b"));
  manager->undo();
  manager->add(new Step(log, "c"));
  // Three were made; adding "c" deleted the undone "b", leaving "a" and "c".
  EXPECT_EQ(log.alive, 2);
  EXPECT_FALSE(manager->redo());
  manager->undo();
  manager->undo();
  EXPECT_FALSE(manager->undo());
  EXPECT_EQ(log.text, "+a +b ub +c uc ua ");
}

TEST_F(TUndoManagerTest, BlocksAreOneStepUndoneInReverse) {
  manager->add(new Step(log, "a"));
  manager->beginBlock();
  manager->add(new Step(log, "b"));
  manager->beginBlock();
  manager->add(new Step(log, "c"));
  // Closes the inner block only: "d" still joins the outer one, and a single undo then takes back
  // d, c and b.
  manager->endBlock();
  manager->add(new Step(log, "d"));
  manager->endBlock();
  manager->beginBlock();
  manager->endBlock();  // empty: no step
  manager->endBlock();  // unbalanced: ignored
  log.text.clear();
  EXPECT_TRUE(manager->undo());
  EXPECT_EQ(log.text, "ud uc ub ");
  EXPECT_TRUE(manager->redo());
  EXPECT_EQ(log.text, "ud uc ub rb rc rd ");
  EXPECT_TRUE(manager->undo());
  EXPECT_TRUE(manager->undo());
  EXPECT_FALSE(manager->undo());
}

TEST_F(TUndoManagerTest, UndoEndsAnOpenBlockFirst) {
  manager->beginBlock();
  manager->add(new Step(log, "a"));
  manager->add(new Step(log, "b"));
  // No endBlock was called, yet both records go in one undo, the later one first.
  EXPECT_TRUE(manager->undo());
  EXPECT_EQ(log.text, "+a +b ub ua ");
}

TEST_F(TUndoManagerTest, ResetDeletesEveryRecord) {
  manager->add(new Step(log, "a"));
  manager->add(new Step(log, "b"));
  manager->undo();
  manager->beginBlock();
  manager->add(new Step(log, "c"));
  // The block is still open here, so the records inside it must be deleted as well; the endBlock
  // that follows then finds nothing to close.
  manager->reset();
  EXPECT_EQ(log.alive, 0);
  manager->endBlock();
  EXPECT_FALSE(manager->undo());
  EXPECT_FALSE(manager->redo());
  manager->add(nullptr);
  EXPECT_FALSE(manager->undo());
}

namespace {
// A record whose undo adds another record, as a model edit under undo may.
struct Reentrant : Step {
  using Step::Step;
  void undo() const override {
    Step::undo();
    // The manager takes ownership even as it drops the record: "inner" is deleted, never logged by
    // onAdd, and leaves the redo of "b" intact.
    TUndoManager::manager()->add(new Step(log, "inner"));
    EXPECT_FALSE(TUndoManager::manager()->undo());
  }
};
}  // namespace

TEST_F(TUndoManagerTest, RecordsAddedDuringUndoAreDropped) {
  manager->add(new Step(log, "a"));
  manager->add(new Reentrant(log, "b"));
  EXPECT_TRUE(manager->undo());
  // Only "a" and "b" are left.
  EXPECT_EQ(log.alive, 2);
  EXPECT_TRUE(manager->redo());
  EXPECT_EQ(log.text, "+a +b ub rb ");
}

TEST_F(TUndoManagerTest, AThrowingRecordLeavesTheListUsable) {
  manager->add(new Step(log, "a"));
  auto *broken = new Step(log, "b");
  broken->throws = true;
  manager->add(broken);
  // The failed step stays in the list, which is why `broken` can still be used below and the next
  // undo runs "b" again.
  EXPECT_THROW(manager->undo(), std::runtime_error);
  broken->throws = false;
  EXPECT_TRUE(manager->undo());
  EXPECT_TRUE(manager->undo());
  EXPECT_EQ(log.text, "+a +b ub ua ");
}

TEST_F(TUndoManagerTest, DropsTheOldestStepsOverTheMemoryLimit) {
  // Each step counts 10, so two fit in 25 and the third makes 30, which drops "a".
  manager->setMemoryLimit(25);
  manager->add(new Step(log, "a"));
  manager->add(new Step(log, "b"));
  manager->add(new Step(log, "c"));
  EXPECT_EQ(log.alive, 2);
  // At 1000 it is over the limit by itself; the older steps go, but the newest is kept and can be
  // undone.
  manager->add(new Step(log, "huge", 1000));
  EXPECT_EQ(log.alive, 1);
  EXPECT_TRUE(manager->undo());
  EXPECT_FALSE(manager->undo());
}
