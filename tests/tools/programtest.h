/*
 * Runs the program on a private copy of the source tree and lets a test act on it as a user would,
 * over its own X connection. The constructor prepares the copy, start() forks the program, and
 * main() finds the window that the input and pixel calls then take. Input goes out as fake events
 * and nothing reports when the program has handled them, so results are polled with waitUntil().
 */
#pragma once
// Drives the built program in a child process under X: its main window,
// XTest keys, pointer drags and clicks, pixels, the message log and the
// level files it saved. Each Program runs with a fresh root and config.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testpaths.h"

namespace programtest {

namespace fs = std::filesystem;

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Owns the X connection and the child process, which the destructor releases, so pass it by
// reference and don't copy it.
class Program {
public:
  std::string root, config, log;

  explicit Program(const std::string &name = "pen-program") {
    d = XOpenDisplay(nullptr);
    root = kovtest::makeTempDir(name + "-root");
    fs::copy(kovtest::sourceRootDir(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(fs::path(root) / "languages" / "current.dat");
    fs::remove(fs::path(root) / "layouts" / "splash_startup.bmp");
    config = kovtest::makeTempDir(name + "-config");
    log = config + "/messages.log";
    // Has to follow the copy. bundledPli is still empty here, so the call lists each .pli that
    // came with the tree; later calls leave those out.
    bundledPli = pliFiles();
  }
  ~Program() {
    if (pid > 0) {
      // SIGKILL ends the child without a save question; waitpid() then reaps it.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (d) XCloseDisplay(d);
  }

  void start() {
    // The program is looked for beside the test binary. The variables are set after the fork, so
    // the test's own environment stays as it was.
    fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio";
    pid = fork();
    if (pid == 0) {
      setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);
      setenv("KOVSTUDIO_MESSAGE_LOG", log.c_str(), 1);
      setenv("LD_LIBRARY_PATH", exe.parent_path().c_str(), 1);
      execl(exe.c_str(), "kovstudio", static_cast<char *>(nullptr));
      _exit(127);
    }
  }

  // Looks at the root window's direct children every 50 ms and returns 0 after 15 seconds of
  // sleeping without a viewable one of that title.
  Window main() {
    for (int t = 0; t < 15000; t += 50) {
      Window rootWindow = DefaultRootWindow(d), parent, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(d, rootWindow, &rootWindow, &parent, &children, &count))
        for (unsigned i = 0; i < count && !found; ++i) {
          char *name = nullptr;
          XWindowAttributes a;
          if (XFetchName(d, children[i], &name) && name && std::string(name) == "the KOV 2.2 Kelm" &&
              XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
          if (name) XFree(name);
        }
      if (children) XFree(children);
      if (found) {
        sleepMs(1500);
        return found;
      }
      sleepMs(50);
    }
    return 0;
  }

  // Counts the sleeps but not the time test() takes: 5000 ms means up to 167 tries, and a slow
  // test() stretches the wait.
  bool waitUntil(const std::function<bool()> &test, int ms = 5000) {
    for (int t = 0; t < ms; t += 30) {
      if (test()) return true;
      sleepMs(30);
    }
    return false;
  }

  // Colours are masked to 24 bits, so the failure value 0xDEADBEEF can't equal one. XSync() waits
  // for the X server, not for the program's repaint.
  uint32_t pixel(Window w, int x, int y) {
    XSync(d, False);
    XImage *image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
    if (image) XDestroyImage(image);
    return value;
  }

  void keyDown(KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
    XFlush(d);
  }

  void key(KeySym sym, std::vector<KeySym> modifiers = {}) {
    for (KeySym m : modifiers) keyDown(m, true);
    keyDown(sym, true);
    sleepMs(modifiers.empty() ? 0 : 250);
    keyDown(sym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) keyDown(*it, false);
    sleepMs(200);
  }

  // XTest wants root window coordinates, hence the translation; -1 means the screen the pointer is
  // on.
  void moveTo(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(d, -1, sx, sy, CurrentTime);
    XFlush(d);
  }

  // A drag through window points (y down).
  void drag(Window w, const std::vector<std::pair<int, int>> &points) {
    moveTo(w, points.front().first, points.front().second);
    sleepMs(60);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    // The first point is visited again after the press, so a single point makes a click, held for
    // 25 + 60 = 85 ms. The list must not be empty.
    for (auto &p : points) {
      sleepMs(25);
      moveTo(w, p.first, p.second);
    }
    sleepMs(60);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    sleepMs(300);
  }

  void click(Window w, int x, int y) { drag(w, {{x, y}}); }

  // Asks the window to close, as the window manager does.
  void requestClose(Window w) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  }

  std::string lastMessage() {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    // Without a tab find() gives npos and the whole line is kept; with no log yet the result is
    // empty.
    return last.substr(0, last.find('\t'));
  }

  // The level files saved under the root, leaving out the ones it ships
  // with (the style library's shapes are .pli files too).
  std::vector<std::string> pliFiles() {
    std::vector<std::string> files;
    for (auto &e : fs::recursive_directory_iterator(root))
      if (e.path().extension() == ".pli" &&
          std::find(bundledPli.begin(), bundledPli.end(), e.path().string()) == bundledPli.end())
        files.push_back(e.path().string());
    return files;
  }

  Display *d = nullptr;
  pid_t pid = -1;
  std::vector<std::string> bundledPli;
};

}  // namespace programtest
