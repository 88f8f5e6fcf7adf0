// The window-system layer as the toolkit uses it: real windows under Xvfb,
// pixels read back, the order of the queue, and input made with XTest.
#include "wscursor.h"
#include "wspaint.h"
#include "wswindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Drives the layer through one window procedure that records each message here and then passes it
// to the test's handler, or to the default procedure when none is set. Tests make windows through
// the fixture, cause input with XTest or by posting, run the loop until a condition holds, and
// then check this log or the pixels on screen. The log and the handler are shared by the fixture's
// tests, so SetUp resets both. Tests also clear the log midway, to look at one step alone.
std::vector<ws::Message> g_log;
// When set, its result is the procedure's result, so a handler has to call defWindowProcedure
// itself for messages it does not treat.
std::function<intptr_t(const ws::Message &)> g_handler;

intptr_t procedure(const ws::Message &m) {
  g_log.push_back(m);
  if (g_handler) return g_handler(m);
  return ws::defWindowProcedure(m);
}

class Layer : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ws::registerWindowProcedure(procedure)) << "no X display";
    g_log.clear();
    g_handler = nullptr;
  }
  void TearDown() override {
    for (ws::WinId w : m_windows) ws::destroyWindow(w);
    g_handler = nullptr;
  }
  ws::WinId make(ws::WinId parent, unsigned style, int x, int y, int w, int h) {
    ws::CreateParams p;
    p.parent = parent, p.style = style | ws::StyleVisible, p.x = x, p.y = y, p.width = w, p.height = h;
    p.title = "layer test";
    ws::WinId id = ws::createWindow(p);
    // Child windows are not listed, as they go with their parent; TearDown destroys the others.
    if (!parent || !(style & ws::StyleChild)) m_windows.push_back(id);
    return id;
  }
  // Runs the loop until `done` or five seconds have passed.
  bool runUntil(const std::function<bool()> &done) {
    double end = ws::nowMilliseconds() + 5000;
    // getMessage blocks while nothing arrives. This off-screen window's 10 ms timer keeps it
    // returning, so `done` and the deadline are looked at again even when the layer is silent.
    ws::WinId ticker = make(0, ws::StylePopup, -50, -50, 1, 1);
    ws::setTimer(ticker, 99, 10);
    ws::Message m;
    while (!done() && ws::nowMilliseconds() < end) {
      if (!ws::getMessage(m)) break;
      ws::translateMessage(m);
      ws::dispatchMessage(m);
    }
    ws::destroyWindow(ticker);
    // This takes the ticker to be the last window listed. A handler that calls make() during the
    // loop would break that, and its own window would be dropped from the list instead.
    m_windows.pop_back();
    // Asked again rather than assumed, since the loop may also have ended by the deadline or a
    // quit.
    return done();
  }
  static uint32_t pixel(ws::WinId w, int x, int y) {
    Display *d = ws::display();
    XSync(d, False);
    XImage *image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    // Colours are masked to 24 bits, so the value for a failed read can equal none of them.
    uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
    if (image) XDestroyImage(image);
    return value;
  }
  static size_t count(unsigned kind, ws::WinId w = 0) {
    size_t n = 0;
    // A window of 0 counts the kind for all windows.
    for (auto &m : g_log) n += m.kind == kind && (!w || m.window == w);
    return n;
  }
  std::vector<ws::WinId> m_windows;
};

TEST_F(Layer, PaintsWithGdiPixelRulesAndChildrenClipTheirParent) {
  ws::WinId top = make(0, ws::StylePopup, 640, 400, 60, 40);
  ws::WinId child = make(top, ws::StyleChild, 10, 10, 20, 20);
  ASSERT_NE(top, 0u);
  ASSERT_NE(child, 0u);
  int parentPaints = 0;
  g_handler = [&](const ws::Message &m) -> intptr_t {
    if (m.kind != ws::MsgPaint) return ws::defWindowProcedure(m);
    ws::Rect update;
    ws::PaintContext *pc = ws::beginPaint(m.window, update);
    if (m.window == top) {
      ++parentPaints;
      pc->fillRect({0, 0, 60, 40}, 0xFFFFFF);
      ws::Point line[] = {{0, 0}, {9, 0}};
      pc->polyline(line, 2, 0xFF0000);
      // From (40,2) towards (44,6): the pixels set are (40,2) to (43,5), and the end point stays
      // white, as checked below.
      ws::Point diagonal[] = {{40, 2}, {44, 6}};
      pc->polyline(diagonal, 2, 0x00FF00);
      pc->setTextColor(0x000000);
      pc->textOut(34, 36, L"W");
    } else {
      // 2 x 2 raster, bottom row first: (blue, green) under (red, white).
      const uint8_t pixels[] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0};
      pc->fillRect({0, 0, 20, 20}, 0x808080);
      // Four bytes a pixel in the order blue, green, red, unused, so a row of two takes 8 bytes.
      // The second stored row, red then white, has to appear at y = 0.
      pc->blitBottomUp(0, 0, 2, 2, pixels, 8);
    }
    ws::endPaint(m.window);
    return 0;
  };
  ASSERT_TRUE(runUntil([&] { return parentPaints > 0 && count(ws::MsgPaint, child) > 0; }));
  EXPECT_EQ(pixel(top, 0, 0), 0xFF0000u);
  EXPECT_EQ(pixel(top, 8, 0), 0xFF0000u);
  EXPECT_EQ(pixel(top, 9, 0), 0xFFFFFFu) << "a line excludes its last pixel";
  EXPECT_EQ(pixel(top, 43, 5), 0x00FF00u);
  EXPECT_EQ(pixel(top, 44, 6), 0xFFFFFFu);
  EXPECT_EQ(pixel(child, 0, 0), 0xFF0000u) << "the raster's top row is its last stored row";
  EXPECT_EQ(pixel(child, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(pixel(child, 0, 1), 0x0000FFu);
  EXPECT_EQ(pixel(child, 1, 1), 0x00FF00u);
  EXPECT_EQ(pixel(child, 5, 5), 0x808080u);
  int black = 0;
  // The text starts at x = 34 with its baseline at y = 36. Only fully black pixels count, so
  // smoothed edges do not, and the low threshold leaves room for different fonts.
  for (int y = 24; y <= 36; ++y)
    for (int x = 34; x < 48; ++x) black += pixel(top, x, y) == 0;
  EXPECT_GT(black, 5) << "text is drawn above its baseline";
  EXPECT_EQ(pixel(top, 40, 38), 0xFFFFFFu) << "nothing below the baseline of a W";

  // Repainting the parent leaves the child's pixels alone.
  ws::invalidateRect(top, nullptr);
  // Compared with the count so far, not a fixed number, because the window may have been painted
  // more than once already.
  int before = parentPaints;
  ASSERT_TRUE(runUntil([&] { return parentPaints > before; }));
  // The parent fills its whole 60 x 40 area white, so this pixel would be white if the child did
  // not clip it.
  EXPECT_EQ(pixel(child, 5, 5), 0x808080u);
}

TEST_F(Layer, QueueGivesPostedThenPaintThenTimersAndQuitEndsTheLoop) {
  ws::WinId w = make(0, ws::StylePopup, 640, 460, 10, 10);
  ws::Message m;
  // Let the window's first paint go by.
  while (ws::peekMessage(m, 0, true)) ws::dispatchMessage(m);
  // The paint and the timer are asked for before the two posts, so the order expected below can
  // come only from the queue's ranking, not from the order of these calls.
  ws::invalidateRect(w, nullptr);
  ws::setTimer(w, 1, 0);
  ws::postMessage(w, ws::MsgUser + 1);
  ws::postMessage(w, ws::MsgUser + 2);
  std::vector<unsigned> kinds;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(ws::getMessage(m));
    kinds.push_back(m.kind);
    ws::dispatchMessage(m);
  }
  EXPECT_EQ(kinds, (std::vector<unsigned>{ws::MsgUser + 1, ws::MsgUser + 2, ws::MsgPaint, ws::MsgTimer}));
  ws::killTimer(w, 1);

  // Ticks that fell due while nobody looked come as one message.
  ws::setTimer(w, 2, 5);
  // 60 ms cover about twelve periods of 5 ms, yet a single message is expected.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  int ticks = 0;
  while (ws::peekMessage(m, ws::MsgTimer, true)) ticks += m.wParam == 2;
  EXPECT_EQ(ticks, 1);
  ws::killTimer(w, 2);

  // Messages posted from another thread wake the loop and keep their order;
  // a quit posted after them comes after them.
  std::thread worker([] {
    // The pause gives the main thread time to block in getMessage, so that the posts have to wake
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int i = 0; i < 100; ++i) ws::postThreadMessage(ws::MsgUser + 10, uintptr_t(i));
    ws::postQuitMessage(7);
  });
  std::vector<int> received;
  while (ws::getMessage(m))
    if (m.kind == ws::MsgUser + 10 && m.window == 0) received.push_back(int(m.wParam));
  worker.join();
  // getMessage returned false for the quit but still filled in `m`, with the exit code 7 as
  // wParam.
  EXPECT_EQ(m.kind, unsigned(ws::MsgQuit));
  EXPECT_EQ(m.wParam, 7u);
  ASSERT_EQ(received.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(received[size_t(i)], i);
  EXPECT_FALSE(ws::peekMessage(m, ws::MsgQuit, false)) << "a quit is met once";
}

TEST_F(Layer, MouseAndKeysReachTheirWindowsAsOnWindows) {
  Display *d = ws::display();
  ws::WinId top = make(0, ws::StyleCaption, 700, 500, 80, 60);
  ws::WinId child = make(top, ws::StyleChild, 20, 20, 30, 30);
  ws::Message m;
  runUntil([&] { return count(ws::MsgPaint, child) > 0; });
  ws::raiseWindow(top);
  ws::setFocus(child);
  EXPECT_EQ(ws::getFocus(), child);
  EXPECT_EQ(count(ws::MsgSetFocus, child), 1u);

  // XTest takes positions on the screen, while the checks are in the child's own coordinates.
  auto screenOf = [&](int x, int y) {
    int sx = x, sy = y;
    ws::clientToScreen(child, sx, sy);
    return std::make_pair(sx, sy);
  };
  auto [sx, sy] = screenOf(5, 7);
  XTestFakeMotionEvent(d, -1, sx, sy, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  ASSERT_TRUE(runUntil([&] { return count(ws::MsgLButtonUp, child) > 0; }));
  for (auto &e : g_log)
    if (e.kind == ws::MsgLButtonDown) {
      EXPECT_EQ(e.window, child);
      EXPECT_EQ(e.x, 5);
      EXPECT_EQ(e.y, 7);
      EXPECT_EQ(e.buttons & ws::MkLButton, unsigned(ws::MkLButton));
    }
  EXPECT_GE(count(ws::MsgSetCursor, child), 1u);
  EXPECT_EQ(ws::windowFromPoint(sx, sy), child);

  g_log.clear();
  // With `release` false the key stays down, and the X server then makes the repeated presses
  // itself.
  auto tap = [&](KeySym sym, bool release = true) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
    if (release) XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
  };
  tap(XK_a);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), True, CurrentTime);
  tap(XK_b);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), False, CurrentTime);
  tap(XK_Delete);
  tap(XK_Return);
  // Held past the auto-repeat delay: the repeated presses say so, and no
  // release comes between them.
  tap(XK_x, false);
  XFlush(d);
  // Seven presses: a, Control, b, Delete, Return, x and the first repeat of x.
  ASSERT_TRUE(runUntil([&] { return count(ws::MsgKeyDown) >= 7; }));
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_x), False, CurrentTime);
  XFlush(d);
  // Five keys were let go before x, so the sixth release is that of x.
  ASSERT_TRUE(runUntil([&] { return count(ws::MsgKeyUp) >= 6; }));
  std::vector<char32_t> chars;
  std::vector<unsigned> downs;
  std::vector<bool> repeats;
  for (auto &e : g_log) {
    if (e.kind == ws::MsgChar) chars.push_back(char32_t(e.wParam));
    if (e.kind == ws::MsgKeyDown) {
      EXPECT_EQ(e.window, child);
      downs.push_back(e.key);
      repeats.push_back(e.repeat);
    }
  }
  // x may repeat more than once before its release arrives, so what follows the first repeat is
  // cut off. A list that is too short gets filled with zeros and fails the comparison.
  chars.resize(5);
  downs.resize(7);
  repeats.resize(7);
  // Control with b gives character 2 and Return gives 13. Delete gives no character, only its key
  // message.
  EXPECT_EQ(chars, (std::vector<char32_t>{U'a', 2, 13, U'x', U'x'}));
  EXPECT_EQ(downs, (std::vector<unsigned>{'A', ws::KeyControl, 'B', ws::KeyDelete, ws::KeyReturn, 'X', 'X'}));
  EXPECT_EQ(repeats, (std::vector<bool>{false, false, false, false, false, false, true}));
  // Exactly six: a release reported between the repeats of x would raise the count.
  EXPECT_EQ(count(ws::MsgKeyUp), 6u);

  // Through the input method, plain keys make the same characters.
  ws::setInputMethod(child, true);
  EXPECT_TRUE(ws::hasInputMethod(child));
  g_log.clear();
  tap(XK_a);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), True, CurrentTime);
  tap(XK_b);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), False, CurrentTime);
  tap(XK_Delete);
  XFlush(d);
  // The four releases are those of a, b, Control and Delete; waiting for the last of them means
  // the characters before it have arrived.
  ASSERT_TRUE(runUntil([&] { return count(ws::MsgKeyUp) >= 4; }));
  chars.clear();
  for (auto &e : g_log)
    if (e.kind == ws::MsgChar) chars.push_back(char32_t(e.wParam));
  EXPECT_EQ(chars, (std::vector<char32_t>{U'a', 2}));
  ws::setInputMethod(child, false);

  // Focus moves with messages sent at once, the old window first.
  g_log.clear();
  ws::setFocus(top);
  // No loop runs between the call and this check, so messages that were merely queued would not be
  // in the log yet.
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0].kind, unsigned(ws::MsgKillFocus));
  EXPECT_EQ(g_log[0].window, child);
  EXPECT_EQ(g_log[1].kind, unsigned(ws::MsgSetFocus));
  EXPECT_EQ(g_log[1].window, top);
}

TEST_F(Layer, AKeyReleasedOverAMenuItsPressClosedIsUp) {
  Display *d = ws::display();
  ws::WinId top = make(0, ws::StyleCaption, 700, 500, 80, 60);
  ws::WinId menu = make(0, ws::StylePopup, 710, 510, 40, 30);
  runUntil([&] { return count(ws::MsgPaint, menu) > 0 && count(ws::MsgPaint, top) > 0; });
  ws::setFocus(menu);
  KeyCode ret = XKeysymToKeycode(d, XK_Return);
  // Return closes the menu, as a menu does; the key is let go while the menu
  // handles the press, so the release comes for the menu's window.
  g_handler = [&](const ws::Message &m) -> intptr_t {
    // The isWindow test keeps the menu from being closed twice should another press reach it.
    if (m.kind == ws::MsgKeyDown && m.window == menu && ws::isWindow(menu)) {
      XTestFakeKeyEvent(d, ret, False, CurrentTime);
      // The server has to handle the release while the menu still exists and has the focus.
      // Without the sync the release could come after the window is gone, and the case would not
      // be tested.
      XSync(d, False);
      ws::destroyWindow(menu);
      ws::setFocus(top);
    }
    return ws::defWindowProcedure(m);
  };
  XTestFakeKeyEvent(d, ret, True, CurrentTime);
  XFlush(d);
  ASSERT_TRUE(runUntil([&] { return !ws::isWindow(menu); }));
  // The first press is cleared away, so the check below sees only the second one.
  g_log.clear();
  XTestFakeKeyEvent(d, ret, True, CurrentTime);
  XTestFakeKeyEvent(d, ret, False, CurrentTime);
  XFlush(d);
  ASSERT_TRUE(runUntil([&] { return count(ws::MsgKeyDown, top) > 0; }));
  for (auto &e : g_log)
    if (e.kind == ws::MsgKeyDown) EXPECT_FALSE(e.repeat) << "the second Return counts as held";
}

TEST_F(Layer, ScreenAndMonitorsAreKnown) {
  int w = 0, h = 0;
  ws::getScreenSize(w, h);
  // This is the size of the virtual screen the tests expect; on a display of another size the test
  // fails.
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  auto monitors = ws::getMonitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_EQ(monitors[0].width(), 1280);
}

}  // namespace

// Rest work (giving memory back) waits until messages have stopped for a
// while, runs once, and again only after a new message.
TEST_F(Layer, RestWorkRunsOnceMessagesStopAndAgainAfterTheNextOne) {
  int rests = 0;
  ws::setRestWork([&] { ++rests; });
  ws::WinId w = make(0, ws::StylePopup, -50, -50, 1, 1);
  ws::Message m;
  // `done` is asked before a message is fetched, so a condition on `m` can be met by a message
  // left from an earlier wait.
  auto dispatchUntil = [&](const std::function<bool()> &done) {
    while (!done() && ws::getMessage(m)) ws::dispatchMessage(m);
  };
  // A message every 20 ms for 2.5 s: never at rest.
  ws::setTimer(w, 1, 20);
  const double end = ws::nowMilliseconds() + 2500;
  dispatchUntil([&] { return ws::nowMilliseconds() >= end; });
  ws::killTimer(w, 1);
  // No gap between the ticks was long enough to count as rest, although the loop waited about 20
  // ms each time.
  EXPECT_EQ(rests, 0);
  // Quiet: one rest before a timer 3 s on, however long the loop waits.
  auto waitFor = [&](unsigned milliseconds) {
    ws::setTimer(w, 2, milliseconds);
    dispatchUntil([&] { return m.kind == ws::MsgTimer && m.wParam == 2; });
    ws::killTimer(w, 2);
  };
  waitFor(3000);
  EXPECT_EQ(rests, 1);
  // The timer's message ended the rest: another one follows.
  m = ws::Message();
  waitFor(3000);
  EXPECT_EQ(rests, 2);
  // The rest work refers to the local `rests`, so it must not outlive this test.
  ws::setRestWork(nullptr);
}
