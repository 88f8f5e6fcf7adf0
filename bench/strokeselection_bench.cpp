// The stroke selection tool's rubber band over a drawing of 5,000 strokes:
// one drag step (every visible stroke tested against the band, the
// selection and its box brought up to date) with the viewer's repaint that
// shows it, against one frame at 60 Hz (goal: 16 ms).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>

#include "benchsupport.h"
#include "strokearrowtool.h"
#include "tmouseevent.h"
#include "ttoolmanager.h"
#include "tviewer.h"
#include "twidgetimp.h"

namespace {

using namespace benchsupport;

class ViewerShell final : public Shell {
public:
  ViewerShell() : Shell("kovbench stroke selection shell") {}
  void init() override {
    viewer = new TViewer(this);
    viewer->setPlacement(TRect(0, 0, 799, 599));
  }
  TViewer *viewer = nullptr;
};

ViewerShell *g_shell = nullptr;

TViewer *viewer() {
  static bool ok = startShell("kovbench-strokeselection", [] { return g_shell = new ViewerShell; });
  if (ok)
    for (int i = 0; i < 20; ++i) pump();
  return ok ? g_shell->viewer : nullptr;
}

// The widget event (y up) at world point p.
TMouseEvent at(TViewer *v, const TPointD &p) {
  TPoint w = v->worldToWin(p);
  return TMouseEvent(TPoint(w.x, v->getLy() - 1 - w.y), 255, 1);
}

}  // namespace

static void BM_StrokeRubberBandStepWithRepaint(benchmark::State &state) {
  TViewer *v = viewer();
  if (!v) {
    state.SkipWithError("no X display");
    return;
  }
  const double goalMs = 16;
  toolOnDrawing("T_StrokeArrow", int(state.range(0)), 2);
  v->resetView();
  v->onToolChanged();
  v->invalidate();
  pump();
  // From beyond the drawing's top-right corner leftwards: the band takes
  // what it touches, and each step changes a few hundred strokes.
  v->leftButtonDown(at(v, TPointD(760, 560)));
  const TPointD ends[] = {TPointD(-100, -80), TPointD(100, 80)};
  int n = 0, met = 0;
  double worstMs = 0, stepMs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    v->leftButtonDrag(at(v, ends[n++ % 2]));
    stepMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    v->invalidate();
    pump();
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    met += ms <= goalMs;
    worstMs = std::max(worstMs, ms);
  }
  v->leftButtonUp(at(v, ends[(n + 1) % 2]));
  pump();
  auto *tool = dynamic_cast<StrokeArrowTool *>(TToolManager::instance()->getCurrentTool());
  state.counters["selected"] = tool ? double(tool->getSelection().getIndices().size()) : -1;
  // The step alone, before the repaint.
  state.counters["step_ms"] = stepMs / double(std::max<int64_t>(1, state.iterations()));
  state.counters["worst_ms"] = worstMs;
  state.counters["steps_met"] = met;
  state.counters["steps_missed"] = double(state.iterations()) - met;
  benchsupport::reportGoal(state, worstMs, goalMs);
  TToolManager::instance()->setCurrentTool("T_Pen");
}
BENCHMARK(BM_StrokeRubberBandStepWithRepaint)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
