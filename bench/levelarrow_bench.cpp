// The level arrow's commit: an arrow-key nudge moves every drawing of a
// level of 100 frames of 200 strokes, their regions brought up to date,
// with one undo record.
#include <benchmark/benchmark.h>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "levelarrowtool.h"
#include "tlevel.h"
#include "ttoolmanager.h"
#include "tundo.h"

namespace {

using namespace benchsupport;

void BM_LevelArrowCommit100Frames(benchmark::State &state) {
  int styles[5];
  TVectorPalette *palette = freshScene(styles);
  TLevelP level(new TLevel());
  for (int f = 1; f <= 100; ++f) {
    TVectorImageP image = manyStrokes(palette, styles, unsigned(f), 200);
    image->findRegions();
    level->setFrame(TFrameId(f), TImageP(image.getPointer()));
  }
  exposeInColumn1(level);
  TToolManager::instance()->setCurrentTool("T_LevelArrow");
  TTool *tool = TToolManager::instance()->getCurrentTool();
  for (auto _ : state) tool->keyDown(19, 0, TPoint());
  TToolManager::instance()->setCurrentTool("T_Pen");
  TUndoManager::manager()->reset();
}

}  // namespace

BENCHMARK(BM_LevelArrowCommit100Frames)->Iterations(3)->Unit(benchmark::kMillisecond);
