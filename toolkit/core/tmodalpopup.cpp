#include "tmodalpopup.h"

#include "tqeskstate.h"
#include "twidgetimp.h"
#include "wswindow.h"

TModalPopup::TModalPopup(TWidget *parent, const std::string &name, bool hasCaption, bool isResizable,
                         bool isTopMost)
    : TPopup(parent, name, hasCaption, isResizable, isTopMost) {
  m_isMenu = false;
}

void TModalPopup::popup(const TPoint &screenPos) {
  unsigned long main = TWidgetImp::getMainWindow();
  if (main) ws::enableWindow(main, false);
  TPopup::popup(screenPos);
  if (!m_imp) {
    // Nobody could close a popup that cannot be seen.
    close();
    return;
  }
  try {
    ws::Message m;
    while (m_open) {
      if (!ws::getMessage(m)) {
        // The quit belongs to the loop outside: end this one and pass it on.
        if (main) ws::enableWindow(main, true);
        ws::postQuitMessage(int(m.wParam));
        return;
      }
      qesk::handleLoopMessage(m);
    }
  } catch (...) {
    if (main) ws::enableWindow(main, true);
    throw;
  }
}

void TModalPopup::close() {
  unsigned long main = TWidgetImp::getMainWindow();
  if (main) ws::enableWindow(main, true);
  TPopup::close();
}

int TModalPopup::getTitlebarHeight() { return 18; }
