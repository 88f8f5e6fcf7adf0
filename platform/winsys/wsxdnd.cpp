// Drops from other programs (XDND version 5). The deepest of our windows
// under the pointer is the target; the data ("text/uri-list" for files,
// UTF8_STRING for text) is read from XdndSelection through the selection
// service, with a bounded wait at the first position and again at the drop,
// so a source that never answers cannot hang the program. A source that dies
// mid-drag leaves the state until the next enter, which starts afresh. Every
// position and drop is answered, also while a box of ours is up.
#include "wsexternal.h"

#include "wsdrop.h"
#include "wsselection.h"
#include "wsstate.h"

#include <X11/Xatom.h>

#include <cstring>
#include <utility>

namespace ws {

namespace {

const long kXdndVersion = 5;

struct Atoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy,
      uriList, utf8, textUtf8, tabletMessage;
};

Atoms &atoms() {
  static Atoms a = [] {
    Display *d = state().display;
    Atoms n;
    n.aware = XInternAtom(d, "XdndAware", False);
    n.enter = XInternAtom(d, "XdndEnter", False);
    n.position = XInternAtom(d, "XdndPosition", False);
    n.status = XInternAtom(d, "XdndStatus", False);
    n.leave = XInternAtom(d, "XdndLeave", False);
    n.drop = XInternAtom(d, "XdndDrop", False);
    n.finished = XInternAtom(d, "XdndFinished", False);
    n.selection = XInternAtom(d, "XdndSelection", False);
    n.typeList = XInternAtom(d, "XdndTypeList", False);
    n.actionCopy = XInternAtom(d, "XdndActionCopy", False);
    n.uriList = XInternAtom(d, "text/uri-list", False);
    n.utf8 = XInternAtom(d, "UTF8_STRING", False);
    n.textUtf8 = XInternAtom(d, "text/plain;charset=utf-8", False);
    n.tabletMessage = XInternAtom(d, "_KOV_TABLET_MESSAGE", False);
    return n;
  }();
  return a;
}

struct Drag {
  Window source = 0;
  WinId topLevel = 0;
  std::vector<Atom> types;
  bool dataRead = false;
  DropData data;
  WinId target = 0;
  bool accepted = false;
  int rootX = 0, rootY = 0;
};

Drag &drag() {
  static Drag d;
  return d;
}

bool offers(const Drag &g, Atom type) {
  for (Atom t : g.types)
    if (t == type) return true;
  return false;
}

// Files first, then text.
void readData(Drag &g) {
  Atoms &a = atoms();
  g.data = DropData();
  g.dataRead = true;
  const int wait = int(kDropDataWaitMilliseconds);
  std::string bytes;
  if (offers(g, a.uriList) && readSelectionBytes(a.selection, a.uriList, bytes, wait) &&
      bytes.size() <= kMaxDropBytes) {
    g.data.files = decodeUriList(bytes, localHostName());
    g.data.hasFiles = !g.data.files.empty();
  }
  if (g.data.hasFiles) return;
  for (Atom type : {a.utf8, a.textUtf8})
    if (offers(g, type) && readSelectionBytes(a.selection, type, bytes, wait) &&
        bytes.size() <= kMaxDropBytes) {
      size_t zero = bytes.find('\0');
      if (zero != std::string::npos) bytes.resize(zero);
      g.data.text = bytes;
      g.data.hasText = true;
      return;
    }
}

intptr_t sendDrop(const Drag &g, WinId window, unsigned kind) {
  if (!isWindow(window)) return 0;
  Message m;
  m.window = window;
  m.kind = kind;
  m.object = const_cast<DropData *>(&g.data);
  m.screenX = g.rootX, m.screenY = g.rootY;
  Rect r = getScreenRect(window);
  m.x = g.rootX - r.left, m.y = g.rootY - r.top;
  return dispatchMessage(m);
}

// An XdndStatus (or with finished an XdndFinished) from our top-level to
// the source.
void reply(Window source, WinId topLevel, Atom type, bool accepted, bool finished) {
  Display *d = state().display;
  WindowData *top = findWindow(topLevel);
  if (!source || !top) return;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = source;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(top->xid);
  if (finished) {
    e.xclient.data.l[1] = accepted ? 1 : 0;
    e.xclient.data.l[2] = accepted ? long(atoms().actionCopy) : None;
  } else {
    e.xclient.data.l[1] = (accepted ? 1 : 0) | 2;  // and more positions, please
    e.xclient.data.l[4] = accepted ? long(atoms().actionCopy) : None;
  }
  XSendEvent(d, source, False, NoEventMask, &e);
  XFlush(d);
}

// The drop whose target is handling it: when the target waits for the user
// (a box, a nested loop), the source gets its answer as the loop starts.
struct Unfinished {
  Window source = 0;
  WinId topLevel = 0;
  bool taken = false;  // the target accepted the drag and the data came
  bool answered = false;
};
Unfinished *g_unfinished = nullptr;

void leaveTarget() {
  Drag &g = drag();
  if (g.target) sendDrop(g, g.target, MsgDragLeave);
  g.target = 0;
  g.accepted = false;
}

void onEnter(const XClientMessageEvent &e, WinId window) {
  Drag &g = drag();
  Atoms &a = atoms();
  leaveTarget();
  g = Drag();
  long version = (e.data.l[1] >> 24) & 0xFF;
  if (version < 3) return;
  g.source = Window(e.data.l[0]);
  g.topLevel = getTopLevel(window);
  if (e.data.l[1] & 1) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(state().display, g.source, a.typeList, 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success && data && format == 32) {
      Atom *list = reinterpret_cast<Atom *>(data);
      g.types.assign(list, list + count);
    }
    if (data) XFree(data);
  } else {
    for (int i = 2; i < 5; ++i)
      if (e.data.l[i]) g.types.push_back(Atom(e.data.l[i]));
  }
}

// Every position is answered, also one of a drag we do not follow (its
// enter was refused or never came): with a refusal.
void onPosition(const XClientMessageEvent &e, WinId window) {
  Drag &g = drag();
  Window source = Window(e.data.l[0]);
  if (!g.source || source != g.source) {
    reply(source, getTopLevel(window), atoms().status, false, false);
    return;
  }
  WinId topLevel = g.topLevel;
  g.rootX = int((e.data.l[2] >> 16) & 0xFFFF);
  g.rootY = int(e.data.l[2] & 0xFFFF);
  if (!g.dataRead) readData(g);
  WinId under = windowFromPoint(g.rootX, g.rootY);
  if (getTopLevel(under) != g.topLevel) under = 0;
  bool accepted = false;
  if (under != g.target) {
    leaveTarget();
    g.target = under;
    accepted = under && sendDrop(g, under, MsgDragEnter) != 0;
  } else if (under) {
    accepted = sendDrop(g, under, MsgDragOver) != 0;
  }
  // The target's answer belongs to this drag even when another began meanwhile.
  if (g.source == source) g.accepted = accepted;
  reply(source, topLevel, atoms().status, accepted, false);
}

void onLeave(const XClientMessageEvent &e) {
  Drag &g = drag();
  if (!g.source || Window(e.data.l[0]) != g.source) return;
  leaveTarget();
  g = Drag();
}

// The drop leaves the drag state before its target sees it, so that a drag
// beginning while the target works starts afresh and keeps its own state.
void onDrop(const XClientMessageEvent &e, WinId window) {
  Drag &g = drag();
  Window source = Window(e.data.l[0]);
  if (!g.source || source != g.source) {
    reply(source, getTopLevel(window), atoms().finished, false, true);
    return;
  }
  Drag done = std::move(g);
  g = Drag();
  readData(done);
  WinId target = done.target ? done.target : windowFromPoint(done.rootX, done.rootY);
  bool hasData = done.data.hasFiles || done.data.hasText;
  Unfinished unfinished{done.source, done.topLevel, target && hasData && done.accepted};
  Unfinished *outer = std::exchange(g_unfinished, &unfinished);
  bool accepted = target && hasData && sendDrop(done, target, MsgDragDrop) != 0;
  g_unfinished = outer;
  if (!unfinished.answered) reply(done.source, done.topLevel, atoms().finished, accepted, true);
}

}  // namespace

void answerDropInProgress() {
  Unfinished *u = g_unfinished;
  if (!u || u->answered) return;
  u->answered = true;
  reply(u->source, u->topLevel, atoms().finished, u->taken, true);
}

void refuseDropInProgress() {
  if (g_unfinished && !g_unfinished->answered) g_unfinished->taken = false;
}

void makeDropTarget(Window xid) {
  long version = kXdndVersion;
  XChangeProperty(state().display, xid, atoms().aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char *>(&version), 1);
}

bool translateClientMessage(const XClientMessageEvent &e, WinId window) {
  Atoms &a = atoms();
  if (e.message_type == a.tabletMessage) {
    unsigned kind = unsigned(e.data.l[0]);
    if (kind < 0x7FF0 || kind > 0x7FFF) return true;
    Message m;
    m.window = window;
    m.kind = kind;
    m.wParam = uintptr_t(e.data.l[1]);
    m.lParam = intptr_t(e.data.l[2]);
    state().input.push_back(m);
    return true;
  }
  if (e.message_type == a.enter) onEnter(e, window);
  else if (e.message_type == a.position) onPosition(e, window);
  else if (e.message_type == a.leave) onLeave(e);
  else if (e.message_type == a.drop) onDrop(e, window);
  else return false;
  return true;
}

}  // namespace ws
