// Toolkit widgets on a real X display (run under Xvfb): a long popup menu
// from popup to its first paint, one scroll step of a view holding many
// son windows, and the controls with much content: a key typed in a long
// text field, a large open tree and a full item browser, each to its paint.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include "benchsupport.h"
#include "titembrowser.h"
#include "tpopup.h"
#include "tpopupmenu.h"
#include "tscrollview.h"
#include "ttextfield.h"
#include "ttreeview.h"
#include "wswindow.h"

namespace {

using namespace benchsupport;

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

// One character typed at the end of a 2 000-character field, to its paint.
void BM_TextFieldKeyAtEndOf2000(benchmark::State &state) {
  if (!openToolkit(state)) return;
  auto *holder = new Holder;
  holder->setPlacement(TRect(0, 0, 399, 59));
  auto *field = new TTextField(holder, "field");
  field->setPlacement(TRect(10, 20, 309, 39));
  holder->popup(TPoint(0, 0));
  std::wstring text;
  for (int i = 0; i < 2000; ++i) text.push_back(wchar_t(L'a' + i % 26));
  field->setText(text);
  TWidget::setFocusOwner(field);
  for (int i = 0; i < 2000; ++i) field->keyDown(19, 0, TPoint());
  paintAll();
  for (auto _ : state) {
    field->keyDown('x', 0, TPoint());
    paintAll();
    state.PauseTiming();
    field->keyDown(8, 0, TPoint());
    paintAll();
    state.ResumeTiming();
  }
  delete holder;
  paintAll();
}
BENCHMARK(BM_TextFieldKeyAtEndOf2000)->Unit(benchmark::kMillisecond);

// 5 000 open rows (50 open nodes of 99 sons) rebuilt and painted.
void BM_TreeView5000OpenRowsRebuildAndPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  auto *holder = new Holder;
  holder->setPlacement(TRect(0, 0, 399, 599));
  auto *tree = new TTreeView(holder, "tree");
  tree->setPlacement(TRect(0, 0, 399, 599));
  for (int i = 0; i < 50; ++i) {
    auto *node = new TTreeViewItem(tree);
    for (int k = 0; k < 99; ++k) (new TTreeViewItem(node))->setIsLeaf(true);
    node->open();
  }
  holder->popup(TPoint(0, 0));
  paintAll();
  for (auto _ : state) {
    tree->onItemChange();
    tree->invalidate();
    paintAll();
  }
  state.counters["rows"] = double(tree->getRows().size());
  delete holder;
  paintAll();
}
BENCHMARK(BM_TreeView5000OpenRowsRebuildAndPaint)->Unit(benchmark::kMillisecond);

class ThousandItems final : public TItemBrowser {
public:
  explicit ThousandItems(TWidget *parent) : TItemBrowser(parent, "items") {}
  int getItemCount() override { return 1000; }
  void drawItem(TWidget *target, const TRect &rect, int index, bool) override {
    target->setColor(index % 2 ? TWidget::White : TWidget::Black);
    target->fillRect(rect);
  }
};

// 1 000 items of 32 x 32 laid out and painted.
void BM_ItemBrowser1000LayoutAndPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  auto *holder = new Holder;
  holder->setPlacement(TRect(0, 0, 399, 599));
  auto *browser = new ThousandItems(holder);
  browser->setPlacement(TRect(0, 0, 399, 599));
  holder->popup(TPoint(0, 0));
  paintAll();
  for (auto _ : state) {
    browser->update();
    paintAll();
  }
  delete holder;
  paintAll();
}
BENCHMARK(BM_ItemBrowser1000LayoutAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
