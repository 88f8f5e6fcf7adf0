/*
 * Runs the program's windows on one X connection and turns what the server sends into a message
 * stream in the manner of Windows. pumpX reads the events; translateEvent queues input and sends
 * activation and focus messages at once. getMessage takes posted messages, input, quit, paints and
 * timers in that order and sleeps in poll when there is nothing. dispatchMessage calls the
 * registered procedure or the default one. Windows live in the map of state(), keyed by X id; a
 * handler may destroy its window, which ends pointers to that entry. Posting is locked by a mutex
 * and wakes the loop through an eventfd.
 */
#include "wsstate.h"

#include "wscursor.h"
#include "wsdisplayloss.h"
#include "wsdrop.h"
#include "wsexternal.h"
#include "wsgiveback.h"
#include "wspointer.h"
#include "wsselection.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <malloc.h>
#include <poll.h>
#include <csignal>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace ws {

// A strict UTF-8 decoder: one malformed or cut sequence makes the whole result empty, not just the
// part after it. Callers cannot tell bad input from empty input.
std::u32string decodeComposedText(const char *p, size_t n) {
  static const char32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
  std::u32string out;
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    // The number of continuation bytes the lead byte announces, -1 for a byte that cannot lead
    // (0x80 to 0xBF, 0xF8 and up). For E2 82 AC, the euro sign, extra is 2 and the value starts as
    // 0xE2 & 0x0F = 2; then 2 << 6 | 0x02 = 0x82 and 0x82 << 6 | 0x2C = 0x20AC.
    int extra = c < 0x80 ? 0 : c < 0xC0 ? -1 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= n) return std::u32string();
    char32_t value = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(p[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) return std::u32string();
      value = value << 6 | (next & 0x3F);
    }
    // Refuses overlong forms, surrogates and values beyond Unicode. C0 80 decodes to 0, which is
    // below the 0x80 that a two-byte form must reach.
    if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::u32string();
    out += value;
    i += size_t(extra) + 1;
  }
  return out;
}

namespace {

// Counted from the call of trackMouse; pointer motion in between updates the reported position but
// does not start the wait anew.
const double kHoverMilliseconds = 400;
// How long size and position must stay unchanged before MsgExitSizeMove is due. A change seen by
// ConfigureNotify starts the wait anew, so that a drag ends in one message.
const double kSizeMoveSettleMilliseconds = 250;

// Used both for the windows' event mask and for the grab in setCapture, so that a window gets the
// same kinds of pointer events with and without the capture.
const long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask;

unsigned modifierFlags(unsigned xstate) {
  unsigned flags = 0;
  if (xstate & Button1Mask) flags |= MkLButton;
  if (xstate & Button2Mask) flags |= MkMButton;
  if (xstate & Button3Mask) flags |= MkRButton;
  if (xstate & ShiftMask) flags |= MkShift;
  if (xstate & ControlMask) flags |= MkControl;
  return flags;
}

// Both cases of a letter give the code of the capital. The keypad's navigation symbols share the
// codes of the plain keys, while its digits have codes of their own; translateEvent has to pick
// the symbol by Num Lock before it calls this.
unsigned keyCodeOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return unsigned(sym - XK_a + 'A');
  if (sym >= XK_A && sym <= XK_Z) return unsigned(sym);
  if (sym >= XK_0 && sym <= XK_9) return unsigned(sym);
  if (sym >= XK_F1 && sym <= XK_F24) return KeyF1 + unsigned(sym - XK_F1);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return KeyNumpad0 + unsigned(sym - XK_KP_0);
  switch (sym) {
  case XK_BackSpace: return KeyBack;
  case XK_Tab: case XK_ISO_Left_Tab: return KeyTab;
  case XK_Return: case XK_KP_Enter: return KeyReturn;
  case XK_Shift_L: case XK_Shift_R: return KeyShift;
  case XK_Control_L: case XK_Control_R: return KeyControl;
  case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return KeyAlt;
  case XK_Pause: return KeyPause;
  case XK_Caps_Lock: return KeyCapital;
  case XK_Escape: return KeyEscape;
  case XK_space: return KeySpace;
  case XK_Prior: case XK_KP_Prior: return KeyPageUp;
  case XK_Next: case XK_KP_Next: return KeyPageDown;
  case XK_End: case XK_KP_End: return KeyEnd;
  case XK_Home: case XK_KP_Home: return KeyHome;
  case XK_Left: case XK_KP_Left: return KeyLeft;
  case XK_Up: case XK_KP_Up: return KeyUp;
  case XK_Right: case XK_KP_Right: return KeyRight;
  case XK_Down: case XK_KP_Down: return KeyDown;
  case XK_Insert: case XK_KP_Insert: return KeyInsert;
  case XK_Delete: case XK_KP_Delete: return KeyDelete;
  case XK_KP_Multiply: return KeyMultiply;
  case XK_KP_Add: return KeyAdd;
  case XK_KP_Subtract: return KeySubtract;
  case XK_KP_Decimal: return KeyDecimal;
  case XK_KP_Divide: return KeyDivide;
  case XK_Num_Lock: return KeyNumLock;
  case XK_plus: case XK_equal: return KeyOemPlus;
  case XK_comma: return KeyOemComma;
  case XK_minus: return KeyOemMinus;
  case XK_period: return KeyOemPeriod;
  default: return KeyOther;
  }
}

// The characters a key press makes, as Windows makes them: printable
// characters, Backspace 8, Tab 9, Enter 13, Escape 27, Ctrl+letter 1 to 26;
// none for Delete, arrows, function and other editing keys.
int charactersOf(XKeyEvent &event, KeySym sym, char32_t *out) {
  switch (sym) {
  case XK_BackSpace: out[0] = 8; return 1;
  case XK_Tab: case XK_ISO_Left_Tab: out[0] = 9; return 1;
  case XK_Return: case XK_KP_Enter: out[0] = 13; return 1;
  case XK_Escape: out[0] = 27; return 1;
  default: break;
  }
  // These keysyms are the code point plus 0x01000000: 0x010020AC gives 0x20AC.
  if (sym >= 0x01000000 && sym <= 0x0110FFFF) {  // Unicode keysym
    out[0] = char32_t(sym - 0x01000000);
    return 1;
  }
  char buffer[8];
  KeySym ignored;
  int n = XLookupString(&event, buffer, sizeof buffer, &ignored, nullptr);
  if (n != 1) return 0;
  unsigned char c = static_cast<unsigned char>(buffer[0]);
  if (c == 127) return 0;  // Delete
  out[0] = c;              // Latin-1, or a control code made with Ctrl
  return 1;
}

// The smallest rectangle that holds both. An empty one must add nothing: the cleared update
// rectangle sits at 0, 0 and would otherwise stretch a new one to the origin.
Rect unite(const Rect &a, const Rect &b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Rectangles that do not meet give the plain empty Rect rather than one with crossed edges.
Rect intersect(const Rect &a, const Rect &b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return r.isEmpty() ? Rect() : r;
}

// An event on a GL surface counts for the window it lies over. Gives 0 when the id is neither a
// window of ours nor such a surface.
WinId windowOfXid(Window xid) {
  if (findWindow(xid)) return WinId(xid);
  return ownerOfGLSurface(xid);
}

// A crossing between a window and its own GL surface: the pointer has not
// left the window as its users know it.
bool intoOwnSurface(const XCrossingEvent &event, const WindowData &w) {
  return w.glSurface && w.glSurface != w.xid && event.detail == NotifyInferior &&
         event.subwindow == w.glSurface;
}

// This queue has no lock, unlike the posted one: only the thread that runs the message loop may
// add to it.
void queueInput(const Message &message) { state().input.push_back(message); }

// The input context of the focus window's top-level has the focus only
// while the focus window uses the input method.
void updateInputContextFocus() {
  State &s = state();
  for (auto &entry : s.windows) {
    WindowData &w = entry.second;
    if (!w.topLevel || !w.inputContext) continue;
    WindowData *focus = findWindow(s.focus);
    if (focus && focus->inputMethod && getTopLevel(s.focus) == entry.first)
      XSetICFocus(w.inputContext);
    else
      XUnsetICFocus(w.inputContext);
  }
}

// Gives the input context shared by all windows of one top-level, made at the first call for a
// window that uses the input method. Null when the window does not use it, when no input method
// could be opened or when making the context failed; key presses then get their characters from
// charactersOf.
XIC inputContextFor(WinId window) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!w || !w->inputMethod || !s.inputMethod) return nullptr;
  WindowData *top = findWindow(getTopLevel(window));
  if (!top) return nullptr;
  if (!top->inputContext) {
    // Over the spot when the input method can (the composition shows where
    // the text goes), else in the input method's own window.
    XIMStyles *styles = nullptr;
    bool overTheSpot = false;
    if (!XGetIMValues(s.inputMethod, XNQueryInputStyle, &styles, nullptr) && styles) {
      for (unsigned short i = 0; i < styles->count_styles; ++i)
        if (styles->supported_styles[i] == (XIMPreeditPosition | XIMStatusNothing)) overTheSpot = true;
      XFree(styles);
    }
    if (overTheSpot) {
      // The spot may have been set by setInputMethodSpot before there was a context; it is the
      // starting value here.
      XPoint spot = {short(s.imeSpotX), short(s.imeSpotY)};
      XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
      top->inputContext = XCreateIC(s.inputMethod, XNInputStyle, XIMPreeditPosition | XIMStatusNothing,
                                    XNClientWindow, top->xid, XNFocusWindow, top->xid,
                                    XNPreeditAttributes, preedit, nullptr);
      XFree(preedit);
      top->overTheSpot = top->inputContext != nullptr;
    }
    // Also reached when the context with a spot could not be made.
    if (!top->inputContext)
      top->inputContext = XCreateIC(s.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                    XNClientWindow, top->xid, XNFocusWindow, top->xid, nullptr);
    if (top->inputContext) {
      // The input method names the events it has to see. XSelectInput replaces the mask, so they
      // are added to the one this program has already selected; without them XFilterEvent in pumpX
      // would have nothing to pass on.
      long filter = 0;
      XGetICValues(top->inputContext, XNFilterEvents, &filter, nullptr);
      XWindowAttributes attributes;
      XGetWindowAttributes(s.display, top->xid, &attributes);
      XSelectInput(s.display, top->xid, attributes.your_event_mask | filter);
    }
  }
  return top->inputContext;
}

// The focus is stored before either message goes out, so that both handlers already see the new
// one. The MsgKillFocus handler may move the focus again or destroy the window, so MsgSetFocus is
// sent only when newFocus still holds it.
void sendFocusChange(WinId oldFocus, WinId newFocus) {
  State &s = state();
  s.focus = newFocus;
  updateInputContextFocus();
  if (oldFocus && isWindow(oldFocus)) sendMessage(oldFocus, MsgKillFocus, newFocus);
  if (newFocus && isWindow(newFocus) && s.focus == newFocus) sendMessage(newFocus, MsgSetFocus, oldFocus);
}

// Brings the maximized flag in line with the property the window manager keeps. Both directions
// must be set; a window stretched in one only counts as restored, and so does one without the
// property. MsgSize is queued only when the flag changes, with the size known at that time.
void readMaximizedState(WinId window, WindowData &w) {
  State &s = state();
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  bool maxH = false, maxV = false;
  if (XGetWindowProperty(s.display, w.xid, s.netWmState, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success && data) {
    Atom *atoms = reinterpret_cast<Atom *>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (atoms[i] == s.netWmStateMaxH) maxH = true;
      if (atoms[i] == s.netWmStateMaxV) maxV = true;
    }
    XFree(data);
  }
  bool maximized = maxH && maxV;
  if (maximized != w.maximized) {
    w.maximized = maximized;
    Message m;
    m.window = window;
    m.kind = MsgSize;
    m.wParam = maximized ? SizeMaximized : SizeRestored;
    m.x = w.width, m.y = w.height;
    queueInput(m);
  }
}

std::u32string lookupComposed(XIC ic, XKeyEvent &event) {
  char buffer[64];
  KeySym sym = NoSymbol;
  Status status = 0;
  int n = Xutf8LookupString(ic, &event, buffer, sizeof buffer, &sym, &status);
  if (status == XBufferOverflow) {
    // On overflow the first call returned the number of bytes needed; the same event is looked up
    // again with that much room.
    std::string big(size_t(n), '\0');
    n = Xutf8LookupString(ic, &event, big.data(), n, &sym, &status);
    return (status == XLookupChars || status == XLookupBoth) ? decodeComposedText(big.data(), size_t(n)) : std::u32string();
  }
  if (status != XLookupChars && status != XLookupBoth) return std::u32string();
  return decodeComposedText(buffer, size_t(n));
}

// Input becomes queued messages and exposure grows the update rectangle, but activation and focus
// messages are sent at once, so their handlers run inside pumpX. Events for windows that are no
// longer in the map end here, after a released key has been noted.
void translateEvent(XEvent &event) {
  State &s = state();
  WinId window = windowOfXid(event.xany.window);
  WindowData *w = findWindow(window);
  // A key let go over a window already gone (a menu its press closed) is up
  // all the same: its next press is no repeat.
  if (event.type == KeyRelease) s.keysDown[event.xkey.keycode & 0xFF] = false;
  if (!w) return;
  if (event.type == MotionNotify || event.type == EnterNotify || event.type == LeaveNotify) {
    bool motion = event.type == MotionNotify;
    int x = motion ? event.xmotion.x_root : event.xcrossing.x_root;
    int y = motion ? event.xmotion.y_root : event.xcrossing.y_root;
    // Compared in screen coordinates, so that a window which opens or moves under a resting
    // pointer does not count as a movement.
    if (x != s.pointerX || y != s.pointerY) ++s.pointerMoves;
    s.pointerX = x, s.pointerY = y;
  }
  Message m;
  m.window = window;
  switch (event.type) {
  case Expose: {
    // Nothing is painted here: a run of exposures adds up in the update rectangle and ends in one
    // MsgPaint from takePaint.
    Rect r{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
           event.xexpose.y + event.xexpose.height};
    invalidateRect(window, &r);
    return;
  }
  case GraphicsExpose: {
    // Where scrollWindow could not copy.
    const XGraphicsExposeEvent &e = event.xgraphicsexpose;
    Rect r{e.x, e.y, e.x + e.width, e.y + e.height};
    invalidateRect(window, &r);
    return;
  }
  case ConfigureNotify: {
    if (!w->topLevel) return;
    int width = event.xconfigure.width, height = event.xconfigure.height;
    // moveWindow stores the new size before the server reports it, so a resize the program made
    // itself finds no difference here and is not announced twice.
    if (width != w->width || height != w->height) {
      w->width = width, w->height = height;
      m.kind = MsgSize;
      m.wParam = w->maximized ? SizeMaximized : SizeRestored;
      m.x = width, m.y = height;
      queueInput(m);
      w->sizeMoveDue = nowMilliseconds() + kSizeMoveSettleMilliseconds;
    }
    // The event's own position may be relative to the window manager's frame. Asking the server
    // gives the place on the screen in either case.
    int sx = 0, sy = 0;
    clientToScreen(window, sx, sy);
    if (sx != w->lastX || sy != w->lastY) {
      w->lastX = sx, w->lastY = sy;
      w->sizeMoveDue = nowMilliseconds() + kSizeMoveSettleMilliseconds;
    }
    return;
  }
  case PropertyNotify:
    if (w->topLevel && event.xproperty.atom == s.netWmState) readMaximizedState(window, *w);
    return;
  case ClientMessage:
    if (translateClientMessage(event.xclient, window)) return;
    if (event.xclient.message_type == s.wmProtocols &&
        Atom(event.xclient.data.l[0]) == s.wmDeleteWindow) {
      // Only a request: the window stays until its procedure, or defWindowProcedure, destroys it.
      m.kind = MsgClose;
      queueInput(m);
    }
    return;
  case FocusIn:
    // Focus events made by a keyboard grab, or by the pointer merely being over the window, are no
    // activation.
    if (!w->topLevel || event.xfocus.detail == NotifyPointer || event.xfocus.mode == NotifyGrab ||
        event.xfocus.mode == NotifyUngrab)
      return;
    if (s.activeTopLevel != window) {
      s.activeTopLevel = window;
      sendMessage(window, MsgActivate, 1);
      if (!s.appActive) {
        s.appActive = true;
        sendMessage(window, MsgActivateApp, 1);
      }
      // When the focus is already inside this top-level it stays there. Otherwise the window that
      // had it when the top-level was left gets it back, or the top-level itself when that window
      // is gone.
      if (getTopLevel(s.focus) != window) {
        WinId target = isWindow(w->focusChild) ? w->focusChild : window;
        sendFocusChange(s.focus, target);
      }
    }
    return;
  case FocusOut:
    if (!w->topLevel || event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer ||
        event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
      return;
    if (s.activeTopLevel == window) {
      s.activeTopLevel = 0;
      sendMessage(window, MsgActivate, 0);
      if (s.focus && getTopLevel(s.focus) == window) {
        w->focusChild = s.focus;
        sendFocusChange(s.focus, 0);
      }
      // Whether the program as a whole became inactive is settled by pumpX after the queue is
      // drained. When the focus goes from one of our top-levels to another, the FocusIn behind
      // this event may already have set activeTopLevel again, and no MsgActivateApp is sent.
      s.checkAppActive = true;
    }
    return;
  case KeyPress:
  case KeyRelease: {
    unsigned keycode = event.xkey.keycode & 0xFF;
    // Released keys were marked up above, also under a modal popup.
    if (!isInputEnabled(window)) return;
    // Index 0 is the symbol without modifiers, so that a key keeps its code whether or not Shift
    // is held.
    KeySym sym = XLookupKeysym(&event.xkey, 0);
    KeySym shifted = NoSymbol;
    char buffer[8];
    XLookupString(&event.xkey, buffer, sizeof buffer, &shifted, nullptr);
    // Keypad keys follow Num Lock; others are named by their plain symbol.
    if (shifted >= XK_KP_Space && shifted <= XK_KP_9) sym = shifted;
    m.key = keyCodeOf(sym);
    // The event's state is that from before the event, so the press of Alt itself has to be told
    // by its key.
    bool alt = (event.xkey.state & Mod1Mask) || m.key == KeyAlt;
    WinId target = (s.focus && getTopLevel(s.focus) == window) ? s.focus : window;
    // The top-level for now: the focus window is chosen when the message is
    // taken, so that a press queued before the key moves the focus first.
    m.window = window;
    m.buttons = modifierFlags(event.xkey.state);
    XIC ic = event.type == KeyPress ? inputContextFor(target) : nullptr;
    // X key codes start at 8, so 0 comes from no key: it marks an event the input method put in to
    // deliver its text.
    if (ic && keycode == 0) {
      // Text composed by the input method.
      m.kind = MsgImeComposition;
      // A message carries up to four characters: a text of six goes out as one message with four
      // and one with two.
      for (char32_t c : lookupComposed(ic, event.xkey)) {
        m.chars[m.charCount++] = c;
        if (m.charCount == 4) {
          queueInput(m);
          m.charCount = 0;
        }
      }
      if (m.charCount) queueInput(m);
      return;
    }
    if (event.type == KeyPress) {
      m.kind = alt ? MsgSysKeyDown : MsgKeyDown;
      // With the detectable auto-repeat asked for in open, a held key sends further presses
      // without releases between them; a press of a key already marked down is therefore a repeat.
      m.repeat = s.keysDown[keycode];
      s.keysDown[keycode] = true;
      if (ic) {
        std::u32string text = lookupComposed(ic, event.xkey);
        KeySym plain = shifted ? shifted : sym;
        char32_t special[1];
        // Control codes are taken from charactersOf, so that Backspace, Enter, Escape and
        // Ctrl+letter are the same with and without an input method. A lone 127 is dropped, as it
        // is there.
        if (charactersOf(event.xkey, plain, special) == 1 && special[0] < 32) text = special[0];
        else if (text.size() == 1 && text[0] == 127) text.clear();
        for (char32_t c : text)
          if (m.charCount < 4) m.chars[m.charCount++] = c;
      } else {
        m.charCount = charactersOf(event.xkey, shifted ? shifted : sym, m.chars);
      }
    } else {
      m.kind = alt ? MsgSysKeyUp : MsgKeyUp;
    }
    queueInput(m);
    return;
  }
  case ButtonPress:
  case ButtonRelease: {
    if (!isInputEnabled(window)) return;
    m.x = event.xbutton.x, m.y = event.xbutton.y;
    m.screenX = event.xbutton.x_root, m.screenY = event.xbutton.y_root;
    // X reports the buttons as they were before the event. Each case below therefore adds its own
    // button on a press and takes it out on a release.
    unsigned flags = modifierFlags(event.xbutton.state);
    bool press = event.type == ButtonPress;
    switch (event.xbutton.button) {
    case Button1:
      m.kind = press ? MsgLButtonDown : MsgLButtonUp;
      flags = press ? flags | MkLButton : flags & ~MkLButton;
      break;
    case Button2:
      m.kind = press ? MsgMButtonDown : MsgMButtonUp;
      flags = press ? flags | MkMButton : flags & ~MkMButton;
      break;
    case Button3:
      m.kind = press ? MsgRButtonDown : MsgRButtonUp;
      flags = press ? flags | MkRButton : flags & ~MkRButton;
      break;
    case Button4:
    case Button5:
      // X sends a press and a release for one notch of the wheel; counting both would double the
      // scrolling.
      if (!press) return;
      m.kind = MsgMouseWheel;
      m.delta = event.xbutton.button == Button4 ? 120 : -120;
      // The wheel goes to the focus window, as on Windows.
      if (s.focus) {
        // The position must be relative to the window that receives the message: with the pointer
        // at 500 on the screen and the focus window's origin at 420, m.x becomes 80.
        m.window = s.focus;
        m.x = m.screenX, m.y = m.screenY;
        int ox = 0, oy = 0;
        clientToScreen(s.focus, ox, oy);
        m.x -= ox, m.y -= oy;
      }
      break;
    default:
      return;
    }
    m.buttons = flags;
    // dispatchMessage keeps this time, and releaseCapture uses it to name the press whose grab it
    // ends.
    m.time = event.xbutton.time;
    queueInput(m);
    return;
  }
  case MotionNotify: {
    if (!isInputEnabled(window)) return;
    m.kind = MsgMouseMove;
    m.x = event.xmotion.x, m.y = event.xmotion.y;
    m.screenX = event.xmotion.x_root, m.screenY = event.xmotion.y_root;
    m.buttons = modifierFlags(event.xmotion.state);
    if (s.pointerWindow != window) showCurrentCursorOn(window);
    s.pointerWindow = window;
    // MsgMouseHover reports where the pointer was last, not where the tracking began.
    if (s.tracked == window) s.hoverX = m.x, s.hoverY = m.y;
    queueInput(m);
    return;
  }
  case EnterNotify:
    if (intoOwnSurface(event.xcrossing, *w)) return;
    // The current cursor is global: it shows at once over the window the
    // pointer enters, until the window chooses another on MsgSetCursor.
    if (s.pointerWindow != window) showCurrentCursorOn(window);
    s.pointerWindow = window;
    return;
  case LeaveNotify:
    // A grab that starts or ends makes crossing events too, with another mode, though the pointer
    // did not move.
    if (event.xcrossing.mode != NotifyNormal || intoOwnSurface(event.xcrossing, *w)) return;
    if (s.pointerWindow == window) s.pointerWindow = 0;
    if (s.tracked == window) {
      // Tracking ends with the leave: trackMouse must be called again to hear of the next one. The
      // hover message does not end it, so a leave can still follow that.
      s.tracked = 0;
      s.hoverDue = 0;
      m.kind = MsgMouseLeave;
      queueInput(m);
    }
    return;
  default:
    return;
  }
}

// These are shared by the signal handler and the message loop, hence the type. Within a handler
// little more is allowed than setting such a flag and calling write, so everything else is left to
// takeSessionEnd.
volatile sig_atomic_t g_sessionEnding = 0;
volatile sig_atomic_t g_sessionEndSent = 0;
// A copy of the eventfd's descriptor for the handler, which so need not touch the state. It is -1
// until catchSessionEnd has run.
int g_signalWakeFd = -1;

// The first SIGTERM sets the flag and wakes the loop. A second one restores the default action and
// raises the signal again, which ends a program that did not react; being blocked while its
// handler runs, the raised signal arrives when this returns.
void onTerminate(int) {
  if (g_sessionEnding) {
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
    return;
  }
  g_sessionEnding = 1;
  if (g_signalWakeFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(g_signalWakeFd, &one, sizeof one);
  }
}

// Tells the top-levels once that the session ends.
bool takeSessionEnd(Message &message) {
  // Reports the end once: the first top-level's message is returned directly and those for the
  // others are queued. Without a top-level it returns false, and the search in findMessage goes
  // on.
  if (!g_sessionEnding || g_sessionEndSent) return false;
  g_sessionEndSent = 1;
  State &s = state();
  std::vector<WinId> tops;
  for (auto &entry : s.windows)
    if (entry.second.topLevel) tops.push_back(entry.first);
  // The map has no order of its own; sorting makes the top-level with the lowest id the first to
  // hear.
  std::sort(tops.begin(), tops.end());
  for (size_t i = 1; i < tops.size(); ++i) {
    Message m;
    m.window = tops[i];
    m.kind = MsgEndSession;
    m.wParam = 1;
    queueInput(m);
  }
  message = Message();
  message.window = tops.empty() ? 0 : tops[0];
  message.kind = MsgEndSession;
  message.wParam = 1;
  return message.window != 0;
}

// Reads events until none is pending. The input method must see an event first: one it has taken
// must not be translated as well, or a key would count both as composed text and as a key press.
void pumpX() {
  State &s = state();
  while (XPending(s.display) > 0) {
    XEvent event;
    XNextEvent(s.display, &event);
    if (XFilterEvent(&event, None)) continue;  // taken by the input method
    if (handleSelectionEvent(event)) continue;  // the clipboard's traffic
    translateEvent(event);
  }
  if (s.checkAppActive) {
    s.checkAppActive = false;
    // One mapped top-level is told on behalf of the program. The loop must end right after the
    // send, since the handler may change the map that is being walked.
    if (!s.activeTopLevel && s.appActive) {
      s.appActive = false;
      for (auto &entry : s.windows)
        if (entry.second.topLevel && entry.second.mapped) {
          sendMessage(entry.first, MsgActivateApp, 0);
          break;
        }
    }
  }
}

// Finds the first posted message that fits the filter (0 fits all) and takes it out only when
// remove is set. The lock is held for the search alone, so a handler that runs later can post
// without waiting for itself.
bool takePosted(Message &message, unsigned filter, bool remove) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.postedMutex);
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (filter && it->kind != filter) continue;
    message = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  return false;
}

bool isKeyMessage(unsigned kind) {
  return kind == MsgKeyDown || kind == MsgKeyUp || kind == MsgSysKeyDown || kind == MsgSysKeyUp ||
         kind == MsgImeComposition;
}

bool takeInput(Message &message, unsigned filter, bool remove) {
  State &s = state();
  for (auto it = s.input.begin(); it != s.input.end(); ++it) {
    if (filter && it->kind != filter) continue;
    // Messages whose window has been destroyed since they were queued are thrown away, even when
    // only peeking. Erasing ends the iterator, so the search starts again from the front.
    if (!isWindow(it->window)) {
      s.input.erase(it);
      return takeInput(message, filter, remove);
    }
    message = *it;
    if (remove) s.input.erase(it);
    // Keys go to the focus window of their top-level as it is now.
    if (isKeyMessage(message.kind) && s.focus && isWindow(s.focus) &&
        getTopLevel(s.focus) == getTopLevel(message.window))
      message.window = s.focus;
    return true;
  }
  return false;
}

// Paint messages are not queued but made from the update rectangles, so any number of
// invalidations gives one. The same window is found again until its rectangle is cleared, which
// dispatchMessage does at the latest. Hidden windows and those just being painted keep their
// rectangle for later.
bool takePaint(Message &message) {
  State &s = state();
  WinId best = 0;
  for (auto &entry : s.windows) {
    WindowData &w = entry.second;
    if (w.update.isEmpty() || w.painting || !isVisible(entry.first)) continue;
    // The oldest window first (X gives ids in creation order, so parents
    // come before their children).
    if (!best || entry.first < best) best = entry.first;
  }
  if (!best) return false;
  message = Message();
  message.window = best;
  message.kind = MsgPaint;
  return true;
}

bool takeTimer(Message &message, double now, bool remove) {
  State &s = state();
  for (auto &entry : s.windows)
    for (Timer &t : entry.second.timers)
      if (t.due <= now) {
        message = Message();
        message.window = entry.first;
        message.kind = MsgTimer;
        message.wParam = t.id;
        // Missed periods are not made up for: a timer of 100 ms that is taken 250 ms late is next
        // due 100 ms from now. When only peeking it stays due.
        if (remove) t.due = now + t.interval;
        return true;
      }
  return false;
}

// Gives the messages that wait for a moment to pass: the hover, then the end of a move or resize.
// A due time of 0 means that nothing is awaited, and nextDue leaves it out for the same reason.
bool takeInternal(Message &message, double now, bool remove) {
  State &s = state();
  if (s.tracked && s.hoverDue > 0 && s.hoverDue <= now && isWindow(s.tracked)) {
    message = Message();
    message.window = s.tracked;
    message.kind = MsgMouseHover;
    message.x = s.hoverX, message.y = s.hoverY;
    message.buttons = 0;
    if (remove) s.hoverDue = 0;
    return true;
  }
  for (auto &entry : s.windows) {
    WindowData &w = entry.second;
    if (w.topLevel && w.sizeMoveDue > 0 && w.sizeMoveDue <= now) {
      message = Message();
      message.window = entry.first;
      message.kind = MsgExitSizeMove;
      if (remove) w.sizeMoveDue = 0;
      return true;
    }
  }
  return false;
}

// The earliest moment at which a timer, the hover or a settled move falls due, 0 when there is
// none. getMessage sleeps no longer than until then.
double nextDue() {
  State &s = state();
  double due = 0;
  auto consider = [&](double d) {
    if (d > 0 && (due == 0 || d < due)) due = d;
  };
  if (s.tracked) consider(s.hoverDue);
  for (auto &entry : s.windows) {
    for (Timer &t : entry.second.timers) consider(t.due);
    consider(entry.second.sizeMoveDue);
  }
  return due;
}

// The order of the steps is the priority: posted messages, session end, input, quit, paint, timers
// and then the internal ones. A later kind is reached only when the earlier ones have nothing that
// fits, so a timer waits while input or paints are pending.
bool findMessage(Message &message, unsigned filter, bool remove) {
  State &s = state();
  if (takePosted(message, filter, remove)) return true;
  pumpX();
  // The end of the session is reported only once, so a peek or a filtered search must not use it
  // up.
  if (!filter && remove && takeSessionEnd(message)) return true;
  if (takeInput(message, filter, remove)) return true;
  {  // the quit message is returned whatever the filter
    // One lock covers both looks, so that no message can be posted between the search and the test
    // of the quit flag.
    std::lock_guard<std::mutex> lock(s.postedMutex);
    // Messages posted before the quit come first, also when they arrived
    // while the input was being read.
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
      if (filter && it->kind != filter) continue;
      message = *it;
      if (remove) s.posted.erase(it);
      return true;
    }
    if (s.quitPending) {
      message = Message();
      message.kind = MsgQuit;
      message.wParam = uintptr_t(s.quitCode);
      if (remove) s.quitPending = false;
      return true;
    }
  }
  if ((!filter || filter == MsgPaint) && takePaint(message)) return true;
  double now = nowMilliseconds();
  if ((!filter || filter == MsgTimer) && takeTimer(message, now, remove)) return true;
  if (!filter && takeInternal(message, now, remove)) return true;
  return false;
}

// Takes down the data of a window and everything below it. The parent hears MsgDestroy before its
// children go, so its handler can still reach them. The X window is left to destroyWindow: the
// server destroys the inner windows together with the outer one.
void destroyTree(WinId window) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!w) return;
  sendMessage(window, MsgDestroy);
  // The handler may have destroyed the window itself, so the entry is looked up anew.
  w = findWindow(window);
  if (!w) return;
  if (w->painting) endPaint(window);
  releasePaintSurface(*w);
  if (w->inputContext) XDestroyIC(w->inputContext);
  // A copy, because a child's handler may destroy a sibling, and destroyWindow then takes that one
  // out of the parent's list during the walk.
  std::vector<WinId> children = w->children;
  for (WinId child : children) destroyTree(child);
  // No id of the dead window may stay in the state, or focus, capture and tracking would go on
  // naming it.
  if (s.focus == window) s.focus = 0;
  if (s.capture == window) releaseCapture();
  if (s.tracked == window) s.tracked = 0;
  if (s.pointerWindow == window) s.pointerWindow = 0;
  if (s.activeTopLevel == window) s.activeTopLevel = 0;
  if (w->glSurface) s.glSurfaces.erase(w->glSurface);
  s.windows.erase(window);
}

int ignoreXError(Display *, XErrorEvent *) {
  // Races with windows that are gone, focus given to a window not yet
  // viewable: nothing to do about them, and no reason to end the program.
  return 0;
}

}  // namespace

// Made at the first use, so that calls before open find an empty state and no display.
State &state() {
  static State s;
  return s;
}

WinId ownerOfGLSurface(Window xid) {
  auto &surfaces = state().glSurfaces;
  auto it = surfaces.find(xid);
  return it == surfaces.end() ? 0 : it->second;
}

// The pointer holds while other windows come and go, as an unordered_map does not move its
// elements; it ends when this window's own entry is erased.
WindowData *findWindow(WinId window) {
  if (!window) return nullptr;
  auto &windows = state().windows;
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : &it->second;
}

double nowMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// How long without a message before the program counts as resting.
constexpr double kRestMilliseconds = 2000;
// The free memory kept at the heap's top (M_TOP_PAD below).
constexpr std::size_t kTopPad = std::size_t(4) << 20;
// The longest step of giving memory back at rest: the queue is looked at
// between steps, so that an input waits no longer.
constexpr double kGiveBackStepMilliseconds = 2;

}  // namespace

// Opens the connection once: later calls return true at once, and after a failure the next call
// tries again. Functions that need a display, such as createWindow and getScreenSize, call it
// themselves.
bool open() {
  State &s = state();
  if (s.display) return true;
#ifdef __GLIBC__
  // Blocks of 64 KB and more (pictures, triangle sets, the GL driver's
  // buffers, among them the 64 KB blocks of what it draws in a frame) get
  // pages of their own, given back to the system as they are freed. Left
  // to itself the allocator raises this threshold to the largest block
  // freed, and such blocks then come from the heaps, whose free pages stay
  // in the process, given back only at rest, a step at a time (getMessage).
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
  // The heap keeps 4 MB free at its top, pages and all: the blocks the GL
  // driver takes and gives back at each repaint (64 KB and a little more,
  // for what it draws) come from there, instead of being fresh pages of
  // their own each time.
  mallopt(M_TOP_PAD, int(kTopPad));
#endif
  // Has to come before the other Xlib calls, or Xlib would not lock its connections for use from
  // several threads.
  XInitThreads();
  endWhenDisplayLost();
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return false;
  s.screen = DefaultScreen(s.display);
  // Xlib's own handler ends the program at a protocol error.
  XSetErrorHandler(ignoreXError);
  // Windows take the default visual; a GL area gets a surface of the GL
  // visual when it makes its context (wsglcontext.cpp), so that the GL
  // driver is loaded only by programs that draw with it.
  s.visual = DefaultVisual(s.display, s.screen);
  s.depth = DefaultDepth(s.display, s.screen);
  Bool supported = False;
  // Without this the server reports a held key as pairs of release and press, and the repeat flag,
  // made from keysDown, would stay false.
  XkbSetDetectableAutoRepeat(s.display, True, &supported);
  // Non-blocking, so that neither the write in the signal handler nor the read in getMessage can
  // hang. Programs started from this one do not inherit it.
  s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  XSetLocaleModifiers("");
  s.inputMethod = XOpenIM(s.display, nullptr, nullptr, nullptr);
  if (!s.inputMethod) {
    // The second try asks for the input method built into Xlib, so that composing with dead keys
    // remains when the configured one cannot be opened.
    XSetLocaleModifiers("@im=none");
    s.inputMethod = XOpenIM(s.display, nullptr, nullptr, nullptr);
  }
  s.wmProtocols = XInternAtom(s.display, "WM_PROTOCOLS", False);
  s.wmDeleteWindow = XInternAtom(s.display, "WM_DELETE_WINDOW", False);
  s.netWmState = XInternAtom(s.display, "_NET_WM_STATE", False);
  s.netWmStateMaxH = XInternAtom(s.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  s.netWmStateMaxV = XInternAtom(s.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  s.netWmStateAbove = XInternAtom(s.display, "_NET_WM_STATE_ABOVE", False);
  s.motifHints = XInternAtom(s.display, "_MOTIF_WM_HINTS", False);
  // The True asks for the atom only if it exists already; None then tells that no window manager
  // has announced itself. hasWindowManager stays false in that case and showWindow does the
  // maximising itself.
  Atom check = XInternAtom(s.display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(s.display, RootWindow(s.display, s.screen), check, 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success && data) {
      s.hasWindowManager = count > 0;
      XFree(data);
    }
  }
  startGLAhead(s);
  return true;
}

namespace {
// The title as UTF-8 for window managers that read it, and in the old
// property for the others.
void storeTitle(Window xid, const std::string &title) {
  Display *d = state().display;
  XStoreName(d, xid, title.c_str());
  XChangeProperty(d, xid, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
}
}  // namespace

bool isOpen() { return state().display != nullptr; }
Display *display() { return state().display; }

// Opens the display as well, and keeps the procedure only when that worked. Until one is set,
// messages go to defWindowProcedure.
bool registerWindowProcedure(WindowProcedure procedure) {
  if (!open()) return false;
  state().procedure = procedure;
  return true;
}

// The entry stands in the map before MsgCreate goes out, so that the handler can already use the
// window; MsgSize follows, and only then is it shown. Returns 0 without a display, for a child
// whose parent is unknown, when X gives no window, and when the window was destroyed during
// MsgCreate.
WinId createWindow(const CreateParams &params) {
  if (!open()) return 0;
  State &s = state();
  bool child = params.style & StyleChild;
  WindowData *parent = findWindow(params.parent);
  if (child && !parent) return 0;
  // Only a child lies inside its parent for X. A top-level with a parent hangs from the root and
  // is tied to it by the transient hint below; destroyWindow follows the same tie.
  Window xparent = child ? parent->xid : RootWindow(s.display, s.screen);
  XSetWindowAttributes attributes = {};
  attributes.background_pixmap = None;  // no erase: the window paints itself
  attributes.border_pixel = 0;
  // On a resize the server keeps the old picture at the upper left corner instead of discarding
  // it, so that growing exposes only the added parts.
  attributes.bit_gravity = NorthWestGravity;
  // Top-level popups pass the window manager by: it neither decorates nor places them.
  attributes.override_redirect = (params.style & StylePopup) && !child;
  // Children do not select key events. X hands such an event up to the nearest ancestor that did,
  // the top-level, and takeInput then names the focus window.
  attributes.event_mask = ExposureMask | kPointerEvents |
                          (child ? 0 : StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                                           FocusChangeMask | PropertyChangeMask);
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWBitGravity | CWOverrideRedirect;
  // X refuses a window with a width or height of 0.
  int width = std::max(1, params.width), height = std::max(1, params.height);
  Window xid = XCreateWindow(s.display, xparent, params.x, params.y, unsigned(width),
                             unsigned(height), 0, s.depth, InputOutput, s.visual, mask, &attributes);
  if (!xid) return 0;
  WinId id = WinId(xid);
  WindowData &w = s.windows[id];
  w.xid = xid;
  w.parent = params.parent;
  w.topLevel = !child;
  w.style = params.style;
  w.x = params.x, w.y = params.y, w.width = width, w.height = height;
  w.lastX = params.x, w.lastY = params.y;
  w.title = params.title;
  if (child) parent->children.push_back(id);
  if (!child) {
    storeTitle(xid, params.title);
    // With this entry the window manager asks for closing by a message, which translateEvent turns
    // into MsgClose, instead of cutting the connection.
    XSetWMProtocols(s.display, xid, &s.wmDeleteWindow, 1);
    XClassHint classHint;
    classHint.res_name = const_cast<char *>("kovstudio");
    classHint.res_class = const_cast<char *>("Kovstudio");
    XSetClassHint(s.display, xid, &classHint);
    // Who owns the window, for window managers and session tools.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
      char *list[] = {host};
      XTextProperty machine;
      if (XStringListToTextProperty(list, 1, &machine)) {
        XSetWMClientMachine(s.display, xid, &machine);
        XFree(machine.value);
      }
    }
    // Xlib takes property data of format 32 as an array of long, also where a long has 64 bits; an
    // int here would be read past its end.
    long pid = long(getpid());
    XChangeProperty(s.display, xid, XInternAtom(s.display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(&pid), 1);
    if (parent) XSetTransientForHint(s.display, xid, parent->xid);
    makeDropTarget(xid);
    XSizeHints hints = {};
    hints.flags = PPosition | USPosition;
    hints.x = params.x, hints.y = params.y;
    XSetWMNormalHints(s.display, xid, &hints);
    // Must follow the size hints just set, as setFixedSize reads them back and adds the limits to
    // them.
    if (!(params.style & StyleResizable)) setFixedSize(id, true);
    if (!(params.style & (StyleCaption | StyleResizable))) {
      long motif[5] = {2, 0, 0, 0, 0};  // decorations: none
      XChangeProperty(s.display, xid, s.motifHints, s.motifHints, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(motif), 5);
    }
  }
  Message create;
  create.window = id;
  create.kind = MsgCreate;
  create.object = params.createParam;
  dispatchMessage(create);
  // A handler turns the window down by destroying it in MsgCreate.
  if (!findWindow(id)) return 0;
  sendMessage(id, MsgSize, SizeRestored, 0, nullptr);
  if (params.style & StyleVisible) showWindow(id, ShowNA);
  return id;
}

void setWindowIcon(WinId window, const std::vector<IconImage> &images) {
  WindowData *w = findWindow(window);
  if (!w || !w->topLevel) return;
  // Width, height, then ARGB pixels, one per long (the 32-bit format).
  std::vector<long> data;
  for (const IconImage &image : images) {
    // An image without a size, or whose number of pixels does not match it, is left out, so that
    // the others stay readable in the row. A 16 x 16 image takes 2 + 256 = 258 entries.
    if (image.width <= 0 || image.height <= 0 || image.argb.size() != size_t(image.width) * image.height)
      continue;
    data.push_back(image.width);
    data.push_back(image.height);
    data.insert(data.end(), image.argb.begin(), image.argb.end());
  }
  Display *d = state().display;
  Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  if (data.empty())
    XDeleteProperty(d, w->xid, icon);
  else
    XChangeProperty(d, w->xid, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(data.data()), int(data.size()));
}

// The window leaves its parent's list, the top-levels it owns are destroyed, its data is taken
// down, and the X window goes last. The X id is copied first because destroyTree erases the entry.
// An unknown window is ignored.
void destroyWindow(WinId window) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!w) return;
  Window xid = w->xid;
  WindowData *parent = w->topLevel ? nullptr : findWindow(w->parent);
  if (parent) {
    auto &siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  // Owned top-levels go with their owner.
  std::vector<WinId> owned;
  // Collected before any is destroyed, since that changes the map being walked. One of them may
  // vanish together with another; its own call then does nothing.
  for (auto &entry : s.windows)
    if (entry.second.topLevel && entry.second.parent == window) owned.push_back(entry.first);
  for (WinId o : owned) destroyWindow(o);
  destroyTree(window);
  XDestroyWindow(s.display, xid);
  XFlush(s.display);
}

bool isWindow(WinId window) { return findWindow(window) != nullptr; }

WinId getParent(WinId window) {
  WindowData *w = findWindow(window);
  return w ? w->parent : 0;
}

// Climbs the parents up to the first top-level, which is the window itself when it is one. Gives 0
// when the window is unknown.
WinId getTopLevel(WinId window) {
  WindowData *w = findWindow(window);
  while (w && !w->topLevel) {
    window = w->parent;
    w = findWindow(window);
  }
  return w ? window : 0;
}

void setUserData(WinId window, void *data) {
  if (WindowData *w = findWindow(window)) w->userData = data;
}

void *getUserData(WinId window) {
  WindowData *w = findWindow(window);
  return w ? w->userData : nullptr;
}

void setWindowTitle(WinId window, const std::string &title) {
  WindowData *w = findWindow(window);
  if (!w) return;
  w->title = title;
  storeTitle(w->xid, title);
}

std::string getWindowTitle(WinId window) {
  WindowData *w = findWindow(window);
  return w ? w->title : std::string();
}

// Stores the new rectangle before asking the server, so that the getters and a MsgSize handler see
// it at once. Sizes below 1 are raised to 1, and MsgSize is sent, before returning, only when the
// size differs.
void moveWindow(WinId window, int x, int y, int width, int height, bool repaint) {
  WindowData *w = findWindow(window);
  if (!w) return;
  width = std::max(1, width), height = std::max(1, height);
  bool resized = width != w->width || height != w->height;
  w->x = x, w->y = y, w->width = width, w->height = height;
  // Noted as already seen, so that a ConfigureNotify which reports this very place is not taken
  // for a move from outside.
  if (w->topLevel) w->lastX = x, w->lastY = y;
  XMoveResizeWindow(state().display, w->xid, x, y, unsigned(width), unsigned(height));
  // The server does not resize an inner window along with its parent, so the GL surface has to be
  // told.
  if (w->glSurface && w->glSurface != w->xid)
    XResizeWindow(state().display, w->glSurface, unsigned(width), unsigned(height));
  if (repaint) invalidateRect(window, nullptr);
  if (resized) sendMessage(window, MsgSize, w->maximized ? SizeMaximized : SizeRestored);
}

// With a window manager, maximising is only asked for, and the flag follows when
// readMaximizedState sees the property change; without one, the flag and the rectangle are set
// here.
void showWindow(WinId window, ShowCommand command) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!w) return;
  if (command == ShowHide) {
    if (w->mapped) XUnmapWindow(s.display, w->xid);
    w->mapped = false;
    // A hidden window must not keep the focus. This covers the window itself and, for a top-level,
    // whatever inside it had the focus.
    if (s.focus && (s.focus == window || getTopLevel(s.focus) == window)) sendFocusChange(s.focus, 0);
    return;
  }
  if (w->topLevel && command == ShowMaximized && !w->maximized) {
    if (s.hasWindowManager) {
      Atom atoms[2] = {s.netWmStateMaxH, s.netWmStateMaxV};
      // Before the window is mapped its property can be written directly, and the manager reads it
      // on mapping. Once mapped, the property is the manager's, and the change must be requested
      // through a message to the root window.
      if (!w->mapped) {
        XChangeProperty(s.display, w->xid, s.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(atoms), 2);
      } else {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w->xid;
        e.xclient.message_type = s.netWmState;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;  // add
        e.xclient.data.l[1] = long(atoms[0]);
        e.xclient.data.l[2] = long(atoms[1]);
        XSendEvent(s.display, RootWindow(s.display, s.screen), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
      }
    } else {
      // No window manager: maximising is sizing to the screen.
      w->restoreRect = {w->x, w->y, w->x + w->width, w->y + w->height};
      // Set before moving, so that the MsgSize sent from moveWindow already says maximised. The
      // one sent afterwards also reaches a window that had the size of the screen before.
      w->maximized = true;
      int sw = 0, sh = 0;
      getScreenSize(sw, sh);
      moveWindow(window, 0, 0, sw, sh, true);
      sendMessage(window, MsgSize, SizeMaximized);
    }
  } else if (w->topLevel && command == ShowNormal && w->maximized && !s.hasWindowManager) {
    w->maximized = false;
    Rect r = w->restoreRect;
    moveWindow(window, r.left, r.top, r.width(), r.height(), true);
    sendMessage(window, MsgSize, SizeRestored);
  }
  if (!w->mapped) {
    w->mapped = true;
    XMapWindow(s.display, w->xid);
    invalidateRect(window, nullptr);
  }
  // The commands that do not activate leave the stacking as it is, and so does a disabled window.
  if (w->topLevel && command != ShowNA && command != ShowNoActivate && w->enabled) {
    XRaiseWindow(s.display, w->xid);
  }
}

// The window and its ancestors must be mapped up to the top-level. The walk ends there, so a
// hidden owner does not make its owned windows invisible.
bool isVisible(WinId window) {
  for (WindowData *w = findWindow(window); w; w = findWindow(w->parent)) {
    if (!w->mapped) return false;
    if (w->topLevel) return true;
  }
  return false;
}

bool isMaximized(WinId window) {
  WindowData *w = findWindow(window);
  return w && w->maximized;
}

void raiseWindow(WinId window) {
  if (WindowData *w = findWindow(window)) XRaiseWindow(state().display, w->xid);
}

// With an empty input region the pointer's events pass to whatever lies beneath, while the window
// stays visible. Nothing changes when the server lacks the shape extension.
void setInputTransparent(WinId window) {
  State &s = state();
  WindowData *w = findWindow(window);
  int event = 0, error = 0;
  if (!w || !XShapeQueryExtension(s.display, &event, &error)) return;
  // An empty input region.
  XShapeCombineRectangles(s.display, w->xid, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
}

void enableWindow(WinId window, bool enable) {
  if (WindowData *w = findWindow(window)) w->enabled = enable;
}

bool isWindowEnabled(WinId window) {
  WindowData *w = findWindow(window);
  return w && w->enabled;
}

// One disabled window between this one and its top-level is enough to block its input. The last
// test matters for an unknown window, for which the loop finds nothing to test; it gives false.
bool isInputEnabled(WinId window) {
  for (WindowData *w = findWindow(window); w; w = w->topLevel ? nullptr : findWindow(w->parent))
    if (!w->enabled) return false;
  WindowData *w = findWindow(getTopLevel(window));
  return w && w->enabled;
}

void setFixedSize(WinId window, bool fixed) {
  WindowData *w = findWindow(window);
  if (!w || !w->topLevel) return;
  XSizeHints hints = {};
  long supplied = 0;
  // The present hints are read first, so that the position given by createWindow survives the
  // writing back.
  XGetWMNormalHints(state().display, w->xid, &hints, &supplied);
  if (fixed) {
    hints.flags |= PMinSize | PMaxSize;
    // Equal smallest and largest sizes tell the window manager that the window cannot be resized.
    // They are taken from the size at the time of the call and do not follow a later moveWindow.
    hints.min_width = hints.max_width = w->width;
    hints.min_height = hints.max_height = w->height;
  } else {
    hints.flags &= ~(PMinSize | PMaxSize);
  }
  XSetWMNormalHints(state().display, w->xid, &hints);
}

Rect getClientRect(WinId window) {
  WindowData *w = findWindow(window);
  return w ? Rect{0, 0, w->width, w->height} : Rect();
}

Rect getPlacement(WinId window) {
  WindowData *w = findWindow(window);
  return w ? Rect{w->x, w->y, w->x + w->width, w->y + w->height} : Rect();
}

// Asks the server instead of adding up stored positions, which would miss the frame of a window
// manager. This is a round trip, during which Xlib may read events into its own queue. The point
// is left unchanged when the window is unknown.
void clientToScreen(WinId window, int &x, int &y) {
  WindowData *w = findWindow(window);
  if (!w) return;
  State &s = state();
  Window childReturn;
  int sx = 0, sy = 0;
  XTranslateCoordinates(s.display, w->xid, RootWindow(s.display, s.screen), x, y, &sx, &sy,
                        &childReturn);
  x = sx, y = sy;
}

Rect getScreenRect(WinId window) {
  WindowData *w = findWindow(window);
  if (!w) return Rect();
  int x = 0, y = 0;
  clientToScreen(window, x, y);
  return {x, y, x + w->width, y + w->height};
}

// Goes down from the root one level at a time and remembers the deepest window of ours. Windows of
// others, such as a manager's frame, are passed through; when another program's window covers the
// point, the result is 0.
WinId windowFromPoint(int screenX, int screenY) {
  State &s = state();
  if (!s.display) return 0;
  Window from = RootWindow(s.display, s.screen), child = 0;
  WinId found = 0;
  int x = screenX, y = screenY;
  for (int depth = 0; depth < 64; ++depth) {
    int tx = 0, ty = 0;
    // Translating from a window to itself leaves the point as it is; the call serves to name the
    // child that holds it.
    if (!XTranslateCoordinates(s.display, from, from, x, y, &tx, &ty, &child) || !child) break;
    int cx = 0, cy = 0;
    Window ignored;
    XTranslateCoordinates(s.display, from, child, x, y, &cx, &cy, &ignored);
    if (findWindow(WinId(child))) found = WinId(child);
    from = child, x = cx, y = cy;
  }
  return found;
}

void getCursorPos(int &screenX, int &screenY) {
  State &s = state();
  screenX = screenY = 0;
  if (!s.display) return;
  Window root, child;
  int wx, wy;
  unsigned mask;
  XQueryPointer(s.display, RootWindow(s.display, s.screen), &root, &child, &screenX, &screenY,
                &wx, &wy, &mask);
}

unsigned long pointerMoves() { return state().pointerMoves; }

// Asks the server for the keys held at this moment, whereas keysDown knows only those whose events
// reached the program. It answers for Shift, Control and Alt, either side; other keys give false.
bool isKeyDown(VirtualKey key) {
  State &s = state();
  if (!s.display) return false;
  KeySym syms[2] = {NoSymbol, NoSymbol};
  switch (key) {
  case KeyShift: syms[0] = XK_Shift_L, syms[1] = XK_Shift_R; break;
  case KeyControl: syms[0] = XK_Control_L, syms[1] = XK_Control_R; break;
  case KeyAlt: syms[0] = XK_Alt_L, syms[1] = XK_Alt_R; break;
  default: return false;
  }
  char keys[32];
  XQueryKeymap(s.display, keys);
  for (KeySym sym : syms) {
    ::KeyCode code = XKeysymToKeycode(s.display, sym);
    // The map has one bit for each key code: code 50 is bit 2 of byte 6. A symbol found on no key
    // has code 0 and is passed over.
    if (code && (keys[code / 8] & (1 << (code % 8)))) return true;
  }
  return false;
}

void getScreenSize(int &width, int &height) {
  width = height = 0;
  if (!open()) return;
  State &s = state();
  width = DisplayWidth(s.display, s.screen);
  height = DisplayHeight(s.display, s.screen);
}

// Gives at least one rectangle once the display is open: when no monitors are reported, the whole
// screen stands for one.
std::vector<Rect> getMonitors() {
  std::vector<Rect> result;
  if (!open()) return result;
  State &s = state();
  int count = 0;
  XRRMonitorInfo *monitors =
      XRRGetMonitors(s.display, RootWindow(s.display, s.screen), True, &count);
  for (int i = 0; monitors && i < count; ++i)
    result.push_back({monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
                      monitors[i].y + monitors[i].height});
  if (monitors) XRRFreeMonitors(monitors);
  if (result.empty()) {
    int w = 0, h = 0;
    getScreenSize(w, h);
    result.push_back({0, 0, w, h});
  }
  return result;
}

// Only notes what has to be painted; null means the whole window. Parts outside are cut off, and
// the rest is merged into one enclosing rectangle: 0, 0, 10, 10 and 90, 90, 100, 100 become 0, 0,
// 100, 100.
void invalidateRect(WinId window, const Rect *rect) {
  WindowData *w = findWindow(window);
  if (!w) return;
  Rect all{0, 0, w->width, w->height};
  Rect r = rect ? intersect(*rect, all) : all;
  if (!r.isEmpty()) w->update = unite(w->update, r);
}

// Paints at once, ahead of whatever is queued. A window already being painted is left alone, so
// that a call from its own paint handler does not recurse.
void updateWindow(WinId window) {
  WindowData *w = findWindow(window);
  if (!w || w->update.isEmpty() || !isVisible(window) || w->painting) return;
  sendMessage(window, MsgPaint);
}

void flush() {
  if (state().display) XFlush(state().display);
}

// An id the window already uses is given the new interval and starts over, so that there is one
// timer for an id. The time only falls due here; the message comes when the loop has nothing more
// urgent.
void setTimer(WinId window, unsigned id, unsigned milliseconds) {
  WindowData *w = findWindow(window);
  if (!w) return;
  double due = nowMilliseconds() + milliseconds;
  for (Timer &t : w->timers)
    if (t.id == id) {
      t.interval = milliseconds, t.due = due;
      return;
    }
  w->timers.push_back({id, milliseconds, due});
}

void killTimer(WinId window, unsigned id) {
  WindowData *w = findWindow(window);
  if (!w) return;
  auto &timers = w->timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [id](const Timer &t) { return t.id == id; }),
               timers.end());
}

void setFocus(WinId window) {
  State &s = state();
  if (window && !isWindow(window)) return;
  if (window) {
    WinId top = getTopLevel(window);
    if (WindowData *t = findWindow(top)) {
      // Remembered also when the top-level is hidden or inactive: FocusIn gives the focus back to
      // this window when the top-level becomes active.
      t->focusChild = window;
      if (s.activeTopLevel != top && t->mapped) {
        XSetInputFocus(s.display, t->xid, RevertToParent, CurrentTime);
        // Set now rather than by the FocusIn that the server sends in answer, which then finds
        // this top-level active already and leaves the focus as chosen here.
        s.activeTopLevel = top;
        if (!s.appActive) {
          s.appActive = true;
          sendMessage(top, MsgActivateApp, 1);
        }
      }
    }
  }
  if (s.focus == window) return;
  sendFocusChange(s.focus, window);
}

WinId getFocus() { return state().focus; }

void setCapture(WinId window) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!w) return;
  s.capture = window;
  s.pointerGrabbed = true;
  // The False makes the server report all pointer events to this window, in its coordinates, even
  // when the pointer is over another window of the program.
  XGrabPointer(s.display, w->xid, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None,
               CurrentTime);
}

// For a press the server already holds with its own grab: the window is noted, but nothing is
// asked of the server and pointerGrabbed is left as it was.
void setPressCapture(WinId window) {
  State &s = state();
  if (findWindow(window)) s.capture = window;
}

// The server ignores an ungrab whose time lies before that of the running grab. With presses at
// 1000 and 1200, when the release between them is handled late, buttonTime is still 1000 and the
// grab from 1200 lives on. A grab from setCapture is ended with CurrentTime instead.
void releaseCapture() {
  State &s = state();
  if (!s.display) return;
  s.capture = 0;
  // The server's grab of a press ends no later press's grab: the program
  // may handle a release after the next press was made.
  XUngrabPointer(s.display, s.pointerGrabbed ? CurrentTime : s.buttonTime);
  s.pointerGrabbed = false;
}

WinId getCapture() { return state().capture; }

// One window is tracked at a time: a new call replaces the last one and starts the hover time
// anew.
void trackMouse(WinId window) {
  State &s = state();
  if (!isWindow(window)) return;
  s.tracked = window;
  s.hoverDue = nowMilliseconds() + kHoverMilliseconds;
}

// Has to run after open, which makes the eventfd. With the descriptor still -1 the handler could
// only set its flag, and a sleeping loop would not look at it until something else woke it.
void catchSessionEnd() {
  State &s = state();
  g_signalWakeFd = s.wakeFd;
  struct sigaction action = {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
}

void setInputMethod(WinId window, bool enabled) {
  WindowData *w = findWindow(window);
  if (!w || w->inputMethod == enabled) return;
  w->inputMethod = enabled;
  // The context is made now rather than at the first key, so that updateInputContextFocus can give
  // it the focus at once when this window has it.
  if (enabled) inputContextFor(window);
  updateInputContextFocus();
}

bool hasInputMethod(WinId window) {
  WindowData *w = findWindow(window);
  return w && w->inputMethod;
}

void setInputMethodSpot(WinId window, int x, int y) {
  State &s = state();
  WindowData *w = findWindow(window);
  WindowData *top = findWindow(getTopLevel(window));
  if (!w || !top) return;
  // The spot is in the top-level's coordinates.
  int tx = x, ty = y;
  if (w != top) {
    Window child;
    XTranslateCoordinates(s.display, w->xid, top->xid, x, y, &tx, &ty, &child);
  }
  // Kept even when there is no context yet: inputContextFor starts a new one with this spot.
  s.imeSpotX = tx, s.imeSpotY = ty;
  if (!top->inputContext || !top->overTheSpot) return;
  XPoint spot = {short(tx), short(ty)};
  XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(top->inputContext, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
}

// Ends a composition without losing its text: resetting the context hands back what was composed
// so far, and it is queued as MsgImeComposition, four characters to a message. With no context or
// nothing composed, nothing is queued.
void completeComposition(WinId window) {
  WindowData *top = findWindow(getTopLevel(window));
  if (!top || !top->inputContext) return;
  char *rest = Xutf8ResetIC(top->inputContext);
  if (!rest) return;
  std::u32string text = decodeComposedText(rest, std::strlen(rest));
  XFree(rest);
  Message m;
  m.window = state().focus ? state().focus : window;
  m.kind = MsgImeComposition;
  for (char32_t c : text) {
    m.chars[m.charCount++] = c;
    if (m.charCount == 4) queueInput(m), m.charCount = 0;
  }
  if (m.charCount) queueInput(m);
}

// Waits for the next message and takes it out of its queue; dispatching it is up to the caller.
// The result is false for MsgQuit, which ends a loop built on it. Each turn looks for a message,
// then does a step of the rest work if that is due, then sleeps.
bool getMessage(Message &message) {
  State &s = state();
  answerDropInProgress();
  for (;;) {
    if (findMessage(message, 0, true)) break;
    if (!s.display) return false;
    double due = nextDue();
    // Each message returned clears this flag. After 2000 ms without another one, memory is given
    // back in steps of at most 2 ms; a step that returns true leads to another look at the queue
    // and, if that is empty, the next step. When no step is left, restWork runs once, and the loop
    // then sleeps until something happens.
    if (!s.rested) {
      // The program at rest gives back what its large heaps hold free, in
      // steps with a look at the queue between them.
      const double restAt = s.lastMessage + kRestMilliseconds;
      if (nowMilliseconds() >= restAt) {
        if (giveBackFreePages(kGiveBackStepMilliseconds, kTopPad)) continue;
        s.rested = true;
        if (s.restWork) s.restWork();
        continue;
      }
      // The sleep must end when the rest begins, also when no timer is due or the next one comes
      // later.
      if (due <= 0 || restAt < due) due = restAt;
    }
    int timeout = -1;
    // Rounded up, so that poll does not return just before the time and spin: 12.4 ms left waits
    // 13. A time already past gives 0, and -1 waits without limit.
    if (due > 0) timeout = std::max(0, int(due - nowMilliseconds()) + 1);
    // Requests still held in Xlib's buffer must go out before the sleep, or what was drawn last
    // would not appear until the next event.
    XFlush(s.display);
    // Events read meanwhile (by a round trip after the last look) wait in
    // the client's queue, where the connection's descriptor does not show them.
    if (XEventsQueued(s.display, QueuedAlready) > 0) continue;
    pollfd fds[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {s.wakeFd, POLLIN, 0}};
    poll(fds, 2, timeout);
    // One read sets the counter back to zero, however many posts added to it; left unread, it
    // would make each later poll return at once.
    if (fds[1].revents & POLLIN) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(s.wakeFd, &value, sizeof value);
    }
  }
  // A message ends the rest: what was given back stays so.
  if (!s.rested) endGivingBack();
  s.lastMessage = nowMilliseconds();
  s.rested = false;
  // Pointer messages first ask the window for its cursor.
  if (message.kind >= MsgMouseMove && message.kind <= MsgMButtonUp && !s.capture &&
      isWindow(message.window))
    sendMessage(message.window, MsgSetCursor, message.kind);
  return message.kind != MsgQuit;
}

void setRestWork(std::function<void()> work) { state().restWork = std::move(work); }

// Looks for a message without waiting. A filter of 0 takes any kind, and with remove false the
// message stays to be found again. Before the display is open only posted messages can be found.
bool peekMessage(Message &message, unsigned kindFilter, bool remove) {
  if (!state().display) return takePosted(message, kindFilter, remove);
  return findMessage(message, kindFilter, remove);
}

void translateMessage(const Message &message) {
  // Only key presses are turned into character messages. Text from the input method already
  // carries its characters in MsgImeComposition.
  if (message.kind != MsgKeyDown && message.kind != MsgSysKeyDown) return;
  unsigned kind = message.kind == MsgSysKeyDown ? MsgSysChar : MsgChar;
  for (int i = 0; i < message.charCount; ++i) {
    Message c;
    c.window = message.window;
    c.kind = kind;
    c.wParam = message.chars[i];
    c.buttons = message.buttons;
    c.repeat = message.repeat;
    state().input.push_front(c);
  }
}

// Calls the procedure on the calling thread and returns its answer. A message without a window, or
// for one that has been destroyed, gives 0 without reaching any handler.
intptr_t dispatchMessage(const Message &message) {
  State &s = state();
  if (!message.window || !isWindow(message.window)) return 0;
  // Kept for releaseCapture. A message that carries no time leaves the last button's in place.
  if (message.time) s.buttonTime = message.time;
  if (message.kind == MsgPaint && !findWindow(message.window)->painting) {
    intptr_t result = s.procedure ? s.procedure(message) : defWindowProcedure(message);
    // A window that did not paint is validated, so that it is not asked again.
    if (WindowData *w = findWindow(message.window)) w->update = Rect();
    return result;
  }
  return s.procedure ? s.procedure(message) : defWindowProcedure(message);
}

// Returns only after the handler has run, unlike postMessage. For MsgSize the width and height are
// filled in from the window's data, so callers give only the state in wParam.
intptr_t sendMessage(WinId window, unsigned kind, uintptr_t wParam, intptr_t lParam, void *object) {
  Message message;
  message.window = window;
  message.kind = kind;
  message.wParam = wParam;
  message.lParam = lParam;
  message.object = object;
  if (kind == MsgSize) {
    if (WindowData *w = findWindow(window)) message.x = w->width, message.y = w->height;
  }
  return dispatchMessage(message);
}

// What happens to a message when no procedure is registered. Kinds not listed are ignored with 0.
intptr_t defWindowProcedure(const Message &message) {
  switch (message.kind) {
  case MsgPaint: {
    Rect update;
    beginPaint(message.window, update);
    endPaint(message.window);
    return 0;
  }
  case MsgClose:
    // Closing destroys the window here; a procedure that wants to ask first has to handle MsgClose
    // itself.
    destroyWindow(message.window);
    return 0;
  case MsgSetCursor:
    setCursor(getClassCursor() ? getClassCursor() : stockCursor(CursorArrow));
    return 0;
  default:
    return 0;
  }
}

// Leaves the message for the loop and returns at once. The lock and the write to the eventfd let
// other threads call this while the loop sleeps. The object pointer is passed on as it is, so what
// it points to must live until the message is handled.
void postMessage(WinId window, unsigned kind, uintptr_t wParam, intptr_t lParam, void *object) {
  State &s = state();
  Message message;
  message.window = window;
  message.kind = kind;
  message.wParam = wParam;
  message.lParam = lParam;
  message.object = object;
  {
    std::lock_guard<std::mutex> lock(s.postedMutex);
    s.posted.push_back(message);
  }
  if (s.wakeFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(s.wakeFd, &one, sizeof one);
  }
}

// Window 0 belongs to no handler: getMessage returns the message, but dispatchMessage drops it, so
// the loop itself has to look at its kind.
void postThreadMessage(unsigned kind, uintptr_t wParam, intptr_t lParam, void *object) {
  postMessage(0, kind, wParam, lParam, object);
}

// Sets a flag rather than queueing a message, so that findMessage gives what was posted, and the
// input waiting, before the quit. A second call before the quit is taken replaces the exit code.
void postQuitMessage(int exitCode) {
  State &s = state();
  {
    std::lock_guard<std::mutex> lock(s.postedMutex);
    s.quitPending = true;
    s.quitCode = exitCode;
  }
  if (s.wakeFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(s.wakeFd, &one, sizeof one);
  }
}

}  // namespace ws
