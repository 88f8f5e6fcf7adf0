// The sheet pane in the running program: found among the main window's
// native windows by its sizes, driven with synthetic clicks and drags,
// checked by its pixels.
#include <gtest/gtest.h>

#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "txshsoundcolumn.h"
// After the program's headers: the X headers define None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "testpaths.h"
#include "xdndsource.h"

namespace {

namespace fs = std::filesystem;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Program {
public:
  Display *d = XOpenDisplay(nullptr);
  pid_t pid = -1;

  void start() {
    std::string root = kovtest::makeTempDir("xshprogram-root");
    fs::copy(kovtest::sourceRootDir(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(fs::path(root) / "languages" / "current.dat");
    fs::remove(fs::path(root) / "layouts" / "splash_startup.bmp");
    std::string config = kovtest::makeTempDir("xshprogram-config");
    fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio";
    pid = fork();
    if (pid == 0) {
      setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);
      setenv("KOVSTUDIO_MESSAGE_LOG", (config + "/messages.log").c_str(), 1);
      execl(exe.c_str(), "kovstudio", static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (d) XCloseDisplay(d);
  }

  bool waitUntil(const std::function<bool()> &test, int ms = 15000) {
    for (int t = 0; t < ms; t += 50) {
      if (test()) return true;
      sleepMs(50);
    }
    return false;
  }

  // A viewable window under w (depth first) whose size passes the test.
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
  Window root() { return DefaultRootWindow(d); }

  // The frame numbers of the sheet, 41 pixels wide and tall, once a room
  // shows them (the sheet is in the animation room; a digit key shows a
  // room); 0 when none does.
  Window sheetRows() {
    auto isRows = [](const XWindowAttributes &a) { return a.width == 41 && a.height > 200; };
    Window rows = 0;
    for (int attempt = 0; attempt < 5 && !rows; ++attempt) {
      waitUntil([&] { return (rows = findWindow(root(), isRows)) != 0; }, attempt ? 1500 : 15000);
      if (!rows) {
        KeyCode code = XKeysymToKeycode(d, XK_1 + attempt);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
      }
    }
    return rows;
  }

  uint32_t pixel(Window w, int x, int y) {
    XSync(d, False);
    XImage *image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
    if (image) XDestroyImage(image);
    return value;
  }
  void moveTo(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(d, w, root(), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(d, -1, sx, sy, CurrentTime);
    XFlush(d);
    sleepMs(60);
  }
  void button(unsigned b, bool down) {
    XTestFakeButtonEvent(d, b, down ? True : False, CurrentTime);
    XFlush(d);
    sleepMs(80);
  }
  void click(Window w, int x, int y, unsigned b = 1) {
    moveTo(w, x, y);
    button(b, true);
    button(b, false);
    sleepMs(600);  // no double click with the next one
  }
};

constexpr uint32_t kBlue = 0xabd3e5, kGray150 = 0x969696, kHighlight = 0xffbd81;

TEST(XshPaneProgram, FrameNumbersAndCameraStripInTheSheetRoom) {
  Program p;
  ASSERT_TRUE(p.d);
  p.start();
  // The headers: 84 pixels high.
  auto isHeader = [](const XWindowAttributes &a) { return a.height == 84 && a.width > 100; };
  Window rows = p.sheetRows(), header = 0;
  ASSERT_TRUE(rows) << "no sheet pane shown";
  header = p.findWindow(p.root(), isHeader);
  ASSERT_TRUE(header);
  sleepMs(500);
  // The current frame (row 0) carries the marker.
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(rows, 19, 5) == kBlue; }, 3000));
  // Drag it from row 0 to row 5.
  p.moveTo(rows, 20, 5);
  p.button(1, true);
  for (int r = 1; r <= 5; ++r) p.moveTo(rows, 20, 12 * r + 5);
  p.button(1, false);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(rows, 19, 12 * 5 + 5) == kBlue; }, 3000));
  EXPECT_EQ(p.pixel(rows, 28, 5), 0xffffffu);
  EXPECT_EQ(p.pixel(rows, 28, 12 * 5 + 5), kBlue);
  // Right-click row 8, second entry: "SetStopMarker" puts the end marker there.
  p.click(rows, 30, 12 * 8 + 5, 3);
  Window menu = 0;
  p.waitUntil([&] { return (menu = p.findWindow(p.root(), [](const XWindowAttributes &a) {
                              return a.override_redirect && a.height >= 60 && a.height <= 100;
                            })) != 0; },
              3000);
  ASSERT_TRUE(menu) << "no marker menu";
  p.click(menu, 20, 30);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(rows, 16, 12 * 8 + 9) == kGray150; }, 3000));
  // A click on the current row's onion strip switches onion skin on: the
  // default relative marks appear on the three rows above.
  p.click(rows, 3, 12 * 5 + 5);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(rows, 3, 12 * 4 + 5) == kBlue; }, 3000));
  EXPECT_EQ(p.pixel(rows, 3, 12 * 2 + 5), kBlue);
  EXPECT_EQ(p.pixel(rows, 3, 12 * 7 + 5), 0xffffffu);
  // The camera strip selects the camera: its line under the icon lights up.
  p.click(header, 15, 83 - 50);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(header, 15, 83 - 22) == kHighlight; }, 3000));

  // Columns from the header's menu: "MI_Insert" (the fifth entry) on
  // column 2 makes columns 1 and 2 (indices 0 and 1).
  p.click(header, 30 + 60 + 30, 83 - 40, 3);
  menu = 0;
  p.waitUntil([&] { return (menu = p.findWindow(p.root(), [](const XWindowAttributes &a) {
                              return a.override_redirect && a.height >= 100 && a.height <= 140;
                            })) != 0; },
              3000);
  ASSERT_TRUE(menu) << "no header menu";
  p.click(menu, 20, 4 * 20 + 10);
  // Lock column 1: its lock shows.
  auto lockShown = [&](int c) { return p.pixel(header, 30 + 60 * c + 52, 83 - 73) == 0; };
  p.click(header, 30 + 52, 83 - 77);
  EXPECT_TRUE(p.waitUntil([&] { return lockShown(0); }, 3000));
  // Drag its header three columns right; Ctrl+Z brings it back.
  p.moveTo(header, 30 + 30, 83 - 40);
  p.button(1, true);
  for (int c = 1; c <= 3; ++c) p.moveTo(header, 30 + 60 * c + 30, 83 - 40);
  p.button(1, false);
  EXPECT_TRUE(p.waitUntil([&] { return lockShown(3) && !lockShown(0); }, 3000));
  KeyCode ctrl = XKeysymToKeycode(p.d, XK_Control_L), z = XKeysymToKeycode(p.d, XK_z);
  XTestFakeKeyEvent(p.d, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(p.d, z, True, CurrentTime);
  XFlush(p.d);
  sleepMs(250);
  XTestFakeKeyEvent(p.d, z, False, CurrentTime);
  XTestFakeKeyEvent(p.d, ctrl, False, CurrentTime);
  XFlush(p.d);
  EXPECT_TRUE(p.waitUntil([&] { return lockShown(0) && !lockShown(3); }, 3000));
}

// A sound and a scene dragged from another program onto the cells load in
// drop order and show in the sheet; a scrub of the sound moves the current
// row; a selection dragged below the cells scrolls the sheet, the selection
// following.
TEST(XshPaneProgram, DroppedFilesShowScrubsMoveTheFrameAndADragBelowTheCellsScrolls) {
  const std::string dir = kovtest::makeTempDir("xshprogram-drop");
  TSoundTrackWriter::save(TFilePath(dir + "/music.wav"), TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 11025));
  // Saving draws the scene's icon with GL: in a child, so that this process
  // forks no GL state into the next tests' children.
  pid_t saver = fork();
  if (saver == 0) {
    TSceneModel scene;
    scene.save(TFilePath(dir + "/shot.kov"));
    _exit(0);
  }
  int status = -1;
  waitpid(saver, &status, 0);
  ASSERT_EQ(status, 0);
  constexpr uint32_t kSoundBand = 0xb4c85a, kGray240 = 0xf0f0f0;

  Program p;
  ASSERT_TRUE(p.d);
  p.start();
  Window rows = p.sheetRows();
  ASSERT_TRUE(rows) << "no sheet pane shown";
  // The cells lie 45 pixels right of the frame numbers, as tall.
  XWindowAttributes rowsAt;
  XGetWindowAttributes(p.d, rows, &rowsAt);
  Window cells = p.findWindow(p.root(), [&](const XWindowAttributes &a) {
    return a.x == rowsAt.x + 45 && a.y == rowsAt.y && a.height == rowsAt.height && a.width > 200;
  });
  ASSERT_TRUE(cells);
  sleepMs(500);

  // The drop, on row 1 of column 4.
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(p.d, cells, p.root(), 30 + 60 * 4 + 30, 12 + 5, &sx, &sy, &child);
  kovtest::XdndSourceRun drop;
  const std::string uris = "file://" + dir + "/music.wav\r\nfile://" + dir + "/shot.kov\r\n";
  std::thread source([&] { drop = kovtest::runXdndSource(uris, "", sx, sy, false); });
  source.join();
  EXPECT_TRUE(drop.targetFound);
  EXPECT_TRUE(drop.finishedAccepted);
  // The sound in its column 2, then the scene as the next column, 3.
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(cells, 30 + 60 * 2 + 3, 5) == kSoundBand; }, 8000))
      << std::hex << p.pixel(cells, 30 + 60 * 2 + 3, 5);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(cells, 30 + 60 * 3 + 30, 5) == kGray240; }, 8000))
      << std::hex << p.pixel(cells, 30 + 60 * 3 + 30, 5);

  // A scrub down the sound's strip, rows 0 to 3: on release the current
  // row follows the sound (or the clock, without a sound device) to row 3.
  p.moveTo(cells, 30 + 60 * 2 + 55, 5);
  p.button(1, true);
  for (int r = 1; r <= 3; ++r) p.moveTo(cells, 30 + 60 * 2 + 55, 12 * r + 5);
  p.button(1, false);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(rows, 19, 12 * 3 + 5) == kBlue; }, 3000));
  EXPECT_NE(p.pixel(rows, 19, 5), kBlue);

  // Press on row 2 of column 0 (it becomes the current row), then hold the
  // pointer 30 pixels below the cells.
  XWindowAttributes cellsAt;
  XGetWindowAttributes(p.d, cells, &cellsAt);
  p.moveTo(cells, 60, 12 * 2 + 5);
  p.button(1, true);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(rows, 19, 12 * 2 + 5) == kBlue; }, 3000));
  p.moveTo(cells, 60, cellsAt.height - 20);
  p.moveTo(cells, 60, cellsAt.height + 30);
  sleepMs(900);
  p.moveTo(cells, 60, cellsAt.height - 20);
  p.button(1, false);
  sleepMs(300);
  // The current row's mark and the sound have scrolled out of sight; the
  // selection's left border runs down the whole height.
  EXPECT_NE(p.pixel(rows, 19, 12 * 2 + 5), kBlue);
  EXPECT_NE(p.pixel(cells, 30 + 60 * 2 + 3, 5), kSoundBand);
  for (int y : {5, cellsAt.height / 2, cellsAt.height - 40}) EXPECT_EQ(p.pixel(cells, 30, y), 0u) << y;
}

}  // namespace
