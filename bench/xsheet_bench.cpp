// The exposure-sheet pane on a real X display (run under Xvfb), on a sheet
// of 200 columns x 5 000 rows mixing level, child and sound columns (a
// 10-minute track) with keys, and on one a tenth the size kept as a child
// sheet of the big one: each iteration times the same work on both, so the
// ratio big / small comes from one run. The work: one scroll step down or
// right of a full pane, from the scroll manager's call to the painted areas,
// and a full repaint of the cell area.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <vector>

#include "benchsupport.h"
#include "levelset.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "tundo.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "txshsoundcolumn.h"
#include "xshcellarea.h"
#include "xshcellviewer.h"
#include "xshcolumnarea.h"
#include "xshrowarea.h"
#include "xshviewer.h"

namespace {

using benchsupport::Holder;
using benchsupport::openToolkit;
using benchsupport::paintAll;

// The column holding the small sheet.
constexpr int SmallSheetColumn = 3;

// Every tenth column from the fourth a child sheet, from the eighth a sound
// column sharing one track of `seconds`; the level columns hold a run of
// cells changing every 6 rows and a key every 24 rows with eases.
void fillMixedSheet(TXsheet *sheet, const TXshLevelP &level, int columns, int rows, int seconds) {
  sheet->clear();
  const TSoundTrackFormat &format = TXshSoundColumn::getSoundFormat();
  TSoundTrackP track = TSoundTrack::create(format, seconds * format.m_sampleRate);
  for (int i = 0; i < track->getSampleCount(); ++i)
    track->setSample(i, 0, int(20000 * std::sin(i * 0.05) * std::sin(i * 0.00003)));
  for (int c = 0; c < columns; ++c) {
    if (c % 10 == 3) {
      sheet->insertChildColumn(c);
      TXshChildColumn *child = sheet->getColumn(c)->getChildColumn();
      child->getXsheet()->setCell(rows - 1, 0, TXshCell(level, TFrameId(1)));
      continue;
    }
    if (c % 10 == 7) {
      auto *sound = new TXshSoundColumn();
      sheet->insertColumn(c, sound);
      sound->setSoundTrack(0, track, 0.4);
      continue;
    }
    sheet->insertEmptyColumn(c);
    for (int r = 0; r < rows; ++r) sheet->setCell(r, c, TXshCell(level, TFrameId(1 + r / 6)));
    TPegbar *pegbar = sheet->getPegbar(TPegbarId::getColumnId(c));
    for (int k = 0; k < rows; k += 24) {
      PegbarKeyframe key;
      key.m_values[PegbarKeyframe::X] = k;
      key.m_easeIn = key.m_easeOut = 3;
      pegbar->setKeyframe(k, key);
    }
  }
}

// The big sheet as the scene's sheet, the small one as the child sheet of
// its column SmallSheetColumn.
void buildSheets() {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TSceneModel &scene = app->getScene();
  TXshLevelP level(scene.getLevelSet()->createLevelNamed(L"bench", TLevelP(new TLevel())));
  fillMixedSheet(getCurrentXsheet(), level, 200, 5000, 600);
  scene.openChild(SmallSheetColumn);
  fillMixedSheet(getCurrentXsheet(), level, 20, 500, 60);
  scene.closeChild();
  TUndoManager::manager()->reset();
}

// A full pane in a shown window, painted once.
TXshViewer *showPane(Holder *holder) {
  holder->setPlacement(TRect(0, 0, 1199, 949));
  auto *pane = new TXshViewer(holder, "P_XshView", 0);
  pane->setPlacement(TRect(0, 0, 1199, 949));
  holder->popup(TPoint(0, 0));
  pane->configureNotify(pane->getSize());
  pane->activate();
  paintAll();
  return pane;
}

// Shows the small sheet or the big one in the pane, painted (untimed).
void showSheet(TXshViewer *pane, bool small) {
  TSceneModel &scene = TApplication::instance()->getScene();
  if (small && scene.getChildDepth() == 0) scene.openChild(SmallSheetColumn);
  if (!small && scene.getChildDepth() > 0) scene.closeChild();
  pane->getColumnArea()->invalidate();
  pane->getRowArea()->invalidate();
  pane->getCellArea()->invalidate();
  pane->getScrollManager()->updateScrollbars();
  paintAll();
}

double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

enum class Work { Down, Right, Repaint };

// Steps timed on each sheet in an iteration, between two switches.
constexpr int Steps = 8;

// Times `work` on the big and the small sheet in every iteration; the
// iteration's time is the big sheet's. The ratio is the median of the
// iterations' ratios, so a burst of load on the machine moves it little.
void pairWork(benchmark::State &state, Work work) {
  if (!openToolkit(state)) return;
  buildSheets();
  auto *holder = new Holder;
  TXshViewer *pane = showPane(holder);
  TXshScrollManager *manager = pane->getScrollManager();
  TXshCellViewer22 *cells = pane->getCellArea();
  // Where both sheets fill the pane with columns and rows, with a selection
  // across the view, so borders and the grip are painted too.
  const TPoint start(-TXshCellViewer::columnWidth * 2, TXshCellViewer::rowHeight * 200);
  manager->scrollTo(start);
  cells->getCellSelection().selectCells(205, 3, 230, 8);
  int k = 0;
  double totals[2] = {0, 0};
  std::vector<double> ratios;
  for (auto _ : state) {
    double ms[2] = {0, 0};
    for (bool small : {false, true}) {
      showSheet(pane, small);
      for (int i = 0; i < Steps; ++i) {
        ++k;
        double t0 = nowMs();
        if (work == Work::Down)
          manager->scrollTo(TPoint(start.x, start.y + (k % 2) * 13));
        else if (work == Work::Right)
          manager->scrollTo(TPoint(start.x - (k % 2) * 20, start.y));
        else
          cells->invalidate();
        paintAll();
        ms[small] += nowMs() - t0;
      }
    }
    state.SetIterationTime(ms[0] / Steps / 1000);
    totals[0] += ms[0], totals[1] += ms[1];
    if (ms[1] > 0) ratios.push_back(ms[0] / ms[1]);
  }
  double big = totals[0] / Steps / double(std::max<int64_t>(1, state.iterations()));
  double small = totals[1] / Steps / double(std::max<int64_t>(1, state.iterations()));
  std::sort(ratios.begin(), ratios.end());
  double ratio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["small_ms"] = small;
  if (work == Work::Repaint) {
    state.counters["ratio"] = ratio;
  } else {
    benchsupport::reportGoal(state, ratio, 1.2, "ratio");
    benchsupport::reportGoal(state, big, 8);
    state.counters["met"] = big <= 8 && ratio <= 1.2 ? 1 : 0;
    state.counters["missed"] = 1 - state.counters["met"];
  }
  TApplication::instance()->getScene().closeChild();
  delete holder;
  paintAll();
}

void BM_XshScrollDown(benchmark::State &s) { pairWork(s, Work::Down); }
void BM_XshScrollRight(benchmark::State &s) { pairWork(s, Work::Right); }
void BM_XshCellsRepaint(benchmark::State &s) { pairWork(s, Work::Repaint); }
BENCHMARK(BM_XshScrollDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshScrollRight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshCellsRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
