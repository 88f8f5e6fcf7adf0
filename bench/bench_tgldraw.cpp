// Rendering a drawing of 1,000 strokes offscreen at 640 x 480: half of
// them closed loops filled with colour, half open thick curves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "tofflinegl.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

struct ThousandStrokes {
  TVectorPaletteP palette = new TVectorPalette();
  TVectorImageP image = new TVectorImage();

  ThousandStrokes() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    int styles[5];
    for (int i = 0; i < 5; ++i)
      styles[i] = palette->addStyle(TPixelRGBM32(40 * i + 30, 200 - 35 * i, 90 + 30 * i));
    image->setPalette(palette.getPointer());
    image->enableRegionComputing(false);
    // A grid of 40 x 25 cells of 16 x 19 pixels; the image is centred.
    for (int cell = 0; cell < 1000; ++cell) {
      double cx = (cell % 40) * 16 - 320 + 8, cy = (cell / 40) * 19 - 240 + 9.5;
      std::vector<TThickPoint> points;
      if (cell % 2 == 0) {
        const int chunks = 6;
        double r = 4 + 2 * unit(random), h = M_PI / chunks;
        for (int i = 0; i <= 2 * chunks; ++i) {
          double k = (i % 2) ? r / std::cos(h) : r;
          points.push_back(TThickPoint(cx + k * std::cos(i * h), cy + k * std::sin(i * h), 0.8));
        }
      } else {
        for (int i = 0; i <= 8; ++i)
          points.push_back(TThickPoint(cx - 6 + 1.5 * i, cy + 6 * (unit(random) - 0.5),
                                       0.5 + 2 * unit(random)));
      }
      TStroke *stroke = new TStroke(points);
      stroke->setSelfLoop(cell % 2 == 0);
      stroke->setStyle(styles[cell % 5]);
      image->addStroke(stroke, false);
    }
    image->enableRegionComputing(true);
    image->findRegions(true);
    for (int cell = 0; cell < 1000; cell += 2) {
      double cx = (cell % 40) * 16 - 320 + 8, cy = (cell / 40) * 19 - 240 + 9.5;
      image->fill(TPointD(cx, cy), styles[(cell / 2) % 5]);
    }
  }
};

void BM_RenderThousandStrokesOffscreen(benchmark::State &state) {
  static ThousandStrokes drawing;
  TOfflineGL gl(TDimension(640, 480));
  TVectorRenderData rd(nullptr, drawing.palette.getPointer(), TTranslation(320, 240), TRect(),
                       false, false, false, state.range(0) != 0);
  for (auto _ : state) {
    gl.clear(TPixelRGBM32::White);
    gl.draw(drawing.image, rd);
    benchmark::DoNotOptimize(gl.getRaster()->getRawData());
  }
  state.SetLabel(state.range(0) ? "smoothed edges" : "plain edges");
}
BENCHMARK(BM_RenderThousandStrokesOffscreen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
