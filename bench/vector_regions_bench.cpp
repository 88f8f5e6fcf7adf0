// Region upkeep of vector drawings: the update after adding one stroke to a
// drawing of many strokes, and filling many regions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "tvectorimage.h"

namespace {
TStroke *ring(TPointD c, double r, int chunks = 6) {
  std::vector<TThickPoint> cps;
  double h = M_PI / chunks;
  for (int i = 0; i <= 2 * chunks; ++i) {
    double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(i * h), c.y + k * std::sin(i * h), 1));
  }
  TStroke *s = new TStroke(cps);
  s->setSelfLoop(true);
  return s;
}

// A drawing like a page of small figures: rings on a grid, every fifth
// stroke a line across three cells, crossing the rings it meets.
TVectorImageP makeDrawing(int strokes, std::mt19937 &rng) {
  std::uniform_real_distribution<double> jitter(-3, 3), radius(6, 9);
  TVectorImageP img(new TVectorImage());
  int side = int(std::ceil(std::sqrt(double(strokes))));
  for (int i = 0; i < strokes; ++i) {
    TPointD c(20.0 * (i % side) + jitter(rng), 20.0 * (i / side) + jitter(rng));
    if (i % 5 == 4) {
      TPointD a = c + TPointD(-25, jitter(rng)), b = c + TPointD(25, jitter(rng));
      img->addStroke(new TStroke({TThickPoint(a, 1), TThickPoint(0.5 * (a + b), 1), TThickPoint(b, 1)}), false);
    } else {
      img->addStroke(ring(c, radius(rng)), false);
    }
  }
  img->findRegions();
  return img;
}
}  // namespace

// Time of the region update after adding one stroke (and, untimed, of
// taking it away again).
static void BM_VectorRegionUpdatePerStroke(benchmark::State &state) {
  std::mt19937 rng(1);
  TVectorImageP img = makeDrawing(int(state.range(0)), rng);
  int side = int(std::ceil(std::sqrt(double(state.range(0)))));
  std::uniform_int_distribution<int> cell(0, side - 1);
  for (auto _ : state) {
    TPointD c(20.0 * cell(rng) + 8, 20.0 * cell(rng) + 3);
    img->addStroke(ring(c, 7), true);
    state.PauseTiming();
    img->removeStrokes({img->getStrokeCount() - 1}, true, true);
    state.ResumeTiming();
  }
  state.counters["regions"] = img->getRegionCount();
}
BENCHMARK(BM_VectorRegionUpdatePerStroke)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Computing every region of a drawing from nothing.
static void BM_VectorRegionFullCompute(benchmark::State &state) {
  std::mt19937 rng(2);
  TVectorImageP img = makeDrawing(int(state.range(0)), rng);
  for (auto _ : state) {
    TVectorImageP copy(new TVectorImage());
    for (int i = 0; i < img->getStrokeCount(); ++i) copy->addStroke(new TStroke(*img->getStroke(i)), false);
    copy->findRegions();
    benchmark::DoNotOptimize(copy->getRegionCount());
  }
}
BENCHMARK(BM_VectorRegionFullCompute)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Filling 1000 regions, one click each.
static void BM_VectorFill1000Regions(benchmark::State &state) {
  std::mt19937 rng(3);
  TVectorImageP img = makeDrawing(1250, rng);
  std::vector<TPointD> points;
  for (int i = 0; i < img->getRegionCount() && points.size() < 1000; ++i)
    points.push_back(img->getRegion(i)->getSamplePoint());
  int style = 1;
  for (auto _ : state) {
    for (const TPointD &p : points) img->fill(p, style);
    style = style % 100 + 1;
  }
  state.counters["fills"] = double(points.size());
}
BENCHMARK(BM_VectorFill1000Regions)->Unit(benchmark::kMillisecond);

// One large group: a hatch of n horizontal and n vertical lines (n^2
// crossings); time of the update after adding one more line across it.
static void BM_VectorRegionUpdateInHatch(benchmark::State &state) {
  int n = int(state.range(0));
  TVectorImageP img(new TVectorImage());
  auto addLine = [&](TPointD a, TPointD b, bool update) {
    img->addStroke(new TStroke({TThickPoint(a, 1), TThickPoint(0.5 * (a + b), 1), TThickPoint(b, 1)}), update);
  };
  for (int i = 0; i < n; ++i) {
    addLine({-5, 10.0 * i + 3}, {10.0 * n, 10.0 * i + 3}, false);
    addLine({10.0 * i + 3, -5}, {10.0 * i + 3, 10.0 * n}, false);
  }
  img->findRegions();
  for (auto _ : state) {
    addLine({-5, -4}, {10.0 * n, 10.0 * n - 2}, true);
    state.PauseTiming();
    img->removeStrokes({img->getStrokeCount() - 1}, true, true);
    state.ResumeTiming();
  }
  state.counters["regions"] = img->getRegionCount();
}
BENCHMARK(BM_VectorRegionUpdateInHatch)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// One long scribbled stroke crossing itself many times.
static void BM_VectorRegionScribble(benchmark::State &state) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> step(-1, 1);
  std::vector<TThickPoint> pts;
  TPointD p(0, 0), v(3, 0);
  for (int i = 0; i <= 2 * int(state.range(0)); ++i) {
    v = normalize(v + TPointD(step(rng), step(rng))) * 3.0;
    p = p + v;
    if (norm(p) > 150) v = -1.0 * v;
    pts.push_back(TThickPoint(p, 1));
  }
  for (auto _ : state) {
    TVectorImageP img(new TVectorImage());
    img->addStroke(new TStroke(pts), false);
    img->findRegions();
    benchmark::DoNotOptimize(img->getRegionCount());
  }
}
BENCHMARK(BM_VectorRegionScribble)->Arg(3000)->Unit(benchmark::kMillisecond);
