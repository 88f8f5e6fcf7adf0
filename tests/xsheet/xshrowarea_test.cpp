// The frame numbers: play-range drags, current-frame drags, onion marks,
// the marker menu and the keys.
#include "onionskinmask.h"
#include "sceneproperties.h"
#include "xshtestutil.h"

namespace {

using namespace xshtest;

class FrameNumbers : public Fixture {
protected:
  SceneProperties *props() { return app->getScene().getProperties(); }
  std::string range() {
    int r0, r1;
    props()->getPlayRange(r0, r1);
    return std::to_string(r0) + "," + std::to_string(r1) + (props()->getPlayRangeFlag() ? " on" : " off");
  }
  // A widget point of the area on a row.
  TPoint rowPoint(int row, int x) const { return TPoint(x, rows->getLy() - 12 * row - 6) + rows->getScrollPosition(); }
  void press(int row, int x) { rows->leftButtonDown(event(rowPoint(row, x))); }
  void drag(int row, int x) { rows->leftButtonDrag(event(rowPoint(row, x))); }
  void release(int row, int x) { rows->leftButtonUp(event(rowPoint(row, x))); }
};

TEST(PlayRangeSteps, TheMarkersNeverMeetAndSwapWhenPassed) {
  int r0 = 2, r1 = 8;
  bool start = true;
  std::string log;
  for (int b : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}) {
    PlayRangeModifier::step(b, r0, r1, start);
    log += std::to_string(r0) + "," + std::to_string(r1) + " ";
  }
  EXPECT_EQ(log,
            "3,8 4,8 5,8 6,8 7,8 7,8 7,9 7,10 7,11 7,12 7,11 7,10 7,9 7,8 7,8 6,8 5,8 4,8 3,8 ");
  EXPECT_TRUE(start);
}

TEST_F(FrameNumbers, DraggingTheStartMarkerIsOneUndoStep) {
  props()->setPlayRange(2, 8);
  props()->setPlayRangeFlag(false);
  press(2, 16);
  EXPECT_EQ(range(), "2,8 on");
  for (int r = 3; r <= 12; ++r) drag(r, 16);
  EXPECT_EQ(range(), "7,12 on");
  release(12, 16);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(range(), "2,8 off");
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(range(), "7,12 on");
}

TEST_F(FrameNumbers, ClickingAMarkerTogglesThePlayRange) {
  props()->setPlayRange(1, 5);
  props()->setPlayRangeFlag(false);
  press(5, 16);
  release(5, 16);
  EXPECT_EQ(range(), "1,5 on");
  press(5, 16);
  release(5, 16);
  EXPECT_EQ(range(), "1,5 off");
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(range(), "1,5 on");
  // Beyond x 26 the number cell moves the current frame instead.
  press(1, 30);
  release(1, 30);
  EXPECT_EQ(app->getCurrentRow(), 1);
  EXPECT_EQ(range(), "1,5 on");
}

TEST_F(FrameNumbers, CurrentFrameFollowsTheDragAndAutopanning) {
  press(0, 20);
  for (int r = 1; r <= 4; ++r) drag(r, 20);
  EXPECT_EQ(app->getCurrentRow(), 4);
  // Beyond the bottom edge the area autopans; each step drags the tool.
  drag(4, 20);
  rows->leftButtonDrag(event(TPoint(20, -30)));
  EXPECT_TRUE(rows->isAutopanning());
  rows->autopanTick(TPoint(20, -30), 1000);
  EXPECT_GT(rows->getScrollPosition().y, 0);
  EXPECT_EQ(pane->getCellArea()->getScrollPosition().y, rows->getScrollPosition().y);
  int row = app->getCurrentRow();
  EXPECT_GT(row, 4);
  rows->leftButtonUp(event(TPoint(20, -30)));
  EXPECT_FALSE(rows->isAutopanning());
  // Above the top the frame stops at row 0.
  pane->getScrollManager()->scrollTo(TPoint(0, 0));
  press(2, 20);
  rows->leftButtonDrag(event(TPoint(20, rows->getLy() + 40)));
  rows->autopanTick(TPoint(20, rows->getLy() + 40), 1000);
  rows->leftButtonUp(event(TPoint(20, rows->getLy() + 40)));
  EXPECT_EQ(app->getCurrentRow(), 0);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(FrameNumbers, OnionMarksFromTheStrip) {
  app->setCurrentRow(5);
  // A click on the current row's strip switches onion skin on.
  press(5, 3);
  release(5, 3);
  const OnionSkinMask &mask = app->getOnionSkinMask(false);
  EXPECT_TRUE(mask.isEnabled());
  // A relative mark at row 7 and a fixed one dragged over rows 10..11.
  press(7, 3);
  release(7, 3);
  press(10, 9);
  drag(11, 9);
  release(11, 9);
  EXPECT_TRUE(mask.isRelativeOffset(2));
  EXPECT_TRUE(mask.isFixedFrame(10));
  EXPECT_TRUE(mask.isFixedFrame(11));
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_EQ(rows->helpKey(rowPoint(5, 3)), "W_OnionSkin_Toggle");
  EXPECT_EQ(rows->helpKey(rowPoint(8, 9)), "W_OnionSkin_FixedToggle");
  EXPECT_EQ(rows->helpKey(rowPoint(8, 3)), "W_OnionSkin_RelativeToggle");
  EXPECT_EQ(rows->helpKey(rowPoint(5, 20)), "W_OnionSkin_CurrentFrame");
  // Hover over the fixed strip shows a ghost mark, not on the current row.
  rows->mouseMove(event(rowPoint(8, 9)));
  EXPECT_EQ(rows->getHoverRow(), 8);
  rows->mouseMove(event(rowPoint(5, 9)));
  EXPECT_EQ(rows->getHoverRow(), -1);
  // Switched off: the strip has no tooltips but on the current row.
  press(5, 3);
  release(5, 3);
  EXPECT_FALSE(app->getOnionSkinMask(false).isEnabled());
  EXPECT_EQ(rows->helpKey(rowPoint(8, 9)), "");
  EXPECT_EQ(rows->getContextHelpReference(rowPoint(8, 9)), "W_Scene_Editor");
}

TEST_F(FrameNumbers, MarkerMenuAndKeys) {
  props()->setPlayRange(4, 6);
  props()->setPlayRangeFlag(false);
  V21ContextMenu stop(rows, 2);
  stop.setStopMarker();
  EXPECT_EQ(range(), "2,2 on");
  V21ContextMenu start(rows, 5);
  start.setStartMarker();
  EXPECT_EQ(range(), "5,5 on");
  EXPECT_EQ(rows->helpKey(rowPoint(5, 20)), "W_Play_StartMarker");
  app->setCurrentRow(3);
  rows->keyDown(21, 0, TPoint());
  EXPECT_EQ(app->getCurrentRow(), 4);
  rows->keyDown(20, 0, TPoint());
  rows->keyDown(20, 0, TPoint());
  EXPECT_EQ(app->getCurrentRow(), 2);
}

}  // namespace
