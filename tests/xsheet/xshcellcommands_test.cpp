// Clone Level, Set Keyframes and Insert of the cell selection, and the
// paste of film-strip frames and of strokes into the cells, with undo and
// redo.
#include <filesystem>
#include <set>
#include <tuple>

#include "imagedata.h"
#include "imagesset.h"
#include "sceneproperties.h"
#include "testpaths.h"
#include "tguicommand.h"
#include "tistream.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "traster.h"
#include "trasterimage.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "xshcellselection.h"
#include "xshkeyframeselection.h"
#include "xshtestutil.h"

namespace {

using namespace xshtest;

// A drawing of two strokes, or of four crossing lines around a square
// whose regions have been found.
TVectorImageP drawing(bool square = false) {
  TVectorImageP image(new TVectorImage());
  if (!square) {
    image->addStroke(new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {5, 5, 1}, {10, 0, 1}}), false);
    image->addStroke(new TStroke(std::vector<TThickPoint>{{0, 9, 1}, {5, 9, 1}, {10, 9, 1}}), false);
    return image;
  }
  image->addStroke(new TStroke(std::vector<TThickPoint>{{-5, 0, 1}, {10, 0, 1}, {25, 0, 1}}), false);
  image->addStroke(new TStroke(std::vector<TThickPoint>{{-5, 20, 1}, {10, 20, 1}, {25, 20, 1}}), false);
  image->addStroke(new TStroke(std::vector<TThickPoint>{{0, -5, 1}, {0, 10, 1}, {0, 25, 1}}), false);
  image->addStroke(new TStroke(std::vector<TThickPoint>{{20, -5, 1}, {20, 10, 1}, {20, 25, 1}}), false);
  image->findRegions();
  return image;
}

class CellCommands : public Fixture {
protected:
  void SetUp() override {
    Fixture::SetUp();
    cells = pane->getCellArea();
    b = TXshLevelP(sheet->getCell(0, 1).getLevel());
    for (int f = 1; f <= 3; ++f) b->getLevel()->setFrame(TFrameId(f), TImageP(drawing().getPointer()));
    TUndoManager::manager()->reset();
  }
  void setColumn(int c, const std::vector<TXshCell> &column) {
    sheet->clearCells(0, c, 20);
    for (size_t r = 0; r < column.size(); ++r) sheet->setCell(int(r), c, column[r]);
    TUndoManager::manager()->reset();
  }
  TXshCell cellOf(int f) { return TXshCell(b, TFrameId(f)); }
  void select(int r0, int c0, int r1, int c1) {
    XshCellSelection &s = cells->getCellSelection();
    s.selectCells(r0, c0, r1, c1);
    if (r1 < r0) s.selectNone();
    TSelection::makeCurrent(&s);
  }
  std::tuple<int, int, int, int> selection() {
    int r0, c0, r1, c1;
    cells->getCellSelection().getSelectedCells(r0, c0, r1, c1);
    return {r0, c0, r1, c1};
  }
  // Level names and frames of rows 0..n-1, "." for an empty cell:
  // "B1 B1 B2 . C1".
  std::string column(int c, int n = 8) {
    std::string s;
    for (int r = 0; r < n; ++r) {
      const TXshCell &cell = sheet->getCell(r, c);
      std::string item = ".";
      if (!cell.isEmpty()) {
        std::wstring name = cell.getLevel()->getName();
        item = std::string(name.begin(), name.end()) + std::to_string(cell.getFrameId().getNumber());
      }
      s += (r ? " " : "") + item;
    }
    while (s.size() >= 2 && s.compare(s.size() - 2, 2, " .") == 0) s.resize(s.size() - 2);
    return s;
  }
  bool inLevelSet(TXshLevel *level) {
    LevelSet *set = app->getScene().getLevelSet();
    for (int i = 0; i < set->getLevelCount(); ++i)
      if (set->getLevel(i) == level) return true;
    return false;
  }
  int levelCount() { return app->getScene().getLevelSet()->getLevelCount(); }

  TXshCellViewer22 *cells = nullptr;
  TXshLevelP b;
};

TEST_F(CellCommands, CloneLevelGivesEachDrawingItsOwnFrame) {
  // A raster level beside the vector one.
  TXshLevel *r = app->getScene().getLevelSet()->createLevelNamed(L"R", TLevelP(new TLevel()));
  r->setRaster(true);
  TRaster32P raster(4, 4);
  r->getLevel()->setFrame(TFrameId(1), TImageP(new TRasterImage(TRasterP(raster.getPointer()))));
  setColumn(1, {cellOf(1), cellOf(1), cellOf(2), TXshCell(TXshLevelP(r), TFrameId(1)), TXshCell(), cellOf(3)});
  int before = levelCount();
  select(0, 1, 4, 1);
  TGuiCommand::execute("MI_CloneLevel");
  TXshLevel *clone = sheet->getCell(0, 1).getLevel();
  ASSERT_NE(clone, b.getPointer());
  std::wstring wname = clone->getName();
  std::string n(wname.begin(), wname.end());
  EXPECT_EQ(column(1), n + "1 " + n + "2 " + n + "3 R1 . B3");
  EXPECT_EQ(clone->getLevel()->getFrameIds(), (std::vector<TFrameId>{TFrameId(1), TFrameId(2), TFrameId(3)}));
  EXPECT_EQ(levelCount(), before + 1);
  // Rows 0 and 1 showed one drawing: now two equal copies, neither the
  // original.
  TVectorImageP f1(clone->getLevel()->frame(TFrameId(1))), f2(clone->getLevel()->frame(TFrameId(2)));
  ASSERT_TRUE(f1 && f2);
  EXPECT_NE(f1.getPointer(), f2.getPointer());
  EXPECT_NE(f1.getPointer(), TVectorImageP(b->getLevel()->frame(TFrameId(1))).getPointer());
  EXPECT_EQ(f1->getStrokeCount(), 2);
  EXPECT_EQ(f2->getStrokeCount(), 2);
  EXPECT_EQ(selection(), std::make_tuple(0, 1, 4, 1));

  TXshLevelP held(clone);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(column(1), "B1 B1 B2 R1 . B3");
  EXPECT_FALSE(inLevelSet(clone));
  EXPECT_EQ(levelCount(), before);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(column(1), n + "1 " + n + "2 " + n + "3 R1 . B3");
  EXPECT_TRUE(inLevelSet(clone));
}

TEST_F(CellCommands, CloneLevelMakesOneLevelPerColumnAndNothingWithoutDrawings) {
  setColumn(1, {cellOf(1), cellOf(2)});
  sheet->setCell(0, 3, cellOf(2));
  sheet->setCell(1, 3, cellOf(2));
  TUndoManager::manager()->reset();
  int before = levelCount();
  select(0, 1, 1, 3);  // the sound column in the middle stays as it is
  TGuiCommand::execute("MI_CloneLevel");
  EXPECT_EQ(levelCount(), before + 2);
  TXshLevel *l1 = sheet->getCell(0, 1).getLevel(), *l3 = sheet->getCell(0, 3).getLevel();
  EXPECT_NE(l1, l3);
  EXPECT_EQ(sheet->getCell(1, 1).getLevel(), l1);
  EXPECT_EQ(sheet->getCell(1, 3).getFrameId(), TFrameId(2));
  EXPECT_NE(sheet->getColumn(2)->getSoundColumn(), nullptr);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(column(1), "B1 B2");
  EXPECT_EQ(column(3), "B2 B2");
  TUndoManager::manager()->reset();

  // Empty cells and a level without drawings ("A"): nothing to clone, no
  // undo step. A locked column is left alone.
  struct Case {
    int r0, c0, r1, c1;
  };
  sheet->setColumnStatus(3, sheet->getColumnStatus(3) | TXshColumn::Locked);
  for (const Case &c : {Case{5, 1, 7, 1}, Case{0, 0, 0, 0}, Case{0, 3, 1, 3}}) {
    select(c.r0, c.c0, c.r1, c.c1);
    TGuiCommand::execute("MI_CloneLevel");
    EXPECT_EQ(levelCount(), before);
    EXPECT_FALSE(TUndoManager::manager()->undo());
  }
  EXPECT_EQ(column(3), "B2 B2");
}

TEST_F(CellCommands, SetKeyframesTogglesTheTopLeftKeyOnly) {
  TPegbar *p1 = sheet->getPegbar(TPegbarId::getColumnId(1));
  TPegbar *p3 = sheet->getPegbar(TPegbarId::getColumnId(3));
  select(3, 1, 6, 3);
  TGuiCommand::execute("MI_SetKeyframes");
  std::map<int, PegbarKeyframe> keys;
  p1->getKeyframes(keys);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(p1->isKeyframe(3));
  EXPECT_FALSE(p3->isKeyframe(3));
  // Again: the key goes.
  TGuiCommand::execute("MI_SetKeyframes");
  EXPECT_FALSE(p1->isKeyframe(3));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(p1->isKeyframe(3));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_FALSE(p1->isKeyframe(3));
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_TRUE(p1->isKeyframe(3));

  // The keyframe selection's version: its first position, lowest frame
  // then lowest column; -1 is the camera.
  XshKeyFrameSelection &ks = cells->getKeyFrameSelection();
  ks.selectNone();
  ks.select(9, 1);
  ks.select(5, 3);
  ks.select(5, -1);
  TSelection::makeCurrent(&ks);
  TGuiCommand::execute("MI_SetKeyframes");
  EXPECT_TRUE(sheet->getPegbar(TPegbarId::CameraId)->isKeyframe(5));
  EXPECT_FALSE(p3->isKeyframe(5));
  EXPECT_FALSE(p1->isKeyframe(9));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_FALSE(sheet->getPegbar(TPegbarId::CameraId)->isKeyframe(5));
  // An empty keyframe selection does nothing.
  ks.selectNone();
  TGuiCommand::execute("MI_SetKeyframes");
  EXPECT_FALSE(sheet->getPegbar(TPegbarId::CameraId)->isKeyframe(5));
}

TEST_F(CellCommands, CopiedKeysPasteAtTheSelectedCell) {
  TPegbar *p1 = sheet->getPegbar(TPegbarId::getColumnId(1));
  PegbarKeyframe key;
  key.m_values[PegbarKeyframe::X] = 7;
  p1->setKeyframe(2, key);
  XshKeyFrameSelection &ks = cells->getKeyFrameSelection();
  ks.selectNone();
  ks.select(2, 1);
  TSelection::makeCurrent(&ks);
  TGuiCommand::execute("MI_Copy");
  select(6, 3, 8, 3);
  TGuiCommand::execute("MI_Paste");
  TPegbar *p3 = sheet->getPegbar(TPegbarId::getColumnId(3));
  ASSERT_TRUE(p3->isKeyframe(6));
  EXPECT_DOUBLE_EQ(p3->getKeyframe(6).m_values[PegbarKeyframe::X], 7);
  EXPECT_EQ(TSelection::getCurrent(), &ks);
  EXPECT_TRUE(ks.isSelected(6, 3));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_FALSE(p3->isKeyframe(6));
  EXPECT_TRUE(p1->isKeyframe(2));
}

TEST_F(CellCommands, InsertWithoutSelectionInsertsOneRowAtTheCurrentCell) {
  setColumn(1, {cellOf(1), cellOf(2), cellOf(3)});
  app->setCurrentRow(1);
  select(0, 0, -1, -1);
  TGuiCommand::execute("MI_Insert");
  EXPECT_EQ(column(app->getCurrentColumn()), "B1 . B2 B3");
  EXPECT_TRUE(cells->getCellSelection().isEmpty());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(column(1), "B1 B2 B3");
  EXPECT_TRUE(cells->getCellSelection().isEmpty());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(column(1), "B1 . B2 B3");
}

TEST_F(CellCommands, InsertGivesSoundColumnsSilence) {
  setColumn(1, {cellOf(1), cellOf(2), cellOf(3)});
  auto *sound = sheet->getColumn(2)->getSoundColumn();
  ASSERT_TRUE(sound);
  // A sound that is not silence anywhere.
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 8000);
  for (int i = 0; i < track->getSampleCount(); ++i) track->setSample(i, 0, 1000 + i % 7);
  sound->setSoundTrack(0, track, 0.25);
  int rows = sound->getRowCount();
  ASSERT_GT(rows, 4);
  // Above the sound: it moves down with the cells.
  select(0, 1, 1, 2);
  TGuiCommand::execute("MI_Insert");
  EXPECT_EQ(column(1), ". . B1 B2 B3");
  EXPECT_EQ(sound->getFirstRow(), 2);
  EXPECT_EQ(sound->getRowCount(), rows);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(sound->getFirstRow(), 0);
  EXPECT_EQ(column(1), "B1 B2 B3");
  // Inside it: silence, so it gets longer.
  select(2, 2, 4, 2);
  TGuiCommand::execute("MI_Insert");
  EXPECT_EQ(sound->getRowCount(), rows + 3);
  EXPECT_DOUBLE_EQ(sound->getVolume(), 0.25);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(sound->getRowCount(), rows);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(sound->getRowCount(), rows + 3);
}

// Rows of a sound cut, cleared or pasted over in a scene of 24 frames a
// second: the undo and the redo give the column back at the scene's rate,
// its rows and waveform as they were.
TEST_F(CellCommands, TheUndoOfASoundCellEditKeepsTheScenesFrameRate) {
  app->getScene().getProperties()->setFps(24);
  auto *sound = sheet->getColumn(2)->getSoundColumn();
  ASSERT_TRUE(sound);
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 8000);
  for (int i = 0; i < track->getSampleCount(); ++i) track->setSample(i, 0, 1000 + i % 7);
  struct Case {
    const char *command;
    int r0, r1;
  };
  const Case cases[] = {{"MI_Cut", 2, 3}, {"MI_Clear", 2, 3}, {"MI_Clear", 14, 16}, {"MI_Paste", 5, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from row " + std::to_string(c.r0));
    sound->setSoundTrack(0, track, 0.25);
    sound->setFrameRate(24);
    // A copy of rows 1-2 to paste.
    select(0, 2, 1, 2);
    TGuiCommand::execute("MI_Copy");
    TUndoManager::manager()->reset();
    auto state = [&] {
      return std::to_string(sound->getFrameRate()) + " fps " + std::to_string(sound->getFirstRow()) + "+" +
             std::to_string(sound->getRowCount()) + " points " + std::to_string(sound->getWaveformPointCount());
    };
    const std::string before = state();
    ASSERT_EQ(before, "24 fps 0+18 points 216");
    select(c.r0, 2, c.r1, 2);
    TGuiCommand::execute(c.command);
    const std::string after = state();
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(state(), before);
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(state(), after);
    EXPECT_EQ(sound->getFrameRate(), 24);
  }
}

// A cut, clear, paste or insert of a sound column's rows gives the column a
// new sound: the step counts the sound it replaced, which it alone keeps
// (the undo list's memory limit tells: a step of one byte before it is let
// go once the two pass the limit).
TEST_F(CellCommands, ASoundCellEditsStepCountsTheSoundItReplaced) {
  struct OneByte final : TUndo {
    void undo() const override {}
    void redo() const override {}
    int getSize() const override { return 1; }
  };
  auto *sound = sheet->getColumn(2)->getSoundColumn();
  ASSERT_TRUE(sound);
  const TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 200000);
  const long long samples = track->getSampleCount() * (long long)track->getChannelCount() * sizeof(int32_t);
  for (const char *command : {"MI_Cut", "MI_Clear", "MI_Paste", "MI_Insert"}) {
    sound->setSoundTrack(0, track, 0.25);
    select(1, 2, 2, 2);
    TGuiCommand::execute("MI_Copy");
    select(4, 2, 5, 2);
    TUndoManager::manager()->reset();
    TUndoManager::manager()->setMemoryLimit(samples);
    TUndoManager::manager()->add(new OneByte());
    TGuiCommand::execute(command);
    EXPECT_NE(sound->getSoundTrack(), track) << command;
    ASSERT_TRUE(TUndoManager::manager()->undo()) << command;
    EXPECT_FALSE(TUndoManager::manager()->undo()) << command;
    TUndoManager::manager()->setMemoryLimit(256ll << 20);
  }
}

// Rows of the longest column, a sound, cut, cleared within it and at its end
// (its silence trimmed), given silence by Insert or pasted over: after the
// command, its undo and its redo the sheet's frame count is the one a
// recount makes, so playback and export end with the sound.
TEST_F(CellCommands, ASoundCellEditItsUndoAndRedoLeaveTheFrameCountARecount) {
  auto *sound = sheet->getColumn(2)->getSoundColumn();
  ASSERT_TRUE(sound);
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 30000);
  for (int i = 0; i < track->getSampleCount(); ++i) track->setSample(i, 0, 1000 + i % 7);
  struct Case {
    const char *command;
    int r0, r1;
  };
  const Case cases[] = {{"MI_Cut", 2, 3},   {"MI_Cut", 30, 32},  {"MI_Clear", 2, 3},
                        {"MI_Clear", 30, 32}, {"MI_Insert", 2, 3}, {"MI_Paste", 5, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " of rows " + std::to_string(c.r0 + 1) + " to " + std::to_string(c.r1 + 1));
    sound->setSoundTrack(0, track, 0.25);
    sound->setFrameRate(12);
    sheet->updateFrameCount();
    ASSERT_EQ(sheet->getFrameCount(), sound->getMaxFrame() + 1);
    ASSERT_EQ(sound->getMaxFrame(), 32);
    select(0, 2, 1, 2);
    TGuiCommand::execute("MI_Copy");
    TUndoManager::manager()->reset();
    auto recounted = [&](const char *when) {
      const int count = sheet->getFrameCount();
      sheet->updateFrameCount();
      EXPECT_EQ(count, sheet->getFrameCount()) << when;
    };
    select(c.r0, 2, c.r1, 2);
    TGuiCommand::execute(c.command);
    recounted("done");
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      recounted("undone");
      ASSERT_TRUE(TUndoManager::manager()->redo());
      recounted("redone");
    }
  }
}

TEST_F(CellCommands, PastedFilmStripFramesBecomeCellsOfTheirLevel) {
  setColumn(1, {cellOf(1), cellOf(2)});
  for (int r = 2; r <= 10; ++r) sheet->setCell(r, 1, cellOf(1));
  sheet->setCell(11, 1, cellOf(2));
  TUndoManager::manager()->reset();
  auto *set = new ImagesSet(b);
  for (int f : {1, 3, 2}) set->add(TFrameId(f), TImageP(drawing().getPointer()));
  clipboard() = TDataP(set);
  select(10, 1, 10, 1);
  TGuiCommand::execute("MI_Paste");
  auto frames = [&](int r0, int r1) {
    std::string s;
    for (int r = r0; r <= r1; ++r) s += std::to_string(sheet->getCell(r, 1).getFrameId().getNumber());
    return s;
  };
  EXPECT_EQ(frames(9, 14), "113212");
  EXPECT_EQ(sheet->getCell(11, 1).getLevel(), b.getPointer());
  EXPECT_EQ(selection(), std::make_tuple(10, 1, 12, 1));
  EXPECT_EQ(set->getFrameCount(), 3);
  // The level's own drawings are shown, not the copies in the set.
  EXPECT_EQ(sheet->getCell(11, 1).getImage().getPointer(), b->getLevel()->frame(TFrameId(3)).getPointer());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(9, 11), "112");
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(frames(9, 14), "113212");
  EXPECT_EQ(selection(), std::make_tuple(10, 1, 12, 1));

  // An empty set changes nothing, and undoing it takes no cell away.
  clipboard() = TDataP(new ImagesSet(b));
  select(0, 1, 1, 1);
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(frames(0, 2), "121");
  TUndoManager::manager()->undo();
  EXPECT_EQ(frames(0, 2), "121");
  EXPECT_EQ(frames(9, 14), "113212");
}

// Level cells (of one column, and of two whose second lands on the sound),
// film-strip frames and strokes pasted into a sound column, which takes
// copied sound only: the paste is refused with a word and leaves no step
// for the undo; the sound, the cells and the cast stay as they were.
TEST_F(CellCommands, APasteIntoASoundColumnIsRefusedWithAWordAndNoStep) {
  setColumn(1, {cellOf(1), cellOf(2)});
  auto copied = [&](int c0, int c1) {
    select(0, c0, 1, c1);
    TGuiCommand::execute("MI_Copy");
    return clipboard();
  };
  auto *frames = new ImagesSet(b);
  frames->add(TFrameId(1), TImageP(drawing().getPointer()));
  const std::pair<const char *, TDataP> payloads[] = {{"cells of one column", copied(1, 1)},
                                                      {"cells of two columns", copied(0, 1)},
                                                      {"frames", TDataP(frames)},
                                                      {"strokes", TDataP(new ImageData(drawing()))}};
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  const int rows = sound->getRowCount(), levels = levelCount();
  const std::string before = layout() + " / " + column(0) + " / " + column(1);
  for (const auto &[what, payload] : payloads) {
    SCOPED_TRACE(what);
    TUndoManager::manager()->reset();
    apptest::takeMessages();
    clipboard() = payload;
    select(1, std::string(what) == "cells of two columns" ? 1 : 2, 1, 2);
    TGuiCommand::execute("MI_Paste");
    EXPECT_EQ(apptest::takeMessages(),
              std::vector<std::string>{"E_CanNotPaste_%1\tA sound column takes copied sound only."});
    EXPECT_EQ(layout() + " / " + column(0) + " / " + column(1), before);
    EXPECT_EQ(sheet->getColumn(2)->getSoundColumn(), sound);
    EXPECT_EQ(sound->getRowCount(), rows);
    EXPECT_EQ(levelCount(), levels);
    EXPECT_FALSE(TUndoManager::manager()->undo());
  }
}

TEST_F(CellCommands, PastedStrokesBecomeANewLevelAndUndoTakesOnlyThatCell) {
  setColumn(1, {cellOf(1), cellOf(2), cellOf(3)});
  TVectorImageP payloadImage = drawing(true);
  ASSERT_EQ(payloadImage->getRegionCount(), 1);
  clipboard() = TDataP(new ImageData(payloadImage));
  int before = levelCount();
  // A block of three cells is selected: the strokes go to its top-left.
  select(0, 1, 2, 1);
  TGuiCommand::execute("MI_Paste");
  TXshLevel *pasted = sheet->getCell(0, 1).getLevel();
  ASSERT_TRUE(pasted);
  ASSERT_NE(pasted, b.getPointer());
  EXPECT_EQ(levelCount(), before + 1);
  EXPECT_EQ(pasted->getLevel()->getFrameIds(), std::vector<TFrameId>{TFrameId(1)});
  EXPECT_EQ(sheet->getCell(0, 1).getFrameId(), TFrameId(1));
  TVectorImageP frame(pasted->getLevel()->frame(TFrameId(1)));
  ASSERT_TRUE(frame);
  EXPECT_NE(frame.getPointer(), payloadImage.getPointer());
  EXPECT_EQ(frame->getStrokeCount(), 4);
  EXPECT_EQ(frame->getRegionCount(), 1);
  EXPECT_TRUE(frame->isComputedRegionAlmostOnce());
  std::wstring wname = pasted->getName();
  std::string n(wname.begin(), wname.end());
  EXPECT_EQ(column(1), n + "1 B1 B2 B3");
  // The new cell is the selection, so undo takes only it away.
  EXPECT_EQ(selection(), std::make_tuple(0, 1, 0, 1));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(column(1), "B1 B2 B3");
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(column(1).substr(n.size() + 1), " B1 B2 B3");

  // Into a sound column nothing is pasted; undoing that cuts no sound.
  auto *sound = sheet->getColumn(2)->getSoundColumn();
  int rows = sound->getRowCount();
  select(0, 2, 0, 2);
  TGuiCommand::execute("MI_Paste");
  EXPECT_TRUE(sheet->getColumn(2)->getSoundColumn());
  TUndoManager::manager()->undo();
  EXPECT_EQ(sound->getRowCount(), rows);
}

TEST(CellPayloads, ClonesOfThePayloads) {
  TXshLevelP level(new TXshLevel());
  ImagesSet set(level);
  set.add(TFrameId(4), TImageP(drawing().getPointer()));
  set.add(TFrameId(2), TImageP());
  ASSERT_EQ(set.getFrameCount(), 2);
  EXPECT_EQ(set.getFrameId(0), TFrameId(4));
  EXPECT_EQ(set.getFrameId(1), TFrameId(2));
  EXPECT_TRUE(set.getImage(0));
  EXPECT_FALSE(set.getImage(1));
  TDataP setCopy(set.clone());
  auto *copied = dynamic_cast<ImagesSet *>(setCopy.getPointer());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->getLevel(), level.getPointer());
  EXPECT_EQ(copied->getFrameCount(), 0);

  ImageData data(drawing());
  data.getIndices() = {3, 7};
  data.getRegionStyles().push_back({TRegionId(1, 0.5f, 0), 5});
  TDataP dataCopy(data.clone());
  auto *strokes = dynamic_cast<ImageData *>(dataCopy.getPointer());
  ASSERT_TRUE(strokes && strokes->getImage());
  EXPECT_NE(strokes->getImage().getPointer(), data.getImage().getPointer());
  EXPECT_EQ(strokes->getImage()->getStrokeCount(), 2);
  EXPECT_TRUE(strokes->getIndices().empty());
  EXPECT_TRUE(strokes->getRegionStyles().empty());
  EXPECT_TRUE(ImageData().getIndices().empty());
  EXPECT_FALSE(ImageData().getImage());
}

// Every key of the cell area's zones, commands and menu entries has an
// English text and a help page.
TEST(CellAreaTexts, EveryKeyHasATextAndAPage) {
  namespace fs = std::filesystem;
  fs::path root = kovtest::sourceRootDir();
  std::set<std::string> keys;
  TIStream is(TFilePath((root / "languages" / "current.txt").string()));
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  while (is.matchTag(tag)) {
    if (tag == "item") keys.insert(is.getString());
    while (!is.eos()) is.getString();
    is.closeChild();
  }
  for (const char *key : {"W_Sound_Scrub", "W_Keyframe_Select", "W_Keyframe_AccelerationLength",
                          "W_Keyframe_DecelerationLength", "W_Keyframe_Cycle", "W_Level_Move", "W_Level_CellsRepeat"}) {
    EXPECT_TRUE(keys.count(key)) << key;
    EXPECT_TRUE(fs::exists(root / "doc" / (std::string(key) + ".html"))) << key;
  }
  for (const char *key : {"MI_Reverse", "MI_Swing", "MI_Step2", "MI_Step3", "MI_Each2", "MI_Each3", "MI_CloneLevel",
                          "MI_SetKeyframes", "MI_Insert", "Select all column keyframes", "Set constant speed",
                          "Set acceleration", "Set deceleration"}) {
    EXPECT_TRUE(keys.count(key)) << key;
    EXPECT_TRUE(fs::exists(root / "doc" / "commands" / (std::string(key) + ".html"))) << key;
  }
}

}  // namespace
