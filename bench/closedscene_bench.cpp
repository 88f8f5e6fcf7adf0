// A scene closed in the running program: in the drawing room, a level of 4
// drawings of 20,000 strokes (half of them filled loops) exposed down
// column 1 is drawn, played through, and closed as a new scene replaces it;
// after 4 s at rest and the heap's free pages given back, the resident
// memory against the figure before the load (goal: within 32 MiB), with
// what the named caches still keep. Needs an X display.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "appmainshell.h"
#include "benchdrawings.h"
#include "benchsupport.h"
#include "iconcache.h"
#include "layout.h"
#include "programchild.h"
#include "tapplication.h"
#include "tgl.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

using namespace programchild;
using Clock = std::chrono::steady_clock;

constexpr int Drawings = 4, Strokes = 20000;
constexpr double GoalMiB = 32;

double restingMiB() {
  malloc_trim(0);
  return residentMiB();
}

class CloseDriver final : public Driver {
public:
  using Driver::Driver;

  void onTimer(int) override {
    const std::vector<Layout *> &rooms = TAppMainshell::instance()->getRooms();
    switch (m_phase) {
    case Wait:
      if (!ws::isVisible(TWidgetImp::getMainWindow()) || rooms.size() < 3 || !Layout::getCurrent()) return;
      rooms[2]->onClick();  // the drawing room
      next(Before);
      return;
    case Before:
      if (!m_rest.atRest()) return;
      m_values["resident_before_mib"] = restingMiB();
      buildScene();
      next(Drawn);
      return;
    case Drawn:
      if (!m_rest.atRest()) return;
      TAppMainshell::instance()->play();
      next(Played);
      return;
    case Played:
      if (TApplication::instance()->isPlaying() || !m_rest.atRest()) return;
      m_values["resident_loaded_mib"] = restingMiB();
      TApplication::instance()->resetScene();
      next(Closed);
      m_closedAt = Clock::now();
      return;
    case Closed:
      if (Clock::now() - m_closedAt < std::chrono::seconds(4) || !m_rest.atRest()) return;
      m_values["resident_closed_mib"] = restingMiB();
      m_values["kept_triangle_mib"] = tglKeptTriangleBytes() / double(1 << 20);
      m_values["kept_triangle_sets"] = tglKeptTriangleSets();
      m_values["icon_entries"] = IconCache::getEntryCount();
      {
        std::ofstream out(resultFile());
        for (const auto &[key, value] : m_values) out << key << " " << value << "\n";
      }
      _exit(0);
    }
  }

private:
  enum Phase { Wait, Before, Drawn, Played, Closed };

  void next(Phase phase) {
    m_phase = phase;
    m_rest.start();
  }

  static void buildScene() {
    int styles[5];
    TVectorPalette *palette = benchsupport::freshScene(styles);
    TLevelP level(new TLevel());
    for (int i = 1; i <= Drawings; ++i)
      level->setFrame(TFrameId(i), TImageP(manyStrokes(palette, styles, 200 + i, Strokes).getPointer()));
    benchsupport::exposeInColumn1(level);
  }

  Phase m_phase = Wait;
  RestWatch m_rest;
  Clock::time_point m_closedAt;
  std::map<std::string, double> m_values;
};

void BM_ClosedSceneMemory(benchmark::State &state) {
  if (resultFile()) run([](TWidget *shell) -> Driver * { return new CloseDriver(shell); });
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  std::map<std::string, double> values;
  for (auto _ : state) values = runInChild("BM_ClosedSceneMemory/");
  if (values.empty()) {
    state.SkipWithError("the program did not report");
    return;
  }
  for (const auto &[key, value] : values) state.counters[key] = value;
  benchsupport::reportGoal(state, values["resident_closed_mib"] - values["resident_before_mib"], GoalMiB,
                           "mib_kept_after_close");
}
BENCHMARK(BM_ClosedSceneMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
