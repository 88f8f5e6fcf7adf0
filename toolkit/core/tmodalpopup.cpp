#include "tmodalpopup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tqeskstate.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

// The modal popups running their loops, the last opened last: the main
// window stays disabled until the last of them is gone (a box opened from
// another box), and only the last one takes input.
std::vector<TModalPopup *> &running() {
  static std::vector<TModalPopup *> popups;
  return popups;
}

void forget(TModalPopup *popup) {
  auto &r = running();
  r.erase(std::remove(r.begin(), r.end(), popup), r.end());
}

void enableWindowOf(TModalPopup *popup, bool enable) {
  if (popup && popup->getImp() && popup->getImp()->m_window) ws::enableWindow(popup->getImp()->m_window, enable);
}

void enterModal(TModalPopup *popup) {
  unsigned long main = TWidgetImp::getMainWindow();
  if (main) ws::enableWindow(main, false);
  forget(popup);
  // The popup under this one waits: no key or click of its own reaches it.
  if (!running().empty()) enableWindowOf(running().back(), false);
  running().push_back(popup);
}

void leaveModal(TModalPopup *popup) {
  bool wasLast = !running().empty() && running().back() == popup;
  forget(popup);
  unsigned long main = TWidgetImp::getMainWindow();
  if (running().empty()) {
    if (main) ws::enableWindow(main, true);
  } else if (wasLast) {
    enableWindowOf(running().back(), true);
  }
}

}  // namespace

TModalPopup::TModalPopup(TWidget *parent, const std::string &name, bool hasCaption, bool isResizable,
                         bool isTopMost)
    : TPopup(parent, name, hasCaption, isResizable, isTopMost) {
  m_isMenu = false;
}

void TModalPopup::popup(const TPoint &screenPos) {
  enterModal(this);
  // A press that opened the popup would keep the pointer in a window that
  // no longer takes input: the popup takes the pointer and the keys.
  qesk::cancelPress();
  m_focusBefore = ws::getFocus();
  TPopup::popup(screenPos);
  // Shown again after waiting under another popup that it outlived.
  enableWindowOf(this, true);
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

TModalPopup::~TModalPopup() {
  auto &r = running();
  if (std::find(r.begin(), r.end(), this) != r.end()) leaveModal(this);
}

int TModalPopup::getTitlebarHeight() { return 18; }
