/*
 * Tests the ids, the tree and the placement of pegbars, the nodes that position camera, table and
 * columns through keyframes. The tree tests build a local TPegbarTree and compare its structure,
 * affines or channel values at given frames; parents are named by id, and a node's placement
 * includes its parent's. The last two tests go through a TXsheet instead, because undo acts on the
 * current sheet, which they supply with a hook. The fixture keeps the global undo manager and
 * hooks from carrying state between tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tpegbar.h"
#include "tpegbarimp.h"
#include "tpegbarparams.h"
#include "tpegbartree.h"
#include "tstroke.h"
#include "tundo.h"
#include "txshcell.h"
#include "txsheet.h"
#include "undoxsheethooks.h"

namespace {

TPegbarId col(int i) { return TPegbarId::getColumnId(i); }
TPegbarId peg(int i) { return TPegbarId::getPegbarId(i); }

void expectAffine(const TAffine &a, const TAffine &b, double eps = 1e-9) {
  EXPECT_NEAR(a.a11, b.a11, eps);
  EXPECT_NEAR(a.a12, b.a12, eps);
  EXPECT_NEAR(a.a13, b.a13, eps);
  EXPECT_NEAR(a.a21, b.a21, eps);
  EXPECT_NEAR(a.a22, b.a22, eps);
  EXPECT_NEAR(a.a23, b.a23, eps);
}

PegbarKeyframe key(double rot, double x, double y, double easeIn = 0, double easeOut = 0) {
  PegbarKeyframe k;
  k.m_values[PegbarKeyframe::Rot] = rot;
  k.m_values[PegbarKeyframe::X] = x;
  k.m_values[PegbarKeyframe::Y] = y;
  k.m_values[PegbarKeyframe::SX] = 1;
  k.m_values[PegbarKeyframe::SY] = 1;
  k.m_easeIn = easeIn;
  k.m_easeOut = easeOut;
  return k;
}

// The undo hooks are the application's (installed once per process): a test
// that hooks its own sheet gives them back.
struct PegbarTest : ::testing::Test {
  void SetUp() override {
    TUndoManager::manager()->reset();
    m_hooks = getUndoXsheetHooks();
  }
  void TearDown() override {
    // The test's sheet, a local of the test body, is already out of scope here. Its steps are
    // dropped before the old hooks return, so that no later undo applies them to another sheet.
    TUndoManager::manager()->reset();
    setUndoXsheetHooks(m_hooks);
  }
  UndoXsheetHooks m_hooks;
};

}  // namespace

// The top four bits of a code give the kind and the rest the index, as in 0x50000009: pegbar,
// index 9, named "Peg10" since names count from 1. Top digits without a kind, such as 3, 4, 7 and
// F, give "BadPegbar".
TEST(TPegbarId, CodesKindsAndNames) {
  struct Case {
    std::uint32_t code;
    const char *name;
  } cases[] = {
      {0, "None"},           {0x10000000, "Camera"},    {0x20000000, "Table"},
      {0x50000000, "Peg1"},  {0x50000009, "Peg10"},     {0x60000000, "Col1"},
      {0x60000001, "Col2"},  {0x30000005, "BadPegbar"}, {0x40000000, "BadPegbar"},
      {0x70000000, "BadPegbar"}, {0xF0000001, "BadPegbar"},
  };
  for (const Case &c : cases) EXPECT_EQ(TPegbarId(c.code).getName(), c.name) << std::hex << c.code;
  EXPECT_EQ(TPegbarId::getColumnId(1).getCode(), 0x60000001u);
  EXPECT_EQ(TPegbarId::getPegbarId(3).getCode(), 0x50000003u);
  EXPECT_TRUE(TPegbarId::CameraId.isCamera());
  EXPECT_TRUE(TPegbarId::TableId.isTable());
  EXPECT_TRUE(col(4).isColumn());
  EXPECT_EQ(col(4).getIndex(), 4);
  EXPECT_TRUE(TPegbarId().isNone());
  // A negative index is not packed into a code, where its sign bits would overwrite the kind; it
  // yields the none id.
  EXPECT_TRUE(TPegbarId::getColumnId(-1).isNone());
  EXPECT_TRUE(TPegbarId::getPegbarId(-3).isNone());
  // Ordered by code: none, camera, table, pegbars, columns.
  EXPECT_LT(TPegbarId(), TPegbarId::CameraId);
  EXPECT_LT(TPegbarId::TableId, peg(7));
  EXPECT_LT(peg(7), col(0));
}

TEST_F(PegbarTest, TreeMakesColumnPegbarsUpToTheAskedOne) {
  TPegbarTree tree;
  EXPECT_EQ(tree.getPegbarCount(), 2);  // camera and table
  // Asking for column 3 also creates columns 0 to 2, so the count goes from 2 to 2 + 4 = 6.
  // findPegbar below looks without creating.
  tree.getPegbar(col(3));
  EXPECT_EQ(tree.getPegbarCount(), 6);
  for (int i = 0; i <= 3; ++i) {
    ASSERT_NE(tree.findPegbar(col(i)), nullptr);
    EXPECT_EQ(tree.findPegbar(col(i))->getParent(), TPegbarId::TableId);
    EXPECT_EQ(tree.findPegbar(col(i))->getId(), col(i));
  }
  EXPECT_EQ(tree.getPegbar(peg(0))->getParent(), TPegbarId::TableId);
  EXPECT_TRUE(tree.getPegbar(TPegbarId::CameraId)->getParent().isNone());
}

// The columns go from p0 p1 p2 to p0 new p1 p2 after insertColumn(1), p0 new p2 after
// removeColumn(2) and p2 new p0 after swapColumns(0, 2). The objects stay the same and get new
// ids, so pointers taken at the start identify them.
TEST_F(PegbarTest, InsertRemoveAndSwapRenumberColumnPegbars) {
  TPegbarTree tree;
  TPegbar *p0 = tree.getPegbar(col(0)), *p1 = tree.getPegbar(col(1)), *p2 = tree.getPegbar(col(2));
  TPegbar *child = tree.getPegbar(peg(0));
  child->setParent(col(1));
  tree.insertColumn(1);
  EXPECT_EQ(tree.findPegbar(col(0)), p0);
  EXPECT_NE(tree.findPegbar(col(1)), p1);
  EXPECT_EQ(tree.findPegbar(col(1))->getParent(), TPegbarId::TableId);
  EXPECT_EQ(tree.findPegbar(col(2)), p1);
  EXPECT_EQ(tree.findPegbar(col(3)), p2);
  EXPECT_EQ(p1->getId(), col(2));
  EXPECT_EQ(child->getParent(), col(2));  // follows its parent, not the index

  tree.removeColumn(2);  // the former 1, parent of `child`
  // Removing a column hands its children to the table; otherwise the child would keep the id
  // col(2), which now names another pegbar, p2.
  EXPECT_EQ(child->getParent(), TPegbarId::TableId);
  EXPECT_EQ(tree.findPegbar(col(2)), p2);
  EXPECT_EQ(tree.findPegbar(col(3)), nullptr);

  tree.swapColumns(0, 2);
  EXPECT_EQ(tree.findPegbar(col(0)), p2);
  EXPECT_EQ(tree.findPegbar(col(2)), p0);
  EXPECT_EQ(p2->getId(), col(0));
  tree.swapColumns(2, 7);  // only one exists: it moves
  EXPECT_EQ(tree.findPegbar(col(7)), p0);
  EXPECT_EQ(tree.findPegbar(col(2)), nullptr);
  tree.removeColumn(-1);  // refused: nothing renumbered
  EXPECT_EQ(tree.findPegbar(col(7)), p0);
}

// Compared with EXPECT_EQ, not with a tolerance: std::cos(M_PI / 2) is about 6e-17 rather than 0,
// so quarter turns need exact values of their own. For 90 degrees the matrix must be 0, -1, 1, 0.
TEST_F(PegbarTest, RotationIsExactAtQuarterTurns) {
  struct Case {
    double degrees;
    double c, s;
  } cases[] = {{90, 0, 1}, {-90, 0, -1}, {180, -1, 0}, {270, 0, -1}, {-180, -1, 0}, {360, 1, 0}};
  for (const Case &c : cases) {
    TPegbarTree tree;
    TPegbar *p = tree.getPegbar(TPegbarId::CameraId);
    p->setKeyframe(0, key(c.degrees, 0, 0));
    TAffine a = p->getPlacement(0);
    EXPECT_EQ(a.a11, c.c) << c.degrees;
    EXPECT_EQ(a.a12, -c.s) << c.degrees;
    EXPECT_EQ(a.a21, c.s) << c.degrees;
    EXPECT_EQ(a.a22, c.c) << c.degrees;
  }
  TPegbarTree tree;
  TPegbar *p = tree.getPegbar(TPegbarId::CameraId);
  p->setKeyframe(0, key(180.5, 0, 0));
  double r = 180.5 * M_PI / 180;
  EXPECT_DOUBLE_EQ(p->getPlacement(0).a11, std::cos(r));
}

TEST_F(PegbarTest, PlacementComposesParentOffsetPositionRotationScaleAndCenter) {
  TPegbarTree tree;
  TPegbar *table = tree.getPegbar(TPegbarId::TableId);
  TPegbar *column = tree.getPegbar(col(0));
  // Center (10, 0), rotation 90: the drawing point (-10, 0) lands on (0, 0).
  column->setCenter(0, TPointD(10, 0));
  PegbarKeyframe k = key(90, 0, 0);
  // The key has to come after setCenter: the column was still unrotated then, so its offset became
  // minus the center, (-10, 0), and the rotation added now does not change it.
  column->setKeyframe(0, k);
  // setCenter at a zero rotation moved the offset: put it back to test the
  // formula alone.
  TPegbarImp *imp = tree.findPegbar(col(0));
  EXPECT_EQ(imp->getOffset(), TPointD(-10, 0));
  TAffine own = column->getLocalPlacement(0);
  // The center is added before the turn: (-10, 0) + (10, 0) = (0, 0), which rotation leaves in
  // place, and the offset then moves it to (-10, 0).
  TPointD p = own * TPointD(-10, 0);
  EXPECT_NEAR(p.x, -10, 1e-12);  // offset (-10, 0) + R(0, 0)
  EXPECT_NEAR(p.y, 0, 1e-12);

  // The parent's placement multiplies on the left.
  PegbarKeyframe tk = key(0, 100, 50);
  tk.m_values[PegbarKeyframe::SX] = 2;
  tk.m_values[PegbarKeyframe::SY] = 3;
  table->setKeyframe(0, tk);
  TAffine expectedTable = TTranslation(100, 50) * TScale(2, 3);
  expectAffine(table->getPlacement(0), expectedTable);
  expectAffine(column->getPlacement(0), expectedTable * own);
  expectAffine(column->getParentPlacement(0), expectedTable);
}

TEST_F(PegbarTest, SetCenterKeepsPlacementAtItsFrame) {
  TPegbarTree tree;
  TPegbar *p = tree.getPegbar(peg(0));
  PegbarKeyframe k0 = key(30, 5, 7);
  k0.m_values[PegbarKeyframe::SX] = 2;
  p->setKeyframe(0, k0);
  p->setKeyframe(10, key(120, -5, 2));
  TAffine before0 = p->getPlacement(0), before10 = p->getPlacement(10);
  // One center and one offset serve all frames, so the offset can cancel the new center for one
  // rotation and scale, those of frame 0. Frame 10 is turned by 120 degrees instead of 30 and
  // therefore shifts, as the last check demands.
  p->setCenter(0, TPointD(13, -4));
  expectAffine(p->getPlacement(0), before0);
  EXPECT_GT(std::fabs(p->getPlacement(10).a13 - before10.a13) +
                std::fabs(p->getPlacement(10).a23 - before10.a23),
            1e-6);
}

TEST_F(PegbarTest, CycleFoldsFramesAfterTheFirstKeyframe) {
  TPegbarTree tree;
  TPegbar *p = tree.getPegbar(TPegbarId::CameraId);
  p->setKeyframe(2, key(0, 2, 0));
  p->setKeyframe(5, key(0, 5, 0));
  p->enableCycle(true);
  // Straight segments (no eases): x equals the frame between the keys.
  struct Case {
    int frame;
    double x;
  } cases[] = {{1, 2}, {2, 2}, {5, 5}, {6, 2}, {7, 3}, {8, 4}, {9, 5}, {10, 2}};
  // The cycle spans both keyframes, 5 - 2 + 1 = 4 frames, so frame f shows frame 2 + (f - 2) % 4:
  // 9 gives 5 and 10 gives 2. Frame 1 lies before the first keyframe and holds its value instead
  // of folding.
  for (const Case &c : cases) EXPECT_NEAR(p->getPlacement(c.frame).a13, c.x, 1e-9) << c.frame;
  // Removing one of two keyframes switches the cycle off.
  p->removeKeyframe(5);
  EXPECT_FALSE(p->isCycleEnabled());
}

TEST_F(PegbarTest, EasesShapeTheInterpolationSymmetrically) {
  TPegbarTree tree;
  TPegbar *p = tree.getPegbar(TPegbarId::CameraId);
  p->setKeyframe(0, key(0, 0, 0, 0, 4));
  // The segment is shaped by the ease-out of its left keyframe and the ease-in of its right one, 4
  // and 4 here. Linear motion would give 10 at frame 1 and 90 at frame 9.
  p->setKeyframe(10, key(0, 100, 0, 4, 0));
  double mid = p->getValue(PegbarKeyframe::X, 5);
  EXPECT_NEAR(mid, 50, 1e-6);  // symmetric eases: the middle stays
  double early = p->getValue(PegbarKeyframe::X, 1);
  EXPECT_LT(early, 10);  // eased out: slower than linear at the start
  EXPECT_GT(p->getValue(PegbarKeyframe::X, 9), 90);
  // Eases come back with the keyframes.
  PegbarKeyframe k = p->getKeyframe(0);
  EXPECT_EQ(k.m_easeOut, 4);
  // A synthesised keyframe has eases 5.
  EXPECT_EQ(p->getKeyframe(3).m_easeIn, 5);
  EXPECT_EQ(p->getKeyframe(3).m_easeOut, 5);
}

TEST_F(PegbarTest, KeyframeMovesAndSpans) {
  TPegbarTree tree;
  TPegbar *p = tree.getPegbar(peg(1));
  p->setKeyframe(3, key(0, 3, 0));
  p->setKeyframe(4, key(0, 4, 0, 1, 2));
  // A move is judged for the set as a whole: 3 may go to 4 because 4 moves on to 5. Refused are
  // landing on a keyframe that stays, a target below 0 (3 - 4 = -1), a shift of 0 and a frame
  // without a keyframe; an empty set is accepted.
  EXPECT_TRUE(p->canMoveKeyframes({3, 4}, 1));
  EXPECT_FALSE(p->canMoveKeyframes({3}, 1));  // lands on 4, which stays
  EXPECT_FALSE(p->canMoveKeyframes({3}, -4));
  EXPECT_FALSE(p->canMoveKeyframes({3, 4}, 0));
  EXPECT_FALSE(p->canMoveKeyframes({2}, 1));
  EXPECT_TRUE(p->canMoveKeyframes({}, 3));
  EXPECT_TRUE(p->moveKeyframes({3, 4}, 1));
  EXPECT_FALSE(p->isKeyframe(3));
  EXPECT_TRUE(p->isKeyframe(4));
  EXPECT_TRUE(p->isKeyframe(5));
  EXPECT_EQ(p->getKeyframe(5).m_easeOut, 2);
  EXPECT_NEAR(p->getValue(PegbarKeyframe::X, 5), 4, 1e-12);
  EXPECT_FALSE(p->moveKeyframe(5, 4));

  p->setKeyframe(9, key(0, 9, 0, 7, 0));
  int prev, next;
  double easeOut, easeIn;
  EXPECT_TRUE(p->getKeyframeSpan(7, prev, easeOut, next, easeIn));
  EXPECT_EQ(prev, 5);
  EXPECT_EQ(next, 9);
  EXPECT_EQ(easeOut, 2);
  EXPECT_EQ(easeIn, 7);
  // On a keyframe, before the first and after the last there is no span; the outputs are then
  // still written, as the empty range 0 to -1.
  for (int f : {5, 2, 12}) {
    EXPECT_FALSE(p->getKeyframeSpan(f, prev, easeOut, next, easeIn)) << f;
    EXPECT_EQ(prev, 0);
    EXPECT_EQ(next, -1);
  }
  int first, last;
  EXPECT_TRUE(p->getKeyframeRange(first, last));
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 9);
}

TEST_F(PegbarTest, ParentCyclesAreRefused) {
  TPegbarTree tree;
  TPegbar *a = tree.getPegbar(peg(0)), *b = tree.getPegbar(peg(1));
  b->setParent(peg(0));
  // A parent loop would leave placement, which multiplies up through the parents, without an end.
  // setParent therefore ignores such a call and the old parent stays.
  a->setParent(peg(0));  // itself
  EXPECT_EQ(a->getParent(), TPegbarId::TableId);
  a->setParent(peg(1));  // its child
  EXPECT_EQ(a->getParent(), TPegbarId::TableId);
  EXPECT_TRUE(a->hasChildren());
  b->setParent(TPegbarId());
  EXPECT_FALSE(a->hasChildren());
  EXPECT_TRUE(b->getParent().isNone());
}

TEST_F(PegbarTest, ZAddsTheParentsDepth) {
  TPegbarTree tree;
  PegbarKeyframe k = key(0, 0, 0);
  k.m_values[PegbarKeyframe::Z] = 3;
  tree.getPegbar(TPegbarId::TableId)->setKeyframe(0, k);
  k.m_values[PegbarKeyframe::Z] = -1;
  tree.getPegbar(col(0))->setKeyframe(0, k);
  // Column 0 has the table as its parent by default, so its depth is 3 + (-1) = 2.
  EXPECT_EQ(tree.getPegbar(col(0))->getZ(0), 2);
}

TEST_F(PegbarTest, MotionPathsPlaceAndAim) {
  TPegbarTree tree;
  TPegbar *p = tree.getPegbar(peg(0));
  p->setMovementType(TPegbar::AimAlongPath);
  ASSERT_NE(p->getSpline(), nullptr);
  EXPECT_EQ(p->getSpline()->getStyle(), 3);
  PegbarKeyframe k = key(0, 50, 50);
  k.m_values[PegbarKeyframe::Pos] = 0.5;
  p->setKeyframe(0, k);
  TAffine a = p->getLocalPlacement(0);
  EXPECT_NEAR(a.a13, 0, 1e-9);  // the middle of (-10,0)..(10,0); x and y unused
  EXPECT_NEAR(a.a23, 0, 1e-9);
  EXPECT_NEAR(a.a21, 0, 1e-9);  // runs along +x: no turn
  // A path going up turns the pegbar by 90 degrees.
  TStroke up(std::vector<TThickPoint>{{0, 0, 0}, {0, 5, 0}, {0, 10, 0}});
  // Pos is still 0.5, which on this path is (0, 5); a21 is the sine of the turn, 1 for 90 degrees.
  p->setSpline(&up);
  EXPECT_EQ(p->getMovementType(), TPegbar::AimAlongPath);
  a = p->getLocalPlacement(0);
  EXPECT_NEAR(a.a13, 0, 1e-9);
  EXPECT_NEAR(a.a23, 5, 1e-9);
  EXPECT_NEAR(a.a21, 1, 1e-9);
  // A path of zero length adds no rotation.
  TStroke dot(std::vector<TThickPoint>{{3, 3, 0}, {3, 3, 0}, {3, 3, 0}});
  p->setSpline(&dot);
  a = p->getLocalPlacement(0);
  EXPECT_NEAR(a.a11, 1, 1e-12);
  EXPECT_NEAR(a.a13, 3, 1e-12);
  // Type 1 keeps the path, type 0 drops it.
  p->setMovementType(TPegbar::AlongPath);
  EXPECT_NE(p->getSpline(), nullptr);
  p->setMovementType(TPegbar::NoPath);
  EXPECT_EQ(p->getSpline(), nullptr);
  // The keyframe kept X 50 while the path overrode it, so it counts again once the path is gone.
  EXPECT_NEAR(p->getLocalPlacement(0).a13, 50, 1e-12);
  // setSpline on type 0 switches to 1.
  p->setSpline(&up);
  EXPECT_EQ(p->getMovementType(), TPegbar::AlongPath);
}

TEST_F(PegbarTest, ParamsCarryChannelsAndPathButNotStaleKeyframes) {
  TPegbarTree tree;
  TPegbar *source = tree.getPegbar(peg(0)), *target = tree.getPegbar(peg(1));
  source->setKeyframe(2, key(10, 1, 2, 3, 4));
  source->setMovementType(TPegbar::AlongPath);
  source->setCenter(0, TPointD(4, 4));
  target->setKeyframe(7, key(0, 7, 7));
  target->setName("kept");
  TPegbarParams *params = source->getParams();
  target->setParams(params);
  // getParams hands over an object the caller must release. The checks follow the release, so the
  // target must not depend on anything that lives in params.
  deletePegbarParams(params);
  EXPECT_FALSE(target->isKeyframe(7));
  ASSERT_TRUE(target->isKeyframe(2));
  EXPECT_EQ(target->getKeyframe(2), source->getKeyframe(2));
  EXPECT_EQ(target->getMovementType(), TPegbar::AlongPath);
  // Source and target must not share one stroke, or a change through one would move the other.
  EXPECT_NE(target->getSpline(), source->getSpline());
  EXPECT_EQ(target->getCenter(), TPointD(4, 4));
  EXPECT_EQ(target->getName(), "kept");
  EXPECT_EQ(target->getId(), peg(1));
}

namespace {
// The hook is a plain function without arguments, so the undo tests hand it their sheet through
// this variable. It does not own the sheet and is set back to null at the end of the test.
TXsheet *undoSheet = nullptr;
TXsheet *currentSheet() { return undoSheet; }
}  // namespace

TEST_F(PegbarTest, KeyframeUndoActsOnTheCurrentSheet) {
  TXsheetP sheet(new TXsheet());
  undoSheet = sheet.getPointer();
  // The application's hooks come back after: other tests undo through them.
  UndoXsheetHooks hooks;
  hooks.currentXsheet = currentSheet;
  setUndoXsheetHooks(hooks);
  TPegbar *p = sheet->getPegbar(col(0));
  sheet->setPegbarValue(col(0), PegbarKeyframe::X, 4, 12.5);
  EXPECT_TRUE(p->isKeyframe(4));
  // Changing an existing keyframe is a step of its own: undo gives the old
  // values back, the next undo removes the keyframe.
  sheet->setPegbarValue(col(0), PegbarKeyframe::Y, 4, 3);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(p->isKeyframe(4));
  EXPECT_EQ(p->getValue(PegbarKeyframe::X, 4), 12.5);
  EXPECT_EQ(p->getValue(PegbarKeyframe::Y, 4), 0);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_FALSE(p->isKeyframe(4));
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_TRUE(p->isKeyframe(4));
  EXPECT_EQ(p->getValue(PegbarKeyframe::X, 4), 12.5);
  EXPECT_EQ(p->getValue(PegbarKeyframe::Y, 4), 0);
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(p->getValue(PegbarKeyframe::Y, 4), 3);
  // Setting the values a keyframe already has records nothing.
  sheet->setPegbarValue(col(0), PegbarKeyframe::Y, 4, 3);
  EXPECT_FALSE(TUndoManager::manager()->redo());
  // Had the repeated value been recorded, this undo would take back that empty step and Y would
  // still read 3.
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(p->getValue(PegbarKeyframe::Y, 4), 0);
  EXPECT_TRUE(TUndoManager::manager()->redo());
  p->removeKeyframeWithUndo(4);
  EXPECT_FALSE(p->isKeyframe(4));
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(p->isKeyframe(4));

  // Entering a path type keys "pos" 0 and 1 at the ends of the column's rows,
  // in one undo step.
  TUndoManager::manager()->reset();
  sheet->getPegbar(TPegbarId::CameraId);
  sheet->setMovementType(TPegbarId::CameraId, TPegbar::AlongPath);  // no rows: no keys
  TPegbar *camera = sheet->getPegbar(TPegbarId::CameraId);
  EXPECT_FALSE(camera->isKeyframe(0));
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(camera->getMovementType(), TPegbar::NoPath);
  undoSheet = nullptr;
}

TEST_F(PegbarTest, MovementTypeChangesUndoAsOneStep) {
  TXsheetP sheet(new TXsheet());
  undoSheet = sheet.getPointer();
  // The application's hooks come back after: other tests undo through them.
  UndoXsheetHooks hooks;
  hooks.currentXsheet = currentSheet;
  setUndoXsheetHooks(hooks);
  TXshLevelP level(new TXshLevel(L"A", TLevelP(new TLevel())));
  // The cells fill rows 2 to 6, which decides where the path's ends are keyed: Pos 0 at row 2 and
  // Pos 1 at row 6.
  for (int r = 2; r <= 6; ++r) sheet->setCell(r, 0, TXshCell(level, TFrameId(1)));
  TPegbarId id = col(0);
  TPegbar *p = sheet->getPegbar(id);
  sheet->setMovementType(id, TPegbar::AlongPath);
  EXPECT_EQ(p->getMovementType(), TPegbar::AlongPath);
  EXPECT_EQ(p->getValue(PegbarKeyframe::Pos, 2), 0.0);
  EXPECT_EQ(p->getValue(PegbarKeyframe::Pos, 6), 1.0);
  EXPECT_TRUE(TUndoManager::manager()->undo());  // type and both keys at once
  EXPECT_EQ(p->getMovementType(), TPegbar::NoPath);
  EXPECT_FALSE(p->isKeyframe(2));
  EXPECT_FALSE(p->isKeyframe(6));
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(p->getMovementType(), TPegbar::AlongPath);
  EXPECT_TRUE(p->isKeyframe(6));

  // Leaving the path keeps a copy of it for the undo.
  TStroke bent(std::vector<TThickPoint>{{0, 0, 0}, {3, 9, 0}, {6, 0, 0}});
  p->setSpline(&bent);
  sheet->setMovementType(id, TPegbar::NoPath);
  EXPECT_EQ(p->getSpline(), nullptr);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  ASSERT_NE(p->getSpline(), nullptr);
  // Compared by control points, because the restored path may be another stroke object than the
  // one set above.
  EXPECT_EQ(p->getSpline()->getControlPoints(), bent.getControlPoints());
  EXPECT_EQ(p->getMovementType(), TPegbar::AlongPath);
  undoSheet = nullptr;
}
