/*
 * Puts a picture on the screen in an override-redirect window, over a display connection that is
 * opened and closed within the one call, and reports its steps to a callback. The loop drains the
 * pending events, looks at the quit flag and the deadline, then sleeps in poll for at most 20 ms,
 * so that painting, restacking and quitting are all served by the calling thread. When the
 * deadline ends the loop, and not the quit flag, the window the caller supplies is raised before
 * the connection closes.
 */
#include "wssplash.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "wsdisplayloss.h"
#include "wspaint.h"

namespace ws {

namespace {

// Milliseconds on the steady clock, so that a change of the system's time neither shortens nor
// prolongs the wait.
double now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void paint(Display *d, Window w, Visual *visual, const SplashPicture &picture) {
  cairo_surface_t *surface = cairo_xlib_surface_create(d, w, visual, picture.width, picture.height);
  cairo_t *cr = cairo_create(surface);
  PaintContext context(cr);
  context.blitBottomUp(0, 0, picture.width, picture.height, picture.bottomRow, picture.bytesPerRow);
  context.flush();
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  XFlush(d);
}

int ignoreXError(Display *, XErrorEvent *) { return 0; }

}  // namespace

bool runSplash(const SplashPicture &picture, int milliseconds, const std::atomic<bool> &quit,
               const std::function<WinId()> &raiseAtEnd,
               const std::function<void(unsigned)> &onMessage) {
  auto told = [&](unsigned message) {
    if (onMessage) onMessage(message);
  };
  XInitThreads();
  endWhenDisplayLost();
  Display *d = XOpenDisplay(nullptr);
  if (!d) return false;
  XSetErrorHandler(ignoreXError);  // a main window gone by the end is no reason to stop
  int screen = DefaultScreen(d);
  Window w = 0;
  bool visible = picture.width > 0 && picture.height > 0 && picture.bottomRow;
  if (visible) {
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | VisibilityChangeMask;
    int x = (DisplayWidth(d, screen) - picture.width) / 2;
    int y = (DisplayHeight(d, screen) - picture.height) / 2;
    w = XCreateWindow(d, RootWindow(d, screen), x, y, unsigned(picture.width),
                      unsigned(picture.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    XStoreName(d, w, "TSplashWindow");
    told(1);
    XMapRaised(d, w);
    XFlush(d);
  }
  double end = now() + milliseconds;
  bool timedOut = false;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      // The count tells how many Expose events of the same run still follow; only the last one
      // paints, and it paints the whole picture.
      if (e.type == Expose && e.xexpose.count == 0) {
        told(15);
        paint(d, w, DefaultVisual(d, screen), picture);
      }
      // The splash stays above the windows that start meanwhile.
      if (e.type == VisibilityNotify && e.xvisibility.state != VisibilityUnobscured) XRaiseWindow(d, w);
    }
    if (quit) break;
    double left = end - now();
    if (left <= 0) {
      timedOut = true;
      told(275);
      break;
    }
    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    // The time left is cut to whole milliseconds and one is added: 0.4 ms left waits 1 ms, where 0
    // would spin. The cap of 20 bounds how late a quit is noticed, since setting the flag wakes
    // nothing here.
    poll(&fd, 1, std::min(20, int(left) + 1));
  }
  if (w) XUnmapWindow(d, w);
  if (timedOut && raiseAtEnd) {
    if (WinId main = raiseAtEnd()) {
      told(1123);
      XRaiseWindow(d, Window(main));
    }
  }
  XSync(d, False);
  // The connection is this thread's own and nobody reads it once the loop
  // ends, so the hidden window goes with it rather than being kept.
  if (w) XDestroyWindow(d, w);
  XCloseDisplay(d);
  return true;
}

}  // namespace ws
