// The message loop's housekeeping against input: a large scene (drawings of
// a hundred strokes, 400 MB of heap) of which each round's work drops a
// quarter and makes the quarter dropped last time again, leaving free
// memory scattered through the heap. A pointer move is then sent from a
// connection of its own at 1 to 40 ms after the work, while the loop rests
// and sees to its housekeeping. Reported: the longest wait of such an input,
// from sent to returned by the loop (goal: 16 ms, a frame at 60 Hz), and
// the memory the process holds.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

using namespace benchsupport;

double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double heapMb() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1 << 20);
}

double residentMb() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * 4096 / (1 << 20);
}

class HousekeepingShell final : public Shell {
public:
  HousekeepingShell() : Shell("kovbench housekeeping shell") {}
};

}  // namespace

static void BM_HousekeepingInputWait(benchmark::State &state) {
  static bool ok = startShell("kovbench-housekeeping", [] { return new HousekeepingShell; });
  Display *sender = ok ? XOpenDisplay(nullptr) : nullptr;
  if (!sender) {
    state.SkipWithError("no X display");
    return;
  }
  for (int i = 0; i < 20; ++i) pump();
  const ws::WinId window = TWidgetImp::getMainWindow();
  int styles[5];
  TVectorPalette *palette = freshScene(styles);
  constexpr int Strokes = 100;
  constexpr double SceneMb = 400;
  std::vector<TVectorImageP> scene;
  const double startMb = heapMb();
  for (unsigned seed = 1; heapMb() - startMb < SceneMb; ++seed)
    scene.push_back(manyStrokes(palette, styles, seed, Strokes));
  const int offsetsMs[] = {1, 5, 10, 20, 40};
  double worstMs = 0, sumMs = 0, workMs = 0;
  int rounds = 0, part = 0;
  for (auto _ : state) {
    // A second past the last housekeeping, so that it is due once the
    // work is done.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const double workStart = nowMs();
    for (size_t i = 0; i < scene.size(); ++i)
      if (!scene[i]) scene[i] = manyStrokes(palette, styles, unsigned(i + 1), Strokes);
    for (size_t i = part; i < scene.size(); i += 4) scene[i] = TVectorImageP();
    part = (part + 1) % 4;
    const double sentAfter = offsetsMs[rounds % 5];
    std::atomic<double> sentAt{0};
    const double workEnd = nowMs();
    workMs += workEnd - workStart;
    int x = 20 + rounds % 2 * 40, y = 20;
    ws::clientToScreen(window, x, y);
    std::thread input([&] {
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double, std::milli>(workEnd + sentAfter))));
      XWarpPointer(sender, None, DefaultRootWindow(sender), 0, 0, 0, 0, x, y);
      sentAt = nowMs();
      XFlush(sender);
    });
    ws::Message m;
    double waitMs = -1;
    while (waitMs < 0 && ws::getMessage(m)) {
      if (m.kind == ws::MsgMouseMove && sentAt > 0)
        waitMs = nowMs() - sentAt;
      else
        TWidgetImp::runMessage(m);
    }
    input.join();
    worstMs = std::max(worstMs, waitMs);
    sumMs += waitMs;
    ++rounds;
  }
  XCloseDisplay(sender);
  state.counters["scene_MB"] = SceneMb;
  state.counters["resident_MB"] = residentMb();
  state.counters["mean_wait_ms"] = rounds ? sumMs / rounds : 0;
  state.counters["work_ms"] = rounds ? workMs / rounds : 0;
  reportGoal(state, worstMs, 16, "ms");
  scene.clear();
  freshScene(styles);
}
BENCHMARK(BM_HousekeepingInputWait)->Iterations(10)->Unit(benchmark::kMillisecond);
