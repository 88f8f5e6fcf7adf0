// A big folder chosen in the file browser's tree, up to the grid's first
// paint (goal: 50 ms).
#include <chrono>
#include <filesystem>
#include <fstream>

#include "benchsupport.h"
#include "directorybrowser.h"
#include "filefoldertreeview.h"

namespace {

namespace fs = std::filesystem;
using namespace benchsupport;

constexpr double GoalMs = 50;

// root/work/big: 999 pictures and a level of 1,000 numbered frames.
std::string makeRoot() {
  // The path is fixed, so whatever an interrupted run left there is removed before the tree is
  // built again.
  std::string root = (fs::temp_directory_path() / "kovbench-filebrowser").string();
  fs::remove_all(root);
  fs::create_directories(root + "/library");
  fs::copy(std::string(KOV_BENCH_ROOT_DIR) + "/languages", root + "/languages", fs::copy_options::recursive);
  fs::create_directories(root + "/work/big");
  fs::create_directories(root + "/work/empty");
  char name[64];
  for (int i = 1; i <= 999; ++i) {
    std::snprintf(name, sizeof name, "/work/big/picture%03d.png", i);
    std::ofstream(root + name) << "not read before the first paint";
  }
  for (int i = 1; i <= 1000; ++i) {
    std::snprintf(name, sizeof name, "/work/big/walk.%04d.png", i);
    std::ofstream(root + name) << "frame";
  }
  return root;
}

void BM_FileBrowserFolderToFirstPaint(benchmark::State &state) {
  if (!openToolkit(state)) return;
  std::string root = makeRoot();
  // Set before the browser and tree are constructed; the final 1 replaces a value already in the
  // environment.
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  auto *holder = new Holder("benchFileBrowser");
  holder->setPlacement(TRect(0, 0, 799, 599));
  auto *browser = new DirectoryBrowser(holder);
  browser->setPlacement(TRect(200, 0, 799, 599));
  auto *tree = new FileFolderTreeView(holder, browser);
  tree->setPlacement(TRect(0, 0, 180, 599));
  holder->popup(TPoint(0, 0));
  paintAll();
  // Both items live on the stack and are handed to the tree by address, so they are declared
  // outside the loop to last through every round.
  FileFolderItem big(nullptr, TFilePath(root + "/work/big"), true);
  FileFolderItem empty(nullptr, TFilePath(root + "/work/empty"), true);
  double worstMs = 0, totalMs = 0;
  int runs = 0, shown = 0;
  for (auto _ : state) {
    // The goal figures come from this clock rather than the benchmark's own timer, and cover both
    // the selection and the painting it causes.
    auto start = std::chrono::steady_clock::now();
    tree->onSelect(&big);
    paintAll();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worstMs = std::max(worstMs, ms);
    totalMs += ms;
    ++runs;
    state.PauseTiming();
    // Read while the big folder is still shown; after the next selection it would count the empty
    // one.
    shown = browser->getThumbnailCount();
    // Going back to the empty folder, untimed, makes the next round a real change of folder again.
    tree->onSelect(&empty);
    paintAll();
    state.ResumeTiming();
  }
  state.counters["thumbnails"] = shown;
  state.counters["goal_ms"] = GoalMs;
  state.counters["mean_ms"] = runs ? totalMs / runs : 0;
  state.counters["worst_ms"] = worstMs;
  // The mean decides, not the worst: 20 runs totalling 900 ms average 45 and meet the goal even if
  // one took 80. With no runs the test stops before dividing.
  state.counters["met"] = runs && totalMs / runs <= GoalMs ? 1 : 0;
  delete holder;
  paintAll();
  fs::remove_all(root);
}
BENCHMARK(BM_FileBrowserFolderToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
