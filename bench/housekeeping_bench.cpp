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
#include <memory>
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

// The rest after a large scene is closed: drawings of 20,000 strokes made
// between small ones that stay (what the rest of the program makes
// meanwhile) and then dropped, which leaves a few hundred megabytes free in
// blocks and holes through the heap. Two seconds after the last message the
// loop rests and gives the free pages back; a pointer move is sent from a
// connection of its own 1 to 20 ms into the rest. Reported: the longest wait
// of such an input, from sent to handled (goal: 16 ms, a frame at 60 Hz),
// where handling takes blocks larger than the per-thread cache keeps, as a
// repaint does; how long the next rest takes to its end and the resident
// memory given back by then.
static void BM_RestInputWait(benchmark::State &state) {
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
  std::vector<TVectorImageP> kept;
  int rests = 0;
  double restEnd = 0;
  ws::setRestWork([&] { restEnd = nowMs(), ++rests; });
  const double offsetsMs[] = {1, 3, 6, 10, 20};
  double worstMs = 0, sumMs = 0, freedMb = 0, givenMb = 0, restMs = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double heapStart = heapMb();
    {
      std::vector<TVectorImageP> scene;
      for (unsigned i = 0; i < 4; ++i) {
        scene.push_back(manyStrokes(palette, styles, 100 * rounds + i + 1, 20000));
        kept.push_back(manyStrokes(palette, styles, 100 * rounds + i + 50, 20));
      }
      freedMb += heapMb() - heapStart;
    }
    // A message of its own, the last before the rest.
    ws::postMessage(window, ws::MsgNull);
    ws::Message m;
    while (ws::getMessage(m) && m.kind != ws::MsgNull) TWidgetImp::runMessage(m);
    const double quietAt = nowMs();
    const double residentBefore = residentMb();
    const double sentAfter = 2000 + offsetsMs[rounds % 5];
    std::atomic<double> sentAt{0};
    int x = 20 + rounds % 2 * 40, y = 20;
    ws::clientToScreen(window, x, y);
    std::thread input([&] {
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double, std::milli>(quietAt + sentAfter))));
      XWarpPointer(sender, None, DefaultRootWindow(sender), 0, 0, 0, 0, x, y);
      sentAt = nowMs();
      XFlush(sender);
    });
    double waitMs = -1, lastAt = 0;
    while (waitMs < 0 && ws::getMessage(m)) {
      TWidgetImp::runMessage(m);
      lastAt = nowMs();
      if (m.kind != ws::MsgMouseMove || sentAt == 0) continue;
      std::vector<std::unique_ptr<char[]>> blocks;
      for (int i = 0; i < 64; ++i) {
        blocks.emplace_back(new char[2048 + 97 * i]);
        blocks.back()[0] = char(i);
      }
      lastAt = nowMs();
      waitMs = lastAt - sentAt;
    }
    input.join();
    // The next rest to its end, a timer 5 s on its deadline.
    const int restsBefore = rests;
    ws::setTimer(window, 7, 5000);
    while (rests == restsBefore && ws::getMessage(m) && !(m.kind == ws::MsgTimer && m.wParam == 7)) {
      TWidgetImp::runMessage(m);
      lastAt = nowMs();
    }
    ws::killTimer(window, 7);
    if (rests == restsBefore) {
      state.SkipWithError("no rest within 5 s");
      break;
    }
    restMs += restEnd - (lastAt + 2000);
    givenMb += residentBefore - residentMb();
    worstMs = std::max(worstMs, waitMs);
    sumMs += waitMs;
    ++rounds;
  }
  ws::setRestWork(nullptr);
  XCloseDisplay(sender);
  state.counters["freed_MB"] = rounds ? freedMb / rounds : 0;
  state.counters["given_back_MB"] = rounds ? givenMb / rounds : 0;
  state.counters["rest_ms"] = rounds ? restMs / rounds : 0;
  state.counters["mean_wait_ms"] = rounds ? sumMs / rounds : 0;
  reportGoal(state, worstMs, 16, "ms");
  kept.clear();
  freshScene(styles);
}
BENCHMARK(BM_RestInputWait)->Iterations(5)->Unit(benchmark::kMillisecond);
