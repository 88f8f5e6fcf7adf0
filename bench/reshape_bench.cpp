// The reshaping tools on the 1,000-stroke drawing: a magnet drag step of
// radius 100 and its release, and a thickness drag step and its release on
// a long stroke among them (goals 16 ms a step, 50 ms a release).
#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "magnettool.h"
#include "tapplication.h"
#include "thicknesstool.h"
#include "tmouseevent.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"

namespace {

const TMouseEvent event(TPoint(0, 0), 255, 0);

TVectorImageP currentImage() { return TVectorImageP(TApplication::instance()->getCurrentImage()); }

WarpTool *magnetOnDrawing() {
  auto *tool = static_cast<WarpTool *>(benchsupport::toolOnDrawing("T_Warp", 1000, 2));
  tool->magnet().setValue(100);
  tool->onActivate();
  return tool;
}

// The thickness tool on the drawing, with a long wavy stroke of 400 chunks
// across it at y = 0; answers the tool.
ModifyThicknessTool *thicknessOnDrawing() {
  auto *tool = static_cast<ModifyThicknessTool *>(benchsupport::toolOnDrawing("T_ModifyThickness", 1000, 2));
  tool->strength().setValue(20);
  std::vector<TThickPoint> points;
  for (int i = 0; i <= 800; ++i) points.push_back(TThickPoint(-400 + i, 3 * std::sin(i * 0.05), 2));
  currentImage()->addStroke(new TStroke(points));
  return tool;
}

// The press point on the long stroke.
const TPointD onLong(0, 0);

}  // namespace

static void BM_MagnetDragStep(benchmark::State &state) {
  WarpTool *tool = magnetOnDrawing();
  benchsupport::GoalTimer timer;
  tool->leftButtonDown(TPointD(), event);
  state.counters["strokes touched"] = double(tool->getSplits().size() + tool->getWholeStrokes().size());
  int n = 0;
  for (auto _ : state) {
    // Back and forth by 5 units, each step a deformation.
    TPointD p(0, (++n % 2) ? 5 : 0);
    timer.start();
    tool->leftButtonDrag(p, event);
    timer.stop();
  }
  tool->leftButtonUp(TPointD(), event);
  timer.report(state, 16);
}
BENCHMARK(BM_MagnetDragStep)->Unit(benchmark::kMillisecond);

static void BM_MagnetRelease(benchmark::State &state) {
  WarpTool *tool = magnetOnDrawing();
  benchsupport::GoalTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    tool->leftButtonDown(TPointD(), event);
    tool->leftButtonDrag(TPointD(0, 6), event);
    tool->leftButtonDrag(TPointD(0, 12), event);
    state.ResumeTiming();
    timer.start();
    tool->leftButtonUp(TPointD(0, 12), event);
    timer.stop();
    state.PauseTiming();
    TUndoManager::manager()->undo();
    state.ResumeTiming();
  }
  timer.report(state, 50);
}
BENCHMARK(BM_MagnetRelease)->Unit(benchmark::kMillisecond);

static void BM_ThicknessDragStep(benchmark::State &state) {
  ModifyThicknessTool *tool = thicknessOnDrawing();
  benchsupport::GoalTimer timer;
  tool->leftButtonDown(onLong, event);
  state.counters["dragging"] = tool->isDragging();
  state.counters["control points"] = tool->getWork() ? tool->getWork()->getControlPointCount() : 0;
  int n = 0;
  for (auto _ : state) {
    TPointD p(0, (++n % 2) ? 30 : -30);
    timer.start();
    tool->leftButtonDrag(p, event);
    timer.stop();
  }
  tool->leftButtonUp(TPointD(0, 30), event);
  timer.report(state, 16);
}
BENCHMARK(BM_ThicknessDragStep)->Unit(benchmark::kMillisecond);

static void BM_ThicknessRelease(benchmark::State &state) {
  ModifyThicknessTool *tool = thicknessOnDrawing();
  benchsupport::GoalTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    tool->leftButtonDown(onLong, event);
    tool->leftButtonDrag(TPointD(0, 30), event);
    state.ResumeTiming();
    timer.start();
    tool->leftButtonUp(TPointD(0, 30), event);
    timer.stop();
    state.PauseTiming();
    TUndoManager::manager()->undo();
    state.ResumeTiming();
  }
  timer.report(state, 50);
}
BENCHMARK(BM_ThicknessRelease)->Unit(benchmark::kMillisecond);
