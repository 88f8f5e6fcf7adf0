#include <gtest/gtest.h>

#include "scenetestutil.h"
#include "tapplication.h"
#include "tguicommand.h"
#include "tobserverregistry.h"
#include "tselection.h"
#include "tundo.h"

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

TEST_F(ChildSheetCommands, OpenOnALevelColumnMakesAChildColumnAndUndoRemovesIt) {
  ASSERT_TRUE(root->getColumn(1)->getLevelColumn());
  TSelection::makeCurrent(&selection);
  TGuiCommand::execute("MI_OpenChild");
  expectRefreshed();
  EXPECT_EQ(scene->getChildDepth(), 1);
  EXPECT_TRUE(root->getColumn(1)->getChildColumn());
  EXPECT_NE(scene->getXsheet(), root);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  expectRefreshed();
  EXPECT_EQ(scene->getChildDepth(), 0);
  EXPECT_TRUE(root->getColumn(1)->getLevelColumn());

  ASSERT_TRUE(TUndoManager::manager()->redo());
  expectRefreshed();
  EXPECT_EQ(scene->getChildDepth(), 1);
  EXPECT_TRUE(root->getColumn(1)->getChildColumn());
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
  scene->openChild(1);
  scene->closeChild();
  TGuiCommand::execute("MI_OpenChild");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(root->getColumn(1)->getChildColumn());
}

TEST_F(ChildSheetCommands, TheCameraColumnOpensNothing) {
  app->setCurrentPegbar(TPegbarId::CameraId);
  TGuiCommand::execute("MI_OpenChild");
  EXPECT_EQ(scene->getChildDepth(), 0);
}
