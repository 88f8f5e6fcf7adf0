// The exposure-sheet pane on a real X display (run under Xvfb): one scroll
// step down or right of a full pane, from the bar's action to the painted
// areas, on a sheet of 200 columns x 5 000 rows and on one a tenth the size;
// and the cell area alone (a scroll step, a full repaint) on such sheets
// mixing level, child and sound columns (a 10-minute track) with keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cmath>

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
#include "xshviewer.h"

namespace {

using benchsupport::Holder;
using benchsupport::openToolkit;
using benchsupport::paintAll;

// A sheet of `columns` level columns, each exposing a level over `rows` rows.
void buildSheet(int columns, int rows) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TXsheet *sheet = getCurrentXsheet();
  sheet->clear();
  TXshLevel *level = app->getScene().getLevelSet()->createLevelNamed(L"bench", TLevelP(new TLevel()));
  for (int c = 0; c < columns; ++c) {
    sheet->insertEmptyColumn(c);
    sheet->setCell(0, c, TXshCell(TXshLevelP(level), TFrameId(1)));
    sheet->setCell(rows - 1, c, TXshCell(TXshLevelP(level), TFrameId(1)));
  }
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

enum class Step { Down, Right };

void scrollStep(benchmark::State &state, Step step, int columns, int rows) {
  if (!openToolkit(state)) return;
  buildSheet(columns, rows);
  auto *holder = new Holder;
  TXshViewer *pane = showPane(holder);
  TXshScrollManager *manager = pane->getScrollManager();
  // Start where both sheets fill the pane with columns and rows.
  TPoint start(-TXshCellViewer::columnWidth * 2, TXshCellViewer::rowHeight * 200);
  manager->scrollTo(start);
  paintAll();
  TRaster32P icon = getCurrentXsheet()->getColumnIcon(columns / 2);
  int k = 0;
  for (auto _ : state) {
    ++k;
    TPoint p = step == Step::Down ? TPoint(start.x, start.y + (k % 2) * 13) : TPoint(start.x - (k % 2) * 20, start.y);
    manager->scrollTo(p);
    paintAll();
  }
  // The headers read the columns' icons; repaints render none again.
  state.counters["iconRenders"] = getCurrentXsheet()->getColumnIcon(columns / 2) == icon ? 0 : 1;
  delete holder;
  paintAll();
}

// Every tenth column from the fourth a child sheet, from the eighth a sound
// column sharing one track of `seconds`; the level columns hold a run of
// cells changing every 6 rows and a key every 24 rows with eases.
void buildMixedSheet(int columns, int rows, int seconds) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TXsheet *sheet = getCurrentXsheet();
  sheet->clear();
  TXshLevelP level(app->getScene().getLevelSet()->createLevelNamed(L"bench", TLevelP(new TLevel())));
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
  TUndoManager::manager()->reset();
}

enum class CellWork { Scroll, Repaint };

void cellArea(benchmark::State &state, CellWork work, int columns, int rows, int seconds) {
  if (!openToolkit(state)) return;
  buildMixedSheet(columns, rows, seconds);
  auto *holder = new Holder;
  TXshViewer *pane = showPane(holder);
  TXshScrollManager *manager = pane->getScrollManager();
  TXshCellViewer22 *cells = pane->getCellArea();
  // A selection across the view, so borders and the grip are painted too.
  cells->getCellSelection().selectCells(205, 3, 230, 8);
  TPoint start(-TXshCellViewer::columnWidth * 2, TXshCellViewer::rowHeight * 200);
  manager->scrollTo(start);
  paintAll();
  int k = 0;
  double totalMs = 0;
  for (auto _ : state) {
    ++k;
    auto t0 = std::chrono::steady_clock::now();
    if (work == CellWork::Scroll)
      manager->scrollTo(TPoint(start.x, start.y + (k % 2) * 13));
    else
      cells->invalidate();
    paintAll();
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  if (work == CellWork::Scroll)
    benchsupport::reportGoal(state, totalMs / double(std::max<int64_t>(1, state.iterations())), 8);
  delete holder;
  paintAll();
}

void BM_XshCellsScrollFull(benchmark::State &s) { cellArea(s, CellWork::Scroll, 200, 5000, 600); }
void BM_XshCellsScrollTenth(benchmark::State &s) { cellArea(s, CellWork::Scroll, 20, 500, 60); }
void BM_XshCellsRepaintFull(benchmark::State &s) { cellArea(s, CellWork::Repaint, 200, 5000, 600); }
void BM_XshCellsRepaintTenth(benchmark::State &s) { cellArea(s, CellWork::Repaint, 20, 500, 60); }
BENCHMARK(BM_XshCellsScrollFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshCellsScrollTenth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshCellsRepaintFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshCellsRepaintTenth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_XshScrollDownFull(benchmark::State &s) { scrollStep(s, Step::Down, 200, 5000); }
void BM_XshScrollDownTenth(benchmark::State &s) { scrollStep(s, Step::Down, 20, 500); }
void BM_XshScrollRightFull(benchmark::State &s) { scrollStep(s, Step::Right, 200, 5000); }
void BM_XshScrollRightTenth(benchmark::State &s) { scrollStep(s, Step::Right, 20, 500); }
BENCHMARK(BM_XshScrollDownFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshScrollDownTenth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshScrollRightFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshScrollRightTenth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
