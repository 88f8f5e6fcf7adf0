// The pen: how long the toolkit takes to bring a full queue of 32 packets
// (a press, 30 drags, a release) from the fake tablet library to a widget.
// Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "benchsupport.h"
#include "kovtabletfake.h"
#include "ttablet.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "twintab.h"
#include "wswindow.h"

namespace {

using namespace benchsupport;

class Canvas final : public TWidget {
public:
  using TWidget::TWidget;
  long calls = 0;
  void leftButtonDown(const TMouseEvent &) override { ++calls; }
  void leftButtonDrag(const TMouseEvent &) override { ++calls; }
  void leftButtonUp(const TMouseEvent &) override { ++calls; }
  void leftButtonDoubleClick(const TMouseEvent &) override { ++calls; }
  void mouseMove(const TMouseEvent &) override { ++calls; }
};

class BenchShell final : public Shell {
public:
  BenchShell() : Shell("kovbench shell") {}
  Canvas *canvas = nullptr;
  void init() override {
    canvas = new Canvas(this, "canvas");
    canvas->setPlacement(TRect(0, 0, 399, 299));
  }
};

BenchShell *g_shell = nullptr;

// The tablet library is bound once, by the first shell of the process
// (an earlier benchmark's): the fake one is named before any starts.
const bool g_fakeTablet = [] {
  TWintab::setLibraryForTests(
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libkovtablet_fake.so").string());
  return true;
}();

bool start() {
  static bool ok = [] {
    bool started = startShell("kovbench-tablet", [] { return g_shell = new BenchShell; });
    if (!started || !TTablet::isPresent()) return false;
    kovFakeTabletSetPressureAxis(0, 1023);
    kovFakeTabletSetCursor(1, 0, 0, 0, 1023);
    return true;
  }();
  if (!ok) return false;
  // The pen comes near (again at each run: it leaves at the end of one).
  kovFakeTabletSend(KT_PROXIMITY, 1);
  kovFakeTabletPacket(1, 5, 5, 0, 0, 1);
  for (int i = 0; i < 50 && !TTablet::penDrivesEvents(); ++i) pump();
  return TTablet::penDrivesEvents();
}

void BM_PenPacketsToWidget(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no X display or no fake tablet");
    return;
  }
  int screenW = 0, screenH = 0;
  ws::getScreenSize(screenW, screenH);
  // The canvas's middle, in the output space (y up from the bottom row).
  int sx = 200, sy = 150;
  ws::clientToScreen(g_shell->canvas->getImp()->m_window, sx, sy);
  KTContext context = kovFakeTabletContext();
  unsigned long window = TWidgetImp::getMainWindow();
  long before = g_shell->canvas->calls;
  for (auto _ : state) {
    uint32_t first = 0;
    for (int i = 0; i < 32; ++i) {
      uint32_t tip = i < 31 ? 1 : 0;
      uint32_t serial = kovFakeTabletPacket(1, sx + i, screenH - 1 - sy, tip, 500, 0);
      if (!first) first = serial;
    }
    auto t0 = std::chrono::steady_clock::now();
    ws::sendMessage(window, KT_PACKET, first, intptr_t(context));
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["widget calls per 32 packets"] =
      double(g_shell->canvas->calls - before) / double(state.iterations());
  // The pen leaves: the mouse drives the benchmarks that follow.
  kovFakeTabletSend(KT_PROXIMITY, 0);
  pump();
}
BENCHMARK(BM_PenPacketsToWidget)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
