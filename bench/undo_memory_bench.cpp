// What the undo list really holds against what its records report: the
// list drops old steps by the reported bytes, so a record that reports a
// small part of its memory leaves the list unbounded in practice. A level
// of 12 drawings of 300 strokes with their regions, moved with the level
// arrow: the step keeps every drawing before and after.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "tapplication.h"
#include "tmouseevent.h"
#include "tstroke.h"
#include "ttool.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshlevel.h"

namespace {

double heapBytes() {
  struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd);
}

// The bytes of the level's strokes, as the undo records count them.
double strokeBytes(const TLevelP &level) {
  double bytes = 0;
  for (const auto &[fid, frame] : *level) {
    TVectorImageP image = frame;
    for (int i = 0; image && i < image->getStrokeCount(); ++i)
      bytes += sizeof(TStroke) + image->getStroke(i)->getControlPointCount() * sizeof(TThickPoint);
  }
  return bytes;
}

}  // namespace

// Reported: the heap the step holds over twice the level's stroke bytes
// (before and after), goal at most 1.5.
static void BM_LevelTransformUndoMemory(benchmark::State &state) {
  constexpr int Drawings = 12, Strokes = 300;
  double ratio = 0, heldMb = 0;
  for (auto _ : state) {
    int styles[5];
    TVectorPalette *palette = benchsupport::freshScene(styles);
    TLevelP level(new TLevel());
    for (int d = 0; d < Drawings; ++d) {
      TVectorImageP image = manyStrokes(palette, styles, unsigned(d + 1), Strokes);
      image->enableRegionComputing(true);
      image->findRegions();
      level->setFrame(TFrameId(d + 1), TImageP(image.getPointer()));
    }
    benchsupport::exposeInColumn1(level);
    TToolManager::instance()->setCurrentTool("T_LevelArrow");
    TTool *tool = TToolManager::instance()->getCurrentTool();
    tool->onActivate();
    const TMouseEvent e(TPoint(0, 0), 255, 0);
    malloc_trim(0);
    tool->leftButtonDown(TPointD(0, 0), e);
    tool->leftButtonDrag(TPointD(5, 3), e);
    tool->leftButtonUp(TPointD(5, 3), e);
    const double held = heapBytes();
    TUndoManager::manager()->reset();
    heldMb = (held - heapBytes()) / (1 << 20);
    ratio = (held - heapBytes()) / (2 * strokeBytes(level));
    TToolManager::instance()->setCurrentTool("T_Pen");
  }
  state.counters["held_MB"] = heldMb;
  benchsupport::reportGoal(state, ratio, 1.5, "held_per_counted");
}
BENCHMARK(BM_LevelTransformUndoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
