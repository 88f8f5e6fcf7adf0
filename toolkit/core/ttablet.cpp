/*
 * Turns pen tablet packets, read through TWintab, into enter, leave, press, drag and release calls
 * on widgets. message() receives the tablet's window messages; packets() drains the queue, and
 * packet() steps a small pen state machine that leads to press(), drag() or release(). The state
 * lives in one Tablet object and in the mouse state shared with the toolkit. Packets reach widgets
 * only after open() has made a context, while the pen is in proximity and its cursor is known.
 */
#include "ttablet.h"

#include <cmath>
#include <cstring>

#include "tmainshell.h"
#include "tmodalpopup.h"
#include "tpopupmenu.h"
#include "tqeskstate.h"
#include "tstopwatch.h"
#include "ttoolkithooks.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "twintab.h"
#include "wswindow.h"

namespace {

// Both the queue length requested from the tablet and the size of the array packets() reads into,
// so one read can empty a full queue.
const int kQueueSize = 32;
const int kMaxPressure = 255;

// Up follows a release or a deactivation, and Hovering a packet without the tip. Both can start a
// press; they differ in packet() when a popup menu is open.
enum PenState { Up = 1, Down = 2, Dragging = 3, Hovering = 4 };

struct Tablet {
  double xScale = 1, yScale = 1;
  int extentWidth = 0, extentHeight = 0;
  KTContext context = nullptr;
  bool present = false;
  // Keeps the first press from counting as a double click, whatever the stopwatch reads.
  bool firstPress = true;
  TStopWatch stopwatch;
  // A focus change put off until the pen next presses, drags or releases; zero when there is none.
  unsigned long pendingFocus = 0;
  // The widget that receives pen events. It is not owned, and forgetWidget() has to clear it
  // before the widget goes away.
  TWidget *underPen = nullptr;
  PenState pen = Hovering;
  bool inProximity = false;
  // Set from a cursor change until a packet tells which cursor is now in use; cursorSerial is the
  // packet serial at which the change took place.
  bool waitingForCursor = false;
  uint32_t cursorSerial = 0;
  uint32_t cursor = 0;
  int pressureButton = 0;
  long deviceMinimum = 0, deviceRange = 0;
  long releaseMark = 0, buttonRange = 0;
};

Tablet &tablet() {
  static Tablet t;
  return t;
}

int screenHeight() {
  int w = 0, h = 0;
  ws::getScreenSize(w, h);
  return h;
}

long roundHalfAway(double v) { return std::lround(v); }

void makeContext(KTLogContext &log) {
  Tablet &t = tablet();
  std::strncpy(log.name, "Kalimrex Digitizing", sizeof log.name - 1);
  log.pktData = log.moveMask = KT_PK_STATUS | KT_PK_SERIAL_NUMBER | KT_PK_CURSOR | KT_PK_BUTTONS |
                               KT_PK_X | KT_PK_Y | KT_PK_NORMAL_PRESSURE;
  log.pktMode = 0;  // absolute
  log.options |= KT_CXO_SYSTEM | KT_CXO_MESSAGES | KT_CXO_CSRMESSAGES;
  // Releases are requested for the same buttons as presses, since packet() needs to see the tip go
  // down and come up.
  log.btnUpMask = log.btnDnMask;
  log.outOrgX = log.outOrgY = 0;
  log.outExtX = t.extentWidth;
  log.outExtY = t.extentHeight;
}

// Without the isMenuItem hook the answer is false; without the isMenubarItem hook no menu item is
// ruled out.
bool isPopupMenuItem(TWidget *w) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  return w && hooks.isMenuItem && hooks.isMenuItem(w) && !(hooks.isMenubarItem && hooks.isMenubarItem(w));
}

unsigned long windowOf(TWidget *w) { return w && w->getImp() ? w->getImp()->m_window : 0; }

struct PenPosition {
  double x = 0, y = 0;  // screen, y up
};

PenPosition positionOf(const KTPacket &p) {
  Tablet &t = tablet();
  return PenPosition{p.x * t.xScale, p.y * t.yScale};
}

// Our window under the pen; y counts rows up from the screen's bottom row.
unsigned long windowUnder(const PenPosition &pos) {
  // Screen rows count from the top, so y is turned over: on a screen of 1080 rows, y 0 becomes row
  // 1079 and y 1079 becomes row 0.
  return ws::windowFromPoint(int(roundHalfAway(pos.x)), int(screenHeight() - 1 - roundHalfAway(pos.y)));
}

// Where windows are on the screen, asked of the server once per batch of
// packets (windows do not move while a batch is handled).
struct ScreenRects {
  unsigned long window = 0;
  ws::Rect rect;
  void forget() { window = 0; }
  // There is one cached rectangle, so asking for another window overwrites what an earlier
  // reference shows.
  const ws::Rect &of(unsigned long w) {
    if (w != window) {
      window = w;
      rect = ws::getScreenRect(w);
    }
    return rect;
  }
} g_screenRects;

// Moves the origin to the window's bottom left corner and keeps y upward. On a screen of 1080
// rows, a window with left 100 and bottom 900 turns (150, 200) into (50, 20). Without a window or
// a known cursor the screen point is returned unchanged.
TPoint widgetPoint(const PenPosition &pos, TWidget *w) {
  TPoint p(int(roundHalfAway(pos.x)), int(roundHalfAway(pos.y)));
  unsigned long window = windowOf(w);
  if (window && tablet().cursor) {
    const ws::Rect &r = g_screenRects.of(window);
    p += TPoint(-r.left, r.bottom - screenHeight());
  }
  return p;
}

int pressureOf(const KTPacket &p) {
  Tablet &t = tablet();
  // The limit keeps the shift within 32 bits; a higher button number counts as not pressed.
  bool button = t.pressureButton < 32 && (p.buttons >> t.pressureButton & 1);
  return TTablet::pressure(button, long(p.normalPressure), t.releaseMark, t.buttonRange,
                           t.deviceMinimum, t.deviceRange);
}

void givePendingFocus() {
  Tablet &t = tablet();
  unsigned long window = t.pendingFocus;
  // Cleared before the focus moves, so each request is carried out once and a new one made during
  // the change is not lost.
  t.pendingFocus = 0;
  if (!window || !ws::isWindow(window)) return;
  if (TWidget *w = TWidgetImp::widgetOf(window))
    TWidget::setFocusOwner(w);
  else
    ws::setFocus(window);
}

// Mouse state, pen state and capture are reset before the widget is called, so its handler already
// sees the pointer as released.
void release(const TMouseEvent &event) {
  Tablet &t = tablet();
  qesk::MouseState &ms = qesk::state().mouse;
  TToolkitHooks &hooks = TToolkitHooks::instance();
  ms.pressed = nullptr;
  ms.held = qesk::MouseState::None;
  t.pen = Up;
  ws::releaseCapture();
  // In context help mode the release chooses the widget to explain, which gets no leftButtonUp.
  // Over a menu bar item the mode stays on, so that the user can go on into its menu.
  if (TMainshell::isContextHelpMode() && t.underPen) {
    TWidget *w = t.underPen;
    if (!(hooks.isMenubarItem && hooks.isMenubarItem(w))) {
      TMainshell::endContextHelp();
      std::string reference = w->getContextHelpReference(event.m_pos);
      if (!reference.empty() && TMainshell::theShell) TMainshell::theShell->onContextHelp(reference);
    }
    return;
  }
  givePendingFocus();
  ms.leftHeld = false;
  if (t.underPen) t.underPen->leftButtonUp(event);
}

// Ends a press for which no tip-up packet was handled, when the pen leaves proximity or its cursor
// changes. The pressure is given as 0.
void releaseAtLastMousePosition() {
  release(TMouseEvent(qesk::state().mouse.lastPos, 0, 0));
}

void press(const KTPacket &p) {
  Tablet &t = tablet();
  qesk::MouseState &ms = qesk::state().mouse;
  TToolkitHooks &hooks = TToolkitHooks::instance();
  givePendingFocus();
  PenPosition pos = positionOf(p);
  unsigned long window = windowUnder(pos);
  TWidget *w = TWidgetImp::widgetOf(window);
  TWidget *shell = TMainshell::theShell;
  // The main shell and modal popups count as no target. The state then returns to Hovering, so
  // while the tip stays down the following packets try press() again, and sliding onto a widget
  // can still start a press there.
  if (w && (w == shell || (dynamic_cast<TModalPopup *>(w) != nullptr))) w = nullptr;
  // The position is relative to the old widget, as its leave() needs; it is worked out again
  // before the new widget's enter().
  TMouseEvent event(widgetPoint(pos, t.underPen), pressureOf(p), 0);
  if (!w) {
    if (t.underPen) t.underPen->leave(event);
    t.underPen = nullptr;
    t.pen = Hovering;
    return;
  }
  if (w != t.underPen) {
    if (t.underPen) t.underPen->leave(event);
    ws::setCapture(window);
    event.m_pos = widgetPoint(pos, w);
    w->enter(event);
    t.underPen = w;
  }
  ms.held = qesk::MouseState::LeftB;
  ms.pressed = w;
  t.pen = Down;
  // The pen is already Down at this point, so the later release still reaches release(), which
  // handles the help request.
  if (TMainshell::isContextHelpMode() && !(hooks.isMenuItem && hooks.isMenuItem(w))) return;
  // A reading of 199 or less since the previous press makes a double click, and 200 a single one.
  // Nothing sets firstPress again, so a quick third press is also a double click.
  bool single = t.firstPress || t.stopwatch.getTotalTime() > 199;
  t.stopwatch.start(true);
  t.firstPress = false;
  TPopupMenu *menuBefore = TPopupMenu::getCurrentMenu();
  if (single) {
    ms.leftHeld = true;
    w->leftButtonDown(event);
  } else {
    w->leftButtonDoubleClick(event);
  }
  // A menu this press opened takes the pointer; the widget may be gone
  // after its press.
  TPopupMenu *menu = TPopupMenu::getCurrentMenu();
  // The handler may have destroyed w. forgetWidget() clears underPen in that case, so comparing
  // the pointers shows whether w may still be used.
  if (menu && menu != menuBefore && windowOf(menu))
    ws::setCapture(windowOf(menu));
  else if (t.underPen == w && windowOf(w))
    ws::setCapture(windowOf(w));
}

void drag(const KTPacket &p) {
  Tablet &t = tablet();
  givePendingFocus();
  PenPosition pos = positionOf(p);
  // Only an open menu makes the window under the pen matter.
  TToolkitHooks &hooks = TToolkitHooks::instance();
  bool menuOpen = hooks.isPopupMenuOpen && hooks.isPopupMenuOpen();
  unsigned long window = menuOpen ? windowUnder(pos) : 0;
  TWidget *w = menuOpen ? TWidgetImp::widgetOf(window) : nullptr;
  TMouseEvent event(widgetPoint(pos, t.underPen), pressureOf(p), 0);
  // Sliding onto another menu item hands over enter, leave and capture. This packet sends no drag,
  // and the pen state stays as it was.
  if (isPopupMenuItem(w) && w != t.underPen) {
    // Menu tracking with the pen.
    ws::releaseCapture();
    if (t.underPen) t.underPen->leave(event);
    event.m_pos = widgetPoint(pos, w);
    w->enter(event);
    ws::setCapture(window);
    t.underPen = w;
    return;
  }
  t.pen = Dragging;
  if (t.underPen) t.underPen->leftButtonDrag(event);
}

void packet(const KTPacket &p) {
  Tablet &t = tablet();
  TToolkitHooks &hooks = TToolkitHooks::instance();
  // Bit 0 of the buttons is the tip touching the surface.
  bool tip = p.buttons & 1;
  if (hooks.isPopupMenuOpen && hooks.isPopupMenuOpen()) {
    TWidget *over = TWidgetImp::widgetOf(windowUnder(positionOf(p)));
    // A new touch closes the menu when it follows a release directly, or when a hovering pen comes
    // down off the menu's items. The packet then goes on to the switch, so the same touch also
    // presses what lies under the pen. Otherwise, a widget unrelated to menus gets nothing while
    // the menu is open.
    if ((t.pen == Up && tip) || (t.pen == Hovering && tip && !isPopupMenuItem(over))) {
      if (hooks.closePopupMenu) hooks.closePopupMenu();
    } else if (t.underPen && !t.underPen->isMenuRelated()) {
      if ((t.pen == Down || t.pen == Dragging) && !tip) ws::releaseCapture();
      return;
    }
  }
  switch (t.pen) {
  case Up:
  case Hovering:
    if (tip) {
      press(p);
    } else {
      t.pen = Hovering;
      qesk::state().mouse.held = qesk::MouseState::None;
      // Hovering does not look up the window under the pen; the move goes to whichever widget was
      // last recorded.
      if (t.underPen)
        t.underPen->mouseMove(TMouseEvent(widgetPoint(positionOf(p), t.underPen), pressureOf(p), 0));
    }
    break;
  case Down:
  case Dragging:
    if (!tip)
      release(TMouseEvent(widgetPoint(positionOf(p), t.underPen), pressureOf(p), 0));
    else
      drag(p);
    break;
  }
}

// Fetches again what depends on the current cursor: the pressure button, the context, the pressure
// ranges and the queue. A value whose query fails keeps its former setting.
void reconfigure() {
  Tablet &t = tablet();
  uint8_t button = 0;
  uint8_t map[32] = {};
  // The map turns the number of the pressure button into the bit that pressureOf() tests; the
  // check against 32 keeps the index inside the map.
  if (TWintab::infoA(KT_CURSORS + t.cursor, KT_CSR_NPBUTTON, &button) &&
      TWintab::infoA(KT_CURSORS + t.cursor, KT_CSR_BUTTONMAP, map) && button < 32)
    t.pressureButton = map[button];
  KTLogContext log = {};
  if (TWintab::infoA(KT_DEFSYSCTX, 0, &log)) {
    makeContext(log);
    TWintab::setA(t.context, &log);
    TWintab::overlap(t.context, 1);
  }
  KTAxis axis = {};
  if (TWintab::infoA(KT_DEVICES, KT_DVC_NPRESSURE, &axis)) {
    t.deviceMinimum = axis.min;
    t.deviceRange = long(axis.max) - axis.min;
  }
  uint32_t marks[2] = {};
  if (TWintab::infoA(KT_CURSORS + t.cursor, KT_CSR_NPBTNMARKS, marks)) {
    t.releaseMark = long(marks[0]);
    t.buttonRange = long(marks[1]) - long(marks[0]);
  }
  bool known = t.cursor != 0;
  if (known && TWintab::queueSizeGet(t.context) == kQueueSize) return;
  // The queue is also needed while the cursor is awaited, because packets() learns the cursor from
  // the packets in it.
  TWintab::queueSizeSet(t.context, known || t.waitingForCursor ? kQueueSize : 0);
}

void packets() {
  Tablet &t = tablet();
  g_screenRects.forget();
  KTPacket batch[kQueueSize];
  for (;;) {
    int n = TWintab::packetsGet(t.context, kQueueSize, batch);
    if (n <= 0) return;
    int i = 0;
    if (t.waitingForCursor) {
      // A press made with the old cursor is finished before the new one takes over.
      if (t.pen == Down || t.pen == Dragging) releaseAtLastMousePosition();
      while (i < n && batch[i].serial < t.cursorSerial && batch[i].cursor == t.cursor) ++i;
      if (i == n) continue;
      t.waitingForCursor = false;
      t.cursor = batch[i].cursor;
      reconfigure();
    }
    // The batch has already left the queue and is dropped, while the loop goes on to empty the
    // rest.
    if (!t.cursor || !t.inProximity) continue;
    // A widget's handler may close the tablet, so the context is tested before each packet.
    for (; i < n && t.context; ++i) packet(batch[i]);
  }
}

void cursorChange(uint32_t serial) {
  Tablet &t = tablet();
  t.cursorSerial = serial;
  t.waitingForCursor = true;
  // Looks for the very packet at which the cursor changed. If neither attempt finds it,
  // waitingForCursor stays set and packets() settles the cursor, then calls reconfigure() again.
  for (int attempt = 0; attempt < 2 && t.waitingForCursor; ++attempt) {
    KTPacket p;
    int count = 0;
    if (TWintab::dataPeek(t.context, serial, serial, 1, &p, &count) && count == 1) {
      t.cursor = p.cursor;
      t.waitingForCursor = false;
    }
  }
  reconfigure();
}

// Its constructor runs during static initialisation and connects the tablet to the toolkit, which
// calls it through these hooks.
struct Install {
  Install() {
    TToolkitHooks &hooks = TToolkitHooks::instance();
    hooks.openTablet = TTablet::open;
    hooks.closeTablet = TTablet::close;
    hooks.activateTablet = TTablet::activate;
  }
} g_install;

}  // namespace

bool TTablet::penDrivesEvents() {
  Tablet &t = tablet();
  return t.inProximity && t.cursor != 0;
}

bool TTablet::isPresent() { return tablet().present; }

void TTablet::open() {
  Tablet &t = tablet();
  unsigned long window = TWidgetImp::getMainWindow();
  // Needs the main window to exist, and does nothing while a context is already open.
  if (!window || t.context) return;
  int rootWidth = 0, rootHeight = 0;
  ws::getScreenSize(rootWidth, rootHeight);
  std::vector<ws::Rect> monitors = ws::getMonitors();
  t.extentWidth = monitors.empty() ? rootWidth : monitors.front().width();
  t.extentHeight = monitors.empty() ? rootHeight : monitors.front().height();
  outputScale(rootWidth, rootHeight, t.extentWidth, t.extentHeight, t.xScale, t.yScale);
  KTLogContext log = {};
  if (!TWintab::infoA(KT_DEFSYSCTX, 0, &log)) return;
  makeContext(log);
  t.context = TWintab::openA(window, &log, 1);
  if (!t.context) return;
  // Neither close() nor a closed context resets this, so isPresent() tells whether a context has
  // ever been opened.
  t.present = true;
  TWintab::queueSizeSet(t.context, kQueueSize);
  TWintab::overlap(t.context, 1);
}

void TTablet::close() {
  Tablet &t = tablet();
  if (t.context) TWintab::close(t.context);
  t.context = nullptr;
  t.underPen = nullptr;
  t.pendingFocus = 0;
}

void TTablet::activate(bool active) {
  if (tablet().context) TWintab::overlap(tablet().context, active ? 1 : 0);
}

intptr_t TTablet::message(TWidget *, const ws::Message &m) {
  Tablet &t = tablet();
  // Packet and cursor change messages carry the context in lParam, the others in wParam.
  KTContext context = reinterpret_cast<KTContext>(m.kind == KT_PACKET || m.kind == KT_CSRCHANGE
                                                      ? m.lParam
                                                      : intptr_t(m.wParam));
  intptr_t result = m.kind <= 0x7FF7 ? 1 : 0;
  if (!t.context || context != t.context) return result;
  switch (m.kind) {
  case KT_PACKET:
    packets();
    break;
  case KT_PROXIMITY: {
    bool was = t.inProximity;
    t.inProximity = (m.lParam & 0xFFFF) != 0;
    // packets() drops what arrives out of proximity, so a press still under way has to be ended
    // here or the widget would stay pressed.
    if (was && !t.inProximity && (t.pen == Down || t.pen == Dragging)) releaseAtLastMousePosition();
    break;
  }
  case KT_CTXOVERLAP:
    if (m.lParam & KT_CXS_ONTOP) TWintab::overlap(t.context, 1);
    break;
  case KT_CTXCLOSE:
    // The context is already closed, so only the handle is dropped; open() can then make a new
    // one.
    t.context = nullptr;
    break;
  case KT_CSRCHANGE:
    cursorChange(uint32_t(m.wParam));
    break;
  default:
    break;
  }
  return result;
}

void TTablet::mouseMessage(TWidget *widget) { tablet().underPen = widget; }
void TTablet::setPendingFocus(unsigned long window) { tablet().pendingFocus = window; }

void TTablet::textFieldFocused(TWidget *widget) {
  tablet().pendingFocus = 0;
  tablet().underPen = widget;
}

void TTablet::deactivated() {
  tablet().underPen = nullptr;
  tablet().pen = Up;
}

void TTablet::forgetWidget(TWidget *widget) {
  Tablet &t = tablet();
  if (t.underPen == widget) t.underPen = nullptr;
  // The widget's window is read through its imp, so this has to run while both still exist.
  if (t.pendingFocus && t.pendingFocus == windowOf(widget)) t.pendingFocus = 0;
}

// Scales to 0..255 and clamps. With the button up, a minimum of 0 and a range of 1023, a reading
// of 512 gives 128. With the button down, the release mark is the zero point, so readings below it
// give 0. A range of zero counts as full pressure.
int TTablet::pressure(bool buttonPressed, long normalPressure, long releaseMark, long buttonRange,
                      long deviceMinimum, long deviceRange) {
  long range = buttonPressed ? buttonRange : deviceRange;
  long value = normalPressure - (buttonPressed ? releaseMark : deviceMinimum);
  if (range == 0) return kMaxPressure;
  long scaled = std::lround(double(value) * kMaxPressure / double(range));
  return int(std::max(0L, std::min(long(kMaxPressure), scaled)));
}

// Packets are reported in the extent given to the context and spread here over the whole root. A
// root 3840 wide with an extent of 1920 gives 2, so packet x 500 lands on 1000. A size that is not
// positive leaves the scale at 1.
void TTablet::outputScale(int rootWidth, int rootHeight, int extentWidth, int extentHeight,
                          double &sx, double &sy) {
  sx = extentWidth > 0 && rootWidth > 0 ? double(rootWidth) / extentWidth : 1;
  sy = extentHeight > 0 && rootHeight > 0 ? double(rootHeight) / extentHeight : 1;
}
