/*
 * Offers and reads text through the X selections, with one hidden window acting as owner and as
 * requestor. The offering side answers SelectionRequest events from the stored text and sends
 * large texts in chunks, moved on by the requestor's property deletions. The reading side asks for
 * a conversion and waits in waitFor, which keeps serving other clients in the meantime. The public
 * functions that talk to the server call ready() first, since it makes the window and the atoms.
 * Events reach the service through handleSelectionEvent, which returns true for those it has used.
 */
#include "wsselection.h"

#include "wsstate.h"
#include "wsxselection.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace ws {

namespace {

const size_t kMaxReadBytes = 64u << 20;          // larger texts are refused
const double kTransferIdleMilliseconds = 5000;   // an INCR requestor silent this long is dropped

struct Atoms {
  Atom clipboard = 0, targets = 0, timestamp = 0, utf8 = 0, incr = 0, property = 0,
       manager = 0, saveTargets = 0;
};

// One INCR transfer to a requestor: the next chunk goes when it deletes the
// property.
struct Transfer {
  // The transfer has its own copy of the data, so it can finish after the selection's text was
  // replaced or lost.
  Window requestor = 0;
  Atom property = 0, type = 0;
  std::string data;
  size_t offset = 0;
  bool finished = false;  // the closing zero-length chunk was written
  double due = 0;         // dropped when nothing happened until then
};

struct Service {
  Window window = 0;  // ours: owner and requestor of every transfer
  Atoms atoms;
  // The arrays are indexed by indexOf: 0 is the clipboard, 1 the primary selection. The text is
  // UTF-8, and acquired holds the server time of taking ownership, or CurrentTime when that was
  // not learnt.
  std::string text[2];
  bool owned[2] = {false, false};
  Time acquired[2] = {0, 0};
  std::vector<Transfer> transfers;
  size_t chunk = 0;
};

Service &service() {
  static Service s;
  return s;
}

int indexOf(Selection selection) { return selection == Selection::Clipboard ? 0 : 1; }

Atom atomOf(Selection selection) {
  return selection == Selection::Clipboard ? service().atoms.clipboard : XA_PRIMARY;
}

// Makes the service's window and atoms on first use; false without display.
bool ready() {
  State &st = state();
  Service &s = service();
  if (!st.display) return false;
  // A window made earlier means that the atoms and the chunk size are set as well.
  if (s.window) return true;
  Display *d = st.display;
  XSetWindowAttributes attributes = {};
  attributes.event_mask = PropertyChangeMask;
  // The window is not mapped and serves as an address for events and properties.
  // PropertyChangeMask is needed for serverTime and for incoming INCR chunks.
  s.window = XCreateWindow(d, RootWindow(d, st.screen), -10, -10, 1, 1, 0, 0, InputOnly,
                           CopyFromParent, CWEventMask, &attributes);
  Atoms &a = s.atoms;
  a.clipboard = XInternAtom(d, "CLIPBOARD", False);
  a.targets = XInternAtom(d, "TARGETS", False);
  a.timestamp = XInternAtom(d, "TIMESTAMP", False);
  a.utf8 = XInternAtom(d, "UTF8_STRING", False);
  a.incr = XInternAtom(d, "INCR", False);
  a.property = XInternAtom(d, "KOV_SELECTION", False);
  a.manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
  a.saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
  long maxRequest = XExtendedMaxRequestSize(d);
  // Zero means that the server has no extended requests. Both limits count units of four bytes,
  // hence the factor below: 65535 units give 261116 bytes.
  if (maxRequest <= 0) maxRequest = XMaxRequestSize(d);
  // Room for the request's header; at most 256 kB a chunk.
  s.chunk = size_t(std::clamp(maxRequest * 4 - 1024, 4096L, 256L * 1024));
  return true;
}

// Latin-1 holds code points up to 0xFF; others become a question mark, as do stray continuation
// bytes and a sequence cut off at the end. C3 A9 gives E9, while E2 82 AC gives one question mark.
std::string latin1FromUtf8(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    size_t length = 1;
    if (c >= 0xF0) code = c & 0x07, length = 4;
    else if (c >= 0xE0) code = c & 0x0F, length = 3;
    else if (c >= 0xC0) code = c & 0x1F, length = 2;
    else if (c >= 0x80) code = '?';
    for (size_t k = 1; k < length; ++k)
      code = i + k < utf8.size() ? (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F) : '?';
    out += code <= 0xFF ? char(code) : '?';
    i += length;
  }
  return out;
}

// Latin-1 bytes equal their code points, so two UTF-8 bytes are enough for the upper half: E9
// becomes C3 A9.
std::string utf8FromLatin1(const std::string &latin1) {
  std::string out;
  for (char ch : latin1) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A timestamp of the server, taken from a property change on our window.
Time serverTime() {
  State &st = state();
  Service &s = service();
  // Appending nothing leaves the property's value alone but still produces a PropertyNotify, which
  // carries the server's time.
  XChangeProperty(st.display, s.window, s.atoms.timestamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XEvent event;
  double due = nowMilliseconds() + 200;
  while (nowMilliseconds() < due) {
    if (XCheckTypedWindowEvent(st.display, s.window, PropertyNotify, &event) &&
        event.xproperty.atom == s.atoms.timestamp)
      return event.xproperty.time;
    pollfd fd = {ConnectionNumber(st.display), POLLIN, 0};
    XFlush(st.display);
    poll(&fd, 1, 10);
  }
  // No answer within 200 milliseconds; callers have to cope with CurrentTime.
  return CurrentTime;
}

void notify(const XSelectionRequestEvent &request, Atom property) {
  replySelectionRequest(request.display, request, property);
}

void serveRequest(const XSelectionRequestEvent &request) {
  Display *d = state().display;
  Service &s = service();
  const Atoms &a = s.atoms;
  int which = request.selection == a.clipboard ? 0 : request.selection == XA_PRIMARY ? 1 : -1;
  // Old requestors send no property; ICCCM then has the owner use the target's name for it.
  Atom property = request.property != None ? request.property : request.target;
  // A request dated before the ownership was meant for the previous owner and is refused: taken at
  // 5000, a request of 4900 fails. An unknown time on either side lets the request pass.
  bool current = which >= 0 && s.owned[which] &&
                 (request.time == CurrentTime || s.acquired[which] == CurrentTime ||
                  request.time >= s.acquired[which]);
  if (!current) {
    notify(request, None);
    return;
  }
  if (request.target == a.targets) {
    Atom targets[] = {a.targets, a.timestamp, a.utf8, XA_STRING};
    XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(targets), 4);
  } else if (request.target == a.timestamp) {
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits; an int32_t
    // would be misread there.
    long time = long(s.acquired[which]);
    XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&time), 1);
  } else if (request.target == a.utf8 || request.target == XA_STRING) {
    Atom type = request.target;
    std::string data = type == a.utf8 ? s.text[which] : latin1FromUtf8(s.text[which]);
    if (data.size() <= s.chunk) {
      XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
    } else {
      // INCR: announce the size; the chunks follow as the requestor deletes
      // the property. Watching the requestor tells when it goes away.
      Transfer t;
      t.requestor = request.requestor;
      t.property = property;
      t.type = type;
      t.data = std::move(data);
      t.due = nowMilliseconds() + kTransferIdleMilliseconds;
      // Selected before the announcement is written and the requestor notified, so its first
      // deletion cannot be missed.
      XSelectInput(d, t.requestor, PropertyChangeMask | StructureNotifyMask);
      long size = long(t.data.size());
      XChangeProperty(d, request.requestor, property, a.incr, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&size), 1);
      s.transfers.push_back(std::move(t));
    }
  } else {
    notify(request, None);  // a target we do not offer
    return;
  }
  // Sent last, since the requestor reads the property as soon as this arrives.
  notify(request, property);
}

void dropTransfer(size_t index) {
  Service &s = service();
  Window requestor = s.transfers[index].requestor;
  s.transfers.erase(s.transfers.begin() + long(index));
  // Several transfers may go to one window, and the event mask is per window, so it is cleared
  // after the last of them.
  bool more = std::any_of(s.transfers.begin(), s.transfers.end(),
                          [&](const Transfer &t) { return t.requestor == requestor; });
  if (!more) XSelectInput(state().display, requestor, NoEventMask);
}

void dropStaleTransfers() {
  Service &s = service();
  double now = nowMilliseconds();
  // Goes backwards because dropTransfer erases the entry, which shifts those behind it.
  for (size_t i = s.transfers.size(); i-- > 0;)
    if (s.transfers[i].due < now) dropTransfer(i);
}

// The requestor deleted the property: the next chunk, or the closing empty one.
void continueTransfer(size_t index) {
  Display *d = state().display;
  Service &s = service();
  Transfer &t = s.transfers[index];
  if (t.finished) {
    dropTransfer(index);
    return;
  }
  // With 600000 bytes and chunks of 262144, the deletions bring 262144, 262144, 75712 and then 0
  // bytes; the empty one tells the requestor that the text is complete.
  size_t length = std::min(s.chunk, t.data.size() - t.offset);
  XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(t.data.data() + t.offset), int(length));
  t.offset += length;
  t.finished = length == 0;
  // Progress renews the deadline, so a slow requestor that keeps reading is not dropped.
  t.due = nowMilliseconds() + kTransferIdleMilliseconds;
  // dropTransfer erases the element that t refers to, so t must not be used after it.
  if (t.finished) dropTransfer(index);
}

bool isTransferEvent(const XEvent &event) {
  for (const Transfer &t : service().transfers)
    if (event.xany.window == t.requestor) return true;
  return false;
}

// Events of the service's window and of the requestors of INCR transfers.
bool isServiceEvent(const XEvent &event) {
  Service &s = service();
  if (!s.window) return false;
  switch (event.type) {
  case SelectionRequest: return event.xselectionrequest.owner == s.window;
  case SelectionClear: return event.xselectionclear.window == s.window;
  case SelectionNotify: return event.xselection.requestor == s.window;
  case PropertyNotify:
  case DestroyNotify:
    return event.xany.window == s.window || isTransferEvent(event);
  default: return false;
  }
}

// Xlib calls this while searching its queue, so neither it nor isServiceEvent may call Xlib
// functions.
Bool matchServiceEvent(Display *, XEvent *event, XPointer) { return isServiceEvent(*event) ? True : False; }

// Waits for the next event of the service until `due` (ms), handling those
// that are not the one waited for; other events stay queued.
bool waitFor(double due, const std::function<bool(XEvent &)> &wanted) {
  Display *d = state().display;
  for (;;) {
    XEvent event;
    while (XCheckIfEvent(d, &event, matchServiceEvent, nullptr)) {
      // The wanted event ends the wait without going through handleSelectionEvent. Other service
      // events are handled there, so requests from other clients get answers while this one
      // blocks.
      if (wanted(event)) return true;
      handleSelectionEvent(event);
    }
    double left = due - nowMilliseconds();
    if (left <= 0) return false;
    // Requests still in the output buffer must leave before the poll, or the reply waited for may
    // not come.
    XFlush(d);
    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    // Sleeps from 1 to 50 milliseconds, so the deadline is checked again even when nothing
    // arrives.
    poll(&fd, 1, std::max(1, std::min(50, int(left))));
    XEventsQueued(d, QueuedAfterReading);
  }
}

// Reads and deletes our property; false when it cannot be read.
bool takeProperty(Atom &type, std::string &data) {
  Service &s = service();
  return takeSelectionProperty(state().display, s.window, s.atoms.property, type, data, kMaxReadBytes);
}

// Go by the result and not by out: when an INCR transfer breaks off, out keeps the chunks received
// so far.
bool convert(Atom selection, Atom target, std::string &out, int timeoutMs) {
  Display *d = state().display;
  Service &s = service();
  // Removes leftovers of an earlier conversion, so that what is read below belongs to this one.
  XDeleteProperty(d, s.window, s.atoms.property);
  XConvertSelection(d, selection, target, s.atoms.property, s.window, CurrentTime);
  XEvent reply;
  bool answered = waitFor(nowMilliseconds() + timeoutMs, [&](XEvent &e) {
    if (e.type != SelectionNotify || e.xselection.selection != selection) return false;
    reply = e;
    return true;
  });
  if (!answered || reply.xselection.property == None) return false;
  Atom type = None;
  std::string data;
  // Reading also deletes the property. For an INCR answer that deletion is the signal to the owner
  // to send the first chunk.
  if (!takeProperty(type, data)) return false;
  if (type != s.atoms.incr) {
    if (type != target) return false;
    out = std::move(data);
    return true;
  }
  // INCR: each new value of the property is a chunk; an empty one ends it.
  out.clear();
  for (;;) {
    // The announcement was written before the SelectionNotify, so the wait above has already used
    // up its PropertyNotify. The timeout starts afresh for each chunk, and a long transfer may
    // take longer than timeoutMs in total.
    bool chunk = waitFor(nowMilliseconds() + timeoutMs, [&](XEvent &e) {
      return e.type == PropertyNotify && e.xproperty.window == s.window &&
             e.xproperty.atom == s.atoms.property && e.xproperty.state == PropertyNewValue;
    });
    if (!chunk || !takeProperty(type, data)) return false;
    if (data.empty()) return true;
    if (out.size() + data.size() > kMaxReadBytes) {
      XDeleteProperty(d, s.window, s.atoms.property);
      return false;
    }
    out += data;
  }
}

}  // namespace

// The reply repeats the request's selection, target and time so that the requestor can match it. A
// property of None means refusal.
void replySelectionRequest(Display *d, const XSelectionRequestEvent &request, Atom property) {
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = property;
  reply.xselection.time = request.time;
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
}

bool takeSelectionProperty(Display *d, Window w, Atom property, Atom &type, std::string &data,
                           size_t maxBytes) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *bytes = nullptr;
  // The length is in units of four bytes. The server deletes the property on this read only if
  // nothing remains after it, which is why the case of a too large value deletes it separately
  // below.
  if (XGetWindowProperty(d, w, property, 0, long(maxBytes / 4), True, AnyPropertyType, &type, &format,
                         &count, &after, &bytes) != Success)
    return false;
  bool ok = after == 0;  // larger than accepted
  if (bytes && ok) {
    // Format 32 items arrive as longs, so three atoms take 24 bytes where a long has 8. Formats 8
    // and 16 take 1 and 2 bytes an item.
    size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
    data.assign(reinterpret_cast<char *>(bytes), count * unit);
  }
  if (bytes) XFree(bytes);
  if (!ok) XDeleteProperty(d, w, property);
  return ok;
}

bool setSelectionText(Selection selection, const std::string &utf8) {
  if (!ready()) return false;
  Display *d = state().display;
  Service &s = service();
  int i = indexOf(selection);
  Time time = serverTime();
  XSetSelectionOwner(d, atomOf(selection), s.window, time);
  // The server ignores a claim older than the last change of owner and reports no error, so the
  // result has to be asked for. The text is stored after this check.
  if (XGetSelectionOwner(d, atomOf(selection)) != s.window) {
    s.owned[i] = false;
    return false;
  }
  s.text[i] = utf8;
  s.owned[i] = true;
  s.acquired[i] = time;
  return true;
}

void clearSelection(Selection selection) {
  if (!ready()) return;
  Service &s = service();
  int i = indexOf(selection);
  if (!s.owned[i]) return;
  s.owned[i] = false;
  s.text[i].clear();
  Display *d = state().display;
  // If another client has taken the selection and its SelectionClear is still on the way, its
  // ownership must be left alone.
  if (XGetSelectionOwner(d, atomOf(selection)) == s.window)
    XSetSelectionOwner(d, atomOf(selection), None, s.acquired[i]);
}

bool ownsSelection(Selection selection) { return service().owned[indexOf(selection)]; }

bool readSelectionText(Selection selection, std::string &utf8, int timeoutMs) {
  if (!ready()) return false;
  Service &s = service();
  int i = indexOf(selection);
  // Our own text is copied directly, without a conversion through the server.
  if (s.owned[i]) {
    utf8 = s.text[i];
    return true;
  }
  Display *d = state().display;
  Atom atom = atomOf(selection);
  // Without an owner there is nobody to wait for.
  if (XGetSelectionOwner(d, atom) == None) return false;
  if (convert(atom, s.atoms.utf8, utf8, timeoutMs)) return true;
  // Second attempt for owners that offer Latin-1 text alone. If neither conversion is answered,
  // the call takes about twice timeoutMs.
  std::string latin1;
  if (!convert(atom, XA_STRING, latin1, timeoutMs)) return false;
  utf8 = utf8FromLatin1(latin1);
  return true;
}

bool readSelectionBytes(unsigned long selection, unsigned long target, std::string &bytes,
                        int timeoutMs) {
  // Unlike readSelectionText, this sends a conversion even when the selection is ours; waitFor
  // then answers our own request.
  if (!ready() || XGetSelectionOwner(state().display, Atom(selection)) == None) return false;
  return convert(Atom(selection), Atom(target), bytes, timeoutMs);
}

bool handOverClipboard(int timeoutMs) {
  if (!ready()) return false;
  Service &s = service();
  Display *d = state().display;
  if (!s.owned[0] || XGetSelectionOwner(d, s.atoms.manager) == None) return false;
  Atom saved[] = {s.atoms.utf8, XA_STRING};
  // The property lists the targets to save and must be in place before the conversion is
  // requested, as the manager reads it from there.
  XChangeProperty(d, s.window, s.atoms.property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char *>(saved), 2);
  XConvertSelection(d, s.atoms.manager, s.atoms.saveTargets, s.atoms.property, s.window, CurrentTime);
  XEvent reply;
  // While this waits, the manager asks for the text like any other requestor and waitFor serves
  // it, long texts included. The service has to stay owner until the manager's closing
  // SelectionNotify.
  bool answered = waitFor(nowMilliseconds() + timeoutMs, [&](XEvent &e) {
    if (e.type != SelectionNotify || e.xselection.selection != s.atoms.manager) return false;
    reply = e;
    return true;
  });
  return answered && reply.xselection.property != None;
}

bool handleSelectionEvent(XEvent &event) {
  if (!isServiceEvent(event)) return false;
  Service &s = service();
  switch (event.type) {
  case SelectionRequest:
    dropStaleTransfers();
    serveRequest(event.xselectionrequest);
    break;
  case SelectionClear: {
    int i = event.xselectionclear.selection == s.atoms.clipboard ? 0
            : event.xselectionclear.selection == XA_PRIMARY     ? 1
                                                                : -1;
    // Another client owns the selection now. INCR transfers already under way go on from their own
    // copies.
    if (i >= 0) {
      s.owned[i] = false;
      s.text[i].clear();
    }
    break;
  }
  case PropertyNotify:
    // Our own chunk writes raise PropertyNotify too, with the state PropertyNewValue; reacting to
    // those would send chunks before the last was read.
    if (event.xproperty.state == PropertyDelete)
      for (size_t i = 0; i < s.transfers.size(); ++i)
        if (s.transfers[i].requestor == event.xproperty.window &&
            s.transfers[i].property == event.xproperty.atom) {
          continueTransfer(i);
          // continueTransfer may have erased the entry, so the index must not be used further.
          break;
        }
    dropStaleTransfers();
    break;
  case DestroyNotify:
    // A requestor that is gone will not delete its properties any more, so its transfers end here.
    for (size_t i = s.transfers.size(); i-- > 0;)
      if (s.transfers[i].requestor == event.xdestroywindow.window) dropTransfer(i);
    break;
  default:
    break;
  }
  return true;
}

}  // namespace ws
