// Drop targets: TWidget::enableDropTarget, the answers of a target to a
// drag, and drags from other programs arriving through the window procedure.
#include "tdroptargetimp.h"

#include <map>

#include "tdragdrop.h"
#include "tdropcheck.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "wsdrop.h"
#include "wswindow.h"

namespace {

// Never destroyed: a static main shell revokes its drop targets at exit,
// after the statics made later than it are gone.
std::map<unsigned long, TDropTargetImp *> &registered() {
  static auto *targets = new std::map<unsigned long, TDropTargetImp *>;
  return *targets;
}

const size_t kMaxDroppedFileCharacters = 1024;

}  // namespace

TDropTargetImp *TDropTargetImp::of(unsigned long window) {
  auto found = registered().find(window);
  return found == registered().end() ? nullptr : found->second;
}

// y up from the window's bottom row, as mouse events count it.
TPoint TDropTargetImp::widgetPoint(const TPoint &screen) const {
  ws::Rect r = ws::getScreenRect(m_window);
  // The bottom edge is exclusive: for a window from y 100 to 300, screen row 299 becomes 0 and row
  // 100 becomes 199.
  return TPoint(screen.x - r.left, r.bottom - 1 - screen.y);
}

// Decodes the payload once and keeps it in m_data, which is why dragOver needs no data object.
int TDropTargetImp::dragEnter(const TDataObject &data, const TPoint &screen) {
  if (!m_listener) return 0;
  m_data = data.decode();
  if (!m_data) return 0;
  TDragDropListener::Event event{m_data.getPointer(), widgetPoint(screen)};
  return m_listener->onDragEnter(event) ? 1 : 0;
}

int TDropTargetImp::dragOver(const TPoint &screen) {
  // A payload that did not decode on entry keeps answering 0 without asking the listener.
  if (!m_listener || !m_data) return 0;
  TDragDropListener::Event event{m_data.getPointer(), widgetPoint(screen)};
  return m_listener->onDragOver(event) ? 1 : 0;
}

void TDropTargetImp::dragLeave() {
  m_data = TDataP();
  if (m_listener) m_listener->onDragLeave();
}

int TDropTargetImp::drop(const TDataObject &data, const TPoint &screen) {
  // The drop's own data is decoded afresh, replacing what dragEnter kept. The result stays in
  // m_data until the next enter, leave or drop.
  m_data = TDataP();
  if (!m_listener) return 0;
  m_data = data.decode();
  // A refused file list answers 0 and onDragDrop is not called.
  if (!m_data || DropCheck::refuseUnreadable(m_data.getPointer())) return 0;
  TDragDropListener::Event event{m_data.getPointer(), widgetPoint(screen)};
  return m_listener->onDragDrop(event) ? 1 : 0;
}

void TDragDropListener::answerDropNow() { ws::answerDropInProgress(); }

namespace qesk {

// Brings the registration in line with the widget's present listener; without a window it does
// nothing.
void updateDropTarget(TWidget *widget, bool revoke) {
  TWidgetImp *imp = widget->getImp();
  if (!imp || !imp->m_window) return;
  auto &targets = registered();
  TDropTargetImp *target = TDropTargetImp::of(imp->m_window);
  TDragDropListener *listener = revoke ? nullptr : widget->getDragDropListener();
  if (listener) {
    // The target is updated in place, so a drag already over it goes on with the new listener.
    if (target)
      target->m_listener = listener;
    else
      targets[imp->m_window] = new TDropTargetImp(listener, imp->m_window);
    imp->m_dropTargetRegistered = true;
  } else if (target) {
    // Once erased, of() no longer finds the target. A running doDragDrop may still hold a
    // reference, so release need not delete it; the null listener makes its later calls answer 0.
    // The target must not be touched after release.
    targets.erase(imp->m_window);
    target->m_listener = nullptr;
    target->release();
    imp->m_dropTargetRegistered = false;
  }
}

intptr_t dropRoutine(TWidget *widget, const ws::Message &m) {
  const auto *dropped = static_cast<const ws::DropData *>(m.object);
  if (!dropped) return 0;
  TDataObject data;
  if (dropped->hasFiles) {
    std::vector<std::wstring> paths;
    for (const std::string &p : dropped->files) paths.push_back(toWidePath(p));
    data = TDataObject(paths);
  }
  if (dropped->hasText) {
    TDataObject text(toWideString(dropped->text));
    // Text travels beside the files as wide text; decode prefers the files when both are there.
    data.setBlock(TDataObject::CfUnicodeText, *text.getBlock(TDataObject::CfUnicodeText));
  }
  TPoint screen(m.screenX, m.screenY);
  TDropTargetImp *target = TDropTargetImp::of(m.window);
  // A window without a listener takes files as the first path in onDrop.
  switch (m.kind) {
  case ws::MsgDragEnter:
    return target ? target->dragEnter(data, screen) : dropped->hasFiles;
  case ws::MsgDragOver:
    return target ? target->dragOver(screen) : dropped->hasFiles;
  case ws::MsgDragLeave:
    if (target) target->dragLeave();
    return 0;
  case ws::MsgDragDrop: {
    if (target) return target->drop(data, screen);
    if (!dropped->hasFiles) return 0;
    std::wstring first = toWidePath(dropped->files.front());
    // Counted in wide characters: 1024 passes, 1025 is refused.
    if (first.size() > kMaxDroppedFileCharacters) return 0;
    TFilePathListData firstFile({TFilePath(first)});
    if (DropCheck::refuseUnreadable(&firstFile)) return 0;
    // The widget gets the path bytes as received; the wide form serves only for the checks.
    widget->onDrop(dropped->files.front());
    ws::raiseWindow(ws::getTopLevel(m.window));
    return 1;
  }
  default:
    return 0;
  }
}

}  // namespace qesk

void TWidget::enableDropTarget(TDragDropListener *listener) {
  // Stored first, because updateDropTarget reads it back from the widget. Null revokes the target.
  m_dragDropListener = listener;
  qesk::updateDropTarget(this);
}
