/*
 * Gives a widget a native top-level window that is made once and then shown and hidden. popup()
 * calls create() when there is no window yet, then moves, titles and shows it; close() hides it
 * and clears m_open. m_open is set even when the window could not be made, so a caller that needs
 * a visible popup must look at m_imp.
 */
#include "tpopup.h"

#include <algorithm>

#include "texception.h"
#include "tqeskstate.h"
#include "tstringtable.h"
#include "ttoolkithooks.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

const bool g_hooksInstalled = [] {
  TToolkitHooks::instance().isPopup = [](TWidget *w) { return dynamic_cast<TPopup *>(w) != nullptr; };
  return true;
}();

}  // namespace

TPopup::TPopup(TWidget *parent, const std::string &name, bool hasCaption, bool isResizable,
               bool isTopMost)
    : TWidget(parent, name), m_hasCaption(hasCaption), m_isResizable(isResizable),
      m_isTopMost(isTopMost) {
  (void)g_hooksInstalled;
  m_topLevel = true;
}

void TPopup::create() {
  if (m_imp) return;
  m_imp = new TWidgetImp(this);
  m_imp->m_topLevelPopup = this;
  ws::CreateParams params;
  // m_isMenu starts true, so the caption and resize flags count only once a derived class has
  // cleared it.
  if (m_isMenu || m_menuRelated)
    params.style = ws::StylePopup;
  else if (m_hasCaption)
    params.style = ws::StyleCaption | (m_isResizable ? unsigned(ws::StyleResizable) : 0u);
  else
    params.style = m_isResizable ? unsigned(ws::StyleResizable) : unsigned(ws::StylePopup);
  if (m_isTopMost) params.style |= ws::StyleTopMost;
  TDimension size = getPreferredSize();
  int parentLy = m_parent ? m_parent->getLy() : 0;
  params.x = m_geometry.x0;
  // From y up in the parent to y down: parent height 600, y0 100 and popup height 200 give 300.
  params.y = parentLy - m_geometry.y0 - size.ly;
  params.width = std::max(1, size.lx);
  params.height = std::max(1, size.ly);
  // The corners are inclusive, hence the - 1.
  m_geometry = TRect(m_geometry.x0, m_geometry.y0, m_geometry.x0 + params.width - 1,
                     m_geometry.y0 + params.height - 1);
  params.parent = TWidgetImp::getMainWindow();
  params.title = getName();
  params.createParam = m_imp;
  ws::WinId window = ws::createWindow(params);
  if (!window || !m_imp) {
    delete m_imp;
    m_imp = nullptr;
    return;
  }
  createSons();
}

TDimension TPopup::getPreferredSize() { return getSize(); }

void TPopup::popup(const TPoint &screenPos) {
  TDimension size;
  if (!m_imp) {
    create();
    size = getPreferredSize();
  } else {
    // A window that exists keeps its present size, not the preferred one.
    ws::Rect r = ws::getClientRect(m_imp->m_window);
    size = TDimension(r.width(), r.height());
  }
  if (m_imp) {
    ws::WinId window = m_imp->m_window;
    ws::moveWindow(window, std::max(0, screenPos.x), screenPos.y, size.lx, size.ly, true);
    ws::setWindowTitle(window, toUtf8String(m_caption));
    ws::showWindow(window, m_menuRelated ? ws::ShowNA : ws::ShowNormal);
  }
  m_open = true;
  // A modal popup has disabled the window under the tooltip.
  qesk::checkTooltip();
}

void TPopup::close() {
  if (m_imp && m_open) {
    ws::WinId window = m_imp->m_window;
    // Read before the window is hidden, since hiding it can move the focus.
    bool hadFocus = ws::getFocus() && ws::getTopLevel(ws::getFocus()) == window;
    ws::showWindow(window, ws::ShowHide);
    unsigned long main = TWidgetImp::getMainWindow();
    if (hadFocus && main && ws::isVisible(main)) ws::setFocus(main);
  }
  m_open = false;
}

void TPopup::setCaption(const std::string &key) {
  if (m_isMenu) return;
  setCaption(TStringTable::translate(key));
}

void TPopup::setCaption(const std::wstring &caption) {
  m_caption = caption;
  if (m_imp) ws::setWindowTitle(m_imp->m_window, toUtf8String(caption));
}
