#pragma once
// The drop target registered for one widget window (not part of the
// toolkit's interface): holds the decoded payload of the drag over it and
// asks the widget's listener.
#include "tdata.h"
#include "tgeometry.h"

class TDataObject;
class TDragDropListener;
class TWidget;
namespace ws {
struct Message;
}

class TDropTargetImp {
public:
  TDropTargetImp(TDragDropListener *listener, unsigned long window)
      : m_listener(listener), m_window(window) {}

  int m_count = 1;
  TDataP m_data;
  TDragDropListener *m_listener;  // not owned; null once revoked
  unsigned long m_window;

  void addRef() { ++m_count; }
  void release() {
    if (--m_count == 0) delete this;
  }

  // Effects (0 none, 1 copy) for a drag at a screen point (y down).
  int dragEnter(const TDataObject &data, const TPoint &screen);
  int dragOver(const TPoint &screen);
  void dragLeave();
  int drop(const TDataObject &data, const TPoint &screen);

  // The target registered for a window, or null.
  static TDropTargetImp *of(unsigned long window);

private:
  TPoint widgetPoint(const TPoint &screen) const;
};

namespace qesk {
// Registers the widget window's drop target for its listener, or revokes it
// (no listener, or revoke: the window is about to go).
void updateDropTarget(TWidget *widget, bool revoke = false);
// A drag from another program over a widget window.
intptr_t dropRoutine(TWidget *widget, const ws::Message &message);
}  // namespace qesk
