// The program's start-up as the user sees it: from starting kovstudio on a
// copy of the bundled root folder, splash picture included, to the first
// paint of its main window (the title strip's colour on screen) with the
// splash shown, with the string table cache current.dat present (warm) and
// missing (cold). Beside the time, the CPU time the program used (all its
// threads, until it is stopped) and its GUI thread used until the paint,
// which depend less on the machine's load. Needs an X display.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

bool viewable(Display *d, Window w) {
  XWindowAttributes a;
  return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// CPU time the thread has used so far, in ms.
double threadCpuMs(pid_t pid, pid_t thread) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/schedstat");
  double ns = 0;
  return stat >> ns ? ns / 1e6 : 0;
}

double ms(const timeval &t) { return 1e3 * double(t.tv_sec) + double(t.tv_usec) / 1e3; }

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
  fs::create_directories(config);
  fs::path cache = root / "languages" / "current.dat";
  fs::remove(cache);
  struct Start {
    double ms = -1, cpuMs = 0, guiCpuMs = 0;
    bool splash = false;
  };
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
    Start result;
    if (done) {
      result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      result.guiCpuMs = threadCpuMs(pid, pid);
      // The splash shows for two seconds from the start, so over the painted window.
      result.splash = viewable(d, findWindow(d, "TSplashWindow"));
    }
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    result.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    XSync(d, False);
    return result;
  };
  // A first start writes the cache.
  if (withCache && (run(std::chrono::steady_clock::now()).ms < 0 || !fs::exists(cache))) {
    state.SkipWithError("no current.dat was written");
    return;
  }
  double totalMs = 0, totalCpuMs = 0, totalGuiCpuMs = 0;
  for (auto _ : state) {
    if (!withCache) fs::remove(cache);
    Start started = run(std::chrono::steady_clock::now());
    if (started.ms < 0) {
      state.SkipWithError("the main window was not painted");
      break;
    }
    if (!started.splash) {
      state.SkipWithError("no splash was shown");
      break;
    }
    state.SetIterationTime(started.ms / 1000);
    totalMs += started.ms;
    totalCpuMs += started.cpuMs;
    totalGuiCpuMs += started.guiCpuMs;
  }
  // The string table cache missing stands for a cold start.
  double iterations = double(std::max<int64_t>(1, state.iterations()));
  benchsupport::reportGoal(state, totalMs / iterations, withCache ? 300 : 400);
  // CPU time of all the program's threads, and of the GUI thread alone.
  state.counters["cpu_ms"] = totalCpuMs / iterations;
  state.counters["gui_cpu_ms"] = totalGuiCpuMs / iterations;
  fs::remove_all(base);
  XCloseDisplay(d);
}
BENCHMARK(BM_StartToFirstPaint)->Arg(1)->Arg(0)->ArgName("cache")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
