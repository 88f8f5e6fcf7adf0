// The level arrow's commit: an arrow-key nudge moves every drawing of a
// level of 100 frames of 200 strokes, their regions brought up to date,
// with one undo record.
#include <benchmark/benchmark.h>

#include "benchdrawings.h"
#include "levelarrowtool.h"
#include "levelset.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"

namespace {

void BM_LevelArrowCommit100Frames(benchmark::State &state) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TUndoManager::manager()->reset();
  TVectorPalette *palette = app->getScene().getPalette();
  int styles[5];
  for (int i = 0; i < 5; ++i) styles[i] = palette->addStyle(TPixelRGBM32(40 * i + 30, 200 - 35 * i, 90 + 30 * i));
  TLevelP level(new TLevel());
  for (int f = 1; f <= 100; ++f) {
    TVectorImageP image = manyStrokes(palette, styles, unsigned(f), 200);
    image->findRegions();
    level->setFrame(TFrameId(f), TImageP(image.getPointer()));
  }
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"bench", level);
  for (int r = 0; r < 100; ++r) app->getXsheet()->setCell(r, 1, TXshCell(TXshLevelP(xl), TFrameId(r + 1)));
  app->getXsheet()->updateFrameCount();
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
  TToolManager::instance()->setCurrentTool("T_LevelArrow");
  TTool *tool = TToolManager::instance()->getCurrentTool();
  for (auto _ : state) tool->keyDown(19, 0, TPoint());
  TToolManager::instance()->setCurrentTool("T_Pen");
  TUndoManager::manager()->reset();
}

}  // namespace

BENCHMARK(BM_LevelArrowCommit100Frames)->Iterations(3)->Unit(benchmark::kMillisecond);
