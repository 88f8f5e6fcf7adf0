#include <gtest/gtest.h>

#include <set>
#include <string>

#include "childsheetcommands.h"
#include "scenetestutil.h"
#include "tapplication.h"
#include "testpaths.h"
#include "tguicommand.h"
#include "tobserverregistry.h"
#include "tselection.h"
#include "tundo.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"

using namespace scenetest;

namespace {

class GlobalCounter final : public TChangeObserver, public TChangeObserverT<TGlobalChange> {
public:
  GlobalCounter() { TObserverRegistry::instance()->attach(this); }
  ~GlobalCounter() override { TObserverRegistry::instance()->detach(this); }
  void onChange(const TGlobalChange &c) override {
    if (!c.m_sceneChanged) ++refreshes;
  }
  int refreshes = 0;
};

class NoSelection final : public TSelection {
public:
  TSelection *clone() const override { return new NoSelection(); }
  void selectNone() override {}
  TDataP copy() override { return TDataP(); }
  TDataP cut() override { return TDataP(); }
  TDataP deleteContent() override { return TDataP(); }
  TDataP paste(const TDataP &) override { return TDataP(); }
  void restoreContent(const TDataP &, bool) override {}
};

class ChildSheetCommands : public ::testing::Test {
protected:
  void SetUp() override {
    app = TApplication::instance();
    app->resetScene();
    scene = &app->getScene();
    scene->setSpecialLevel(0, 1, scene->getLevelSet()->createLevelNamed(L"main", makeVectorLevel(2)));
    root = scene->getXsheet();
  }
  void TearDown() override { app->resetScene(); }
  // After every step: no selection, everyone refreshed.
  void expectRefreshed() {
    EXPECT_EQ(TSelection::getCurrent(), nullptr);
    EXPECT_EQ(counter.refreshes, 1);
    counter.refreshes = 0;
  }

  TApplication *app = nullptr;
  TSceneModel *scene = nullptr;
  TXsheet *root = nullptr;
  GlobalCounter counter;
  NoSelection selection;
};

}  // namespace

TEST_F(ChildSheetCommands, CloseAtTheRootDoesNothing) {
  TGuiCommand::execute("MI_CloseChild");
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_EQ(counter.refreshes, 0);
}

// The current column is the main level's: the child column goes after the
// root's fixed columns, which stay as they are.
TEST_F(ChildSheetCommands, OpenOnALevelColumnMakesAChildColumnAndUndoRemovesIt) {
  ASSERT_TRUE(root->getColumn(1)->getLevelColumn());
  ASSERT_EQ(root->getColumnCount(), 2);
  TSelection::makeCurrent(&selection);
  TGuiCommand::execute("MI_OpenChild");
  expectRefreshed();
  EXPECT_EQ(scene->getChildDepth(), 1);
  EXPECT_TRUE(root->getColumn(1)->getLevelColumn());
  EXPECT_TRUE(root->getColumn(3)->getChildColumn());
  EXPECT_NE(scene->getXsheet(), root);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  expectRefreshed();
  EXPECT_EQ(scene->getChildDepth(), 0);
  EXPECT_TRUE(root->getColumn(1)->getLevelColumn());
  EXPECT_EQ(root->getColumnCount(), 2);

  ASSERT_TRUE(TUndoManager::manager()->redo());
  expectRefreshed();
  EXPECT_EQ(scene->getChildDepth(), 1);
  EXPECT_TRUE(root->getColumn(3)->getChildColumn());
}

// Open Sub-sheet at the root from a column's header: for one of the fixed
// columns 0 to 2 the child column goes after the last column, for a later
// one at that column; the columns after the fixed ones stay where they
// are, and the undo takes the child column away alone.
TEST_F(ChildSheetCommands, AtTheRootAChildForAFixedColumnGoesAfterTheLast) {
  struct Case {
    int column, childAt;  // the header's column, where the child lands
    const char *layout;
  };
  const Case cases[] = {
      {0, 5, "[2 frames: - main - - extra child[0 frames:]]"},
      {1, 5, "[2 frames: - main - - extra child[0 frames:]]"},
      {2, 5, "[2 frames: - main - - extra child[0 frames:]]"},
      {3, 3, "[2 frames: - main - child[0 frames:] - extra]"},
      {6, 6, "[2 frames: - main - - extra - child[0 frames:]]"},
  };
  TXshLevelP extra(scene->getLevelSet()->createLevelNamed(L"extra", makeVectorLevel(1)));
  root->setCell(0, 4, TXshCell(extra, TFrameId(1)));
  scene->updateLayout();
  const std::string before = layoutOf(root);
  ASSERT_EQ(before, "[2 frames: - main - - extra]");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.column);
    // As the column header's menu opens it.
    openChildSheet(c.column);
    ASSERT_EQ(scene->getChildDepth(), 1);
    EXPECT_EQ(layoutOf(root), c.layout);
    TXshChildColumn *child = root->getColumn(c.childAt) ? root->getColumn(c.childAt)->getChildColumn() : nullptr;
    ASSERT_TRUE(child);
    EXPECT_EQ(child->getXsheet(), scene->getXsheet());
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(scene->getChildDepth(), 0);
    EXPECT_EQ(layoutOf(root), before);
  }
}

TEST_F(ChildSheetCommands, CloseAndItsUndo) {
  TGuiCommand::execute("MI_OpenChild");
  TXsheet *child = scene->getXsheet();
  counter.refreshes = 0;
  TGuiCommand::execute("MI_CloseChild");
  expectRefreshed();
  EXPECT_EQ(scene->getXsheet(), root);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  expectRefreshed();
  EXPECT_EQ(scene->getXsheet(), child);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(scene->getXsheet(), root);
  // Undoing both: back at the root with the column of a level again.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(scene->getXsheet(), root);
  EXPECT_TRUE(root->getColumn(1)->getLevelColumn());
}

TEST_F(ChildSheetCommands, AnExistingChildColumnStaysOnUndo) {
  int column = scene->openChild(3);
  scene->closeChild();
  openChildSheet(column);
  EXPECT_EQ(scene->getChildDepth(), 1);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(root->getColumn(column)->getChildColumn());
  EXPECT_EQ(root->getColumnCount(), column + 1);
}

TEST_F(ChildSheetCommands, TheCameraColumnOpensNothing) {
  app->setCurrentPegbar(TPegbarId::CameraId);
  TGuiCommand::execute("MI_OpenChild");
  EXPECT_EQ(scene->getChildDepth(), 0);
}

namespace {

// Each column of a sheet: its kind and the level of its first row.
std::vector<std::pair<int, const TXshLevel *>> columnsOf(TXsheet *sheet) {
  std::vector<std::pair<int, const TXshLevel *>> columns;
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    int kind = !column ? 0 : column->getChildColumn() ? 1 : column->getLevelColumn() ? 2 : 3;
    columns.push_back({kind, sheet->getCell(0, c).getLevel()});
  }
  return columns;
}

}  // namespace

// Drawing in a new, empty child sheet: the drawings go to a level of the
// child's own, shown in its column; the parent's columns and the scene's
// main level stay as they were, with or without a main level.
TEST_F(ChildSheetCommands, DrawingInANewChildMakesALevelOfTheChildOnly) {
  for (bool withMain : {true, false}) {
    SCOPED_TRACE(withMain ? "a main level" : "an empty scene");
    if (!withMain) {
      app->resetScene();
      root = scene->getXsheet();
    }
    TXshLevel *main = scene->getMainLevel();
    TGuiCommand::execute("MI_OpenChild");
    TXsheet *child = scene->getXsheet();
    ASSERT_NE(child, root);
    const auto parent = columnsOf(root);

    for (int row : {0, 1}) {
      app->setCurrentRow(row);
      TImageP image = app->getOrCreateCurrentImage();
      ASSERT_TRUE(image) << row;
      TXshLevel *drawn = child->getCell(row, 1).getLevel();
      ASSERT_NE(drawn, nullptr) << row;
      EXPECT_NE(drawn, main);
      EXPECT_EQ(drawn, child->getCell(0, 1).getLevel());
      EXPECT_EQ(app->getCurrentLevel(), drawn);
      EXPECT_EQ(drawn->getLevel()->frame(child->getCell(row, 1).getFrameId()), image);
      EXPECT_EQ(scene->getLevelByName(drawn->getName()), drawn);
      EXPECT_TRUE(child->getCell(0, 0).isEmpty());
    }
    EXPECT_EQ(scene->getMainLevel(), main);
    EXPECT_EQ(columnsOf(root), parent);
    // The film strip's commands and the frame-rate field update the layout
    // after their edits: in a child that keeps the child's own columns.
    const auto drawnColumns = columnsOf(child);
    scene->updateLayout();
    EXPECT_EQ(columnsOf(child), drawnColumns);
    TGuiCommand::execute("MI_CloseChild");
    EXPECT_EQ(columnsOf(root), parent);
  }
}

// Saved while a new child sheet is open, however it was opened (by the
// current column, or from the header of an empty column after the fixed
// ones or past the last column), the scene loads with the parent's columns
// where they were and the frame counts the sheets had, holds made in the
// open child included.
TEST_F(ChildSheetCommands, SavedWithAChildOpenTheParentLoadsAsItWas) {
  const std::string dir = kovtest::makeTempDir("childsave");
  for (int way : {-1, 3, 6}) {
    SCOPED_TRACE(way);
    app->resetScene();
    scene->setSpecialLevel(0, 1, scene->getLevelSet()->createLevelNamed(L"main", makeVectorLevel(3)));
    root = scene->getXsheet();
    TXshLevelP main(scene->getMainLevel());
    for (int r = 0; r < 27; ++r) root->setCell(r, 1, TXshCell(main, TFrameId(1 + r / 9)));
    if (way < 0)
      TGuiCommand::execute("MI_OpenChild");
    else
      openChildSheet(way);
    ASSERT_EQ(scene->getChildDepth(), 1);
    TXsheet *child = scene->getXsheet();
    app->setCurrentRow(0);
    ASSERT_TRUE(app->getOrCreateCurrentImage());
    TXshCell drawn = child->getCell(0, 1);
    for (int r = 1; r < 34; ++r) child->setCell(r, 1, drawn);
    EXPECT_EQ(root->getFrameCount(), 34);
    const std::string before = layoutOf(root);

    TFilePath path = TFilePath(dir) + "child.kov";
    scene->save(path);
    TSceneModel loaded;
    loaded.load(path);
    EXPECT_EQ(layoutOf(loaded.getXsheet()), before);
  }
}

namespace {

// Like a drawing tool's record: the redo draws a stroke into the current
// cell's drawing, making the drawing (and a level) when there is none; the
// undo takes the stroke away and keeps the drawing.
class StrokeUndo final : public TUndo {
public:
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override {
    TVectorImageP image(TApplication::instance()->getCurrentImage());
    if (image && image->getStrokeCount() > 0) image->deleteStroke(image->getStroke(0));
  }
  void redo() const override {
    TVectorImageP image(TApplication::instance()->getOrCreateCurrentImage());
    ASSERT_TRUE(image);
    TVectorImageP stroke(makeDrawing(1));
    image->addStroke(new TStroke(*stroke->getStroke(0)), true);
  }
};

// The scene without its pegbars that have no keys: reading a pegbar makes
// it.
std::string contentOf(TSceneModel &scene) {
  std::istringstream in(describe(scene));
  std::string out, line;
  while (std::getline(in, line))
    if (line.find("pegbar ") == std::string::npos || line.substr(line.size() - 5) != " keys")
      out += line + "\n";
  return out;
}

void drawStroke() {
  auto *undo = new StrokeUndo();
  undo->redo();
  TUndoManager::manager()->add(undo);
}

}  // namespace

// A stroke drawn in a new child sheet and the child closed: undone and
// redone, each step comes back as it was, the child with the level it had,
// and undoing the opening takes that level out of the cast.
TEST_F(ChildSheetCommands, RedoOverAChildSheetBringsBackItsLevel) {
  app->setCurrentRow(0);
  app->updateCurrentImage();
  drawStroke();
  std::vector<std::string> states{contentOf(*scene)};
  openChildSheet(1);
  ASSERT_EQ(scene->getChildDepth(), 1);
  states.push_back(contentOf(*scene));
  drawStroke();
  TXsheetP child(scene->getXsheet());
  TXshLevelP drawn(child->getCell(0, 1).getLevel());
  ASSERT_TRUE(drawn);
  states.push_back(contentOf(*scene));
  TGuiCommand::execute("MI_CloseChild");
  states.push_back(contentOf(*scene));

  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(contentOf(*scene), states[2]);
  ASSERT_TRUE(TUndoManager::manager()->undo());  // the stroke; its drawing stays
  EXPECT_EQ(child->getCell(0, 1).getLevel(), drawn.getPointer());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(scene->getChildDepth(), 0);
  EXPECT_EQ(contentOf(*scene), states[0]);
  EXPECT_EQ(scene->getLevelByName(drawn->getName()), nullptr);

  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(scene->getXsheet(), child.getPointer());
  EXPECT_EQ(child->getCell(0, 1).getLevel(), drawn.getPointer());
  EXPECT_EQ(scene->getLevelByName(drawn->getName()), drawn.getPointer());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(contentOf(*scene), states[2]);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(contentOf(*scene), states[3]);
  EXPECT_EQ(scene->getLevelSet()->getLevelCount(), 2);
}

// A level of the cast that no cell shows (cells cut, kept for a paste)
// when a new child sheet is opened and drawn in: undoing the opening takes
// the child's level out of the cast and leaves that one, and the redo
// brings the child's level back beside it.
TEST_F(ChildSheetCommands, UndoingANewChildLeavesTheCastsOtherLevels) {
  TXshLevelP unshown(scene->getLevelSet()->createLevelNamed(L"cut", makeVectorLevel(1)));
  auto cast = [&] {
    std::set<std::wstring> names;
    for (int i = 0; i < scene->getLevelSet()->getLevelCount(); ++i)
      names.insert(scene->getLevelSet()->getLevel(i)->getName());
    return names;
  };
  const std::set<std::wstring> before = cast();
  ASSERT_EQ(before, (std::set<std::wstring>{L"cut", L"main"}));
  TGuiCommand::execute("MI_OpenChild");
  app->setCurrentRow(0);
  drawStroke();
  TXshLevelP drawn(scene->getXsheet()->getCell(0, 1).getLevel());
  ASSERT_TRUE(drawn);
  const std::set<std::wstring> after = cast();
  ASSERT_EQ(after.size(), 3u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(TUndoManager::manager()->undo());  // the stroke; its drawing stays
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(cast(), before);
    EXPECT_EQ(scene->getLevelByName(L"cut"), unshown.getPointer());
    ASSERT_TRUE(TUndoManager::manager()->redo());
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(cast(), after);
    EXPECT_EQ(scene->getLevelByName(drawn->getName()), drawn.getPointer());
  }
}

// A new child sheet drawn in, the stroke and the opening undone, and a
// level of the drawn level's name put back meanwhile (as an earlier undo
// puts back one its step let go of): the redo of the opening brings the
// child's level back into the cast under a name of its own, which it gives
// up for its own once that one leaves.
TEST_F(ChildSheetCommands, ALevelRedoneWhereItsNameIsTakenGetsItBackOnceFree) {
  TGuiCommand::execute("MI_OpenChild");
  app->setCurrentRow(0);
  drawStroke();
  TXshLevelP drawn(scene->getXsheet()->getCell(0, 1).getLevel());
  ASSERT_TRUE(drawn);
  const std::wstring name = drawn->getName();
  ASSERT_TRUE(TUndoManager::manager()->undo());  // the stroke; its drawing stays
  ASSERT_TRUE(TUndoManager::manager()->undo());
  TXshLevelP other(new TXshLevel(name, makeVectorLevel(1)));
  ASSERT_TRUE(scene->getLevelSet()->insertLevel(other.getPointer()));

  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(scene->getLevelByName(name), other.getPointer());
  EXPECT_EQ(scene->getLevelByName(drawn->getName()), drawn.getPointer()) << "the child's level is in the cast";
  scene->getLevelSet()->removeLevel(other.getPointer());
  EXPECT_EQ(drawn->getName(), name);
  EXPECT_EQ(scene->getLevelByName(name), drawn.getPointer());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(scene->getXsheet()->getCell(0, 1).getLevel(), drawn.getPointer());
  EXPECT_EQ(drawn->getName(), name);
}
