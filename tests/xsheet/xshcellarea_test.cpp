// The cell area's geometry helpers, the cell selection's timing commands
// and the cell clipboard, with undo and redo.
#include <optional>
#include <tuple>
#include <vector>

#include "tguicommand.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "xshkeyframeselection.h"
#include "xshcellselection.h"
#include "xshpastebuffer.h"
#include "xshtestutil.h"

namespace {

using namespace xshtest;

TEST(CellAreaGeometry, EaseHandles) {
  struct Case {
    int k0, k1;
    double e0, e1;
    bool has;
    int h0, h1;
  };
  const Case cases[] = {
      {10, 14, 0, 0, false, 0, 0},   // k1 = k0 + 4: no handles
      {10, 15, 0, 0, true, 11, 14},  // zero eases
      {0, 20, 100, 0, true, 18, 19}, // clamped to k1 - 2
      {0, 20, 0, 5, true, 1, 15},    // e1 only
      {0, 20, 5, 0, true, 5, 19},    // e0 only
      {0, 20, 4, 6, true, 4, 14},    // both positive
      {0, 20, 15, 15, true, 10, 11}, // both positive, limited by the midpoint
      {0, 6, 10, 10, true, 3, 4},    // both positive, tight
  };
  for (const Case &c : cases) {
    int h0 = -1, h1 = -1;
    SCOPED_TRACE(testing::Message() << c.k0 << ".." << c.k1 << " e " << c.e0 << "/" << c.e1);
    ASSERT_EQ(computeEaseHandles(c.k0, c.k1, c.e0, c.e1, h0, h1), c.has);
    if (c.has) {
      EXPECT_EQ(std::make_pair(h0, h1), std::make_pair(c.h0, c.h1));
    }
  }
}

TEST(CellAreaGeometry, WaveformOutlines) {
  struct Case {
    double low, high;
    int lowX, highX;
  };
  // Cell x0 = 100, x1 = 158 (a 60-pixel column).
  const Case cases[] = {{0, 0, 127, 127}, {-10, 10, 117, 137}, {-30, 30, 116, 138}, {-3, 2, 124, 129}};
  for (const Case &c : cases) {
    int lowX, highX;
    waveformX(100, 158, c.low, c.high, lowX, highX);
    EXPECT_EQ(std::make_pair(lowX, highX), std::make_pair(c.lowX, c.highX)) << c.low << " " << c.high;
  }
}

class CellSelection : public Fixture {
protected:
  void SetUp() override {
    Fixture::SetUp();
    cells = pane->getCellArea();
    TXshLevel *b = sheet->getCell(0, 1).getLevel();
    for (int r = 0; r < 4; ++r) sheet->setCell(r, 1, TXshCell(TXshLevelP(b), TFrameId(r + 1)));
    TUndoManager::manager()->reset();
  }
  // The frames of rows 0..n-1 of a column, "." for an empty cell.
  std::string frames(int c, int n = 10) {
    std::string s;
    for (int r = 0; r < n; ++r) {
      const TXshCell &cell = sheet->getCell(r, c);
      s += cell.isEmpty() ? "." : std::to_string(cell.getFrameId().getNumber());
    }
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  void select(int r0, int c0, int r1, int c1) {
    XshCellSelection &s = cells->getCellSelection();
    s.selectCells(r0, c0, r1, c1);
    TSelection::makeCurrent(&s);
  }
  std::tuple<int, int, int, int> selection() {
    int r0, c0, r1, c1;
    cells->getCellSelection().getSelectedCells(r0, c0, r1, c1);
    return {r0, c0, r1, c1};
  }
  TXshCellViewer22 *cells = nullptr;
};

TEST_F(CellSelection, TimingCommandsUndoAndRedo) {
  struct Case {
    const char *command;
    int r0, r1;
    const char *after;
    int selR1;
  };
  const Case cases[] = {
      {"MI_Reverse", 0, 3, "4321", 3}, {"MI_Reverse", 1, 2, "1324", 2}, {"MI_Swing", 0, 3, "1234321", 6},
      {"MI_Step2", 0, 1, "112234", 3}, {"MI_Step3", 1, 3, "1222333444", 9}, {"MI_Each2", 0, 3, "13", 1},
      {"MI_Each3", 0, 3, "14", 1},     {"MI_Each2", 1, 3, "124", 2},    {"MI_Insert", 1, 2, "1..234", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.r0) + ".." + std::to_string(c.r1));
    select(c.r0, 1, c.r1, 1);
    TGuiCommand::execute(c.command);
    EXPECT_EQ(frames(1), c.after);
    EXPECT_EQ(selection(), std::make_tuple(c.r0, 1, c.selR1, 1));
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(frames(1), "1234");
    EXPECT_EQ(selection(), std::make_tuple(c.r0, 1, c.r1, 1));
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(frames(1), c.after);
    ASSERT_TRUE(TUndoManager::manager()->undo());
    TUndoManager::manager()->reset();
  }
}

TEST_F(CellSelection, NothingChangedAddsNoUndoStep) {
  struct Case {
    const char *command;
    int r0, c0, r1, c1;
  };
  sheet->setColumnStatus(0, sheet->getColumnStatus(0) | TXshColumn::Locked);
  const Case cases[] = {
      {"MI_Reverse", 2, 1, 2, 1},  // one row
      {"MI_Each3", 0, 1, 1, 1},    // fewer rows than n
      {"MI_Step2", 0, 0, 0, 0},    // locked column
      {"MI_Swing", 0, 2, 3, 2},    // sound column
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    select(c.r0, c.c0, c.r1, c.c1);
    TGuiCommand::execute(c.command);
    EXPECT_EQ(frames(1), "1234");
    EXPECT_EQ(frames(0), "1");
    EXPECT_FALSE(TUndoManager::manager()->undo());
  }
}

TEST_F(CellSelection, ALockedColumnInTheBlockIsLeftAlone) {
  TXshLevel *a = sheet->getCell(0, 0).getLevel();
  sheet->setCell(1, 0, TXshCell(TXshLevelP(a), TFrameId(2)));
  sheet->setColumnStatus(0, sheet->getColumnStatus(0) | TXshColumn::Locked);
  select(0, 0, 1, 1);
  TGuiCommand::execute("MI_Reverse");
  EXPECT_EQ(frames(0), "12");
  EXPECT_EQ(frames(1), "2134");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");
}

TEST_F(CellSelection, CopyPasteCutAndDeleteWithUndo) {
  select(1, 1, 2, 1);
  TGuiCommand::execute("MI_Copy");
  select(5, 1, 5, 1);
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(frames(1), "1234.23");
  EXPECT_EQ(selection(), std::make_tuple(5, 1, 6, 1));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");

  // Pasting inside a run inserts and pushes the rest down.
  select(0, 1, 0, 1);
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(frames(1), "231234");
  ASSERT_TRUE(TUndoManager::manager()->undo());

  select(0, 1, 1, 1);
  TGuiCommand::execute("MI_Clear");
  EXPECT_EQ(frames(1), "..34");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");

  // Cut pulls the cells below up; its undo uses what was cut, whatever the
  // clipboard holds by then.
  select(0, 1, 1, 1);
  TGuiCommand::execute("MI_Cut");
  EXPECT_EQ(frames(1), "34");
  select(1, 1, 1, 1);
  TGuiCommand::execute("MI_Copy");
  ASSERT_TRUE(TUndoManager::manager()->undo());  // the copy
  ASSERT_TRUE(TUndoManager::manager()->undo());  // the cut
  EXPECT_EQ(frames(1), "1234");
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(frames(1), "34");
}

TEST_F(CellSelection, TheGripRepeatsOrTrimsTheBlock) {
  struct Case {
    int r0, r1, dragRow;
    const char *after;
  };
  const Case cases[] = {
      {0, 1, 5, "1212134"},   // A1 A2 -> A1 A2 A1 A2 A1, the rest pushed down
      {0, 3, 2, "12"},        // trimmed to the grip's row
      {1, 2, 0, "124"},       // never above r0
  };
  auto at = [this](int row, int col, int xin) {
    return TMouseEvent(TPoint(TXshCellViewer::columnX(col) + xin, cells->rowBottom(row) + 6) + cells->getScrollPosition(),
                       255, TMouseEvent::LeftButton);
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.after);
    select(c.r0, 1, c.r1, 1);
    cells->leftButtonDown(at(c.r1 + 1, 1, 10));
    cells->leftButtonDrag(at(c.dragRow, 1, 10));
    cells->leftButtonUp(at(c.dragRow, 1, 10));
    EXPECT_EQ(frames(1), c.after);
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(frames(1), "1234");
    EXPECT_EQ(selection(), std::make_tuple(c.r0, 1, c.r1, 1));
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(frames(1), c.after);
    ASSERT_TRUE(TUndoManager::manager()->undo());
    TUndoManager::manager()->reset();
  }
  // Back where it started: no undo step.
  select(0, 1, 1, 1);
  cells->leftButtonDown(at(2, 1, 10));
  cells->leftButtonDrag(at(5, 1, 10));
  cells->leftButtonUp(at(2, 1, 10));
  EXPECT_EQ(frames(1), "1234");
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(CellSelection, TheBandMovesTheBlockAndWalksBackFromLockedColumns) {
  auto at = [this](int row, int col, int xin) {
    return TMouseEvent(TPoint(TXshCellViewer::columnX(col) + xin, cells->rowBottom(row) + 6) + cells->getScrollPosition(),
                       255, TMouseEvent::LeftButton);
  };
  auto drag = [&](int r0, int r1, int pressRow, int toRow, int toCol) {
    select(r0, 1, r1, 1);
    cells->leftButtonDown(at(pressRow, 1, 3));
    cells->leftButtonDrag(at(toRow, toCol, 30));
    cells->leftButtonUp(at(toRow, toCol, 30));
  };
  // Rows 1..2 down by three: the rows below follow.
  drag(1, 2, 1, 4, 1);
  EXPECT_EQ(frames(1), "14..23");
  EXPECT_EQ(selection(), std::make_tuple(4, 1, 5, 1));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");
  EXPECT_EQ(selection(), std::make_tuple(1, 1, 2, 1));
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(frames(1), "14..23");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  TUndoManager::manager()->reset();

  // Never above row 0.
  drag(1, 2, 2, 0, 1);
  EXPECT_EQ(frames(1), "2314");
  ASSERT_TRUE(TUndoManager::manager()->undo());

  // Towards the sound column (2) and a locked column (3): the block stops in
  // column 1; onto the empty column 4 it goes.
  sheet->setColumnStatus(3, sheet->getColumnStatus(3) | TXshColumn::Locked);
  TUndoManager::manager()->reset();
  drag(0, 0, 0, 0, 3);
  EXPECT_EQ(frames(1), "1234");
  EXPECT_FALSE(TUndoManager::manager()->undo());
  drag(0, 0, 0, 0, 4);
  EXPECT_EQ(frames(1), "234");
  EXPECT_EQ(frames(4), "1");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");
  EXPECT_EQ(frames(4), "");

  // A block holding the sound column shifts whole columns, vertically only.
  TUndoManager::manager()->reset();
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  select(0, 1, 1, 2);
  cells->leftButtonDown(at(0, 2, 3));
  cells->leftButtonDrag(at(3, 4, 30));
  cells->leftButtonUp(at(3, 4, 30));
  EXPECT_EQ(sound->getFirstRow(), 3);
  EXPECT_EQ(frames(1), "...1234");
  EXPECT_EQ(selection(), std::make_tuple(3, 1, 4, 2));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(sound->getFirstRow(), 0);
  EXPECT_EQ(frames(1), "1234");
}

TEST_F(CellSelection, CutAndRestoreOfASoundColumnKeepTheTrackLength) {
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 4000);
  for (int i = 0; i < 4000; ++i) track->setSample(i, 0, (i * 37) % 2000 - 1000);
  sound->setSoundTrack(0, track, 0.25);
  int rows = sound->getRowCount();
  ASSERT_GT(rows, 3);
  select(0, 2, 1, 2);
  TGuiCommand::execute("MI_Cut");
  EXPECT_EQ(sound->getRowCount(), rows - 2);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(sound->getRowCount(), rows);
  EXPECT_DOUBLE_EQ(sound->getVolume(), 0.25);
}

}  // namespace

namespace {

using namespace xshtest;

// Counts the global and keyframe notices sent while it lives.
class EaseNotices final : public TChangeObserver,
                          public TChangeObserverT<TGlobalChange>,
                          public TChangeObserverT<TKeyFrameChange> {
public:
  EaseNotices() {
    TObserverRegistry::instance()->attach(this);
    global = keys = 0;
  }
  ~EaseNotices() override { TObserverRegistry::instance()->detach(this); }
  void onChange(const TGlobalChange &c) override { global += c.m_sceneChanged ? 100 : 1; }
  void onChange(const TKeyFrameChange &) override { ++keys; }
  int global = 0, keys = 0;
};

class CellClicks : public Fixture {
protected:
  TPoint at(int row, int col) const {
    TXshCellViewer22 *cells = pane->getCellArea();
    return TPoint(TXshCellViewer::columnX(col) + 30, cells->rowBottom(row) + 6) + cells->getScrollPosition();
  }
  static TMouseEvent event(const TPoint &p, bool shift = false) {
    return TMouseEvent(p, 255, TMouseEvent::LeftButton | (shift ? TMouseEvent::ShiftKey : 0));
  }
  std::tuple<int, int, int, int> selection() {
    int r0, c0, r1, c1;
    pane->getCellArea()->getCellSelection().getSelectedCells(r0, c0, r1, c1);
    return {r0, c0, r1, c1};
  }
};

TEST_F(CellClicks, TooltipKeysByZone) {
  TXshCellViewer22 *cells = pane->getCellArea();
  cells->getCellSelection().selectCells(0, 1, 0, 1);
  auto key = [&](int row, int col, int xin) {
    TPoint p = TPoint(TXshCellViewer::columnX(col) + xin, cells->rowBottom(row) + 6) + cells->getScrollPosition();
    return cells->zoneKey(p);
  };
  EXPECT_EQ(key(0, 1, 3), "W_Level_Move");
  EXPECT_EQ(key(0, 2, 3), "W_Level_Move");  // a sound cell
  EXPECT_EQ(key(5, 1, 3), "");              // an empty cell
  EXPECT_EQ(key(1, 1, 10), "W_Level_CellsRepeat");
  EXPECT_EQ(key(1, 1, 4), "");  // the grip's press zone is wider than its tooltip
  EXPECT_EQ(key(2, 1, 10), "");
  EXPECT_EQ(key(0, 1, 30), "");
}

TEST_F(CellClicks, KeysDragInTheirStripAndTheCycleToggles) {
  TXshCellViewer22 *cells = pane->getCellArea();
  TPegbar *pegbar = sheet->getPegbar(TPegbarId::getColumnId(3));
  pegbar->setKeyframe(10, PegbarKeyframe());
  pegbar->setKeyframe(15, PegbarKeyframe());
  TUndoManager::manager()->reset();
  auto strip = [&](int row) {
    return event(TPoint(TXshCellViewer::columnX(3) + 55, cells->rowBottom(row) + 6) + cells->getScrollPosition());
  };
  auto keys = [&] {
    std::map<int, PegbarKeyframe> k;
    pegbar->getKeyframes(k);
    std::string s;
    for (auto &e : k) s += std::to_string(e.first) + " ";
    return s;
  };
  cells->leftButtonDown(strip(10));
  EXPECT_TRUE(cells->getKeyFrameSelection().isSelected(10, 3));
  EXPECT_EQ(TSelection::getCurrent(), &cells->getKeyFrameSelection());
  cells->leftButtonDrag(strip(11));
  cells->leftButtonDrag(strip(12));
  cells->leftButtonUp(strip(12));
  EXPECT_EQ(keys(), "12 15 ");
  EXPECT_TRUE(cells->getKeyFrameSelection().isSelected(12, 3));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(keys(), "10 15 ");
  EXPECT_TRUE(cells->getKeyFrameSelection().isSelected(10, 3));
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(keys(), "12 15 ");
  // A click on a key without moving it adds no undo step; the toggle under
  // the last key switches the cycle, with no undo step either.
  TUndoManager::manager()->reset();
  cells->leftButtonDown(strip(15));
  cells->leftButtonUp(strip(15));
  EXPECT_FALSE(pegbar->isCycleEnabled());
  cells->leftButtonDown(strip(16));
  cells->leftButtonUp(strip(16));
  EXPECT_TRUE(pegbar->isCycleEnabled());
  EXPECT_FALSE(TUndoManager::manager()->undo());
  // Keys 12 and 15 are too close for handles: those of 0..12 are dragged.
  pegbar->setKeyframe(0, PegbarKeyframe());
  TUndoManager::manager()->reset();
  std::optional<EaseNotices> notices(std::in_place);
  cells->leftButtonDown(strip(1));  // the first handle (zero eases)
  cells->leftButtonDrag(strip(4));
  cells->leftButtonUp(strip(5));
  EXPECT_DOUBLE_EQ(pegbar->getKeyframe(0).m_easeOut, 5);
  // Each change of the ease is a global notice, not a keyframe one.
  EXPECT_EQ(notices->global, 2);
  EXPECT_EQ(notices->keys, 0);
  cells->leftButtonDown(strip(11));  // the second handle
  cells->leftButtonDrag(strip(8));
  cells->leftButtonUp(strip(8));
  EXPECT_DOUBLE_EQ(pegbar->getKeyframe(12).m_easeIn, 4);
  notices.emplace();
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_DOUBLE_EQ(pegbar->getKeyframe(12).m_easeIn, 0);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_DOUBLE_EQ(pegbar->getKeyframe(0).m_easeOut, 0);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_DOUBLE_EQ(pegbar->getKeyframe(0).m_easeOut, 5);
  EXPECT_EQ(notices->global, 3) << "undo and redo of eases tell every view";
  EXPECT_EQ(notices->keys, 0);
  notices.reset();
  // "Set acceleration" puts the handles at k1 - 2 and k1 - 1; undo brings
  // both eases back; the same values again add no step.
  TUndoManager::manager()->reset();
  setTransition(TPegbarId::getColumnId(3), 0, 12, 12, 0);
  int h0, h1, k0, k1;
  double e0, e1;
  ASSERT_TRUE(pegbar->getKeyframeSpan(5, k0, e0, k1, e1));
  ASSERT_TRUE(computeEaseHandles(k0, k1, e0, e1, h0, h1));
  EXPECT_EQ(std::make_pair(h0, h1), std::make_pair(10, 11));
  setTransition(TPegbarId::getColumnId(3), 0, 12, 12, 0);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_DOUBLE_EQ(pegbar->getKeyframe(0).m_easeOut, 5);
  EXPECT_DOUBLE_EQ(pegbar->getKeyframe(12).m_easeIn, 0);
  EXPECT_FALSE(TUndoManager::manager()->undo());
  // A right click on a key selects only it.
  cells->getKeyFrameSelection().select(15, 3);
  cells->rightButtonDown(strip(12));
  EXPECT_TRUE(cells->getKeyFrameSelection().isSelected(12, 3));
  EXPECT_FALSE(cells->getKeyFrameSelection().isSelected(15, 3));
  // With one key of column 3 and one of the camera selected, every key of
  // both becomes selected.
  TPegbar *camera = sheet->getPegbar(TPegbarId::CameraId);
  camera->setKeyframe(2, PegbarKeyframe());
  camera->setKeyframe(7, PegbarKeyframe());
  XshKeyFrameSelection &ks = cells->getKeyFrameSelection();
  ks.selectNone();
  ks.select(12, 3);
  ks.select(7, -1);
  TSelection::makeCurrent(&ks);
  selectAllColumnKeyframes();
  EXPECT_EQ(ks.getPositions(), (std::set<XshKeyFrameSelection::Position>{{0, 3}, {12, 3}, {15, 3}, {2, -1}, {7, -1}}));
  // A strip press where there is no key selects cells.
  cells->leftButtonDown(strip(30));
  cells->leftButtonUp(strip(30));
  EXPECT_EQ(selection(), std::make_tuple(30, 3, 30, 3));
}

TEST_F(CellClicks, EaseHandlesStopAtZeroAndMayPassTheOtherKey) {
  TXshCellViewer22 *cells = pane->getCellArea();
  TPegbar *pegbar = sheet->getPegbar(TPegbarId::getColumnId(3));
  auto strip = [&](int row) {
    return event(TPoint(TXshCellViewer::columnX(3) + 55, cells->rowBottom(row) + 6) + cells->getScrollPosition());
  };
  // Keys 2 and 10 with zero eases: handles on rows 3 and 9.
  struct Case {
    int press;
    std::vector<int> path;
    double easeOut, easeIn;
    bool undo;
  };
  const Case cases[] = {
      {3, {7, 1}, 0, 0, false},   // the first handle above its key: 0
      {3, {15}, 13, 0, true},     // past the second key: longer than the span
      {9, {5, 12}, 0, 0, false},  // the second handle below its key: 0
      {9, {6}, 0, 4, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.press * 100 + c.path.back());
    pegbar->setKeyframe(2, PegbarKeyframe());
    pegbar->setKeyframe(10, PegbarKeyframe());
    TUndoManager::manager()->reset();
    cells->leftButtonDown(strip(c.press));
    for (int row : c.path) cells->leftButtonDrag(strip(row));
    cells->leftButtonUp(strip(c.path.back()));
    EXPECT_DOUBLE_EQ(pegbar->getKeyframe(2).m_easeOut, c.easeOut);
    EXPECT_DOUBLE_EQ(pegbar->getKeyframe(10).m_easeIn, c.easeIn);
    EXPECT_EQ(TUndoManager::manager()->undo(), c.undo);
  }
}

TEST_F(CellClicks, ClickDragAndShiftClickSelect) {
  TXshCellViewer22 *cells = pane->getCellArea();
  cells->leftButtonDown(event(at(2, 1)));
  cells->leftButtonUp(event(at(2, 1)));
  EXPECT_EQ(selection(), std::make_tuple(2, 1, 2, 1));
  EXPECT_EQ(TSelection::getCurrent(), &cells->getCellSelection());
  EXPECT_EQ(app->getCurrentRow(), 2);
  // Shift extends from the corner away from the click.
  cells->leftButtonDown(event(at(5, 3), true));
  cells->leftButtonUp(event(at(5, 3), true));
  EXPECT_EQ(selection(), std::make_tuple(2, 1, 5, 3));
  cells->leftButtonDown(event(at(0, 1), true));
  cells->leftButtonUp(event(at(0, 1), true));
  EXPECT_EQ(selection(), std::make_tuple(0, 1, 5, 3));
  // A drag upwards from row 4 to row 1, across to column 0.
  cells->leftButtonDown(event(at(4, 2)));
  cells->leftButtonDrag(event(at(3, 1)));
  cells->leftButtonUp(event(at(1, 0)));
  EXPECT_EQ(selection(), std::make_tuple(1, 0, 4, 2));
  // Right-clicking a cell outside the selection selects only that cell.
  cells->rightButtonDown(event(at(8, 2)));
  EXPECT_EQ(selection(), std::make_tuple(8, 2, 8, 2));
  cells->leftButtonDown(event(at(0, 1)));
  cells->leftButtonUp(event(at(3, 1)));
  cells->rightButtonDown(event(at(2, 1)));
  EXPECT_EQ(selection(), std::make_tuple(0, 1, 3, 1));
  // Choosing columns in the headers empties the cell selection.
  clickHeader(1, 30, 40);
  EXPECT_TRUE(cells->getCellSelection().isEmpty());
}

}  // namespace
