// The exposure-sheet pane on a real X display (run under Xvfb): one scroll
// step down or right of a full pane, from the bar's action to the painted
// areas, on a sheet of 200 columns x 5 000 rows and on one a tenth the size.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include "levelset.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tpopup.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "twidgetimp.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "wswindow.h"
#include "xshcellviewer.h"
#include "xshviewer.h"

namespace {

bool openToolkit(benchmark::State &state) {
  if (ws::registerWindowProcedure(TWidgetImp::windowProcedure)) return true;
  state.SkipWithError("no X display");
  return false;
}

void paintAll() {
  TWidget::processAllPendingMessages();
  XSync(ws::display(), False);
}

class Holder final : public TPopup {
public:
  Holder() : TPopup(nullptr, "benchHolder", true, false, false) { m_isMenu = false; }
};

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

enum class Step { Down, Right };

void scrollStep(benchmark::State &state, Step step, int columns, int rows) {
  if (!openToolkit(state)) return;
  buildSheet(columns, rows);
  auto *holder = new Holder;
  holder->setPlacement(TRect(0, 0, 1199, 949));
  auto *pane = new TXshViewer(holder, "P_XshView", 0);
  pane->setPlacement(TRect(0, 0, 1199, 949));
  holder->popup(TPoint(0, 0));
  pane->configureNotify(pane->getSize());
  pane->activate();
  paintAll();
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

void BM_XshScrollDownFull(benchmark::State &s) { scrollStep(s, Step::Down, 200, 5000); }
void BM_XshScrollDownTenth(benchmark::State &s) { scrollStep(s, Step::Down, 20, 500); }
void BM_XshScrollRightFull(benchmark::State &s) { scrollStep(s, Step::Right, 200, 5000); }
void BM_XshScrollRightTenth(benchmark::State &s) { scrollStep(s, Step::Right, 20, 500); }
BENCHMARK(BM_XshScrollDownFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshScrollDownTenth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshScrollRightFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XshScrollRightTenth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
