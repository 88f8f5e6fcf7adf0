// Tracing a 2000 x 2000 page of the vectorizer's test corpus: lines at many
// angles and widths, circles, arcs, junctions, corners and specks. Reports
// the curve pieces (quadratic chunks) made and the largest distance of a
// traced point from the true centre lines, everywhere and away from the
// junctions (where corners are cut by up to half the line width).
#include <benchmark/benchmark.h>

#include "../tests/stage/vectorcorpus.h"
#include "benchsupport.h"
#include "trasterimage.h"
#include "vectorizer.h"

namespace {

void BM_VectorizeBigPage(benchmark::State &state) {
  static const vectorcorpus::Page page = vectorcorpus::bigPage();
  const TImageP image(new TRasterImage(TRasterP(page.raster)));
  TVectorImageP result;
  for (auto _ : state) {
    result = vectorize(image);
    benchmark::DoNotOptimize(result.getPointer());
  }
  int chunks = 0;
  for (int i = 0; i < result->getStrokeCount(); ++i) chunks += result->getStroke(i)->getChunkCount();
  state.counters["strokes"] = result->getStrokeCount();
  state.counters["chunks"] = chunks;
  benchsupport::reportGoal(state, vectorcorpus::maxCentreLineError(page, *result), 1.5, "maxErrorPx");
  state.counters["maxErrorOffJunctionsPx"] = vectorcorpus::maxCentreLineError(page, *result, true);
}
BENCHMARK(BM_VectorizeBigPage)->Unit(benchmark::kMillisecond);

}  // namespace
