// The text tool in a level viewer on a real X display (run under xvfb-run):
// one character typed into a pending text of 200 characters, from the key
// reaching the viewer to the viewer repainted (glyph, layout and the
// redrawn pending text). Goal 8 ms on llvmpipe.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "benchsupport.h"
#include "texttool.h"
#include "tmouseevent.h"
#include "ttoolmanager.h"
#include "tviewer.h"

namespace {

using Clock = std::chrono::steady_clock;

class ViewerShell final : public benchsupport::Shell {
public:
  ViewerShell() : Shell("kovbench text shell") {}
  void init() override {
    viewer = new TViewer(this);
    viewer->setPlacement(TRect(0, 0, 799, 599));
  }
  TViewer *viewer = nullptr;
};

ViewerShell *g_shell = nullptr;

// The DejaVu fonts alone, as the tests use them.
void useDejaVuOnly() {
  std::string dir = std::filesystem::temp_directory_path() / "kovbench-text-fonts";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                     << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>" << dir
                                     << "/cache</cachedir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
}

TViewer *viewer() {
  static bool ok = [] {
    useDejaVuOnly();
    return benchsupport::startShell("kovbench-text", [] { return g_shell = new ViewerShell; });
  }();
  return ok && g_shell ? g_shell->viewer : nullptr;
}

}  // namespace

static void BM_TextTypeInto200(benchmark::State &state) {
  TViewer *v = viewer();
  if (!v) {
    state.SkipWithError("no X display");
    return;
  }
  auto *tool = dynamic_cast<TextTool *>(benchsupport::toolOnDrawing("T_Text", 0, 1));
  if (!tool || !tool->areFontsAvailable()) {
    state.SkipWithError("no text tool or no fonts");
    return;
  }
  v->resetView();
  benchsupport::pump();
  // Ten lines of twenty characters, the caret at the end.
  TPoint start = v->worldToWin(TPointD(-380, 280));
  v->leftButtonDown(TMouseEvent(TPoint(start.x, v->getLy() - 1 - start.y), 255, 1));
  v->leftButtonUp(TMouseEvent(TPoint(start.x, v->getLy() - 1 - start.y), 255, 1));
  const std::string line = "The quick brown fox ";
  for (int i = 0; i < 200; ++i) v->keyDown(i % 20 == 19 ? 13 : line[size_t(i % 20)], 0, TPoint());
  v->invalidate();
  benchsupport::pump();
  glFinish();
  double total = 0, worst = 0, typing = 0;
  int n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    v->keyDown('a' + n++ % 26, 0, TPoint());
    typing += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    v->invalidate();
    benchsupport::pump();
    glFinish();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    total += ms, worst = std::max(worst, ms);
    state.PauseTiming();
    v->keyDown(8, 0, TPoint());
    state.ResumeTiming();
  }
  double mean = total / double(std::max<int64_t>(1, state.iterations()));
  const double goalMs = 8;
  state.counters["pending"] = double(tool->getChars().size());
  // The glyph and the layout alone, before the repaint.
  state.counters["type_ms"] = typing / double(std::max<int64_t>(1, state.iterations()));
  state.counters["goal_ms"] = goalMs;
  state.counters["mean_ms"] = mean;
  state.counters["worst_ms"] = worst;
  state.counters["met"] = mean <= goalMs ? 1 : 0;
  state.counters["missed"] = mean <= goalMs ? 0 : 1;
  v->keyDown(27, 0, TPoint());
  benchsupport::pump();
}
BENCHMARK(BM_TextTypeInto200)->UseManualTime()->Unit(benchmark::kMillisecond);
