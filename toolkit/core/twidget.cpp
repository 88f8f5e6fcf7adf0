/*
 * Keeps the widget tree and ties each widget to a native window held through m_imp, which exists
 * from create to destroyImp. Windows are made parent first and taken down sons first. Geometry and
 * visibility are stored even without a window, and create reads them later. Calls that reach the
 * window turn the widgets' upward y into the native downward y. The event operations do next to
 * nothing here and wait for overrides, while the message pump at the end hands waiting messages to
 * the toolkit's loop.
 */
#include "twidget.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include "qkconsts.h"
#include "tcursor.h"
#include "tdroptargetimp.h"
#include "texception.h"
#include "tqeskstate.h"
#include "ttoolkithooks.h"
#include "twidgetimp.h"
#include "wspaint.h"
#include "wswindow.h"

const TGuiColor TWidget::White(65535, 65535, 65535, true);
const TGuiColor TWidget::Black(0, 0, 0, true);
TWidget *TWidget::m_focusOwner = nullptr;
TWidget *TWidget::m_selectionOwner = nullptr;

// The parent's addSon and onChildrenChanged run while this object is still a plain TWidget, so an
// override there must not rely on the son's derived type.
TWidget::TWidget(TWidget *parent, const std::string &name)
    : m_parent(parent), m_name(name), m_backgroundColor(QkConsts::VembaBgColor),
      m_foregroundColor(Black) {
  if (parent) {
    parent->addSon(this);
    m_backgroundColor = parent->getBackgroundColor();
    parent->onChildrenChanged();
  }
}

// The static owners are cleared first so that they never point to a dead widget. Each deleted son
// erases itself from m_sons through its m_parent, and that is what ends the loop over the sons.
TWidget::~TWidget() {
  if (m_focusOwner == this) m_focusOwner = nullptr;
  if (m_selectionOwner == this) m_selectionOwner = nullptr;
  // Derived parts are already gone, so this runs TWidget's own destroyImp, not an override.
  if (m_imp) destroyImp();
  qesk::forgetWidget(this);
  while (!m_sons.empty()) delete m_sons.front();
  if (m_parent) {
    auto &sons = m_parent->m_sons;
    sons.erase(std::remove(sons.begin(), sons.end(), this), sons.end());
    m_parent->onChildrenChanged();
  }
}

void TWidget::create() {
  if (m_imp) return;
  m_imp = new TWidgetImp(this);
  ws::CreateParams params;
  params.title = m_name;
  params.createParam = m_imp;
  params.width = getLx(), params.height = getLy();
  if (m_topLevel) {
    TToolkitHooks &hooks = TToolkitHooks::instance();
    // Only a popup unrelated to menus gets a caption and a resizable border; other top-level
    // widgets are bare.
    bool framed = hooks.isPopup && hooks.isPopup(this) && !m_menuRelated;
    params.style = framed ? ws::StyleCaption | ws::StyleResizable : ws::StylePopup;
    params.parent = qesk::state().mainWindow;
    params.x = m_geometry.x0, params.y = m_geometry.y0;
  } else {
    params.style = ws::StyleChild | (m_hidden ? 0u : unsigned(ws::StyleVisible));
    params.parent = m_parent && m_parent->m_imp ? m_parent->m_imp->m_window : 0;
    // A son spanning y 10 to 29 in a parent 100 high gets native y 100 - 1 - 29 = 70.
    TPoint p = nativePosition(m_geometry, m_parent ? m_parent->getLy() : 0);
    params.x = p.x, params.y = p.y;
  }
  ws::WinId window = ws::createWindow(params);
  // m_imp is tested again because it may have been dropped while the window was being made;
  // deleting null then does nothing.
  if (!window || !m_imp) {
    delete m_imp;
    m_imp = nullptr;
    return;
  }
  // A top-level widget stays unmapped until map shows it.
  m_mapped = !m_topLevel && !m_hidden;
  if (m_parent && m_parent->m_imp) m_imp->m_topLevelPopup = m_parent->m_imp->m_topLevelPopup;
  // Loops over a copy, so a son's create may change m_sons without breaking the iteration.
  for (TWidget *son : std::vector<TWidget *>(m_sons)) son->create();
  ws::updateWindow(window);
}

void TWidget::setDecoration() {}

void TWidget::destroyImp() {
  for (TWidget *son : std::vector<TWidget *>(m_sons))
    if (son->m_imp) son->destroyImp();
  if (!m_imp) return;
  // The drop target is withdrawn while its window still exists.
  if (m_imp->m_dropTargetRegistered) qesk::updateDropTarget(this, true);
  ws::destroyWindow(m_imp->m_window);
  delete m_imp;
  m_imp = nullptr;
  m_mapped = false;
  qesk::checkTooltip();
}

TPoint TWidget::getHotSpot() { return TPoint(); }

void TWidget::setGeometry(const TRect &rect) {
  m_geometry = rect;
  // An empty rectangle is stored, but the window keeps its last place and size.
  if (!m_imp || !m_imp->m_window || rect.isEmpty()) return;
  // The extents are computed in double because the int subtraction could overflow; rectangles this
  // large are stored without moving the window.
  if (double(rect.x1) - rect.x0 >= INT_MAX - 1 || double(rect.y1) - rect.y0 >= INT_MAX - 1) return;
  int parentLy = m_parent ? m_parent->getLy() : getScreenSize().ly;
  TPoint p = nativePosition(rect, parentLy);
  // Top-level geometry is already in screen coordinates with y down, so it is used unflipped.
  if (m_topLevel) p = TPoint(rect.x0, rect.y0);
  ws::moveWindow(m_imp->m_window, p.x, p.y, rect.getLx(), rect.getLy(), true);
  qesk::checkTooltip();
}

// The destructor erases the widget from m_parent's sons, so this pointer and the m_sons lists have
// to be kept in step by the caller.
void TWidget::setParent(TWidget *parent) { m_parent = parent; }

void TWidget::addSon(TWidget *son) { m_sons.push_back(son); }

// Only unlinks: the son is not deleted and its m_parent still points here.
void TWidget::removeSon(TWidget *son) {
  std::cout << "removing (from sons) " << son->getName() << std::endl;
  bool found = std::find(m_sons.begin(), m_sons.end(), son) != m_sons.end();
  std::cout << (found ? "found" : "not found") << std::endl;
  std::cout << "nsons = " << m_sons.size() << std::endl;
  m_sons.erase(std::remove(m_sons.begin(), m_sons.end(), son), m_sons.end());
  std::cout << "nsons = " << m_sons.size() << std::endl;
  if (std::find(m_sons.begin(), m_sons.end(), son) == m_sons.end())
    std::cout << "removed" << std::endl;
  else
    std::cout << "**** " << son->getName() << "not removed" << std::endl;
  onChildrenChanged();
}

std::string TWidget::getContextHelpReference(const TPoint &) { return m_contextHelpReference; }
std::wstring TWidget::getTooltipString(const TPoint &) { return m_shortHelp; }

void TWidget::map() {
  if (!m_imp) {
    create();
    return;
  }
  if (m_hidden) return;
  ws::showWindow(m_imp->m_window, ws::ShowNA);
  m_mapped = true;
}

void TWidget::unmap() {
  if (!m_imp) return;
  ws::showWindow(m_imp->m_window, ws::ShowHide);
  m_mapped = false;
  qesk::checkTooltip();
}

void TWidget::doModal() {}
void TWidget::undock() {}
void TWidget::dock(TWidget *) {}

// Sons are tried in list order and the first mapped match wins, even where sons overlap. The point
// is shifted at each level: (50, 30) over a son at (40, 20) becomes (10, 10).
TWidget *TWidget::findSubWidget(const TPoint &pos) {
  if (pos.x < 0 || pos.y < 0 || pos.x >= getLx() || pos.y >= getLy()) return nullptr;
  for (TWidget *son : m_sons)
    if (son->m_mapped && son->m_geometry.contains(pos))
      return son->findSubWidget(pos - son->getPosition());
  return this;
}

void TWidget::repaint() {
  clear();
  draw();
}

void TWidget::paste() {}
void TWidget::startDragAndDrop(const std::string &) {}
void TWidget::getSelection() { m_selectionOwner = this; }
void TWidget::onFocusChange(bool) {}
bool TWidget::getFocus() { return false; }
void TWidget::copyRegion(const TPoint &, const TPoint &, const TDimension &) {}
void TWidget::draw() {}

void TWidget::invalidate(const TRect &r) {
  if (!m_imp || !m_imp->m_window) return;
  int height = ws::getClientRect(m_imp->m_window).height();
  // Native right and bottom are exclusive: with height 100, y 10 to 19 becomes top 80, bottom 90.
  ws::Rect native{r.x0, height - r.y1 - 1, r.x1 + 1, height - r.y0};
  ws::invalidateRect(m_imp->m_window, &native);
}

void TWidget::invalidate() {
  if (!m_imp || !m_imp->m_window) return;
  ws::invalidateRect(m_imp->m_window, nullptr);
}

void TWidget::enter(const TMouseEvent &) {}
void TWidget::leave(const TMouseEvent &) {}
void TWidget::mouseMove(const TMouseEvent &) {}
void TWidget::leftButtonDown(const TMouseEvent &) {}
void TWidget::leftButtonDrag(const TMouseEvent &) {}
void TWidget::leftButtonUp(const TMouseEvent &) {}
void TWidget::rightButtonDown(const TMouseEvent &) {}
void TWidget::rightButtonDrag(const TMouseEvent &) {}
void TWidget::rightButtonUp(const TMouseEvent &) {}
void TWidget::middleButtonDown(const TMouseEvent &) {}
void TWidget::middleButtonDrag(const TMouseEvent &) {}
void TWidget::middleButtonUp(const TMouseEvent &) {}
void TWidget::leftButtonDoubleClick(const TMouseEvent &) {}
void TWidget::middleButtonDoubleClick(const TMouseEvent &) {}
void TWidget::rightButtonDoubleClick(const TMouseEvent &) {}
void TWidget::mouseWheel(const TMouseEvent &, int) {}
// Tells the key routine that the widget has no use for the key.
void TWidget::keyDown(int, unsigned long, const TPoint &) { qesk::state().keyNotTaken = true; }
void TWidget::configureNotify(const TDimension &) {}
void TWidget::onPaste(const std::string &) {}
// The window and the object survive, so a closed widget can be mapped again.
void TWidget::close() { unmap(); }
void TWidget::onDrop(const std::string &) {}
std::string TWidget::getToolTip() { return std::string(); }
void TWidget::onTimer(int) {}
void TWidget::onChildrenChanged() {}
bool TWidget::onNcPaint(bool, const TDimension &, const TRect &) { return false; }
int TWidget::getFocusHandling() { return 0; }
void TWidget::maximize(TWidget *) {}
bool TWidget::isMaximized(TWidget *) { return false; }

void TWidget::setSize(int lx, int ly) {
  // Both ends are included, hence the - 1: lx 100 at x0 10 gives x1 109.
  setGeometry(TRect(m_geometry.x0, m_geometry.y0, m_geometry.x0 + lx - 1, m_geometry.y0 + ly - 1));
}

void TWidget::setPosition(int x, int y) {
  setGeometry(TRect(x, y, x + getLx() - 1, y + getLy() - 1));
}

TWidget *TWidget::getSon(int i) const {
  return i >= 0 && i < int(m_sons.size()) ? m_sons[size_t(i)] : nullptr;
}

void TWidget::createSons() {
  for (TWidget *son : std::vector<TWidget *>(m_sons)) son->create();
}

void TWidget::show() {
  // Cleared before map, which returns early for a hidden widget that has a window. Without a
  // window only the flag changes.
  m_hidden = false;
  if (m_imp) map();
}

void TWidget::hide() {
  m_hidden = true;
  unmap();
}

void TWidget::enable() {
  if (m_enabled) return;
  m_enabled = true;
  invalidate();
}

void TWidget::disable() {
  if (!m_enabled) return;
  m_enabled = false;
  invalidate();
}

void TWidget::setHelp(const std::wstring &shortHelp, const std::wstring &longHelp) {
  m_shortHelp = shortHelp;
  m_longHelp = longHelp;
}

void TWidget::setHelp(const std::string &shortHelp, const std::string &longHelp) {
  setHelp(toWideString(shortHelp), toWideString(longHelp));
}

void TWidget::getClipRect(TRect &rect) const {
  if (!m_imp || !m_imp->m_painting) {
    rect = TRect(0, 0, -1, -1);
    return;
  }
  const TRect &u = m_imp->m_paintRect;  // native: left, top, right, bottom (exclusive)
  int height = getLy();
  // The reverse of the flip in invalidate: with height 100, native top 80 and bottom 90 give y 10
  // to 19.
  rect = TRect(u.x0, height - u.y1, u.x1 - 1, height - u.y0 - 1);
}

void TWidget::sendRepaint() { invalidate(getBounds()); }
void TWidget::sendRepaint(const TRect &rect) { invalidate(rect); }

void TWidget::startTimer(int ms) {
  if (!m_imp || !m_imp->m_window) return;
  // The native timer is armed only when no interval is running; otherwise the pending tick stays
  // and just the interval and start time change. A negative ms arms it with 0.
  if (m_imp->m_timerInterval <= 0) ws::setTimer(m_imp->m_window, 1, unsigned(std::max(0, ms)));
  m_imp->m_timerInterval = ms;
  m_imp->m_timerStart = ws::nowMilliseconds();
}

void TWidget::stopTimer() {
  if (!m_imp) return;
  // The native timer is not cancelled here; interval 0 marks it stopped and lets the next
  // startTimer arm it again.
  m_imp->m_timerInterval = 0;
  m_imp->m_timerStart = 0;
}

void TWidget::changeCursor(unsigned id) {
  TMouse::theMouse.setCursor(id);
  m_currentCursor = id;
}

TPoint TWidget::getAbsolutePosition() const {
  if (!m_imp) return TPoint();
  ws::Rect r = ws::getScreenRect(m_imp->m_window);
  return TPoint(r.left, r.top);
}

TPoint TWidget::getMouseRelativePosition() const {
  if (!m_imp) return TPoint();
  int x = 0, y = 0;
  ws::getCursorPos(x, y);
  ws::Rect r = ws::getScreenRect(m_imp->m_window);
  // With the window's bottom at 500 and the pointer at 480, y is 20.
  return TPoint(x - r.left, r.bottom - y);
}

TDimension TWidget::getScreenSize() {
  int w = 0, h = 0;
  ws::getScreenSize(w, h);
  return TDimension(w, h);
}

void TWidget::getScreenPlacement(std::vector<TRect> &placements) {
  for (const ws::Rect &m : ws::getMonitors())
    placements.push_back(TRect(m.left, m.bottom, m.right, m.top));
}

namespace {

// Takes messages while `kind` ones wait; a quit met on the way is put back
// for the loop that owns it.
void pump(unsigned kind) {
  ws::Message m;
  while (ws::peekMessage(m, kind, true)) {
    if (m.kind == ws::MsgQuit) {
      // Returning at once matters: going on could take the same quit out again without end.
      ws::postQuitMessage(int(m.wParam));
      return;
    }
    qesk::handleLoopMessage(m);
  }
}

}  // namespace

void TWidget::processAllPendingMessages() {
  ws::flush();
  // Other kinds stay queued, so waiting input is not handled during a repaint.
  pump(ws::MsgPaint);
}

void TWidget::processAllPendingMessages2() {
  ws::flush();
  pump(0);
}

// Unlike processAllPendingMessages2, this skips ws::flush.
void TWidget::flush() { pump(0); }
