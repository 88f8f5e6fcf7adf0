/*
 * Exercises copying, cutting, pasting, restoring and shifting keyframes through a selection on the
 * application's current xsheet. Positions are (frame, column) pairs, and a copied payload stores
 * them as offsets from the top-left corner of what was copied, so a paste adds them to the corner
 * of the target selection. The fixture resets the shared scene before and after each test, so keys
 * set in one test do not reach the next.
 */
#include <gtest/gtest.h>

#include "tapplication.h"
#include "tpegbar.h"
#include "tpegbartree.h"
#include "txsheet.h"
#include "xshkeyframeselection.h"

namespace {

// Sets X alone and leaves the other channels at their defaults, so keys built here differ only by
// x.
PegbarKeyframe keyOf(double x) {
  PegbarKeyframe k;
  k.m_values[PegbarKeyframe::X] = x;
  return k;
}

// Looks the pegbar up in the current sheet on each call, so after a scene reset it answers from
// the new sheet. A negative column means the camera.
TPegbar *pegbarOf(int column) {
  return getCurrentXsheet()->getPegbar(column < 0 ? TPegbarId::CameraId
                                                  : TPegbarId::getColumnId(column));
}

class KeyframeClipboard : public ::testing::Test {
protected:
  void SetUp() override { TApplication::instance()->resetScene(); }
  void TearDown() override { TApplication::instance()->resetScene(); }
};

}  // namespace

TEST_F(KeyframeClipboard, CopyKeepsOffsetsFromTheTopLeftKey) {
  pegbarOf(2)->setKeyframe(4, keyOf(1));
  pegbarOf(3)->setKeyframe(7, keyOf(2));
  XshKeyFrameSelection selection;
  selection.select(4, 2);
  selection.select(7, 3);
  TDataP data = selection.copy();
  auto *keys = dynamic_cast<XshKeyFrameData *>(data.getPointer());
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->m_keyframes.size(), 2u);
  // Keys are ordered by frame, then column. With the corner at (4, 2), the key at (4, 2) becomes
  // (0, 0) and the one at (7, 3) becomes (3, 1).
  EXPECT_EQ(keys->m_keyframes.begin()->first, std::make_pair(0, 0));
  EXPECT_EQ(keys->m_keyframes.rbegin()->first, std::make_pair(3, 1));

  XshKeyFrameSelection target;
  // The target's corner is (10, 0), so the offsets land at (10, 0) and (13, 1). Position (12, 1)
  // is selected but receives nothing, which shows that a paste also clears selected keys it does
  // not overwrite.
  target.select(10, 0);
  target.select(12, 1);
  pegbarOf(1)->setKeyframe(12, keyOf(9));
  TDataP old = target.paste(data);
  EXPECT_EQ(pegbarOf(0)->getKeyframe(10), keyOf(1));
  EXPECT_EQ(pegbarOf(1)->getKeyframe(13), keyOf(2));
  EXPECT_FALSE(pegbarOf(1)->isKeyframe(12));  // the replaced key went into `old`
  // After a paste the selection is the landed keys, not the positions selected before.
  EXPECT_EQ(target.getPositions(), (std::set<std::pair<int, int>>{{10, 0}, {13, 1}}));
  ASSERT_TRUE(old);
  EXPECT_EQ(dynamic_cast<XshKeyFrameData *>(old.getPointer())->m_keyframes.size(), 1u);

  // Undo of the paste: the replaced keys come back where they were.
  target.restoreAt(old);
  EXPECT_EQ(pegbarOf(1)->getKeyframe(12), keyOf(9));
}

// The corner is the smallest frame and the smallest column taken separately: (2, 1) here, where no
// key lies. So (2, 5) becomes (0, 4) and (6, 1) becomes (4, 0).
TEST_F(KeyframeClipboard, TopLeftTakesFrameAndColumnApart) {
  pegbarOf(5)->setKeyframe(2, keyOf(1));
  pegbarOf(1)->setKeyframe(6, keyOf(2));
  XshKeyFrameSelection selection;
  selection.select(2, 5);
  selection.select(6, 1);
  // Holds the payload while the raw pointer taken from it below is in use.
  TDataP held = selection.copy();
  auto *keys = dynamic_cast<XshKeyFrameData *>(held.getPointer());
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->m_keyframes.count({0, 4}), 1u);
  EXPECT_EQ(keys->m_keyframes.count({4, 0}), 1u);
}

TEST_F(KeyframeClipboard, CutEmptyPayloadsAndOtherKinds) {
  XshKeyFrameSelection selection;
  // With nothing selected the result is null; a selected position without a key gives a payload
  // that exists but is empty.
  EXPECT_FALSE(selection.copy());
  EXPECT_FALSE(selection.cut());
  selection.select(3, 0);
  TDataP empty = selection.copy();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(dynamic_cast<XshKeyFrameData *>(empty.getPointer())->m_keyframes.empty());

  pegbarOf(0)->setKeyframe(3, keyOf(5));
  TDataP cut = selection.cut();
  EXPECT_FALSE(pegbarOf(0)->isKeyframe(3));
  EXPECT_TRUE(selection.isEmpty());

  // The cut emptied the selection, so the position is selected again before pasting.
  selection.select(3, 0);
  EXPECT_FALSE(selection.paste(TDataP(new TTextData(L"text"))));
  selection.paste(empty);  // removes the selected keys, selects nothing
  EXPECT_TRUE(selection.isEmpty());

  // The camera is column -1.
  pegbarOf(-1)->setKeyframe(1, keyOf(7));
  XshKeyFrameSelection camera;
  camera.select(1, -1);
  TDataP data = camera.copy();
  XshKeyFrameSelection there;
  there.select(5, -1);
  there.paste(data);
  EXPECT_EQ(pegbarOf(-1)->getKeyframe(5), keyOf(7));
  EXPECT_TRUE(XshKeyFrameSelection::isKeyFrameData(data));
}

TEST_F(KeyframeClipboard, ShiftMovesAllOrNothing) {
  pegbarOf(0)->setKeyframe(2, keyOf(1));
  pegbarOf(1)->setKeyframe(2, keyOf(1));
  pegbarOf(1)->setKeyframe(4, keyOf(1));
  XshKeyFrameSelection selection;
  selection.select(2, 0);
  selection.select(2, 1);
  EXPECT_FALSE(selection.shiftKeyframes(0));
  // Column 0 could move to frame 4, but the blocked column 1 holds back the whole shift.
  EXPECT_FALSE(selection.shiftKeyframes(2));  // column 1 has a key at 4
  EXPECT_TRUE(pegbarOf(0)->isKeyframe(2));
  EXPECT_TRUE(selection.isSelected(2, 0));
  EXPECT_TRUE(selection.shiftKeyframes(1));
  EXPECT_TRUE(pegbarOf(0)->isKeyframe(3));
  EXPECT_TRUE(pegbarOf(1)->isKeyframe(3));
  // The selection moves along with its keys, from frame 2 to 3.
  EXPECT_EQ(selection.getFirstFrame(), 3);
}

TEST_F(KeyframeClipboard, PayloadsOutliveTheirSheet) {
  XshKeyFrameSelection selection;
  pegbarOf(0)->setKeyframe(0, keyOf(3));
  selection.select(0, 0);
  TDataP data = selection.copy();
  TApplication::instance()->resetScene();  // the source sheet is gone from the scene
  // pasteAt takes its sheet from the payload, not from the application.
  dynamic_cast<XshKeyFrameData *>(data.getPointer())->pasteAt(4, 0);
  EXPECT_FALSE(pegbarOf(0)->isKeyframe(4));  // pasted into the old sheet, not the new one
}

TEST_F(KeyframeClipboard, SelectingKeysOfMissingPegbarsMakesNoPegbar) {
  TXsheet *sheet = getCurrentXsheet();
  // Counts through the tree instead of pegbarOf, so the check itself asks for no pegbar.
  int count = sheet->getPegbarTree()->getPegbarCount();
  XshKeyFrameSelection selection;
  selection.select(3, 4);
  selection.select(5, 6);
  TDataP data = selection.copy();
  auto *keys = dynamic_cast<XshKeyFrameData *>(data.getPointer());
  EXPECT_TRUE(!keys || keys->m_keyframes.empty());
  EXPECT_FALSE(selection.shiftKeyframes(2));
  selection.cut();
  EXPECT_EQ(sheet->getPegbarTree()->getPegbarCount(), count);
}
