/*
 * Opens a plain grey window on its own X connection and blocks until the window manager asks it to
 * close. It then releases both and returns.
 */
#include "wsplaceholder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace ws {

int runPlaceholderWindow(const std::string &title, int width, int height) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kovstudio: cannot open the X display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  // The server fills the window with the background pixel itself, so the loop has no drawing to
  // do. X refuses a width or height of zero.
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                      width, height, 0, BlackPixel(display, screen),
                                      0x808080);
  XStoreName(display, window, title.c_str());
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Turns the close button into the ClientMessage that ends the loop below.
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XMapWindow(display, window);
  for (bool running = true; running;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage &&
        static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
      running = false;
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}

}  // namespace ws
