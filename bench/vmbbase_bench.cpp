// Keyframe interpolation (asked per channel of every pegbar on every drawn
// frame) and the colour-mapped preview refresh (after every raster stroke).
#include <benchmark/benchmark.h>

#include "tdoubleparam.h"
#include "tvembaimage.h"

namespace {

void BM_DoubleParamEasedValue(benchmark::State &state) {
  TDoubleParam channel;
  for (int k = 0; k < 20; ++k) {
    TDoubleKeyframe key(k * 12, (k % 3) * 40.0);
    key.m_speedIn = TPointD(-5, 0);
    key.m_speedOut = TPointD(5, 0);
    channel.setKeyframe(key);
  }
  double frame = 0, sum = 0;
  for (auto _ : state) {
    sum += channel.getValue(frame);
    frame += 0.37;
    if (frame > 240) frame = 0;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DoubleParamEasedValue);

void BM_VembaPreviewWhole(benchmark::State &state) {
  TVembaImage image(int(state.range(0)), int(state.range(0)) * 9 / 16);
  const TRasterCM16P &ras = image.getRaster();
  for (int y = 0; y < ras->getLy(); ++y)
    for (int x = 0; x < ras->getLx(); ++x) ras->pixels(y)[x] = TPixelCM16(std::uint16_t(x * 31 + y));
  for (auto _ : state) image.updateRas32();
  state.SetItemsProcessed(state.iterations() * ras->getLx() * ras->getLy());
}
BENCHMARK(BM_VembaPreviewWhole)->Arg(640)->Arg(1920);

}  // namespace
