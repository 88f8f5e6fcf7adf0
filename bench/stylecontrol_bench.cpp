// The style editor on a real X display (run under Xvfb), on the default
// palette: one drag step on the colour square to its paint (the report into
// the palette, the page, the eight sliders and the square rebuilt and
// painted), and the custom-style page loading the ten bundled patterns.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "benchsupport.h"
#include "colorsquare.h"
#include "defaultpalette.h"
#include "stylelibrarypages.h"
#include "stylepages.h"
#include "tcolorstyle.h"
#include "tstylecontrol.h"
#include "tvectorpalette.h"

namespace {

using namespace benchsupport;

// The bundled library under the source tree's root folder.
void useBundledRoot() {
  setenv("KOVSTUDIO_ROOT", KOV_BENCH_ROOT_DIR, 1);
  TImagePatternStrokeStyle::m_rootDir = TFilePath(std::string(KOV_BENCH_ROOT_DIR) + "/library/custom styles");
}

// One move of a press-and-drag on the square, as the pointer delivers it.
void BM_StyleSquareDragStepToPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  useBundledRoot();
  TVectorPaletteP palette(createDefaultPalette());
  auto *holder = new Holder("benchStyleHolder");
  holder->setPlacement(TRect(0, 0, 419, 209));
  auto *control = new TStyleControl(holder, "styleControl");
  control->setPlacement(TRect(0, 0, 419, 209));
  control->setStyle(palette.getPointer(), 50);
  holder->popup(TPoint(0, 0));
  paintAll();
  ColorSquare *square = control->getColorPage()->getSquare();
  square->leftButtonDown(TMouseEvent(TPoint(10, 10), 255, 1));
  paintAll();
  int step = 0;
  for (auto _ : state) {
    ++step;
    square->leftButtonDrag(TMouseEvent(TPoint(10 + step % 100, 10 + (step * 7) % 100), 255, 1));
    paintAll();
  }
  square->leftButtonUp(TMouseEvent(TPoint(10, 10), 255, 1));
  delete holder;
  paintAll();
}
BENCHMARK(BM_StyleSquareDragStepToPaint)->Unit(benchmark::kMillisecond);

// A new custom-style page shown for the first time: the folder read, the ten
// patterns rendered 26 x 26 offscreen and the page painted.
void BM_StylePatternPageLoadTen(benchmark::State &state) {
  if (!openToolkit(state)) return;
  useBundledRoot();
  auto *holder = new Holder("benchStyleHolder");
  holder->setPlacement(TRect(0, 0, 399, 199));
  holder->popup(TPoint(0, 0));
  paintAll();
  int items = 0;
  for (auto _ : state) {
    auto *page = new PatternPage(holder, nullptr);
    page->setPlacement(TRect(0, 0, 399, 199));
    page->create();
    page->notifyItemCountChange();
    paintAll();
    items = page->getItemCount();
    state.PauseTiming();
    delete page;
    paintAll();
    state.ResumeTiming();
  }
  state.counters["patterns"] = items;
  delete holder;
  paintAll();
}
BENCHMARK(BM_StylePatternPageLoadTen)->Unit(benchmark::kMillisecond);

}  // namespace
