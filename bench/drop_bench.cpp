// Damaged files dropped on the program: how long the load takes to refuse
// them (a gigabyte of junk behind a movie's headers within 2 s; an empty or
// cut movie, a cut picture within 100 ms), and how soon the cast and the
// file browser answer a drop from another program (within 100 ms).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "benchsupport.h"
#include "castbrowser.h"
#include "directorybrowser.h"
#include "iomanager.h"
#include "tapplication.h"
#include "timagewriter.h"
#include "tlevelwriter.h"
#include "trasterimage.h"
#include "wsmessagebox.h"
// Last: the X headers define None.
#include "../tests/support/xdndsource.h"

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

// The bytes of a small movie of the type: 12 frames of 64 x 48, written by
// a child process (this one loads the movie module at its first drop).
std::string movieBytes(const std::string &type) {
  fs::path path = scratch() / ("good." + type);
  if (!fs::exists(path)) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      TLevelWriterP writer(TFilePath(path.string()));
      writer->setFrameRate(12);
      for (int i = 1; i <= 12; ++i) {
        TRaster32P raster(64, 48);
        raster->fill(TPixelRGBM32(20 * i, 200 - 10 * i, 90));
        writer->getFrameWriter(i)->save(TImageP(new TRasterImage(raster)));
      }
      writer->close();
      _exit(0);
    }
    waitpid(child, nullptr, 0);
  }
  return bytesOf(path);
}

// A movie's first bytes, MiBs of noise, then zeros (a sparse file) up to a
// gibibyte.
fs::path junkMovie(size_t headBytes, size_t noiseMiB) {
  fs::path junk = scratch() / ("junk-" + std::to_string(headBytes) + "-" + std::to_string(noiseMiB) + ".avi");
  if (fs::exists(junk)) return junk;
  std::string head = movieBytes("avi").substr(0, headBytes);
  std::string noise(noiseMiB << 20, '\0');
  std::uint32_t x = 777;
  for (char &c : noise) x = x * 1664525u + 1013904223u, c = char(x >> 24);
  write(junk, head + noise);
  fs::resize_file(junk, 1ull << 30);
  return junk;
}

// The time IoManager::loadLevel takes to refuse the file, in ms.
double refusalMs(const fs::path &path, benchmark::State &state) {
  auto start = std::chrono::steady_clock::now();
  bool loaded = IoManager::instance()->loadLevel(TFilePath(path.string()));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (loaded) state.SkipWithError(("loaded " + path.string()).c_str());
  return ms;
}

// A movie's first 512 or 4096 bytes (or none), noise (1 or 64 MiB), then
// zeros (a sparse file) up to a gibibyte.
void BM_DropJunkMovie(benchmark::State &state) {
  TApplication::instance()->resetScene();
  fs::path junk = junkMovie(size_t(state.range(0)), size_t(state.range(1)));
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

// A drop from another X client on a point of the screen, the toolkit's
// messages run meanwhile: how it went.
kovtest::XdndSourceRun dropAt(const fs::path &file, int x, int y) {
  std::atomic<bool> done{false};
  kovtest::XdndSourceRun run;
  std::thread source([&] {
    run = kovtest::runXdndSource("file://" + file.string() + "\r\n", "", x, y, false);
    done = true;
  });
  while (!done) {
    benchsupport::pump();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  source.join();
  return run;
}

// From the drop to the source's finish, and from its first position to
// the status: an empty movie, one cut to its first 2 KiB and a gibibyte of
// junk behind a movie's headers, dropped on the cast (0) and the file
// browser (1). The first drop is reported beside (this program has the
// movie libraries linked: the program loads them at its first movie read).
void BM_DropAnswer(benchmark::State &state) {
  if (!benchsupport::openToolkit(state)) return;
  TApplication::instance()->resetScene();
  write(scratch() / "empty.avi", "");
  write(scratch() / "cut.avi", movieBytes("avi").substr(0, 2048));
  const fs::path junk = junkMovie(512, 1);
  fs::path folder = scratch() / "shown";
  fs::create_directories(folder);
  auto *holder = new benchsupport::Holder("benchDrop");
  holder->setPlacement(TRect(0, 0, 399, 299));
  TWidget *target;
  if (state.range(0) == 0) {
    target = new Cast(holder);
  } else {
    auto *browser = new DirectoryBrowser(holder);
    browser->showFolder(TFilePath(folder.string()));
    target = browser;
  }
  target->setPlacement(TRect(0, 0, 399, 299));
  holder->popup(TPoint(0, 0));
  benchsupport::paintAll();
  state.SetLabel(state.range(0) == 0 ? "cast" : "file browser");
  double total = 0, worst = 0, first = -1;
  int drops = 0;
  for (auto _ : state) {
    for (const fs::path &file : {scratch() / "empty.avi", scratch() / "cut.avi", junk}) {
      kovtest::XdndSourceRun run = dropAt(file, 200, 150);
      if (!run.finished || !run.statusSeen) {
        state.SkipWithError("no answer");
        break;
      }
      double ms = std::max(run.statusMs, run.finishedMs);
      if (first < 0) first = ms;
      total += ms, worst = std::max(worst, ms), ++drops;
      std::error_code ec;
      fs::remove(folder / file.filename(), ec);
    }
  }
  state.counters["first_ms"] = first;
  state.counters["worst_ms"] = worst;
  benchsupport::reportGoal(state, drops ? total / drops : 0, 100);
  delete holder;
  benchsupport::paintAll();
}
BENCHMARK(BM_DropAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
