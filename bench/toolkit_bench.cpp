// Toolkit widgets on a real X display (run under Xvfb): a long popup menu
// from popup to its first paint, and one scroll step of a view holding many
// son windows.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include "tpopup.h"
#include "tpopupmenu.h"
#include "tscrollview.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

bool openToolkit(benchmark::State &state) {
  if (ws::registerWindowProcedure(TWidgetImp::windowProcedure)) return true;
  state.SkipWithError("no X display");
  return false;
}

// Paints what waits and waits for the X server to have drawn it.
void paintAll() {
  TWidget::processAllPendingMessages();
  XSync(ws::display(), False);
}

TPopupMenu *fortyEntryMenu() {
  auto *menu = new TPopupMenu(nullptr, "benchMenu");
  for (int i = 1; i <= 40; ++i) new TPopupMenuItem(menu, "MI_BenchEntry" + std::to_string(i));
  return menu;
}

// A new menu: its windows are made by the first popup.
void BM_PopupMenu40FirstPopupToPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    TPopupMenu *menu = fortyEntryMenu();
    paintAll();
    state.ResumeTiming();
    menu->popup(TPoint(300, 100), 0);
    paintAll();
    state.PauseTiming();
    delete menu;
    paintAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PopupMenu40FirstPopupToPaint)->Unit(benchmark::kMillisecond);

// A menu opened again (its windows exist, as for every menu-bar menu after
// its first opening).
void BM_PopupMenu40ReopenToPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  TPopupMenu *menu = fortyEntryMenu();
  menu->popup(TPoint(300, 100), 0);
  menu->close();
  paintAll();
  for (auto _ : state) {
    menu->popup(TPoint(300, 100), 0);
    paintAll();
    state.PauseTiming();
    menu->close();
    paintAll();
    state.ResumeTiming();
  }
  delete menu;
}
BENCHMARK(BM_PopupMenu40ReopenToPaint)->Unit(benchmark::kMillisecond);

class Holder final : public TPopup {
public:
  Holder() : TPopup(nullptr, "benchHolder", true, false, false) { m_isMenu = false; }
};

// One scroll step of a view whose 500 sons have windows: the call alone
// (Call), flushed to the server (Flushed), or waited for until the server
// moved them (Synced).
enum class Wait { Call, Flushed, Synced };
void scrollStep(benchmark::State &state, Wait wait) {
  if (!openToolkit(state)) return;
  auto *holder = new Holder;
  holder->setPlacement(TRect(0, 0, 799, 599));
  auto *view = new TScrollView(holder, "view");
  view->setPlacement(TRect(0, 0, 799, 599));
  for (int i = 0; i < 500; ++i) {
    auto *son = new TWidget(view, "son");
    int x = (i % 20) * 40, y = (i / 20) * 30;
    son->setPlacement(TRect(x, y, x + 35, y + 25));
  }
  holder->popup(TPoint(0, 0));
  paintAll();
  int step = 0;
  for (auto _ : state) {
    view->doScrollTo(0, (++step % 2) ? 3 : 0);
    if (wait == Wait::Synced)
      XSync(ws::display(), False);
    else if (wait == Wait::Flushed)
      XFlush(ws::display());
    state.PauseTiming();
    paintAll();
    state.ResumeTiming();
  }
  delete holder;
  paintAll();
}

void BM_ScrollStep500SonsCall(benchmark::State &state) { scrollStep(state, Wait::Call); }
void BM_ScrollStep500SonsFlushed(benchmark::State &state) { scrollStep(state, Wait::Flushed); }
void BM_ScrollStep500SonsSynced(benchmark::State &state) { scrollStep(state, Wait::Synced); }
BENCHMARK(BM_ScrollStep500SonsCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep500SonsFlushed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep500SonsSynced)->Unit(benchmark::kMillisecond);

}  // namespace
