// Building the stage of a row: placements, depth order, onion skins and
// masks, through a visitor that records what it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <list>

#include "stagetestutil.h"
#include "tundo.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"

using namespace stagetest;

namespace {

// Entries are compared one by one with an absolute tolerance, so a failure names the entry that is
// off and products of rotations may carry rounding error.
void expectSameAffine(const TAffine &a, const TAffine &b, double eps = 1e-9) {
  EXPECT_NEAR(a.a11, b.a11, eps);
  EXPECT_NEAR(a.a12, b.a12, eps);
  EXPECT_NEAR(a.a13, b.a13, eps);
  EXPECT_NEAR(a.a21, b.a21, eps);
  EXPECT_NEAR(a.a22, b.a22, eps);
  EXPECT_NEAR(a.a23, b.a23, eps);
}

// Fixture for tests that build a small sheet, walk it with the recorder and compare the trace of
// names. The undo manager is shared by the whole process, so it is reset after each test and hands
// nothing on to the next one.
struct StageBuilding : ::testing::Test {
  TXsheetP sheet = new TXsheet();
  Recorder rec;
  void TearDown() override { TUndoManager::manager()->reset(); }

  // One drawing at row 0 of column c, named.
  TImage *draw(int c, const std::string &name, int row = 0) {
    // The level goes into the fixture's list, which holds it until the test ends. The image is its
    // frame 1, and naming it with the recorder makes the trace show the name in its place.
    levels.emplace_back(std::wstring(name.begin(), name.end()));
    Level &l = levels.back();
    TImage *image = l.add(1, new TVectorImage());
    sheet->setCell(row, c, l.cell(1));
    rec.name(image, name);
    return image;
  }
  // Returns the whole recorded trace, so a test that walks again clears rec.trace first, and
  // rec.players too where it reads them by index. With current at -1 no column is the current one.
  std::string walk(int row = 0, int current = -1, const OnionSkinMask &mask = OnionSkinMask(),
                   bool is3D = false) {
    visitStage(rec, sheet.getPointer(), row, current, mask, is3D);
    return rec.trace;
  }
  // A list and not a vector: references from levels.back() have to stay valid while later calls
  // add more levels.
  std::list<Level> levels;
};

}  // namespace

TEST_F(StageBuilding, SheetWithoutColumnsVisitsNothing) {
  EXPECT_EQ(walk(), "");
  // A null sheet is accepted and gives the visitor nothing, as does the walk without onion skins
  // at a row of a sheet that has no columns.
  visitStage(rec, nullptr, 0, 1, OnionSkinMask(), false);
  visitStageNoOnionSkin(rec, sheet.getPointer(), 3);
  EXPECT_EQ(rec.trace, "");
}

TEST_F(StageBuilding, PlayersArePlacedThroughTheirPegbarChain) {
  draw(0, "a");
  draw(1, "b");
  const TPegbarId col0 = TPegbarId::getColumnId(0), peg = TPegbarId::getPegbarId(0);
  place(sheet.getPointer(), peg, 40, -10, 3, 2);
  place(sheet.getPointer(), col0, 5, 7, 4, 1, 90);
  sheet->setPegbarParent(col0, peg);
  // The camera at the origin, depth 0: the pegbar chain alone, scaled by
  // the depth 3 + 4 above the camera.
  ASSERT_EQ(walk(), "b a");  // column 1 has depth 0, column 0 depth 7
  // Players come in order of depth, so index 1 is column 0 and index 0 is column 1.
  const Stage::Player &a = rec.players[1];
  EXPECT_DOUBLE_EQ(a.m_z, 7);
  EXPECT_EQ(a.m_column, 0);
  EXPECT_FALSE(a.m_isCurrentColumn);
  EXPECT_TRUE(a.m_masks.empty());
  EXPECT_EQ(a.m_onionSkinDistance, 0);
  EXPECT_EQ(a.m_fade, 0);
  // The parent's move and scale are applied after the column's own: the column's point (0, 0) goes
  // to (5, 7), is doubled to (10, 14) and ends at (50, 4).
  const TAffine chain = TTranslation(40, -10) * TScale(2) * TTranslation(5, 7) * TRotation(90);
  expectSameAffine(sheet->getPlacement(col0, 0), chain);
  // Depth 7 under a camera at depth 0 enlarges by 1000 / (1000 - 7), about 1.007, on top of the
  // chain.
  expectSameAffine(a.m_placement, TScale(1 / (1 - 0.007)) * chain);
  expectSameAffine(rec.players[0].m_placement, TAffine());
}

// In the cases z is the column's height above the camera. Without 3D the scale is 1000 / (1000 -
// z), so 500 gives 2 and -1000 gives 0.5; 899 is still drawn at about 9.9 and 900 is dropped. With
// 3D there is neither scaling nor dropping.
TEST_F(StageBuilding, CameraDepthScalesAboutTheCameraAndCullsFarAbove) {
  struct Case {
    double z;
    bool is3D;
    bool drawn;
    double scale;
  } cases[] = {
      {0, false, true, 1},          {500, false, true, 2},
      {-1000, false, true, 0.5},    {899, false, true, 1 / 0.101},
      {900, false, false, 0},       {5000, false, false, 0},
      {900, true, true, 1},         {-1000, true, true, 1},
  };
  draw(0, "a");
  const TPointD camera(30, 20);
  for (const Case &c : cases) {
    rec.players.clear();
    rec.trace.clear();
    // The camera stands at depth 100 and the column at z + 100, so a result that used the column's
    // depth alone instead of the difference would fail.
    place(sheet.getPointer(), TPegbarId::CameraId, camera.x, camera.y, 100);
    place(sheet.getPointer(), TPegbarId::getColumnId(0), -8, 12, c.z + 100);
    walk(0, -1, OnionSkinMask(), c.is3D);
    ASSERT_EQ(rec.players.size(), c.drawn ? 1u : 0u) << c.z;
    if (!c.drawn) continue;
    const TPointD origin = TPointD(-8, 12);  // the column places (0, 0) here
    // Scaling keeps the camera's point fixed: at scale 2 the column's origin (-8, 12) is 38 left
    // of and 8 below the camera's (30, 20), and lands at (-46, 4).
    const TPointD expected = camera + c.scale * (origin - camera);
    const TPointD got = rec.players[0].m_placement * TPointD(0, 0);
    EXPECT_NEAR(got.x, expected.x, 1e-6) << c.z << " " << c.is3D;
    EXPECT_NEAR(got.y, expected.y, 1e-6) << c.z << " " << c.is3D;
    EXPECT_NEAR(rec.players[0].m_placement.getScale(), c.scale, 1e-9) << c.z;
    EXPECT_DOUBLE_EQ(rec.players[0].m_z, c.z + 100);
  }
}

TEST_F(StageBuilding, ChildSheetPlayersAreOffsetThroughTheChildCamera) {
  draw(0, "top");
  sheet->insertChildColumn(1);
  TXshChildColumn *child = sheet->getColumn(1)->getChildColumn();
  child->setOffset(2);
  TXsheet *inner = child->getXsheet();
  levels.emplace_back(L"inner");
  Level &l = levels.back();
  rec.name(l.add(1, new TVectorImage()), "inner");
  inner->setCell(1, 0, l.cell(1));
  place(sheet.getPointer(), TPegbarId::getColumnId(1), 0, 50, 20);
  place(inner, TPegbarId::CameraId, 100, 0, 10);
  place(inner, TPegbarId::getColumnId(0), 5, 0, 1);

  // Parent row 3 is child row 1.
  const TXshCell top = sheet->getCell(0, 0);
  sheet->setCell(3, 0, top);
  // The 3D walk leaves out the scaling by depth, so the placements below are plain products of the
  // moves.
  ASSERT_EQ(walk(3, 1, OnionSkinMask(), true), "top inner");
  const Stage::Player &p = rec.players[1];
  // The child's camera is undone between the two columns' placements: 5 - 100 + 0 gives x = -95,
  // and y is 50. Depth follows the same path, 1 - 10 + 20 = 11.
  expectSameAffine(p.m_placement, TTranslation(0, 50) * TTranslation(-100, 0) * TTranslation(5, 0));
  EXPECT_DOUBLE_EQ(p.m_z, 1 + (20 - 10));
  // A player from a child sheet carries the column of the outermost sheet, here 1, and not its
  // column 0 inside the child. That is also the column compared with the current one.
  EXPECT_EQ(p.m_column, 1);
  EXPECT_TRUE(p.m_isCurrentColumn);
  EXPECT_FALSE(rec.players[0].m_isCurrentColumn);

  // A row before the child's start reaches empty rows of the child sheet.
  rec.trace.clear();
  EXPECT_EQ(walk(0, 1), "top");

  // Nested one level deeper: placements and depths compose.
  inner->insertChildColumn(1);
  TXshChildColumn *grandChild = inner->getColumn(1)->getChildColumn();
  TXsheet *deepest = grandChild->getXsheet();
  levels.emplace_back(L"deep");
  Level &d = levels.back();
  rec.name(d.add(1, new TVectorImage()), "deep");
  deepest->setCell(1, 0, d.cell(1));
  place(inner, TPegbarId::getColumnId(1), 0, 0, 2, 2);
  rec.trace.clear();
  rec.players.clear();
  ASSERT_EQ(walk(3, -1, OnionSkinMask(), true), "top inner deep");
  expectSameAffine(rec.players[2].m_placement,
                   TTranslation(0, 50) * TTranslation(-100, 0) * TScale(2));
  // The child column's 20 less its camera's 10, plus the 2 of the nested column, gives 12. This is
  // above the 11 of "inner", which is why "deep" comes last.
  EXPECT_DOUBLE_EQ(rec.players[2].m_z, 10 + 2);
  EXPECT_EQ(rec.players[2].m_column, 1);
}

TEST_F(StageBuilding, DepthOrdersPlayersAndEqualDepthKeepsColumnOrder) {
  draw(0, "a");
  draw(1, "b");
  draw(2, "c");
  draw(3, "d");
  place(sheet.getPointer(), TPegbarId::getColumnId(0), 0, 0, 5);
  place(sheet.getPointer(), TPegbarId::getColumnId(2), 0, 0, -5);
  // The lowest depth comes first: c at -5, then b and d, both at 0 and in column order, then a at
  // 5.
  EXPECT_EQ(walk(), "c b d a");
}

TEST_F(StageBuilding, HiddenAndEmptyColumnsAddNothing) {
  draw(0, "a");
  draw(1, "b");
  sheet->insertEmptyColumn(1);  // b moves to column 2
  sheet->setColumnStatus(2, TXshColumn::Off);
  EXPECT_EQ(walk(), "a");
}

TEST_F(StageBuilding, OnionSkinsOfTheCurrentColumnComeBeforeItsCell) {
  levels.emplace_back(L"walk", 6);
  Level &l = levels.back();
  for (int f = 1; f <= 6; ++f) {
    sheet->setCell(f - 1, 0, l.cell(f));
    rec.name(l.image(f), "f" + std::to_string(f));
  }
  draw(1, "other", 2);
  OnionSkinMask mask;
  // Relative offsets count from the walked row while a fixed frame names a row itself. At row 2
  // they select rows 1, 3 and 0, which hold f2, f4 and f1.
  mask.toggleRelativeOffset(-1, true);
  mask.toggleRelativeOffset(1, true);
  mask.toggleFixedFrame(0, true);
  mask.enable(true);

  EXPECT_EQ(walk(2, 0, mask), "f1 f2 f4 f3 other");
  ASSERT_EQ(rec.players.size(), 5u);
  // A fixed frame's distance is also measured from the walked row: row 0 seen from row 2 is -2.
  // The skins come in row order and the current cell follows them with distance 0.
  const double distances[] = {-2, -1, 1, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rec.players[i].m_onionSkinDistance, distances[i]) << i;
    EXPECT_EQ(rec.players[i].m_isCurrentColumn, i < 4) << i;
    EXPECT_EQ(rec.players[i].m_column, i < 4 ? 0 : 1) << i;
  }

  // Another current column: no onion skins on column 0.
  rec.trace.clear();
  EXPECT_EQ(walk(2, 1, mask), "f3 other");  // rows 0, 1 and 3 of column 1 are empty
  // A disabled mask shows nothing more.
  mask.enable(false);
  rec.trace.clear();
  EXPECT_EQ(walk(2, 0, mask), "f3 other");
  // An empty current cell still gets its onion skins.
  mask.enable(true);
  sheet->clearCells(2, 0, 1);
  rec.trace.clear();
  EXPECT_EQ(walk(2, 0, mask), "f1 f2 f4 other");
}

// In the trace, brackets enclose the players that make up a mask, "+" starts clipping by it and
// "-" ends it. Consecutive masks join on the next column that is no mask. If that column is hidden
// or empty the mask is used up without being drawn, and a mask with no column after it leaves no
// trace.
TEST_F(StageBuilding, MasksClipTheNextDrawnColumnSlot) {
  // Column kinds: M mask, D drawing, H hidden drawing, E empty level column.
  struct Case {
    const char *columns;
    const char *trace;
  } cases[] = {
      {"MDD", "[ c0 ] + c1 - c2"},
      {"MMDD", "[ c0 ] + [ c1 ] + c2 - - c3"},
      {"MHD", "c2"},
      {"MED", "c2"},
      {"DM", "c0"},
      {"MDMD", "[ c0 ] + c1 - [ c2 ] + c3 -"},
  };
  for (const Case &c : cases) {
    // Each case needs a fresh sheet and recorder, or columns, names and trace of the case before
    // would be mixed in.
    sheet = new TXsheet();
    rec = Recorder();
    const std::string columns = c.columns;
    for (int i = 0; i < int(columns.size()); ++i) {
      if (columns[i] == 'E') {
        sheet->insertEmptyColumn(i);
        continue;
      }
      draw(i, "c" + std::to_string(i));
      if (columns[i] == 'M') sheet->setColumnStatus(i, TXshColumn::MaskMode);
      if (columns[i] == 'H') sheet->setColumnStatus(i, TXshColumn::Off);
    }
    EXPECT_EQ(walk(), c.trace) << c.columns;
    for (const Stage::Player &p : rec.players)
      if (columns[p.m_column] == 'M') {
        // Mask players carry no masks themselves, even the second of two in a row: in "MMDD" both
        // clip c2, but c0 does not clip c1.
        EXPECT_TRUE(p.m_masks.empty()) << c.columns;
      }
  }
}

TEST_F(StageBuilding, MaskPlayersAreDrawnAgainWhenTheMaskReopens) {
  // A mask over a child sheet of two columns, with a drawing whose depth
  // lies between them.
  draw(0, "mask");
  sheet->setColumnStatus(0, TXshColumn::MaskMode);
  sheet->insertChildColumn(1);
  TXsheet *inner = sheet->getColumn(1)->getChildColumn()->getXsheet();
  levels.emplace_back(L"inner", 2);
  Level &l = levels.back();
  inner->setCell(0, 0, l.cell(1));
  inner->setCell(0, 1, l.cell(2));
  rec.name(l.image(1), "low");
  rec.name(l.image(2), "high");
  place(inner, TPegbarId::getColumnId(1), 0, 0, 10);
  draw(2, "middle");
  place(sheet.getPointer(), TPegbarId::getColumnId(2), 0, 0, 5);
  // The mask belongs to the child sheet's column, so "middle" at depth 5, between "low" at 0 and
  // "high" at 10, has to be drawn unclipped. The mask is closed before it and built again after
  // it.
  EXPECT_EQ(walk(), "[ mask ] + low - middle [ mask ] + high -");
}

TEST_F(StageBuilding, MasksOfAChildSheetStackOnThoseInForce) {
  draw(0, "outer");
  sheet->setColumnStatus(0, TXshColumn::MaskMode);
  sheet->insertChildColumn(1);
  TXsheet *inner = sheet->getColumn(1)->getChildColumn()->getXsheet();
  levels.emplace_back(L"inner", 3);
  Level &l = levels.back();
  for (int c = 0; c < 3; ++c) {
    inner->setCell(0, c, l.cell(c + 1));
  }
  inner->setColumnStatus(0, TXshColumn::MaskMode);
  rec.name(l.image(1), "innerMask");
  rec.name(l.image(2), "clipped");
  rec.name(l.image(3), "free");
  EXPECT_EQ(walk(), "[ outer ] + [ innerMask ] + clipped - free -");
  ASSERT_EQ(rec.players.size(), 4u);
  // The numbers are mask indices in the order of opening: 0 is the outer mask, 1 the inner one.
  // The inner mask ends after "clipped", so "free" keeps just the outer one.
  EXPECT_EQ(rec.players[2].m_masks, (std::vector<int>{0, 1}));
  EXPECT_EQ(rec.players[3].m_masks, (std::vector<int>{0}));
}

// Offsets are added to the frame's number and drop its letter: from 3a, -1 gives frame 2, not the
// neighbouring frame 3, and +3 gives frame 6, which the level lacks.
TEST(StageLevelFrame, EditedFrameComesLastWithItsOnionSkins) {
  Level l(L"walk", 5);
  l.level->setFrame(TFrameId(3, 'a'), new TVectorImage());
  Recorder rec;
  for (int f = 1; f <= 5; ++f) rec.name(l.image(f), "f" + std::to_string(f));
  rec.name(l.level->frame(TFrameId(3, 'a')).getPointer(), "f3a");

  OnionSkinMask mask;
  mask.toggleRelativeOffset(-1, true);
  mask.toggleRelativeOffset(3, true);
  mask.enable(true);
  visitLevelFrame(rec, l.xl.getPointer(), TFrameId(3, 'a'), mask);
  // Frame 6 is missing: a player without image.
  EXPECT_EQ(rec.trace, "f2 null f3a");
  ASSERT_EQ(rec.players.size(), 3u);
  EXPECT_EQ(rec.players[0].m_onionSkinDistance, -1);
  EXPECT_EQ(rec.players[1].m_onionSkinDistance, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.players[i].m_isCurrentColumn, i == 2);
    // A level's frame is shown without a sheet, hence column -1 and an identity placement; the
    // edited frame alone is marked as current.
    EXPECT_EQ(rec.players[i].m_column, -1);
    EXPECT_TRUE(rec.players[i].m_placement.isIdentity());
  }

  mask.enable(false);
  // A new recorder has lost the names given before, so the frame expected in the trace is named
  // again.
  rec = Recorder();
  rec.name(l.image(4), "f4");
  visitLevelFrame(rec, l.xl.getPointer(), TFrameId(4), mask);
  EXPECT_EQ(rec.trace, "f4");
}

TEST(StagePlayer, DefaultsAndOnionSkinFade) {
  Stage::Player p;
  EXPECT_TRUE(p.m_masks.empty());
  EXPECT_EQ(p.m_image, nullptr);
  EXPECT_TRUE(p.m_placement.isIdentity());
  EXPECT_EQ(p.m_column, -1);
  EXPECT_FALSE(p.m_isCurrentColumn);
  struct Case {
    double distance, fade;
  } cases[] = {{0, 0.5}, {1, 0.5 + 0.45 * (1 - 1 / 1.15)}, {10, 0.77}, {-10, 0.77}, {1e9, 0.95}};
  for (const Case &c : cases) EXPECT_NEAR(Stage::Player::onionSkinFade(c.distance), c.fade, 1e-6);
  EXPECT_NEAR(Stage::Player::onionSkinFade(1), 0.559, 0.001);
  // The call without an argument takes the distance from the player's own field.
  p.m_onionSkinDistance = 10;
  EXPECT_NEAR(p.onionSkinFade(), 0.77, 1e-12);
}
