#pragma once
// Drives the built program in a child process under X: its windows, XTest
// keys, pointer drags and clicks, file drops, pixels, its message boxes and
// log, the level files it saved and its exit. Each Program runs with a fresh copy of
// the bundled root, settings and trash of its own, and a fake desktop opener
// that records what it is asked to open.

// The level headers first: the X headers define None.
#include "testpaths.h"
#include "texception.h"
#include "timagereader.h"
#include "tlevel.h"
#include "tlevelreader.h"
#include "tvectorimage.h"
#include "xdisplay.h"
#include "xdndsource.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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

// The pause between two looks of a wait.
inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whether the test passes before the deadline, looked at every few ms.
inline bool waitUntil(const std::function<bool()> &test, int ms = 5000) {
  for (double due = nowMs() + ms;;) {
    if (test()) return true;
    if (nowMs() > due) return false;
    sleepMs(10);
  }
}

// The toolkit takes two left presses given less than this apart for a
// double click (by the server's time of the presses).
constexpr int kDoubleClickMs = 200;
// What the server's clock may lag this process's (a coarse clock).
constexpr int kServerClockSlackMs = 10;
// The toolkit merges pointer moves handled less than this apart (and less
// than 10 pixels): a drag's moves come this far apart, as a hand's do.
constexpr int kMoveMergeMs = 30;

inline std::string readFile(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Strokes of each frame of a level file; none while the file can't be read
// (the program may be writing or renaming it).
inline std::vector<int> strokesPerFrame(const std::string &path) {
  std::vector<int> counts;
  try {
    TLevelReaderP reader(TFilePath(path), 0);
    if (!reader) return counts;
    TLevelP level = reader->loadInfo();
    for (auto it = level->begin(); it != level->end(); ++it) {
      TVectorImageP image(reader->getFrameReader(it->first)->load());
      counts.push_back(image ? image->getStrokeCount() : -1);
    }
  } catch (const TException &) {
    counts.clear();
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

// The exit code of `body` run in a child process: the scene model may start
// OpenGL and its threads, which a test process that forks later (the
// program, the toolkit runs of other tests) must not carry.
inline int exitCodeInChild(const std::function<int()> &body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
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

// The pixels of a window area as 0xRRGGBB, row by row (y down); empty
// when the area cannot be read.
inline std::vector<uint32_t> pixels(Display *d, Window w, int x, int y, int lx, int ly) {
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

// A viewable window and its place on the screen.
struct PlacedWindow {
  Window window = 0;
  int x = 0, y = 0, lx = 0, ly = 0;  // root coordinates
};

// Ink: a pixel darker than 110 in every channel.
inline bool dark(uint32_t c) { return ((c >> 16) & 0xff) < 110 && ((c >> 8) & 0xff) < 110 && (c & 0xff) < 110; }

// Dark pixels of a window's area.
inline int darkIn(Display *d, Window w, int x, int y, int lx, int ly) {
  int count = 0;
  for (uint32_t c : pixels(d, w, x, y, lx, ly)) count += dark(c);
  return count;
}

// Every viewable window under w, depth first.
inline std::vector<PlacedWindow> viewableWindows(Display *d, Window w) {
  std::vector<PlacedWindow> out;
  Window rootWindow, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &rootWindow, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    PlacedWindow placed{children[i], 0, 0, a.width, a.height};
    Window child;
    XTranslateCoordinates(d, children[i], rootWindow, 0, 0, &placed.x, &placed.y, &child);
    out.push_back(placed);
    std::vector<PlacedWindow> below = viewableWindows(d, children[i]);
    out.insert(out.end(), below.begin(), below.end());
  }
  if (children) XFree(children);
  return out;
}

// The viewable windows under w of the size, top to bottom, left to right.
inline std::vector<PlacedWindow> windowsOfSize(Display *d, Window under, int lx, int ly) {
  std::vector<PlacedWindow> out;
  for (const PlacedWindow &v : viewableWindows(d, under))
    if (v.lx == lx && v.ly == ly) out.push_back(v);
  std::sort(out.begin(), out.end(), [](const PlacedWindow &a, const PlacedWindow &b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return out;
}

// Whether a message box is drawn: its buttons' row is no longer one colour.
inline bool boxDrawn(Display *d, Window box) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, box, &a)) return false;
  std::vector<uint32_t> row = pixels(d, box, 0, a.height - 22, a.width, 1);
  return std::any_of(row.begin(), row.end(), [&](uint32_t c) { return c != row.front(); });
}

// Whether the window is the only one shown on the screen.
inline bool onlyTopLevel(Display *d, Window w) {
  Window rootWindow = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned count = 0;
  bool only = true;
  if (!XQueryTree(d, rootWindow, &rootWindow, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (children[i] != w && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) only = false;
  }
  if (children) XFree(children);
  return only;
}

// Whether the path is part of a save in progress: the program writes a
// scene into hidden entries beside it (".NAME.saving-…", ".NAME.swap",
// ".NAME.old…", "….part", "….tmp") and renames them in when done.
inline bool saving(const fs::path &path) {
  std::string name = path.filename().string();
  auto endsWith = [&](const std::string &end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  return name.rfind(".", 0) == 0 &&
         (name.find(".saving-") != std::string::npos || name.find(".old") != std::string::npos ||
          endsWith(".swap") || endsWith(".part") || endsWith(".tmp"));
}

// Whether a save in progress lies in the folder.
inline bool savingIn(const fs::path &folder) {
  std::error_code error;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
    if (saving(it->path())) return true;
  return false;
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
constexpr uint32_t kTitleColour = 0x4d8fac, kMenubar = 0xabd3e5, kRoomOn = 0xffd65c;

class Program {
public:
  std::string root, config, data, log, opened, bin;

  explicit Program(const std::string &name = "program") {
    // Menus and popups come and go while windows are searched.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    d = kovtest::openDisplay();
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
      if (fileSizeLimit != RLIM_INFINITY) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (!errors.empty()) {
        int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, STDERR_FILENO), close(fd);
      }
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
    Window w = 0;
    waitUntil([&] { return (w = find(title)) != 0; }, ms);
    return w;
  }

  bool waitGone(const std::string &title, int ms = 5000) {
    return waitUntil([&] { return !find(title); }, ms);
  }

  // The main window once its strip, its menu bar and its room bar show
  // (the child windows paint after the main window, the viewer's OpenGL
  // first paint among them). A start on a loaded machine may take a minute.
  Window main() {
    const int startMs = 60000;
    Window w = waitFor(kTitle, startMs);
    if (!w) return w;
    waitUntil([&] { return pixel(w, 400, 10) == kTitleColour; }, startMs);
    waitUntil([&] { return pixel(w, 299, 20) == kMenubar; }, startMs);
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    waitUntil([&] {
      for (int x = std::max(0, a.width - 200); x < a.width; x += 3)
        if (pixel(w, x, 10) == 0) return false;
      return true;
    }, startMs);
    return w;
  }

  // Starts the program and gives its main window, once painted, the
  // keyboard focus; 0 without a display or a main window.
  Window startFocused() {
    if (!d) return 0;
    start();
    Window w = main();
    if (w) focus(w);
    return w;
  }

  // Whether the test passes before the deadline; a pass counts as the
  // program having handled the input sent before it.
  bool waitUntil(const std::function<bool()> &test, int ms = 5000) {
    if (!programtest::waitUntil(test, ms)) return false;
    seenMs = nowMs();
    return true;
  }

  // Room i (0 browser, 1 compositing, 2 drawing, 3 sheet) shown: its
  // toggle in the room bar is lit, and the room's windows are mapped before.
  bool roomShown(Window w, int i) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    return pixel(w, a.width - 1 - 45 * (4 - i) + 3, 10) == kRoomOn;
  }
  // Shows room i with its digit key.
  bool showRoom(Window w, int i) {
    key(KeySym(XK_1 + i));
    return waitUntil([&] { return roomShown(w, i); }, 8000);
  }
  // Shows the browser room and gives its scene pane's fields: camera width
  // and height, then the frame rate below the width; none when they do not
  // show.
  std::vector<PlacedWindow> scenePaneFields(Window w) {
    std::vector<PlacedWindow> fields;
    if (!showRoom(w, 0) || !waitUntil([&] { return (fields = windowsOfSize(d, w, 29, 14)).size() == 3; }))
      return {};
    return fields;
  }

  // Whether the server gives the keys to the window.
  bool focused(Window w) {
    Window now = 0;
    int revert = 0;
    XGetInputFocus(d, &now, &revert);
    return now == w;
  }
  // Shows the drawing room and waits for its viewer's first paint (the
  // camera box's red dotted lines).
  bool showDrawingRoom(Window w) {
    if (!showRoom(w, 2)) return false;
    bool red = waitUntil([&] {
      for (uint32_t c : pixels(w, 120, 100, 580, 640))
        if ((c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 80) return true;
      return false;
    });
    return red && waitStill(w, 120, 100, 580, 640);
  }

  // Whether an area of a window stops changing before the deadline: two
  // looks a paint apart see the same pixels.
  bool waitStill(Window w, int x, int y, int lx, int ly, int ms = 5000) {
    std::vector<uint32_t> last = pixels(w, x, y, lx, ly);
    return waitUntil([&] {
      sleepMs(100);
      std::vector<uint32_t> now = pixels(w, x, y, lx, ly);
      return std::exchange(last, now) == now;
    }, ms);
  }

  // Starts the program, draws frames 1..n in the drawing room (`draw`
  // draws frame f in the main window) and shows the sheet room; the main
  // window, else 0.
  Window startAndDraw(int n, const std::function<void(Window, int)> &draw) {
    Window w = startFocused();
    if (!w || !showRoom(w, 2)) return 0;
    for (int f = 1; f <= n; ++f) {
      if (f > 1) key(XK_period);
      draw(w, f);
    }
    return showRoom(w, 3) ? w : 0;
  }

  // Gives the window the keyboard focus, once the server has it there.
  void focus(Window w) {
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    programtest::waitUntil([&] { return focused(w); }, 2000);
  }

  std::vector<uint32_t> pixels(Window w, int x, int y, int lx, int ly) {
    return programtest::pixels(d, w, x, y, lx, ly);
  }

  // A pixel of a window, y down.
  uint32_t pixel(Window w, int x, int y) {
    std::vector<uint32_t> one = pixels(w, x, y, 1, 1);
    return one.empty() ? 0xDEADBEEF : one.front();
  }

  // The pixels of a window area once the test passes on them, else the
  // last ones seen at the deadline.
  std::vector<uint32_t> waitPixels(Window w, int x, int y, int lx, int ly,
                                   const std::function<bool(const std::vector<uint32_t> &)> &test, int ms = 5000) {
    std::vector<uint32_t> seen;
    waitUntil([&] { return test(seen = pixels(w, x, y, lx, ly)); }, ms);
    return seen;
  }
  // A pixel once the test passes on it, else the last one seen.
  uint32_t waitPixel(Window w, int x, int y, const std::function<bool(uint32_t)> &test, int ms = 5000) {
    uint32_t seen = 0xDEADBEEF;
    waitUntil([&] { return test(seen = pixel(w, x, y)); }, ms);
    return seen;
  }
  // A pixel once it has the colour, else the last one seen.
  uint32_t waitPixel(Window w, int x, int y, uint32_t colour, int ms = 5000) {
    return waitPixel(w, x, y, [colour](uint32_t c) { return c == colour; }, ms);
  }
  // A pixel once it has another colour, else the last one seen.
  uint32_t waitPixelNot(Window w, int x, int y, uint32_t colour, int ms = 5000) {
    return waitPixel(w, x, y, [colour](uint32_t c) { return c != colour; }, ms);
  }

  void keyDown(KeySym sym, bool down) {
    fakeKey(sym, down);
    XFlush(d);
  }
  // A key event queued for the server (sent with the next flush).
  void fakeKey(KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
  }

  // A key with modifiers, given to the focus window first when one is named.
  // The press and release go to the server together: a test descheduled
  // between them would hold the key past the auto-repeat delay, and the
  // server would type it again.
  void key(KeySym sym, std::vector<KeySym> modifiers = {}, Window focusWindow = 0) {
    if (focusWindow) focus(focusWindow);
    for (KeySym m : modifiers) fakeKey(m, true);
    fakeKey(sym, true);
    fakeKey(sym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) fakeKey(*it, false);
    XFlush(d);
  }

  // A key held until the server has repeated it a few times. The hold is
  // the input itself, so it lasts the server's auto-repeat delay and
  // intervals.
  void holdKey(KeySym sym, int repeats = 3) {
    unsigned delay = 660, interval = 40;
    XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval);
    keyDown(sym, true);
    sleepMs(int(delay + unsigned(repeats) * interval));
    keyDown(sym, false);
  }

  // Keys typed one after the other.
  void type(const std::vector<KeySym> &keys) {
    for (KeySym k : keys) key(k);
  }

  // Whether the server has the pointer at a screen point.
  bool pointerAt(int sx, int sy) {
    Window rootWindow, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(d, DefaultRootWindow(d), &rootWindow, &child, &rx, &ry, &wx, &wy, &mask) && rx == sx &&
           ry == sy;
  }

  // The pointer at a window point (y down), once the server has it there.
  void moveTo(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(d, -1, sx, sy, CurrentTime);
    XFlush(d);
    programtest::waitUntil([&] { return pointerAt(sx, sy); }, 2000);
  }

  // A button pressed or released where the pointer is. A left press waits
  // the double-click interval after the previous one and after the last
  // wait that saw the program handle it: two clicks stay two.
  void button(unsigned b, bool down) {
    if (b == 1 && down && leftPressMs > 0) {
      double due = std::max(leftPressMs, seenMs) + kDoubleClickMs + kServerClockSlackMs;
      programtest::waitUntil([&] { return nowMs() >= due; }, kDoubleClickMs + 2 * kServerClockSlackMs);
    }
    XTestFakeButtonEvent(d, b, down ? True : False, CurrentTime);
    if (b == 1 && down)
      leftPressTaken();
    else
      XFlush(d);
  }
  // The server times a press when it takes it, which a busy server does
  // late: the interval to the next counts from then.
  void leftPressTaken() {
    XSync(d, False);
    leftPressMs = nowMs();
  }

  // A drag through window points (y down).
  void drag(Window w, const std::vector<std::pair<int, int>> &points, unsigned b = 1) {
    moveTo(w, points.front().first, points.front().second);
    button(b, true);
    for (size_t i = 1; i < points.size(); ++i) {
      sleepMs(kMoveMergeMs);
      moveTo(w, points[i].first, points[i].second);
    }
    button(b, false);
  }

  // A click at a window point (y down).
  void click(Window w, int x, int y, unsigned b = 1) { drag(w, {{x, y}}, b); }
  // A click whose press is held 100 ms, as a hand gives it.
  void heldClick(Window w, int x, int y, unsigned b = 1) {
    moveTo(w, x, y);
    button(b, true);
    sleepMs(100);
    button(b, false);
  }

  // The screen as a PNG in the folder KOV_SHOTS names, if any (for a
  // person to look at).
  void screenshot(const std::string &name) {
    if (const char *dir = std::getenv("KOV_SHOTS")) {
      std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
      [[maybe_unused]] int rc = std::system(command.c_str());
    }
  }

  // Two left clicks at a window point that the toolkit takes for a double
  // click.
  void doubleClick(Window w, int x, int y) {
    moveTo(w, x, y);
    button(1, true);
    button(1, false);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    leftPressTaken();
  }

  // A popup menu of this many entries (separators count) once shown, else 0.
  Window popupMenu(int rows, int ms = 5000) {
    Window menu = 0;
    waitUntil([&] {
      menu = findWindow(DefaultRootWindow(d), [&](const XWindowAttributes &a) {
        return a.override_redirect && a.height == rows * 20 + 10;
      });
      return menu != 0;
    }, ms);
    return menu;
  }

  // A right click at a window point, then the entry of the menu it opens;
  // false when no menu of that many rows opened.
  bool menuEntry(Window w, int x, int y, int rows, int entry) {
    click(w, x, y, 3);
    Window menu = popupMenu(rows);
    return menu && choose(menu, 30, entry * 20 + 10);
  }

  // Clicks an entry of an open menu, then waits for the menu to close and
  // the keys to go where they went before (a press on the menu takes them).
  bool choose(Window menu, int x, int y) {
    Window before = 0;
    int revert = 0;
    XGetInputFocus(d, &before, &revert);
    click(menu, x, y);
    return waitUntil([&] { return !viewable(menu) && (before <= PointerRoot || focused(before)); });
  }

  bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }

  // The sheet's frame numbers (41 pixels wide) once a room shows them, else 0.
  Window sheetRows(int ms = 5000) {
    Window rows = 0;
    waitUntil([&] {
      rows = findWindow(DefaultRootWindow(d), [](const XWindowAttributes &a) { return a.width == 41 && a.height > 200; });
      return rows != 0;
    }, ms);
    return rows;
  }
  // The sheet's cells: beside the frame numbers, 45 pixels to their right.
  Window sheetCells(Window rows) {
    XWindowAttributes at = {};
    XGetWindowAttributes(d, rows, &at);
    Window rootWindow, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, rows, &rootWindow, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return findWindow(parent, [&](const XWindowAttributes &a) {
      return a.x == at.x + 45 && a.y == at.y && a.height == at.height;
    });
  }

  // Presses button `index` (0 the first) of the message box with this title.
  bool answer(const std::string &title, int index) {
    Window box = waitFor(title, 8000);
    if (!box) return false;
    waitUntil([&] { return boxDrawn(d, box); });
    XWindowAttributes a;
    XGetWindowAttributes(d, box, &a);
    int buttons = title == "Question" ? questionButtons() : 1;
    int gap = (a.width - buttons * 60) / (buttons + 1);
    int x = index * 60 + (index + 1) * gap + 30;
    click(box, x, a.height - 22);
    // Another box of the same title may follow at once: wait for this one.
    return waitUntil([&] { return find(title) != box; });
  }

  // Saves with Ctrl+S until `written` passes; a key that reaches the
  // program while it is busy may be lost, so it asks up to three times.
  bool save(const std::function<bool()> &written) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (written()) return true;
      key(XK_s, {XK_Control_L});
      if (waitUntil(written, 5000)) return true;
    }
    return false;
  }

  // Saves a scene with Ctrl+S into the root's work folder, where a new
  // scene goes, and gives the scene file written, "" when none was. The
  // file of the previous save, when given, is removed first.
  std::string saveInWork(const std::string &previous = "") {
    if (!previous.empty()) fs::remove(previous);
    const fs::path work = fs::path(root) / "work";
    std::string path;
    auto written = [&] {
      if (savingIn(work)) return false;
      std::error_code error;
      for (auto it = fs::directory_iterator(work, error); !error && it != fs::directory_iterator(); it.increment(error))
        if (it->path().extension() == ".kov") path = it->path().string();
      return !error && !path.empty() && fs::exists(path) && fs::file_size(path, error) > 0;
    };
    return save(written) ? path : std::string();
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
    int code = -1;
    programtest::waitUntil([&] {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != pid) return false;
      pid = -1;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
      return true;
    }, ms);
    return code;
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
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
      if (saving(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->path().extension() == ".pli" &&
          std::find(bundledPli.begin(), bundledPli.end(), it->path().string()) == bundledPli.end())
        files.push_back(it->path().string());
    }
    return files;
  }

  Display *d = nullptr;
  pid_t pid = -1;
  // More variables for the program (HOME ...), set last.
  std::vector<std::pair<std::string, std::string>> environment;
  // A file for the program's error output, when named.
  std::string errors;
  // The largest file the program may write (ulimit -f), in bytes.
  rlim_t fileSizeLimit = RLIM_INFINITY;
  std::vector<std::string> bundledPli;

private:
  // When the last left press was sent, and when a wait last passed.
  double leftPressMs = 0, seenMs = 0;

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
