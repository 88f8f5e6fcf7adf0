#pragma once
// Another X client for selection tests: its own connection, so it talks to
// the program under test only through the X server, as a second program
// would. Reads selections (following INCR), serves one, or plays a
// clipboard manager. Each instance belongs to one thread. Replies and
// property reads go through the window-system layer's X steps.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "wsxselection.h"

namespace kovtest {

class SelectionClient {
public:
  SelectionClient() {
    d = XOpenDisplay(nullptr);
    if (!d) return;
    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                      CWEventMask, &attributes);
    property = atom("TEST_PROPERTY");
  }
  ~SelectionClient() {
    if (d) XCloseDisplay(d);
  }
  SelectionClient(const SelectionClient &) = delete;
  SelectionClient &operator=(const SelectionClient &) = delete;

  Atom atom(const char *name) { return XInternAtom(d, name, False); }

  // The next event matching `type` for our window, within the timeout.
  bool next(int type, XEvent &event, int timeoutMs) {
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (XPending(d)) {
        XNextEvent(d, &event);
        if (event.type == type) return true;
      }
      if (std::chrono::steady_clock::now() > due) return false;
      pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, 10);
    }
  }

  std::string takeProperty(Atom &type) {
    std::string data;
    ws::takeSelectionProperty(d, w, property, type, data, size_t(64) << 20);
    return data;
  }

  // Converts the selection to a target. False when refused or unanswered;
  // `type` is the reply's type (INCR transfers are followed unless
  // stopAfterIncr, which leaves the transfer hanging).
  bool request(Atom selection, Atom target, std::string &data, Atom &type, int timeoutMs = 3000,
               bool stopAfterIncr = false) {
    XConvertSelection(d, selection, target, property, w, CurrentTime);
    XFlush(d);
    XEvent event;
    if (!next(SelectionNotify, event, timeoutMs) || event.xselection.property == None) return false;
    data = takeProperty(type);
    if (type != atom("INCR")) return true;
    if (stopAfterIncr) return true;
    data.clear();
    for (;;) {
      if (!next(PropertyNotify, event, timeoutMs)) return false;
      if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue) continue;
      std::string chunk = takeProperty(type);
      if (chunk.empty()) return true;
      data += chunk;
    }
  }

  std::vector<Atom> targets(Atom selection) {
    std::string data;
    Atom type = None;
    std::vector<Atom> list;
    if (!request(selection, atom("TARGETS"), data, type)) return list;
    for (size_t i = 0; i + sizeof(long) <= data.size(); i += sizeof(long))
      list.push_back(Atom(*reinterpret_cast<const long *>(data.data() + i)));
    return list;
  }

  // Owns the selection and serves `text` as UTF8_STRING (in INCR chunks of
  // `chunk` bytes when chunk > 0) until stop is set; never answers when
  // silent is set.
  void serve(Atom selection, const std::string &text, std::atomic<bool> &stop, std::atomic<bool> &owning,
             size_t chunk = 0, bool silent = false) {
    XSetSelectionOwner(d, selection, w, CurrentTime);
    XSync(d, False);  // the server has the owner before anyone is told
    owning = true;
    Atom utf8 = atom("UTF8_STRING"), incr = atom("INCR");
    Window incrRequestor = 0;
    Atom incrProperty = None;
    size_t offset = 0;
    while (!stop) {
      if (!XPending(d)) {
        pollfd fd = {ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 10);
        continue;
      }
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == SelectionRequest && !silent) {
        XSelectionRequestEvent &r = event.xselectionrequest;
        Atom answer = None;
        if (r.target == utf8) {
          if (chunk == 0) {
            XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(text.data()), int(text.size()));
          } else {
            long size = long(text.size());
            XSelectInput(d, r.requestor, PropertyChangeMask);
            XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&size), 1);
            incrRequestor = r.requestor, incrProperty = r.property, offset = 0;
          }
          answer = r.property;
        }
        ws::replySelectionRequest(d, r, answer);
        XFlush(d);
      } else if (event.type == PropertyNotify && incrRequestor &&
                 event.xproperty.window == incrRequestor && event.xproperty.atom == incrProperty &&
                 event.xproperty.state == PropertyDelete) {
        // INCR: the next chunk whenever the requestor deleted the property.
        size_t length = std::min(chunk, text.size() - offset);
        XChangeProperty(d, incrRequestor, incrProperty, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(text.data() + offset), int(length));
        XFlush(d);
        offset += length;
        if (length == 0) incrRequestor = 0;
      }
    }
  }

  // Plays a clipboard manager: on SAVE_TARGETS, reads CLIPBOARD as
  // UTF8_STRING into `saved` and answers. Until stop is set.
  void manage(std::string &saved, std::atomic<bool> &stop, std::atomic<bool> &owning) {
    Atom manager = atom("CLIPBOARD_MANAGER");
    XSetSelectionOwner(d, manager, w, CurrentTime);
    XSync(d, False);
    owning = true;
    while (!stop) {
      XEvent event;
      if (!next(SelectionRequest, event, 20)) continue;
      XSelectionRequestEvent r = event.xselectionrequest;
      Atom type = None;
      bool copied =
          r.target == atom("SAVE_TARGETS") && request(atom("CLIPBOARD"), atom("UTF8_STRING"), saved, type);
      ws::replySelectionRequest(d, r, copied ? r.property : None);
      XFlush(d);
    }
  }

  Display *d = nullptr;
  Window w = 0;
  Atom property = None;
};

}  // namespace kovtest
