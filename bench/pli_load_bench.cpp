// Reading a filled vector drawing from a .pli level the way a scene load
// does it (the level's frame list, then each frame through its reader).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "benchdrawings.h"
#include "tlevel.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"

namespace {

// A drawing of `thousands` x 1,000 strokes: copies of the shared
// thousand-stroke page side by side, every closed stroke filled.
TVectorImageP filledDrawing(int thousands) {
  static const int styles[5] = {1, 2, 3, 4, 5};
  TVectorPaletteP palette(new TVectorPalette());
  for (int i = 0; i < 6; ++i) palette->addStyle(TPixelRGBM32(40 * i, 200 - 30 * i, 90));
  TVectorImageP drawing(new TVectorImage());
  drawing->setPalette(palette.getPointer());
  std::vector<std::pair<TPointD, int>> fills;
  for (int k = 0; k < thousands; ++k) {
    TVectorImageP page = thousandStrokes(palette.getPointer(), styles, unsigned(k + 1));
    TPointD shift(700.0 * (k % 5), 520.0 * (k / 5));
    for (int i = 0; i < page->getStrokeCount(); ++i) {
      TStroke *copy = new TStroke(*page->getStroke(i));
      copy->setId(TStroke::newId());
      copy->transform(TTranslation(shift));
      drawing->addStroke(copy, false);
    }
    for (int cell = 0; cell < 1000; cell += 2)
      fills.push_back({shift + TPointD((cell % 40) * 16 - 320 + 8, (cell / 40) * 19 - 240 + 9.5),
                       styles[(cell / 2) % 5]});
  }
  drawing->findRegions(true);
  for (auto &[point, style] : fills) drawing->fill(point, style);
  return drawing;
}

TFilePath writeDrawing(int thousands) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kovbench-pli-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  TFilePath path = TFilePath(dir.string()) + ("drawing" + std::to_string(thousands) + ".pli");
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(filledDrawing(thousands).getPointer()));
  TLevelWriterP(path)->save(level);
  return path;
}

}  // namespace

// One frame of a 20,000-stroke filled drawing read back, regions included.
static void BM_PliLoadFilledDrawing(benchmark::State &state) {
  TFilePath path = writeDrawing(int(state.range(0)) / 1000);
  int regions = 0;
  for (auto _ : state) {
    TLevelReaderP reader(path);
    TLevelP info = reader->loadInfo();
    TVectorImageP image = reader->getFrameReader(info->getFrameIds().front())->load();
    regions = image->getRegionCount();
  }
  state.counters["regions"] = regions;
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(path.getParentDir().getString()), ec);
}
BENCHMARK(BM_PliLoadFilledDrawing)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);
