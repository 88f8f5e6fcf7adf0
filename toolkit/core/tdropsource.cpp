// The toolkit's own drag loop: the pointer is grabbed, the drop target of
// the window under the pointer is called directly, and every message that
// is not input (paint, timers, posted work) is handled as usual meanwhile.
#include "tdragdrop.h"

#include "tdroptargetimp.h"
#include "tkeyboard.h"
#include "tqeskstate.h"
#include "twidgetimp.h"
#include "wsdrop.h"
#include "wswindow.h"

class TDropSource::Imp {
public:
  bool m_useDefaultCursors = false;
};

namespace {

bool g_dragging = false;

ws::CursorHandle dragCursor(TDropSource::DropEffect effect) {
  return ws::stockCursor(effect == TDropSource::None ? ws::CursorForbidden : ws::CursorHand);
}

// The drop target under the pointer, held while the drag is over it.
class Over {
public:
  ~Over() { set(nullptr); }
  TDropTargetImp *get() const { return m_target; }
  void set(TDropTargetImp *target) {
    if (target) target->addRef();
    if (m_target) m_target->release();
    m_target = target;
  }

private:
  TDropTargetImp *m_target = nullptr;
};

}  // namespace

TDropSource::TDropSource() : m_imp(new Imp) {}
TDropSource::~TDropSource() { delete m_imp; }
void TDropSource::setCursor(DropEffect) {}

TDropSource::DropEffect TDropSource::doDragDrop(const TDataObject &data) {
  if (g_dragging) throw TDragDropExpt();
  int x = 0, y = 0;
  ws::getCursorPos(x, y);
  ws::WinId grabWindow = ws::windowFromPoint(x, y);
  if (!grabWindow) grabWindow = qesk::state().mainWindow;
  if (!grabWindow || !ws::grabForDrag(grabWindow, dragCursor(None))) throw TInitFailed();
  g_dragging = true;
  struct End {
    ~End() {
      ws::ungrabForDrag();
      resetButtonState();
      g_dragging = false;
    }
  } end;

  Over over;
  DropEffect effect = None;
  auto feedback = [&] {
    m_imp->m_useDefaultCursors = true;
    setCursor(effect);
    ws::setDragCursor(dragCursor(effect));
  };
  auto step = [&](int sx, int sy) {
    TDropTargetImp *target = TDropTargetImp::of(ws::windowFromPoint(sx, sy));
    if (target != over.get()) {
      if (over.get()) over.get()->dragLeave();
      over.set(target);
      effect = target ? DropEffect(target->dragEnter(data, TPoint(sx, sy))) : None;
    } else if (target) {
      effect = DropEffect(target->dragOver(TPoint(sx, sy)));
    }
    feedback();
  };
  auto cancel = [&] {
    if (over.get()) over.get()->dragLeave();
    over.set(nullptr);
    return None;
  };

  step(x, y);
  ws::Message m;
  for (;;) {
    if (!ws::getMessage(m)) {
      // A quit ends the drag and then the loop outside.
      ws::postQuitMessage(int(m.wParam));
      return cancel();
    }
    switch (m.kind) {
    case ws::MsgMouseMove:
      step(m.screenX, m.screenY);
      break;
    case ws::MsgLButtonUp: {
      step(m.screenX, m.screenY);
      TDropTargetImp *target = over.get();
      // A target that refuses the drag gets a leave instead of the drop.
      if (!target || effect == None) return cancel();
      effect = DropEffect(target->drop(data, TPoint(m.screenX, m.screenY)));
      return effect;
    }
    case ws::MsgRButtonDown:
      return cancel();
    case ws::MsgKeyDown:
    case ws::MsgSysKeyDown:
      if (m.key == ws::KeyEscape) return cancel();
      break;
    case ws::MsgKeyUp:
    case ws::MsgSysKeyUp:
    case ws::MsgChar:
    case ws::MsgSysChar:
    case ws::MsgLButtonDown:
    case ws::MsgMButtonDown:
    case ws::MsgMButtonUp:
    case ws::MsgRButtonUp:
    case ws::MsgMouseWheel:
    case ws::MsgMouseHover:
    case ws::MsgMouseLeave:
      break;
    default:
      qesk::handleLoopMessage(m);
      break;
    }
  }
}
