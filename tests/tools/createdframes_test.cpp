// What an edit that makes its drawing records of the sheet: its undo gives
// back the cells before it where they still show what it left, in every
// column, with the levels it let go; it keeps the frames it made that hold
// strokes since; its redo puts back the same drawings, so that the film
// strip's commands after it find their strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "createdframes.h"
#include "filmstripselection.h"
#include "pentool.h"
#include "texttool.h"
#include "tooltest.h"
#include "tstroke.h"
#include "tvectorpalette.h"

using namespace tooltest;

namespace {

TApplication *app() { return TApplication::instance(); }
TXsheet *sheet() { return app()->getXsheet(); }

TStroke *lineStroke(double y) {
  std::vector<TThickPoint> points;
  for (int i = 0; i < 5; ++i) points.push_back(TThickPoint(i * 10.0, y, 2));
  return new TStroke(points);
}

// A level's frames as "id:strokes", with the bottom of the first stroke
// ("@y") when there is one, then the cells of the column's rows.
std::string describe(const TXshLevelP &level, int column = 1) {
  std::string out;
  for (const auto &[fid, image] : *level->getLevel()) {
    TVectorImageP vi(image);
    out += std::to_string(fid.getNumber()) + ":" + std::to_string(vi ? vi->getStrokeCount() : -1);
    if (vi && vi->getStrokeCount() > 0) out += "@" + std::to_string(std::lround(vi->getStroke(0)->getBBox().y0));
    out += " ";
  }
  out += "|";
  for (int r = 0; r < sheet()->getFrameCount(); ++r) {
    const TXshCell &cell = sheet()->getCell(r, column);
    out += cell.isEmpty() ? std::string(" .") : " " + std::to_string(cell.getFrameId().getNumber());
  }
  return out;
}

bool inCast(TXshLevel *level) {
  LevelSet *cast = app()->getScene().getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i)
    if (cast->getLevel(i) == level) return true;
  return false;
}

// The cells of column 1 made by an edit at `row` below a level of three
// drawings in rows 1 to 3, and what the recorder saw.
std::vector<ToolUtils::CreatedFrame> makeAt(int row) {
  app()->setCurrentCell(row, 1);
  app()->updateCurrentImage();
  ToolUtils::CreationRecorder recorder;
  EXPECT_TRUE(TTool::getOrCreateCurrentImage());
  return recorder.created();
}

}  // namespace

// A cell changed after the edit keeps what it shows; the cells that still
// show what the edit left go back, and their empty frames with them.
TEST(CreationRecorder, UndoLeavesACellChangedSince) {
  makeScene(3);
  app()->getScene().updateLayout();
  TXshLevelP level = sheet()->getCell(0, 1).m_level;
  const auto created = makeAt(5);
  ASSERT_EQ(describe(level), "1:0 2:0 3:0 4:0 5:0 6:0 | 1 2 3 4 5 6");
  sheet()->setCell(5, 1, TXshCell(level, TFrameId(2)));
  ToolUtils::removeCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 6:0 | 1 2 3 . . 2");
}

// A made frame that holds strokes since stays with its cell; an empty one
// goes. Redo puts back the same drawing the edit made.
TEST(CreationRecorder, UndoKeepsAMadeFrameThatHoldsStrokesAndRedoPutsBackTheSameDrawings) {
  makeScene(3);
  app()->getScene().updateLayout();
  TXshLevelP level = sheet()->getCell(0, 1).m_level;
  const auto created = makeAt(4);
  const TImageP fourth = level->getLevel()->frame(TFrameId(4)), fifth = level->getLevel()->frame(TFrameId(5));
  TVectorImageP(fourth)->addStroke(lineStroke(0));
  ToolUtils::removeCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 4:1@-2 | 1 2 3 4");
  TVectorImageP(fourth)->removeStrokes({0}, true, false);
  ToolUtils::removeCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 | 1 2 3");
  ToolUtils::restoreCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 4:0 5:0 | 1 2 3 4 5");
  EXPECT_EQ(level->getLevel()->frame(TFrameId(4)), fourth);
  EXPECT_EQ(level->getLevel()->frame(TFrameId(5)), fifth);
}

// Frame 5 made again with other strokes after the undo: the redo leaves
// it and its row, and puts back frame 4.
TEST(CreationRecorder, RedoLeavesAFrameThatHoldsAnotherDrawingSince) {
  makeScene(3);
  app()->getScene().updateLayout();
  TXshLevelP level = sheet()->getCell(0, 1).m_level;
  const auto created = makeAt(4);
  ToolUtils::removeCreatedFrames(created);
  ASSERT_EQ(describe(level), "1:0 2:0 3:0 | 1 2 3");
  TVectorImageP other(new TVectorImage());
  other->addStroke(lineStroke(30));
  level->getLevel()->setFrame(TFrameId(5), other);
  ToolUtils::restoreCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 4:0 5:1@28 | 1 2 3 4");
  EXPECT_EQ(level->getLevel()->frame(TFrameId(5)), TImageP(other));
}

// A new level's first drawing in an empty column stays through the undo,
// holding the level's place; an undo before it that empties its cell gets
// it back from the redo, the same drawing.
TEST(CreationRecorder, UndoKeepsANewLevelsFirstDrawingInAnEmptyColumn) {
  app()->resetScene();
  TUndoManager::manager()->reset();
  app()->setCurrentCell(0, 1);
  app()->updateCurrentImage();
  ToolUtils::CreationRecorder recorder;
  const TImageP first = TTool::getOrCreateCurrentImage();
  ASSERT_TRUE(first);
  const auto created = recorder.created();
  TXshLevelP level = sheet()->getCell(0, 1).m_level;
  ASSERT_TRUE(level);
  ASSERT_EQ(describe(level), "1:0 | 1");
  ToolUtils::removeCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 | 1");
  EXPECT_TRUE(inCast(level.getPointer()));
  sheet()->clearCells(0, 1, 1);
  ToolUtils::restoreCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 | 1");
  EXPECT_EQ(sheet()->getCell(0, 1).getImage(), first);
}

// The main level with drawings 1 and 2 in a column that also shows 3 and 5,
// which it lacks, and a drawing made in row 5: drawing 3 there, and the
// layout update lays the column out one cell a drawing, so that only the
// cell that showed 3 before shows it. Undo takes drawing 3 away with the
// cells' state before; redo puts the same drawing back.
TEST(CreationRecorder, UndoTakesAwayFramesWhoseCellsTheLayoutLetGo) {
  makeScene(3);
  app()->getScene().updateLayout();
  TXshLevelP level = sheet()->getCell(0, 1).m_level;
  level->getLevel()->removeFrame(TFrameId(3));
  sheet()->setCell(3, 1, TXshCell(level, TFrameId(5)));
  sheet()->updateFrameCount();
  ASSERT_EQ(describe(level), "1:0 2:0 | 1 2 3 5");
  app()->setCurrentCell(4, 1);
  app()->updateCurrentImage();
  ToolUtils::CreationRecorder recorder;
  ASSERT_TRUE(app()->getOrCreateCurrentImage());
  const auto created = recorder.created();
  const TImageP made = level->getLevel()->frame(TFrameId(3));
  ASSERT_EQ(describe(level), "1:0 2:0 3:0 | 1 2 3");
  ToolUtils::removeCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 2:0 | 1 2 3 5");
  ToolUtils::restoreCreatedFrames(created);
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 | 1 2 3");
  EXPECT_EQ(level->getLevel()->frame(TFrameId(3)), made);
}

// A level shown in column 0 alone, where the layout has no background: the
// layout update after the edit keeps its cells and the level in the cast,
// and so do the undo and the redo.
TEST(CreationRecorder, UndoAndRedoKeepTheCellsOfOtherColumnsAndTheirLevels) {
  makeScene(3);
  app()->getScene().updateLayout();
  TXshLevelP level = sheet()->getCell(0, 1).m_level;
  TLevelP frames(new TLevel());
  frames->setFrame(TFrameId(1), TImageP(new TVectorImage()));
  TXshLevelP other(app()->getScene().getLevelSet()->createLevelNamed(L"x", frames));
  sheet()->setCell(1, 0, TXshCell(other, TFrameId(1)));
  sheet()->setCell(2, 0, TXshCell(other, TFrameId(1)));
  const std::string before = describe(other, 0);
  ASSERT_EQ(before, "1:0 | . 1 1");
  const auto created = makeAt(3);
  EXPECT_TRUE(inCast(other.getPointer()));
  EXPECT_EQ(describe(other, 0), "1:0 | . 1 1 .");
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 4:0 | 1 2 3 4");
  ToolUtils::removeCreatedFrames(created);
  EXPECT_EQ(describe(other, 0), before);
  EXPECT_TRUE(inCast(other.getPointer()));
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 | 1 2 3");
  ToolUtils::restoreCreatedFrames(created);
  EXPECT_EQ(describe(other, 0), "1:0 | . 1 1 .");
  EXPECT_TRUE(inCast(other.getPointer()));
  EXPECT_EQ(describe(level), "1:0 2:0 3:0 4:0 | 1 2 3 4");
}

namespace {

// A fresh scene; the pen or the text tool draws into the current cell.
class MadeDrawingFilm : public ::testing::Test {
protected:
  void SetUp() override {
    useDejaVuOnly();
    m_pen = pen();
    ASSERT_NE(m_pen, nullptr);
    m_pen->m_viewer = &m_viewer;
    m_pen->setPixelSize2(1);
  }
  void TearDown() override {
    if (m_text) m_text->m_viewer = nullptr;
    m_pen->m_viewer = nullptr;
    TToolManager::instance()->setCurrentTool("T_Pen");
  }
  PenTool *pen() {
    TToolManager::instance()->setCurrentTool("T_Pen");
    return dynamic_cast<PenTool *>(TToolManager::instance()->getCurrentTool());
  }
  void freshScene() {
    app()->resetScene();
    TUndoManager::manager()->reset();
    app()->setCurrentStyleIndex(app()->getScene().getPalette()->addStyle(TPixelRGBM32(200, 0, 0)));
  }
  // A stroke, or an "o" typed, at the current cell.
  void draw(bool text, int n) {
    if (!text) {
      pen();
      drag({TPointD(-20, n * 10.0), TPointD(0, n * 10.0 + 5), TPointD(20, n * 10.0)});
      return;
    }
    TToolManager::instance()->setCurrentTool("T_Text");
    m_text = dynamic_cast<TextTool *>(TToolManager::instance()->getCurrentTool());
    ASSERT_NE(m_text, nullptr);
    ASSERT_TRUE(m_text->areFontsAvailable());
    m_text->m_viewer = &m_viewer;
    m_text->leftButtonDown(TPointD(0, n * 10.0), TMouseEvent());
    m_text->keyDown('o', 0, TPoint());
    m_text->keyDown(27, 0, TPoint());
  }

  PenTool *m_pen = nullptr;
  TextTool *m_text = nullptr;
  FakeViewer m_viewer;
};

}  // namespace

// A drawing in row 1, one made in row 2, a film command on both; every
// undo and redo back and forth gives each state again, drawing by drawing.
TEST_F(MadeDrawingFilm, FilmCommandsUndoneAndRedoneAroundTheStepThatMadeTheirDrawing) {
  struct Command {
    const char *name;
    std::function<void(FilmStripSelection &)> run;
  };
  const Command commands[] = {
      {"swing", [](FilmStripSelection &s) { s.swingFrames(); }},
      {"reverse", [](FilmStripSelection &s) { s.reverseFrames(); }},
      {"step 2", [](FilmStripSelection &s) { s.stepFrames(2); }},
      {"each 2", [](FilmStripSelection &s) { s.eachFrames(2); }},
      {"duplicate", [](FilmStripSelection &s) { s.duplicateCurrentFrame(); }},
  };
  for (bool text : {false, true})
    for (const Command &command : commands) {
      SCOPED_TRACE(std::string(text ? "text, " : "pen, ") + command.name);
      freshScene();
      app()->setCurrentCell(0, 1);
      draw(text, 0);
      TXshLevelP level = sheet()->getCell(0, 1).m_level;
      ASSERT_TRUE(level);
      const std::string drawn = describe(level);
      app()->setCurrentCell(1, 1);
      app()->updateCurrentImage();
      ASSERT_FALSE(currentVectorImage());
      draw(text, 1);
      const std::string made = describe(level);
      ASSERT_NE(made, drawn);
      FilmStripSelection selection;
      selection.setLevel(level.getPointer());
      selection.select(TFrameId(1), true);
      selection.select(TFrameId(2), true);
      command.run(selection);
      const std::string commanded = describe(level);
      ASSERT_NE(commanded, made);
      TUndoManager *undo = TUndoManager::manager();
      const std::pair<bool, const std::string *> steps[] = {
          {true, &made}, {true, &drawn}, {false, &made}, {false, &commanded},
          {true, &made}, {true, &drawn}, {false, &made}, {false, &commanded}};
      int i = 0;
      for (const auto &[back, state] : steps) {
        ASSERT_TRUE(back ? undo->undo() : undo->redo());
        EXPECT_EQ(describe(level), *state) << "step " << i++;
      }
    }
}
