// Copying, cutting, pasting, deleting and inserting whole columns through
// the selection commands.
#include "tguicommand.h"
#include "txshchildcolumn.h"
#include "xshtestutil.h"

namespace {

using namespace xshtest;

// Drives column commands by name or through the header's own selection and compares the resulting
// layout. The sheet starts as "A B S C", indices 0 to 3; "_" stands for an empty column and index
// -1 for the camera.
class ColumnSelection : public Fixture {
protected:
  void select(std::initializer_list<int> columns) {
    XshColumnSelection &s = header->getColumnSelection();
    // The header's selection object outlives each call, so without this the indices of an earlier
    // select() in the same test would stay selected.
    s.selectNone();
    for (int c : columns) s.select(c);
    // The commands run by name and take no selection argument, so the one they should act on has
    // to be current first.
    TSelection::makeCurrent(&s);
  }
  XshColumnSelection &selection() { return header->getColumnSelection(); }
};

TEST_F(ColumnSelection, DeleteRemovesHighestFirstAndUndoPutsThemBack) {
  select({1, 3});
  TGuiCommand::execute("MI_Clear");
  EXPECT_EQ(layout(), "A S");
  // B and C are gone and S has moved from index 2 to 1, which is now the selected column.
  EXPECT_EQ(selected(), (std::vector<int>{1}));
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(layout(), "A B S C");
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(layout(), "A S");
}

TEST_F(ColumnSelection, PasteGoesInFrontOfTheFirstSelectedColumn) {
  select({0, 1});
  TGuiCommand::execute("MI_Copy");
  select({2});
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(layout(), "A B A B S C");
  EXPECT_EQ(selected(), (std::vector<int>{2, 3}));
  // The pasted columns are copies, not the originals.
  EXPECT_NE(sheet->getColumn(2), sheet->getColumn(0));
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(layout(), "A B S C");
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(layout(), "A B A B S C");
  // Pasting into the camera or nothing changes nothing.
  select({-1});
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(layout(), "A B A B S C");
}

TEST_F(ColumnSelection, CopyTakesTheColumnsAsTheyAreWhenCopied) {
  select({3});
  TGuiCommand::execute("MI_Copy");
  // Edit the copied column afterwards: the clipboard keeps the old state.
  sheet->clearCells(0, 3, 1);
  sheet->setColumnStatus(3, TXshColumn::Locked);
  select({0});
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(layout(), "C A B S _");
  // The lock was set after the copy, so the pasted column at index 0 has status 0 while the
  // emptied original has moved to index 4.
  EXPECT_EQ(sheet->getColumnStatus(0), 0);
}

TEST_F(ColumnSelection, CutUndoRestoresTheCutColumnsWhateverTheClipboardHolds) {
  select({1});
  TGuiCommand::execute("MI_Cut");
  EXPECT_EQ(layout(), "A S C");
  // The clipboard changes outside the undo list (another view, a drop).
  select({0});
  // Column A now replaces B on the clipboard without an undo step, so the next undo is still that
  // of the cut and has to bring back B.
  setClipboardData(selection().copy());
  TUndoManager::manager()->undo();
  EXPECT_EQ(layout(), "A B S C");
  TUndoManager::manager()->redo();
  EXPECT_EQ(layout(), "A S C");
}

TEST_F(ColumnSelection, PastingAnOpenChildSheetIsRefused) {
  sheet->insertChildColumn(4);
  select({4});
  TGuiCommand::execute("MI_Copy");
  // Drops messages raised so far, so that the count below covers the paste alone.
  apptest::takeMessages();
  app->getScene().openChild(4);
  TXsheet *child = getCurrentXsheet();
  int before = child->getColumnCount();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  select({0});
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(child->getColumnCount(), before);
  EXPECT_EQ(selected(), (std::vector<int>{0}));
  std::vector<std::string> messages = apptest::takeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "E_CanNotPaste_%1\tcircular reference");
  // The undo runs first; the check passes if there was nothing to undo or if undoing left the
  // child's column count alone.
  EXPECT_FALSE(TUndoManager::manager()->undo() && child->getColumnCount() != before);
  app->getScene().closeChild();
}

TEST_F(ColumnSelection, InsertPutsAnEmptyColumnInFrontOfEachSelectedOne) {
  select({0, 2});
  TGuiCommand::execute("MI_Insert");
  EXPECT_EQ(layout(), "_ A B _ S C");
  // The new columns become the selection. The second is at 3, not 2, because the one inserted at 0
  // shifts S along.
  EXPECT_EQ(selected(), (std::vector<int>{0, 3}));
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(layout(), "A B S C");
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(layout(), "_ A B _ S C");
}

TEST_F(ColumnSelection, TheCameraAloneCopiesAndDeletesNothing) {
  select({-1});
  // -1 would mean no buffer at all; 0 means a buffer without entries.
  EXPECT_EQ(selection().copy().getPointer() ? int(static_cast<XshColumnPasteBuffer *>(selection().copy().getPointer())->m_entries.size()) : -1, 0);
  EXPECT_FALSE(selection().deleteContent());
  selection().insertColumns();
  EXPECT_EQ(layout(), "A B S C");
  // Nothing to undo: neither call above left a step.
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(ColumnSelection, RestoreFillsSelectedIndicesThenFollowsOn) {
  select({0, 1, 3});
  TDataP copied = selection().copy();
  select({1});
  // One index is selected for three copied columns: A goes to 1, then B and C follow at 2 and 3,
  // pushing the old B, S and C right.
  selection().restoreContent(copied, true);
  EXPECT_EQ(layout(), "A A B C B S C");
  // Pegbar snapshots travel with the columns and are shared by clones.
  sheet->setMovementType(TPegbarId::getColumnId(3), 1);
  select({3});
  TDataP withPath = selection().copy();
  TDataP clone(withPath->clone());
  select({0});
  selection().paste(clone);
  EXPECT_EQ(sheet->getMovementType(TPegbarId::getColumnId(0)), 1);
}

}  // namespace
