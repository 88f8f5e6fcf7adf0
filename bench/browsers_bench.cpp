// The thumbnail viewer on a folder of 1,000 vector level files (the shared
// benchmark drawings) and the debug message pane, on a real X display (run
// under Xvfb). Each reports its goal and whether it was met.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "debugmessageviewer.h"
#include "iconprefetcher.h"
#include "thumbnail.h"
#include "thumbnailviewer.h"
#include "tlevelwriter.h"

namespace {

using namespace benchsupport;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The folder of 1,000 level files, written once per run: each a drawing of
// 100 strokes of its own.
TFilePath levelFolder() {
  static TFilePath folder;
  if (!folder.isEmpty()) return folder;
  std::string dir = (std::filesystem::temp_directory_path() / "kovbench-thumbnails").string();
  std::filesystem::create_directories(dir);
  folder = TFilePath(dir);
  for (int i = 0; i < 1000; ++i) {
    TFilePath path = folder + ("drawing" + std::to_string(1000 + i) + ".pli");
    if (std::filesystem::exists(path.getString())) continue;
    TLevelP level = new TLevel();
    TVectorPalette *palette = new TVectorPalette();
    level->setPalette(palette);
    int styles[5];
    addFiveStyles(palette, styles);
    level->setFrame(TFrameId(1), manyStrokes(palette, styles, unsigned(i), 100));
    TLevelWriterP(path)->save(level);
  }
  return folder;
}

void useBundledRoot() { setenv("KOVSTUDIO_ROOT", KOV_BENCH_ROOT_DIR, 1); }

// Opening the folder: the scan, the thumbnails made with placeholders and
// the first paint of the grid. Goal: 50 ms.
void BM_ThumbnailFolderFirstPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  useBundledRoot();
  TFilePath folder = levelFolder();
  auto *holder = new Holder("benchThumbnailHolder");
  holder->setPlacement(TRect(0, 0, 599, 499));
  auto *viewer = new ThumbnailViewer(holder, "thumbnailViewer");
  viewer->setPlacement(TRect(0, 0, 599, 499));
  holder->popup(TPoint(0, 0));
  paintAll();
  // The first opening also pays one-time costs (the folder's entries and the
  // fonts read by the system): measured apart.
  Clock::time_point cold = Clock::now();
  viewer->setFolder(folder);
  viewer->invalidate();
  paintAll();
  state.counters["cold_ms"] = msSince(cold);
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    viewer->clearThumbnails();
    FileIconCache::instance()->clear();
    paintAll();
    state.ResumeTiming();
    Clock::time_point t0 = Clock::now();
    viewer->setFolder(folder);
    viewer->invalidate();
    paintAll();
    worst = std::max(worst, msSince(t0));
  }
  state.counters["items"] = viewer->getThumbnailCount();
  state.counters["goal_ms"] = 50;
  state.counters["worst_ms"] = worst;
  state.counters["met"] = worst <= 50 ? 1 : 0;
  delete holder;
  paintAll();
}
BENCHMARK(BM_ThumbnailFolderFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// The icon ticks on that folder: each tick makes one icon (its file read
// ahead by the workers during the 200 ms before it) and paints its cell.
// Goal: no tick holds the GUI thread more than 20 ms.
void BM_ThumbnailIconTickStall(benchmark::State &state) {
  if (!openToolkit(state)) return;
  useBundledRoot();
  TFilePath folder = levelFolder();
  auto *holder = new Holder("benchThumbnailHolder");
  holder->setPlacement(TRect(0, 0, 599, 499));
  auto *viewer = new ThumbnailViewer(holder, "thumbnailViewer");
  viewer->setPlacement(TRect(0, 0, 599, 499));
  holder->popup(TPoint(0, 0));
  FileIconCache::instance()->clear();
  viewer->setFolder(folder);
  viewer->invalidate();
  paintAll();
  // The first icon starts offscreen OpenGL for the process: measured apart.
  IconPrefetcher::instance()->waitIdle();
  Clock::time_point start = Clock::now();
  viewer->makeNextIcon();
  paintAll();
  state.counters["gl_start_ms"] = msSince(start);
  double worst = 0, total = 0;
  int ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    IconPrefetcher::instance()->waitIdle();  // the workers' share of the 200 ms between ticks
    state.ResumeTiming();
    Clock::time_point t0 = Clock::now();
    viewer->makeNextIcon();
    paintAll();
    double ms = msSince(t0);
    worst = std::max(worst, ms);
    total += ms;
    ++ticks;
  }
  state.counters["goal_ms"] = 20;
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = total / std::max(1, ticks);
  state.counters["met"] = worst <= 20 ? 1 : 0;
  delete holder;
  paintAll();
}
BENCHMARK(BM_ThumbnailIconTickStall)->Unit(benchmark::kMillisecond)->Iterations(60);

// The debug pane's paint with 10 and with 100,000 messages queued, in a pane
// whose 160 pixels show 10 lines either way. Goal: the same cost on the GUI
// thread (its processor time within 50 % and 0.2 ms; the X server's share,
// the same lines, is left out as the machine's noise).
void BM_DebugPanePaint10And100000(benchmark::State &state) {
  if (!openToolkit(state)) return;
  auto *holder = new Holder("benchDebugHolder");
  holder->setPlacement(TRect(0, 0, 399, 159));
  auto *pane = new TDebugMessageViewer(holder, "DebugMessageViewer", TFrame::TitleText);
  pane->setPlacement(TRect(0, 0, 399, 159));
  holder->popup(TPoint(0, 0));
  DebugMessageMgr *m = getDebugMessageMgr();
  auto fill = [m](size_t count) {
    m->clear();
    for (size_t i = 0; i < count; ++i) {
      m->getStream() << "message " << i;
      m->flush(int(i % 9));
    }
  };
  auto threadMs = [] {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  auto paint = [pane, threadMs] {
    double t0 = threadMs();
    pane->invalidate();
    paintAll();
    return threadMs() - t0;
  };
  double few = 0, many = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fill(10);
    state.ResumeTiming();
    few += paint();
    state.PauseTiming();
    fill(DebugMessageMgr::MaxMessages);
    state.ResumeTiming();
    many += paint();
    ++runs;
  }
  few /= std::max(1, runs);
  many /= std::max(1, runs);
  state.counters["paint_10_cpu_ms"] = few;
  state.counters["paint_100000_cpu_ms"] = many;
  state.counters["met"] = many <= few * 1.5 + 0.2 ? 1 : 0;
  m->clear();
  delete holder;
  paintAll();
}
BENCHMARK(BM_DebugPanePaint10And100000)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
