// Room switches in the running program's main window (its bundled rooms,
// three of them with a viewer), the scene a level of 30 drawings of 300
// strokes exposed down column 1: each room shown once, then 24 switches
// round the rooms as the digit keys make them. Reported: the processor
// time of the whole process (the renderer's threads too) from a switch
// until the process is at rest again, idle time taken off, against 60 ms;
// the resident memory at rest in each room (the first has no viewer); and
// how many contexts' edge programs are kept. Needs an X display.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "appmainshell.h"
#include "benchdrawings.h"
#include "benchsupport.h"
#include "layout.h"
#include "programchild.h"
#include "tgledgecoverage.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

using namespace programchild;
using Clock = std::chrono::steady_clock;

constexpr int Drawings = 30, Strokes = 300, Switches = 24;
constexpr double GoalMs = 60;

// The scene, a round of the rooms, an idle second, the switches.
class SwitchDriver final : public Driver {
public:
  using Driver::Driver;

  void onTimer(int) override {
    const std::vector<Layout *> &rooms = TAppMainshell::instance()->getRooms();
    switch (m_phase) {
    case Wait:
      if (!ws::isVisible(TWidgetImp::getMainWindow()) || rooms.empty() || !Layout::getCurrent()) return;
      buildScene();
      m_phase = Round;
      startSwitch(rooms, 0);
      return;
    case Round:
      if (!m_rest.atRest()) return;
      if (m_switch + 1 < int(rooms.size())) {
        startSwitch(rooms, m_switch + 1);
        return;
      }
      m_phase = Idle;
      m_idleStart = Clock::now();
      m_idleCpu = processorMs();
      return;
    case Idle: {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_idleStart).count();
      if (ms < 1000) return;
      m_idlePerMs = (processorMs() - m_idleCpu) / ms;
      m_phase = Measure;
      startSwitch(rooms, 0);
      return;
    }
    case Measure:
      if (!m_rest.atRest()) return;
      m_cpu.push_back(m_rest.busyProcessorMs() - m_idlePerMs * m_rest.busyMs());
      m_resident[m_switch] = residentMiB();
      if (int(m_cpu.size()) < Switches) {
        startSwitch(rooms, (m_switch + 1) % int(rooms.size()));
        return;
      }
      write();
      _exit(0);
    }
  }

private:
  static void buildScene() {
    int styles[5];
    TVectorPalette *palette = benchsupport::freshScene(styles);
    TLevelP level(new TLevel());
    for (int i = 1; i <= Drawings; ++i)
      level->setFrame(TFrameId(i), TImageP(manyStrokes(palette, styles, 100 + i, Strokes).getPointer()));
    benchsupport::exposeInColumn1(level);
  }

  void startSwitch(const std::vector<Layout *> &rooms, int index) {
    m_switch = index;
    m_rest.start();
    rooms[std::size_t(index)]->onClick();
  }

  void write() {
    std::vector<double> sorted = m_cpu;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : m_cpu) sum += v;
    std::ofstream out(resultFile());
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
  RestWatch m_rest;
  Clock::time_point m_idleStart;
  double m_idleCpu = 0, m_idlePerMs = 0;
  std::map<int, double> m_resident;  // at rest in each room, at its last switch
  std::vector<double> m_cpu;
};

void BM_RoomSwitch30Drawings(benchmark::State &state) {
  if (resultFile()) run([](TWidget *shell) -> Driver * { return new SwitchDriver(shell); });
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  std::map<std::string, double> values;
  for (auto _ : state) values = runInChild("BM_RoomSwitch30Drawings/");
  if (values.empty()) {
    state.SkipWithError("the program did not report");
    return;
  }
  for (const auto &[key, value] : values) state.counters[key] = value;
  benchsupport::reportGoal(state, values["cpu_median_ms"], GoalMs, "ms_cpu_per_switch");
}
BENCHMARK(BM_RoomSwitch30Drawings)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
