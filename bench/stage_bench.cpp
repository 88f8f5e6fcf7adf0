// Building the stage of one row and painting it: ten columns, each a
// drawing of 1,000 or 20,000 strokes (half of them filled closed loops),
// offscreen at 640 x 480 (the larger drawings zoomed out to fit).
#include <benchmark/benchmark.h>

#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "benchdrawings.h"
#include "onionskinmask.h"
#include "stage.h"
#include "stagepainter.h"
#include "tgl.h"
#include "tlevel.h"
#include "tofflinegl.h"
#include "tpegbar.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"

namespace {


// Ten columns, each with its own drawing of `strokes` strokes at row 0,
// slightly offset.
struct TenColumns {
  TVectorPaletteP palette = new TVectorPalette();
  TXsheetP sheet = new TXsheet();
  std::list<TXshLevelP> levels;
  double zoom;  // the drawings' 640 x 480 units fill the buffer

  explicit TenColumns(int strokes) : zoom(1 / std::sqrt(strokes / 1000.0)) {
    int styles[5];
    addFiveStyles(palette.getPointer(), styles);
    for (int c = 0; c < 10; ++c) {
      TLevelP level = new TLevel();
      level->setFrame(TFrameId(1), manyStrokes(palette.getPointer(), styles, 7 + c, strokes));
      levels.push_back(new TXshLevel(L"L" + std::to_wstring(c), level));
      sheet->setCell(0, c, TXshCell(levels.back(), TFrameId(1)));
      PegbarKeyframe k;
      k.m_values[PegbarKeyframe::X] = 3 * c;
      k.m_values[PegbarKeyframe::Y] = -2 * c;
      k.m_values[PegbarKeyframe::SX] = k.m_values[PegbarKeyframe::SY] = 1;
      sheet->getPegbar(TPegbarId::getColumnId(c))->setKeyframe(0, k);
    }
    TUndoManager::manager()->reset();
  }
};

TenColumns &scene(int strokes = 1000) {
  static std::map<int, std::unique_ptr<TenColumns>> scenes;
  std::unique_ptr<TenColumns> &s = scenes[strokes];
  if (!s) s = std::make_unique<TenColumns>(strokes);
  return *s;
}

class CountingVisitor final : public Stage::Visitor {
public:
  int players = 0;
  void onImage(const Stage::Player &) override { ++players; }
  void beginMask() override {}
  void endMask() override {}
  void enableMask() override {}
  void disableMask() override {}
};

// Building and walking the stage alone.
void BM_StageBuildTenColumns(benchmark::State &state) {
  TenColumns &s = scene();
  for (auto _ : state) {
    CountingVisitor visitor;
    visitStage(visitor, s.sheet.getPointer(), 0, 1, OnionSkinMask(), false);
    benchmark::DoNotOptimize(visitor.players);
  }
}
BENCHMARK(BM_StageBuildTenColumns)->Unit(benchmark::kMicrosecond);

// Building plus painting the row, finished on the renderer (glFinish);
// `renew` runs untimed before each paint, and one paint untimed before all.
// Arguments: smoothed edges (1) or not, strokes per drawing.
template <class Renew>
void paintRow(benchmark::State &state, Renew renew) {
  TenColumns &s = scene(int(state.range(1)));
  TOfflineGL gl(TDimension(640, 480));
  auto paint = [&] {
    gl.clear(TPixelRGBM32::White);
    gl.initMatrix();
    glTranslated(320, 240, 0);
    glScaled(s.zoom, s.zoom, 1);
    Stage::OpenGlPainter painter{TAffine(), TRect()};
    painter.enableAntiAliasing(state.range(0) != 0);
    visitStage(painter, s.sheet.getPointer(), 0, 1, OnionSkinMask(), false);
    glFinish();
  };
  paint();
  for (auto _ : state) {
    state.PauseTiming();
    renew(s);
    state.ResumeTiming();
    paint();
  }
  TOfflineGL::doneCurrent();
  state.SetLabel(std::string(state.range(0) ? "smoothed edges" : "plain edges") + ", " +
                 std::to_string(state.range(1)) + " strokes");
}

// One row, with smoothed edges (the painter's default) and without (as
// movie frames).
void BM_StageBuildAndPaintTenColumns(benchmark::State &state) {
  paintRow(state, [](TenColumns &) {});
}
BENCHMARK(BM_StageBuildAndPaintTenColumns)
    ->Args({1, 1000})
    ->Args({0, 1000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond);

// The same row when every drawing is new to the painter (playback of
// drawings that change on every frame): the drawings are copied before each
// paint.
void BM_StageFirstPaintTenColumns(benchmark::State &state) {
  paintRow(state, [](TenColumns &s) {
    for (const TXshLevelP &level : s.levels) {
      TLevelP frames = level->getLevel();
      TVectorImageP image = frames->frame(TFrameId(1));
      TVectorImageP copy = image->clone();
      copy->getRegionCount();  // regions are found now, not while painting
      frames->setFrame(TFrameId(1), copy);
    }
  });
}
BENCHMARK(BM_StageFirstPaintTenColumns)
    ->Args({1, 1000})
    ->Args({0, 1000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
