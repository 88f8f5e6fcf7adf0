// The toolkit started as a program: a small shell with a few widgets runs
// through TWidgetImp::QeskWinMain in a child process, paints, receives
// synthetic clicks and keys (XTest), runs posted messages and quits; a
// second run reads back what the first saved. Each run reports what it saw
// in a results file that the test reads.
#include "qkconsts.h"
#include "tcursor.h"
#include "tenv.h"
#include "tfilepath.h"
#include "texception.h"
#include "tmainshell.h"
#include "traster.h"
#include "tsplashwindow.h"
#include "tthread.h"
#include "ttoolkithooks.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "wscursor.h"
#include "wsmessagebox.h"
#include "wswindow.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "testpaths.h"
#include "xdisplay.h"

namespace {

// --- results of a child run
std::map<std::string, std::string> g_results;
// Numbers the message boxes of one child, so that the first is read back as "box1" and a test can
// assert that no second one came.
int g_boxCount = 0;

// Formats through a stream, so a bool is stored as "1" or "0". Recording a key again replaces its
// earlier value.
template <class T>
void record(const std::string &key, const T &value) {
  std::ostringstream out;
  out << value;
  g_results[key] = out.str();
}

// What the parent knows of a finished child. A key that was not recorded reads as "(none)", which
// lets a test assert that something did not happen, and the lookup adds no entry to the map.
struct ChildRun {
  int exitCode = -1;
  std::map<std::string, std::string> values;
  std::string operator[](const std::string &key) const {
    auto it = values.find(key);
    return it == values.end() ? "(none)" : it->second;
  }
};

// Runs `body` in a child process and carries its results back through a file, since the child's
// g_results is not visible to the parent. The folder is made once and the counter gives each run
// its own file. The body's return value becomes the exit code.
ChildRun runChild(const std::function<int()> &body) {
  static int counter = 0;
  static std::string dir = kovtest::makeTempDir("startup-results");
  std::string file = dir + "/run" + std::to_string(++counter);
  int status = kovtest::runOnReadyServer([&] {
    // Boxes are recorded instead of shown, so a run that reports an error goes on without someone
    // to click it away.
    ws::setMessageBoxHook([](const std::wstring &caption, const std::wstring &text) {
      record("box" + std::to_string(++g_boxCount), toUtf8String(caption + L": " + text));
    });
    int code = body();
    std::ofstream out(file);
    // The format is one line per entry, key and value parted by a tab. A line break inside a value
    // would split the entry, so it becomes '|', which is how the expected box texts spell it.
    for (auto &entry : g_results) {
      std::string value = entry.second;
      for (char &c : value)
        if (c == '\n') c = '|';
      out << entry.first << '\t' << value << '\n';
    }
    // _exit neither flushes C++ streams nor runs destructors, so the file has to be closed by hand
    // before it.
    out.close();
    // Leaves without static destructors or exit handlers, so the child does not tear down the
    // shell or the test framework it shares with the parent.
    _exit(code);
  });
  ChildRun run;
  // A child ended by a signal gets 200 plus the signal number, for example 211 for signal 11, to
  // stay apart from the codes 0, 1 and 3 that the bodies return.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Splits at the first tab, so a value may hold further tabs. A child that died before writing
    // leaves no file, and then each lookup gives "(none)".
    size_t tab = line.find('\t');
    if (tab != std::string::npos) run.values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return run;
}

// --- the shell and its widgets

Display *display() { return ws::display(); }

// 0 stands for a widget that has no native side yet.
unsigned long windowOf(TWidget *w) { return w->getImp() ? w->getImp()->m_window : 0; }

// Reads one pixel back from the server, with native coordinates (y down). The sync makes the
// server finish earlier drawing requests first. On failure the result has bits above the low 24,
// so it cannot be mistaken for a colour.
uint32_t pixel(TWidget *w, int x, int y) {
  XSync(display(), False);
  XImage *image = XGetImage(display(), windowOf(w), x, y, 1, 1, AllPlanes, ZPixmap);
  uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
  if (image) XDestroyImage(image);
  return value;
}

// Pads to six digits, so blue reads "0000ff". The failure value of pixel() prints with its eight
// digits.
std::string hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06x", v);
  return buffer;
}

// Draws one sample of each primitive at fixed places, in toolkit coordinates with y up. The first
// step of the test reads single pixels around these places, so moving a shape here means moving
// its probes there.
class Painter final : public TWidget {
public:
  using TWidget::TWidget;
  int paints = 0;
  void draw() override {
    ++paints;
    setColor(QkConsts::Red);
    // Both corners belong to the rectangle: it covers 2..11 in x and y. The probes at x 12 and at
    // y 1 must still show the background.
    fillRect(2, 2, 11, 11);
    setColor(TWidget::Black);
    drawLine(TPoint(0, 0), TPoint(9, 0));
    setColor(QkConsts::Blue);
    drawRect(20, 2, 29, 11);
    setColor(TWidget::Black);
    // The point is the left end of the baseline. In the 40-pixel-high widget, baseline 5 is native
    // row 34.
    drawText(TPoint(40, 5), std::string("W"));
    // Four different colours, so that a flip in either direction or a swap of red and blue changes
    // what is read back.
    TRaster32P small(2, 2);
    small->pixels(0)[0] = TPixelRGBM32(0, 0, 255);
    small->pixels(0)[1] = TPixelRGBM32(0, 255, 0);
    small->pixels(1)[0] = TPixelRGBM32(255, 0, 0);
    small->pixels(1)[1] = TPixelRGBM32(255, 255, 255);
    rectwrite(small, TPoint(60, 2));
    TRaster32P large(4, 4);
    large->fill(TPixelRGBM32(255, 255, 0));
    // Two columns of this raster fall inside the widget and two beyond its right edge; the next
    // one lies wholly outside. Both must be clipped.
    rectwrite(large, TPoint(getLx() - 2, 0));
    rectwrite(large, TPoint(getLx() + 5, 0));
  }
};

// Notes the events it receives and leaves judging them to the steps. Presses, releases and keys
// are kept whole, crossings and right button events as names in one list, so that their order can
// be checked.
class Recorder final : public TWidget {
public:
  // The tests pass 2 for a widget that Tab should stop at and leave 0 for one it should pass over.
  Recorder(TWidget *parent, const std::string &name, int focusHandling = 0)
      : TWidget(parent, name), m_focusHandling(focusHandling) {}
  std::vector<TMouseEvent> downs, ups;
  int doubleClicks = 0, configures = 0, ticks = 0, focusIn = 0;
  std::vector<int> keys;
  std::vector<std::string> events;
  int wheel = 0;
  TPoint wheelPos;
  std::string helpReference;
  void enter(const TMouseEvent &) override { events.push_back("enter"); }
  void leave(const TMouseEvent &) override { events.push_back("leave"); }
  void rightButtonDown(const TMouseEvent &) override { events.push_back("rightDown"); }
  void rightButtonUp(const TMouseEvent &) override { events.push_back("rightUp"); }
  // Adds up the notches but keeps the position of the latest one.
  void mouseWheel(const TMouseEvent &e, int delta) override {
    wheel += delta;
    wheelPos = e.m_pos;
  }
  std::string getContextHelpReference(const TPoint &) override { return helpReference; }
  void leftButtonDown(const TMouseEvent &e) override { downs.push_back(e); }
  void leftButtonUp(const TMouseEvent &e) override { ups.push_back(e); }
  void leftButtonDoubleClick(const TMouseEvent &) override { ++doubleClicks; }
  void keyDown(int key, unsigned long, const TPoint &) override { keys.push_back(key); }
  void configureNotify(const TDimension &) override { ++configures; }
  void onTimer(int) override { ++ticks; }
  // A bool adds 1 or 0, so gains of the focus are counted and losses are not.
  void onFocusChange(bool on) override { focusIn += on; }
  int getFocusHandling() override { return m_focusHandling; }
  void draw() override {
    setColor(QkConsts::Gray150);
    fillRect(getBounds());
  }

private:
  int m_focusHandling;
};

using Step = std::function<bool()>;

// What the server holds of a top-level window's owner, read back as a
// window manager reads it: WM_CLASS, _NET_WM_PID (this process?),
// WM_CLIENT_MACHINE (this host?) and the sizes in _NET_WM_ICON.
std::string ownerProperties(unsigned long window) {
  // Builds one line of text, so that a single comparison in the test covers the name, the process,
  // the host and the icons.
  std::ostringstream out;
  XClassHint hint = {};
  if (XGetClassHint(display(), window, &hint)) {
    out << hint.res_name << " " << hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  // Reads a whole property of type CARDINAL. An absent property or one of another type gives an
  // empty vector.
  auto cardinals = [&](const char *name) {
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), name, False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
      // Xlib hands out 32-bit property data as an array of C longs, also where a long has 64 bits,
      // so the data may not be read as uint32_t.
      if (format == 32) values.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
      XFree(data);
    }
    return values;
  };
  std::vector<long> pid = cardinals("_NET_WM_PID");
  out << " pid " << (pid.size() == 1 && pid[0] == long(getpid()) ? "ok" : "wrong");
  // The last byte stays zero, because gethostname need not terminate a name that it had to cut.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  XTextProperty machine = {};
  std::string stored;
  if (XGetWMClientMachine(display(), window, &machine) && machine.value) {
    // The length comes from nitems; the text is not taken to end with a zero.
    stored.assign(reinterpret_cast<char *>(machine.value), machine.nitems);
    XFree(machine.value);
  }
  out << " host " << (stored == host && !stored.empty() ? "ok" : "wrong");
  std::vector<long> icon = cardinals("_NET_WM_ICON");
  out << " icon";
  // The property holds images one after another: width, height, then width * height pixels. A 16 x
  // 16 image takes 2 + 256 longs, so the next header is at 258.
  for (size_t at = 0; at + 1 < icon.size(); at += 2 + size_t(icon[at] * icon[at + 1])) {
    out << " " << icon[at] << "x" << icon[at + 1];
    long opaque = 0;
    // Counts pixels whose alpha is 255. An image without one gets the mark "(empty)", so an icon
    // of the right size with nothing in it still fails the comparison. The second bound stops at
    // the end of a property shorter than its header says.
    for (long k = 0; k < icon[at] * icon[at + 1] && at + 2 + size_t(k) < icon.size(); ++k)
      opaque += (uint32_t(icon[at + 2 + size_t(k)]) >> 24) == 255;
    if (opaque == 0) out << "(empty)";
  }
  return out.str();
}

// A main shell that drives a test from inside the event loop. The virtual methods record when the
// toolkit calls them, onInit builds the widgets, and a timer works through `steps`, polling a step
// until it returns true. When the steps run out the shell closes itself.
class TestShell final : public TMainshell {
public:
  TestShell() : TMainshell("kovtest shell") {}
  std::function<void(TestShell &)> onInit;
  std::function<bool()> onBeforeShow;
  std::vector<Step> steps;
  bool resizable = true;
  size_t step = 0;
  int ticks = 0;

  std::string getEnvPrefix() override { return "KovTest"; }
  int getMainIconId() override { return 101; }
  bool isResizable() override { return resizable; }
  TDimension getPreferredSize() override { return TDimension(300, 200); }
  // Called while the window exists but is not shown, so the values recorded here describe the
  // state before the start is complete. The widgets are created after that, by onInit.
  void init() override {
    record("init.visible", ws::isVisible(windowOf(this)));
    ws::Rect r = ws::getScreenRect(windowOf(this));
    record("init.rect", std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                            std::to_string(r.width()) + " " + std::to_string(r.height()));
    record("init.started", TWidgetImp::isStarted());
    record("init.properties", ownerProperties(windowOf(this)));
    if (onInit) onInit(*this);
  }
  // A shell without children passes the check trivially. The timer starts here, after init, so the
  // first step finds the widgets in place. Returning false makes the program end without showing
  // the window.
  bool beforeShow() override {
    record("beforeShow.sonsCreated", getSonCount() == 0 || getSon(0)->getImp() != nullptr);
    startTimer(15);
    return onBeforeShow ? onBeforeShow() : true;
  }
  void atExit() override { record("atExit", 1); }
  void onContextHelp(const std::string &reference) override { record("contextHelp", reference); }
  void onTimer(int) override {
    ++ticks;
    if (step < steps.size()) {
      // Finishing a step also resets the tick count, so each step has the full time for itself,
      // and steps may use `ticks` for a shorter limit of their own.
      if (steps[step]()) ++step, ticks = 0;
      // More than 300 ticks of 15 ms, about 4.5 seconds, without success: the number of the step
      // is recorded and the rest dropped. The following tick then closes the shell, so a stuck
      // test still ends and reports where.
      if (ticks > 300) {
        record("timeout.step", step);
        steps.clear();
      }
      return;
    }
    // Stopped first, or later ticks would send further close messages.
    stopTimer();
    sendClose();
  }
  // What the window manager sends when the user closes the window.
  void sendClose() {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = windowOf(this);
    e.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display(), "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window. The close thus takes the way through the event queue, as a real one does.
    XSendEvent(display(), windowOf(this), False, NoEventMask, &e);
    XFlush(display());
  }
};

// The hot spot and width of the cursor the server shows now.
std::string shownCursor() {
  // Waits for the server to handle the cursor changes sent so far before asking what it shows.
  XSync(display(), False);
  XFixesCursorImage *image = XFixesGetCursorImage(display());
  if (!image) return "none";
  std::string text = std::to_string(image->xhot) + " " + std::to_string(image->yhot) + " " +
                     std::to_string(image->width);
  // The image and its pixels are one allocation, so one XFree is enough.
  XFree(image);
  return text;
}

// XTest input at a point of a widget given y up.
void click(TWidget *w, int x, int y, int times = 1) {
  int sx = x, sy = w->getLy() - 1 - y;
  ws::clientToScreen(windowOf(w), sx, sy);
  XTestFakeMotionEvent(display(), -1, sx, sy, CurrentTime);
  for (int i = 0; i < times; ++i) {
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
  }
  XFlush(display());
}

// Sends press and release of the key that carries the symbol, without any modifier. It returns
// once the events are flushed, so steps have to wait for their effect.
void tap(KeySym sym) {
  KeyCode code = XKeysymToKeycode(display(), sym);
  XTestFakeKeyEvent(display(), code, True, CurrentTime);
  XTestFakeKeyEvent(display(), code, False, CurrentTime);
  XFlush(display());
}

// Low byte first, as cursor files need it: 0x1234 becomes 34 12.
void put16(std::string &b, unsigned v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); }
// The low half goes first as well, which makes the whole number little-endian.
void put32(std::string &b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// A 32 x 32 cursor file of 32-bit pixels, all opaque black.
std::string cursorFile() {
  std::string b;
  // The directory header: reserved 0, type 2 for a cursor, one image.
  put16(b, 0), put16(b, 2), put16(b, 1);
  // The 40-byte bitmap header, 4096 bytes of pixels and 128 bytes of mask, 4264 in all. It has to
  // agree with what is appended below.
  const uint32_t size = 40 + 32 * 32 * 4 + 32 * 4;
  b += char(32), b += char(32), b += char(0), b += char(0);
  // For a cursor these two fields are the hot spot, 4 and 5, which the test reads back from the
  // server. The image data starts at 22, after the 6-byte header and one 16-byte entry.
  put16(b, 4), put16(b, 5), put32(b, size), put32(b, 22);
  // The height is given as 64, twice the real one, since it counts the colour rows and the mask
  // rows together.
  put32(b, 40), put32(b, 32), put32(b, 64), put16(b, 1), put16(b, 32);
  // The six remaining fields of the bitmap header, which bring it from 16 to its 40 bytes.
  for (int i = 0; i < 6; ++i) put32(b, 0);
  for (int i = 0; i < 32 * 32; ++i) put32(b, 0xFF000000u);
  // The mask has one bit per pixel, so a row is 4 bytes. Zero bits leave the colour pixels in
  // charge.
  b += std::string(32 * 4, '\0');
  return b;
}

// Gives each test its own program root and settings folder through the environment, which the
// children inherit. Several children of one test share the settings, and the restore test depends
// on that. The root has no layouts folder, so no startup picture exists unless a test adds one.
class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    m_root = kovtest::makeTempDir("startup-root");
    std::filesystem::create_directories(m_root + "/languages");
    std::filesystem::copy_file(kovtest::sourceRootDir() + "/languages/current.txt",
                               m_root + "/languages/current.txt");
    m_config = kovtest::makeTempDir("startup-config");
    setenv("KOVSTUDIO_ROOT", m_root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
  }
  std::string m_root, m_config;
};

// Logs its index when delivered on the main thread and -1 otherwise, so a delivery on the wrong
// thread shows up as a wrong sequence. The log has no lock: it is written by deliveries and read
// by steps, both on the main thread. It must outlive the last message.
class PostedIndex final : public TThread::Msg {
public:
  PostedIndex(std::vector<int> &log, int index) : m_log(log), m_index(index) {}
  void onDeliver() override { m_log.push_back(TThread::isMainThread() ? m_index : -1); }

private:
  std::vector<int> &m_log;
  int m_index;
};

TEST_F(Startup, ShellPaintsTakesInputRunsPostedWorkQuitsAndIsRestoredNextRun) {
  ChildRun first = runChild([] {
    // Where the window manager would have put the window last time.
    TEnv::RectVar("KovTestMainWindow", TRect()) = TRect(600, 300, 1099, 699);
    // The shell is static, but the variables below are locals captured by reference. That holds
    // because the steps run inside QeskWinMain, before this body returns.
    static TestShell shell;
    Painter *painter = nullptr;
    Recorder *clicker = nullptr, *a = nullptr, *c = nullptr, *sized = nullptr;
    std::vector<int> posted;
    std::thread worker;
    double wait = 0;
    shell.onInit = [&](TestShell &s) {
      painter = new Painter(&s, "painter");
      painter->setPlacement(TRect(10, 10, 109, 49));
      painter->setBackgroundColor(TWidget::White);
      clicker = new Recorder(&s, "clicker");
      clicker->setPlacement(TRect(150, 10, 249, 89));
      // The Tab order under test: `a` and `c` take the focus, `b` and `d` do not. `c` lies inside
      // `b`, so Tab has to go down into a widget that it does not stop at itself.
      a = new Recorder(&s, "a", 2);
      a->setPlacement(TRect(300, 10, 319, 29));
      auto *b = new Recorder(&s, "b");
      b->setPlacement(TRect(330, 10, 399, 49));
      c = new Recorder(b, "c", 2);
      c->setPlacement(TRect(5, 5, 14, 14));
      auto *d = new Recorder(b, "d", 0);
      d->setPlacement(TRect(20, 5, 29, 14));
      sized = new Recorder(&s, "sized");
      sized->setPlacement(TRect(420, 10, 449, 39));
    };
    shell.steps = {
        [&] { return painter->paints > 0 && ws::isVisible(windowOf(&shell)); },
        [&] {
          record("title", ws::getWindowTitle(windowOf(&shell)));
          record("started", TWidgetImp::isStarted());
          // Toolkit (x, y) is native (x, 39 - y) in the 40-pixel-high painter.
          record("fill.corners", hex(pixel(painter, 2, 37)) + " " + hex(pixel(painter, 11, 28)));
          record("fill.outside", hex(pixel(painter, 12, 28)) + " " + hex(pixel(painter, 2, 38)));
          record("line.ends", hex(pixel(painter, 0, 39)) + " " + hex(pixel(painter, 9, 39)) + " " +
                                  hex(pixel(painter, 10, 39)));
          // Two opposite corners show the outline; the third point is inside and must keep the
          // white background.
          record("rect", hex(pixel(painter, 20, 37)) + " " + hex(pixel(painter, 29, 28)) + " " +
                             hex(pixel(painter, 25, 33)));
          int above = 0, below = 0;
          // Counts black pixels in the columns of the "W", split at the baseline row 34. The black
          // line of the painter also lies in row 39 but ends at x 9, outside the scanned columns.
          for (int y = 20; y < 40; ++y)
            for (int x = 40; x < 56; ++x)
              if (pixel(painter, x, y) == 0) (y <= 34 ? above : below)++;
          record("text.above", above > 5);
          record("text.below", below);
          // Toolkit y 2 is native row 37, so the first two probes read pixels(0) and the last two,
          // one row higher on the screen, pixels(1).
          record("raster", hex(pixel(painter, 60, 37)) + " " + hex(pixel(painter, 61, 37)) + " " +
                               hex(pixel(painter, 60, 36)) + " " + hex(pixel(painter, 61, 36)));
          record("raster.clipped", hex(pixel(painter, 99, 39)) + " " + hex(pixel(painter, 97, 39)));
          // The synthetic clicks go to whatever window lies under the pointer, so the shell has to
          // be on top.
          ws::raiseWindow(windowOf(&shell));
          // Two quick clicks should arrive as one press, one double click and two releases. The
          // next step therefore waits for the releases.
          click(clicker, 10, 20, 2);
          return true;
        },
        [&] { return clicker->ups.size() >= 2; },
        [&] {
          record("downs", clicker->downs.size());
          record("down.pos", std::to_string(clicker->downs[0].m_pos.x) + " " +
                                 std::to_string(clicker->downs[0].m_pos.y));
          record("down.pressure", clicker->downs[0].m_pressure);
          record("doubleClicks", clicker->doubleClicks);
          // Longer than the 200 ms in which a second press counts as a double click. The next step
          // polls the clock instead of sleeping, so the event loop keeps running.
          wait = ws::nowMilliseconds() + 260;
          return true;
        },
        [&] {
          if (ws::nowMilliseconds() < wait) return false;
          click(clicker, 12, 22);
          return true;
        },
        [&] { return clicker->ups.size() >= 3; },
        [&] {
          record("downs.later", clicker->downs.size());
          TWidget::setFocusOwner(clicker);
          // The expected codes show the mapping: a letter gives its character (97), Left 18,
          // Delete -22, F5 105, Return 13 and Backspace 8.
          for (KeySym k : {XK_a, XK_Left, XK_Delete, XK_F5, XK_Return, XK_BackSpace}) tap(k);
          return true;
        },
        [&] { return clicker->keys.size() >= 6 || shell.ticks > 60; },
        [&] {
          // Reached after six keys or after 60 ticks. A missing key thus shows as a wrong list in
          // the results, not as a timeout.
          std::string keys;
          for (int k : clicker->keys) keys += std::to_string(k) + " ";
          record("keys", keys);
          TWidget::setFocusOwner(a);
          tap(XK_Tab);
          return true;
        },
        [&] { return TWidget::getFocusOwner() == c || shell.ticks > 40; },
        [&] {
          record("tab.first", TWidget::getFocusOwner() ? TWidget::getFocusOwner()->getName() : "none");
          // This Tab should change nothing, so there is no event to wait for. The step lets 100 ms
          // pass and then looks where the focus is.
          tap(XK_Tab);
          wait = ws::nowMilliseconds() + 100;
          return true;
        },
        [&] {
          if (ws::nowMilliseconds() < wait) return false;
          record("tab.second", TWidget::getFocusOwner() ? TWidget::getFocusOwner()->getName() : "none");
          // Resizes: one pixel wide gives no configureNotify; an empty rectangle is only stored.
          int before = sized->configures;
          // From 30 to 40 pixels wide: one notification is expected.
          sized->setGeometry(TRect(420, 10, 459, 39));
          record("resize.normal", sized->configures - before);
          sized->setGeometry(TRect(420, 10, 420, 39));
          // The one notification of the normal resize is taken off, so 0 means that the second
          // resize added none.
          record("resize.onePixel", sized->configures - before - 1);
          record("resize.geometry", sized->getLx());
          // The server's own geometry of the window, before and after an
          // empty rectangle elsewhere.
          auto serverGeometry = [&] {
            // Asks the server, not the widget, because the widget may store a rectangle that its
            // window does not take. The position is translated to the root window, so a move would
            // show too.
            XSync(display(), False);
            Window root, child;
            int x = 0, y = 0;
            unsigned w = 0, h = 0, border = 0, depth = 0;
            XGetGeometry(display(), windowOf(sized), &root, &x, &y, &w, &h, &border, &depth);
            XTranslateCoordinates(display(), windowOf(sized), root, 0, 0, &x, &y, &child);
            return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + "x" +
                   std::to_string(h);
          };
          const std::string placed = serverGeometry();
          // The right edge 280 is left of 300, which makes the rectangle empty. The comparison
          // also demands " 1x" in the earlier text, proof that the one-pixel width had reached the
          // window.
          sized->setGeometry(TRect(300, 60, 280, 89));
          record("resize.empty", serverGeometry() == placed && placed.find(" 1x") != std::string::npos);
          sized->startTimer(10);
          wait = ws::nowMilliseconds() + 200;
          return true;
        },
        [&] {
          // Goes on after three ticks or at the deadline of 200 ms, and records which of the two
          // it was.
          if (sized->ticks < 3 && ws::nowMilliseconds() < wait) return false;
          record("timer.ticked", sized->ticks >= 3);
          sized->stopTimer();
          // Reset after the stop, so whatever is counted in the next 100 ms came from a timer that
          // should be silent.
          sized->ticks = 0;
          wait = ws::nowMilliseconds() + 100;
          return true;
        },
        [&] {
          if (ws::nowMilliseconds() < wait) return false;
          record("timer.afterStop", sized->ticks);
          worker = std::thread([&] {
            // Messages are sent from the worker without waiting, while the main loop keeps
            // polling. They have to arrive in the order sent, all on the main thread.
            for (int i = 0; i < 50; ++i) (new PostedIndex(posted, i))->send();
          });
          return true;
        },
        [&] { return posted.size() >= 50; },
        [&] {
          // A std::thread that is still joinable when destroyed ends the program, so it is joined
          // once the last message has arrived.
          worker.join();
          bool inOrder = true;
          for (int i = 0; i < 50; ++i) inOrder = inOrder && posted[size_t(i)] == i;
          record("posted.inOrder", inOrder);
          // The user moves the window, then maximises it.
          XMoveResizeWindow(display(), windowOf(&shell), 100, 120, 640, 480);
          XFlush(display());
          return true;
        },
        [&] {
          // Waits until the new place is saved, 100 + 640 - 1 = 739 and 120 + 480 - 1 = 599 with
          // inclusive corners, before maximising. The second run then shows that maximising did
          // not overwrite it.
          return TEnv::RectVar("KovTestMainWindow", TRect()).getValue() == TRect(100, 120, 739, 599);
        },
        [&] {
          ws::showWindow(windowOf(&shell), ws::ShowMaximized);
          record("status", TEnv::StringVar("KovTestMainWindowStatus", "").getValue());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first["timeout.step"], "(none)");
  EXPECT_EQ(first["init.visible"], "0");
  // 600..1099 by 300..699 with inclusive corners is 500 x 400.
  EXPECT_EQ(first["init.rect"], "600 300 500 400");
  EXPECT_EQ(first["init.started"], "0");
  EXPECT_EQ(first["init.properties"], "kovstudio Kovstudio pid ok host ok icon 16x16 32x32 48x48");
  EXPECT_EQ(first["beforeShow.sonsCreated"], "1");
  EXPECT_EQ(first["title"], "kovtest shell");
  EXPECT_EQ(first["started"], "1");
  EXPECT_EQ(first["fill.corners"], "ff0000 ff0000");
  EXPECT_EQ(first["fill.outside"], "ffffff ffffff");
  EXPECT_EQ(first["line.ends"], "000000 000000 ffffff") << "a line includes its end pixel";
  EXPECT_EQ(first["rect"], "0000ff 0000ff ffffff");
  EXPECT_EQ(first["text.above"], "1");
  EXPECT_EQ(first["text.below"], "0") << "text sits on its baseline";
  EXPECT_EQ(first["raster"], "0000ff 00ff00 ff0000 ffffff") << "rasters are stored bottom row first";
  EXPECT_EQ(first["raster.clipped"], "ffff00 ffffff");
  EXPECT_EQ(first["downs"], "1");
  EXPECT_EQ(first["down.pos"], "10 20") << "positions have y up";
  EXPECT_EQ(first["down.pressure"], "255");
  EXPECT_EQ(first["doubleClicks"], "1") << "a second press within 200 ms is a double click";
  EXPECT_EQ(first["downs.later"], "2") << "a press 260 ms later is a single press";
  EXPECT_EQ(first["keys"], "97 18 -22 105 13 8 ") << "key codes, Backspace once";
  EXPECT_EQ(first["tab.first"], "c") << "Tab goes depth first to the next focus widget";
  EXPECT_EQ(first["tab.second"], "c") << "no wrap-around";
  EXPECT_EQ(first["resize.normal"], "1");
  EXPECT_EQ(first["resize.onePixel"], "0");
  EXPECT_EQ(first["resize.geometry"], "1");
  EXPECT_EQ(first["resize.empty"], "1") << "an empty rectangle does not move the window";
  EXPECT_EQ(first["timer.ticked"], "1");
  EXPECT_EQ(first["timer.afterStop"], "0");
  EXPECT_EQ(first["posted.inOrder"], "1");
  EXPECT_EQ(first["status"], "maximized");
  EXPECT_EQ(first["atExit"], "1");
  EXPECT_EQ(first["box1"], "(none)");

  // A new process with the same settings folder, so what it finds can come from the first run's
  // saved settings alone.
  ChildRun second = runChild([] {
    static TestShell shell;
    shell.steps = {[&] {
      record("size", std::to_string(shell.getLx()) + " " + std::to_string(shell.getLy()));
      TRect r = TEnv::RectVar("KovTestMainWindow", TRect()).getValue();
      record("saved", std::to_string(r.x0) + " " + std::to_string(r.y0) + " " +
                          std::to_string(r.x1) + " " + std::to_string(r.y1));
      return true;
    }};
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second["init.rect"], "100 120 640 480") << "created at the saved rectangle";
  EXPECT_EQ(second["size"], "1280 1024") << "then shown maximised";
  EXPECT_EQ(second["saved"], "100 120 739 599");
}

TEST_F(Startup, PointerCursorsTooltipsAndContextHelp) {
  std::string cursorPath = m_root + "/pen.cur";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the child reads it.
  std::ofstream(cursorPath, std::ios::binary) << cursorFile();
  ChildRun run = runChild([cursorPath] {
    static TestShell shell;
    Recorder *left = nullptr, *right = nullptr, *next = nullptr;
    // Replaces the display of tooltips by a record, which a later step also uses as its signal to
    // go on.
    TToolkitHooks::instance().showTooltip = [](const std::wstring &text, const TPoint &, TWidget *) {
      record("tooltip", toUtf8String(text));
    };
    TEnv::RectVar("KovTestMainWindow", TRect()) = TRect(620, 320, 1019, 619);
    shell.onInit = [&](TestShell &s) {
      left = new Recorder(&s, "left");
      left->setPlacement(TRect(10, 10, 109, 109));
      left->setHelp(std::wstring(L"left help"), std::wstring());
      left->helpReference = "left.html";
      right = new Recorder(&s, "right");
      right->setPlacement(TRect(120, 10, 219, 109));
      // Starts at 220, directly beside `right`, which ends at 219. The pointer passes from one to
      // the other without touching the shell between them.
      next = new Recorder(&s, "next");
      next->setPlacement(TRect(220, 10, 299, 109));
    };
    auto moveTo = [](TWidget *w, int x, int y) {
      int sx = x, sy = w->getLy() - 1 - y;
      ws::clientToScreen(windowOf(w), sx, sy);
      XTestFakeMotionEvent(display(), -1, sx, sy, CurrentTime);
      XFlush(display());
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          ws::raiseWindow(windowOf(&shell));
          // Two neighbours get the same cursor id. The move between them checks that the cursor is
          // set for the second one as well, although it does not differ from the one before.
          TCursorFactory::defineCursor(20, TFilePath(cursorPath));
          right->changeCursor(20);
          next->changeCursor(20);
          moveTo(left, 50, 50);
          return true;
        },
        [&] { return !left->events.empty(); },
        [&] {
          record("cursor.left", ws::getCursor() == TCursorFactory::getCursor(0 + 1)->getHandle());
          moveTo(right, 40, 30);
          return true;
        },
        [&] { return !right->events.empty(); },
        [&] {
          // The last event of the widget left behind and the first of the one entered.
          record("crossing", left->events.back() + " " + right->events.front());
          record("cursor.right", ws::getCursor() == TCursorFactory::getCursor(20)->getHandle());
          record("cursor.shown", shownCursor());
          moveTo(next, 10, 30);
          return true;
        },
        [&] { return !next->events.empty(); },
        [&] {
          record("cursor.next", shownCursor());
          // Coming back adds the third entry to the list of `right`: enter, leave, enter. The next
          // step waits for that count.
          moveTo(right, 40, 30);
          return true;
        },
        [&] { return right->events.size() >= 3; },
        [&] {
          TMouse::theMouse.setCursorMode(TMouse::Busy);
          record("cursor.busy", ws::getCursor() == TCursorFactory::getCursor(3)->getHandle());
          // Back to normal, so that the rest of the run is not affected by the busy mode.
          TMouse::theMouse.setCursorMode(TMouse::Normal);
          // A wheel notch over a widget that does not have the focus reaches it.
          XTestFakeButtonEvent(display(), 4, True, CurrentTime);
          XTestFakeButtonEvent(display(), 4, False, CurrentTime);
          // Right press while the left button is held: nothing reaches the widget.
          XTestFakeButtonEvent(display(), 1, True, CurrentTime);
          XTestFakeButtonEvent(display(), 3, True, CurrentTime);
          XTestFakeButtonEvent(display(), 3, False, CurrentTime);
          XTestFakeButtonEvent(display(), 1, False, CurrentTime);
          XFlush(display());
          return true;
        },
        [&] { return right->ups.size() == 1 && right->wheel != 0; },
        [&] {
          record("wheel", std::to_string(right->wheel) + " at " + std::to_string(right->wheelPos.x) +
                              " " + std::to_string(right->wheelPos.y));
          std::string rights;
          for (auto &e : right->events)
            if (e.rfind("right", 0) == 0) rights += e + " ";
          record("rightWhileLeft", rights);
          // The pointer then rests over `left`, and the next step waits for its tooltip.
          moveTo(left, 60, 60);
          return true;
        },
        [&] { return g_results.count("tooltip") > 0; },
        [&] {
          TMainshell::contextHelp();
          // In context help mode the click should ask for the help of the widget under it. The
          // empty list of presses recorded later shows that the widget itself did not get the
          // click.
          click(left, 20, 20);
          return true;
        },
        [&] { return g_results.count("contextHelp") > 0; },
        [&] {
          record("contextHelp.ended", !TMainshell::isContextHelpMode());
          record("contextHelp.noDown", left->downs.size());
          // A quit met while painting pending windows is kept for the loop.
          ws::postQuitMessage(0);
          TWidget::processAllPendingMessages();
          // A step that does not finish keeps the shell from closing itself. The run can then end
          // in time through the kept quit alone; if that were lost, "timeout.step" would be
          // recorded.
          shell.steps.push_back([] { return false; });
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["cursor.left"], "1") << "a widget's default cursor is the arrow";
  EXPECT_EQ(run["cursor.right"], "1") << "a cursor file defined under an id";
  EXPECT_EQ(run["cursor.busy"], "1");
  EXPECT_EQ(run["cursor.shown"], "4 5 32") << "the cursor file's image and hot spot";
  EXPECT_EQ(run["cursor.next"], "4 5 32") << "a neighbour with the same cursor shows it too";
  EXPECT_EQ(run["crossing"], "leave enter");
  // The wheel counts y from the window's bottom edge (height - row), one more
  // than the other mouse events (height - 1 - row).
  EXPECT_EQ(run["wheel"], "120 at 40 31");
  EXPECT_EQ(run["rightWhileLeft"], "") << "right button ignored while the left is held";
  EXPECT_EQ(run["tooltip"], "left help");
  EXPECT_EQ(run["contextHelp"], "left.html");
  EXPECT_EQ(run["contextHelp.ended"], "1");
  EXPECT_EQ(run["contextHelp.noDown"], "0");
  EXPECT_EQ(run["atExit"], "(none)") << "the kept quit ended the loop, not a close";
}

// The splash windows on the screen: "x y width height mapped" of each, and
// "top" for one stacked above every other mapped window.
bool mappedAbove(Window *children, unsigned index, unsigned count) {
  // XQueryTree lists children from the bottom of the stack to the top, so whatever comes later in
  // the array lies higher. Unmapped windows are passed over.
  for (unsigned j = index + 1; j < count; ++j) {
    XWindowAttributes a;
    if (XGetWindowAttributes(display(), children[j], &a) && a.map_state == IsViewable) return true;
  }
  return false;
}

// Finds splashes by their window name among the direct children of the root window, so their
// positions are screen positions.
std::vector<std::string> splashWindows() {
  std::vector<std::string> found;
  Window root = DefaultRootWindow(display()), parent, *children = nullptr;
  unsigned count = 0;
  XSync(display(), False);
  if (!XQueryTree(display(), root, &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    char *name = nullptr;
    if (XFetchName(display(), children[i], &name) && name && std::string(name) == "TSplashWindow") {
      XWindowAttributes a;
      XGetWindowAttributes(display(), children[i], &a);
      found.push_back(std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.width) +
                      " " + std::to_string(a.height) + " " + std::to_string(a.map_state == IsViewable) +
                      (mappedAbove(children, i, count) ? "" : " top"));
    }
    // Freed for windows with another name too.
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// Ends each item with ';', so comparing with the text of one splash also shows that there was
// exactly one.
std::string joined(const std::vector<std::string> &items) {
  std::string text;
  for (auto &item : items) text += item + ";";
  return text;
}

TEST_F(Startup, SplashShowsCentredAboveTheStartingWindowForTwoSeconds) {
  std::filesystem::create_directories(m_root + "/layouts");
  // The picture in the program root is what gives the start a splash.
  std::filesystem::copy_file(kovtest::sourceRootDir() + "/layouts/splash_startup.bmp",
                             m_root + "/layouts/splash_startup.bmp");
  ChildRun run = runChild([] {
    static TestShell shell;
    // The splash starts after this point, so it cannot be gone before two
    // seconds from here, however slowly the test sees it appear.
    double start = ws::nowMilliseconds();
    TSplashWindow *closed = nullptr;
    shell.steps = {
        [&] { return joined(splashWindows()).find("top") != std::string::npos || shell.ticks > 60; },
        [&] {
          // Recorded when a splash is on top or after 60 ticks, so a splash that does not appear
          // gives a wrong text instead of a timeout.
          record("shown", joined(splashWindows()));
          // A splash closed before its time hides at once.
          TRaster32P picture(50, 30);
          // Its time of 60 seconds is far beyond the test, so it can go away through close()
          // alone. Counts of two and then one tell it apart from the startup splash.
          closed = TSplashWindow::create(picture, 60000);
          return true;
        },
        [&] { return splashWindows().size() == 2 || shell.ticks > 60; },
        [&] {
          closed->close();
          return true;
        },
        [&] { return splashWindows().size() == 1 || shell.ticks > 60; },
        [&] { return splashWindows().empty() || shell.ticks > 200; },
        [&] {
          record("gone", splashWindows().empty());
          // Measured from before the start, so a slow machine can make the time longer but not
          // shorter.
          record("shownLongEnough", ws::nowMilliseconds() - start >= 2000);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  // (1280 - 600) / 2 = 340 and (1024 - 400) / 2 = 312.
  EXPECT_EQ(run["shown"], "340 312 600 400 1 top;") << "centred on the 1280 x 1024 screen, above the others";
  EXPECT_EQ(run["gone"], "1");
  EXPECT_EQ(run["shownLongEnough"], "1");
}

// Whether `upper` is stacked above `lower` among the screen's top-levels.
bool stackedAbove(Window upper, Window lower) {
  // Both windows have to be direct children of the root window to be found.
  Window root = DefaultRootWindow(display()), parent, *children = nullptr;
  unsigned count = 0;
  XSync(display(), False);
  if (!XQueryTree(display(), root, &root, &parent, &children, &count)) return false;
  int up = -1, low = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == upper) up = int(i);
    if (children[i] == lower) low = int(i);
  }
  if (children) XFree(children);
  // A window that is not found keeps -1, and the answer is then false, whichever of the two is
  // missing.
  return up > low && low >= 0;
}

TEST_F(Startup, SplashRaisesTheMainWindowWhenItsTimeEndsNotWhenClosedEarlyAndTracesWhenAsked) {
  std::string traceFile = m_root + "/trace.txt";
  ChildRun run = runChild([traceFile] {
    setenv("KOVSTUDIO_SPLASH_TRACE", "1", 1);
    // Sends the child's error output to a file that the parent reads after the run. A failure
    // gives exit code 3, which the parent's first check reports.
    if (!std::freopen(traceFile.c_str(), "w", stderr)) return 3;
    static TestShell shell;
    // A window of another program covering the main window.
    static Display *other = nullptr;
    static Window cover = 0;
    auto coverMain = [] {
      if (!other) {
        // A connection of its own makes the window that of another client. Override redirect keeps
        // a window manager from placing or restacking it.
        other = XOpenDisplay(nullptr);
        cover = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 200, 200, 0, 0, 0);
        XSetWindowAttributes a;
        a.override_redirect = True;
        XChangeWindowAttributes(other, cover, CWOverrideRedirect, &a);
        XMapWindow(other, cover);
      }
      // The window is created once; later calls just bring it back to the top.
      XRaiseWindow(other, cover);
      // The stacking is queried through the other connection, so the raise has to have reached the
      // server first.
      XSync(other, False);
    };
    static std::unique_ptr<TSplashWindow> timed, closed;
    double until = 0;
    shell.steps = {
        [&] {
          coverMain();
          record("coveredBefore", stackedAbove(cover, windowOf(&shell)));
          timed.reset(TSplashWindow::create(TRaster32P(40, 30), 300));
          // Three times the splash's 300 ms, so its end is well past when the stacking is looked
          // at.
          until = ws::nowMilliseconds() + 900;
          return true;
        },
        [&] { return ws::nowMilliseconds() > until; },
        [&] {
          record("raisedAtEnd", stackedAbove(windowOf(&shell), cover));
          // The first splash brought the main window up, so it has to be covered again before the
          // second case.
          coverMain();
          closed.reset(TSplashWindow::create(TRaster32P(40, 30), 300));
          closed->close();
          // Waits beyond the time the closed splash would have had, so a raise that still came at
          // that point would be seen.
          until = ws::nowMilliseconds() + 900;
          return true;
        },
        [&] { return ws::nowMilliseconds() > until; },
        [&] {
          record("coveredAfterClose", stackedAbove(cover, windowOf(&shell)));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["coveredBefore"], "1");
  EXPECT_EQ(run["raisedAtEnd"], "1") << "the splash brings the main window to the top when its time ends";
  EXPECT_EQ(run["coveredAfterClose"], "1") << "but not when it was closed early";
  std::ifstream in(traceFile);
  std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Expected letter for letter, odd spellings included. There is no startup picture in this test,
  // so the trace begins with the timed splash.
  std::string timedTrace = "TSpashWindowImp:run 1\nuMsg=1\nuMsg=15\nmiaooo\nuMsg=275\nuMsg=1123\n"
                           "TSpashWindowImp:run 2\n";
  EXPECT_EQ(trace.substr(0, timedTrace.size()), timedTrace);
  EXPECT_NE(trace.find("TSpashWindowImp::postQuit\n"), std::string::npos);
  // Message 1123 belongs to the splash whose time ran out. After that part it may not appear
  // again, since the second one was closed early.
  EXPECT_EQ(trace.find("uMsg=1123", timedTrace.size()), std::string::npos) << trace;
}

TEST_F(Startup, DamagedSplashPictureStartsTheProgramWithoutSplashOrError) {
  std::filesystem::create_directories(m_root + "/layouts");
  {
    // The block closes the file before the child starts.
    std::ofstream bmp(m_root + "/layouts/splash_startup.bmp", std::ios::binary);
    bmp << "BM\x10\0\0\0garbage, not a picture";
  }
  ChildRun run = runChild([] {
    static TestShell shell;
    shell.steps = {[&] {
      record("splash", joined(splashWindows()));
      record("visible", ws::isVisible(windowOf(&shell)));
      return true;
    }};
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["splash"], "");
  EXPECT_EQ(run["visible"], "1");
  EXPECT_EQ(run["box1"], "(none)");
}

TEST_F(Startup, RefusalsAndFailuresEndAsTheyShould) {
  ChildRun previous = runChild([] {
    static TestShell shell;
    // A non-null second argument makes the program return 0 at once: neither a window nor a call
    // of init() follows.
    int code = TWidgetImp::QeskWinMain(nullptr, reinterpret_cast<void *>(1), nullptr, 1);
    record("window", shell.getImp() != nullptr);
    return code;
  });
  EXPECT_EQ(previous.exitCode, 0);
  EXPECT_EQ(previous["window"], "0");
  EXPECT_EQ(previous["init.visible"], "(none)");

  ChildRun noRoot = runChild([] {
    // Set in the child, so it overrides the fixture's folder for this run and leaves the parent's
    // environment alone.
    setenv("KOVSTUDIO_ROOT", "/no/such/root/folder", 1);
    static TestShell shell;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(noRoot.exitCode, 1);
  EXPECT_EQ(noRoot["box1"].rfind("Error: ", 0), 0u) << noRoot["box1"];
  // The failure is reported once and not again on the way out.
  EXPECT_EQ(noRoot["box2"], "(none)");
  EXPECT_EQ(noRoot["init.visible"], "(none)");

  ChildRun noDisplay = runChild([] {
    // A display number where no server is expected to answer, so connecting fails.
    setenv("DISPLAY", ":4099", 1);
    static TestShell shell;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(noDisplay.exitCode, 1);
  // Said on the error output: a box would wait for a click.
  EXPECT_EQ(noDisplay["box1"], "(none)");

  ChildRun refused = runChild([] {
    static TestShell shell;
    // Refusing is not an error: init() has run with the window hidden, the exit code is 0, and
    // atExit is skipped.
    shell.onBeforeShow = [] { return false; };
    int code = TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
    record("visible", ws::isVisible(windowOf(&shell)));
    return code;
  });
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_EQ(refused["init.visible"], "0");
  EXPECT_EQ(refused["visible"], "0");
  EXPECT_EQ(refused["atExit"], "(none)");

  ChildRun throwing = runChild([] {
    static TestShell shell;
    // An exception from beforeShow is shown in a box and then treated like a refusal, with exit
    // code 0, unlike the missing root folder, which gives 1.
    shell.onBeforeShow = []() -> bool { throw TException("E_NoScene"); };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(throwing.exitCode, 0);
  EXPECT_EQ(throwing["box1"], "Error: E_NoScene");

  ChildRun tablet = runChild([] {
    static TestShell shell;
    // A failure to open the tablet costs one message and the program starts all the same, as the
    // recorded atExit shows.
    TToolkitHooks::instance().openTablet = [] { throw TException("no pen"); };
    shell.resizable = false;
    // This saved rectangle is 61 x 101. The shell takes 640 400 from it and its size, 300 x 200,
    // from getPreferredSize.
    TEnv::RectVar("KovTestMainWindow", TRect()) = TRect(640, 400, 700, 500);
    shell.steps = {[] { return true; }};
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(tablet.exitCode, 0);
  EXPECT_EQ(tablet["box1"], "Error: The pen tablet could not be opened: the mouse will be used.");
  EXPECT_EQ(tablet["init.rect"], "640 400 300 200") << "a fixed-size shell keeps only the position";
  EXPECT_EQ(tablet["atExit"], "1");

  ChildRun sessionEnd = runChild([] {
    static TestShell shell;
    shell.steps = {[] {
                     // Unhandled, the signal would end the child with 200 + 15 = 215. The second
                     // step does not finish, so the shell does not close itself and exit code 0
                     // comes from the signal's handling.
                     std::raise(SIGTERM);
                     return true;
                   },
                   [] { return false; }};
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(sessionEnd.exitCode, 0) << "the end of the session quits the program";
  EXPECT_EQ(sessionEnd["atExit"], "(none)");
  EXPECT_EQ(sessionEnd["timeout.step"], "(none)");

  ChildRun untrapped = runChild([] {
    static TestShell shell;
    // Thrown from a timer call inside the running loop, where no caller handles it. The program
    // ends with 1, and the '|' in the expected text is the line break of the message.
    shell.steps = {[]() -> bool { throw TException("boom"); }};
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(untrapped.exitCode, 1);
  EXPECT_EQ(untrapped["box1"], "Error: An unexpected error ended the program:|boom");
}

}  // namespace
