// Room switches in the running program's main window (its bundled rooms,
// three of them with a viewer), the scene a level of 30 drawings of 300
// strokes exposed down column 1: each room shown once, then 24 switches
// round the rooms as the digit keys make them. Reported: the processor
// time of the whole process (the renderer's threads too) from a switch
// until the process is at rest again, idle time taken off, against 60 ms;
// the resident memory at rest in each room (the fourth has no viewer); and
// how many contexts' edge programs are kept. Needs an X display.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "appmainshell.h"
#include "benchdrawings.h"
#include "benchsupport.h"
#include "layout.h"
#include "tgledgecoverage.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Drawings = 30, Strokes = 300, Switches = 24;
constexpr double GoalMs = 60;

double processorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double sinceMs(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double residentMiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Walks the run on a 15 ms timer of its own (a hidden son of the main
// window): the scene, a round of the rooms, an idle second, the switches.
// A switch is over once the process has used under 2 ms of processor time
// in 150 ms.
class Driver final : public TWidget {
public:
  explicit Driver(TWidget *shell) : TWidget(shell, "roomSwitchDriver") { hide(); }
  std::string resultFile;

  void create() override {
    TWidget::create();
    startTimer(15);
  }

  void onTimer(int) override {
    TAppMainshell *shell = TAppMainshell::instance();
    const std::vector<Layout *> &rooms = shell->getRooms();
    switch (m_phase) {
    case Wait:
      if (!ws::isVisible(TWidgetImp::getMainWindow()) || rooms.empty() || !Layout::getCurrent()) return;
      buildScene();
      m_phase = Round;
      startSwitch(rooms, 0);
      return;
    case Round:
      if (!atRest()) return;
      if (m_switch + 1 < int(rooms.size())) {
        startSwitch(rooms, m_switch + 1);
        return;
      }
      m_phase = Idle;
      m_idleStart = Clock::now();
      m_idleCpu = processorMs();
      return;
    case Idle:
      if (sinceMs(m_idleStart) < 1000) return;
      m_idlePerMs = (processorMs() - m_idleCpu) / sinceMs(m_idleStart);
      m_phase = Measure;
      startSwitch(rooms, 0);
      return;
    case Measure:
      if (!atRest()) return;
      m_cpu.push_back(m_busyCpu - m_idlePerMs * m_busyMs);
      m_resident[m_switch] = residentMiB();
      if (int(m_cpu.size()) < Switches) {
        startSwitch(rooms, (m_switch + 1) % int(rooms.size()));
        return;
      }
      write();
      stopTimer();
      _exit(0);
    }
  }

private:
  void buildScene() {
    int styles[5];
    TVectorPalette *palette = benchsupport::freshScene(styles);
    TLevelP level(new TLevel());
    for (int i = 1; i <= Drawings; ++i)
      level->setFrame(TFrameId(i), TImageP(manyStrokes(palette, styles, 100 + i, Strokes).getPointer()));
    benchsupport::exposeInColumn1(level);
  }

  void startSwitch(const std::vector<Layout *> &rooms, int index) {
    m_switch = index;
    m_switchStart = m_restStart = Clock::now();
    m_switchCpu = m_restCpu = processorMs();
    rooms[std::size_t(index)]->onClick();
  }

  // Rest: under 2 ms of processor time in the last 150 ms. The switch's
  // share is what came before the rest.
  bool atRest() {
    const double now = processorMs();
    if (now - m_restCpu > 2) {
      m_restStart = Clock::now();
      m_restCpu = now;
      return false;
    }
    if (sinceMs(m_restStart) < 150) return false;
    m_busyCpu = m_restCpu - m_switchCpu;
    m_busyMs = std::chrono::duration<double, std::milli>(m_restStart - m_switchStart).count();
    return true;
  }

  void write() {
    std::vector<double> sorted = m_cpu;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : m_cpu) sum += v;
    std::ofstream out(resultFile);
    out << "switches " << m_cpu.size() << "\n";
    out << "cpu_mean_ms " << sum / double(m_cpu.size()) << "\n";
    out << "cpu_median_ms " << sorted[sorted.size() / 2] << "\n";
    out << "cpu_max_ms " << sorted.back() << "\n";
    out << "idle_cpu_per_s_ms " << m_idlePerMs * 1000 << "\n";
    for (const auto &[room, mib] : m_resident) out << "resident_room" << room + 1 << "_mib " << mib << "\n";
    out << "edge_programs_kept " << tglEdgeCoveragePrograms() << "\n";
  }

  enum Phase { Wait, Round, Idle, Measure };
  Phase m_phase = Wait;
  int m_switch = 0;
  Clock::time_point m_switchStart, m_restStart, m_idleStart;
  double m_switchCpu = 0, m_restCpu = 0, m_busyCpu = 0, m_busyMs = 0, m_idleCpu = 0, m_idlePerMs = 0;
  std::map<int, double> m_resident;  // at rest in each room, at its last switch
  std::vector<double> m_cpu;
};

// The program runs in a fresh kovbench running only this benchmark: the
// main window and its rooms are made once in a process.
constexpr const char *ChildResults = "KOVBENCH_ROOMSWITCH_RESULTS";

void BM_RoomSwitch30Drawings(benchmark::State &state) {
  if (const char *results = std::getenv(ChildResults)) {
    static TAppMainshell shell;
    static Driver driver(&shell);
    driver.resultFile = results;
    static char emptyCommandLine[] = "";
    _exit(TWidgetImp::QeskWinMain(nullptr, nullptr, emptyCommandLine, 1));
  }
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  const fs::path base = fs::temp_directory_path() / ("kovbench-rooms-" + std::to_string(getpid()));
  fs::remove_all(base);
  const fs::path source(KOV_BENCH_ROOT_DIR);
  for (const char *folder : {"languages", "layouts", "env", "work", "output", "doc"})
    fs::create_directories(base / "root" / folder);
  fs::copy_file(source / "languages" / "current.txt", base / "root" / "languages" / "current.txt");
  for (const auto &entry : fs::directory_iterator(source / "layouts"))
    fs::copy_file(entry.path(), base / "root" / "layouts" / entry.path().filename());
  const std::string results = (base / "results.txt").string();
  std::map<std::string, double> values;
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("KOVSTUDIO_ROOT", (base / "root").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
      setenv(ChildResults, results.c_str(), 1);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);
      std::string filter = "--benchmark_filter=^BM_RoomSwitch30Drawings/";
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
    state.SkipWithError("the program did not report");
    return;
  }
  for (const auto &[key, value] : values) state.counters[key] = value;
  benchsupport::reportGoal(state, values["cpu_median_ms"], GoalMs, "ms_cpu_per_switch");
}
BENCHMARK(BM_RoomSwitch30Drawings)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
