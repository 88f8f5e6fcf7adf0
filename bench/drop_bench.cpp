// Damaged files dropped on the program: how long the load takes to refuse
// them (the drop's handler works that long before the source has its
// answer and the user a message). A gigabyte of junk behind a movie's
// headers is refused within 2 s; an empty or cut movie, a cut picture
// within 100 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "benchsupport.h"
#include "iomanager.h"
#include "tapplication.h"
#include "timagewriter.h"
#include "tlevelwriter.h"
#include "trasterimage.h"
#include "wsmessagebox.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder, removed at exit.
struct ScratchDir {
  fs::path path = fs::temp_directory_path() / ("kovbench-drop-" + std::to_string(getpid()));
  ScratchDir() {
    fs::create_directories(path);
    // Boxes are not shown: the refusal is the load's return.
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path &scratch() {
  static ScratchDir dir;
  return dir.path;
}

std::string bytesOf(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of a small movie of the type: 12 frames of 64 x 48.
std::string movieBytes(const std::string &type) {
  fs::path path = scratch() / ("good." + type);
  if (!fs::exists(path)) {
    TLevelWriterP writer(TFilePath(path.string()));
    writer->setFrameRate(12);
    for (int i = 1; i <= 12; ++i) {
      TRaster32P raster(64, 48);
      raster->fill(TPixelRGBM32(20 * i, 200 - 10 * i, 90));
      writer->getFrameWriter(i)->save(TImageP(new TRasterImage(raster)));
    }
    writer->close();
  }
  return bytesOf(path);
}

// The time IoManager::loadLevel takes to refuse the file, in ms.
double refusalMs(const fs::path &path, benchmark::State &state) {
  auto start = std::chrono::steady_clock::now();
  bool loaded = IoManager::instance()->loadLevel(TFilePath(path.string()));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (loaded) state.SkipWithError(("loaded " + path.string()).c_str());
  return ms;
}

// A movie's first 512 or 4096 bytes, noise (1 or 64 MiB), then zeros (a
// sparse file) up to a gibibyte.
void BM_DropJunkMovie(benchmark::State &state) {
  TApplication::instance()->resetScene();
  std::string head = movieBytes("avi").substr(0, size_t(state.range(0)));
  std::string noise(size_t(state.range(1)) << 20, '\0');
  std::uint32_t x = 777;
  for (char &c : noise) x = x * 1664525u + 1013904223u, c = char(x >> 24);
  fs::path junk = scratch() / "junk.avi";
  write(junk, head + noise);
  fs::resize_file(junk, 1ull << 30);
  double total = 0;
  for (auto _ : state) total += refusalMs(junk, state);
  benchsupport::reportMeanGoal(state, 2000, total);
}
BENCHMARK(BM_DropJunkMovie)->Args({512, 1})->Args({4096, 1})->Args({512, 64})->Args({0, 64})->Unit(benchmark::kMillisecond)->Iterations(3);

// An empty movie, a movie cut to its first 2 KiB, a PNG cut to its first
// 3000 bytes (a picture of noise: several times that whole).
void BM_DropDamagedFile(benchmark::State &state) {
  TApplication::instance()->resetScene();
  fs::path path;
  switch (state.range(0)) {
  case 0:
    path = scratch() / "empty.avi";
    write(path, "");
    break;
  case 1:
    path = scratch() / "cut.avi";
    write(path, movieBytes("avi").substr(0, 2048));
    break;
  default: {
    TRaster32P raster(256, 256);
    std::uint32_t x = 5;
    for (int y = 0; y < 256; ++y)
      for (int i = 0; i < 256; ++i) {
        x = x * 1664525u + 1013904223u;
        raster->pixels(y)[i] = TPixelRGBM32(x >> 24, x >> 16, x >> 8, 255);
      }
    TImageWriter::save(TFilePath((scratch() / "noise.png").string()), TRasterP(raster));
    path = scratch() / "cut.png";
    write(path, bytesOf(scratch() / "noise.png").substr(0, 3000));
  }
  }
  state.SetLabel(path.filename().string());
  // The first refusal in the process loads what the reader needs (the
  // movie module): reported beside.
  state.counters["first_ms"] = refusalMs(path, state);
  double total = 0;
  for (auto _ : state) total += refusalMs(path, state);
  benchsupport::reportMeanGoal(state, 100, total);
}
BENCHMARK(BM_DropDamagedFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
