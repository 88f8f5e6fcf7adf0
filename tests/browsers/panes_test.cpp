// The current-scene and cast panes over the open scene, without a window.
#include <gtest/gtest.h>

#include "browserstest.h"
#include "castbrowser.h"
#include "casttest.h"
#include "currentscenebrowser.h"
#include "levelset.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "thumbnail.h"
#include "timagewriter.h"
#include "texception.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txsheet.h"

using namespace browserstest;

namespace {

void typeInto(TNumField *field, const std::string &keys) {
  field->selectAll();
  for (char k : keys) field->keyDown(k, 0, TPoint());
}

// A scene with a drawing level (current) and a picture as background.
void makeScene(const TFilePath &dir) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  writePli(dir + "walk.pli", 2);
  TRaster32P picture(32, 24);
  picture->fill(TPixelRGBM32(250, 120, 20));
  TImageWriter::save(dir + "sky.png", picture);
  app->getScene().loadMainLevel(0, 1, dir + "walk.pli");
  app->getScene().loadBackgroundLevel(0, 0, dir + "sky.png");
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
}

}  // namespace

TEST(CurrentScenePane, FieldsTakeSidesUpTo8192AndRatesUpTo255) {
  apptest::makeRoot(true);
  TApplication::instance()->resetScene();
  TCurrentSceneBrowser pane(nullptr, "P_CurrentSceneBrowser", 0);
  pane.activate();
  SceneProperties *props = TApplication::instance()->getScene().getProperties();
  ASSERT_EQ(pane.getWidthField()->getValue(), 640);
  struct Case {
    TNumField *field;
    const char *keys;
    int width, height, fps;  // the scene's after the keys
    int shown;               // the field's value after the keys
  } cases[] = {
      {pane.getWidthField(), "320", 320, 480, 12, 320},
      {pane.getHeightField(), "0", 320, 480, 12, 480},       // refused at once
      {pane.getHeightField(), "9000", 320, 900, 12, 900},    // 9, 90, 900 taken; 9000 refused
      {pane.getHeightField(), "8192", 320, 8192, 12, 8192},
      {pane.getFrameRateField(), "0", 320, 8192, 12, 12},
      {pane.getFrameRateField(), "300", 320, 8192, 30, 30},  // 3, 30 taken; 300 refused
      {pane.getFrameRateField(), "255", 320, 8192, 255, 255},
  };
  for (const Case &c : cases) {
    typeInto(c.field, c.keys);
    EXPECT_EQ(props->getCameraSize(), (TDimensionT<int>{c.width, c.height})) << c.keys;
    EXPECT_EQ(props->getFps(), c.fps) << c.keys;
    EXPECT_EQ(c.field->getValue(), c.shown) << c.keys;
  }
  pane.deactivate();
  TApplication::instance()->resetScene();
}

// The title names the sub-sheet while one is shown, from the moment it
// opens to the moment it closes.
TEST(CurrentScenePane, TheTitleSaysWhenASubSheetIsShown) {
  apptest::makeRoot(true);
  TApplication *app = TApplication::instance();
  app->resetScene();
  TCurrentSceneBrowser pane(nullptr, "P_CurrentSceneBrowser", 0);
  pane.activate();
  const std::wstring root = pane.getTitle();
  EXPECT_EQ(root.find(L"SubScene"), std::wstring::npos);
  app->getScene().openChild(3);
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  EXPECT_EQ(pane.getTitle(), root + L" :: SubScene: noname");
  app->getScene().closeChild();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  EXPECT_EQ(pane.getTitle(), root);
  pane.deactivate();
  app->resetScene();
}

TEST(CurrentScenePane, DropsOfScenesAndClips) {
  apptest::makeRoot(true);
  TCurrentSceneBrowser pane(nullptr, "P_CurrentSceneBrowser", 0);
  Scene *view = pane.getScene();
  struct Case {
    TDataP data;
    bool enter;
  } cases[] = {
      {new TFilePathListData({TFilePath("/x/a.kov")}), true},
      {new TFilePathListData({TFilePath("/x/a.dlt")}), true},
      {new TFilePathListData({TFilePath("/x/a.kov"), TFilePath("/x/b.kov")}), false},
      {new TFilePathListData({TFilePath("/x/a.pli")}), false},
      {new TTextData(L"__seq__\\/x/a.kov"), true},
      {new TTextData(L"__level__\\A"), false},
  };
  for (const Case &c : cases) {
    TDragDropListener::Event e;
    e.m_data = c.data.getPointer();
    EXPECT_EQ(view->onDragEnter(e), c.enter);
    EXPECT_EQ(view->onDragOver(e), c.enter);
    view->onDragLeave();
    EXPECT_FALSE(view->onDragOver(e));
  }
  // A "dlt" file passes over but is not loaded.
  TDataP dlt = new TFilePathListData({TFilePath("/x/a.dlt")});
  TDragDropListener::Event e;
  e.m_data = dlt.getPointer();
  EXPECT_FALSE(view->onDragDrop(e));
}

TEST(CastPane, DrawingRemakesOnlyTheCurrentLevelsIconAndOnlyPicturesAreRemoved) {
  apptest::makeRoot(true);
  TFilePath dir(kovtest::makeTempDir("cast"));
  makeScene(dir);
  TCastBrowser pane(nullptr, "P_CastBrowser", 0);
  pane.setPlacement(TRect(0, 0, 399, 299));
  pane.activate();
  Cast *cast = pane.getCast();
  ASSERT_EQ(cast->getThumbnailCount(), 2);
  while (cast->makeNextIcon()) {
  }
  TXshLevel *main = TApplication::instance()->getCurrentLevel();
  ASSERT_TRUE(main);
  int mainIndex = MatchLevel(main)(cast->getThumbnail(0)) ? 0 : 1;
  std::vector<TRaster32P> before = {cast->getThumbnail(0)->getIcon(), cast->getThumbnail(1)->getIcon()};
  int made = cast->getIconsMadeCount();
  TObserverRegistry::instance()->notify(TDrawingChange());
  EXPECT_EQ(cast->getIconsMadeCount(), made + 1);
  EXPECT_NE(cast->getThumbnail(mainIndex)->getIcon().getPointer(), before[size_t(mainIndex)].getPointer());
  EXPECT_EQ(cast->getThumbnail(1 - mainIndex)->getIcon().getPointer(), before[size_t(1 - mainIndex)].getPointer());

  // A cast change keeps the thumbnails of the levels that stay.
  Thumbnail *kept = cast->getThumbnail(mainIndex);
  TObserverRegistry::instance()->notify(TCastChange());
  EXPECT_EQ(cast->getThumbnail(mainIndex), kept);

  // The drawing level stays; the picture goes; nothing current, nothing goes.
  apptest::takeMessages();
  cast->setCurrent(mainIndex);
  cast->removeCurrent();
  cast->setCurrent(1 - mainIndex);
  cast->removeCurrent();
  EXPECT_EQ(cast->getThumbnailCount(), 1);
  EXPECT_EQ(TApplication::instance()->getScene().getBackgroundLevel(), nullptr);
  cast->setCurrent(-1);
  cast->removeCurrent();
  EXPECT_EQ(apptest::takeMessageKeys(), (std::vector<std::string>{"E_CantDeleteThis", "E_NothingToDelete"}));

  // Drags of files: every type must be known; an empty list passes over
  // but is not dropped.
  struct Case {
    std::vector<TFilePath> paths;
    bool enter;
  } cases[] = {{{}, true},
               {{TFilePath("/x/a.png"), TFilePath("/x/b.pli")}, true},
               {{TFilePath("/x/a.png"), TFilePath("/x/notes.xyz")}, false}};
  for (const Case &c : cases) {
    TDataP data = new TFilePathListData(c.paths);
    TDragDropListener::Event e;
    e.m_data = data.getPointer();
    EXPECT_EQ(cast->onDragEnter(e), c.enter) << c.paths.size();
    if (c.paths.empty()) EXPECT_FALSE(cast->onDragDrop(e));
  }
  pane.deactivate();
  TApplication::instance()->resetScene();
}

namespace {

// Every sheet's level cells by level name, the sound columns, the cast and
// the slots.
std::string castAndSheets() {
  TSceneModel &scene = TApplication::instance()->getScene();
  std::string out;
  for (TXsheet *sheet : sheetsOf(&scene)) {
    out += "[";
    for (int c = 0; c < sheet->getColumnCount(); ++c) {
      TXshColumn *column = sheet->getColumn(c);
      out += c ? " |" : "";
      if (column && column->getSoundColumn()) out += " sound";
      if (column && column->getChildColumn()) out += " child";
      if (!column || !column->getLevelColumn()) continue;
      for (int r = 0; r <= column->getMaxFrame(); ++r) {
        TXshLevel *level = sheet->getCell(r, c).getLevel();
        out += " " + (level ? toUtf8String(level->getName()) : std::string("."));
      }
    }
    out += " ] ";
  }
  out += "cast";
  for (int i = 0; i < scene.getLevelSet()->getLevelCount(); ++i)
    out += " " + toUtf8String(scene.getLevelSet()->getLevel(i)->getName());
  TXshLevel *background = scene.getBackgroundLevel();
  return out + " / background " + (background ? toUtf8String(background->getName()) : "none") + " / soundtrack " +
         (scene.getSoundtrack() ? "yes" : "none");
}

}  // namespace

// The cast's Remove of the background or the soundtrack, at the root or
// with a sub-sheet open whose own cell shows the background: the root's
// slot and its cells go (the sub-sheet's cell stays, keeping the picture
// in the cast), the scene is marked changed, and it is one step: undone,
// the scene before it; redone, the one after it.
TEST(CastPane, RemoveTakesTheRootsSlotInOneStepWhicheverSheetIsOpen) {
  apptest::makeRoot(true);
  TFilePath dir(kovtest::makeTempDir("castremove"));
  struct Case {
    bool soundtrack, subSheet;
    const char *after;
  };
  const Case cases[] = {
      {false, false, "[ | walk walk | sound ] cast walk / background none / soundtrack yes"},
      {true, false, "[ sky sky | walk walk ] cast walk sky / background sky / soundtrack none"},
      {false, true,
       "[ | walk walk | sound | child ] [ sky ] cast walk sky / background none / soundtrack yes"},
      {true, true, "[ sky sky | walk walk | | child ] [ sky ] cast walk sky / background sky / soundtrack none"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.soundtrack ? "soundtrack" : "background") + (c.subSheet ? " in a sub-sheet" : ""));
    makeScene(dir);
    TSceneModel &scene = TApplication::instance()->getScene();
    writeWav(dir + "drums.wav");
    scene.setSoundtrack(0, 2, dir + "drums.wav");
    if (c.subSheet) {
      scene.openChild(3);
      scene.getXsheet()->setCell(0, 0, TXshCell(TXshLevelP(scene.getBackgroundLevel()), TFrameId(1)));
      scene.updateLayout();
    }
    TUndoManager::manager()->reset();
    TObserverRegistry::instance()->setSceneModified(false);
    const std::string before = castAndSheets();
    ASSERT_TRUE(casttest::removeInCast(c.soundtrack));
    const std::string after = castAndSheets();
    EXPECT_EQ(after, c.after);
    EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(castAndSheets(), before);
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(castAndSheets(), after);
    while (scene.getChildDepth() > 0) scene.closeChild();
  }
  TUndoManager::manager()->reset();
  TApplication::instance()->resetScene();
}
