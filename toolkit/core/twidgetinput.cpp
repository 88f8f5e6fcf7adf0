// Mouse, wheel, keyboard and focus routines of the window procedure.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "tkeyboard.h"
#include "tmainshell.h"
#include "tmodalpopup.h"
#include "tmouseevent.h"
#include "tqeskstate.h"
#include "ttablet.h"
#include "ttoolkithooks.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "wswindow.h"

// These read the keyboard at the time of the call, unlike keyRoutine, which uses the modifiers
// recorded with the message.
bool TMouseEvent::isCtrlPressed() const { return ws::isKeyDown(ws::KeyControl); }
bool TMouseEvent::isShiftPressed() const { return ws::isKeyDown(ws::KeyShift); }
bool TMouseEvent::isAltPressed() const { return ws::isKeyDown(ws::KeyAlt); }

TPoint TWidgetImp::placeTooltip(const TPoint &anchor, const TDimension &tip, const TDimension &screen) {
  // On a screen 1920 wide, a tooltip of 200 for a pointer at 1900 opens at 1720. One wider than
  // the screen starts at 0, since the left edge wins.
  int x = std::max(0, std::min(anchor.x + 1, screen.lx - tip.lx));
  int y = anchor.y > screen.ly - 100 ? anchor.y - 20 : anchor.y + 20;
  return TPoint(x, y);
}

bool TWidgetImp::isDoubleClick(unsigned long singleServerTime, double singleHandledMs,
                               unsigned long serverTime, double handledMs) {
  // The cast keeps the difference within 32 bits, so a clock that wraps between the presses still
  // works: from 0xFFFFFFF0 to 0x50 is 96 ms, a double click.
  double since = serverTime && singleServerTime ? double(uint32_t(serverTime - singleServerTime))
                                                : handledMs - singleHandledMs;
  return since <= 199;
}

namespace qesk {

namespace {

// Gives the code that keyDown receives, or 0 for a key without one. Characters reach keyDown
// through the same parameter. Function keys count up from 101, so F5 is 105.
int toolkitKeyCode(unsigned key) {
  switch (key) {
  case ws::KeyBack: return 8;
  case ws::KeyLeft: return 18;
  case ws::KeyRight: return 19;
  case ws::KeyUp: return 20;
  case ws::KeyDown: return 21;
  case ws::KeyHome: return 22;
  case ws::KeyEnd: return 23;
  case ws::KeyPageUp: return 24;
  case ws::KeyPageDown: return 25;
  case ws::KeyInsert: return -23;
  case ws::KeyDelete: return -22;
  default:
    if (key >= ws::KeyF1 && key < ws::KeyF1 + 12) return 101 + int(key - ws::KeyF1);
    return 0;
  }
}

// Gives the name a key listener is registered under, or an empty one, which fire() refuses. Shift
// shows up for function keys alone: Shift with F5 is "Shift+F5", but Shift with Home is still
// "Home".
std::string keyDownName(unsigned key, bool shift) {
  switch (key) {
  case ws::KeyHome: return "Home";
  case ws::KeyEnd: return "End";
  case ws::KeyPageUp: return "PageUp";
  case ws::KeyPageDown: return "PageDown";
  case ws::KeyInsert: return "Insert";
  case ws::KeyDelete: return "Delete";
  default:
    if (key >= ws::KeyF1 && key < ws::KeyF1 + 12)
      return std::string(shift ? "Shift+F" : "F") + std::to_string(key - ws::KeyF1 + 1);
    return std::string();
  }
}

// Key listeners are the main window's shortcuts: none fires while the main
// window takes no input (a modal popup runs).
bool fire(const std::string &name, bool repeat) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  unsigned long main = state().mainWindow;
  // Before the main window is known there is nothing to check. The result is true just when a
  // listener took the key, and most callers then keep it from the widgets.
  if (main && !ws::isWindowEnabled(main)) return false;
  return !name.empty() && hooks.fireKey && hooks.fireKey(name, repeat);
}

void mouseUsed(bool press, const ws::Message &m) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  if (hooks.mouseUsed) hooks.mouseUsed(press, TPoint(m.screenX, m.screenY));
}

// Searches depth first in son order, testing a son before its descendants. The starting widget
// itself is not tested, so callers check it first.
TWidget *focusCandidateIn(TWidget *w) {
  for (int i = 0; i < w->getSonCount(); ++i) {
    TWidget *son = w->getSon(i);
    if (son->getFocusHandling() == 2) return son;
    if (TWidget *found = focusCandidateIn(son)) return found;
  }
  return nullptr;
}

// A key of the focused widget; one it has no use for (a click left the
// focus on a list, a button) is the main window's own, when the widget lies
// in it: the main shell's keyDown (the room's keys).
void giveKey(TWidget *w, int code, unsigned long shift) {
  State &s = state();
  TWidget *shell = TMainshell::theShell;
  // Worked out before keyDown is called, since the handler may close the widget's window.
  bool inMain = shell && w != shell && s.mainWindow && w->getImp() &&
                ws::getTopLevel(w->getImp()->m_window) == s.mainWindow;
  // Cleared before the call and taken back after it, so that a value left by an earlier key cannot
  // send this one to the shell as well.
  s.keyNotTaken = false;
  w->keyDown(code, shift, s.mouse.lastPos);
  if (std::exchange(s.keyNotTaken, false) && inMain) shell->keyDown(code, shift, s.mouse.lastPos);
}

}  // namespace

// Called when a widget's window is destroyed. A new widget pointer added to State has to be
// cleared here too, or it would outlive its widget.
void forgetWidget(TWidget *widget) {
  MouseState &ms = state().mouse;
  if (ms.underMouse == widget) ms.underMouse = nullptr;
  if (ms.lastInput == widget) ms.lastInput = nullptr;
  if (ms.pressed == widget) ms.pressed = nullptr;
  state().imeWidgets.erase(widget);
  TTablet::forgetWidget(widget);
}

void checkTooltip() {
  if (TToolkitHooks::instance().checkTooltip) TToolkitHooks::instance().checkTooltip();
}

// Ends a press without telling the pressed widget: no leftButtonUp is sent. Capture and state are
// dropped together, so later moves do not look like part of the old press.
void cancelPress() {
  MouseState &ms = state().mouse;
  if (ws::getCapture()) ws::releaseCapture();
  ms.pressed = nullptr;
  ms.held = MouseState::None;
  ms.leftHeld = ms.rightHeld = false;
}

// Passes a mouse message through a fixed series of stages: focus, dropping of tiny moves, the open
// popup menu, context help, and last the switch that calls the widget's handler. A return in an
// earlier stage keeps the message from the widget, so the order decides who sees it.
intptr_t mouseRoutine(TWidget *w, const ws::Message &m) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  MouseState &ms = state().mouse;
  unsigned long nativeWindow = w->getImp() ? w->getImp()->m_window : 0;
  bool press = m.kind == ws::MsgLButtonDown || m.kind == ws::MsgRButtonDown ||
               m.kind == ws::MsgMButtonDown;
  // While the pen drives the events, it handles the left button and plain
  // moves itself; a press leaves the focus to its next event.
  bool pen = TTablet::penDrivesEvents();
  if (press && pen) {
    TTablet::setPendingFocus(nativeWindow);
  } else if (press) {
    TWidget *owner = TWidget::getFocusOwner();
    // Remembered just when a menu is entered from outside it; moving between menu widgets must not
    // overwrite it. It has to be read before setFocusOwner moves the native focus.
    if (w->isMenuRelated() && !(owner && owner->isMenuRelated())) state().focusBeforeMenu = ws::getFocus();
    TWidget::setFocusOwner(w);
  }
  if (m.kind != ws::MsgMouseLeave) TTablet::mouseMessage(w);

  // Turns the native row into a toolkit row: in a window 100 high, y 0 at the top becomes 99.
  int ly = ws::getClientRect(nativeWindow).height();
  TPoint pos(m.x, ly - m.y - 1);

  double now = ws::nowMilliseconds();
  if (m.kind == ws::MsgMouseMove) {
    // A move is dropped when it comes within 30 ms of the last accepted message and lies less than
    // 10 pixels from the last accepted position: (5, 5) gives 50 and is dropped, (6, 8) gives 100
    // and passes. Dropped moves do not update the reference, so small steps add up until one gets
    // through.
    int dx = m.screenX - ms.lastAcceptedPos.x, dy = m.screenY - ms.lastAcceptedPos.y;
    if (now - ms.lastAcceptedTime < 30 && dx * dx + dy * dy < 100) return 0;
  }
  ms.lastAcceptedTime = now;
  if (m.kind != ws::MsgMouseHover && m.kind != ws::MsgMouseLeave)
    ms.lastAcceptedPos = TPoint(m.screenX, m.screenY);

  if (!pen && hooks.isPopupMenuOpen && hooks.isPopupMenuOpen()) {
    // A press that closes the menu is not used up by that: it goes on to the widget as an ordinary
    // press.
    if (m.kind == ws::MsgLButtonDown || m.kind == ws::MsgRButtonDown) {
      // A left press on an entry of the open menu leaves the menu open: the
      // entry closes it on the release, which X gives a hidden window no more.
      bool onEntry = m.kind == ws::MsgLButtonDown && hooks.isMenuItem && hooks.isMenuItem(w) &&
                     !(hooks.isMenubarItem && hooks.isMenubarItem(w));
      if (!onEntry && hooks.closePopupMenu) hooks.closePopupMenu();
    } else if (!w->isMenuRelated()) {
      // The release is kept from the widget, but the capture taken at the press must still be
      // given back.
      if (m.kind == ws::MsgLButtonUp) ws::releaseCapture();
      return 0;
    }
  }

  if (!pen && TMainshell::isContextHelpMode()) {
    bool menuItem = hooks.isMenuItem && hooks.isMenuItem(w);
    if (m.kind == ws::MsgLButtonDown && !menuItem) return 0;
    // The release picks the widget to explain. On a menu bar entry the mode stays on, so the user
    // can go on to an entry of its menu.
    if (m.kind == ws::MsgLButtonUp) {
      ws::releaseCapture();
      ms.pressed = nullptr;
      ms.held = MouseState::None;
      if (!(hooks.isMenubarItem && hooks.isMenubarItem(w))) {
        TMainshell::endContextHelp();
        std::string reference = w->getContextHelpReference(pos);
        if (!reference.empty() && TMainshell::theShell) TMainshell::theShell->onContextHelp(reference);
      }
      return 0;
    }
  }

  // Hover and leave do not count as input positions. lastPos is what key handlers get as the
  // pointer's place, and what the leave message below passes on.
  if (m.kind != ws::MsgMouseHover && m.kind != ws::MsgMouseLeave) {
    ms.lastPos = pos;
    ms.lastInput = w;
  }
  TMouseEvent event(pos, 0, int(m.buttons));
  TMouseEvent leftEvent(pos, 255, int(m.buttons));

  switch (m.kind) {
  case ws::MsgMouseMove:
    // Leaving and entering are derived from moves: the old widget is told before the new one, and
    // underMouse ties the two together.
    if (w != ms.underMouse) {
      if (ms.underMouse) ms.underMouse->leave(event);
      w->enter(event);
      ms.underMouse = w;
    }
    // A repeated move at the same place does not close an open tooltip, but hover tracking below
    // is still renewed.
    if (pos != ms.lastMovePos) {
      mouseUsed(false, m);
      if (hooks.closeTooltip) hooks.closeTooltip();
      ms.lastMovePos = pos;
    }
    ws::trackMouse(nativeWindow);
    ms.hoverPos = pos;
    // One handler is called for each move. With several buttons down, left goes before middle and
    // middle before right.
    if (m.buttons & ws::MkLButton) {
      ms.held = MouseState::LeftB;
      if (!pen) w->leftButtonDrag(leftEvent);
    } else if (m.buttons & ws::MkMButton) {
      ms.held = MouseState::MiddleB;
      w->middleButtonDrag(event);
    } else if (m.buttons & ws::MkRButton) {
      ms.held = MouseState::RightB;
      w->rightButtonDrag(event);
    } else {
      ms.held = MouseState::None;
      if (!pen) w->mouseMove(event);
    }
    return 0;
  case ws::MsgLButtonDown: {
    // Presses that carry the server's time of the event are timed by it: a
    // busy program handles two presses given far apart close together.
    bool single = ms.firstPress || pen ||
                  !TWidgetImp::isDoubleClick(ms.doubleClickServerTime, ms.doubleClickStart, m.time, now);
    mouseUsed(true, m);
    // The reference time is set by single presses alone. With presses at 0, 100 and 180 ms the
    // second and third both count as double clicks, while one at 250 ms starts anew. A double
    // click takes no capture and leaves leftHeld alone.
    if (single) {
      ms.doubleClickStart = now;
      ms.doubleClickServerTime = m.time;
      ms.firstPress = false;
      ms.held = MouseState::LeftB;
      ms.pressed = w;
      ws::setPressCapture(nativeWindow);
      // With the pen in charge, the press is recorded and captured here, but the widget is not
      // called, since the pen side delivers the left button.
      if (pen) return 0;
      ms.leftHeld = true;
      w->leftButtonDown(leftEvent);
    } else {
      w->leftButtonDoubleClick(leftEvent);
    }
    return 0;
  }
  case ws::MsgLButtonUp:
    // The press is fully ended before the handler runs, because leftButtonUp may open a window or
    // destroy the widget and must not find the button still held.
    ms.pressed = nullptr;
    ws::releaseCapture();
    ms.held = MouseState::None;
    if (pen) return 0;
    ms.leftHeld = false;
    w->leftButtonUp(leftEvent);
    return 0;
  case ws::MsgRButtonDown:
    ms.held = MouseState::RightB;
    // A right press during a left one is not passed on. rightHeld stays false, so its release is
    // ignored as well and does not end the left button's capture.
    if (ms.leftHeld) return 0;
    ms.rightHeld = true;
    ws::setPressCapture(nativeWindow);
    mouseUsed(true, m);
    w->rightButtonDown(event);
    return 0;
  case ws::MsgRButtonUp:
    if (!ms.rightHeld) return 0;
    ms.rightHeld = false;
    ws::releaseCapture();
    w->rightButtonUp(event);
    return 0;
  case ws::MsgMButtonDown:
    ws::setPressCapture(nativeWindow);
    mouseUsed(true, m);
    w->middleButtonDown(event);
    return 0;
  case ws::MsgMButtonUp:
    ws::releaseCapture();
    w->middleButtonUp(event);
    return 0;
  case ws::MsgMouseHover: {
    TWidget *under = ms.underMouse;
    // Uses the widget and position noted by the last move, not the window of this message. A held
    // button or a menu widget suppresses the tooltip.
    if (!under || ms.held != MouseState::None || under->isMenuRelated()) return 0;
    std::wstring text = under->getTooltipString(ms.hoverPos);
    if (text.empty() || !hooks.showTooltip) return 0;
    int x = 0, y = 0;
    ws::getCursorPos(x, y);
    hooks.showTooltip(text, TPoint(x, y), under);
    return 0;
  }
  case ws::MsgMouseLeave:
    if (ms.underMouse) ms.underMouse->leave(TMouseEvent(ms.lastPos));
    // Cleared so that the next move counts as entering, even when it is over the same widget.
    ms.underMouse = nullptr;
    return 0;
  default:
    return 0;
  }
}

intptr_t wheelRoutine(const ws::Message &m) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  // Closed before the window is looked up, so the wheel can reach the widget that the menu was
  // covering.
  if (hooks.closePopupMenu) hooks.closePopupMenu();
  ws::WinId window = ws::windowFromPoint(m.screenX, m.screenY);
  TWidget *w = TWidgetImp::widgetOf(window);
  if (!w) return 1;
  ws::Rect r = ws::getScreenRect(window);
  w->mouseWheel(TMouseEvent(TPoint(m.screenX - r.left, r.bottom - m.screenY), 255,
                            int(m.buttons & 0xFFFF)),
                m.delta);
  return 0;
}

// Serves two message kinds that one key press may cause: MsgKeyDown for keys with a name or code,
// and MsgChar for characters. Shortcuts are tried before widgets, and escapeTaken and the
// Backspace rules keep a key from acting in both.
intptr_t keyRoutine(TWidget *w, const ws::Message &m) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  State &s = state();
  // The modifiers held at the event: a later look at the keyboard misses
  // them when the keys were released quickly.
  unsigned long shift = (m.buttons & ws::MkShift) ? 1 : 0;
  switch (m.kind) {
  case ws::MsgKeyDown: {
    // One Escape closes one thing: an open menu goes before the modal popup. escapeTaken then
    // makes the MsgChar branch swallow the character 27 that follows.
    if (m.key == ws::KeyEscape && hooks.isPopupMenuOpen && hooks.isPopupMenuOpen() && hooks.closePopupMenu) {
      hooks.closePopupMenu();
      s.escapeTaken = true;
      return 1;
    }
    // Escape closes the modal popup that has the keys, as its close button
    // does (Cancel), wherever in it the focus is.
    auto *modal = dynamic_cast<TModalPopup *>(TWidgetImp::widgetOf(ws::getTopLevel(m.window)));
    if (m.key == ws::KeyEscape && modal && modal->isOpen()) {
      s.escapeTaken = true;
      modal->close();
      return 1;
    }
    if (m.key == ws::KeyTab) {
      if (TWidget *owner = TWidget::getFocusOwner()) owner->circulateFocus();
      return 1;
    }
    if (m.key == ws::KeyControl || (m.key >= ws::KeyNumpad0 && m.key <= ws::KeyNumpad0 + 9)) return 1;
    int code = toolkitKeyCode(m.key);
    // Listeners come first; the widget gets the key if none took it. While shortcuts are
    // suppressed the listeners are skipped altogether.
    if (!s.shortcutsSuppressed && fire(keyDownName(m.key, shift != 0), m.repeat)) return 1;
    // Backspace reaches widgets once: here while a text field holds the
    // keys, else as a character.
    if (code == 8 && !s.shortcutsSuppressed) return 1;
    if (code) giveKey(w, code, shift);
    return 1;
  }
  case ws::MsgKeyUp:
  case ws::MsgSysKeyUp:
    if (hooks.keyReleased) hooks.keyReleased();
    return 1;
  case ws::MsgChar: {
    int c = int(m.wParam);
    if (c == 27 && std::exchange(s.escapeTaken, false)) return 1;
    bool ctrl = (m.buttons & ws::MkControl) != 0;
    // With Ctrl a letter arrives as 1 to 26, and adding 64 gives its capital: 19 becomes 83, the
    // letter S, named "Ctrl+S". The test below 128 comes before isalpha, which is not defined for
    // large values.
    int letter = (ctrl && c >= 1 && c <= 26) ? c + 64 : c;
    std::string ctrlName;
    if (ctrl && letter < 128 && std::isalpha(letter))
      ctrlName = std::string(shift ? "Ctrl+Shift+" : "Ctrl+") + char(std::toupper(letter));
    if (s.shortcutsSuppressed) {
      if (hooks.isTextField && hooks.isTextField(w)) {
        // A text field keeps its clipboard keys and Ctrl+A; the other Ctrl
        // keys stay the program's shortcuts. Of the Ctrl characters only
        // Ctrl+A reaches the field as a key (22 and 23 are Home and End).
        if (c == 22 || c == 3 || c == 24) {
          if (hooks.textFieldClipboard) hooks.textFieldClipboard(w, c);
          return 1;
        }
        if (!ctrlName.empty() && letter != 'A') {
          fire(ctrlName, m.repeat);
          return 1;
        }
      }
    } else {
      std::string name = ctrlName;
      // Plain keys are named by their capital, so "a" and "A" fire the same listener.
      if (name.empty() && c < 128 && (std::isalnum(c) || c == ' ' || c == ',' || c == '.'))
        name = std::string(1, char(std::toupper(c)));
      if (fire(name, m.repeat)) return 1;
    }
    TWidget *target = nullptr;
    // A text listener gets its own characters; for other widgets they go to the widget under the
    // pointer, with the focused one as the fallback.
    if (hooks.isTextListener && hooks.isTextListener(w)) {
      target = w;
    } else {
      int x = 0, y = 0;
      ws::getCursorPos(x, y);
      // A window that takes no input (under a modal popup) gets no keys;
      // while a modal popup runs, its keys stay in it wherever the pointer is.
      ws::WinId under = ws::windowFromPoint(x, y);
      bool modal = s.mainWindow && !ws::isWindowEnabled(s.mainWindow);
      if (ws::isInputEnabled(under) && (!modal || ws::getTopLevel(under) == ws::getTopLevel(m.window)))
        target = TWidgetImp::widgetOf(under);
      if (!target) target = w;
    }
    if (!target) return 1;
    if (c == 8) {
      // Counterpart of the Backspace rule in MsgKeyDown: with shortcuts suppressed the key was
      // handled there, so its character is dropped here.
      if (s.shortcutsSuppressed) return 1;
      if (fire("Backspace", m.repeat)) return 1;
      target->keyDown(8, shift, s.mouse.lastPos);
      return 1;
    }
    target->keyDown(c, shift, s.mouse.lastPos);
    return 1;
  }
  case ws::MsgSysKeyDown:
    // A system key is one pressed with Alt held.
    if (m.key == ws::KeyF1 + 3) fire("Alt+F4", m.repeat);
    return 1;
  default:
    return 1;
  }
}

void onSetFocus(TWidget *w) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  // Follows the native focus, so the owner is right even when the focus moved without
  // setFocusOwner.
  TWidget::m_focusOwner = w;
  if (hooks.activateTablet) hooks.activateTablet(true);
  w->onFocusChange(true);
  // While a text field has the focus, typed letters must not fire shortcuts. onKillFocus lifts
  // this for whatever widget loses the focus.
  if (hooks.isTextField && hooks.isTextField(w)) state().shortcutsSuppressed = true;
}

void onKillFocus(TWidget *w) {
  TWidget::m_focusOwner = nullptr;
  w->onFocusChange(false);
  state().shortcutsSuppressed = false;
}

}  // namespace qesk

void TWidget::setFocusOwner(TWidget *widget) {
  // The owner is noted even when the widget has no window yet. Null clears just this pointer and
  // leaves the native focus where it is. A window that already has the focus is not given it
  // again.
  m_focusOwner = widget;
  if (widget && widget->m_imp && widget->m_imp->m_window &&
      ws::getFocus() != widget->m_imp->m_window) {
    ws::setFocus(widget->m_imp->m_window);
    ws::setInputMethodSpot(widget->m_imp->m_window, 20, 2);
  }
}

void TWidget::circulateFocus() {
  TWidget *current = m_focusOwner;
  if (!current) return;
  // Looks at the siblings after the current widget, each followed by its descendants, then climbs
  // and repeats this for the parent. With sons A, B and C and the focus on A, B is tried, then B's
  // descendants, then C. There is no wrap-around: after the last candidate the focus stays put.
  for (; current->getParent(); current = current->getParent()) {
    TWidget *parent = current->getParent();
    bool after = false;
    for (int i = 0; i < parent->getSonCount(); ++i) {
      TWidget *sibling = parent->getSon(i);
      if (sibling == current) {
        after = true;
        continue;
      }
      if (!after) continue;
      if (sibling->getFocusHandling() == 2) {
        setFocusOwner(sibling);
        return;
      }
      if (TWidget *found = qesk::focusCandidateIn(sibling)) {
        setFocusOwner(found);
        return;
      }
    }
  }
}

// Shares its flag with the focus routines, so focusing a text field or any loss of focus overrides
// what was set here.
void enableShortcuts(bool enable) { qesk::state().shortcutsSuppressed = !enable; }
bool areShortcutsEnabled() { return !qesk::state().shortcutsSuppressed; }

void enableIme(TWidget *widget, bool enable) {
  qesk::State &s = qesk::state();
  // Calls made before the first window exists are ignored. After that a widget without a window is
  // just noted, and MsgCreate applies the setting later.
  if (!widget || !s.windowCreated) return;
  bool was = s.imeWidgets.count(widget) > 0;
  if (enable)
    s.imeWidgets.insert(widget);
  else
    s.imeWidgets.erase(widget);
  // The native side is called for real changes alone, so repeated calls are cheap.
  if (was != enable && widget->getImp() && widget->getImp()->m_window)
    ws::setInputMethod(widget->getImp()->m_window, enable);
}

bool isImeEnabled(TWidget *widget) { return qesk::state().imeWidgets.count(widget) > 0; }

void setImePosition(int x, int y, int height) {
  qesk::State &s = qesk::state();
  s.imePosition = TPoint(x, y);
  s.imeFontHeight = height;
  // The spot lies one font height further along y than the given position: y 40 with height 16
  // gives 56.
  if (ws::WinId focus = ws::getFocus()) ws::setInputMethodSpot(focus, x, y + height);
}

void closeImeWindow() {
  if (qesk::state().mainWindow) ws::completeComposition(qesk::state().mainWindow);
}

// Forgets held buttons without calling a widget. A right release that follows is then ignored, and
// leaving the program no longer makes up a left release.
void resetButtonState() {
  qesk::state().mouse.leftHeld = false;
  qesk::state().mouse.rightHeld = false;
}
