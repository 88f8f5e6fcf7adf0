#include "tmodalpopup.h"

#include <set>
#include <utility>

#include "tqeskstate.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

// The modal popups running their loops: the main window stays disabled
// until the last of them is gone (a box opened from another box).
std::set<TModalPopup *> &running() {
  static std::set<TModalPopup *> popups;
  return popups;
}

void leaveModal(TModalPopup *popup) {
  running().erase(popup);
  unsigned long main = TWidgetImp::getMainWindow();
  if (main && running().empty()) ws::enableWindow(main, true);
}

}  // namespace

TModalPopup::TModalPopup(TWidget *parent, const std::string &name, bool hasCaption, bool isResizable,
                         bool isTopMost)
    : TPopup(parent, name, hasCaption, isResizable, isTopMost) {
  m_isMenu = false;
}

void TModalPopup::popup(const TPoint &screenPos) {
  unsigned long main = TWidgetImp::getMainWindow();
  if (main) ws::enableWindow(main, false);
  running().insert(this);
  // A press that opened the popup would keep the pointer in a window that
  // no longer takes input: the popup takes the pointer and the keys.
  qesk::cancelPress();
  m_focusBefore = ws::getFocus();
  TPopup::popup(screenPos);
  if (!m_imp) {
    // Nobody could close a popup that cannot be seen.
    close();
    return;
  }
  if (ws::getTopLevel(ws::getFocus()) != m_imp->m_window) setFocusOwner(this);
  try {
    ws::Message m;
    while (m_open) {
      if (!ws::getMessage(m)) {
        // The quit belongs to the loop outside: end this one and pass it on.
        leaveModal(this);
        ws::postQuitMessage(int(m.wParam));
        return;
      }
      qesk::handleLoopMessage(m);
    }
  } catch (...) {
    leaveModal(this);
    throw;
  }
  leaveModal(this);
}

void TModalPopup::close() {
  bool wasOpen = m_open;
  leaveModal(this);
  TPopup::close();
  // The keys go back where they were before (another modal popup, or the
  // widget of the main window that had them).
  unsigned long before = std::exchange(m_focusBefore, 0);
  if (wasOpen && before && ws::isVisible(before) && (!m_imp || ws::getTopLevel(before) != m_imp->m_window))
    ws::setFocus(before);
}

TModalPopup::~TModalPopup() { running().erase(this); }

int TModalPopup::getTitlebarHeight() { return 18; }
