// Encoding one rendered 640 x 480 frame as PNG (a drawing of 1,000 strokes
// with smoothed edges, on white paper or on a transparent background): the
// time of the writer alone and the size of the file.
#include <benchmark/benchmark.h>

#include <vector>

#include "benchdrawings.h"
#include "tiio.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

TRasterImageP renderedFrame(bool paper) {
  TVectorPaletteP palette = new TVectorPalette();
  int styles[5];
  for (int i = 0; i < 5; ++i) styles[i] = palette->addStyle(TPixelRGBM32(40 * i + 30, 200 - 35 * i, 90 + 30 * i));
  TVectorImageP image = thousandStrokes(palette.getPointer(), styles, 7);
  TOfflineGL gl(TDimension(640, 480));
  TVectorRenderData rd(nullptr, palette.getPointer(), TTranslation(320, 240), TRect(), false, false,
                       false, true);
  gl.clear(paper ? TPixelRGBM32::White : TPixelRGBM32::Transparent);
  gl.draw(image, rd);
  TRaster32P copy(640, 480);
  copy->copy(gl.getRaster());
  TOfflineGL::doneCurrent();
  return TRasterImageP(new TRasterImage(copy));
}

void BM_PngWriteRenderedFrame(benchmark::State &state) {
  static TRasterImageP frames[2] = {renderedFrame(false), renderedFrame(true)};
  const TRasterImageP &frame = frames[state.range(0)];
  const Tiio::Writer *writer = Tiio::getWriter("png");
  std::vector<unsigned char> bytes;
  for (auto _ : state) {
    writer->write(*frame, nullptr, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(bytes.size());
  state.SetLabel(state.range(0) ? "on paper" : "transparent");
}
BENCHMARK(BM_PngWriteRenderedFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
