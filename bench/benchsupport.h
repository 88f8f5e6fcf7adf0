#pragma once
// Starting the toolkit and painting, shared by the benchmarks that run on a
// real X display (run under xvfb-run), and the scene a tool benchmark works on.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "tlevel.h"
#include "tmainshell.h"
#include "tpopup.h"

class TTool;
class TVectorPalette;

namespace benchsupport {

// Reports `figure` against its `goal` (lower is better) in `unit`: the
// counters goal_<unit>, figure_<unit>, met and missed, which scripts/bench
// gathers into its table.
void reportGoal(benchmark::State &state, double figure, double goal, const std::string &unit = "ms");

// Lets widgets make windows; without a display the benchmark is skipped.
bool openToolkit(benchmark::State &state);

// Paints what waits and waits for the X server to have drawn it.
void paintAll();

// A plain top-level window for the widgets under test.
class Holder final : public TPopup {
public:
  explicit Holder(const std::string &name = "benchHolder") : TPopup(nullptr, name, true, false, false) {
    m_isMenu = false;
  }
};

// A main shell whose start-up stops before the message loop: the benchmark
// pumps what it needs.
class Shell : public TMainshell {
public:
  using TMainshell::TMainshell;
  std::string getEnvPrefix() override { return "KovBench"; }
  bool beforeShow() override { return false; }
};

// Sends what waits to the X server and runs the messages that came back.
void pump();

// Opens the display with a bare root and settings folder `folder` under the
// temporary folder, makes the shell and starts it, its window shown. The
// shell is kept to the end of the process: its windows go with the display.
bool startShell(const std::string &folder, const std::function<Shell *()> &makeShell);

// A fresh current scene with an empty undo list and the five drawing
// styles (styles) on its palette, which it returns.
TVectorPalette *freshScene(int styles[5]);

// Exposes every frame of the level down column 1 from row 0, the first
// cell current.
void exposeInColumn1(const TLevelP &level);

// A fresh scene whose current cell holds a drawing of `strokes` strokes in
// five styles, the one at `style` (0 to 4) current, and the tool `id`
// current.
TTool *toolOnDrawing(const char *id, int strokes, int style);

// reportGoal for the mean time of one iteration, from the total over all
// iterations.
void reportMeanGoal(benchmark::State &state, double goalMs, double totalMs, const std::string &unit = "ms");

// Timed steps against a goal, one a benchmark iteration: reportMeanGoal
// with the worst step ("worst_ms") beside.
class GoalTimer {
public:
  void start();
  void stop();
  void report(benchmark::State &state, double goalMs) const;

private:
  double m_total = 0, m_worst = 0;
  double m_start = 0;
};

}  // namespace benchsupport
