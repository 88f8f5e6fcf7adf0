// The film strip: inbetweening 100 frames between two drawings of 1,000
// strokes with its undo record and the scene's layout update (goal 1 s),
// and one scroll step of the strip over a level of 1,000 drawings on a real
// X display (run under Xvfb), which renders only the icons it brings into
// view (goal 16 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "txsheet.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The goal is for the mean; the worst is reported beside it.
void reportMean(benchmark::State &state, double totalMs, double worstMs, double goalMs) {
  double mean = totalMs / double(std::max<int64_t>(1, state.iterations()));
  state.counters["worst_ms"] = worstMs;
  benchsupport::reportGoal(state, mean, goalMs);
}

void BM_FilmStripInbetween100(benchmark::State &state) {
  int styles[5];
  TVectorPalette *palette = benchsupport::freshScene(styles);
  TLevelP level(new TLevel());
  level->setPalette(palette);
  TVectorImageP first = thousandStrokes(palette, styles, 11), last = thousandStrokes(palette, styles, 12);
  level->setFrame(TFrameId(1), TImageP(first.getPointer()));
  for (int f = 2; f <= 101; ++f) level->setFrame(TFrameId(f), TImageP(first.getPointer()));
  level->setFrame(TFrameId(102), TImageP(last.getPointer()));
  benchsupport::exposeInColumn1(level);
  FilmStripSelection selection;
  selection.setLevel(TApplication::instance()->getCurrentLevel());
  selection.selectAll();
  double worst = 0, total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    selection.inbetweenFrames();
    double ms = msSince(start);
    worst = std::max(worst, ms), total += ms;
    state.PauseTiming();
    TUndoManager::manager()->reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = 100;
  reportMean(state, total, worst, 1000);
}
BENCHMARK(BM_FilmStripInbetween100)->Unit(benchmark::kMillisecond)->Iterations(3);

// A level of 1,000 small drawings, each its own, in a strip 130 pixels
// wide and 900 high; every step scrolls 40 pixels further down.
void BM_FilmStripScrollStep(benchmark::State &state) {
  if (!benchsupport::openToolkit(state)) return;
  int styles[5];
  TVectorPalette *palette = benchsupport::freshScene(styles);
  TLevelP level(new TLevel());
  level->setPalette(palette);
  for (int f = 1; f <= 1000; ++f) level->setFrame(TFrameId(f), TImageP(manyStrokes(palette, styles, unsigned(f), 20).getPointer()));
  benchsupport::exposeInColumn1(level);
  auto *holder = new benchsupport::Holder;
  holder->setPlacement(TRect(0, 0, 129, 899));
  auto *panel = new FilmStripPanel(holder, "filmstripPanel");
  panel->setPlacement(TRect(0, 0, 129, 899));
  holder->popup(TPoint(0, 0));
  panel->configureNotify(panel->getSize());
  panel->setLevel(TApplication::instance()->getCurrentLevel());
  benchsupport::paintAll();
  const int end = panel->getContentSize().ly - panel->getLy();
  // The lowest cell a full repaint at offset s draws.
  auto lowest = [&](int s) { return (s + panel->getLy() - 1) / panel->getCellHeight(); };
  int offset = 0, renders = 0, deepest = lowest(0);
  const int firstDeepest = deepest;
  double worst = 0, total = 0;
  for (auto _ : state) {
    int before = panel->getRenderedIconCount();
    Clock::time_point start = Clock::now();
    offset = offset + 40 > end ? 0 : offset + 40;
    panel->scrollTo(TPoint(0, offset));
    benchsupport::paintAll();
    double ms = msSince(start);
    worst = std::max(worst, ms), total += ms;
    renders += panel->getRenderedIconCount() - before;
    deepest = std::max(deepest, lowest(offset));
  }
  const int shownCells = deepest - firstDeepest;
  state.counters["icon_renders"] = renders;
  state.counters["newly_shown_cells"] = shownCells;
  state.counters["renders_met"] = renders <= shownCells ? 1 : 0;
  reportMean(state, total, worst, 16);
  delete holder;
  benchsupport::paintAll();
}
BENCHMARK(BM_FilmStripScrollStep)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
