// The pen: thickness by pressure, point spacing, trimming, fitting error,
// strokes with undo and fills, raster painting, and the presets file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "brushpresets.h"
#include "levelset.h"
#include "pentool.h"
#include "testpaths.h"
#include "tistream.h"
#include "tobserverregistry.h"
#include "tooltest.h"
#include "tregion.h"
#include "tstroke.h"
#include "tvembaimage.h"
#include "undostate.h"
#include "../model/scenetestutil.h"

using namespace tooltest;

namespace {

PenTool *pen() {
  TToolManager::instance()->setCurrentTool("T_Pen");
  return dynamic_cast<PenTool *>(TToolManager::instance()->getCurrentTool());
}

std::vector<TThickPoint> line(int n, double thick) {
  std::vector<TThickPoint> points;
  for (int i = 0; i < n; ++i) points.push_back(TThickPoint(i * 10.0, 0, thick));
  return points;
}

}  // namespace

TEST(PenMath, ThicknessFollowsTheCubeOfThePressure) {
  struct Case {
    int pressure;
    double min, max, expected;
  } cases[] = {
      {255, 0, 5, 5},          {0, 1, 5, 1},      {128, 0, 1, std::pow(128 / 255.0, 3)},
      {255, 2, 0.00009, 0},    {255, 0, 0, 0},    {0, 4, 2, 4},
      {255, 4, 2, 2},          {64, 1, 3, 1 + 2 * std::pow(64 / 255.0, 3)},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(PenMath::thickness(c.pressure, c.min, c.max), c.expected, 1e-12) << c.pressure << " " << c.max;
}

TEST(PenMath, TrimsPressureJumpsOnlyFromTenPoints) {
  // A landing blob: thickness jumps by 8 over 10 units between points 0 and 1.
  auto nine = line(9, 1);
  nine[0].thick = 9;
  PenMath::trim(nine);
  EXPECT_EQ(nine.size(), 9u);

  auto ten = line(10, 1);
  ten[0].thick = 9;
  PenMath::trim(ten);
  ASSERT_EQ(ten.size(), 9u);
  EXPECT_EQ(ten[0].x, 10);

  // A lifting blob at the end cuts from the jump on.
  auto tail = line(12, 1);
  tail[10].thick = 9;
  PenMath::trim(tail);
  ASSERT_EQ(tail.size(), 10u);
  EXPECT_EQ(tail.back().x, 90);

  // The start cut takes the last jump among the first five points.
  auto both = line(12, 1);
  both[1].thick = 9;
  PenMath::trim(both);
  EXPECT_EQ(both.front().x, 20);
}

TEST(PenMath, ErrorFollowsAccuracyAndSplineMode) {
  EXPECT_NEAR(PenMath::fitError(1, false, 20), 30.0 / 11, 1e-12);
  EXPECT_NEAR(PenMath::fitError(1, false, 100), 30.0 / 51, 1e-12);
  EXPECT_NEAR(PenMath::fitError(1, false, 1), 20, 1e-12);
  EXPECT_NEAR(PenMath::fitError(0.5, false, 20), 15.0 / 11, 1e-12);
  EXPECT_NEAR(PenMath::fitError(2, true, 50), 40, 1e-12);
}

TEST(PenMath, RasterRectangleMapsHalfPixelsAndClips) {
  // Odd width: the origin lies on a half pixel.
  EXPECT_EQ(PenMath::rasterRect(TRectD(0, 0, 0, 0), 5, 5, 100, 100), TRect(2, 2, 3, 3));
  EXPECT_EQ(PenMath::rasterRect(TRectD(0, 0, 0, 0), 4, 4, 100, 100), TRect(2, 2, 2, 2));
  // Resolution scales world units.
  EXPECT_EQ(PenMath::rasterRect(TRectD(-1, -1, 1, 1), 100, 100, 200, 100), TRect(48, 49, 52, 51));
  // Clipped, and empty wholly outside.
  EXPECT_EQ(PenMath::rasterRect(TRectD(-100, -1, 0, 1), 10, 10, 100, 100), TRect(0, 4, 5, 6));
  EXPECT_TRUE(PenMath::rasterRect(TRectD(50, 50, 60, 60), 10, 10, 100, 100).isEmpty());
  EXPECT_TRUE(PenMath::rasterRect(TRectD(), 10, 10, 100, 100).isEmpty());
}

TEST(PenMath, CoverageInksOnlyCoveredPixels) {
  TRasterCM16P raster(4, 1);
  raster->pixels(0)[0] = TPixelCM16(5, 3, 15);  // ink 5, paint 3, paper
  raster->pixels(0)[1] = TPixelCM16(5, 3, 15);
  raster->pixels(0)[2] = TPixelCM16(7, 2, 4);   // darker than the new ink
  raster->pixels(0)[3] = TPixelCM16(9, 1, 15);
  TRaster32P coverage(3, 1);
  coverage->pixels(0)[0] = TPixelRGBM32(0, 0, 0, 255);
  coverage->pixels(0)[1] = TPixelRGBM32(0, 0, 0, 0);
  coverage->pixels(0)[2] = TPixelRGBM32(0, 0, 0, 100);
  PenMath::applyCoverage(raster, TRect(1, 0, 3, 0), coverage);
  EXPECT_EQ(raster->pixels(0)[0], TPixelCM16(5, 3, 15));  // outside the rectangle
  EXPECT_EQ(raster->pixels(0)[1], TPixelCM16(0, 3, 0));   // covered: full ink
  EXPECT_EQ(raster->pixels(0)[2], TPixelCM16(7, 2, 4));   // not covered: every bit kept
  EXPECT_EQ(raster->pixels(0)[3], TPixelCM16(0, 1, 9));   // 15 - 100 / 16
}

class PenToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(3);
    m_pen = pen();
    ASSERT_NE(m_pen, nullptr);
    m_pen->m_viewer = &m_viewer;
    m_pen->setPixelSize2(1);
    auto *props = m_pen->getProperties(0);
    static_cast<TRangeProperty<double> *>(props->getProperty("W_ToolOptions_BrushThickness_min"))->setValue(0);
    static_cast<TRangeProperty<double> *>(props->getProperty("W_ToolOptions_BrushThickness_max"))->setValue(5);
    static_cast<TRangeProperty<double> *>(props->getProperty("W_ToolOptions_Accuracy"))->setValue(20);
  }
  void TearDown() override { m_pen->m_viewer = nullptr; }

  PenTool *m_pen = nullptr;
  FakeViewer m_viewer;
};

TEST_F(PenToolTest, KeepsPointsTwoPixelsApartAndThickensTheLastOne) {
  TToolManager::instance()->lockCurrentTool();
  m_pen->leftButtonDown(TPointD(0, 0), pressure(0));
  m_pen->leftButtonDrag(TPointD(1, 1), pressure(255));    // 1.4 px: thickens point 0
  m_pen->leftButtonDrag(TPointD(2, 0), pressure(128));    // 2 px: kept
  m_pen->leftButtonDrag(TPointD(3.9, 0), pressure(255));  // 1.9 px: thickens
  TToolManager::instance()->unlockCurrentTool();
  const auto &points = m_pen->getPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0].thick, 5);
  EXPECT_DOUBLE_EQ(points[1].thick, 5);
  EXPECT_GE(m_viewer.m_frontDraws, 4);
  // The ribbon reached the front buffer in the drawing colour.
  TRaster32P pixels = m_viewer.pixels();
  EXPECT_GT(pixels->pixels(100)[101].m, 0);
  m_pen->leftButtonUp(TPointD(3.9, 0), pressure(255));
  EXPECT_TRUE(m_pen->getPoints().empty());
}

TEST_F(PenToolTest, AClickMakesAOnePointStrokeInTheCurrentStyle) {
  TApplication::instance()->setCurrentStyleIndex(2);
  drag({TPointD(10, 10)});
  TVectorImageP image = currentVectorImage();
  ASSERT_EQ(image->getStrokeCount(), 1);
  TStroke *stroke = image->getStroke(0);
  EXPECT_EQ(stroke->getStyle(), 2);
  TRectD box = stroke->getBBox(0, 1);
  EXPECT_NEAR(box.x0, 5, 0.01);
  EXPECT_NEAR(box.x1, 15, 0.01);
  ASSERT_FALSE(m_viewer.m_invalidated.empty());
  EXPECT_TRUE(m_viewer.m_invalidated.back().contains(box));
}

TEST_F(PenToolTest, APressDropsPointsOfAnUnfinishedDrag) {
  TToolManager::instance()->lockCurrentTool();
  m_pen->leftButtonDown(TPointD(-50, -50), pressure(255));
  m_pen->leftButtonDrag(TPointD(-40, -50), pressure(255));
  TToolManager::instance()->unlockCurrentTool();
  drag({TPointD(30, 30)});
  TVectorImageP image = currentVectorImage();
  ASSERT_EQ(image->getStrokeCount(), 1);
  EXPECT_GT(image->getStroke(0)->getBBox(0, 1).x0, 20);
}

TEST_F(PenToolTest, StrokeFollowsThePointsWithinTheError) {
  std::vector<TPointD> zigzag;
  for (int i = 0; i <= 40; ++i) zigzag.push_back(TPointD(i * 2.0 - 40, (i / 10) % 2 ? 20 - (i % 10) * 2.0 : (i % 10) * 2.0));
  drag(zigzag);
  TVectorImageP image = currentVectorImage();
  ASSERT_EQ(image->getStrokeCount(), 1);
  TStroke *stroke = image->getStroke(0);
  double error = 30.0 / 11;
  for (const TPointD &p : zigzag) {
    double best = 1e9;
    for (int k = 0; k <= 2000; ++k) {
      TThickPoint q = stroke->getThickPoint(k / 2000.0);
      best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
    }
    EXPECT_LE(best, error + 0.05) << p.x << "," << p.y;
  }
}

TEST_F(PenToolTest, UndoAndRedoKeepIdAndTheFillsOfASplitRegion) {
  TVectorImageP image = currentVectorImage();
  // A filled square.
  image->addStroke(new TStroke({TThickPoint(-40, -40, 1), TThickPoint(0, -40, 1), TThickPoint(40, -40, 1),
                                TThickPoint(40, 0, 1), TThickPoint(40, 40, 1), TThickPoint(0, 40, 1),
                                TThickPoint(-40, 40, 1), TThickPoint(-40, 0, 1), TThickPoint(-40, -40, 1)}));
  image->findRegions();
  ASSERT_TRUE(image->fill(TPointD(0, 0), 2));
  // A stroke across it splits it; both halves keep the fill.
  drag({TPointD(0, -60), TPointD(0, -20), TPointD(0, 20), TPointD(0, 60)});
  ASSERT_EQ(image->getStrokeCount(), 2);
  int id = image->getStroke(1)->getId();
  EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 2);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStrokeCount(), 1);
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);

  ASSERT_TRUE(TUndoManager::manager()->redo());
  ASSERT_EQ(image->getStrokeCount(), 2);
  EXPECT_EQ(image->getStroke(1)->getId(), id);
  EXPECT_EQ(image->getRegionStyle(TPointD(-20, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(20, 0)), 2);
}

TEST_F(PenToolTest, EveryCommittedStrokeMarksTheSceneModified) {
  TApplication *app = TApplication::instance();
  app->setCurrentCell(2, 1);
  app->updateCurrentImage();
  TObserverRegistry::instance()->setSceneModified(false);
  drag({TPointD(0, 0), TPointD(10, 0)});
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
  TObserverRegistry::instance()->setSceneModified(false);
  TUndoManager::manager()->undo();
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
}

// The camera's column current, then level-frame mode on frame 2 (as a
// strip click on a drawing no row shows gives it): a stroke goes into that
// drawing, and none into the others.
TEST_F(PenToolTest, AStrokeInLevelFrameModeEnteredFromTheCameraGoesIntoTheDrawingShown) {
  TApplication *app = TApplication::instance();
  TXshLevel *level = app->getXsheet()->getCell(0, 1).getLevel();
  app->setCurrentPegbar(TPegbarId::CameraId);
  app->setCurrentLevelFrame(level, TFrameId(2));
  drag({TPointD(0, 0), TPointD(10, 0), TPointD(20, 5)});
  std::string strokes;
  for (int f = 1; f <= 3; ++f)
    strokes += std::to_string(TVectorImageP(level->getLevel()->frame(TFrameId(f)))->getStrokeCount());
  EXPECT_EQ(strokes, "010");
}

// A dot far below the level's last drawing (frames 1 to 3 in rows 0 to 2)
// makes a frame and a cell for every row down to it; one undo takes them
// all away with the dot, and redo makes them again.
TEST_F(PenToolTest, UndoOfADotBelowTheLevelTakesAwayTheFramesItMade) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  TLevelP level = sheet->getCell(0, 1).getLevel()->getLevel();
  app->setCurrentCell(30, 1);
  ASSERT_FALSE(currentVectorImage());
  drag({TPointD(10, 10)});
  ASSERT_TRUE(currentVectorImage());
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
  EXPECT_EQ(level->getFrameCount(), 31);
  EXPECT_FALSE(sheet->getCell(17, 1).isEmpty());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(level->getFrameCount(), 3);
  for (int r = 3; r <= 30; ++r) EXPECT_TRUE(sheet->getCell(r, 1).isEmpty()) << "row " << r;
  EXPECT_FALSE(currentVectorImage());
  EXPECT_FALSE(TUndoManager::manager()->undo()) << "one step";
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(level->getFrameCount(), 31);
  ASSERT_TRUE(currentVectorImage());
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
}

namespace {

// The sheet's cells and every level of the cast with its frame ids.
std::string cellsAndLevels() {
  TApplication *app = TApplication::instance();
  auto narrow = [](const std::wstring &name) { return std::string(name.begin(), name.end()); };
  std::string out = "cells";
  TXsheet *sheet = app->getXsheet();
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    out += " |";
    for (int r = 0; r < sheet->getFrameCount(); ++r) {
      const TXshCell &cell = sheet->getCell(r, c);
      out += cell.isEmpty() ? std::string(" .") : " " + narrow(cell.m_level->getName()) + std::to_string(cell.getFrameId().getNumber());
    }
  }
  out += "  levels";
  LevelSet *cast = app->getScene().getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i) {
    TXshLevel *xl = cast->getLevel(i);
    out += " " + narrow(xl->getName()) + ":";
    if (xl->getLevel())
      for (const TFrameId &fid : xl->getLevel()->getFrameIds()) out += " " + std::to_string(fid.getNumber());
  }
  return out;
}

// A level "b" of two empty drawings, in the cast.
TXshLevelP levelB() {
  TLevelP frames(new TLevel());
  for (int f = 1; f <= 2; ++f) frames->setFrame(TFrameId(f), TImageP(new TVectorImage()));
  return TXshLevelP(TApplication::instance()->getScene().getLevelSet()->createLevelNamed(L"b", frames));
}

// A dot at the current cell, of the cells and levels given, that finds no
// drawing: nothing is drawn, the cells and the cast stay as they were, and
// there is no step to undo.
void dotDrawsNothing(const std::string &cells) {
  const std::string before = undotest::sceneState();
  ASSERT_EQ(cellsAndLevels(), cells);
  drag({TPointD(10, 10)});
  EXPECT_FALSE(currentVectorImage());
  const std::string after = undotest::sceneState();
  EXPECT_TRUE(after == before) << undotest::firstDifference(before, after);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

}  // namespace

// A dot in an empty cell with no drawing above it, in the main level's
// column that shows the level further down: the dot is a new drawing of
// the level at its row, and the cells stay, unless the column leaves a
// drawing of the level unshown: then the layout update shows the level's
// frames from row 1 again, and the dot goes into the drawing shown at its
// row. Undo gives back exactly the cells and levels before it, redo those
// after it, also when the drawings hold strokes.
TEST_F(PenToolTest, UndoOfADotAboveTheLevelsCellsGivesBackTheCells) {
  struct Case {
    const char *what;
    int rows[3];  // of frames 1 to 3, -1: not shown
    int dotRow;
  };
  const Case cases[] = {{"row 1 emptied, dot at row 1", {-1, 1, 2}, 0},
                        {"cells at rows 5 to 7, dot at row 1", {4, 5, 6}, 0},
                        {"cells at rows 5 to 7, dot at row 2", {4, 5, 6}, 1}};
  for (int pass = 0; pass < 6; ++pass) {
    const Case &c = cases[pass % 3];
    const bool strokes = pass >= 3;
    SCOPED_TRACE(std::string(c.what) + (strokes ? ", drawings with a stroke" : ""));
    makeScene(3);
    TApplication *app = TApplication::instance();
    TXsheet *sheet = app->getXsheet();
    app->getScene().updateLayout();
    ASSERT_TRUE(app->getScene().getMainLevel());
    TXshLevelP level = sheet->getCell(0, 1).m_level;
    if (strokes)
      for (const auto &[fid, image] : *level->getLevel())
        TVectorImageP(image)->addStroke(new TStroke(line(3, 2)));
    sheet->clearCells(0, 1, 3);
    for (int f = 1; f <= 3; ++f)
      if (c.rows[f - 1] >= 0) sheet->setCell(c.rows[f - 1], 1, TXshCell(level, TFrameId(f)));
    sheet->updateFrameCount();
    app->setCurrentCell(c.dotRow, 1);
    app->updateCurrentImage();
    ASSERT_FALSE(currentVectorImage());
    const std::string before = cellsAndLevels();
    drag({TPointD(10, 10)});
    // The dot is in the drawing the cell shows, not in one of a level the
    // layout let go of.
    auto shown = [&] { return TVectorImageP(sheet->getCell(c.dotRow, 1).getImage()); };
    ASSERT_TRUE(shown());
    const int dotted = shown()->getStrokeCount();
    EXPECT_GE(dotted, 1);
    EXPECT_EQ(currentVectorImage(), shown());
    const std::string after = cellsAndLevels();
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(cellsAndLevels(), before);
    EXPECT_FALSE(currentVectorImage());
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(cellsAndLevels(), after);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->getStrokeCount(), dotted);
    EXPECT_EQ(currentVectorImage(), shown());
  }
}

// Rows 1 to 4 inserted above drawings 1 to 3 and a dot in row 4: the dot is
// drawing 4 there, the cells below stay; one undo gives back the empty row
// and takes the drawing away, redo puts back the same drawing.
TEST_F(PenToolTest, ADotJustAboveALevelsFirstCellIsANewDrawingThere) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  app->getScene().updateLayout();
  TXshLevelP level = sheet->getCell(0, 1).m_level;
  sheet->insertCells(0, 1, 4);
  sheet->updateFrameCount();
  app->setCurrentCell(3, 1);
  app->updateCurrentImage();
  const std::string before = cellsAndLevels();
  ASSERT_EQ(before, "cells | . . . . . . . | . . . . a1 a2 a3  levels a: 1 2 3");
  drag({TPointD(10, 10)});
  EXPECT_EQ(cellsAndLevels(), "cells | . . . . . . . | . . . a4 a1 a2 a3  levels a: 1 2 3 4");
  const TImageP dot = level->getLevel()->frame(TFrameId(4));
  ASSERT_TRUE(TVectorImageP(dot));
  EXPECT_EQ(TVectorImageP(dot)->getStrokeCount(), 1);
  EXPECT_EQ(currentVectorImage(), TVectorImageP(dot));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(cellsAndLevels(), before);
  EXPECT_FALSE(TUndoManager::manager()->undo()) << "one step";
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(level->getLevel()->frame(TFrameId(4)), dot);
  EXPECT_EQ(TVectorImageP(dot)->getStrokeCount(), 1);
  EXPECT_EQ(cellsAndLevels(), "cells | . . . . . . . | . . . a4 a1 a2 a3  levels a: 1 2 3 4");
}

// A dot in the empty row above drawings 2 and 3 of a level whose drawing 1
// no cell shows: the layout update lays the level out from row 1. The dot
// is drawing 5 in its row below them, drawing 4 between; one undo gives
// back the cells as they were, redo the same drawings.
TEST_F(PenToolTest, ADotBelowWhereTheLayoutPutsTheMainLevelIsKeptInItsRow) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  app->getScene().updateLayout();
  TXshLevelP level = sheet->getCell(0, 1).m_level;
  sheet->clearCells(0, 1, 3);
  sheet->setCell(5, 1, TXshCell(level, TFrameId(2)));
  sheet->setCell(6, 1, TXshCell(level, TFrameId(3)));
  sheet->updateFrameCount();
  app->setCurrentCell(4, 1);
  app->updateCurrentImage();
  const std::string before = cellsAndLevels();
  drag({TPointD(10, 10)});
  const std::string after = "cells | . . . . . | a1 a2 a3 a4 a5  levels a: 1 2 3 4 5";
  EXPECT_EQ(cellsAndLevels(), after);
  EXPECT_EQ(app->getCurrentRow(), 4);
  const TImageP dot = level->getLevel()->frame(TFrameId(5));
  ASSERT_TRUE(TVectorImageP(dot));
  EXPECT_EQ(TVectorImageP(dot)->getStrokeCount(), 1);
  EXPECT_EQ(currentVectorImage(), TVectorImageP(dot));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(cellsAndLevels(), before);
  EXPECT_FALSE(TUndoManager::manager()->undo()) << "one step";
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(cellsAndLevels(), after);
  EXPECT_EQ(level->getLevel()->frame(TFrameId(5)), dot);
  EXPECT_EQ(TVectorImageP(dot)->getStrokeCount(), 1);
}

// The main level's cells cleared from its column and cells of another
// level put there, with no layout update since, and a dot in row 1: the
// layout update before the drawing moves that level's column after the
// last one and shows the main level again, whose drawing 1 is a frame
// without a drawing. Nothing is drawn, and the cells and the cast stay as
// they were.
TEST_F(PenToolTest, ADotThatFindsNoDrawingLeavesTheCellsAsTheyWere) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  app->getScene().updateLayout();
  TXshLevelP main = sheet->getCell(0, 1).m_level;
  main->getLevel()->setFrame(TFrameId(1), TImageP());
  sheet->clearCells(0, 1, 3);
  TXshLevelP other = levelB();
  sheet->setCell(3, 1, TXshCell(other, TFrameId(1)));
  sheet->setCell(4, 1, TXshCell(other, TFrameId(2)));
  sheet->updateFrameCount();
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
  dotDrawsNothing("cells | . . . . . | . . . b1 b2  levels a: 1 2 3 b: 1 2");
}

// Every drawing of the main level cut from the film strip while its column
// also shows another level: the column keeps the main level's cells, and a
// dot below them finds no drawing to follow. Nothing is drawn, and the
// cells and the cast stay as they were.
TEST_F(PenToolTest, ADotBelowCellsOfALevelWithNoDrawingLeftDrawsNothing) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  app->getScene().updateLayout();
  TXshLevelP main = sheet->getCell(0, 1).m_level;
  TXshLevelP other = levelB();
  sheet->setCell(5, 1, TXshCell(other, TFrameId(1)));
  sheet->setCell(6, 1, TXshCell(other, TFrameId(2)));
  app->getScene().updateLayout();
  for (const TFrameId &fid : main->getLevel()->getFrameIds()) main->getLevel()->removeFrame(fid);
  app->getScene().updateLayout();
  app->setCurrentCell(3, 1);
  app->updateCurrentImage();
  dotDrawsNothing("cells | . . . . . . . | a1 a2 a3 . . b1 b2  levels a: b: 1 2");
}

TEST_F(PenToolTest, UndoAfterTheCellChangedDoesNothing) {
  drag({TPointD(0, 0), TPointD(10, 0)});
  TApplication *app = TApplication::instance();
  // The cell now holds a colour-mapped drawing.
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(new TVembaImage(10, 10)));
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"r", level);
  app->getXsheet()->setCell(0, 1, TXshCell(TXshLevelP(xl), TFrameId(1)));
  app->updateCurrentImage();
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
  // Emptied.
  app->getXsheet()->setCell(0, 1, TXshCell());
  app->updateCurrentImage();
  EXPECT_TRUE(TUndoManager::manager()->undo());
}

// In an empty scene, a level file loaded while a sub-sheet is open lays the
// root out at once: back at the root, row 1 of the main column shows the
// level's first drawing before any stroke, and a line there goes into that
// drawing as after the same load at the root; the line's undo gives back the
// scene the load left.
TEST_F(PenToolTest, ALineAtTheRootAfterALoadInASubSheetDrawsAsAfterTheLoadAtTheRoot) {
  TApplication *app = TApplication::instance();
  TSceneModel &scene = app->getScene();
  const std::string folder = kovtest::makeTempDir("penload");
  {
    TSceneModel source;
    TLevelP frames(new TLevel());
    for (int f = 1; f <= 2; ++f) frames->setFrame(TFrameId(f), TImageP(new TVectorImage()));
    source.getLevelSet()->createLevelNamed(L"fish", frames);
    source.save(TFilePath(folder + "/fish.kov"));
  }
  const TFilePath pli(folder + "/fish_files/fish.pli");
  std::string loaded[2], drawn[2];
  for (const bool inSubSheet : {false, true}) {
    SCOPED_TRACE(inSubSheet ? "loaded in a sub-sheet" : "loaded at the root");
    app->resetScene();
    TUndoManager::manager()->reset();
    scene.openChild(3);
    if (!inSubSheet) scene.closeChild();
    scene.loadFile(0, 4, pli);
    if (inSubSheet) scene.closeChild();
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    const TXshCell cell = app->getXsheet()->getCell(0, 1);
    ASSERT_TRUE(cell.getLevel());
    EXPECT_EQ(cell.getLevel()->getName(), L"fish");
    EXPECT_EQ(app->getCurrentImage().getPointer(), cell.getImage().getPointer());
    const std::string state = undotest::sceneState();
    loaded[inSubSheet] = scenetest::describe(scene);
    drag({TPointD(0, 0), TPointD(20, 5), TPointD(40, 0)});
    EXPECT_EQ(TVectorImageP(cell.getImage())->getStrokeCount(), 1);
    // Stroke ids differ from one history to another: the drawings are
    // compared by their points.
    drawn[inSubSheet] = scenetest::describe(scene);
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_TRUE(undotest::sceneState() == state) << undotest::firstDifference(state, undotest::sceneState());
  }
  EXPECT_EQ(loaded[1], loaded[0]);
  EXPECT_EQ(drawn[1], drawn[0]);
}

TEST_F(PenToolTest, PaintsAColourMappedRasterOnlyWhereTheStrokeCovers) {
  TApplication *app = TApplication::instance();
  TRasterCM16P raster(41, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 41; ++x) raster->pixels(y)[x] = TPixelCM16(3, 0, 15);
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(new TVembaImage(raster)));
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"r", level);
  app->getXsheet()->setCell(0, 1, TXshCell(TXshLevelP(xl), TFrameId(1)));
  app->updateCurrentImage();
  ASSERT_EQ(TToolManager::instance()->getTargetType(), 2);
  m_pen = pen();
  m_pen->m_viewer = &m_viewer;
  // A horizontal stroke 4 units wide through the middle, from x -10 to 10.
  drag({TPointD(-10, 0), TPointD(-5, 0), TPointD(0, 0), TPointD(5, 0), TPointD(10, 0)});
  // Raster pixel (x, y) centres at world (x - 20, y - 10).
  EXPECT_EQ(raster->pixels(10)[20], TPixelCM16(0, 0, 0));          // on the stroke
  EXPECT_EQ(raster->pixels(10)[20 - 5], TPixelCM16(0, 0, 0));
  EXPECT_EQ(raster->pixels(10)[0], TPixelCM16(3, 0, 15));          // outside the box
  // Inside the box, beside the stroke's round end, but not covered.
  EXPECT_EQ(raster->pixels(14)[20 - 14], TPixelCM16(3, 0, 15));
  EXPECT_EQ(raster->pixels(6)[20 + 14], TPixelCM16(3, 0, 15));
  EXPECT_TRUE(TVectorImageP(app->getCurrentImage()).getPointer() == nullptr);
}

TEST(BrushPresets, ReadsHandWrittenFilesSafely) {
  struct Case {
    const char *text;
    BrushPresetsResult result;
    std::vector<std::string> names;
  } cases[] = {
      {"<brushes><brush>\"a b\" 1 2 30</brush><brush>c 0 1 5</brush></brushes>", BrushPresetsResult::Finished,
       {"a b", "c"}},
      {"<brushes></brushes>", BrushPresetsResult::Finished, {}},
      {"<presets><brush>a 1 2 3</brush></presets>", BrushPresetsResult::Finished, {}},
      {"", BrushPresetsResult::Finished, {}},
      {"<brushes><brush>a 1 2 3</brush><pen>b 1 2 3</pen></brushes>", BrushPresetsResult::Unfinished, {}},
      {"<brushes><brush>a 1 2 3 <brush>b 1 2 3</brush></brush></brushes>", BrushPresetsResult::Unfinished, {}},
      {"<brushes><brush>a 1 2 3 4</brush></brushes>", BrushPresetsResult::Unfinished, {}},
      {"<brushes><brush>a 1 2 3</brush><brush>b one 2 3</brush></brushes>", BrushPresetsResult::Finished, {"a"}},
      {"<brushes><brush>a 1 2 3</brush><brush>b 1 2", BrushPresetsResult::Finished, {"a"}},
      {"<brushes><brush>a nan 2 3</brush><brush>b 1 2 3</brush></brushes>", BrushPresetsResult::Finished, {"b"}},
      {"<brushes><brush>\"<custom>\" 1 2 3</brush><brush>\"\" 1 2 3</brush></brushes>",
       BrushPresetsResult::Finished, {}},
  };
  for (const Case &c : cases) {
    TIStream is = TIStream::fromText(c.text);
    BrushPresetTable table;
    EXPECT_EQ(readBrushPresets(is, table), c.result) << c.text;
    std::vector<std::string> names;
    for (auto &entry : table) names.push_back(entry.first);
    EXPECT_EQ(names, c.names) << c.text;
  }
}

TEST(BrushPresets, ClampsValuesAndTheLastOfTwoNamesWins) {
  TIStream is = TIStream::fromText(
      "<brushes><brush>a 1 2 3</brush><brush>a -4 99 0</brush><brush>b 1 2 1e9</brush></brushes>");
  BrushPresetTable table;
  ASSERT_EQ(readBrushPresets(is, table), BrushPresetsResult::Finished);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table["a"].m_minThickness, 0);
  EXPECT_EQ(table["a"].m_maxThickness, 30);
  EXPECT_EQ(table["a"].m_accuracy, 1);
  EXPECT_EQ(table["b"].m_accuracy, 100);
}

namespace {

// Points the root folder elsewhere for one test and back when it ends, so
// later tests read the string table where they did before.
class RootOverride {
public:
  explicit RootOverride(const std::string &root) {
    if (const char *value = getenv("KOVSTUDIO_ROOT")) m_previous = value;
    setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  }
  ~RootOverride() {
    if (m_previous)
      setenv("KOVSTUDIO_ROOT", m_previous->c_str(), 1);
    else
      unsetenv("KOVSTUDIO_ROOT");
  }

private:
  std::optional<std::string> m_previous;
};

}  // namespace

TEST(BrushPresets, PenListsPresetsAndRetriesAMissingFile) {
  namespace fs = std::filesystem;
  std::string root = kovtest::makeTempDir("pen-root");
  fs::create_directories(root + "/env");
  RootOverride override(root);
  PenTool *tool = pen();
  tool->resetPresets();
  TPropertyGroup *props = tool->getProperties(0);
  auto *preset = static_cast<TEnumProperty *>(props->getProperty("preset"));
  EXPECT_TRUE(preset->getRange().empty());

  std::ofstream(root + "/env/brush.txt") << "<brushes><brush>zeta 1 2 3</brush><brush>Alpha 4 3 50</brush></brushes>";
  tool->getProperties(0);
  EXPECT_EQ(preset->getRange(), (std::vector<std::wstring>{L"<custom>", L"Alpha", L"zeta"}));

  preset->setValue(L"Alpha");
  EXPECT_TRUE(tool->onPropertyChanged("preset"));
  EXPECT_EQ(static_cast<TRangeProperty<double> *>(props->getProperty("W_ToolOptions_BrushThickness_min"))->getValue(), 4);
  EXPECT_EQ(static_cast<TRangeProperty<double> *>(props->getProperty("W_ToolOptions_Accuracy"))->getValue(), 50);
  preset->setValue(L"<custom>");
  EXPECT_FALSE(tool->onPropertyChanged("preset"));
  EXPECT_EQ(static_cast<TRangeProperty<double> *>(props->getProperty("W_ToolOptions_BrushThickness_max"))->getValue(), 3);
  EXPECT_FALSE(tool->onPropertyChanged("W_ToolOptions_Accuracy"));
  tool->resetPresets();
}
