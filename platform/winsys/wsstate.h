#pragma once
// Private state of the window-system layer, shared by its sources.
#include "wspaint.h"
#include "wswindow.h"

#include <X11/Xlib.h>

#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ws {

struct Timer {
  unsigned id = 0;
  unsigned interval = 0;
  double due = 0;
};

struct WindowData {
  Window xid = 0;
  WinId parent = 0;  // parent, or owner for top-levels
  std::vector<WinId> children;
  bool topLevel = false;
  unsigned style = 0;
  void *userData = nullptr;
  bool mapped = false;
  bool enabled = true;
  bool maximized = false;
  Rect restoreRect;  // top-levels: the rectangle before maximising
  int x = 0, y = 0, width = 1, height = 1;
  Window glSurface = 0;  // where GL draws: xid, or a child of it with the GL visual
  Rect update;       // pending update rectangle (empty: none)
  std::string title;
  PaintContext context;
  bool painting = false;
  cairo_surface_t *surface = nullptr;  // the window's drawing surface, made at its first paint
  int surfaceWidth = 0, surfaceHeight = 0;
  WinId focusChild = 0;  // top-levels: the window that had the focus in it
  bool inputMethod = false;
  XIC inputContext = nullptr;  // top-levels: made when an input-method window gets the focus
  bool overTheSpot = false;    // the context shows its composition at a spot
  std::vector<Timer> timers;
  // top-levels: a move or resize seen from outside, reported when it settles
  double sizeMoveDue = 0;
  int lastX = 0, lastY = 0;
};

struct State {
  Display *display = nullptr;
  int screen = 0;
  Visual *visual = nullptr;
  int depth = 0;
  // The GL visual, chosen at the first GL context (loading the GL driver
  // costs a noticeable part of the start-up) or ahead on a thread of its
  // own when loadGLAhead is set and a GL view glExpected (wsglcontext.cpp);
  // glChosen once tried.
  bool loadGLAhead = false;
  bool glExpected = false;
  bool glChosen = false;
  Visual *glVisual = nullptr;
  int glDepth = 0;
  Colormap glColormap = 0;
  void *fbConfig = nullptr;
  // The GL surfaces: children made with the GL visual over windows whose
  // own visual is another, by surface.
  std::unordered_map<Window, WinId> glSurfaces;
  // An unmapped 1 x 1 window with the GL visual that parked contexts draw
  // into (wsglcontext.cpp); made at the first park.
  Window glParking = 0;
  WindowProcedure procedure = nullptr;
  std::unordered_map<WinId, WindowData> windows;

  std::mutex postedMutex;
  std::deque<Message> posted;
  int wakeFd = -1;

  std::deque<Message> input;
  // When getMessage last returned a message, and whether the rest after it
  // was used to give memory back (see getMessage).
  double lastMessage = 0;
  bool rested = true;
  std::function<void()> restWork;
  bool quitPending = false;
  int quitCode = 0;

  WinId focus = 0;
  WinId activeTopLevel = 0;
  bool appActive = false;
  bool checkAppActive = false;
  WinId capture = 0;
  // Whether capture holds a pointer grab of ours (else the server's own
  // grab of a press holds it, which ends with the release).
  bool pointerGrabbed = false;
  // The server's time of the last button message dispatched.
  unsigned long buttonTime = 0;
  WinId pointerWindow = 0;
  // The pointer's last screen position seen in an event of the program's
  // windows, and how many times it changed.
  int pointerX = -1, pointerY = -1;
  unsigned long pointerMoves = 0;
  WinId tracked = 0;
  double hoverDue = 0;
  int hoverX = 0, hoverY = 0;
  bool keysDown[256] = {};
  bool hasWindowManager = false;
  XIM inputMethod = nullptr;
  int imeSpotX = 0, imeSpotY = 0;

  Atom wmProtocols = 0, wmDeleteWindow = 0, netWmState = 0, netWmStateMaxH = 0,
       netWmStateMaxV = 0, netWmStateAbove = 0, wmTransientFor = 0, motifHints = 0;
};

State &state();
// Defines the current cursor on a window (cursors are per window in X).
void showCurrentCursorOn(WinId window);
WindowData *findWindow(WinId window);
// The window's GL surface (made with its first context), for events from it.
WinId ownerOfGLSurface(Window xid);
// Frees the window's drawing surface; before the X window goes.
void releasePaintSurface(WindowData &w);
// Starts choosing the GL config ahead when it was asked for, a GL view is
// expected and the display is open.
void startGLAhead(State &s);

}  // namespace ws
