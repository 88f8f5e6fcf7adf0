// Encoding one rendered 640 x 480 frame as PNG (a drawing of 1,000 strokes
// with smoothed edges, on white paper or on a transparent background): the
// time of the writer alone and the size of the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "tiio.h"
#include "tlevelwriter.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

double threadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TRasterImageP renderedFrame(bool paper) {
  TVectorPaletteP palette = new TVectorPalette();
  int styles[5];
  addFiveStyles(palette.getPointer(), styles);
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
  double cpuMs = 0;
  for (auto _ : state) {
    // A fresh output per frame, as the frame writers encode.
    bytes = std::vector<unsigned char>();
    double t0 = threadCpuMs();
    writer->write(*frame, nullptr, bytes);
    cpuMs += threadCpuMs() - t0;
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(bytes.size());
  // The encoder's own CPU time per frame, not the machine's load.
  benchsupport::reportGoal(state, cpuMs / double(std::max<int64_t>(1, state.iterations())), 3, "cpu_ms");
  state.SetLabel(state.range(0) ? "on paper" : "transparent");
}
BENCHMARK(BM_PngWriteRenderedFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 48 such frames saved as a level, through frame writers one at a time or
// as a whole (TLevelWriter::save): both write the run aside and sync it
// together before its renames.
void BM_PngSaveFrameRun(benchmark::State &state) {
  static TRasterImageP frame = renderedFrame(true);
  constexpr int kFrames = 48;
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kovbench-run-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  TFilePath path = TFilePath(dir.string()) + "run..png";
  TLevelP level(new TLevel());
  for (int i = 1; i <= kFrames; ++i) level->setFrame(TFrameId(i), TImageP(frame.getPointer()));
  for (auto _ : state) {
    if (state.range(0)) {
      TLevelWriterP(path)->save(level);
    } else {
      TLevelWriterP writer(path);
      for (int i = 1; i <= kFrames; ++i) writer->getFrameWriter(i)->save(TImageP(frame.getPointer()));
      writer->close();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetLabel(state.range(0) ? "whole level" : "frame by frame");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PngSaveFrameRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
