// The real tablet library: pens are XInput2 devices with an "Abs Pressure"
// valuator (stylus, or eraser when the device's name says so). A thread of
// the library with its own X connection reads their raw events, selected on
// the root window so that they arrive whatever window is under the pen,
// queues packets in the open contexts and announces them; proximity comes
// from the driver's XInput 1 proximity events; devices plugged in or out
// are seen through hierarchy events.
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kovtabletcore.h"

namespace {

// One axis of a device. Number -1 means that no such valuator was found, which scan uses to reject
// devices that are not pens.
struct Range {
  int number = -1;
  double min = 0, max = 0;
};

// The last known state of one device. A raw event carries only the axes it reports, so the values
// and buttons persist here and each packet is built from all of them.
struct Pen {
  int device = 0;
  uint32_t cursor = 1;
  Range x, y, pressure;
  double vx = 0, vy = 0, vp = 0;
  uint32_t buttons = 0;
};

// Runs the event thread for as long as the object lives. Once the thread runs, the display, the
// pens and the opened devices are used by it alone and need no lock; only m_stop and m_wake are
// shared with the destructor.
class Reader {
public:
  Reader() {
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake >= 0) m_thread = std::thread([this] { run(); });
  }
  ~Reader() {
    // The flag is set before the wake-up so that the woken loop sees it, and the descriptor is
    // closed only after the join because run still polls it.
    m_stop = true;
    if (m_wake >= 0) {
      uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_wake >= 0) close(m_wake);
  }

private:
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  int m_wake = -1;
  Display *m_display = nullptr;
  int m_opcode = 0;
  int m_proximityIn = -1, m_proximityOut = -1;
  std::vector<Pen> m_pens;
  std::vector<XDevice *> m_opened;

  static bool isEraser(const char *name) {
    std::string lower(name ? name : "");
    // tolower is undefined for negative values, which a plain char may hold for non-ASCII names,
    // hence the cast.
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("eraser") != std::string::npos;
  }

  // Rebuilds the pen list from nothing, at the start and on each hierarchy change. Pen pointers
  // from penOf do not survive it, and axis values and buttons start again at zero.
  void scan() {
    for (XDevice *d : m_opened) XCloseDevice(m_display, d);
    m_opened.clear();
    m_pens.clear();
    // With False the atoms are created when missing, so none of them is None and an unlabelled
    // axis cannot match by accident.
    Atom absX = XInternAtom(m_display, "Abs X", False);
    Atom absY = XInternAtom(m_display, "Abs Y", False);
    Atom absPressure = XInternAtom(m_display, "Abs Pressure", False);
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(m_display, XIAllDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
      XIDeviceInfo &info = devices[i];
      if (info.use != XISlavePointer && info.use != XIFloatingSlave) continue;
      Pen pen;
      pen.device = info.deviceid;
      pen.cursor = isEraser(info.name) ? 2 : 1;
      for (int k = 0; k < info.num_classes; ++k) {
        if (info.classes[k]->type != XIValuatorClass) continue;
        auto *v = reinterpret_cast<XIValuatorClassInfo *>(info.classes[k]);
        Range r{v->number, v->min, v->max};
        // Labels decide first. An axis 0 or 1 with another label stands in for x or y only while
        // none is found, and a labelled axis met later replaces it.
        if (v->label == absPressure) pen.pressure = r;
        else if (v->label == absX || (v->number == 0 && pen.x.number < 0)) pen.x = r;
        else if (v->label == absY || (v->number == 1 && pen.y.number < 0)) pen.y = r;
      }
      if (pen.pressure.number < 0 || pen.x.number < 0 || pen.y.number < 0) continue;
      m_pens.push_back(pen);
      kovtablet::CursorInfo cursor;
      for (int b = 0; b < 32; ++b) cursor.buttonMap[b] = uint8_t(b);
      cursor.releaseMark = uint32_t(std::max(0.0, pen.pressure.min));
      cursor.pressMark = uint32_t(std::max(0.0, pen.pressure.max));
      kovtablet::setCursor(pen.cursor, cursor);
      // The core has a single pressure axis, so the first pen found sets it and later pens leave
      // it alone.
      if (m_pens.size() == 1)
        kovtablet::setPressureAxis(int32_t(pen.pressure.min), int32_t(pen.pressure.max));
      // Proximity is reported by the driver's XInput 1 events.
      if (XDevice *device = XOpenDevice(m_display, XID(pen.device))) {
        m_opened.push_back(device);
        XEventClass classes[2];
        int in = 0, out = 0;
        ProximityIn(device, in, classes[0]);
        ProximityOut(device, out, classes[1]);
        m_proximityIn = in, m_proximityOut = out;
        XSelectExtensionEvent(m_display, DefaultRootWindow(m_display), classes, 2);
      }
    }
    if (devices) XIFreeDeviceInfo(devices);
  }

  // Matches either id, since an event can name a master device and give the pen as its source.
  // Proximity events have no source and pass -1, which equals no device id.
  Pen *penOf(int device, int source) {
    for (Pen &p : m_pens)
      if (p.device == device || p.device == source) return &p;
    return nullptr;
  }

  // Scales the pen's stored state to the contexts' output extent, or to the screen size while
  // there is no usable extent, then queues and announces it.
  void packet(Pen &pen) {
    int32_t width = 0, height = 0;
    kovtablet::outputExtent(width, height);
    if (width <= 0 || height <= 0) {
      width = DisplayWidth(m_display, DefaultScreen(m_display));
      height = DisplayHeight(m_display, DefaultScreen(m_display));
    }
    auto scaled = [](double v, const Range &r, int32_t extent) {
      double span = r.max - r.min;
      return span > 0 ? int32_t((v - r.min) * extent / span) : 0;
    };
    int32_t x = scaled(pen.vx, pen.x, width);
    // The device counts y downwards and the packet upwards: with height 1080, the top of the
    // tablet gives 1079 and the bottom gives -1, raised to 0.
    int32_t y = std::max(0, height - 1 - scaled(pen.vy, pen.y, height));  // rows up from the bottom
    kovtablet::queuePacket(pen.cursor, x, y, pen.buttons, uint32_t(std::max(0.0, pen.vp)), true);
  }

  void raw(XIRawEvent *event) {
    Pen *pen = penOf(event->deviceid, event->sourceid);
    if (!pen) return;
    const double *value = event->raw_values;
    // raw_values is packed: it has one entry per set mask bit, not per axis. With bits 0 and 2
    // set, the second entry belongs to axis 2, so the pointer advances only on set bits, also for
    // axes that are not used.
    for (int i = 0; i < event->valuators.mask_len * 8; ++i) {
      if (!XIMaskIsSet(event->valuators.mask, i)) continue;
      if (i == pen->x.number) pen->vx = *value;
      else if (i == pen->y.number) pen->vy = *value;
      else if (i == pen->pressure.number) pen->vp = *value;
      ++value;
    }
    if ((event->evtype == XI_RawButtonPress || event->evtype == XI_RawButtonRelease) &&
        event->detail >= 1 && event->detail <= 3) {
      // Buttons 1, 2 and 3 become the bits 1, 2 and 4. Higher buttons leave the mask alone, but
      // their event still sends a packet.
      uint32_t bit = 1u << (event->detail - 1);
      if (event->evtype == XI_RawButtonPress) pen->buttons |= bit;
      else pen->buttons &= ~bit;
    }
    packet(*pen);
  }

  void run() {
    XInitThreads();
    m_display = XOpenDisplay(nullptr);
    if (!m_display) return;
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(m_display, "XInputExtension", &m_opcode, &event, &error) ||
        XIQueryVersion(m_display, &major, &minor) != Success) {
      XCloseDisplay(m_display);
      return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_HierarchyChanged);
    XIEventMask mask = {XIAllDevices, int(sizeof bits), bits};
    // Selected before the first scan, so a device plugged in meanwhile still brings a hierarchy
    // event and a new scan.
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    scan();
    XFlush(m_display);
    while (!m_stop) {
      // Xlib may already have read events into its own queue, where poll on the socket would not
      // see them, so the queue is emptied before sleeping.
      while (XPending(m_display) > 0) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (e.type == GenericEvent && e.xcookie.extension == m_opcode &&
            XGetEventData(m_display, &e.xcookie)) {
          if (e.xcookie.evtype == XI_HierarchyChanged) scan();
          else raw(static_cast<XIRawEvent *>(e.xcookie.data));
          XFreeEventData(m_display, &e.xcookie);
        } else if (e.type == m_proximityIn || e.type == m_proximityOut) {
          auto *p = reinterpret_cast<XProximityNotifyEvent *>(&e);
          if (Pen *pen = penOf(int(p->deviceid), -1)) {
            // A button still held when the pen leaves would otherwise stay set in the packets
            // after its return.
            if (e.type == m_proximityOut) pen->buttons = 0;
            kovtablet::announce(KT_PROXIMITY, e.type == m_proximityIn ? 1 : 0);
          }
        }
      }
      XFlush(m_display);
      pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wake, POLLIN, 0}};
      // Sleeps without a timeout until the X connection or m_wake has something. m_wake is written
      // only by the destructor and never read, so it stays ready and the stop cannot be missed.
      poll(fds, 2, -1);
    }
    for (XDevice *d : m_opened) XCloseDevice(m_display, d);
    XCloseDisplay(m_display);
  }
};

Reader g_reader;

}  // namespace
