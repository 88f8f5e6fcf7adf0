// A pen stroke that makes its drawing, in a sheet of many cells: the
// release into the empty row below the main level's last cell (the drawing
// made, the stroke added, the undo record), its undo and its redo, each in
// the CPU time of the thread. The sheet: twenty level columns of 5,000 rows
// (100,000 cells) or 600 rows (12,000 cells), each column its own level of
// drawings held two rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "benchsupport.h"
#include "levelset.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tmouseevent.h"
#include "tscenemodel.h"
#include "ttool.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"

namespace {

constexpr int kColumns = 20;

// The sheet of `cells` cells, the layout rebuilt, the pen current on the
// empty row below column 1's last cell. Returns that row.
int sheetOf(int cells, TTool *&pen) {
  int styles[5];
  benchsupport::freshScene(styles);
  TApplication *app = TApplication::instance();
  TSceneModel &scene = app->getScene();
  TXsheet *sheet = app->getXsheet();
  const int rows = cells / kColumns;
  for (int k = 0; k < kColumns; ++k) {
    TLevelP level(new TLevel());
    for (int f = 1; f <= rows / 2; ++f) level->setFrame(TFrameId(f), TImageP(new TVectorImage()));
    TXshLevelP xl(scene.getLevelSet()->createLevelNamed(L"bench" + std::to_wstring(k), level));
    // Column 1 is the main level's; the others go after the fixed three.
    const int column = k == 0 ? 1 : k + 2;
    for (int r = 0; r < rows; ++r) sheet->setCell(r, column, TXshCell(xl, TFrameId(r / 2 + 1)));
  }
  scene.adoptMainLevel();
  scene.updateLayout();
  app->setCurrentCell(rows, 1);
  app->updateCurrentImage();
  app->setCurrentStyleIndex(styles[1]);
  TToolManager::instance()->setCurrentTool("T_Pen");
  pen = TToolManager::instance()->getCurrentTool();
  return rows;
}

void stroke(TTool *pen, int iteration) {
  TMouseEvent e(TPoint(0, 0), 200, 0);
  auto at = [&](int i) { return TPointD(-100 + i * 5.0, 20 * std::sin(i * 0.4 + iteration)); };
  pen->leftButtonDown(at(0), e);
  for (int i = 1; i < 40; ++i) pen->leftButtonDrag(at(i), e);
  pen->leftButtonUp(at(39), e);
}

enum Step { Release, Undo, Redo };

// CPU time of the calling thread, which the load of a shared machine
// changes little, and the wall time beside it.
class StepTimer {
public:
  void start() {
    m_cpu0 = cpuMs();
    m_wall0 = std::chrono::steady_clock::now();
  }
  void stop() {
    const double ms = cpuMs() - m_cpu0;
    m_total += ms;
    m_worst = std::max(m_worst, ms);
    m_wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_wall0).count();
  }
  void report(benchmark::State &state, double goalMs) const {
    benchsupport::reportMeanGoal(state, goalMs, m_total);
    state.counters["worst_ms"] = m_worst;
    state.counters["wall_ms"] = state.iterations() ? m_wall / double(state.iterations()) : 0;
  }

private:
  static double cpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
  double m_cpu0 = 0, m_total = 0, m_worst = 0, m_wall = 0;
  std::chrono::steady_clock::time_point m_wall0;
};

void run(benchmark::State &state, Step step) {
  TTool *pen = nullptr;
  const int row = sheetOf(int(state.range(0)), pen);
  TApplication *app = TApplication::instance();
  TUndoManager *undo = TUndoManager::manager();
  StepTimer timer;
  int n = 0;
  for (auto _ : state) {
    app->setCurrentCell(row, 1);
    app->updateCurrentImage();
    if (step == Release) timer.start();
    stroke(pen, n++);
    if (step == Release) timer.stop();
    if (step == Undo) timer.start();
    undo->undo();
    if (step == Undo) timer.stop();
    if (step == Redo) {
      timer.start();
      undo->redo();
      timer.stop();
      undo->undo();
    }
    if (!app->getXsheet()->getCell(row, 1).isEmpty()) state.SkipWithError("the undo left the made cell");
  }
  state.counters["cells"] = double(state.range(0));
  timer.report(state, 8);
}

void BM_NewDrawingStroke(benchmark::State &state) { run(state, Release); }
void BM_NewDrawingUndo(benchmark::State &state) { run(state, Undo); }
void BM_NewDrawingRedo(benchmark::State &state) { run(state, Redo); }

}  // namespace

BENCHMARK(BM_NewDrawingStroke)->Arg(12000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_NewDrawingUndo)->Arg(12000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_NewDrawingRedo)->Arg(12000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(30);
