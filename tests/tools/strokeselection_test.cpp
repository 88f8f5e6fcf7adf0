// The stroke selection and its tool on a fake work area: the clipboard
// payloads, paste placement, motion paths, recolouring, undo through the
// clipboard commands, and the tool's hit test, gestures and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "edittest.h"
#include "imagedata.h"
#include "imagesset.h"
#include "selectioncommands.h"
#include "strokearrowtool.h"
#include "tobserverregistry.h"
#include "tregion.h"
#include "xshcellselection.h"
#include "xshpastebuffer.h"

using namespace tooltest;
using namespace edittest;

namespace {

// The payload sits in a function-local static, so it outlives each test. The fixture's clipboard
// functions read and write it, and a test can also place a payload here directly without running a
// copy.
TDataP &clipboard() {
  static TDataP data;
  return data;
}

TMouseEvent plain() { return TMouseEvent(TPoint(0, 0), 255, TMouseEvent::LeftButton); }
// Both events carry the point (0, 0). The tool takes the position from the separate TPointD
// argument, so one event serves for every point of a gesture.
TMouseEvent shifted() { return TMouseEvent(TPoint(0, 0), 255, TMouseEvent::LeftButton | TMouseEvent::ShiftKey); }

// Counts the stage-change notifications sent while the object is in scope. It attaches itself in
// the constructor and must detach in the destructor, or the registry would keep a pointer to a
// destroyed observer.
class StageCounter final : public TChangeObserver, public TChangeObserverT<TStageChange> {
public:
  StageCounter() { TObserverRegistry::instance()->attach(this); }
  ~StageCounter() override { TObserverRegistry::instance()->detach(this); }
  void onChange(const TStageChange &) override { ++m_count; }
  int m_count = 0;
};

class StrokeSelectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The clipboard commands now work on the static payload above, so a test neither depends on
    // the system clipboard nor alters it.
    setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
    // The static still holds whatever the previous test copied, and a paste here must not find it.
    clipboard() = TDataP();
    makeScene(3);
    tool = selectTool<StrokeArrowTool>("T_StrokeArrow", &viewer);
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to dereference a
    // null tool.
    ASSERT_TRUE(tool);
    // With a pixel size of 1, distances in pixels equal distances in the drawing. The tests'
    // thresholds, such as the three-pixel drag, rely on this.
    tool->setPixelSize(1);
    // The same-style test finishes with this option on, and a click would then select more strokes
    // than the other tests expect.
    tool->getSameStyleOption().setValue(false);
    // This refers to the drawing of the cell that is current now. A test that builds a new scene
    // or wants another cell's drawing has to fetch it again.
    image = currentVectorImage();
  }
  void TearDown() override {
    // The motion path test leaves the application in spline mode, so the teardown both drops the
    // tool and returns to cell mode for whatever runs next.
    TToolManager::instance()->setCurrentTool("T_Pen");
    TApplication::instance()->enterCellMode();
  }

  // Strokes at x = 0, 40, 80 ... each a vertical segment 10 high.
  void addSegments(int count, int style = 1) {
    // Positions start again at x = 0 on every call, whatever strokes exist already. A second call
    // therefore lays its strokes over those of the first: two strokes and then one more gives x =
    // 0, 40 and 0.
    for (int i = 0; i < count; ++i) {
      image->addStroke(segment(40 * i, 0, 40 * i, 10));
      image->getStroke(image->getStrokeCount() - 1)->setStyle(style);
    }
  }
  void press(const TPointD &p, const TMouseEvent &e) { tool->leftButtonDown(p, e); }
  // Presses at the first point, drags through the rest and releases at the last. A single point
  // gives a press and a release with no drag between. The list must not be empty, since front()
  // and back() are read unconditionally.
  void dragTo(const std::vector<TPointD> &points, const TMouseEvent &e = plain()) {
    tool->leftButtonDown(points.front(), e);
    for (size_t i = 1; i < points.size(); ++i) tool->leftButtonDrag(points[i], e);
    tool->leftButtonUp(points.back(), e);
  }
  // Copies the indices into a vector so that they compare directly with a literal list. The
  // expected lists are written in ascending order.
  std::vector<int> selected() {
    const auto &s = tool->getSelection().getIndices();
    return std::vector<int>(s.begin(), s.end());
  }
  StrokeSelection &selection() { return tool->getSelection(); }

  FakeViewer viewer;
  // Not owned: the fixture never deletes the tool.
  StrokeArrowTool *tool = nullptr;
  TVectorImageP image;
};

TEST_F(StrokeSelectionTest, CopyKeepsTheIndicesAndStrokesInOrder) {
  addSegments(8);
  // Selected out of order on purpose. The payload must list 2, 5, 7, and its k-th stroke must
  // carry the id of the drawing's stroke at the k-th listed index, so the two lists can be walked
  // in parallel.
  for (int i : {7, 2, 5}) selection().select(i, true);
  TDataP data = selection().copy();
  auto *strokes = dynamic_cast<ImageData *>(data.getPointer());
  ASSERT_TRUE(strokes);
  EXPECT_EQ(strokes->getIndices(), (std::vector<int>{2, 5, 7}));
  ASSERT_EQ(strokes->getImage()->getStrokeCount(), 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(strokes->getImage()->getStroke(k)->getId(), image->getStroke(strokes->getIndices()[k])->getId());
  EXPECT_EQ(image->getStrokeCount(), 8);
}

TEST_F(StrokeSelectionTest, ImageDataCloneCopiesTheStrokesWithoutTheLists) {
  addSegments(2);
  ImageData data(TVectorImageP(image->splitImage({0, 1}, false)));
  // Both lists are filled before cloning, so finding them empty in the clone shows that they were
  // dropped and not merely never set.
  data.getIndices() = {0, 1};
  data.getRegionStyles().push_back({TRegionId(), 3});
  TDataP copy(data.clone());
  auto *c = dynamic_cast<ImageData *>(copy.getPointer());
  ASSERT_TRUE(c);
  EXPECT_NE(c->getImage().getPointer(), data.getImage().getPointer());
  EXPECT_EQ(c->getImage()->getStrokeCount(), 2);
  EXPECT_TRUE(c->getIndices().empty());
  EXPECT_TRUE(c->getRegionStyles().empty());
}

TEST_F(StrokeSelectionTest, RepeatedPastesStepRightAndDown) {
  addSegments(2);
  selection().select(0, true);
  selection().select(1, true);
  TDataP data = selection().copy();
  const TRectD box = image->getStroke(0)->getBBox();
  // The same payload is pasted twice, and the offset is measured from the original each time: 10
  // right and 10 down, then 20 and 20. Down is negative because y grows upwards.
  const TPointD expected[] = {{10, -10}, {20, -20}};
  for (const TPointD &step : expected) {
    selection().paste(data);
    // Index of the first of the two strokes just pasted. After the first paste there are four
    // strokes, so it is 2 and the selection is 2 and 3; after the second it is 4, with 4 and 5
    // selected.
    const int last = image->getStrokeCount() - 2;
    const TRectD moved = image->getStroke(last)->getBBox();
    EXPECT_NEAR(moved.x0 - box.x0, step.x, 1e-9);
    EXPECT_NEAR(moved.y0 - box.y0, step.y, 1e-9);
    EXPECT_EQ(selected(), (std::vector<int>{last, last + 1}));
  }
}

TEST_F(StrokeSelectionTest, PayloadsThatPasteNothingChangeNothing) {
  addSegments(1);
  // Four ways of having nothing to paste: a cell block of size zero, stroke data without an image,
  // stroke data with an image that has no strokes, and a frame set without a level.
  const TDataP payloads[] = {TDataP(new XshPasteBuffer(0, 0)), TDataP(new ImageData()),
                             TDataP(new ImageData(TVectorImageP(new TVectorImage()))),
                             TDataP(new ImagesSet(TXshLevelP()))};
  for (const TDataP &data : payloads) {
    EXPECT_FALSE(selection().paste(data));
    EXPECT_EQ(image->getStrokeCount(), 1);
  }
  // A selection of another type is refused by assign, which reports it by returning false.
  XshCellSelection cells;
  EXPECT_FALSE(selection().assign(&cells));
}

TEST_F(StrokeSelectionTest, CellsAndFramesPasteAsStrokesSelectingTheNewOnes) {
  addSegments(1);
  TXshLevelP level(TApplication::instance()->getXsheet()->getCell(1, 1).m_level);
  currentVectorImage();
  // Row 1 shows frame 2 of the level. Its drawing gets two strokes here, and then row 0 becomes
  // current again as the target of the pastes.
  TApplication::instance()->setCurrentCell(1, 1);
  TVectorImageP second = currentVectorImage();
  second->addStroke(segment(50, 50, 60, 60));
  second->addStroke(segment(70, 50, 80, 60));
  TApplication::instance()->setCurrentCell(0, 1);
  // The cell was changed behind the tool's back, so it is told that the drawing it works on is a
  // different one.
  tool->onImageChanged();

  auto *cells = new XshPasteBuffer(1, 2);
  cells->setCell(0, 0, TXshCell(level, TFrameId(2)));
  // This frame adds no strokes, so the block as a whole brings just the two strokes of frame 2.
  cells->setCell(1, 0, TXshCell(level, TFrameId(3)));  // empty drawing
  auto *frames = new ImagesSet(level);
  // The set gets a clone, so the payload does not share its image with the level.
  frames->add(TFrameId(2), TImageP(second->clone()));
  for (const TDataP &data : {TDataP(cells), TDataP(frames)}) {
    // Counted anew for each payload because the pastes accumulate: the drawing goes from 1 stroke
    // to 3 and then 5, and the selection from 1, 2 to 3, 4.
    const int before = image->getStrokeCount();
    EXPECT_TRUE(selection().paste(data));
    EXPECT_EQ(image->getStrokeCount(), before + 2);
    EXPECT_EQ(selected(), (std::vector<int>{before, before + 1}));
  }
}

TEST_F(StrokeSelectionTest, MotionPathCutLeavesThePlaceholderAndCopiesTakeStyle22) {
  TApplication *app = TApplication::instance();
  // Editing the spline switches to spline mode, where the current vector image is the motion path
  // and no longer a drawing of the level.
  app->editPegbarSpline(app->getCurrentPegbarId());
  ASSERT_TRUE(app->isSplineMode());
  TVectorImageP path = currentVectorImage();
  ASSERT_TRUE(path);
  path->removeStrokes({}, true, false);
  while (path->getStrokeCount()) path->deleteStroke(0);
  // The path now consists of this one horizontal segment, 50 long, so later checks on its extent
  // can tell it from the placeholder and from the pasted stroke.
  path->addStroke(segment(0, 0, 50, 0));
  tool->onImageChanged();
  selection().select(0, true);

  TDataP copied = selection().copy();
  EXPECT_EQ(dynamic_cast<ImageData *>(copied.getPointer())->getImage()->getStroke(0)->getStyle(), 22);
  TDataP cut = selection().cut();
  ASSERT_TRUE(cut);
  // A cut does not leave the path without a stroke. One with three control points and style 3
  // takes the place of the old one and is selected.
  ASSERT_EQ(path->getStrokeCount(), 1);
  EXPECT_EQ(path->getStroke(0)->getStyle(), 3);
  EXPECT_EQ(path->getStroke(0)->getControlPointCount(), 3);
  EXPECT_EQ(selected(), std::vector<int>{0});

  // Restoring replaces the placeholder and does not add to it, so the count stays at 1. An extent
  // beyond x = 40 shows that the 50-long segment is back.
  selection().restoreContent(cut, true);
  ASSERT_EQ(path->getStrokeCount(), 1);
  EXPECT_GT(path->getStroke(0)->getBBox().x1, 40);

  // A paste replaces the path by the payload's first stroke as a path.
  auto *other = new ImageData(TVectorImageP(new TVectorImage()));
  // This stroke is vertical and 80 high while the old path lies along y = 0, so a box reaching
  // above y = 70 can only come from the payload.
  other->getImage()->addStroke(segment(0, 0, 0, 80));
  TDataP replaced = selection().paste(TDataP(other));
  // The path is fetched again after the paste, so the checks look at the image that is current now
  // and not at the earlier pointer.
  path = currentVectorImage();
  ASSERT_TRUE(replaced);
  ASSERT_EQ(path->getStrokeCount(), 1);
  EXPECT_EQ(path->getStroke(0)->getStyle(), 3);
  EXPECT_GT(path->getStroke(0)->getBBox().y1, 70);
  EXPECT_EQ(dynamic_cast<ImageData *>(replaced.getPointer())->getIndices(), std::vector<int>{0});
  EXPECT_EQ(selected(), std::vector<int>{0});
}

TEST_F(StrokeSelectionTest, RecolouringKeepsSketchAndOrdinaryStylesApart) {
  addSegments(2, 1);
  addSegments(1, 11);  // a sketch stroke
  for (int i = 0; i < 3; ++i) selection().select(i, true);
  // Style 12 goes only to the sketch stroke, giving 1, 1, 12. Style 5 then goes only to the two
  // ordinary strokes and leaves the 12 alone, giving 5, 5, 12, although all three strokes are
  // selected both times.
  const struct {
    int style;
    std::vector<int> expected;
  } cases[] = {{12, {1, 1, 12}}, {5, {5, 5, 12}}};
  for (const auto &c : cases) {
    selection().changeColorStyle(c.style);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(image->getStroke(i)->getStyle(), c.expected[i]) << c.style;
  }
  // Each recolouring is one undo step. The first undo takes back style 5, the second takes back
  // style 12 and returns the sketch stroke to 11, and one redo applies style 12 again.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStroke(0)->getStyle(), 1);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStroke(2)->getStyle(), 11);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(image->getStroke(2)->getStyle(), 12);
}

// Cut, delete and paste through the commands, each undone with the fills of
// a split square back in place.
TEST_F(StrokeSelectionTest, CommandsAreUndoneWithTheirFills) {
  addSplitSquare(image);
  // The split square already provides two strokes, so this one makes three. Removing stroke 1
  // leaves two, and pasting a copy of it gives four.
  image->addStroke(segment(100, 0, 100, 10));
  ASSERT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);
  // The commands act on whichever selection is current, so this one has to be registered before
  // any of them runs.
  TSelection::makeCurrent(&selection());
  const std::string commands[] = {"MI_Cut", "MI_Clear", "MI_Paste"};
  for (const std::string &id : commands) {
    // The previous pass leaves its own selection behind, and the next command must act on stroke 1
    // alone.
    selection().selectNone();
    selection().select(1, true);
    if (id == "MI_Paste") {
      // The copy comes first so that the paste has the stroke just selected and does not depend on
      // what the cut left on the clipboard.
      CopyCommand().execute();
      PasteCommand().execute();
      EXPECT_EQ(image->getStrokeCount(), 4) << id;
    } else {
      if (id == "MI_Cut")
        CutCommand().execute();
      else
        DeleteCommand().execute();
      EXPECT_EQ(image->getStrokeCount(), 2) << id;
    }
    ASSERT_TRUE(TUndoManager::manager()->undo()) << id;
    ASSERT_EQ(image->getStrokeCount(), 3) << id;
    // The regions are computed again from the restored strokes before the fills are read at a
    // point in each half.
    image->findRegions();
    EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2) << id;
    EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3) << id;
  }
}

TEST_F(StrokeSelectionTest, PasteBeyondTheLevelIsUndoneWithoutTouchingOtherCells) {
  addSegments(1);
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  TLevelP level = sheet->getCell(0, 1).getLevel()->getLevel();
  // Kept by value for comparison after the undo, which may remove what the paste added but must
  // leave this last original cell alone.
  const TXshCell third = sheet->getCell(2, 1);
  TSelection::makeCurrent(&selection());
  selection().select(0, true);
  CopyCommand().execute();
  // Two rows past the level's last frame: the paste makes frames 4 and 5.
  app->setCurrentCell(4, 1);
  // Rows 0 to 2 hold the level's three frames, so row 4 has no drawing until the paste creates
  // one.
  ASSERT_FALSE(currentVectorImage());
  PasteCommand().execute();
  ASSERT_TRUE(currentVectorImage());
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
  EXPECT_EQ(level->getFrameCount(), 5);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(level->getFrameCount(), 3);
  EXPECT_TRUE(sheet->getCell(3, 1).isEmpty());
  EXPECT_TRUE(sheet->getCell(4, 1).isEmpty());
  EXPECT_EQ(sheet->getCell(2, 1), third);
  // Undo must leave the first cell showing the very same image object, not an equal copy of it.
  EXPECT_EQ(sheet->getCell(0, 1).getImage().getPointer(), image.getPointer());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
  // Below the level, with nothing made by a paste, a restore removes
  // neither a cell nor the last frame.
  const TXshCell fifth = sheet->getCell(4, 1);
  // The paste filled rows up to 4, so row 6 is again a cell without a drawing.
  app->setCurrentCell(6, 1);
  tool->onImageChanged();
  ASSERT_FALSE(currentVectorImage());
  selection().restoreContent(TDataP(new ImageData()), false);
  EXPECT_EQ(sheet->getCell(4, 1), fifth);
  EXPECT_EQ(level->getFrameCount(), 5);
}

// --- The tool

TEST_F(StrokeSelectionTest, HitTestGivesTheModesAndCursors) {
  image->addStroke(square(0, 0, 100, 60));
  ASSERT_TRUE(tool->selectStroke(0, false));
  const TRectD b = tool->getSelectionBox();
  const double mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
  // Corners come first, then the middles of the sides, then inside and outside. Other tests show
  // what some modes do: 1 moves, 2 rotates, 3 scales, 4 stretches along x, and 6 and 7 mirror. The
  // last two rows bracket the reach of a handle: 4.9 beyond the corner still hits it, 5.1 does
  // not.
  const struct {
    TPointD at;
    int mode, cursor;
  } cases[] = {{{b.x1, b.y1}, 2, 21}, {{b.x0, b.y0}, 3, 23}, {{b.x1, my}, 4, 24}, {{mx, b.y1}, 5, 25},
               {{b.x0, my}, 6, 12},   {{mx, b.y0}, 7, 13},   {{mx, my}, 1, 11},   {{b.x1 + 20, my}, 0, 26},
               {{b.x1 + 4.9, b.y1}, 2, 21}, {{b.x1 + 5.1, b.y1}, 0, 26}};
  for (const auto &c : cases) {
    // The cursor query takes no point, so the tool has to see the mouse move there first.
    tool->mouseMove(c.at, plain());
    EXPECT_EQ(tool->getMode(c.at), c.mode) << c.at.x << "," << c.at.y;
    EXPECT_EQ(tool->getCursorId(), c.cursor) << c.at.x << "," << c.at.y;
  }
}

TEST_F(StrokeSelectionTest, ShiftSnapsRotationToMultiplesOf45) {
  // Going up, the change from 0 to 45 falls between 22.4 and 22.6. Going down it comes a little
  // later: -22.6 still gives 0 and -23.6 gives -45. The comparison is exact, so the result must be
  // a whole multiple of 45.
  const std::pair<double, double> cases[] = {{22.4, 0}, {22.6, 45}, {-22.6, 0}, {-23.6, -45}, {100, 90}};
  for (const auto &[angle, snapped] : cases) EXPECT_EQ(StrokeArrowTool::snapAngle(angle), snapped) << angle;
}

TEST_F(StrokeSelectionTest, DragsShorterThanThreePixelsMoveNothing) {
  // A drag of 2 leaves the stroke where it was. A drag of 3 moves it by the full 3, not just by
  // the part beyond the threshold.
  const struct {
    double dx;
    double moved;
  } cases[] = {{2, 0}, {3, 3}};
  for (const auto &c : cases) {
    // Each case gets a fresh scene, because the undo check below depends on no step being left
    // over from the case before.
    makeScene(1);
    image = currentVectorImage();
    tool->onImageChanged();
    image->addStroke(square(0, 0, 40, 40));
    tool->selectStroke(0, false);
    const double x0 = image->getStroke(0)->getBBox().x0;
    dragTo({{20, 20}, {20 + c.dx, 20}});
    EXPECT_NEAR(image->getStroke(0)->getBBox().x0 - x0, c.moved, 0.01) << c.dx;
    // A drag that moved nothing must not leave an undo step either, so undo has to report that it
    // found none.
    EXPECT_EQ(TUndoManager::manager()->undo(), c.moved > 0) << c.dx;
  }
}

TEST_F(StrokeSelectionTest, ClickSelectsAndBlocksTheDragThatFollows) {
  addSegments(3);
  const double y0 = image->getStroke(0)->getBBox().y0;
  // The press lands on an unselected stroke and selects it. The drags that follow go far past the
  // three-pixel threshold, yet the stroke must stay exactly where it was.
  dragTo({{0, 3}, {0, 30}, {0, 60}});
  EXPECT_EQ(selected(), std::vector<int>{0});
  EXPECT_EQ(image->getStroke(0)->getBBox().y0, y0);
  // Shift toggles: stroke 2 joins stroke 0, stroke 1 joins both, and a second click on stroke 1
  // takes it out again. That last point lies between the other selected strokes and must still
  // count as a click on the stroke, not as the start of a move.
  const struct {
    TPointD at;
    std::vector<int> expected;
  } shiftClicks[] = {{{80, 5}, {0, 2}}, {{40, 5}, {0, 1, 2}}, {{40, 5}, {0, 2}}};
  for (const auto &c : shiftClicks) {
    dragTo({c.at, c.at + TPointD(0, 20)}, shifted());
    EXPECT_EQ(selected(), c.expected);
  }
  EXPECT_EQ(image->getStroke(1)->getBBox().y0, y0);
  // A click away from every stroke, without shift, clears the selection.
  dragTo({{200, 200}, {200, 200}});
  EXPECT_TRUE(selected().empty());
}

TEST_F(StrokeSelectionTest, RubberBandSelectsByDirection) {
  addSegments(3);  // x = 0, 40, 80, y 0 to 10
  // The strokes end at y = 10. Dragging right, a band up to y = 15 contains strokes 0 and 1, while
  // one that stops at y = 5 cuts through them and selects none. Dragging left, the same cut is
  // enough. Every drag starts well clear of the strokes and of the box left by the previous case,
  // so that it opens a band and grabs no handle.
  const struct {
    std::vector<TPointD> drag;
    std::vector<int> expected;
  } cases[] = {{{{-15, -15}, {45, 5}, {45, 15}}, {0, 1}},  // left to right: wholly inside
               {{{-15, -15}, {45, 5}}, {}},
               {{{60, 5}, {-15, -15}}, {0, 1}},            // right to left: touching
               {{{100, 20}, {75, 5}}, {2}}};
  for (const auto &c : cases) {
    dragTo(c.drag);
    EXPECT_EQ(selected(), c.expected);
  }
}

TEST_F(StrokeSelectionTest, RubberBandRepaintsOncePerStep) {
  addSegments(200);
  StageCounter counter;
  tool->leftButtonDown(TPointD(-15, -15), plain());
  // Notifications from the press are discarded, so only the drag is counted.
  counter.m_count = 0;
  // The last stroke stands at x = 40 * 199 = 7960, so this one step takes in all 200. It must
  // still send a single notification, not one per stroke.
  tool->leftButtonDrag(TPointD(9000, 20), plain());
  EXPECT_EQ(selected().size(), 200u);
  EXPECT_EQ(counter.m_count, 1);
  tool->leftButtonUp(TPointD(9000, 20), plain());
}

TEST_F(StrokeSelectionTest, SameStyleOptionSelectsEveryStrokeOfTheStyle) {
  addSegments(2, 1);
  // This stroke lies at x = 0, right on top of stroke 0. The click has to pick stroke 0, and with
  // the option on it adds stroke 1, which shares style 1, but not this one.
  addSegments(1, 5);
  const std::pair<bool, std::vector<int>> cases[] = {{false, {0}}, {true, {0, 1}}};
  for (const auto &[on, expected] : cases) {
    tool->getSameStyleOption().setValue(on);
    // Without this the second click would fall on a stroke that is already selected and would not
    // start a new selection.
    selection().selectNone();
    dragTo({{0, 5}, {0, 5}});
    EXPECT_EQ(selected(), expected) << on;
  }
}

TEST_F(StrokeSelectionTest, ArrowKeysMoveTheSelectionOnly) {
  addSegments(1);
  const double x0 = image->getStroke(0)->getBBox().x0;
  // With nothing selected the key is not consumed.
  EXPECT_FALSE(tool->keyDown(19, 0, TPoint()));
  tool->selectStroke(0, false);
  // Keys 18 to 21 move the selection one unit left, right, up and down.
  const struct {
    int key;
    TPointD d;
  } cases[] = {{18, {-1, 0}}, {19, {1, 0}}, {20, {0, 1}}, {21, {0, -1}}};
  for (const auto &c : cases) {
    const TRectD before = image->getStroke(0)->getBBox();
    EXPECT_TRUE(tool->keyDown(c.key, 0, TPoint()));
    const TRectD after = image->getStroke(0)->getBBox();
    EXPECT_NEAR(after.x0 - before.x0, c.d.x, 1e-9);
    EXPECT_NEAR(after.y0 - before.y0, c.d.y, 1e-9);
  }
  EXPECT_FALSE(tool->keyDown('a', 0, TPoint()));
  // The four moves add up to nothing, so it is the four successful undos that show one undo step
  // per key press.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_NEAR(image->getStroke(0)->getBBox().x0, x0, 1e-9);
}

TEST_F(StrokeSelectionTest, MirrorHandleFlipsAtOnceAndUndoesAndRedoes) {
  image->addStroke(segment(0, 0, 30, 30));
  image->addStroke(segment(80, 0, 80, 30));
  tool->selectStroke(0, false);
  const TRectD b = tool->getSelectionBox();
  const TThickPoint start = image->getStroke(0)->getControlPoint(0);
  dragTo({{b.x0, (b.y0 + b.y1) / 2}, {b.x0 - 40, 0}});  // the drag after does nothing
  const TThickPoint flipped = image->getStroke(0)->getControlPoint(0);
  // Mirroring about the middle of the box maps x to x0 + x1 - x. With a box from -1 to 31, a point
  // at 0 goes to 30. The height does not change.
  EXPECT_NEAR(flipped.x, b.x0 + b.x1 - start.x, 1e-9);
  EXPECT_NEAR(flipped.y, start.y, 1e-9);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_NEAR(image->getStroke(0)->getControlPoint(0).x, start.x, 1e-9);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_NEAR(image->getStroke(0)->getControlPoint(0).x, flipped.x, 1e-9);
  // A transform whose stroke was deleted since skips it.
  const TPointD other = image->getStroke(1)->getControlPoint(0);
  // Deleted directly on the image, which records no undo step, so the next undo still meets the
  // mirroring. The other stroke has now moved to index 0 and would be flipped if the step looked
  // its stroke up by position.
  image->deleteStroke(0);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStrokeCount(), 1);
  EXPECT_EQ(TPointD(image->getStroke(0)->getControlPoint(0)), other);
}

TEST_F(StrokeSelectionTest, MirroredFillsFollowTheStrokesThroughUndoAndRedo) {
  addSplitSquare(image);  // left half style 2, right half 3
  tool->selectStroke(0, false);
  tool->selectStroke(1, true);
  const TRectD b = tool->getSelectionBox();
  // A single point means press and release on the left-middle handle, which is enough because
  // mirroring happens on the press.
  dragTo({{b.x0, (b.y0 + b.y1) / 2}});
  const struct {
    const char *step;
    int left, right;
  } expected[] = {{"mirrored", 3, 2}, {"undone", 2, 3}, {"redone", 3, 2}};
  // The rows depend on each other: the undo reverses the mirroring made above and the redo repeats
  // it, so their order must not change.
  for (const auto &e : expected) {
    if (std::string(e.step) == "undone") ASSERT_TRUE(TUndoManager::manager()->undo());
    if (std::string(e.step) == "redone") ASSERT_TRUE(TUndoManager::manager()->redo());
    image->findRegions();
    EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), e.left) << e.step;
    EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), e.right) << e.step;
  }
}

// A nudge is no mirror: its undo and redo keep the fills on their sides.
TEST_F(StrokeSelectionTest, NudgedFillsStayOnTheirSidesThroughUndoAndRedo) {
  addSplitSquare(image);
  tool->selectStroke(0, false);
  tool->selectStroke(1, true);
  // A step of one unit to the right, small enough for the points at x = -20 and 20 to stay within
  // their halves.
  ASSERT_TRUE(tool->keyDown(19, 0, TPoint()));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  image->findRegions();
  EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  image->findRegions();
  EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3);
}

TEST_F(StrokeSelectionTest, RotationAndScaleHandlesTransformAboutTheCentre) {
  image->addStroke(square(0, 0, 80, 20));
  tool->selectStroke(0, false);
  const TRectD b = tool->getSelectionBox();
  // Scale along x by dragging the right-middle handle twice as far out.
  const TPointD c((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
  // The handle ends at twice its distance from the centre, a factor of 2, so the centreline grows
  // from 80 to 160. Measuring the centreline keeps the stroke's thickness out of the result.
  dragTo({{b.x1, c.y}, {c.x + 2 * (b.x1 - c.x), c.y}});
  EXPECT_NEAR(image->getStroke(0)->getCenterlineBBox().getLx(), 160, 0.5);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  // A quarter turn by the rotation handle swaps the box's sides.
  tool->updateSelectionBox();
  const TRectD r = tool->getSelectionBox();
  const TPointD rc((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  const TPointD corner(r.x1, r.y1);
  // Radius and starting angle are taken from the corner, so the arc begins exactly on the rotation
  // handle and stays at that distance from the centre.
  const double radius = std::sqrt(norm2(corner - rc)), a0 = std::atan2(corner.y - rc.y, corner.x - rc.x);
  std::vector<TPointD> arc;
  // Eighteen steps of 5 degrees make the quarter turn.
  for (int k = 0; k <= 18; ++k) {
    const double a = a0 + k * M_PI / 36;
    arc.push_back(rc + radius * TPointD(std::cos(a), std::sin(a)));
  }
  dragTo(arc);
  const TRectD turned = image->getStroke(0)->getBBox();
  EXPECT_NEAR(turned.getLx(), b.getLy(), 0.5);
  EXPECT_NEAR(turned.getLy(), b.getLx(), 0.5);
}

// The split square, a second filled square above it and a stroke crossing
// both: the square and its splitting stroke are moved, turned, scaled,
// mirrored, nudged or deleted together; undo gives back the drawing byte
// for byte, every fill included, and redo the edited one.
TEST_F(StrokeSelectionTest, EditsOfASplitSquareUndoAndRedoWithEveryFill) {
  const struct {
    const char *name;
    // Each edit gets the box of the current selection, because the handles it drags sit on that
    // box.
    std::function<void(StrokeArrowTool *, const TRectD &)> edit;
  } cases[] = {
      {"move onto the other square", [this](StrokeArrowTool *, const TRectD &) { dragTo({{10, 10}, {10, 35}, {-15, 60}}); }},
      {"move aside", [this](StrokeArrowTool *, const TRectD &) { dragTo({{10, 10}, {35, 10}, {60, 10}}); }},
      {"move far", [this](StrokeArrowTool *, const TRectD &) { dragTo({{10, 10}, {110, 10}, {210, 10}}); }},
      {"rotate", [this](StrokeArrowTool *, const TRectD &b) {
         dragTo({{b.x1, b.y1}, {b.x1 - 20, b.y1 + 20}, {b.x1 - 50, b.y1 + 30}});
       }},
      {"scale", [this](StrokeArrowTool *, const TRectD &b) { dragTo({{b.x0, b.y0}, {b.x0 - 10, b.y0 - 10}, {b.x0 - 30, b.y0 - 30}}); }},
      {"mirror", [this](StrokeArrowTool *, const TRectD &b) { dragTo({{(b.x0 + b.x1) / 2, b.y0}}); }},
      {"nudge", [](StrokeArrowTool *t, const TRectD &) { t->keyDown(20, 0, TPoint()); }},
      {"delete", [this](StrokeArrowTool *, const TRectD &) {
         TSelection::makeCurrent(&selection());
         DeleteCommand().execute();
       }},
  };
  for (const auto &c : cases) {
    // A new scene for each case keeps the strokes and undo steps of one edit out of the next.
    makeScene(1);
    tool->onImageChanged();
    image = currentVectorImage();
    addSplitSquare(image);
    image->addStroke(square(-30, 50, 10, 80));
    image->addStroke(segment(-60, 30, 60, 90));
    // A fill needs existing regions, so they are computed once all the strokes are in place.
    image->findRegions();
    image->fill(TPointD(-10, 65), 4);
    image->fill(TPointD(0, 75), 5);
    const std::string before = drawingBytes(image);
    tool->selectStroke(0, false);
    tool->selectStroke(1, true);
    c.edit(tool, tool->getSelectionBox());
    const std::string after = drawingBytes(image);
    // If the edit had done nothing, the undo and redo comparisons below would hold without proving
    // anything.
    ASSERT_NE(after, before) << c.name;
    ASSERT_TRUE(TUndoManager::manager()->undo()) << c.name;
    // Compared inside EXPECT_TRUE so that a failure does not print both byte strings.
    EXPECT_TRUE(drawingBytes(image) == before) << c.name << ": undo";
    // Read without computing the regions first: undo itself has to leave them usable and filled.
    EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2) << c.name;
    EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 3) << c.name;
    ASSERT_TRUE(TUndoManager::manager()->redo()) << c.name;
    EXPECT_TRUE(drawingBytes(image) == after) << c.name << ": redo";
  }
}

// A pasted stroke keeps its id through undo and redo of the paste, so the
// steps after it redo on it.
TEST_F(StrokeSelectionTest, RedonePasteKeepsTheIdsLaterStepsReferTo) {
  image->addStroke(square(0, 0, 40, 40));
  tool->selectStroke(0, false);
  TSelection::makeCurrent(&selection());
  CopyCommand().execute();
  PasteCommand().execute();
  ASSERT_EQ(image->getStrokeCount(), 2);
  ASSERT_EQ(selected(), std::vector<int>{1});
  const int pastedId = image->getStroke(1)->getId();
  // The paste command changed the selection, so the box is brought up to date before its corner is
  // used as a handle.
  tool->updateSelectionBox();
  const TRectD b = tool->getSelectionBox();
  dragTo({{b.x0, b.y0}, {b.x0 - 20, b.y0 - 20}, {b.x0 - 40, b.y0 - 40}});
  const std::string scaled = drawingBytes(image);
  const double width = image->getStroke(1)->getBBox().getLx();
  // Makes sure the drag really scaled the pasted stroke before the history is walked back and
  // forth.
  ASSERT_GT(width, b.getLx() + 10);
  // The first undo takes back the scaling and the second the paste. The redos run the other way,
  // and the scaling can only find its stroke if the paste gives it back the same id.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStrokeCount(), 1);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  ASSERT_EQ(image->getStrokeCount(), 2);
  EXPECT_EQ(image->getStroke(1)->getId(), pastedId);
  EXPECT_NEAR(image->getStroke(1)->getBBox().getLx(), width, 1e-9);
  EXPECT_TRUE(drawingBytes(image) == scaled);
}

}  // namespace


namespace {

// A paste of film-strip frames puts the strokes of several drawings into
// the current one; its redo gives every stroke the id the first paste gave
// it, no two alike.
TEST_F(StrokeSelectionTest, RedoOfAPasteOfSeveralDrawingsKeepsEveryStrokeIdUnique) {
  addSegments(1);
  TXshLevelP level(TApplication::instance()->getXsheet()->getCell(0, 1).m_level);
  auto *frames = new ImagesSet(level);
  for (int f = 2; f <= 3; ++f) {
    // Each drawing is an image of its own, so strokes from different drawings may arrive with
    // equal ids. The paste has to tell them apart.
    TVectorImageP drawing(new TVectorImage());
    drawing->addStroke(segment(10 * f, 50, 10 * f + 5, 60));
    drawing->addStroke(segment(10 * f, 70, 10 * f + 5, 80));
    frames->add(TFrameId(f), TImageP(drawing.getPointer()));
  }
  clipboard() = TDataP(frames);
  TSelection::makeCurrent(&selection());
  PasteCommand().execute();
  // One stroke was there before, and two drawings bring two each.
  ASSERT_EQ(image->getStrokeCount(), 5);
  auto ids = [&] {
    std::vector<int> list;
    for (int i = 0; i < image->getStrokeCount(); ++i) list.push_back(image->getStroke(i)->getId());
    return list;
  };
  const std::vector<int> pasted = ids();
  // A set drops duplicates, so a size of 5 means that no two ids are equal.
  ASSERT_EQ(std::set<int>(pasted.begin(), pasted.end()).size(), 5u);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStrokeCount(), 1);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  const std::vector<int> redone = ids();
  EXPECT_EQ(std::set<int>(redone.begin(), redone.end()).size(), 5u);
  // This compares position by position, so the redo must also bring the strokes back in the same
  // order.
  EXPECT_EQ(redone, pasted);
}

}  // namespace

namespace {

// A filled bob drawn as one stroke crossing itself, hung on a rod drawn
// before it that runs through it: its stroke copied and pasted arrives
// filled in every face it bounds, and the first bob keeps its fill.
TEST_F(StrokeSelectionTest, APastedFilledShapeKeepsItsFill) {
  image->addStroke(segment(0, 100, 0, -60));
  std::vector<TThickPoint> bob;
  // Points 20 degrees apart, 21 of them, span 400 degrees. The outline thus runs 40 degrees past a
  // full turn and overlaps its own beginning.
  for (int k = 0; k <= 20; ++k) {
    const double a = 2 * M_PI * k / 18 + 1.3;
    bob.push_back(TThickPoint(30 * std::cos(a), 30 * std::sin(a), 1));
  }
  image->addStroke(new TStroke(bob));
  image->findRegions();
  // The rod splits the inside into a left and a right part, so each needs its own fill.
  ASSERT_TRUE(image->fill(TPointD(-10, -10), 4));
  ASSERT_TRUE(image->fill(TPointD(10, -10), 4));
  TSelection::makeCurrent(&selection());
  selection().select(1, true);
  CopyCommand().execute();
  PasteCommand().execute();
  ASSERT_EQ(image->getStrokeCount(), 3);
  // The copy lies 10 right and 10 down: its own crescent, the lens and
  // the first bob's crescents, on both sides of the rod.
  for (TPointD p : {TPointD(35, -10), TPointD(15, -25), TPointD(-20, 0), TPointD(-10, 20), TPointD(10, 20)})
    EXPECT_EQ(image->getRegionStyle(p), 4) << p.x << "," << p.y;
  // Pasted into the empty drawing of frame 2.
  TApplication::instance()->setCurrentCell(1, 1);
  tool->onImageChanged();
  // The clipboard still holds the bob from the first copy.
  PasteCommand().execute();
  TVectorImageP second = currentVectorImage();
  ASSERT_EQ(second->getStrokeCount(), 1);
  // The rod was not copied, so nothing runs through the middle here and the centre can be probed.
  EXPECT_EQ(second->getRegionStyle(TPointD(0, 0)), 4);
}

}  // namespace
