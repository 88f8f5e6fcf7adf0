// The column headers: what a press does where, selection, toggles, the
// editing gestures and their undo records.
#include "tguicommand.h"
#include "tstringtable.h"
#include "xshcolumnediting.h"
#include "xshtestutil.h"

namespace {

using namespace xshtest;
using T = TXshCellViewer12;

// Drives the sheet's column headers with made-up presses, drags, releases and keys, then checks
// the sheet, the selection and the undo stack. The tests start from four columns, A B S C, with
// the sound in column 2 and the camera strip as column -1. Points are given as offsets within a
// header, which at() turns into the coordinates the events carry. An undo() that returns false is
// the proof that a gesture left no record, so it only tells something when earlier records were
// undone or reset first.
class ColumnHeaders : public Fixture {};

// classify() is called directly with offsets inside a header, so no event, scroll position or
// sheet state set up here takes part.
TEST_F(ColumnHeaders, PressTargetsInDispatchOrder) {
  struct Case {
    int column, x, y;
    T::Target target;
  };
  // Neighbouring points pin down where zones meet: at y 15, x 5 is the path type while x 11 is
  // already the path edit.
  const Case cases[] = {
      {-1, 5, 15, T::CameraPathType}, {-1, 11, 15, T::CameraPathEdit}, {-1, 5, 5, T::CameraLink},
      {-1, 20, 50, T::CameraToggle},  {-1, 20, 5, T::CameraToggle},
      {0, 30, 75, T::MaskButton},     {0, 40, 77, T::Visibility},      {0, 52, 77, T::Lock},
      {0, 5, 15, T::PathType},        {0, 11, 15, T::PathEdit},        {0, 8, 5, T::Link},
      {0, 30, 40, T::SelectAndMove},  {0, 5, 75, T::SelectAndMove},    {0, 50, 5, T::Select},
      {0, 30, 23, T::Select},
      // The sound column: no mask button, the slider and play button instead.
      {2, 30, 75, T::SoundMove},      {2, 40, 77, T::Visibility},      {2, 52, 77, T::Lock},
      {2, 30, 40, T::SoundPlay},      {2, 10, 40, T::SoundVolume},     {2, 30, 69, T::SoundVolume},
      // A column index with no column: a level header.
      {9, 30, 75, T::SelectAndMove},
      {9, 40, 77, T::Visibility},
  };
  for (const Case &c : cases)
    EXPECT_EQ(T::classify(c.column, TPoint(c.x, c.y)), c.target) << c.column << " " << c.x << "," << c.y;
}

// Tooltip and help key come from the same zone but can differ: a linked column's tooltip says
// Unlink while its help stays on the Link page, and a point without a tooltip falls back to the
// scene editor's page.
TEST_F(ColumnHeaders, TooltipAndHelpKeys) {
  struct Case {
    int column, x, y;
    const char *tooltip, *help;
  };
  // Movement type 1 gives column 3 a path-edit key at (30, 15); column 0, left as it was, has none
  // at the same point.
  sheet->setMovementType(TPegbarId::getColumnId(3), 1);
  // This one link changes two headers: column 1's link now reads Unlink, and column 0 is expected
  // to show the master link at (50, 5) where column 1 shows nothing.
  sheet->setPegbarParent(TPegbarId::getColumnId(1), TPegbarId::getColumnId(0));
  const Case cases[] = {
      {-1, 5, 15, "W_CameraPath", "W_CameraPath"},
      {-1, 5, 5, "W_CameraLink", "W_CameraLink"},
      {-1, 20, 50, "W_CameraToggle", "W_CameraToggle"},
      {0, 30, 75, "W_Mask", "W_Mask"},
      {0, 40, 77, "W_Level_VisibilityToggle", "W_Level_VisibilityToggle"},
      {0, 52, 77, "W_Level_LockToggle", "W_Level_LockToggle"},
      {0, 5, 15, "W_PathType", "W_PathType"},
      {0, 30, 15, "", "W_Scene_Editor"},
      {3, 30, 15, "W_PathEdit", "W_PathEdit"},
      {0, 8, 5, "W_Level_Link", "W_Level_Link"},
      {1, 8, 5, "W_Level_Unlink", "W_Level_Link"},
      {0, 50, 5, "W_Level_MasterLink", "W_Level_MasterLink"},
      {1, 50, 5, "", "W_Scene_Editor"},
      {0, 30, 40, "W_SelectColumn", "W_SelectColumn"},
      {0, 30, 23, "", "W_Scene_Editor"},
      {2, 40, 77, "W_Level_AudibilityToggle", "W_Level_AudibilityToggle"},
      {2, 30, 75, "W_SelectColumn", "W_SelectColumn"},
      {2, 10, 40, "W_Sound_Volume", "W_Sound_Volume"},
      {2, 30, 40, "W_Sound_Playback", "W_Sound_Playback"},
  };
  for (const Case &c : cases) {
    // helpKey() takes the offset within the header, but the area's own methods take the converted
    // point.
    TPoint p = at(c.column, c.x, c.y);
    EXPECT_EQ(T::helpKey(c.column, TPoint(c.x, c.y), true), c.tooltip) << c.column << " " << c.x << "," << c.y;
    EXPECT_EQ(header->getContextHelpReference(p), c.help) << c.column << " " << c.x << "," << c.y;
  }
  // Tooltips are translated; no key gives no text.
  EXPECT_EQ(header->getTooltipString(at(0, 40, 77)), TStringTable::translate("W_Level_VisibilityToggle"));
  // Needed beside the equality above, which would also hold if translate() merely returned the
  // key.
  EXPECT_NE(header->getTooltipString(at(0, 40, 77)), L"W_Level_VisibilityToggle");
  EXPECT_EQ(header->getTooltipString(at(0, 30, 23)), L"");
}

TEST_F(ColumnHeaders, SelectionWithShiftAndTheCamera) {
  clickHeader(1, 30, 40);
  EXPECT_EQ(selected(), (std::vector<int>{1}));
  // Compares addresses: the click must make the header's own selection object the current one, not
  // just fill it.
  EXPECT_EQ(TSelection::getCurrent(), &header->getColumnSelection());
  clickHeader(3, 30, 40, true);
  EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
  // Shift on a column already selected takes it out and leaves the others, here {1, 3} to {3}.
  clickHeader(1, 30, 40, true);
  EXPECT_EQ(selected(), (std::vector<int>{3}));
  clickHeader(-1, 20, 50);
  EXPECT_EQ(selected(), (std::vector<int>{-1}));
  EXPECT_TRUE(app->getCurrentPegbarId().isCamera());
  clickHeader(0, 30, 40, true);  // Shift drops the camera
  EXPECT_EQ(selected(), (std::vector<int>{0}));
  clickHeader(2, 30, 75);  // a sound header's badge row
  EXPECT_EQ(selected(), (std::vector<int>{2}));
}

TEST_F(ColumnHeaders, EyeAndLockFlipStatusBitsWithoutUndo) {
  clickHeader(0, 40, 77);
  EXPECT_EQ(sheet->getColumnStatus(0), TXshColumn::Off);
  clickHeader(0, 52, 77);
  EXPECT_EQ(sheet->getColumnStatus(0), TXshColumn::Off | TXshColumn::Locked);
  clickHeader(2, 40, 77);  // the sound column's audibility
  EXPECT_EQ(sheet->getColumnStatus(2), TXshColumn::Off);
  // Only the Off bit flips back; the lock set in between must survive, so Off | Locked becomes
  // Locked.
  clickHeader(0, 40, 77);
  EXPECT_EQ(sheet->getColumnStatus(0), TXshColumn::Locked);
  EXPECT_FALSE(TUndoManager::manager()->undo());
  // A toggle of a column index with no column changes nothing.
  clickHeader(9, 40, 77);
  EXPECT_EQ(sheet->getColumnCount(), 4);
}

TEST_F(ColumnHeaders, DraggingAHeaderMovesTheColumnWithOneUndoStep) {
  header->leftButtonDown(event(at(0, 30, 40)));
  // The drag passes over each header in turn, starting on its own, so the column may be moved
  // several times before the release.
  for (int c = 0; c <= 3; ++c) header->leftButtonDrag(event(at(c, 20, 40)));
  // A further move inside the same header must not shift the column again.
  header->leftButtonDrag(event(at(3, 50, 40)));
  header->leftButtonUp(event(at(3, 50, 40)));
  EXPECT_EQ(layout(), "B S C A");
  EXPECT_EQ(selected(), (std::vector<int>{3}));
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(layout(), "A B S C");
  // A second undo finds nothing, so the whole drag made a single record.
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(layout(), "B S C A");
  // A press without drag, a drag that comes back and a drag left of the
  // headers add nothing.
  TUndoManager::manager()->reset();
  // The redone move is still on the stack until the reset, and would make the final undo succeed.
  clickHeader(1, 30, 40);
  header->leftButtonDown(event(at(1, 30, 40)));
  header->leftButtonDrag(event(at(2, 30, 40)));
  header->leftButtonDrag(event(at(1, 30, 40)));
  header->leftButtonDrag(event(TPoint(-200, 40)));
  header->leftButtonUp(event(TPoint(-200, 40)));
  EXPECT_EQ(layout(), "B S C A");
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

// The expected volumes fit (y - 2) / 60, held between 0 and 1: y 32 gives 30 / 60 = 0.5, y 17
// gives 15 / 60 = 0.25, while 200 and 1 run past the ends and give 1 and 0.
TEST_F(ColumnHeaders, VolumeDragActsOnThePressedSoundColumn) {
  // The current column stays 1 (the main level); the drag still reaches
  // the sound column in 2, with fractional volumes.
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  header->leftButtonDown(event(at(2, 15, 20)));
  EXPECT_EQ(app->getCurrentColumn(), 1);
  // The order matters: 0.25 comes last and is the value the locked column must still have below.
  const std::pair<int, double> cases[] = {{32, 0.5}, {200, 1.0}, {1, 0.0}, {17, 0.25}};
  for (auto [y, volume] : cases) {
    header->leftButtonDrag(event(at(2, 15, y)));
    EXPECT_DOUBLE_EQ(sound->getVolume(), volume) << "y " << y;
  }
  header->leftButtonUp(event(at(2, 15, 17)));
  EXPECT_FALSE(TUndoManager::manager()->undo());
  // A locked column keeps its volume.
  sheet->setColumnStatus(2, TXshColumn::Locked);
  header->leftButtonDown(event(at(2, 15, 20)));
  // On an unlocked column y 50 would give 48 / 60 = 0.8, so an ignored lock would show.
  header->leftButtonDrag(event(at(2, 15, 50)));
  header->leftButtonUp(event(at(2, 15, 50)));
  EXPECT_DOUBLE_EQ(sound->getVolume(), 0.25);
  EXPECT_EQ(header->knobRect(2, 0.5), TRect(TXshCellViewer::columnX(2) + 11, 30, TXshCellViewer::columnX(2) + 19, 38));
}

TEST_F(ColumnHeaders, InsertAndDeleteKeysAreUndoable) {
  // Nothing selected: the keys act on the current column (1).
  header->keyDown(-22, 0, TPoint());
  EXPECT_EQ(layout(), "A S C");
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(layout(), "A B S C");
  clickHeader(3, 30, 40);
  header->keyDown(-23, 0, TPoint());
  // The empty column goes in before the selected one, which pushes C from 3 to 4.
  EXPECT_EQ(layout(), "A B S _ C");
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(layout(), "A B S C");
  header->keyDown('a', 0, TPoint());
  EXPECT_EQ(layout(), "A B S C");
}

TEST_F(ColumnHeaders, LinkDragsSetPegbarParentsWithUndo) {
  TPegbarId c0 = TPegbarId::getColumnId(0), c1 = TPegbarId::getColumnId(1), c3 = TPegbarId::getColumnId(3);
  // The press at y 5 picks up the link, and the release over another header sets the parent; no
  // drag event is needed between them.
  auto link = [&](int from, int fromX, int to, int toX) {
    header->leftButtonDown(event(at(from, fromX, 5)));
    header->leftButtonUp(event(at(to, toX, 40)));
  };
  link(0, 8, 3, 30);
  EXPECT_EQ(sheet->getPegbarParent(c0), c3);
  EXPECT_TRUE(sheet->pegbarHasChildren(c3));
  // A descendant refuses: no change, no record.
  link(3, 8, 0, 30);
  // Column 0 already hangs from column 3, so the reverse link would close a loop; column 3 keeps
  // the table as its parent.
  EXPECT_EQ(sheet->getPegbarParent(c3), TPegbarId::TableId);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(sheet->getPegbarParent(c0), TPegbarId::TableId);
  // The one undo above took back the first link; nothing more on the stack means the refused link
  // was not recorded.
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(sheet->getPegbarParent(c0), c3);
  // Back on its own header: the table. Onto the camera strip: the camera.
  link(0, 8, 0, 30);
  EXPECT_EQ(sheet->getPegbarParent(c0), TPegbarId::TableId);
  link(1, 8, -1, 10);
  EXPECT_EQ(sheet->getPegbarParent(c1), TPegbarId::CameraId);
  // The camera on its own strip: no parent; left of the strip: nothing.
  header->leftButtonDown(event(at(-1, 5, 5)));
  header->leftButtonUp(event(at(-1, 20, 40)));
  EXPECT_EQ(sheet->getPegbarParent(TPegbarId::CameraId), TPegbarId::NoneId);
  TUndoManager::manager()->reset();
  header->leftButtonDown(event(at(1, 8, 5)));
  // Adding the scroll position keeps the release left of the camera strip however far the sheet is
  // scrolled.
  header->leftButtonUp(event(TPoint(-120, 40) + header->getScrollPosition()));
  EXPECT_EQ(sheet->getPegbarParent(c1), TPegbarId::CameraId);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(ColumnHeaders, MaskChoiceIsUndoableAndSameChoiceAddsNothing) {
  MaskChooserPopup *popup = MaskChooserPopup::instance();
  popup->setColumn(1);
  popup->choose("W_Mask");
  EXPECT_EQ(sheet->getColumnStatus(1), TXshColumn::MaskMode);
  // Choosing the mode already set must add no record, so one undo returns the status to 0 and the
  // next finds nothing.
  popup->choose("W_Mask");
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(sheet->getColumnStatus(1), 0);
  EXPECT_FALSE(TUndoManager::manager()->undo());
  // Masks the column again, so that choosing W_Normal has something to change.
  TUndoManager::manager()->redo();
  popup->choose("W_Normal");
  EXPECT_EQ(sheet->getColumnStatus(1), 0);
}

TEST_F(ColumnHeaders, MovementMenuOpensOneRowHigherPerType) {
  // Two types apart make 40 pixels, so 20 for each type.
  EXPECT_EQ(header->movementMenuPoint(1, 0).y - header->movementMenuPoint(1, 2).y, 40);
  EXPECT_EQ(header->movementMenuPoint(1, 0).x - header->movementMenuPoint(0, 0).x, 60);
  // The camera's menu opens 90 pixels left of column 1's, which is 30 left of column 0's.
  EXPECT_EQ(header->movementMenuPoint(-1, 0).x + 90, header->movementMenuPoint(1, 0).x);
  ChangeMovementTypeAction(TPegbarId::getColumnId(1), 2).execute();
  EXPECT_EQ(sheet->getMovementType(TPegbarId::getColumnId(1)), 2);
  // A movement type other than 0 also switches the application to spline mode, and type 0 brings
  // back cell mode.
  EXPECT_TRUE(app->isSplineMode());
  ChangeMovementTypeAction(TPegbarId::getColumnId(1), 0).execute();
  EXPECT_TRUE(app->isCellMode());
}

// Much of this test has no expectation: the calls that refresh the image, scrollbars and headers
// need only return after the level or sound column has gone from its usual index.
TEST_F(ColumnHeaders, FixedSlotsCanBeDeletedAndMovedWithoutCrashing) {
  for (int c : {0, 1, 2}) {
    SCOPED_TRACE(c);
    clickHeader(c, 30, 40);
    // The command works on the selection made by the click before it, so that click must come
    // first.
    TGuiCommand::execute("MI_Clear");
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    app->getCurrentImage();
    // Restores the deleted column, so each round starts again from A B S C.
    TUndoManager::manager()->undo();
    EXPECT_EQ(layout(), "A B S C");
  }
  // Moves the sound column to the front by its badge row, which puts A at index 1, where B was.
  header->leftButtonDown(event(at(2, 30, 75)));
  header->leftButtonDrag(event(at(0, 30, 75)));
  header->leftButtonUp(event(at(0, 30, 75)));
  EXPECT_EQ(layout(), "S A B C");
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
  app->getCurrentImage();
  while (sheet->getColumnCount()) sheet->removeColumn(0);
  app->updateCurrentImage();
  app->setCurrentRow(3);
  pane->getScrollManager()->updateScrollbars();
  // With no columns left, these clicks and the delete key fall on headers that have no column
  // behind them.
  clickHeader(0, 40, 77);
  clickHeader(1, 30, 40);
  header->keyDown(-22, 0, TPoint());
}

}  // namespace
