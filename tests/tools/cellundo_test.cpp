// Fixed sequences of the sheet's cell commands among strokes, each undo and
// redo compared with the whole scene.
#include <gtest/gtest.h>

#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "childsheetcommands.h"
#include "imagedata.h"
#include "iomanager.h"
#include "levelset.h"
#include "pentool.h"
#include "selectioncommands.h"
#include "tguicommand.h"
#include "tmessage.h"
#include "tsoundtrackwriter.h"
#include "tooltest.h"
#include "undostate.h"
#include "../model/scenetestutil.h"
#include "wsmessagebox.h"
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
    // A level loaded in a sub-sheet says in a box where it went: never shown.
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
    app->resetScene();
    TUndoManager::manager()->reset();
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    sheet.setGeometry(TRect(0, 0, 499, 399));
    sheet.configureNotify(sheet.getSize());
    sheet.activate();
  }
  ~CellScene() {
    ws::setMessageBoxHook(nullptr);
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

// The current drawing of `level` duplicated through the film strip.
void duplicateInStrip(TXshLevel *level, const TFrameId &frame) {
  FilmStripPanel strip(nullptr, "filmstripPanel");
  strip.setGeometry(TRect(0, 0, 109, 999));
  strip.configureNotify(TDimension(110, 1000));
  strip.setLevel(level);
  strip.getFrameSelection().select(frame, true);
  strip.getFrameSelection().duplicateCurrentFrame();
}

// Three strokes in rows 1-3 and a sub-sheet's column made and closed:
// answers that column.
int strokesAndAChildColumn(CellScene &scene) {
  for (int row = 0; row < 3; ++row) scene.stroke(row);
  TGuiCommand::execute("MI_OpenChild");
  TGuiCommand::execute("MI_CloseChild");
  return scene.app->getXsheet()->getColumnCount() - 1;
}

// A vector level file of two drawings and a sound file of 36 rows at 12
// fps, as a drop loads them.
TFilePath levelFile() {
  static const TFilePath path = [] {
    const std::string folder = kovtest::makeTempDir("cellundoloads");
    TSceneModel source;
    TLevelP level(new TLevel());
    for (int f = 1; f <= 2; ++f) {
      TVectorImageP image(new TVectorImage());
      image->addStroke(new TStroke(std::vector<TThickPoint>{{-20.0 * f, 0, 2}, {0, 30, 2}, {20, 0, 2}}));
      image->getStroke(0)->setStyle(22 + f);
      level->setFrame(TFrameId(f), image);
    }
    source.getLevelSet()->createLevelNamed(L"walk", level);
    source.save(TFilePath(folder + "/walk.kov"));
    return TFilePath(folder + "/walk_files/walk.pli");
  }();
  return path;
}

TFilePath soundFile() {
  static const TFilePath path = [] {
    const TFilePath made(kovtest::makeTempDir("cellundosound") + "/beat.wav");
    TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 36 * 11025 / 12);
    for (int i = 0; i < track->getSampleCount(); ++i) track->setSample(i, 0, (i * 37) % 20000 - 10000);
    TSoundTrackWriter::save(made, track);
    return made;
  }();
  return path;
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

// A clone copied and cut, which the cast lets go of at the layout rebuild of
// a blank frame inserted in the strip; that blank drawing cloned, the new
// clone taking the first one's name: a paste of the copy puts the first
// clone back under another name. Undone and redone, the paste gives it that
// name again; the second clone, whose drawing is empty but which the paste
// found in the cast, keeps its own.
TEST(CellUndo, APasteRedoneGivesALevelItPutsBackTheNameThePasteGaveIt) {
  CellScene scene;
  setClipboardAccess({[] { return pasted(); }, [](const TDataP &d) { pasted() = d; }});
  for (int row = 0; row < 2; ++row) scene.stroke(row);
  scene.cells("MI_CloneLevel", 0, 1, 0, 1);
  TXshLevel *first = scene.app->getXsheet()->getCell(0, 1).getLevel();
  const std::wstring firstName = first->getName();
  scene.cells("MI_Copy", 0, 1, 0, 1);
  scene.cells("MI_Cut", 0, 1, 0, 1);
  TSelection::makeCurrent(nullptr);
  insertFrameInStrip(scene.app->getXsheet()->getCell(0, 1).getLevel(), TFrameId(1));
  scene.cells("MI_CloneLevel", 0, 1, 0, 1);
  TSelection::makeCurrent(nullptr);
  TXshLevel *second = scene.app->getXsheet()->getCell(0, 1).getLevel();
  ASSERT_EQ(second->getName(), firstName);
  Steps steps;
  scene.cells("MI_Paste", 0, 3, 0, 3);
  steps.done();
  ASSERT_EQ(scene.app->getXsheet()->getCell(0, 3).getLevel(), first);
  ASSERT_NE(first->getName(), firstName) << expanded(steps.states.back());
  for (int round = 0; round < 2; ++round) steps.undoAndRedo(1, "round " + std::to_string(round + 1));
  pasted() = TDataP();
}

// The main column with a cell of a frame its level lacks, a level file
// loaded in a new sub-sheet, then a stroke in an empty row at the root,
// whose layout update moves that column away whole: the stroke's redo
// moves that cell too.
TEST(CellUndo, AStrokeRedoneMovesACellOfAFrameItsLevelLacks) {
  CellScene scene;
  for (int row = 0; row < 3; ++row) scene.stroke(row);
  TXsheet *root = scene.app->getXsheet();
  const TXshCell lacking(root->getCell(0, 1).m_level, TFrameId(9));
  root->setCell(3, 1, lacking);
  TUndoManager::manager()->reset();
  Steps steps;
  TGuiCommand::execute("MI_OpenChild");
  scene.app->setCurrentCell(0, 1);
  steps.done();
  TSceneModel::setQuestion([](const std::string &) { return int(TMessage::Yes); });
  const bool loaded = IoManager::instance()->loadLevel(levelFile());
  TSceneModel::setQuestion(nullptr);
  ASSERT_TRUE(loaded);
  steps.done();
  TGuiCommand::execute("MI_CloseChild");
  steps.done();
  scene.stroke(7);
  steps.done();
  for (int round = 0; round < 2; ++round) steps.undoAndRedo(4, "round " + std::to_string(round + 1));
}

// Loads among strokes, sub-sheets and sound cuts, as a user makes them, all
// undone and redone: each step gives back its own scene. A load's undo and
// redo give back the whole scene (a stroke undone keeps its level of one
// empty drawing for its redo, elsewhere left out): every sheet (such a
// level's cell in a sub-sheet goes as at the root) and the sound's rows (a
// later cut changes its column in place); its redo reads no file.
TEST(CellUndo, LoadsAmongStrokesSubSheetsAndSoundCutsUndoAndRedoExactly) {
  struct Step {
    const char *what;
    std::function<void(CellScene &)> run;
    bool load = false;
  };
  const auto load = [](const TFilePath &path) {
    return [path](CellScene &) {
      TSelection::makeCurrent(nullptr);
      ASSERT_TRUE(IoManager::instance()->loadLevel(path));
    };
  };
  const auto stroke = [](int row) { return [row](CellScene &scene) { scene.stroke(row); }; };
  const auto openChild = [](CellScene &scene) {
    TSelection::makeCurrent(nullptr);
    TGuiCommand::execute("MI_OpenChild");
    scene.app->setCurrentCell(0, 1);
  };
  // Rows 30 and 31 of the sound's column, column 3.
  const auto cutSound = [](CellScene &scene) {
    ASSERT_TRUE(scene.app->getXsheet()->getColumn(2)->getSoundColumn());
    scene.cells("MI_Cut", 29, 2, 30, 2);
    TSelection::makeCurrent(nullptr);
  };
  const auto duplicate = [](CellScene &scene) {
    TSelection::makeCurrent(nullptr);
    scene.app->setCurrentCell(0, 1);
    duplicateInStrip(scene.app->getXsheet()->getCell(0, 1).getLevel(), TFrameId(1));
    TSelection::makeCurrent(nullptr);
  };
  struct Sequence {
    const char *name;
    std::vector<Step> steps;
  };
  const Sequence sequences[] = {
      {"a level file loaded into a sub-sheet",
       {{"stroke", stroke(0)},
        {"open sub-sheet", openChild},
        {"level file", load(levelFile()), true},
        {"stroke in row 2", stroke(1)}}},
      {"a sound into a sub-sheet, a level file after it",
       {{"stroke", stroke(0)},
        {"open sub-sheet", openChild},
        {"sound", load(soundFile()), true},
        {"level file", load(levelFile()), true},
        {"stroke in row 2", stroke(1)}}},
      {"a sound, level files and a cut of the sound's rows",
       {{"stroke", stroke(0)},
        {"sound", load(soundFile()), true},
        {"level file", load(levelFile()), true},
        {"cut sound rows", cutSound},
        {"duplicate in the strip", duplicate},
        {"level file again", load(levelFile()), true},
        {"stroke", stroke(1)},
        {"level file once more", load(levelFile()), true}}},
  };
  TSceneModel::setQuestion([](const std::string &) { return int(TMessage::Yes); });
  for (const Sequence &sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    CellScene scene;
    // Each step's scene, whole and without the levels kept empty.
    std::vector<std::string> whole{sceneState()}, shown{sceneState(false)};
    for (const Step &step : sequence.steps) {
      SCOPED_TRACE(step.what);
      step.run(scene);
      whole.push_back(sceneState());
      shown.push_back(sceneState(false));
    }
    const size_t n = sequence.steps.size();
    auto check = [&](size_t k, bool load, const std::string &what) {
      const std::string &expected = load ? whole[k] : shown[k];
      const std::string seen = sceneState(!load ? false : true);
      EXPECT_TRUE(seen == expected) << what << ": " << firstDifference(expected, seen);
    };
    for (int round = 1; round <= 2; ++round) {
      for (size_t k = n; k-- > 0;) {
        ASSERT_TRUE(TUndoManager::manager()->undo());
        check(k, sequence.steps[k].load, "round " + std::to_string(round) + ", undo of " + sequence.steps[k].what);
      }
      for (size_t k = 0; k < n; ++k) {
        ASSERT_TRUE(TUndoManager::manager()->redo());
        check(k + 1, sequence.steps[k].load,
              "round " + std::to_string(round) + ", redo of " + sequence.steps[k].what);
      }
    }
  }
  TSceneModel::setQuestion(nullptr);
}

// The main level's four drawings at the root and in a sub-sheet, open: the
// sub-sheet's cells swung (six rows), then the strip's Swing there (the
// root's main column laid out again), both undone and redone. After each
// step, undo and redo, every sheet's frame count is the rows its columns
// fill, the root's following the sub-sheet's rows as they shrink and grow
// again, and the root is as a rebuild makes it.
TEST(CellUndo, SwingsInASubSheetUndoneAndRedoneLeaveEveryFrameCountARecount) {
  CellScene scene;
  for (int row = 0; row < 4; ++row) scene.stroke(row);
  TSceneModel &model = scene.app->getScene();
  TXshLevelP level(model.getMainLevel());
  ASSERT_TRUE(level);
  TSelection::makeCurrent(nullptr);
  TGuiCommand::execute("MI_OpenChild");
  ASSERT_EQ(model.getChildDepth(), 1);
  for (int row = 0; row < 4; ++row) scene.app->getXsheet()->setCell(row, 1, TXshCell(level, TFrameId(row + 1)));
  model.updateFrameCounts();
  TUndoManager::manager()->reset();
  auto recounted = [&](const std::string &when) {
    EXPECT_EQ(scenetest::staleFrameCount(model), "") << when;
    EXPECT_EQ(scenetest::leftForARebuild(model), "") << when;
  };
  Steps steps;
  scene.cells("MI_Swing", 0, 1, 2, 1);
  TSelection::makeCurrent(nullptr);
  ASSERT_EQ(scene.app->getXsheet()->getFrameCount(), 6);
  steps.done();
  recounted("cells swung");
  FilmStripPanel strip(nullptr, "filmstripPanel");
  strip.setGeometry(TRect(0, 0, 109, 999));
  strip.configureNotify(TDimension(110, 1000));
  strip.setLevel(level.getPointer());
  strip.getFrameSelection().select(TFrameId(1), true);
  strip.getFrameSelection().select(TFrameId(2), true);
  strip.getFrameSelection().swingFrames();
  ASSERT_EQ(level->getLevel()->getFrameCount(), 5);
  steps.done();
  recounted("frames swung");
  for (int round = 1; round <= 2; ++round) {
    for (size_t k = 2; k-- > 0;) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_TRUE(sceneState() == steps.states[k]) << firstDifference(steps.states[k], sceneState());
      recounted("round " + std::to_string(round) + ", undo " + std::to_string(k + 1));
    }
    for (size_t k = 1; k <= 2; ++k) {
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_TRUE(sceneState() == steps.states[k]) << firstDifference(steps.states[k], sceneState());
      recounted("round " + std::to_string(round) + ", redo " + std::to_string(k));
    }
  }
  TGuiCommand::execute("MI_CloseChild");
}

// Frames of a loaded level copied in the strip, then the level file loaded
// twice more (the first level leaves the cast, the last takes its name) and
// the last one's drawings emptied in the strip: the frames pasted into a
// sub-sheet bring the first level back under another name. Undone and
// redone, the names stay those the paste gave: the level holding the name
// is no level kept empty for a redo.
TEST(CellUndo, FramesOfALevelTheCastLetGoOfPastedAndRedoneKeepTheirNames) {
  CellScene scene;
  setClipboardAccess({[] { return pasted(); }, [](const TDataP &d) { pasted() = d; }});
  TSceneModel::setQuestion([](const std::string &) { return int(TMessage::Yes); });
  auto inStrip = [](TXshLevel *level, auto command) {
    FilmStripPanel strip(nullptr, "filmstripPanel");
    strip.setGeometry(TRect(0, 0, 109, 999));
    strip.configureNotify(TDimension(110, 1000));
    strip.setLevel(level);
    strip.getFrameSelection().select(TFrameId(1), true);
    strip.getFrameSelection().select(TFrameId(2), true);
    TSelection::makeCurrent(&strip.getFrameSelection());
    command.execute();
    TSelection::makeCurrent(nullptr);
  };
  ASSERT_TRUE(IoManager::instance()->loadLevel(levelFile()));
  TXshLevelP first(scene.app->getScene().getMainLevel());
  inStrip(first.getPointer(), CopyCommand());
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(IoManager::instance()->loadLevel(levelFile()));
  TSceneModel::setQuestion(nullptr);
  TXshLevelP last(scene.app->getScene().getMainLevel());
  ASSERT_EQ(last->getName(), first->getName());
  inStrip(last.getPointer(), DeleteCommand());
  TGuiCommand::execute("MI_OpenChild");
  scene.cells("MI_Paste", 2, 2, 2, 2);
  const std::string after = sceneState();
  const std::wstring firstName = first->getName(), lastName = last->getName();
  ASSERT_NE(firstName, lastName) << after;
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(TUndoManager::manager()->undo());
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_TRUE(first->getName() == firstName && last->getName() == lastName) << "round " << round;
    EXPECT_TRUE(sceneState() == after) << "round " << round << ": " << firstDifference(after, sceneState());
  }
  pasted() = TDataP();
}
