#pragma once
// Runs the toolkit as a program in a child process: a shell whose timer
// walks through test steps while the message loop (or a modal loop nested
// in a step) runs, with XTest input. The child records what it saw; the
// parent reads the records back.
#include "tenv.h"
#include "texception.h"
#include "tmainshell.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "wswindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testpaths.h"
#include "xdisplay.h"

namespace toolkitrun {

inline std::map<std::string, std::string> &results() {
  static std::map<std::string, std::string> r;
  return r;
}

template <class T>
void record(const std::string &key, const T &value) {
  std::ostringstream out;
  out << value;
  results()[key] = out.str();
}

struct ChildRun {
  int exitCode = -1;
  std::map<std::string, std::string> values;
  std::string operator[](const std::string &key) const {
    auto it = values.find(key);
    return it == values.end() ? "(none)" : it->second;
  }
};

// A fresh root folder (with the bundled string table) and settings folder.
inline void prepareRoot() {
  std::string root = kovtest::makeTempDir("toolkitrun-root");
  std::filesystem::create_directories(root + "/languages");
  std::filesystem::copy_file(kovtest::sourceRootDir() + "/languages/current.txt",
                             root + "/languages/current.txt");
  std::string config = kovtest::makeTempDir("toolkitrun-config");
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

inline ChildRun runChild(const std::function<int()> &body) {
  static int counter = 0;
  static std::string dir = kovtest::makeTempDir("toolkitrun-results");
  std::string file = dir + "/run" + std::to_string(++counter);
  int status = kovtest::runOnReadyServer([&] {
    prepareRoot();
    int code = body();
    std::ofstream out(file);
    for (auto &entry : results()) {
      std::string value = entry.second;
      for (char &c : value)
        if (c == '\n') c = '|';
      out << entry.first << '\t' << value << '\n';
    }
    out.close();
    _exit(code);
  });
  ChildRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) run.values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return run;
}

inline Display *display() { return ws::display(); }
inline unsigned long windowOf(TWidget *w) { return w && w->getImp() ? w->getImp()->m_window : 0; }

using Step = std::function<bool()>;

// Steps run from a 15 ms timer, one at a time, each until it returns true.
// A step may block in a modal loop: the steps after it go on running from
// inside that loop. After the last step the shell closes (or a step ends
// the program itself).
class StepShell final : public TMainshell {
public:
  StepShell() : TMainshell("toolkitrun shell") {}
  std::function<void(StepShell &)> onInit;
  std::vector<Step> steps;
  bool closeAtEnd = true;
  size_t step = 0;
  int ticks = 0;

  std::string getEnvPrefix() override { return "ToolkitRun"; }
  void init() override {
    if (onInit) onInit(*this);
  }
  bool beforeShow() override {
    startTimer(15);
    return true;
  }
  void onTimer(int) override {
    if (++ticks > 400) {
      record("timeout.step", step);
      steps.clear();
      step = 0;
    }
    if (step < steps.size()) {
      size_t current = step++;
      bool done = steps[current]();
      if (!done && step == current + 1) step = current;
      if (done) ticks = 0;
      return;
    }
    if (step == steps.size() && closeAtEnd) {
      ++step;
      stopTimer();
      close();
    }
  }
};

inline void flushX() { XFlush(display()); }

// Pointer at a widget point (y up).
inline void moveTo(TWidget *w, int x, int y) {
  int sx = x, sy = w->getLy() - 1 - y;
  ws::clientToScreen(windowOf(w), sx, sy);
  XTestFakeMotionEvent(display(), -1, sx, sy, CurrentTime);
  flushX();
}

// How many left presses were sent.
inline int &leftPresses() {
  static int count = 0;
  return count;
}

inline void press(unsigned button, bool down) {
  XTestFakeButtonEvent(display(), button, down ? True : False, CurrentTime);
  flushX();
  if (button == 1 && down) ++leftPresses();
}

inline void click(TWidget *w, int x, int y) {
  moveTo(w, x, y);
  press(1, true);
  press(1, false);
}

// A key tapped with modifiers held (XK_Control_L, XK_Shift_L, ...).
inline void tap(KeySym sym, std::vector<KeySym> modifiers = {}) {
  for (KeySym m : modifiers) XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), m), True, CurrentTime);
  KeyCode code = XKeysymToKeycode(display(), sym);
  XTestFakeKeyEvent(display(), code, True, CurrentTime);
  XTestFakeKeyEvent(display(), code, False, CurrentTime);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), *it), False, CurrentTime);
  flushX();
}

// A step that waits some milliseconds.
inline Step wait(double milliseconds) {
  auto until = std::make_shared<double>(0);
  return [until, milliseconds] {
    if (*until == 0) *until = ws::nowMilliseconds() + milliseconds;
    if (ws::nowMilliseconds() < *until) return false;
    *until = 0;
    return true;
  };
}

// The toolkit takes two left presses given less than this apart for a
// double click.
constexpr double kDoubleClickMs = 200;

// A step that passes once every input event sent so far is handled and
// nothing is left to paint, so that the screen shows the outcome; or after
// the deadline, for widgets that never rest. After a left press it also
// lets the double-click interval pass from when the press was seen handled,
// so that the next press makes a click of its own.
inline Step settled(double deadlineMs = 2000) {
  struct State {
    double until = 0, handled = 0;
    int presses = 0;
  };
  auto state = std::make_shared<State>();
  return [state, deadlineMs] {
    double now = ws::nowMilliseconds();
    if (state->until == 0) state->until = now + deadlineMs;
    XSync(display(), False);
    ws::Message m;
    if (ws::peekMessage(m, 0, false) && now < state->until) return false;
    if (state->presses != leftPresses()) {
      state->presses = leftPresses();
      state->handled = now;
    }
    if (now < state->handled + kDoubleClickMs) return false;
    state->until = 0;
    return true;
  };
}

inline uint32_t pixel(TWidget *w, int x, int yUp) {
  XSync(display(), False);
  int y = w->getLy() - 1 - yUp;
  XImage *image = XGetImage(display(), windowOf(w), x, y, 1, 1, AllPlanes, ZPixmap);
  uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
  if (image) XDestroyImage(image);
  return value;
}

inline std::string hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06x", v);
  return buffer;
}

}  // namespace toolkitrun
