// Writes and reads 100 frames of 1920 x 1080 as a level in each format.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "trasterimage.h"

namespace {

// Static initialisation registers a write and a read benchmark for each type name, so they exist
// before main runs. Both rest on writeLevel, which recreates the type's own folder and saves one
// shared frame 100 times. The read benchmark calls it before its loop, so it needs no earlier
// write run and times only opening and loading. The files land in one scratch folder, made on
// first use and removed at normal process exit.
constexpr int kFrames = 100, kWidth = 1920, kHeight = 1080;
const char *const kTypes[] = {"png", "jpg", "tif", "bmp", "tga", "nol"};

// A frame like a rendered drawing: soft gradients, flat shapes, a
// half-transparent band and transparent corners.
TRaster32P makeFrame() {
  TRaster32P ras(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    TPixelRGBM32 *p = ras->pixels(y);
    for (int x = 0; x < kWidth; ++x) {
      double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
      // Alpha by position: 0 where x is below 60 or above 1860 and y is also below 40 or above
      // 1040, 128 for rows 401 to 479, 255 elsewhere.
      int m = (std::abs(dx) > 900 && std::abs(dy) > 500) ? 0 : (y > 400 && y < 480) ? 128 : 255;
      int r = (x * 255) / kWidth, g = (y * 255) / kHeight, b = dx * dx + dy * dy < 200 * 200 ? 220 : 40;
      // Colours are premultiplied, so no channel exceeds alpha: r = 200 under m = 128 is stored as
      // 200 * 128 / 255 = 100.
      p[x] = TPixelRGBM32(r * m / 255, g * m / 255, b * m / 255, m);
    }
  }
  return ras;
}

// A scratch folder, removed at exit.
struct ScratchDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kovbench-level-" + std::to_string(getpid()));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path &benchDir() {
  static ScratchDir dir;
  return dir.path;
}

TFilePath levelPath(const std::string &type) {
  std::string name = type == "nol" ? "frames.nol" : "frames.." + type;
  return TFilePath((benchDir() / type).string()) + name;
}

uint64_t folderBytes(const std::string &type) {
  uint64_t total = 0;
  for (auto &e : std::filesystem::directory_iterator(benchDir() / type)) total += e.file_size();
  return total;
}

void writeLevel(const std::string &type) {
  // Old files must go first, or folderBytes could count leftovers from an earlier pass.
  std::filesystem::remove_all(benchDir() / type);
  std::filesystem::create_directories(benchDir() / type);
  static TImageP frame(new TRasterImage(makeFrame()));
  TLevelWriterP writer(levelPath(type));
  for (int i = 1; i <= kFrames; ++i) writer->getFrameWriter(i)->save(frame);
  writer->close();
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_WriteLevel(benchmark::State &state, std::string type) {
  double ms = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    writeLevel(type);
    ms += millisecondsSince(start);
  }
  state.counters["MB_on_disk"] = double(folderBytes(type)) / 1e6;
  // Divided by passes and by frames: 5000 ms for one pass gives 50 ms.
  state.counters["ms_per_frame"] = ms / double(state.iterations()) / kFrames;
}

void BM_ReadLevel(benchmark::State &state, std::string type) {
  writeLevel(type);
  double ms = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    TLevelReaderP reader(levelPath(type));
    TLevelP level = reader->loadInfo();
    for (const TFrameId &fid : level->getFrameIds())
      benchmark::DoNotOptimize(reader->getFrameReader(fid)->load());
    ms += millisecondsSince(start);
    if (level->getFrameCount() != kFrames) state.SkipWithError("frames missing");
  }
  state.counters["ms_per_frame"] = ms / double(state.iterations()) / kFrames;
}

// Returns a value only so that a namespace-scope constant can be initialised by calling it.
int registerAll() {
  for (const char *type : kTypes) {
    benchmark::RegisterBenchmark((std::string("BM_WriteLevel100x1080p/") + type).c_str(), BM_WriteLevel, type)
        ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("BM_ReadLevel100x1080p/") + type).c_str(), BM_ReadLevel, type)
        ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
  }
  return 0;
}
const int registered = registerAll();

}  // namespace
