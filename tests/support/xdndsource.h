#pragma once
// A program dragging data over the screen with XDND (version 5), for tests:
// a second X client with a connection of its own, run on a thread while the
// program under test handles the drag. It offers a "text/uri-list" and a
// UTF8_STRING, moves to a screen point, and drops there (or closes its
// connection right after the first answer, as a program dying mid-drag).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <string>

#include "wsxselection.h"

namespace kovtest {

struct XdndSourceRun {
  bool targetFound = false;
  bool statusSeen = false;
  bool accepted = false;
  bool finished = false;
  bool finishedAccepted = false;
  int dataRequests = 0;
  // Milliseconds from the position to its status, and from the drop to its
  // finish (-1: none came).
  double statusMs = -1, finishedMs = -1;
};

inline XdndSourceRun runXdndSource(const std::string &uriList, const std::string &text, int x, int y,
                                   bool dieMidDrag) {
  XdndSourceRun run;
  Display *d = XOpenDisplay(nullptr);
  if (!d) return run;
  Window root = DefaultRootWindow(d);
  Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  auto atom = [d](const char *name) { return XInternAtom(d, name, False); };
  Atom selection = atom("XdndSelection"), uri = atom("text/uri-list"), utf8 = atom("UTF8_STRING");
  XSetSelectionOwner(d, selection, source, CurrentTime);

  Window target = 0, child = 0;
  int tx = 0, ty = 0;
  XTranslateCoordinates(d, root, root, x, y, &tx, &ty, &child);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (child && XGetWindowProperty(d, child, atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format,
                                  &count, &after, &data) == Success && data && count == 1) {
    target = child;
    run.targetFound = true;
  }
  if (data) XFree(data);
  auto send = [&](const char *kind, long l1, long l2, long l3, long l4) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(kind);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(source);
    e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  };
  // Serves data requests until the awaited message arrives (or 5 s pass).
  auto await = [&](const char *kind, XEvent &answer) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) {
          XSelectionRequestEvent &r = e.xselectionrequest;
          const std::string *bytes = r.target == uri ? &uriList : r.target == utf8 ? &text : nullptr;
          if (bytes) {
            ++run.dataRequests;
            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(bytes->data()), int(bytes->size()));
          }
          ws::replySelectionRequest(d, r, bytes ? r.property : None);
          XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom(kind)) {
          answer = e;
          return true;
        }
      }
      pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, 10);
    }
    return false;
  };
  if (target) {
    send("XdndEnter", 5L << 24, long(uri), long(utf8), 0);
    auto now = [] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    double sent = now();
    send("XdndPosition", 0, long(x) << 16 | y, CurrentTime, long(atom("XdndActionCopy")));
    XEvent status;
    if (await("XdndStatus", status)) {
      run.statusMs = now() - sent;
      run.statusSeen = true;
      run.accepted = status.xclient.data.l[1] & 1;
    }
    if (!dieMidDrag) {
      sent = now();
      send("XdndDrop", 0, CurrentTime, 0, 0);
      XEvent finished;
      if (await("XdndFinished", finished)) {
        run.finishedMs = now() - sent;
        run.finished = true;
        run.finishedAccepted = finished.xclient.data.l[1] & 1;
      }
    }
  }
  XCloseDisplay(d);  // when dying mid-drag: gone without a leave or a drop
  return run;
}

}  // namespace kovtest
