// Fixed sequences of the sheet's cell commands among strokes, each undo and
// redo compared with the whole scene.
#include <gtest/gtest.h>

#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "childsheetcommands.h"
#include "imagedata.h"
#include "levelset.h"
#include "pentool.h"
#include "selectioncommands.h"
#include "tguicommand.h"
#include "tooltest.h"
#include "undostate.h"
#include "xshcellarea.h"
#include "xshcellselection.h"
#include "xshviewer.h"

using namespace tooltest;
using namespace edittest;
using namespace undotest;

namespace {

TDataP &pasted() {
  static TDataP data;
  return data;
}

// A new scene with the sheet's pane open, the main column current.
struct CellScene {
  FakeViewer viewer;
  TXshViewer sheet{nullptr, "P_XshView", 0};
  TApplication *app = TApplication::instance();

  CellScene() {
    app->resetScene();
    TUndoManager::manager()->reset();
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    sheet.setGeometry(TRect(0, 0, 499, 399));
    sheet.configureNotify(sheet.getSize());
    sheet.activate();
  }
  ~CellScene() {
    TSelection::makeCurrent(nullptr);
    TUndoManager::manager()->reset();
    drawings() = Drawings();
  }
  // A stroke in a row of the main column.
  void stroke(int row) {
    TSelection::makeCurrent(nullptr);
    app->setCurrentRow(row);
    selectTool<PenTool>("T_Pen", &viewer);
    drag({{-20, 10.0 * row}, {0, 10.0 * row + 10}, {20, 10.0 * row}});
  }
  // A command of the sheet on the cells selected.
  void cells(const char *command, int r0, int c0, int r1, int c1) {
    XshCellSelection &selection = sheet.getCellArea()->getCellSelection();
    selection.selectCells(r0, c0, r1, c1);
    TSelection::makeCurrent(&selection);
    TGuiCommand::execute(command);
  }
};

// A frame inserted before `frame` of `level` through the film strip.
void insertFrameInStrip(TXshLevel *level, const TFrameId &frame) {
  FilmStripPanel strip(nullptr, "filmstripPanel");
  strip.setGeometry(TRect(0, 0, 109, 999));
  strip.configureNotify(TDimension(110, 1000));
  strip.setLevel(level);
  strip.getFrameSelection().select(frame, true);
  strip.getFrameSelection().insertFrame();
}

// Three strokes in rows 1-3 and a sub-sheet's column made and closed:
// answers that column.
int strokesAndAChildColumn(CellScene &scene) {
  for (int row = 0; row < 3; ++row) scene.stroke(row);
  TGuiCommand::execute("MI_OpenChild");
  TGuiCommand::execute("MI_CloseChild");
  return scene.app->getXsheet()->getColumnCount() - 1;
}

}  // namespace

// A key set on an empty column after the fixed ones, then a stroke that
// makes a drawing (the layout rebuilt): the key stays, and both steps undo
// and redo exactly.
TEST(CellUndo, AKeyOnAnEmptyColumnOutlivesTheLayoutRebuild) {
  CellScene scene;
  scene.stroke(0);
  Steps steps;
  scene.cells("MI_SetKeyframes", 1, 4, 1, 4);
  steps.done();
  scene.stroke(1);
  steps.done();
  EXPECT_TRUE(keysOf(scene.app->getXsheet(), TPegbarId::getColumnId(4)) == " 1(0,0,0,0,1,1,0;5,5)")
      << expanded(steps.states.back());
  for (int round = 0; round < 2; ++round) steps.undoAndRedo(2, "round " + std::to_string(round + 1));
}

// Strokes pasted into an empty cell of a column after the fixed ones make
// a level of one drawing: the undo takes it out of the cast, the redo puts
// that same level back.
TEST(CellUndo, StrokesPastedIntoACellUndoAndRedoTheirLevel) {
  CellScene scene;
  scene.stroke(0);
  TVectorImageP drawn(scene.app->getXsheet()->getCell(0, 1).getImage());
  ASSERT_TRUE(drawn);
  setClipboardAccess({[] { return pasted(); }, [](const TDataP &d) { pasted() = d; }});
  pasted() = TDataP(new ImageData(TVectorImageP(drawn->clone())));
  Steps steps;
  scene.cells("MI_Paste", 0, 3, 0, 3);
  steps.done();
  EXPECT_EQ(scene.app->getScene().getLevelSet()->getLevelCount(), 2) << expanded(steps.states.back());
  for (int round = 0; round < 2; ++round) steps.undoAndRedo(1, "round " + std::to_string(round + 1));
  pasted() = TDataP();
}

// A cell of the main column cloned into a level of its own, then a blank
// frame inserted in the strip of the main level or of the clone (either
// way the layout is rebuilt without the clone's cell): the undo gives the
// clone back to the cast with its cell, the redo lets it go again.
TEST(CellUndo, AFilmCommandUndoneAfterACloneGivesBackTheClonesLevel) {
  for (const bool onClone : {false, true}) {
    SCOPED_TRACE(onClone ? "strip on the clone" : "strip on the main level");
    CellScene scene;
    for (int row = 0; row < 3; ++row) scene.stroke(row);
    TXshLevel *main = scene.app->getXsheet()->getCell(0, 1).getLevel();
    ASSERT_TRUE(main);
    scene.cells("MI_CloneLevel", 1, 1, 1, 1);
    TSelection::makeCurrent(nullptr);
    TXshLevel *clone = scene.app->getXsheet()->getCell(1, 1).getLevel();
    ASSERT_NE(clone, main);
    Steps steps;
    insertFrameInStrip(onClone ? clone : main, onClone ? TFrameId(1) : TFrameId(2));
    steps.done();
    ASSERT_NE(steps.states[0], steps.states[1]);
    for (int round = 0; round < 2; ++round) steps.undoAndRedo(1, "round " + std::to_string(round + 1));
  }
}

// A clone the layout rebuild of a film command lets go of, then a stroke
// making a new level in a sub-sheet's empty column (which takes the clone's
// name): undone back past the film command, the clone comes back under its
// own name (the new level, kept empty for the redo, gives it up), and
// redone the new level has its name again.
TEST(CellUndo, AFilmCommandUndoneAfterANewLevelGivesBackTheClonesLevel) {
  CellScene scene;
  const int child = strokesAndAChildColumn(scene);
  TXshLevel *main = scene.app->getXsheet()->getCell(0, 1).getLevel();
  ASSERT_TRUE(scene.app->getXsheet()->getColumn(child)->getChildColumn());
  scene.cells("MI_CloneLevel", 1, 1, 1, 1);
  TSelection::makeCurrent(nullptr);
  TXshLevel *clone = scene.app->getXsheet()->getCell(1, 1).getLevel();
  ASSERT_NE(clone, main);
  std::vector<std::string> states{sceneState(false)};
  insertFrameInStrip(main, TFrameId(2));
  states.push_back(sceneState(false));
  ASSERT_NE(states[0], states[1]);
  openChildSheet(child);
  scene.stroke(0);
  TGuiCommand::execute("MI_CloseChild");
  states.push_back(sceneState(false));
  ASSERT_TRUE(scene.app->getScene().getLevelByName(clone->getName())) << expanded(states.back());
  // The records of each step: the film command; the sub-sheet opened, the
  // stroke, the sub-sheet closed. The level kept empty is left out of the
  // states compared.
  const size_t records[] = {1, 3};
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 2; k-- > 0;) {
      for (size_t n = 0; n < records[k]; ++n) ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_TRUE(sceneState(false) == states[k])
          << "round " << round + 1 << ", undo to " << k << ": " << firstDifference(states[k], sceneState(false));
    }
    for (size_t k = 1; k <= 2; ++k) {
      for (size_t n = 0; n < records[k - 1]; ++n) ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_TRUE(sceneState(false) == states[k])
          << "round " << round + 1 << ", redo to " << k << ": " << firstDifference(states[k], sceneState(false));
    }
  }
}

// A clone, a film command whose layout rebuild lets go of it, and a stroke
// making a new level in a sub-sheet's empty column (which takes the clone's
// name): undone back past the clone and redone, the clone comes back under
// its own name (the new level, kept empty for its redo, gives it up), and
// all redone the new level has its name again.
TEST(CellUndo, ACloneRedoneAfterANewLevelTookItsNameGetsItBack) {
  CellScene scene;
  const int child = strokesAndAChildColumn(scene);
  TXshLevel *main = scene.app->getXsheet()->getCell(0, 1).getLevel();
  ASSERT_TRUE(scene.app->getXsheet()->getColumn(child)->getChildColumn());
  TUndoManager::manager()->reset();
  // Each step's scene, levels kept empty for a redo left out.
  std::vector<std::string> states{sceneState(false)};
  scene.cells("MI_CloneLevel", 1, 1, 1, 1);
  TSelection::makeCurrent(nullptr);
  const std::wstring cloneName = scene.app->getXsheet()->getCell(1, 1).getLevel()->getName();
  states.push_back(sceneState(false));
  insertFrameInStrip(main, TFrameId(2));
  states.push_back(sceneState(false));
  openChildSheet(child);
  scene.stroke(0);
  TGuiCommand::execute("MI_CloseChild");
  states.push_back(sceneState(false));
  const std::string last = sceneState();
  ASSERT_TRUE(scene.app->getScene().getLevelByName(cloneName)) << expanded(last);
  // The records of each step: the clone; the film command; the sub-sheet
  // opened, the stroke, the sub-sheet closed.
  const size_t records[] = {1, 1, 3};
  for (int round = 0; round < 2; ++round) {
    const std::string what = "round " + std::to_string(round + 1);
    for (size_t k = 3; k-- > 0;) {
      for (size_t n = 0; n < records[k]; ++n) ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_TRUE(sceneState(false) == states[k])
          << what << ", undo to " << k << ": " << firstDifference(states[k], sceneState(false));
    }
    for (size_t k = 1; k <= 3; ++k) {
      for (size_t n = 0; n < records[k - 1]; ++n) ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_TRUE(sceneState(false) == states[k])
          << what << ", redo to " << k << ": " << firstDifference(states[k], sceneState(false));
    }
    EXPECT_TRUE(sceneState() == last) << what << ": " << firstDifference(last, sceneState());
  }
}
