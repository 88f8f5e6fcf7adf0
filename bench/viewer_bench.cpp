// Playback in the level viewer under X: 48 rows of ten columns, each
// column a 1,000-stroke drawing (four per column, the columns moving from
// row to row so every row is a picture of its own), played in a loop at 12
// and at 24 frames a second (the scene's rate) in a 1000 x 701 viewer of the
// level view pane, three times round, with the picture cache and rows drawn
// ahead (as the program plays) and with the stage drawn directly at every
// paint. Reported: the time of the first loop's 48 steps against 48 frame
// periods of 1000 / fps ms and of the later loops' steps against theirs,
// the late frames (steps that came half a period or more after the step
// before and its period), the paints of each row, and the GUI thread's
// paint times (median and 95th percentile). Needs an X display.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "mainviewer.h"
#include "playback.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tmainshell.h"
#include "tpegbar.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "tviewer.h"
#include "twidgetimp.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "viewerpaintcache.h"
#include "wswindow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Rows = 48, Columns = 10, Pool = 4, Loops = 3;

double since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

void buildScene() {
  static TVectorPaletteP palette = new TVectorPalette();
  int styles[5];
  for (int i = 0; i < 5; ++i)
    styles[i] = palette->addStyle(TPixelRGBM32(40 * i + 30, 200 - 35 * i, 90 + 30 * i));
  TXsheet *sheet = TApplication::instance()->getXsheet();
  for (int c = 0; c < Columns; ++c) {
    TLevelP level = new TLevel();
    for (int f = 1; f <= Pool; ++f)
      level->setFrame(TFrameId(f), thousandStrokes(palette.getPointer(), styles, 100 * c + f));
    TXshLevelP xl = new TXshLevel(L"L" + std::to_wstring(c), level);
    for (int r = 0; r < Rows; ++r) sheet->setCell(r, c, TXshCell(xl, TFrameId(1 + r % Pool)));
    for (int key : {0, Rows - 1}) {
      PegbarKeyframe k;
      k.m_values[PegbarKeyframe::X] = 3 * c + (key ? 40 : 0);
      k.m_values[PegbarKeyframe::Y] = -2 * c;
      k.m_values[PegbarKeyframe::SX] = k.m_values[PegbarKeyframe::SY] = 1;
      sheet->getPegbar(TPegbarId::getColumnId(c))->setKeyframe(key, k);
    }
  }
  TUndoManager::manager()->reset();
}

// The shell of the child: a 15 ms timer walks the set-up, then the same
// timer runs playback at the scene's rate for one run with the cache, one
// without.
class PlaybackShell final : public TMainshell, private Playback::Timer {
public:
  PlaybackShell() : TMainshell("viewer bench"), m_playback(this) {}
  std::string getEnvPrefix() override { return "ViewerBench"; }
  std::string resultFile;
  int fps = 12;

  void init() override {
    m_pane = static_cast<MainViewer *>(TFrame::create(this, "P_LevelView", TFrame::TitleText));
    m_pane->setPlacement(TRect(0, 0, 1011, 731));
    buildScene();
    TApplication::instance()->getScene().getProperties()->setFps(fps);
    m_pane->getViewer()->setPaintListener([this](int row, double ms) {
      if (m_playback.isPlaying())
        m_paints[m_run].push_back({(int(m_ticks[m_run].size()) - 1) / Rows, row, ms});
      m_lastPaint = Clock::now();
      m_lastMs = ms;
      ++m_paintCount;
    });
  }
  bool beforeShow() override {
    TWidget::startTimer(15);
    return true;
  }
  void onTimer(int) override {
    if (m_playback.isPlaying()) {
      m_ticks[m_run].push_back(since(m_t0));
      m_playback.step();
      if (m_ticks[m_run].size() == std::size_t(Loops * Rows)) {
        // The pictures the loop kept: a stop lets them go.
        if (const TViewerPaintCache *cache = m_pane->getViewer()->getPaintCache())
          m_cachePictures[m_run] = cache->getCount();
        m_playback.stop();
        TWidget::startTimer(15);
        m_phase = Settle;
      }
      return;
    }
    TViewer *viewer = m_pane->getViewer();
    switch (m_phase) {
    case Wait:
      if (!ws::isVisible(TWidgetImp::getMainWindow()) || viewer->getLx() < 900) return;
      m_pane->activate();
      m_phase = Probe;
      return;
    case Probe: {
      // Direct paints and paints that draw into the cache, of row 0.
      if (m_probe < 6) {
        if (m_probe > 0) m_probeMs[m_probe - 1] = m_lastMs;
        viewer->enablePaintCache(m_probe >= 3);
        if (viewer->getPaintCache()) {
          viewer->makeCurrent();
          viewer->getPaintCache()->release();
        }
        viewer->invalidate();
        ++m_probe;
        return;
      }
      m_probeMs[5] = m_lastMs;
      m_phase = Start;
      return;
    }
    case Start:
      viewer->enablePaintCache(m_run == 0);
      TApplication::instance()->setCurrentRow(0);
      viewer->invalidate();
      m_paintCount = 0;
      m_phase = Play;
      return;
    case Play:
      // The first picture shown, then playback (its timer replaces this one).
      if (m_paintCount == 0 || since(m_lastPaint) < 300) return;
      m_t0 = Clock::now();
      m_playback.playLoop();
      return;
    case Settle:
      if (since(m_lastPaint) < 300) return;
      if (const TViewerPaintCache *cache = viewer->getPaintCache()) {
        m_cacheHits[m_run] = cache->getHits();
        m_cacheMisses[m_run] = cache->getMisses();
        m_buildMs = cache->getBuildMilliseconds();
      }
      if (++m_run < 2) {
        m_phase = Start;
        return;
      }
      write();
      TWidget::stopTimer();
      close();
      return;
    }
  }

private:
  void startTimer(int ms) override { TWidget::startTimer(ms); }
  void stopTimer() override {}

  void write() {
    std::ofstream out(resultFile);
    for (int run = 0; run < 2; ++run) {
      const char *name = run == 0 ? "cached" : "direct";
      const std::vector<double> &ticks = m_ticks[run];
      std::vector<double> ms, later;
      std::map<int, int> perRow;
      for (const Paint &p : m_paints[run]) {
        ms.push_back(p.ms);
        if (p.loop > 0) later.push_back(p.ms);
        if (p.loop == 0) ++perRow[p.row];
      }
      int once = 0;
      for (int r = 1; r < Rows; ++r) once += perRow[r] == 1;
      // Step i is due (i + 1) periods after the start.
      auto at = [&](int step) { return ticks.size() > std::size_t(step) ? ticks[step] : 0.0; };
      // A late frame: a step that came half a period or more after the one
      // before was followed by its period.
      const double period = 1000.0 / fps;
      int lateFirst = 0, lateLater = 0;
      for (std::size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i] - (i ? ticks[i - 1] : 0.0) >= 1.5 * period) ++(i < std::size_t(Rows) ? lateFirst : lateLater);
      out << name << "_steps " << ticks.size() << "\n";
      out << name << "_first_loop_ms " << at(Rows - 1) << "\n";
      out << name << "_later_loops_ms " << at(Loops * Rows - 1) - at(Rows - 1) << "\n";
      out << name << "_late_frames_first_loop " << lateFirst << "\n";
      out << name << "_late_frames_later_loops " << lateLater << "\n";
      out << name << "_rows_painted_once " << once << "\n";
      out << name << "_paints " << ms.size() << "\n";
      out << name << "_paint_median_ms " << percentile(ms, 0.5) << "\n";
      out << name << "_paint_p95_ms " << percentile(ms, 0.95) << "\n";
      out << name << "_paint_later_p95_ms " << percentile(later, 0.95) << "\n";
      out << name << "_paint_max_ms " << percentile(ms, 1) << "\n";
    }
    for (int i = 0; i < 6; ++i) out << "probe" << i << "_ms " << m_probeMs[i] << "\n";
    out << "cache_hits " << m_cacheHits[0] << "\n";
    out << "cache_misses " << m_cacheMisses[0] << "\n";
    out << "cache_pictures " << m_cachePictures[0] << "\n";
    out << "cache_build_mean_ms " << (m_cacheMisses[0] ? m_buildMs / m_cacheMisses[0] : 0) << "\n";
  }

  struct Paint {
    int loop, row;
    double ms;
  };
  enum Phase { Wait, Probe, Start, Play, Settle };
  int m_probe = 0;
  double m_probeMs[6] = {}, m_lastMs = 0;
  Phase m_phase = Wait;
  int m_run = 0;
  MainViewer *m_pane = nullptr;
  Playback m_playback;
  Clock::time_point m_t0, m_lastPaint = Clock::now();
  int m_paintCount = 0;
  std::vector<double> m_ticks[2];
  long m_cacheHits[2] = {}, m_cacheMisses[2] = {}, m_cachePictures[2] = {};
  double m_buildMs = 0;
  std::vector<Paint> m_paints[2];
};

// The playback runs in a fresh kovbench running only this benchmark: a
// forked copy of this process would share its X connection and GL state
// with the benchmarks that ran before.
constexpr const char *ChildResults = "KOVBENCH_PLAYBACK_RESULTS";

void BM_ViewerPlayback48Rows(benchmark::State &state) {
  if (const char *results = std::getenv(ChildResults)) {
    static PlaybackShell shell;
    shell.resultFile = results;
    shell.fps = int(state.range(0));
    _exit(TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1));
  }
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  const fs::path base = fs::temp_directory_path() / ("kovbench-viewer-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "root" / "languages");
  fs::copy_file(fs::path(KOV_BENCH_ROOT_DIR) / "languages" / "current.txt",
                base / "root" / "languages" / "current.txt");
  const std::string results = (base / "results.txt").string();
  std::map<std::string, double> values;
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("KOVSTUDIO_ROOT", (base / "root").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
      setenv(ChildResults, results.c_str(), 1);
      // The child's own benchmark report would mix with this one's.
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);
      std::string filter = "--benchmark_filter=^BM_ViewerPlayback48Rows/" + std::to_string(state.range(0)) + "/";
      char name[] = "kovbench";
      char *argv[] = {name, filter.data(), nullptr};
      execv("/proc/self/exe", argv);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(results);
    std::string key;
    double value;
    while (in >> key >> value) values[key] = value;
  }
  fs::remove_all(base);
  if (values.empty()) {
    state.SkipWithError("the viewer did not report");
    return;
  }
  for (const auto &[key, value] : values) state.counters[key] = value;
  // Paints of the cached run against a 60 Hz frame; the loops against the
  // clock, the first (pictures still to draw) and the later ones apart.
  const double firstClock = Rows * 1000.0 / state.range(0), laterClock = (Loops - 1) * firstClock;
  const double lateFirst = 100 * (values["cached_first_loop_ms"] - firstClock) / firstClock;
  const double lateLater = 100 * (values["cached_later_loops_ms"] - laterClock) / laterClock;
  benchsupport::reportGoal(state, values["cached_paint_p95_ms"], 16, "ms_paint_p95");
  benchsupport::reportGoal(state, lateFirst, 5, "percent_late_first_loop");
  benchsupport::reportGoal(state, lateLater, 2, "percent_late_later_loops");
  // As many late frames as 2 % of the later loops' steps.
  const double lateFrames = values["cached_late_frames_later_loops"], lateFramesGoal = Rows * (Loops - 1) / 50;
  benchsupport::reportGoal(state, lateFrames, lateFramesGoal, "late_frames_later_loops");
  const int met = (values["cached_paint_p95_ms"] <= 16) + (lateFirst <= 5) + (lateLater <= 2) +
                  (lateFrames <= lateFramesGoal);
  state.counters["met"] = met;
  state.counters["missed"] = 4 - met;
}
BENCHMARK(BM_ViewerPlayback48Rows)->Arg(12)->Arg(24)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
