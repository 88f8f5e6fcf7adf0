// The editing tools on large drawings: the raster paper fill of a 2048 x
// 2048 frame, a fill click on 5,000 strokes, an eraser step over a dense
// part of 5,000 strokes, the undo of a 200-step eraser gesture, and a
// bender drag step over 50 touched strokes.
#include <benchmark/benchmark.h>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "bendertool.h"
#include "erasertool.h"
#include "filltool.h"
#include "tapplication.h"
#include "tmouseevent.h"
#include "ttoolmanager.h"
#include "tundo.h"

namespace {

// The current cell holds the drawing of `count` strokes; the tool is current.
TTool *toolOn(const char *name, int count) { return benchsupport::toolOnDrawing(name, count, 2); }

const TMouseEvent event(TPoint(0, 0), 255, 0);

}  // namespace

static void BM_RasterPaperFill2048(benchmark::State &state) {
  TRasterCM16P raster(2048, 2048);
  raster->fill(TPixelCM16(0, 0, 15));
  // A ring of ink so the fill also walks anti-aliased edges.
  for (int y = 0; y < 2048; ++y)
    for (int x = 0; x < 2048; ++x) {
      int d = std::abs((x - 1024) * (x - 1024) + (y - 1024) * (y - 1024) - 600 * 600) / 1200;
      if (d < 8) raster->pixels(y)[x].setTone(d * 2);
    }
  int c = 1;
  for (auto _ : state) {
    c = c == 1 ? 2 : 1;
    benchmark::DoNotOptimize(FillMath::rasterFill(raster, TPoint(5, 5), c));
  }
}
BENCHMARK(BM_RasterPaperFill2048)->Unit(benchmark::kMillisecond);

static void BM_FillClick(benchmark::State &state) {
  TTool *fill = toolOn("T_Fill", int(state.range(0)));
  TVectorImageP image(TApplication::instance()->getCurrentImage());
  // The centre of the first loop cell.
  TPointD at = image->getStroke(0)->getBBox(0, 1).getP00() * 0.5 + image->getStroke(0)->getBBox(0, 1).getP11() * 0.5;
  int styles[2] = {TApplication::instance()->getCurrentStyleIndex(), 1};
  int n = 0;
  for (auto _ : state) {
    TApplication::instance()->setCurrentStyleIndex(styles[n++ % 2]);
    fill->leftButtonDown(at, event);
  }
}
BENCHMARK(BM_FillClick)->Arg(5000)->Unit(benchmark::kMillisecond);

static void BM_EraserStep(benchmark::State &state) {
  auto *eraser = static_cast<EraserTool *>(toolOn("T_Eraser", int(state.range(0))));
  eraser->onEnter();
  int n = 0;
  for (auto _ : state) {
    // A press is one erase step, with the record's fill snapshot.
    eraser->leftButtonDown(TPointD((n % 20) * 9.0 - 90, 0), event);
    state.PauseTiming();
    eraser->leftButtonUp(TPointD(), event);
    TUndoManager::manager()->undo();
    ++n;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EraserStep)->Arg(5000)->Unit(benchmark::kMillisecond);

static void BM_EraserUndo200Steps(benchmark::State &state) {
  auto *eraser = static_cast<EraserTool *>(toolOn("T_Eraser", int(state.range(0))));
  eraser->onEnter();
  for (auto _ : state) {
    state.PauseTiming();
    eraser->leftButtonDown(TPointD(-300, -100), event);
    for (int i = 1; i < 200; ++i) eraser->leftButtonDrag(TPointD(-300 + 3 * i, -100 + (i % 40) * 5.0), event);
    eraser->leftButtonUp(TPointD(), event);
    state.ResumeTiming();
    TUndoManager::manager()->undo();
  }
}
BENCHMARK(BM_EraserUndo200Steps)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_BenderDragStep(benchmark::State &state) {
  TApplication *app = TApplication::instance();
  toolOn("T_Bender", 2);
  TVectorImageP image(app->getCurrentImage());
  image->removeStrokes({0, 1}, true, true);
  // Long wavy strokes across the bend line x = 0.
  for (int k = 0; k < state.range(0); ++k) {
    std::vector<TThickPoint> points;
    for (int i = 0; i <= 40; ++i) points.push_back(TThickPoint(-200 + 10 * i, k * 6.0 - 150 + 2 * std::sin(i * 0.7), 1));
    image->addStroke(new TStroke(points));
  }
  auto *bender = static_cast<BenderTool *>(TToolManager::instance()->getCurrentTool());
  bender->onActivate();
  bender->setPixelSize(1);
  bender->leftButtonDown(TPointD(0, -200), event);
  bender->leftButtonUp(TPointD(0, -200), event);
  bender->leftButtonDown(TPointD(0, 200), event);
  for (const TPointD &p : {TPointD(10, 200), TPointD(20, 200), TPointD(30, 200)}) bender->leftButtonDrag(p, event);
  int n = 0;
  for (auto _ : state) {
    // Back and forth on the drag side of the arm.
    double a = 0.2 + 0.1 * (n++ % 2);
    bender->leftButtonDrag(TPointD(400 * std::sin(a), -200 + 400 * std::cos(a)), event);
  }
  bender->leftButtonUp(TPointD(), event);
  state.counters["strokes"] = double(state.range(0));
}
BENCHMARK(BM_BenderDragStep)->Arg(50)->Unit(benchmark::kMillisecond);
