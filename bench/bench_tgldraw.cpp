// Rendering a drawing of 1,000 strokes offscreen at 640 x 480: half of
// them closed loops filled with colour, half open thick curves.
#include <benchmark/benchmark.h>

#include "benchdrawings.h"
#include "tofflinegl.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

// The palette is held beside the image because the render data in the benchmark needs it again for
// each drawing pass.
struct ThousandStrokes {
  TVectorPaletteP palette = new TVectorPalette();
  TVectorImageP image;

  ThousandStrokes() {
    int styles[5];
    addFiveStyles(palette.getPointer(), styles);
    image = thousandStrokes(palette.getPointer(), styles, 7);
  }
};

void BM_RenderThousandStrokesOffscreen(benchmark::State &state) {
  // Built on the first call and kept, so the calls that follow, for either argument, render the
  // same strokes and the building stays outside the timed loop.
  static ThousandStrokes drawing;
  TOfflineGL gl(TDimension(640, 480));
  // The drawing is centred on the origin and 640 x 475 units large, so moving it by half the
  // raster's size, (320, 240), fits it in the view.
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
