// A large OpenGL area (1,200 x 900, as a viewer of a large window) shown,
// then released as the viewer of a room switched away is: the resident
// memory the release gives back, beside the window's buffers (its image,
// shared with the X server, its back buffer, depth and stencil: some four
// times 4 bytes a pixel); and what the released area still holds beyond
// the same area shown at 16 x 16, against 1 MiB. Needs an X display.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "benchsupport.h"
#include "tglarea.h"

namespace {

using namespace benchsupport;

constexpr double GoalMiB = 1;

double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Paints the area twice, so that what its window needs is all taken.
void paintTwice(TGLArea *area) {
  for (int i = 0; i < 2; ++i) {
    area->invalidate();
    paintAll();
  }
}

void BM_ReleasedLargeGLAreaKeepsNoWindowBuffers(benchmark::State &state) {
  if (!openToolkit(state)) return;
  constexpr int Width = 1200, Height = 900;
  auto *holder = new Holder;
  holder->setPlacement(TRect(0, 0, Width - 1, Height - 1));
  auto *area = new TGLArea(holder, "area");
  area->setPlacement(TRect(0, 0, Width - 1, Height - 1));
  holder->popup(TPoint(0, 0));
  double shown = 0, released = 0, small = 0;
  for (auto _ : state) {
    area->setGeometry(TRect(0, 0, Width - 1, Height - 1));
    paintTwice(area);
    shown = residentMiB();
    area->releaseContext();
    released = residentMiB();
    // The same area, its context bound again, at 16 x 16.
    area->setGeometry(TRect(0, 0, 15, 15));
    paintTwice(area);
    small = residentMiB();
  }
  state.counters["window_MiB"] = double(Width) * Height * 4 / (1 << 20);
  state.counters["given_back_MiB"] = shown - released;
  reportGoal(state, released - small, GoalMiB, "MiB");
  delete holder;
  paintAll();
}
BENCHMARK(BM_ReleasedLargeGLAreaKeepsNoWindowBuffers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
