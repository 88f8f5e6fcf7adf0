// The program's start-up as the user sees it: from starting kovstudio on a
// copy of the bundled root folder to the first paint of its main window
// (the title strip's colour on screen), with the string table cache
// current.dat present and missing. Needs an X display.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchsupport.h"

namespace {

namespace fs = std::filesystem;

Window findWindow(Display *d, const char *title) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char *name = nullptr;
    if (XFetchName(d, children[i], &name) && name && std::string(name) == title) found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

bool painted(Display *d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  XImage *image = XGetImage(d, w, 400, 10, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  bool strip = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0x4d8fac;
  XDestroyImage(image);
  return strip;
}

void BM_StartToFirstPaint(benchmark::State &state) {
  bool withCache = state.range(0) != 0;
  Display *d = XOpenDisplay(nullptr);
  if (!d) {
    state.SkipWithError("no X display");
    return;
  }
  fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio";
  fs::path base = fs::temp_directory_path() / ("kovbench-startup-" + std::to_string(getpid()));
  fs::path root = base / "root", config = base / "config";
  fs::remove_all(base);
  fs::create_directories(base);
  fs::copy(KOV_BENCH_ROOT_DIR, root, fs::copy_options::recursive);
  fs::remove(root / "layouts" / "splash_startup.bmp");
  fs::create_directories(config);
  fs::path cache = root / "languages" / "current.dat";
  fs::remove(cache);
  auto run = [&](std::chrono::steady_clock::time_point start) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      execl(program.c_str(), "kovstudio", static_cast<char *>(nullptr));
      _exit(127);
    }
    Window w = 0;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      if (!w) w = findWindow(d, "the KOV 2.2 Kelm");
      done = w && painted(d, w);
      if (!done) usleep(1000);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XSync(d, False);
    return done ? seconds : -1.0;
  };
  // A first start writes the cache.
  if (withCache && (run(std::chrono::steady_clock::now()) < 0 || !fs::exists(cache))) {
    state.SkipWithError("no current.dat was written");
    return;
  }
  double totalMs = 0;
  for (auto _ : state) {
    if (!withCache) fs::remove(cache);
    double seconds = run(std::chrono::steady_clock::now());
    if (seconds < 0) {
      state.SkipWithError("the main window was not painted");
      break;
    }
    state.SetIterationTime(seconds);
    totalMs += 1000 * seconds;
  }
  // The string table cache missing stands for a cold start.
  benchsupport::reportGoal(state, totalMs / double(std::max<int64_t>(1, state.iterations())), withCache ? 300 : 400);
  fs::remove_all(base);
  XCloseDisplay(d);
}
BENCHMARK(BM_StartToFirstPaint)->Arg(1)->Arg(0)->ArgName("cache")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
