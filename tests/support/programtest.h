#pragma once
// Drives the built program in a child process under X: its windows, XTest
// keys, pointer drags and clicks, file drops, pixels, its message boxes and
// log, the level files it saved and its exit. Each Program runs with a fresh copy of
// the bundled root, settings and trash of its own, and a fake desktop opener
// that records what it is asked to open.

// The level headers first: the X headers define None.
#include "testpaths.h"
#include "timagereader.h"
#include "tlevel.h"
#include "tlevelreader.h"
#include "tvectorimage.h"
#include "xdndsource.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace programtest {

namespace fs = std::filesystem;

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline std::string readFile(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Strokes of each frame of a level file.
inline std::vector<int> strokesPerFrame(const std::string &path) {
  std::vector<int> counts;
  TLevelReaderP reader(TFilePath(path), 0);
  TLevelP level = reader->loadInfo();
  for (auto it = level->begin(); it != level->end(); ++it) {
    TVectorImageP image(reader->getFrameReader(it->first)->load());
    counts.push_back(image ? image->getStrokeCount() : -1);
  }
  return counts;
}

// What `work` answers when run in a child process: reading saved files
// here would leave this process's threads and locks to the children that
// later tests fork.
inline std::string inChild(const std::function<std::string()> &work) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid_t reader = fork();
  if (reader == 0) {
    close(fds[0]);
    std::string out = work();
    ssize_t ignored = write(fds[1], out.data(), out.size());
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fds[0]);
  waitpid(reader, nullptr, 0);
  return text;
}

// A shown top-level window of this title, or 0.
inline Window findTopLevel(Display *d, const std::string &title) {
  Window rootWindow = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(d, rootWindow, &rootWindow, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char *name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &name) && name && title == name &&
        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// Asks the window to close, as the window manager does.
inline void requestClose(Display *d, Window w) {
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

constexpr const char *kTitle = "the KOV 2.2 Kelm";
constexpr uint32_t kTitleColour = 0x4d8fac, kMenubar = 0xabd3e5;

class Program {
public:
  std::string root, config, data, log, opened, bin;

  explicit Program(const std::string &name = "program") {
    d = XOpenDisplay(nullptr);
    root = kovtest::makeTempDir(name + "-root");
    fs::copy(kovtest::sourceRootDir(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(fs::path(root) / "languages" / "current.dat");
    fs::remove(fs::path(root) / "layouts" / "splash_startup.bmp");
    config = kovtest::makeTempDir(name + "-config");
    data = config + "/data";
    log = config + "/messages.log";
    opened = config + "/opened.txt";
    bin = config + "/bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> " << opened << "\n";
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    bundledPli = pliFiles();
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (d) XCloseDisplay(d);
  }

  // program: another copy of the executable (for one without cursors).
  void start(const std::string &program = "") {
    fs::path libraries = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path exe = program.empty() ? libraries / "kovstudio" : fs::path(program);
    pid = fork();
    if (pid == 0) {
      setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_DATA_HOME", data.c_str(), 1);
      setenv("KOVSTUDIO_MESSAGE_LOG", log.c_str(), 1);
      setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
      setenv("PATH", (bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
      for (auto &[name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      execl(exe.c_str(), "kovstudio", static_cast<char *>(nullptr));
      _exit(127);
    }
  }

  Window find(const std::string &title) { return findTopLevel(d, title); }

  // A viewable window under w (depth first) whose attributes pass the test.
  Window findWindow(Window w, const std::function<bool(const XWindowAttributes &)> &test) {
    Window rootWindow, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, w, &rootWindow, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && test(a)) found = children[i];
      if (!found) found = findWindow(children[i], test);
    }
    if (children) XFree(children);
    return found;
  }

  Window waitFor(const std::string &title, int ms = 15000) {
    for (int t = 0; t < ms; t += 50) {
      if (Window w = find(title)) return w;
      sleepMs(50);
    }
    return 0;
  }

  bool waitGone(const std::string &title, int ms = 5000) {
    for (int t = 0; t < ms; t += 50) {
      if (!find(title)) return true;
      sleepMs(50);
    }
    return false;
  }

  // The main window once its strip, its menu bar and its room bar show
  // (the child windows paint after the main window, the viewer's OpenGL
  // first paint among them).
  Window main() {
    Window w = waitFor(kTitle);
    if (!w) return w;
    waitUntil([&] { return pixel(w, 400, 10) == kTitleColour; });
    waitUntil([&] { return pixel(w, 299, 20) == kMenubar; });
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    waitUntil([&] {
      for (int x = std::max(0, a.width - 200); x < a.width; x += 3)
        if (pixel(w, x, 10) == 0) return false;
      return true;
    });
    return w;
  }

  // Starts the program and gives its main window, once painted, the
  // keyboard focus; 0 without a display or a main window.
  Window startFocused() {
    if (!d) return 0;
    start();
    Window w = main();
    if (w) XSetInputFocus(d, w, RevertToParent, CurrentTime);
    return w;
  }

  bool waitUntil(const std::function<bool()> &test, int ms = 5000) {
    for (int t = 0; t < ms; t += 30) {
      if (test()) return true;
      sleepMs(30);
    }
    return false;
  }

  // The pixels of a window area as 0xRRGGBB, row by row (y down); empty
  // when the area cannot be read.
  std::vector<uint32_t> pixels(Window w, int x, int y, int lx, int ly) {
    std::vector<uint32_t> out;
    XSync(d, False);
    XImage *image = XGetImage(d, w, x, y, unsigned(lx), unsigned(ly), AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(size_t(lx) * size_t(ly));
    for (int j = 0; j < ly; ++j)
      for (int i = 0; i < lx; ++i) out.push_back(uint32_t(XGetPixel(image, i, j)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

  // A pixel of a window, y down.
  uint32_t pixel(Window w, int x, int y) {
    std::vector<uint32_t> one = pixels(w, x, y, 1, 1);
    return one.empty() ? 0xDEADBEEF : one.front();
  }

  void keyDown(KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
    XFlush(d);
  }

  // A key with modifiers, given to the focus window first when one is named.
  void key(KeySym sym, std::vector<KeySym> modifiers = {}, Window focus = 0) {
    if (focus) XSetInputFocus(d, focus, RevertToParent, CurrentTime);
    for (KeySym m : modifiers) keyDown(m, true);
    keyDown(sym, true);
    // The program reads the modifiers when it handles the key: they stay
    // held until then.
    sleepMs(modifiers.empty() ? 0 : 250);
    keyDown(sym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) keyDown(*it, false);
    sleepMs(200);
  }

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
    for (auto &p : points) {
      sleepMs(25);
      moveTo(w, p.first, p.second);
    }
    sleepMs(60);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    sleepMs(300);
  }

  // A click at a window point (y down), the pointer resting on it first.
  void click(Window w, int x, int y) { drag(w, {{x, y}}); }

  // Presses button `index` (0 the first) of the message box with this title.
  bool answer(const std::string &title, int index) {
    Window box = waitFor(title, 8000);
    if (!box) return false;
    sleepMs(200);
    XWindowAttributes a;
    XGetWindowAttributes(d, box, &a);
    int buttons = title == "Question" ? questionButtons() : 1;
    int gap = (a.width - buttons * 60) / (buttons + 1);
    int x = index * 60 + (index + 1) * gap + 30;
    click(box, x, a.height - 22);
    // Another box of the same title may follow at once: wait for this one.
    return waitUntil([&] { return find(title) != box; });
  }

  // Drops a file on a window point (y down) from another X client, as a
  // file manager does, and tells how the drag went.
  kovtest::XdndSourceRun dropFile(Window w, int x, int y, const std::string &path) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &sx, &sy, &child);
    kovtest::XdndSourceRun run;
    std::thread source([&] { run = kovtest::runXdndSource("file://" + path + "\r\n", "", sx, sy, false); });
    source.join();
    return run;
  }

  void requestClose(Window w) { programtest::requestClose(d, w); }

  // Exit code, or -1 when the program still runs after the wait.
  int waitExit(int ms = 10000) {
    for (int t = 0; t < ms; t += 50) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
      }
      sleepMs(50);
    }
    return -1;
  }

  // Quits through the window's close button and a yes.
  int quit(Window w) {
    requestClose(w);
    if (!answer("Question", 0)) return -2;
    return waitExit();
  }

  // The keys of the message boxes shown, in order.
  std::vector<std::string> messageKeys() {
    std::vector<std::string> keys;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) keys.push_back(line.substr(0, line.find('\t')));
    return keys;
  }

  std::string lastMessage() {
    std::vector<std::string> keys = messageKeys();
    return keys.empty() ? std::string() : keys.back();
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
  // More variables for the program (HOME ...), set last.
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<std::string> bundledPli;

private:
  // A yes/no box is narrower in buttons than a yes/no/cancel one: the log
  // tells which question this is.
  int questionButtons() {
    std::string last = lastMessage();
    return last.rfind("Q_AreYouSure", 0) == 0 || last.rfind("Q_NewConfirm", 0) == 0 ||
                   last.rfind("Q_Overwrite", 0) == 0
               ? 2
               : 3;
  }
};

}  // namespace programtest
