// The effect parameter view on a real X display (run under Xvfb): setting
// an effect of 30 number parameters until its rows are painted, and one
// drag step of a value box (report, parameter, observers, repaint).
#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "tdoubleparam.h"
#include "tfx.h"
#include "tfxparamview.h"
#include "tparamwidgets.h"

namespace {

using namespace benchsupport;

class ThirtyNumbersFx final : public TFx {
public:
  ThirtyNumbersFx() {
    for (int i = 0; i < 30; ++i) {
      TDoubleParamP p(new TDoubleParam(i));
      p->setValueRange(0, 1000);
      addParam("n" + std::to_string(i), p);
    }
  }
};
const TFxDeclarationT<ThirtyNumbersFx> thirtyNumbersFx("benchThirtyNumbersFx", true);

// A view tall enough to show every row.
TFxParamView *makeView(Holder *holder) {
  holder->setPlacement(TRect(0, 0, 419, 999));
  auto *view = new TFxParamView(holder, "benchFxParamView");
  view->setPlacement(TRect(0, 0, 419, 999));
  holder->popup(TPoint(0, 0));
  paintAll();
  return view;
}

void BM_FxParamViewSetFx30ParamsToPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  auto *holder = new Holder("benchFxHolder");
  TFxParamView *view = makeView(holder);
  TFxP fx(TFx::create("benchThirtyNumbersFx"));
  for (auto _ : state) {
    view->setFx(fx.getPointer());
    paintAll();
    state.PauseTiming();
    view->setFx(nullptr);
    paintAll();
    state.ResumeTiming();
  }
  state.counters["rows"] = 30;
  delete holder;
  paintAll();
}
BENCHMARK(BM_FxParamViewSetFx30ParamsToPaint)->Unit(benchmark::kMillisecond);

void BM_FxParamViewValueBoxDragStep(benchmark::State &state) {
  if (!openToolkit(state)) return;
  auto *holder = new Holder("benchFxHolder");
  TFxParamView *view = makeView(holder);
  TFxP fx(TFx::create("benchThirtyNumbersFx"));
  view->setFx(fx.getPointer());
  paintAll();
  TValueField2 *box = dynamic_cast<DoubleParamWidget *>(view->getRow(0))->getField();
  box->leftButtonDown(TMouseEvent(TPoint(10, 10), 255, 1));
  int x = 10;
  for (auto _ : state) {
    x = x == 10 ? 11 : 10;
    box->leftButtonDrag(TMouseEvent(TPoint(x, 10), 255, 1));
    paintAll();
  }
  box->leftButtonUp(TMouseEvent(TPoint(x, 10), 255, 0));
  delete holder;
  paintAll();
}
BENCHMARK(BM_FxParamViewValueBoxDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
