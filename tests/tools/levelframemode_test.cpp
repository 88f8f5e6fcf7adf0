// Level-frame mode on a level no cell shows: what the pen and the text
// draw there stays in the cast (and so in the file), and the undo and redo
// of each edit reach the drawing it changed, whatever the cast did since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "childsheetcommands.h"
#include "edittest.h"
#include "editposition.h"
#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "filmstripview.h"
#include "pentool.h"
#include "tguicommand.h"
#include "texttool.h"
#include "undostate.h"
#include "xshcellarea.h"
#include "xshcellselection.h"
#include "xshviewer.h"

using namespace tooltest;
using namespace edittest;
using namespace undotest;

namespace {

class LevelFrameMode : public ::testing::Test {
protected:
  void SetUp() override {
    useDejaVuOnly();
    app = TApplication::instance();
    app->resetScene();
    TUndoManager::manager()->reset();
    app->setCurrentCell(0, 1);
    // The strip in its pane follows the current level, as the program's.
    pane = std::make_unique<TFilmStripView>(nullptr, "P_FilmStripView", 0);
    pane->setGeometry(TRect(0, 0, 129, 999));
    pane->configureNotify(TDimension(130, 1000));
    strip = pane->getPanel();
    strip->configureNotify(strip->getSize());
    pane->activate();
    sheet = std::make_unique<TXshViewer>(nullptr, "P_XshView", 0);
    sheet->setGeometry(TRect(0, 0, 499, 399));
    sheet->configureNotify(sheet->getSize());
    sheet->activate();
  }
  void TearDown() override {
    TSelection::makeCurrent(nullptr);
    sheet.reset();
    pane.reset();
    TUndoManager::manager()->reset();
    app->resetScene();
    TToolManager::instance()->setCurrentTool("T_Pen");
  }

  void pen(double y) {
    selectTool<PenTool>("T_Pen", &viewer);
    drag({{-30, y}, {-10, y + 5}, {10, y}, {30, y + 5}});
  }
  // A click on strip frame k (0 the first), as the user picks it.
  void clickFrame(int k) {
    const int y = strip->getScrollPosition().y + strip->getLy() - k * strip->getCellHeight() - 30;
    const TMouseEvent event(TPoint(50, y), 255, TMouseEvent::LeftButton);
    strip->leftButtonDown(event);
    strip->leftButtonUp(event);
  }
  void duplicateFrame(int k) {
    clickFrame(k);
    strip->getFrameSelection().duplicateCurrentFrame();
  }
  void cells(const std::string &command, int row) {
    XshCellSelection &selection = sheet->getCellArea()->getCellSelection();
    selection.selectCells(row, 1, row, 1);
    TSelection::makeCurrent(&selection);
    TGuiCommand::execute("MI_" + command);
    TSelection::makeCurrent(nullptr);
  }
  // A letter typed in a box opened by a click, written by a click outside.
  bool write(char letter) {
    TextTool *text = selectTool<TextTool>("T_Text", &viewer);
    text->onActivate();
    if (!text->areFontsAvailable()) return false;
    text->leftButtonDown(TPointD(-20, -40), TMouseEvent());
    text->keyDown(letter, 0, TPoint());
    text->leftButtonDown(TPointD(500, 500), TMouseEvent());
    text->keyDown(27, 0, TPoint());
    return true;
  }
  bool inCast(const TXshLevel *level) { return castNow().count(const_cast<TXshLevel *>(level)) > 0; }
  // "" when the level edited is one the scene holds, else what is wrong.
  std::string editedOutsideTheCast() {
    TXshLevel *level = app->getCurrentLevel();
    if (app->isLevelMode() && !inCast(level))
      return "level-frame mode on " + (level ? narrow(level->getName()) : std::string("no level")) +
             ", which the cast let go of";
    return "";
  }
  static int strokes(const TImageP &image) {
    TVectorImageP vector = image;
    return vector ? vector->getStrokeCount() : -1;
  }

  TApplication *app = nullptr;
  FakeViewer viewer;
  std::unique_ptr<TFilmStripView> pane;
  FilmStripPanel *strip = nullptr;
  std::unique_ptr<TXshViewer> sheet;
};

}  // namespace

// In a sub-sheet, A1 drawn, A2 a copy shown in level-frame mode, row 1
// cloned to B1: a line goes into A2, a copy of A1 then shows in the mode,
// and a K is written there. A stays in the cast all along, so the file
// holds it; the undos take the K and the copy out of A and the redos put
// them back there, making no drawing of B.
TEST_F(LevelFrameMode, EditsOnALevelNoCellShowsStayInTheCastAndAreUndoneThere) {
  openChildSheet(3);
  app->setCurrentCell(0, 1);
  pen(0);
  TXshLevelP a = app->getXsheet()->getCell(0, 1).m_level;
  ASSERT_TRUE(a);
  duplicateFrame(0);
  ASSERT_TRUE(app->isLevelMode());
  ASSERT_EQ(app->getCurrentLevelFrame(), TFrameId(2));
  cells("CloneLevel", 0);
  TXshLevelP b = app->getXsheet()->getCell(0, 1).m_level;
  ASSERT_TRUE(b && b != a);
  ASSERT_TRUE(app->isLevelMode());
  Steps steps;
  pen(30);
  EXPECT_EQ(strokes(a->getLevel()->frame(TFrameId(2))), 2);
  steps.done();
  EXPECT_EQ(editedOutsideTheCast(), "");
  duplicateFrame(0);
  EXPECT_EQ(editedOutsideTheCast(), "") << "after the second Duplicate";
  EXPECT_TRUE(inCast(a.getPointer())) << "A left the cast at the Duplicate";
  steps.done();
  ASSERT_EQ(a->getLevel()->getFrameCount(), 3);
  const TImageP copy = a->getLevel()->frame(TFrameId(2));
  const int copyStrokes = strokes(copy);
  if (!write('K')) GTEST_SKIP() << "no fonts";
  steps.done();
  ASSERT_GT(strokes(copy), copyStrokes) << "the K went elsewhere";
  const int written = strokes(copy);
  EXPECT_EQ(editedOutsideTheCast(), "");
  EXPECT_TRUE(inCast(a.getPointer()));

  // The file holds A, the line and the K.
  EXPECT_EQ(savedAndLoadedDifference(), "");
  {
    static const std::string folder = kovtest::makeTempDir("levelframemode");
    const TFilePath path(folder + "/scene.kov");
    app->getScene().save(path);
    TSceneModel loaded;
    loaded.load(path);
    TXshLevel *read = loaded.getLevelByName(a->getName());
    ASSERT_NE(read, nullptr) << "the save left A out";
    EXPECT_EQ(read->getLevel()->getFrameCount(), 3);
    EXPECT_EQ(strokes(read->getLevel()->frame(TFrameId(2))), written);
  }

  // Ctrl+Z, Ctrl+Z, Ctrl+Y, Ctrl+Y: the K taken out of its drawing and
  // put back there, B untouched; every undo and redo of the three edits
  // gives back the scene each side left.
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(strokes(copy), copyStrokes);
  EXPECT_EQ(a->getLevel()->getFrameCount(), 2);
  EXPECT_EQ(editedOutsideTheCast(), "");
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(strokes(copy), written);
  EXPECT_EQ(b->getLevel()->getFrameCount(), 1) << "a redo made a drawing of B";
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentLevel(), a.getPointer());
  steps.undoAndRedo(3, "the line, the Duplicate and the K");
  EXPECT_EQ(b->getLevel()->getFrameCount(), 1);
  EXPECT_EQ(editedOutsideTheCast(), "");
}

// A line's position holds its level: in level-frame mode on a level the
// cast let go of since (or whose name another took), the undo and the redo
// reach that level's drawing, in level-frame mode, and the cast takes the
// level back; a position of no level moves nothing.
TEST_F(LevelFrameMode, AnEditsPositionReachesItsLevelNotANamesakeOrARow) {
  makeScene(2);
  TXshLevelP a = app->getXsheet()->getCell(0, 1).m_level;
  app->setCurrentLevelFrame(a.getPointer(), TFrameId(2));
  EditPosition position;
  app->getEditPosition(position);
  app->setCurrentCell(1, 1);
  // A leaves the cast, and a level of its name comes in.
  app->getXsheet()->clearCells(0, 1, 2);
  app->getScene().updateCountsAndLevels();
  ASSERT_FALSE(inCast(a.getPointer()));
  TXshLevel *namesake = app->getScene().getLevelSet()->createLevelNamed(a->getName(), TLevelP(new TLevel()));
  app->getXsheet()->setCell(1, 1, TXshCell(TXshLevelP(namesake), TFrameId(2)));
  app->setEditPosition(position);
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentLevel(), a.getPointer());
  EXPECT_EQ(app->getCurrentImage().getPointer(), a->getLevel()->frame(TFrameId(2)).getPointer());
  EXPECT_TRUE(inCast(a.getPointer()));
  EXPECT_TRUE(inCast(namesake));
  EXPECT_NE(a->getName(), namesake->getName());
  // Held by the mode, the level stays at a recount.
  app->getScene().updateCountsAndLevels();
  EXPECT_TRUE(inCast(a.getPointer()));
  app->setCurrentCell(0, 1);
  app->setEditPosition(EditPosition(TXshLevelP(), TFrameId(3)));
  EXPECT_TRUE(app->isCellMode());
  EXPECT_EQ(app->getCurrentRow(), 0);
}

// Up and Down in level-frame mode go from drawing to drawing of the level,
// over the gaps in its numbers; Up from the first stays there, Down from
// the last goes past it.
TEST_F(LevelFrameMode, UpAndDownStayOnTheLevelsDrawings) {
  struct Case {
    std::vector<int> ids;
    int from;
    bool up;
    int to;
  };
  const Case cases[] = {
      {{1, 2, 3}, 1, true, 1}, {{1, 2, 3}, 2, true, 1},  {{1, 2, 3}, 3, false, 4}, {{1, 2, 3}, 4, false, 5},
      {{1, 2, 3}, 5, true, 4}, {{1, 2, 3}, 4, true, 3},  {{1, 3, 5}, 1, false, 3}, {{1, 3, 5}, 5, true, 3},
      {{3, 5}, 3, true, 3},    {{3, 5}, 5, false, 6},    {{1, 3, 5}, 6, true, 5},
  };
  for (const Case &c : cases) {
    app->resetScene();
    TLevelP frames(new TLevel());
    for (int id : c.ids) frames->setFrame(TFrameId(id), TImageP(new TVectorImage()));
    TXshLevel *level = app->getScene().getLevelSet()->createLevelNamed(L"a", frames);
    app->setCurrentLevelFrame(level, TFrameId(c.from));
    if (c.up)
      app->goToPrevFrame();
    else
      app->goToNextFrame();
    EXPECT_TRUE(app->isLevelMode());
    EXPECT_EQ(app->getCurrentLevelFrame().getNumber(), c.to)
        << (c.up ? "Up" : "Down") << " from " << c.from << " of " << testing::PrintToString(c.ids);
  }
}

// Level-frame mode on a clone a Clone Level made: the clone's undo takes
// it out of the cast, and the mode gives way to the current cell.
TEST_F(LevelFrameMode, TheUndoOfACloneLeavesTheModeOnTheClone) {
  makeScene(2);
  cells("CloneLevel", 1);
  TXshLevelP clone = app->getXsheet()->getCell(1, 1).m_level;
  ASSERT_TRUE(clone && inCast(clone.getPointer()));
  app->setCurrentLevelFrame(clone.getPointer(), TFrameId(1));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_FALSE(inCast(clone.getPointer()));
  EXPECT_EQ(editedOutsideTheCast(), "");
  EXPECT_TRUE(app->isCellMode());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_TRUE(inCast(clone.getPointer()));
}

// A line past the last frame of a level no cell shows makes its drawing
// there; the line's undo takes the drawing out and leaves the level in the
// cast, the mode on it, and the redo puts the drawing back.
TEST_F(LevelFrameMode, ALinePastTheLastFrameOfALevelNoCellShowsIsUndoneInTheCast) {
  openChildSheet(3);
  app->setCurrentCell(0, 1);
  pen(0);
  TXshLevelP a = app->getXsheet()->getCell(0, 1).m_level;
  ASSERT_TRUE(a);
  duplicateFrame(0);
  cells("CloneLevel", 0);
  ASSERT_TRUE(app->isLevelMode());
  app->goToNextFrame();
  ASSERT_EQ(app->getCurrentLevelFrame(), TFrameId(3));
  Steps steps;
  pen(30);
  steps.done();
  ASSERT_EQ(a->getLevel()->getFrameCount(), 3);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(a->getLevel()->getFrameCount(), 2);
  EXPECT_TRUE(inCast(a.getPointer())) << "the line's undo let go of A";
  EXPECT_EQ(editedOutsideTheCast(), "");
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(strokes(a->getLevel()->frame(TFrameId(3))), 1);
  EXPECT_TRUE(inCast(a.getPointer()));
  steps.undoAndRedo(1, "the line");
}
