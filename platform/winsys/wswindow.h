#pragma once
// The window-system layer: one tree of native X windows served by one window
// procedure, with a message queue that behaves like the Windows one:
// - sendMessage calls the procedure at once; postMessage queues (from any
//   thread) and wakes the loop;
// - getMessage returns posted messages first, then input, then a pending
//   quit, then paint (coalesced per window into one update rectangle), then
//   timers; it blocks while nothing is there;
// - a posted quit ends the loop that meets it (getMessage returns false).
// Every call but postMessage / postThreadMessage / postQuitMessage belongs
// to the thread that opened the display (the GUI thread).
// Coordinates are native: pixels, y pointing down.
#include "wsmessage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace ws {

class PaintContext;

using WindowProcedure = intptr_t (*)(const Message &message);

// Opens the X display (once); false when no display can be opened.
bool open();
bool isOpen();
// The display connection, for GL and tests; null before open().
Display *display();

// Registers the window procedure of every window. Returns false when the
// display cannot be opened.
bool registerWindowProcedure(WindowProcedure procedure);

enum WindowStyle : unsigned {
  StyleChild = 0x01,      // a child window, clipped by its parent
  StyleVisible = 0x02,    // mapped at creation
  StylePopup = 0x04,      // a top-level without decorations (menus, tooltips)
  StyleCaption = 0x08,    // a top-level with a title bar
  StyleResizable = 0x10,  // a top-level with a sizing frame (and maximise box)
  StyleTopMost = 0x20,
};

struct CreateParams {
  WinId parent = 0;        // child windows: the parent; top-levels: the owner (or 0)
  unsigned style = 0;      // WindowStyle flags
  int x = 0, y = 0;        // in the parent's client area, or on the screen
  int width = 1, height = 1;
  std::string title;
  void *createParam = nullptr;  // handed to MsgCreate
};

// Creates a window, sends it MsgCreate before returning, and maps it when
// StyleVisible is set. Returns 0 when the window cannot be made.
WinId createWindow(const CreateParams &params);
// Sends MsgDestroy to the window and then to its descendants, and destroys
// them. Destroying the focus or capture window clears them.
void destroyWindow(WinId window);
bool isWindow(WinId window);
WinId getParent(WinId window);
// The top-level window holding `window` (itself for a top-level).
WinId getTopLevel(WinId window);

void setUserData(WinId window, void *data);
void *getUserData(WinId window);

// An icon of a top-level window, in sizes the window manager chooses from:
// straight ARGB pixels, top row first.
struct IconImage {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};
void setWindowIcon(WinId window, const std::vector<IconImage> &images);

void setWindowTitle(WinId window, const std::string &title);
std::string getWindowTitle(WinId window);

// Moves and sizes a window (client area). With repaint the whole window is
// invalidated.
void moveWindow(WinId window, int x, int y, int width, int height, bool repaint);

enum ShowCommand { ShowHide = 0, ShowNormal = 1, ShowMaximized = 3, ShowNoActivate = 4, ShowNA = 8 };
void showWindow(WinId window, ShowCommand command);
bool isVisible(WinId window);  // mapped, with every ancestor mapped
bool isMaximized(WinId window);
void raiseWindow(WinId window);
// The pointer passes through the window to the windows under it (a window
// shown over others that takes no input, such as a tooltip).
void setInputTransparent(WinId window);
// Disabled windows (and their descendants) receive no input messages.
void enableWindow(WinId window, bool enable);
bool isWindowEnabled(WinId window);
// Whether the window gets input messages: it and every ancestor up to its
// top-level are enabled.
bool isInputEnabled(WinId window);
// Top-levels: fixes the size range (both 0 lifts the limit).
void setFixedSize(WinId window, bool fixed);

// The client area's size, as (0, 0, width, height).
Rect getClientRect(WinId window);
// Where the layer last placed the window: in its parent's client area for a
// child window (no round trip to the X server).
Rect getPlacement(WinId window);
// The client area on the screen.
Rect getScreenRect(WinId window);
void clientToScreen(WinId window, int &x, int &y);
// Our deepest window under a screen point, or 0.
WinId windowFromPoint(int screenX, int screenY);
// The pointer's position on the screen.
void getCursorPos(int &screenX, int &screenY);
// Live state of a key: Shift, Control and Alt (either side).
bool isKeyDown(VirtualKey key);

// Screen size of the default screen, and the monitors (XRandR; one
// rectangle covering the screen when XRandR gives none).
void getScreenSize(int &width, int &height);
std::vector<Rect> getMonitors();

// --- painting
// Adds a rectangle (null: the whole client area) to the update rectangle.
void invalidateRect(WinId window, const Rect *rect);
// Moves the window's pixels by (dx, dy) and adds what the move uncovers to
// the update rectangle, which moves along; what the server cannot copy
// (covered, off the screen) comes back as an update.
void scrollWindow(WinId window, int dx, int dy);
// Sends MsgPaint at once when the window has an update rectangle.
void updateWindow(WinId window);
// Starts painting during MsgPaint: takes the update rectangle (returned in
// `update`) and gives the window's own context, clipped to it. The context
// keeps its text colour and font between paints.
PaintContext *beginPaint(WinId window, Rect &update);
void endPaint(WinId window);
// Sends every pending drawing request to the server.
void flush();

// --- timers: repeating, one MsgTimer pending at most per timer
void setTimer(WinId window, unsigned id, unsigned milliseconds);
void killTimer(WinId window, unsigned id);

// --- focus and capture
// Gives the keyboard focus to a window: the old focus window gets
// MsgKillFocus and the new one MsgSetFocus, both sent at once. The X focus
// is given to the window's top-level when it does not have it.
void setFocus(WinId window);
WinId getFocus();
// All pointer messages go to the capture window until releaseCapture.
void setCapture(WinId window);
// The window a button was pressed on keeps the pointer messages until the
// buttons are up or releaseCapture. The server holds them there for the
// press, and lets them go with the release even while the program is
// still busy: a click that follows goes where it was made.
void setPressCapture(WinId window);
void releaseCapture();
WinId getCapture();
// Asks for one MsgMouseHover (after about 400 ms at rest) and one
// MsgMouseLeave for this window.
void trackMouse(WinId window);

// --- input method
// Windows start without it. With it on, keys typed in the window go through
// the X input method: text it composes arrives as MsgImeComposition.
void setInputMethod(WinId window, bool enabled);
bool hasInputMethod(WinId window);
// Where the composition shows (client pixels of the window: the start of
// the text's baseline), when the input method can show it there.
void setInputMethodSpot(WinId window, int x, int y);
// UTF-8 from the input method as code points; invalid UTF-8 (stray or
// missing continuation bytes, overlong forms, surrogates, beyond U+10FFFF)
// gives nothing.
std::u32string decodeComposedText(const char *text, size_t length);
// Ends the composition under way in the window's top-level, delivering what
// was composed.
void completeComposition(WinId window);

// --- end of the session
// From now on a SIGTERM (what the session sends its programs when the user
// logs out or the system shuts down) makes the loop send MsgEndSession to
// every top-level window. A second SIGTERM ends the process at once.
void catchSessionEnd();

// --- the queue
bool getMessage(Message &message);  // false for the quit message (still returned in message)
// Once getMessage has had no message for a while (the program rests), it
// gives the free pages of the heaps back to the system, in steps between
// which it looks at the queue, and then runs `work` (none when empty), once
// until the next message. A message that comes meanwhile ends the rest.
void setRestWork(std::function<void()> work);
// Looks at the queue without blocking. With kindFilter non-zero only
// messages of that kind (and a pending quit) are looked at. With remove the
// message is taken.
bool peekMessage(Message &message, unsigned kindFilter, bool remove);
// Queues the characters of a key-down message as MsgChar (MsgSysChar with
// Alt held) messages.
void translateMessage(const Message &message);
// Calls the window procedure (or defWindowProcedure for windows it does
// not know). Thread messages are not dispatched.
intptr_t dispatchMessage(const Message &message);
intptr_t sendMessage(WinId window, unsigned kind, uintptr_t wParam = 0, intptr_t lParam = 0,
                     void *object = nullptr);
intptr_t defWindowProcedure(const Message &message);
// Thread-safe.
void postMessage(WinId window, unsigned kind, uintptr_t wParam = 0, intptr_t lParam = 0,
                 void *object = nullptr);
void postThreadMessage(unsigned kind, uintptr_t wParam = 0, intptr_t lParam = 0,
                       void *object = nullptr);
void postQuitMessage(int exitCode);

// Milliseconds of a monotonic clock.
double nowMilliseconds();

}  // namespace ws
