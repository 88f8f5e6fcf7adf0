// The palette pane on a real X display (run under Xvfb): a full repaint of
// the chip panel showing a page of 200 styles (goal 3 ms); and the test
// whether a style is used, over 100 drawings of 1,000 strokes that do not
// use it (goal 20 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "levelset.h"
#include "palettechips.h"
#include "pltviewer.h"
#include "styleselection.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "txshlevel.h"

namespace {

using namespace benchsupport;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_ChipPanelRepaint200Styles(benchmark::State &state) {
  if (!openToolkit(state)) return;
  TApplication::instance()->resetScene();
  TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
  for (int i = palette->getStyleCount("colors"); i < 200; ++i)
    palette->addStyle(TPixelRGBM32(i % 256, (i * 7) % 256, (i * 13) % 256));
  // Ten chips a row, twenty rows and the new-style chip's row, all shown.
  auto *holder = new Holder("benchPaletteHolder");
  holder->setPlacement(TRect(0, 0, 299, 599));
  auto *pane = new TPltViewer(holder, "P_PltView", 0);
  pane->setPlacement(TRect(0, 0, 299, 599));
  holder->popup(TPoint(0, 0));
  pane->configureNotify(pane->getSize());
  pane->activate();
  paintAll();
  TPltViewer::Panel *panel = pane->getChipPanel();
  double total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    panel->invalidate();
    paintAll();
    total += msSince(start);
  }
  state.counters["chips"] = panel->getChipCount();
  state.counters["per_row"] = panel->getChipsPerRow();
  reportMeanGoal(state, 3, total);
  pane->deactivate();
  delete holder;
  paintAll();
}
BENCHMARK(BM_ChipPanelRepaint200Styles)->Unit(benchmark::kMillisecond);

void BM_IsStyleUsedIn100DrawingsOf1000Strokes(benchmark::State &state) {
  int styles[5];
  TVectorPalette *palette = freshScene(styles);
  TLevelP level(new TLevel());
  level->setPalette(palette);
  for (int f = 1; f <= 100; ++f)
    level->setFrame(TFrameId(f), TImageP(manyStrokes(palette, styles, unsigned(f), 1000).getPointer()));
  TApplication::instance()->getScene().getLevelSet()->createLevelNamed(L"bench", level);
  const int unused = palette->addStyle(TPixelRGBM32(1, 2, 3));
  bool used = true;
  double total = 0, cpu = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    double cpuStart = threadCpuMs();
    used = isStyleUsedInScene(unused);
    cpu += threadCpuMs() - cpuStart;
    total += msSince(start);
  }
  state.counters["used"] = used;
  state.counters["mean_ms"] = total / double(std::max<int64_t>(1, state.iterations()));
  // The test is pure computation: judged on the processor time it takes,
  // which a busy shared machine does not stretch.
  reportMeanGoal(state, 20, cpu, "cpu_ms");
}
BENCHMARK(BM_IsStyleUsedIn100DrawingsOf1000Strokes)->Unit(benchmark::kMillisecond);

}  // namespace
