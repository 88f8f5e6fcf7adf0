/*
 * Holds the pointer, and the keyboard when it can be had, for the span of one drag: grabForDrag
 * starts it, setDragCursor changes that running grab, and ungrabForDrag ends it.
 */
#include "wsdrop.h"

#include "wsstate.h"

namespace ws {

namespace {
const long kDragEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
bool g_keyboardGrabbed = false;
}  // namespace

bool grabForDrag(WinId window, CursorHandle cursor) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!w) return false;
  if (XGrabPointer(s.display, w->xid, False, kDragEvents, GrabModeAsync, GrabModeAsync, None,
                   Cursor(cursor), CurrentTime) != GrabSuccess)
    return false;
  // Set only once the grab is granted, so that a refusal leaves the capture state as it was.
  s.capture = window;
  s.pointerGrabbed = true;
  WindowData *top = findWindow(getTopLevel(window));
  g_keyboardGrabbed = XGrabKeyboard(s.display, (top ? top : w)->xid, False, GrabModeAsync,
                                    GrabModeAsync, CurrentTime) == GrabSuccess;
  XFlush(s.display);
  return true;
}

void setDragCursor(CursorHandle cursor) {
  State &s = state();
  XChangeActivePointerGrab(s.display, kDragEvents, Cursor(cursor), CurrentTime);
  XFlush(s.display);
}

void ungrabForDrag() {
  State &s = state();
  // The drag goes on without the keyboard when that grab fails, so there may be none to release.
  if (g_keyboardGrabbed) XUngrabKeyboard(s.display, CurrentTime);
  g_keyboardGrabbed = false;
  releaseCapture();
  XFlush(s.display);
}

}  // namespace ws
