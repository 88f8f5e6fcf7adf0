#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editposition.h"
#include "onionskinmask.h"
#include "scenetestutil.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "tobserverregistry.h"
#include "tundo.h"

using namespace scenetest;

namespace {

// Writes down every change it is told, in order.
class Recorder final : public TChangeObserver,
                       public TChangeObserverT<TGlobalChange>,
                       public TChangeObserverT<TStageChange>,
                       public TChangeObserverT<TColumnHeadChange>,
                       public TChangeObserverT<TDrawingChange>,
                       public TChangeObserverT<TLevelChange>,
                       public TChangeObserverT<TXsheetChange>,
                       public TChangeObserverT<TFrameChange>,
                       public TChangeObserverT<TStageObjectChange>,
                       public TChangeObserverT<TKeyFrameChange>,
                       public TChangeObserverT<TColorStyleChange> {
public:
  Recorder() { TObserverRegistry::instance()->attach(this); }
  ~Recorder() override { TObserverRegistry::instance()->detach(this); }
  void onChange(const TGlobalChange &c) override { add(c.m_sceneChanged ? "Global1" : "Global0"); }
  void onChange(const TStageChange &) override { add("Stage"); }
  void onChange(const TColumnHeadChange &c) override { add("ColumnHead" + std::to_string(c.m_column)); }
  void onChange(const TDrawingChange &) override { add("Drawing"); }
  void onChange(const TLevelChange &) override { add("Level"); }
  void onChange(const TXsheetChange &) override { add("Xsheet"); }
  void onChange(const TFrameChange &c) override { add("Frame" + std::to_string(c.m_row)); }
  void onChange(const TStageObjectChange &) override { add("StageObject"); }
  void onChange(const TKeyFrameChange &) override { add("KeyFrame"); }
  void onChange(const TColorStyleChange &c) override { add("Style" + std::to_string(c.m_styleIndex)); }

  std::string take() {
    std::string s = m_log;
    m_log.clear();
    return s;
  }

private:
  void add(const std::string &s) { m_log += (m_log.empty() ? "" : " ") + s; }
  std::string m_log;
};

class TApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = TApplication::instance();
    app->resetScene();
    // The main level: frames 1..4 in rows 0..3 of column 1.
    TSceneModel &scene = app->getScene();
    main = scene.getLevelSet()->createLevelNamed(L"main", makeVectorLevel(4));
    scene.setSpecialLevel(0, 1, main);
    app->updateCurrentImage();
    recorder.take();
  }
  void TearDown() override { app->resetScene(); }

  TApplication *app = nullptr;
  TXshLevel *main = nullptr;
  Recorder recorder;
};

}  // namespace

TEST_F(TApplicationTest, ResetSceneBringsBackTheStartState) {
  app->setCurrentRow(3);
  app->setCurrentStyleIndex(30);
  OnionSkinMask mask;
  mask.toggleRelativeOffset(-1, true);
  mask.enable(true);
  app->setOnionSkinMask(mask, false);
  recorder.take();
  TObserverRegistry::instance()->setSceneModified(true);
  app->resetScene();
  EXPECT_EQ(recorder.take(), "Global1");
  EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());
  EXPECT_EQ(app->getCurrentRow(), 0);
  EXPECT_EQ(app->getCurrentColumn(), 1);
  EXPECT_EQ(app->getCurrentStyleIndex(), 22);
  EXPECT_TRUE(app->getOnionSkinMask(false).isEmpty());
  EXPECT_TRUE(app->getOnionSkinMask(false).isEnabled());  // the flag stays
  EXPECT_FALSE(app->getScene().getMainLevel());
}

TEST_F(TApplicationTest, SetterNotificationOrders) {
  // setCurrentCell from row 0: no column heads, the column was already 1.
  app->setCurrentCell(2, 3);
  EXPECT_EQ(recorder.take(), "StageObject Stage Frame2");
  EXPECT_EQ(app->getCurrentColumn(), 1);
  EXPECT_EQ(app->getCurrentPegbarId(), TPegbarId::getColumnId(1));
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(3));
  app->setCurrentCell(2, 1);
  EXPECT_EQ(recorder.take(), "");

  app->setCurrentRow(-4);
  EXPECT_EQ(recorder.take(), "Stage StageObject Frame0");
  app->setCurrentRow(0);
  EXPECT_EQ(recorder.take(), "");
  app->setCurrentRow(1);
  EXPECT_EQ(recorder.take(), "Stage StageObject Frame1");

  app->setPlaying(true);
  EXPECT_EQ(recorder.take(), "Frame-1");
  app->setCurrentRow(3);
  EXPECT_EQ(recorder.take(), "Stage Frame3");
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(2));  // not refreshed while playing
  app->setPlaying(false);
  EXPECT_EQ(recorder.take(), "Frame-1");
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(4));

  app->setCurrentStyleIndex(25);
  EXPECT_EQ(recorder.take(), "Style25");
  app->setCurrentStyleIndex(25);
  EXPECT_EQ(recorder.take(), "");

  // The camera makes the column -1; entering cell mode brings back 1.
  app->setCurrentPegbar(TPegbarId::CameraId);
  EXPECT_EQ(recorder.take(), "StageObject Level");
  EXPECT_EQ(app->getCurrentColumn(), -1);
  EXPECT_FALSE(app->getCurrentImage());
  app->setCurrentPegbar(TPegbarId::CameraId);
  EXPECT_EQ(recorder.take(), "");
  app->enterCellMode();
  EXPECT_EQ(recorder.take(), "Level ColumnHead-2");
  EXPECT_EQ(app->getCurrentColumn(), 1);

  app->setCurrentPegbar(TPegbarId::CameraId);
  recorder.take();
  app->setCurrentColumn(7);
  EXPECT_EQ(recorder.take(), "Stage StageObject ColumnHead-2 KeyFrame");
  EXPECT_TRUE(app->isPegbarMode());
  app->leavePegbarModes();
  EXPECT_EQ(recorder.take(), "Level StageObject");

  app->editPegbarSpline(TPegbarId::TableId);
  EXPECT_EQ(recorder.take(), "Level StageObject");
  EXPECT_TRUE(app->isSplineMode());
  EXPECT_TRUE(TVectorImageP(app->getCurrentImage()));
  app->editPegbarSpline(TPegbarId::TableId);
  EXPECT_EQ(recorder.take(), "");
  app->setCurrentCellNoFrameNotify(2, 9);
  EXPECT_EQ(recorder.take(), "StageObject Level ColumnHead-2");
  EXPECT_TRUE(app->isCellMode());

  app->setCurrentLevelFrameAndRow(TFrameId(4));
  EXPECT_EQ(recorder.take(), "StageObject");
  EXPECT_EQ(app->getCurrentRow(), 3);

  OnionSkinMask mask;
  app->setOnionSkinMask(mask, true);
  EXPECT_EQ(recorder.take(), "Stage");
}

TEST_F(TApplicationTest, FrameStepping) {
  app->goToEnd();
  EXPECT_EQ(app->getCurrentRow(), 3);
  app->goToStart();
  EXPECT_EQ(app->getCurrentRow(), 0);
  app->stepForward();
  EXPECT_EQ(app->getCurrentRow(), 20);
  app->setCurrentRow(12);
  app->stepBack();
  EXPECT_EQ(app->getCurrentRow(), 0);
  app->getScene().getProperties()->setPlayRange(2, 3);
  app->getScene().getProperties()->setPlayRangeFlag(true);
  app->goToStart();
  EXPECT_EQ(app->getCurrentRow(), 2);
  app->goToNextFrame();
  app->goToNextFrame();
  EXPECT_EQ(app->getCurrentRow(), 4);
  app->goToPrevFrame();
  EXPECT_EQ(app->getCurrentRow(), 3);
  app->resetScene();
  app->goToEnd();
  EXPECT_EQ(app->getCurrentRow(), 0);
}

TEST_F(TApplicationTest, StylesFollowTheShownFrame) {
  app->setCurrentRow(7);
  EXPECT_EQ(TColorStyle::m_currentFrame, 7);
  app->setPlaying(true);
  app->setCurrentRow(9);
  EXPECT_EQ(TColorStyle::m_currentFrame, 9);
  app->setPlaying(false);
  app->setCurrentCell(4, 1);
  EXPECT_EQ(TColorStyle::m_currentFrame, 4);
  app->resetScene();
  EXPECT_EQ(TColorStyle::m_currentFrame, 0);
}

TEST_F(TApplicationTest, CurrentImageAndStyle) {
  app->setCurrentCell(1, 1);
  EXPECT_EQ(app->getCurrentImage(), main->getLevel()->frame(TFrameId(2)));
  EXPECT_TRUE(app->isCurrentImageEditable());
  EXPECT_EQ(app->getCurrentImagePath(), TFilePath(L"main").withFrame(TFrameId(2)).getWideString());
  app->setCurrentStyleIndex(400);
  EXPECT_EQ(app->getCurrentStyle(), app->getScene().getPalette()->getStyle(4));
  app->setCurrentStyleIndex(21);
  EXPECT_EQ(app->getCurrentStyle(), app->getScene().getPalette()->getStyle(21));
}

TEST_F(TApplicationTest, GetOrCreateCurrentImageAppendsDrawings) {
  TXsheet *sheet = app->getXsheet();
  sheet->clearCells(1, 1, 3);  // only row 0 keeps frame 1
  main->getLevel()->removeFrame(TFrameId(3));
  main->getLevel()->removeFrame(TFrameId(4));
  app->setCurrentCell(3, 1);
  EXPECT_FALSE(app->getCurrentImage());
  TImageP image = app->getOrCreateCurrentImage();
  ASSERT_TRUE(TVectorImageP(image));
  // rows 1, 2, 3 got frames 3, 4, 5 of the level above them (then the
  // layout is rebuilt from the level's frames)
  EXPECT_EQ(main->getLevel()->getFrameCount(), 5);
  EXPECT_EQ(image, main->getLevel()->frame(TFrameId(5)));
  EXPECT_EQ(sheet->getFrameCount(), 5);

  // An empty sheet gets a new level A.
  app->resetScene();
  TImageP created = app->getOrCreateCurrentImage();
  ASSERT_TRUE(created);
  ASSERT_TRUE(app->getScene().getLevelByName(L"A"));
  EXPECT_EQ(app->getCurrentLevel(), app->getScene().getLevelByName(L"A"));
}

// Drawing in the current column where it takes no cell (a child column of
// an open child sheet, the locked main column below its last cell) makes
// nothing: no level joins the cast, no drawing its level, no cell changes.
TEST_F(TApplicationTest, NoDrawingIsMadeInAColumnThatTakesNoCell) {
  struct Case {
    const char *what;
    void (*setUp)(TApplication *);
    int rows;  // of the open sheet
  };
  const Case cases[] = {{"child column",
                         [](TApplication *app) {
                           app->getScene().openChild(3);
                           app->getXsheet()->insertChildColumn(1);
                           app->setCurrentCell(2, 1);
                         },
                         0},
                        {"locked column", [](TApplication *app) {
                           TXshColumn *column = app->getXsheet()->getColumn(1);
                           column->setStatus(column->getStatus() | TXshColumn::Locked);
                           app->setCurrentCell(5, 1);
                         },
                         4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.setUp(app);
    ASSERT_FALSE(app->getCurrentImage());
    const int levels = app->getScene().getLevelSet()->getLevelCount();
    EXPECT_FALSE(app->getOrCreateCurrentImage());
    EXPECT_EQ(app->getScene().getLevelSet()->getLevelCount(), levels);
    EXPECT_EQ(main->getLevel()->getFrameCount(), 4);
    EXPECT_EQ(app->getXsheet()->getFrameCount(), c.rows);
  }
}

// Raster cells pasted into a new scene below the row drawn in: the drawing
// makes a vector level, the main one; the raster level never takes the
// main slot.
TEST_F(TApplicationTest, ADrawingAboveRasterCellsMakesAVectorMainLevel) {
  app->resetScene();
  TSceneModel &scene = app->getScene();
  TLevelP frames(new TLevel());
  for (int i = 1; i <= 2; ++i) frames->setFrame(TFrameId(i), TImageP(new TRasterImage(TRasterP(TRaster32P(4, 4)))));
  TXshLevelP raster(scene.getLevelSet()->createLevelNamed(L"ras", frames));
  raster->setRaster(true);
  TXsheet *sheet = app->getXsheet();
  for (int i = 1; i <= 2; ++i) sheet->setCell(i + 1, 1, TXshCell(raster, TFrameId(i)));
  sheet->updateFrameCount();
  app->setCurrentCell(0, 1);
  TVectorImageP image = app->getOrCreateCurrentImage();
  ASSERT_TRUE(image);
  ASSERT_TRUE(scene.getMainLevel());
  EXPECT_FALSE(scene.getMainLevel()->isRaster());
  EXPECT_EQ(app->getXsheet()->getCell(0, 1).getLevel(), scene.getMainLevel());
}

TEST_F(TApplicationTest, CommittedDrawingsAreReported) {
  app->setCurrentCell(0, 1);
  app->commitPegbarSpline();  // cell mode: marks the image modified
  recorder.take();
  app->setCurrentCell(1, 1);
  EXPECT_EQ(recorder.take(), "Drawing Stage StageObject Stage Frame1");
}

// An edit of a drawing repaints the headers of the columns whose first cell
// shows it (each header shows its first drawing), no other: drawing 1 heads
// column 1 and, copied there, column 4; drawing 2 heads none.
TEST_F(TApplicationTest, AnEditOfAColumnsFirstDrawingRepaintsItsHeader) {
  app->getXsheet()->setCell(2, 4, app->getXsheet()->getCell(0, 1));
  for (const auto &[row, heads] : {std::pair<int, std::string>{0, "ColumnHead1 ColumnHead4"}, {1, ""}}) {
    app->setCurrentCell(row, 1);
    recorder.take();
    app->commitPegbarSpline();
    EXPECT_EQ(recorder.take(), heads) << "row " << row;
  }
}

TEST_F(TApplicationTest, ToggleKeyFrameInPegbarMode) {
  app->toggleKeyFrame();
  EXPECT_EQ(recorder.take(), "");
  app->setCurrentPegbar(TPegbarId::TableId);
  app->setCurrentRow(2);
  recorder.take();
  app->toggleKeyFrame();
  EXPECT_TRUE(app->getXsheet()->getPegbar(TPegbarId::TableId)->isKeyframe(2));
  EXPECT_EQ(recorder.take(), "Global0");
  app->toggleKeyFrame();
  EXPECT_FALSE(app->getXsheet()->getPegbar(TPegbarId::TableId)->isKeyframe(2));
}

namespace {

// An edit of the current drawing that keeps where it was made.
class DrawingUndo final : public TUndo {
public:
  explicit DrawingUndo(std::vector<std::string> *log) : m_log(log) {
    TApplication::instance()->getEditPosition(m_position);
  }
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override { restore("undo"); }
  void redo() const override { restore("redo"); }

private:
  void restore(const char *what) const {
    TApplication::instance()->setEditPosition(m_position);
    m_log->push_back(std::string(what) + " at " +
                     std::to_string(TApplication::instance()->getCurrentRow()));
  }
  EditPosition m_position;
  std::vector<std::string> *m_log;
};

}  // namespace

TEST_F(TApplicationTest, EditPositionsComeBackOnUndoAndRedo) {
  std::vector<std::string> log;
  app->setCurrentCell(2, 1);
  TUndoManager::manager()->add(new DrawingUndo(&log));
  app->setCurrentCell(0, 1);
  recorder.take();
  TUndoManager::manager()->undo();
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_EQ(recorder.take().find("Frame"), std::string::npos);  // no frame change
  app->setCurrentRow(3);
  TUndoManager::manager()->redo();
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"undo at 2", "redo at 2"}));

  // Pegbar mode keeps nothing to restore.
  EditPosition position;
  app->setCurrentPegbar(TPegbarId::TableId);
  app->getEditPosition(position);
  EXPECT_EQ(position.getKind(), EditPosition::None);
  app->setEditPosition(position);
  EXPECT_TRUE(app->isPegbarMode());

  // A level frame of no level moves nothing: no row numbered like the
  // frame, where a redo would make a drawing.
  app->setEditPosition(EditPosition(TXshLevelP(), TFrameId(3)));
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_TRUE(app->isPegbarMode());

  // A motion path position enters spline mode on that pegbar.
  app->setEditPosition(EditPosition(TPegbarId::getPegbarId(0)));
  EXPECT_TRUE(app->isSplineMode());
  EXPECT_EQ(app->getCurrentPegbarId(), TPegbarId::getPegbarId(0));
}

// Level-frame mode shows the level's frame whichever row shows it: the
// current image is that drawing, the steps and playback move the frame
// (the row stays), and an edit's position brings it back.
TEST_F(TApplicationTest, LevelFrameModeShowsTheFrameAndItsStepsMoveIt) {
  TLevel *frames = main->getLevel().getPointer();
  app->setCurrentRow(1);
  recorder.take();
  app->setCurrentLevelFrame(main, TFrameId(3));
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames->frame(TFrameId(3)).getPointer());
  EXPECT_EQ(recorder.take(), "StageObject Stage Frame1");
  app->goToNextFrame();
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(4));
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames->frame(TFrameId(4)).getPointer());
  EXPECT_EQ(app->getCurrentRow(), 1);
  // Playing moves the frame alone; the image follows when it stops.
  app->setPlaying(true);
  app->setCurrentLevelFrameNumber(TFrameId(2));
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(2));
  EXPECT_EQ(app->getCurrentRow(), 1);
  app->setPlaying(false);
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames->frame(TFrameId(2)).getPointer());
  EditPosition position;
  app->getEditPosition(position);
  app->setCurrentRow(3);
  EXPECT_TRUE(app->isCellMode());
  app->setEditPosition(position);
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames->frame(TFrameId(2)).getPointer());
}

// Level-frame mode entered from the camera's column takes the main
// column, as a cell does: its heads and the level's views are told, the
// tools meet the drawing in the main column's place, and a row click then
// shows that row's cell of the main column.
TEST_F(TApplicationTest, LevelFrameModeEnteredFromTheCameraTakesTheMainColumn) {
  TLevel *frames = main->getLevel().getPointer();
  app->setCurrentPegbar(TPegbarId::CameraId);
  ASSERT_EQ(app->getCurrentColumn(), -1);
  recorder.take();
  app->setCurrentLevelFrame(main, TFrameId(3));
  EXPECT_EQ(recorder.take(), "Level ColumnHead-2 StageObject Stage Frame0");
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentColumn(), 1);
  EXPECT_EQ(app->getCurrentPegbarId(), TPegbarId::getColumnId(1));
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames->frame(TFrameId(3)).getPointer());
  app->setCurrentRow(1);
  EXPECT_TRUE(app->isCellMode());
  EXPECT_EQ(app->getCurrentRow(), 1);
  EXPECT_EQ(app->getCurrentColumn(), 1);
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames->frame(TFrameId(2)).getPointer());
}

TEST(ComputeCameraBox, CornersScaleWithDepth) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  T3DPointT<double> box[4];
  app->getCameraBox(box, 0, 0);
  EXPECT_DOUBLE_EQ(box[0].x, -320);
  EXPECT_DOUBLE_EQ(box[2].y, 240);
  app->getCameraBox(box, 0, -1000);  // c = 2
  EXPECT_DOUBLE_EQ(box[0].x, -640);
  EXPECT_DOUBLE_EQ(box[3].z, -1000);
}
