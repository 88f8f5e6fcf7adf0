// The program as a user meets it: kovstudio started on a copy of the bundled
// root folder under the test's X server, driven with synthetic keys and
// clicks, checked by its pixels, its files and its message boxes.
#include <algorithm>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testpaths.h"

namespace {

namespace fs = std::filesystem;

const char *const kTitle = "the KOV 2.2 Kelm";
constexpr uint32_t kTitleColour = 0x4d8fac, kMenubar = 0xabd3e5, kToggleOn = 0xffd65c, kToggleOff = 0xabd3e5;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Program {
public:
  std::string root, config, data, log, opened, bin;

  // A copy of the bundled root, settings and trash of its own, a fake
  // desktop opener that records what it is asked to open.
  Program() {
    d = XOpenDisplay(nullptr);
    root = kovtest::makeTempDir("program-root");
    fs::copy(kovtest::sourceRootDir(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(fs::path(root) / "languages" / "current.dat");
    fs::remove(fs::path(root) / "layouts" / "splash_startup.bmp");
    config = kovtest::makeTempDir("program-config");
    data = config + "/data";
    log = config + "/messages.log";
    opened = config + "/opened.txt";
    bin = config + "/bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> " << opened << "\n";
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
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
    fs::path exe = program.empty() ? fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio" : fs::path(program);
    pid = fork();
    if (pid == 0) {
      setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_DATA_HOME", data.c_str(), 1);
      setenv("KOVSTUDIO_MESSAGE_LOG", log.c_str(), 1);
      std::string libraries = fs::read_symlink("/proc/self/exe").parent_path().string();
      setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
      setenv("PATH", (bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
      execl(exe.c_str(), "kovstudio", static_cast<char *>(nullptr));
      _exit(127);
    }
  }

  Window find(const std::string &title) {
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

  // The main window, shown and painted.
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

  bool waitUntil(const std::function<bool()> &test, int ms = 5000) {
    for (int t = 0; t < ms; t += 30) {
      if (test()) return true;
      sleepMs(30);
    }
    return false;
  }

  // A pixel of a window, y down.
  uint32_t pixel(Window w, int x, int y) {
    XSync(d, False);
    XImage *image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
    if (image) XDestroyImage(image);
    return value;
  }

  void key(KeySym sym, std::vector<KeySym> modifiers = {}, Window focus = 0) {
    if (focus) XSetInputFocus(d, focus, RevertToParent, CurrentTime);
    for (KeySym m : modifiers) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
    KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XFlush(d);
    // The program reads the modifiers when it handles the key: they stay
    // held until then.
    sleepMs(modifiers.empty() ? 0 : 250);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, CurrentTime);
    XFlush(d);
    sleepMs(150);
  }

  // A click at a window point (y down).
  void click(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(d, -1, sx, sy, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    sleepMs(150);
  }

  // Presses button `index` (0 the first) of the message box with this title.
  bool answer(const std::string &title, int index) {
    Window box = waitFor(title, 8000);
    if (!box) return false;
    sleepMs(200);
    XWindowAttributes a;
    XGetWindowAttributes(d, box, &a);
    int buttons = title == "Question" ? count(box) : 1;
    int gap = (a.width - buttons * 60) / (buttons + 1);
    int x = index * 60 + (index + 1) * gap + 30;
    click(box, x, a.height - 22);
    // Another box of the same title may follow at once: wait for this one.
    return waitUntil([&] { return find(title) != box; });
  }
  int count(Window box) {
    // A yes/no box is narrower in buttons than a yes/no/cancel one: the
    // log tells which question this is.
    (void)box;
    std::string last = lastMessage();
    return last.rfind("Q_AreYouSure", 0) == 0 || last.rfind("Q_NewConfirm", 0) == 0 ||
                   last.rfind("Q_Overwrite", 0) == 0
               ? 2
               : 3;
  }

  std::vector<std::string> messageKeys() {
    std::vector<std::string> keys;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) keys.push_back(line.substr(0, line.find('\t')));
    return keys;
  }
  std::string lastMessage() {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
  }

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
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    if (!answer("Question", 0)) return -2;
    return waitExit();
  }

  Display *d = nullptr;
  pid_t pid = -1;
};

int toggleX(int width, int n, int i) { return width - 1 - 45 * (n - i); }

TEST(Program, StartsInTheStoredRoomWithItsStripAndRoomBar) {
  Program p;
  ASSERT_NE(p.d, nullptr);
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u) << "no main window";
  XWindowAttributes a;
  XGetWindowAttributes(p.d, w, &a);
  EXPECT_EQ(p.pixel(w, 323, 10), kTitleColour);
  EXPECT_EQ(p.pixel(w, a.width - 2, 0), kTitleColour);
  // The menu bar over x 0 to 299, the slanted joint after it.
  EXPECT_EQ(p.pixel(w, 299, 20), kMenubar);
  EXPECT_EQ(p.pixel(w, 300, 0), kMenubar);
  EXPECT_EQ(p.pixel(w, 322, 20), kTitleColour);
  // Four rooms: browser, compositing, drawing, xsheet; xsheet is current.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(p.pixel(w, toggleX(a.width, 4, i) + 3, 10), i == 3 ? kToggleOn : kToggleOff) << "toggle " << i;
  EXPECT_EQ(p.pixel(w, toggleX(a.width, 4, 0) - 2, 10), kTitleColour);
  EXPECT_TRUE(p.messageKeys().empty());

  // Key 2: the compositing room; undo and redo follow.
  p.key(XK_2, {}, w);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 1) + 3, 10) == kToggleOn; }));
  EXPECT_EQ(p.pixel(w, toggleX(a.width, 4, 3) + 3, 10), kToggleOff);
  p.key(XK_z, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 3) + 3, 10) == kToggleOn; }));
  p.key(XK_y, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 1) + 3, 10) == kToggleOn; }));
  // A click on the first toggle.
  p.click(w, toggleX(a.width, 4, 0) + 20, 10);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 0) + 3, 10) == kToggleOn; }));
  EXPECT_EQ(p.quit(w), 0);

  // The next start opens in the browser room.
  p.start();
  w = p.main();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 0) + 3, 10) == kToggleOn; }));
  EXPECT_EQ(p.quit(w), 0);
}

// What a window manager shows of the program (its class and icon), and
// what the start-up leaves for later: the GL driver and the movie libraries
// are loaded by the first view or movie that needs them. The program starts
// in the browser room alone, which holds no OpenGL view (the viewer of the
// other rooms is one).
TEST(Program, MainWindowHasTheProgramIconAndStartsWithoutGLOrMovieLibraries) {
  Program p;
  const passwd *user = getpwuid(geteuid());
  std::ofstream(p.root + "/layouts/" + (user && user->pw_name ? user->pw_name : "user") + ".txt")
      << "browser.layout\n";
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u);
  XClassHint hint = {};
  ASSERT_TRUE(XGetClassHint(p.d, w, &hint));
  EXPECT_STREQ(hint.res_name, "kovstudio");
  EXPECT_STREQ(hint.res_class, "Kovstudio");
  XFree(hint.res_name);
  XFree(hint.res_class);

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  ASSERT_EQ(XGetWindowProperty(p.d, w, XInternAtom(p.d, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  std::vector<long> icon;
  if (data && format == 32) icon.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
  if (data) XFree(data);
  // Width, height, then ARGB pixels, for each size.
  std::vector<std::string> sizes;
  size_t at = 0;
  while (at + 2 <= icon.size()) {
    long lx = icon[at], ly = icon[at + 1];
    ASSERT_TRUE(lx > 0 && ly > 0 && at + 2 + size_t(lx * ly) <= icon.size()) << "a damaged icon entry";
    long opaque = 0, transparent = 0;
    for (long k = 0; k < lx * ly; ++k) {
      uint32_t alpha = uint32_t(icon[at + 2 + size_t(k)]) >> 24;
      opaque += alpha == 255, transparent += alpha == 0;
    }
    EXPECT_GT(opaque, lx * ly / 4) << lx << "x" << ly;
    EXPECT_LT(opaque + transparent, lx * ly * 2) << lx << "x" << ly;
    sizes.push_back(std::to_string(lx) + "x" + std::to_string(ly));
    at += 2 + size_t(lx * ly);
  }
  EXPECT_EQ(at, icon.size());
  EXPECT_EQ(sizes, (std::vector<std::string>{"16x16", "32x32", "48x48"}));

  std::string maps = readFile("/proc/" + std::to_string(p.pid) + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char *library : {"_dri.so", "libLLVM", "libavcodec", "libavformat", "libkovmovie"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " loaded at start-up";
  EXPECT_EQ(p.quit(w), 0);
}

TEST(Program, SavesWithCtrlSAndQuitsAfterAskingWithTheOutputInTheTrash) {
  Program p;
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u);
  std::ofstream(p.root + "/output/movie.avi") << "frames";
  p.key(XK_s, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitUntil([&] { return fs::exists(p.root + "/work/noname.kov"); }));
  // The history is written just after the scene.
  EXPECT_TRUE(p.waitUntil([&] {
    bool historyWritten = false;
    for (auto &e : fs::directory_iterator(p.root + "/env"))
      if (e.path().filename().string().find("_history.txt") != std::string::npos)
        historyWritten = readFile(e.path().string()).find("/work/noname.kov") != std::string::npos;
    return historyWritten;
  }));
  // The undo list is empty after a save: one message, however often asked.
  p.key(XK_z, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitFor("Error", 5000));
  p.key(XK_z, {XK_Control_L}, w);
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"E_WhatIsDoneIsDone"});

  // Alt+F4: no keeps the program; closing the window and yes ends it.
  p.key(XK_F4, {XK_Alt_L}, w);
  EXPECT_TRUE(p.answer("Question", 1));
  EXPECT_EQ(p.waitExit(500), -1);
  EXPECT_EQ(p.quit(w), 0);
  EXPECT_EQ(p.messageKeys(), (std::vector<std::string>{"E_WhatIsDoneIsDone", "Q_AreYouSure", "Q_AreYouSure"}));
  EXPECT_FALSE(fs::exists(p.root + "/output/movie.avi"));
  EXPECT_TRUE(fs::exists(p.data + "/Trash/files/movie.avi"));
}

TEST(Program, HelpOpensTheManualAndContextHelpThePageOfTheClickedControl) {
  Program p;
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(p.d, w, &a);
  p.key(XK_F1, {}, w);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened).find("/doc/index.html") != std::string::npos; }));
  // Help > Manual in the menu bar.
  std::remove(p.opened.c_str());
  p.click(w, 87, 10);
  p.click(w, 100, 40);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened).find("/doc/index.html") != std::string::npos; }));
  p.key(XK_F1, {XK_Shift_L}, w);
  p.click(w, toggleX(a.width, 4, 2) + 20, 10);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened).find("/doc/W_Drawing_Room.html") != std::string::npos; }))
      << readFile(p.opened);
  EXPECT_EQ(p.quit(w), 0);
}

TEST(Program, StartsWithoutLayoutsWithABrokenLayoutAndWithoutCursors) {
  {
    Program p;
    fs::remove_all(p.root + "/layouts");
    p.start();
    EXPECT_TRUE(p.answer("Error", 0));  // the layouts folder cannot be read
    EXPECT_TRUE(p.answer("Error", 0));  // the root folder needs its layouts
    Window w = p.waitFor(kTitle);
    ASSERT_NE(w, 0u);
    std::vector<std::string> keys = p.messageKeys();
    ASSERT_EQ(keys.size(), 2u) << readFile(p.log);
    EXPECT_EQ(keys[0], "E_CanNotReadLayoutDir_%1");
    EXPECT_EQ(keys[1].rfind("The KOV to run needs the '", 0), 0u);
    EXPECT_EQ(p.quit(w), 0);
  }
  {
    Program p;
    std::ofstream(p.root + "/layouts/drawing.layout") << "<layout><panels><grid/></panels></layout>";
    p.start();
    EXPECT_TRUE(p.answer("Error", 0));
    Window w = p.main();
    ASSERT_NE(w, 0u);
    XWindowAttributes a;
    XGetWindowAttributes(p.d, w, &a);
    EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"E_LoadingLayout_%1_%2"});
    // Three rooms are left.
    EXPECT_EQ(p.pixel(w, toggleX(a.width, 3, 2) + 3, 10), kToggleOn);
    EXPECT_EQ(p.pixel(w, toggleX(a.width, 4, 0) + 3, 10), kTitleColour);
    EXPECT_EQ(p.quit(w), 0);
  }
  {
    Program p;
    fs::create_directories(p.config + "/elsewhere");
    std::string copy = p.config + "/elsewhere/kovstudio";
    fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio", copy);
    fs::permissions(copy, fs::perms::owner_all);
    p.start(copy);
    EXPECT_TRUE(p.answer("Error", 0));
    Window w = p.main();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"E_FileNotFound_%1"});
    EXPECT_EQ(p.quit(w), 0);
  }
}

}  // namespace
