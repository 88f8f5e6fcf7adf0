/*
 * Implements the tablet function table over a list of contexts in memory, each with its own
 * bounded packet queue. The kovtablet functions feed it: they set the pressure axis and cursor
 * records, queue packets and send notices to the windows as X client messages. The extern "C"
 * functions serve the program: they answer queries, open and close contexts, and drain or peek at
 * the queues. A packet notice carries just a serial number and a handle, so the receiver fetches
 * the packet itself. One mutex guards the shared state; the helpers in the unnamed namespace
 * expect it to be held already where they touch that state.
 */
#include "kovtabletcore.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

// Handles are small numbers, so that they fit in the 32-bit fields of the X
// messages that carry them.
struct KovTabletContext {
  uint32_t id = 0;
  unsigned long window = 0;
  KTLogContext log = {};
  std::deque<KTPacket> queue;
  // Capacity in packets. When the queue is full, queuePacket leaves the new packet out and keeps
  // the older ones.
  int queueSize = 8;
  bool enabled = true;
};

namespace kovtablet {

namespace {

// The mutex is not recursive: code that holds it must use the helpers such as find, because
// calling a locking function such as firstContext would deadlock.
struct Library {
  std::mutex mutex;
  // Owned here: created in WTOpenA, deleted in WTClose. Kept in order of opening, so the front is
  // the oldest context still open.
  std::vector<KovTabletContext *> contexts;
  KTAxis pressure = {0, 1023, 0, 0};
  std::map<uint32_t, CursorInfo> cursors;
  uint32_t nextSerial = 1;
  // Starts at 1, so that the first handle is not null, which stands for failure.
  uint32_t nextId = 1;
  uint32_t lastCursor = 0;
  Display *display = nullptr;  // for sending messages
  Atom messageAtom = 0;
};

Library &library() {
  // Built on first use, so it is ready even for a call made while other static objects are still
  // being constructed.
  static Library l;
  return l;
}

// The handle is a number in a pointer's type, not an address. It must never be dereferenced, only
// looked up with find, which answers null for a closed or unknown one.
KTContext handleOf(const KovTabletContext *c) { return reinterpret_cast<KTContext>(uintptr_t(c->id)); }

// The context of a handle, or null.
KovTabletContext *find(Library &l, KTContext handle) {
  for (KovTabletContext *c : l.contexts)
    if (handleOf(c) == handle) return c;
  return nullptr;
}

// Called with the mutex held.
void send(Library &l, unsigned long window, uint32_t message, long first, long second) {
  // The connection is opened by the first message and then kept. If opening fails, this message is
  // dropped and the next one tries again.
  if (!l.display) {
    XInitThreads();
    l.display = XOpenDisplay(nullptr);
    if (!l.display) return;
    l.messageAtom = XInternAtom(l.display, "_KOV_TABLET_MESSAGE", False);
  }
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = l.messageAtom;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(message);
  e.xclient.data.l[1] = first;
  e.xclient.data.l[2] = second;
  // With an empty event mask the X server delivers the event to the client that created the
  // window.
  XSendEvent(l.display, window, False, NoEventMask, &e);
  // No event loop runs on this connection here, so without the flush the message could sit in the
  // output buffer.
  XFlush(l.display);
}

void sendToAll(Library &l, uint32_t message, long value) {
  for (KovTabletContext *c : l.contexts) {
    long context = long(c->id);
    // The two kinds differ in parameter order. Serial 7 for context 2 goes out as (7, 2) with
    // KT_PACKET, but value 1 for context 2 goes out as (2, 1) with KT_PROXIMITY.
    switch (message) {
    case KT_PACKET:
    case KT_CSRCHANGE:
      send(l, c->window, message, value, context);
      break;
    default:
      send(l, c->window, message, context, value);
      break;
    }
  }
}

}  // namespace

void setPressureAxis(int32_t min, int32_t max) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.pressure.min = min;
  l.pressure.max = max;
}

void setCursor(uint32_t cursor, const CursorInfo &info) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.cursors[cursor] = info;
}

uint32_t queuePacket(uint32_t cursor, int32_t x, int32_t y, uint32_t buttons, uint32_t pressure,
                     bool announceIt) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  KTPacket p = {};
  // One serial per call, shared by all contexts and used up even when no queue takes the packet.
  p.serial = l.nextSerial++;
  p.cursor = cursor;
  p.buttons = buttons;
  p.x = x, p.y = y;
  p.normalPressure = pressure;
  // Queued before any notice goes out, so a window that reacts at once can find the packet. With
  // the default size, a ninth unread packet is left out.
  for (KovTabletContext *c : l.contexts)
    if (c->enabled && int(c->queue.size()) < c->queueSize) c->queue.push_back(p);
  if (announceIt) {
    // The cursor change goes ahead of the packet and bears the same serial, so the receiver can
    // switch cursors before it handles the packet.
    if (cursor != l.lastCursor) sendToAll(l, KT_CSRCHANGE, long(p.serial));
    sendToAll(l, KT_PACKET, long(p.serial));
  }
  // Also set for packets that were not announced: after a silent packet of cursor 2, an announced
  // one of cursor 2 sends no KT_CSRCHANGE.
  l.lastCursor = cursor;
  return p.serial;
}

void announce(uint32_t message, long value) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  sendToAll(l, message, value);
}

void outputExtent(int32_t &width, int32_t &height) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  width = height = 0;
  if (l.contexts.empty()) return;
  // The oldest open context speaks for all; with none open both values stay 0.
  width = l.contexts.front()->log.outExtX;
  height = l.contexts.front()->log.outExtY;
}

bool hasContext() {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  return !l.contexts.empty();
}

KTContext firstContext() {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.contexts.empty() ? nullptr : handleOf(l.contexts.front());
}

}  // namespace kovtablet

using namespace kovtablet;

extern "C" {

// Answers the size of the item in bytes, or 0 for an unknown one. A null out asks for the size
// alone; otherwise the buffer must have room for the whole item.
uint32_t WTInfoA(uint32_t category, uint32_t index, void *out) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  if (category == KT_DEFSYSCTX) {
    if (index != 0) return 0;
    if (out) {
      KTLogContext c = {};
      std::strcpy(c.name, "Kov tablet");
      c.options = KT_CXO_SYSTEM;
      c.pktData = c.moveMask = KT_PK_STATUS | KT_PK_SERIAL_NUMBER | KT_PK_CURSOR | KT_PK_BUTTONS |
                               KT_PK_X | KT_PK_Y | KT_PK_NORMAL_PRESSURE;
      c.btnDnMask = c.btnUpMask = 0xFFFFFFFF;
      std::memcpy(out, &c, sizeof c);
    }
    return sizeof(KTLogContext);
  }
  if (category == KT_DEVICES && index == KT_DVC_NPRESSURE) {
    if (out) std::memcpy(out, &l.pressure, sizeof l.pressure);
    return sizeof(KTAxis);
  }
  // Categories 201 to 299 address the cursor records, so 202 reads the record set for cursor 2. A
  // cursor without a record answers 0.
  if (category > KT_CURSORS && category < KT_CURSORS + 100) {
    auto found = l.cursors.find(category - KT_CURSORS);
    if (found == l.cursors.end()) return 0;
    const CursorInfo &c = found->second;
    switch (index) {
    case KT_CSR_NPBUTTON:
      if (out) std::memcpy(out, &c.pressureButton, 1);
      return 1;
    case KT_CSR_BUTTONMAP:
      if (out) std::memcpy(out, c.buttonMap, 32);
      return 32;
    case KT_CSR_NPBTNMARKS: {
      uint32_t marks[2] = {c.releaseMark, c.pressMark};
      if (out) std::memcpy(out, marks, sizeof marks);
      return sizeof marks;
    }
    default:
      return 0;
    }
  }
  return 0;
}

KTContext WTOpenA(unsigned long window, KTLogContext *log, int enable) {
  if (!window || !log) return nullptr;
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  auto *c = new KovTabletContext;
  c->id = l.nextId++;
  c->window = window;
  // The settings are copied, so later changes to the caller's structure have no effect until
  // WTSetA is called.
  c->log = *log;
  c->enabled = enable != 0;
  l.contexts.push_back(c);
  return handleOf(c);
}

int WTClose(KTContext handle) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  KovTabletContext *context = find(l, handle);
  if (!context) return 0;
  // Taken off the list before it is deleted, so no later notice or lookup meets a dead context.
  // Unread packets go with it.
  l.contexts.erase(std::find(l.contexts.begin(), l.contexts.end(), context));
  delete context;
  return 1;
}

int WTPacketsGet(KTContext handle, int max, void *packets) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  KovTabletContext *context = find(l, handle);
  if (!context || max <= 0) return 0;
  int n = std::min(max, int(context->queue.size()));
  auto *out = static_cast<KTPacket *>(packets);
  // Packets leave the queue oldest first, even when packets is null, which simply discards them.
  // With five queued and max 3, three are removed and two remain.
  for (int i = 0; i < n; ++i) {
    if (out) out[i] = context->queue.front();
    context->queue.pop_front();
  }
  return n;
}

int WTOverlap(KTContext handle, int toTop) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  KovTabletContext *context = find(l, handle);
  if (!context) return 0;
  if (toTop)
    context->log.status |= KT_CXS_ONTOP;
  else
    context->log.status &= ~uint32_t(KT_CXS_ONTOP);
  return 1;
}

int WTSetA(KTContext handle, KTLogContext *log) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  KovTabletContext *context = find(l, handle);
  if (!context || !log) return 0;
  // The status belongs to the library: the caller's value is ignored, so the on-top bit set by
  // WTOverlap survives. Window, handle and queue are not touched either.
  uint32_t status = context->log.status;
  context->log = *log;
  context->log.status = status;
  return 1;
}

// Copies packets whose serial lies from begin to end, both included, and leaves the queue as it
// is. With serials 3 to 8 queued, begin 4, end 6 and max 2 give packets 4 and 5. The result only
// says whether any was found; the number goes to count.
int WTDataPeek(KTContext handle, uint32_t begin, uint32_t end, int max, void *packets, int *count) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  // Cleared first, so that a call that fails also leaves a count of 0.
  if (count) *count = 0;
  KovTabletContext *context = find(l, handle);
  if (!context || max <= 0) return 0;
  auto *out = static_cast<KTPacket *>(packets);
  int n = 0;
  for (const KTPacket &p : context->queue) {
    if (p.serial < begin || p.serial > end) continue;
    if (n == max) break;
    if (out) out[n] = p;
    ++n;
  }
  if (count) *count = n;
  return n > 0;
}

int WTQueueSizeGet(KTContext handle) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  KovTabletContext *context = find(l, handle);
  // 0 can mean an unknown handle or a queue set to size 0.
  return context ? context->queueSize : 0;
}

int WTQueueSizeSet(KTContext handle, int size) {
  Library &l = library();
  std::lock_guard<std::mutex> lock(l.mutex);
  KovTabletContext *context = find(l, handle);
  if (!context || size < 0 || size > 1024) return 0;
  // Shrinking drops the newest packets: eight queued and a new size of 5 keep the oldest five.
  // Size 0 empties the queue and lets nothing more in.
  context->queueSize = size;
  while (int(context->queue.size()) > size) context->queue.pop_back();
  return 1;
}

// Takes name and address from one token, so the two cannot drift apart. The entry is cast to a
// common type and must be cast back to its real signature before it is called.
#define KT_EXPORT(ordinal, name) {ordinal, #name, reinterpret_cast<void (*)()>(&name)}
const KTExport *kovTabletExports() {
  // Static, so the returned pointer stays valid while the library is loaded. Readers stop at the
  // null name, so new entries belong before the last record.
  static const KTExport table[] = {
    KT_EXPORT(20, WTInfoA),      KT_EXPORT(21, WTOpenA),        KT_EXPORT(22, WTClose),
    KT_EXPORT(23, WTPacketsGet), KT_EXPORT(41, WTOverlap),      KT_EXPORT(62, WTSetA),
    KT_EXPORT(82, WTDataPeek),   KT_EXPORT(84, WTQueueSizeGet), KT_EXPORT(85, WTQueueSizeSet),
    {0, nullptr, nullptr},
  };
  return table;
}

}  // extern "C"
