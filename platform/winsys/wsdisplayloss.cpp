// A connection to the X display that breaks (the server ended, the session
// closed) ends the process at once. Xlib's own handler calls exit, whose
// static destructors would destroy windows on the dead connection and wait
// for good on its lock.
#include "wsdisplayloss.h"

#include <X11/Xlib.h>

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace ws {

namespace {

int displayLost(Display *d) {
  char text[256];
  const char *name = d ? DisplayString(d) : "";
  int n = std::snprintf(text, sizeof text, "%s: the X display %s is gone; ending.\n",
                        program_invocation_short_name, name ? name : "");
  if (n > 0) {
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
  }
  _exit(1);
}

}  // namespace

void endWhenDisplayLost() { XSetIOErrorHandler(displayLost); }

}  // namespace ws
