/*
 * Shows a column of entries in a popup window and scrolls it with two arrow rows when the screen
 * is too low for all of them. popup() has fit() choose the start, the row budget and the scroll
 * offset; visibility() derives from these which sons show, and updateVisibility() and layoutRows()
 * apply it, again after each scroll step. The arrows are sons 0 and 1 and the entries follow,
 * which the index arithmetic relies on. Releasing the button on an entry closes the menu before
 * its command is sent, and a deletion asked for meanwhile waits until the command returns.
 */
#include "tpopupmenu.h"

#include <algorithm>
#include <utility>

#include "qkconsts.h"
#include "tmainshell.h"
#include "tmenubar.h"
#include "tqeskstate.h"
#include "tstringtable.h"
#include "ttoolkithooks.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

// The menu now open, not owned. popup() sets it; close() and the destructor clear it, so the hooks
// below do not reach a deleted menu.
TPopupMenu *g_currentMenu = nullptr;

const bool g_hooksInstalled = [] {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  hooks.isPopupMenuOpen = [] { return g_currentMenu != nullptr; };
  hooks.closePopupMenu = [] {
    if (g_currentMenu) g_currentMenu->close();
  };
  hooks.isMenuItem = [](TWidget *w) {
    return dynamic_cast<TPopupMenuItem *>(w) != nullptr || dynamic_cast<TMenubarItem *>(w) != nullptr;
  };
  hooks.isMenubarItem = [](TWidget *w) { return dynamic_cast<TMenubarItem *>(w) != nullptr; };
  return true;
}();

}  // namespace

// --- TPopupMenuItem

TPopupMenuItem::TPopupMenuItem(TPopupMenu *menu, const std::string &name)
    : TButton(menu, name), m_title(TStringTable::translate(name)) {
  (void)g_hooksInstalled;
  m_menuRelated = true;
}

TPopupMenuItem::~TPopupMenuItem() {}

TPopupMenu *TPopupMenuItem::getPopup() const { return dynamic_cast<TPopupMenu *>(getParent()); }

int TPopupMenuItem::getWidth() {
  // 20 pixels for the margins, and 10 more between title and accelerator: a title of 80 with a key
  // of 40 gives 150.
  int width = getTextSize(m_title).lx + 20;
  std::string key = TMainshell::getAccelerator(getName());
  if (!key.empty()) width += getTextSize(key).lx + 10;
  return width;
}

void TPopupMenuItem::repaint() {
  int lx = getLx(), ly = getLy();
  bool enabled = isEnabled();
  setColor(enabled && m_hover ? QkConsts::VembaHighlightColor : getBackgroundColor());
  fillRect(0, 0, lx - 1, ly - 1);
  if (m_selected) {
    setColor(QkConsts::VembaHighlightColor);
    drawRect(0, 0, lx - 1, ly - 1);
  }
  setColor(enabled ? TWidget::Black : QkConsts::Gray180);
  TRect inside(1, 1, lx - 2, ly - 2);
  drawText(inside, m_title, TWidget::Left);
  std::string key = TMainshell::getAccelerator(getName());
  if (!key.empty()) drawText(TRect(1, 1, lx - 6, ly - 2), key, TWidget::Right);
}

void TPopupMenuItem::enter(const TMouseEvent &) {
  m_hover = true;
  if (isEnabled()) invalidate();
}

void TPopupMenuItem::leave(const TMouseEvent &) {
  m_hover = false;
  invalidate();
}

void TPopupMenuItem::leftButtonDown(const TMouseEvent &) {}

void TPopupMenuItem::leftButtonUp(const TMouseEvent &event) {
  TPopupMenu *menu = getPopup();
  const TPoint &p = event.m_pos;
  bool inside = p.x >= 0 && p.x < getLx() && p.y >= 0 && p.y < getLy();
  m_hover = false;
  if (!menu) return;
  menu->close();
  if (!inside || !isEnabled()) return;
  // The actions may open another context menu, which deletes this one:
  // the menu then goes once they return.
  menu->beginFiring();
  // A destructor calls endFiring(), so the count also goes down when the command throws. It holds
  // its own menu pointer and reads nothing of the item, which may be gone by then.
  struct End {
    TPopupMenu *menu;
    ~End() { menu->endFiring(); }
  } end{menu};
  sendCommand();
}

// --- TPopupMenuArrow

TPopupMenuArrow::TPopupMenuArrow(TPopupMenu *menu, Direction direction)
    : TPopupMenuItem(menu, "arrow"), m_direction(direction) {
  // The translated name "arrow" must not add to the width of the menu.
  m_title.clear();
  hide();
}

void TPopupMenuArrow::repaint() {
  int lx = getLx(), ly = getLy();
  setColor(getBackgroundColor());
  fillRect(0, 0, lx - 1, ly - 1);
  int cx = lx / 2, cy = ly / 2;
  const TGuiColor &color = m_hover ? QkConsts::VembaHighlightColor : TWidget::Black;
  TPoint points[3];
  if (m_direction == Up) {
    points[0] = TPoint(cx - 3, cy - 1), points[1] = TPoint(cx + 3, cy - 1), points[2] = TPoint(cx, cy + 2);
  } else {
    points[0] = TPoint(cx - 3, cy + 1), points[1] = TPoint(cx + 3, cy + 1), points[2] = TPoint(cx, cy - 2);
  }
  fillPolygon(color, color, points, 3);
}

void TPopupMenuArrow::enter(const TMouseEvent &) {
  m_hover = true;
  invalidate();
  // A second enter without a leave must not scroll an extra step or start the timer again.
  if (m_repeating) return;
  m_repeating = true;
  startTimer(50);
  if (TPopupMenu *menu = getPopup()) menu->scroll(m_direction);
}

void TPopupMenuArrow::leave(const TMouseEvent &) {
  m_hover = false;
  m_repeating = false;
  stopTimer();
  invalidate();
}

void TPopupMenuArrow::onTimer(int) {
  // A tick that still arrives after the pointer has left only stops the timer.
  if (!m_repeating) {
    stopTimer();
    return;
  }
  if (TPopupMenu *menu = getPopup()) menu->scroll(m_direction);
}

// --- TPopupMenuSeparator

TPopupMenuSeparator::TPopupMenuSeparator(TPopupMenu *menu) : TWidget(menu, "separator") {
  m_menuRelated = true;
}

void TPopupMenuSeparator::repaint() {
  clear();
  int y = getLy() / 2;
  setColor(QkConsts::Gray120);
  if (getLx() - 10 >= 10) drawLine(TPoint(10, y), TPoint(getLx() - 10, y));
}

// --- TPopupMenu

TPopupMenu::TPopupMenu(TWidget *parent, const std::string &name) : TPopup(parent, name) {
  m_menuRelated = true;
  // The arrows must be made before any entry: shows() takes son 0 for the up arrow and son 1 for
  // the down arrow.
  m_upArrow = new TPopupMenuArrow(this, TPopupMenuArrow::Up);
  m_downArrow = new TPopupMenuArrow(this, TPopupMenuArrow::Down);
}

TPopupMenu::~TPopupMenu() {
  if (g_currentMenu == this) g_currentMenu = nullptr;
}

TPopupMenu *TPopupMenu::getCurrentMenu() { return g_currentMenu; }

TPopupMenu::Rows TPopupMenu::fit(int sonCount, int y, int screenHeight) {
  Rows rows;
  rows.budget = sonCount;
  // A start above the screen moves down row by row, and a long menu skips one entry for each step.
  // If rows were 20 high, 40 sons at y -50 would end at y 10 with offset 4 and budget 35, before
  // shrinking.
  if (y < 0) {
    y -= RowHeight;
    --rows.budget;
    while (y < 0) {
      if (sonCount - rows.offset > 30) {
        ++rows.offset;
        --rows.budget;
      }
      y += RowHeight;
    }
  }
  // Takes rows off until the menu ends at least 30 pixels above the bottom of the screen.
  auto shrink = [&] {
    while (rows.budget > 0 && y + rows.budget * RowHeight > screenHeight - 30) --rows.budget;
  };
  shrink();
  int needed = std::min(sonCount, 3);
  // If rows were 20 high on a screen of 600, 12 sons at y 540 would get a budget of 1. The menu
  // then opens at 330, where all 12 fit.
  if (rows.budget < needed) {
    // No entry would show: open higher instead.
    y = std::max(0, screenHeight - 30 - (sonCount - rows.offset) * RowHeight);
    rows.budget = sonCount - rows.offset;
    shrink();
  }
  rows.y = y;
  return rows;
}

TPopupMenu::Shown TPopupMenu::visibility(int sonCount, int budget, int offset) {
  Shown shown;
  // The arrows use up rows of the budget: without an up arrow one more entry fits, and a needed
  // down arrow takes one away. With 12 sons and budget 5, offset 0 shows sons 2 to 5 and the down
  // arrow; offset 3 shows sons 5 to 7 and both arrows. That is five rows each time.
  int last = budget + offset + (offset == 0 ? 1 : 0);
  if (last >= sonCount - 1)
    shown.atEnd = true;
  else
    --last;
  shown.upArrow = offset > 0;
  shown.downArrow = !shown.atEnd;
  shown.first = offset + 2;
  shown.last = std::min(last, sonCount - 1);
  return shown;
}

bool TPopupMenu::isAtEnd() const { return visibility(getSonCount(), m_rowBudget, m_scrollOffset).atEnd; }

int TPopupMenu::getMaxItemWidth() const {
  int width = 0;
  for (int i = 0; i < getSonCount(); ++i)
    if (auto *item = dynamic_cast<TPopupMenuItem *>(getSon(i))) width = std::max(width, item->getWidth());
  return width;
}

bool TPopupMenu::Shown::shows(int son) const {
  if (son == 0) return upArrow;
  if (son == 1) return downArrow;
  return son >= first && son <= last;
}

void TPopupMenu::updateVisibility() {
  int n = getSonCount();
  Shown shown = visibility(n, m_rowBudget, m_scrollOffset);
  // Rows that appear are placed before they are mapped, so that none shows
  // for a moment where the pointer rests (it would take the pointer away
  // from a scroll arrow).
  for (int i = 0; i < n; ++i)
    if (!shown.shows(i) && !getSon(i)->isHidden()) getSon(i)->hide();
  layoutRows(shown);
  for (int i = 0; i < n; ++i)
    if (shown.shows(i) && getSon(i)->isHidden()) getSon(i)->show();
}

void TPopupMenu::layoutRows(const Shown &shown) {
  int n = getSonCount();
  // Only the arrows are there, so there is no entry to place.
  if (n <= 2) return;
  int w = getLx(), h = getLy();
  int top = h - 6;  // the first row's top edge lies 6 pixels below the menu's top
  // Rows go from the top down while y points up, so each call lowers the top by one row. Sons that
  // do not show are not placed and use no space.
  auto place = [&](TWidget *son) {
    son->setGeometry(TRect(4, top - RowHeight, w - 5, top - 1));
    top -= RowHeight;
  };
  if (shown.upArrow) place(m_upArrow);
  for (int i = 2; i < n; ++i)
    if (shown.shows(i)) place(getSon(i));
  if (shown.downArrow) place(m_downArrow);
}

// A new size only moves the rows; which of them show is left as it was.
void TPopupMenu::configureNotify(const TDimension &) {
  layoutRows(visibility(getSonCount(), m_rowBudget, m_scrollOffset));
}

void TPopupMenu::draw() {
  setColor(TWidget::Black);
  drawRect(0, 0, getLx() - 1, getLy() - 1);
}

void TPopupMenu::scroll(TPopupMenuArrow::Direction direction) {
  if (direction == TPopupMenuArrow::Down) {
    // Together with the check for 0 below, this keeps the offset between the first entry and the
    // last page.
    if (isAtEnd()) return;
    ++m_scrollOffset;
  } else {
    if (m_scrollOffset <= 0) return;
    --m_scrollOffset;
  }
  updateVisibility();
  invalidate();
}

void TPopupMenu::popup(const TPoint &screenPos) { popup(screenPos, 0); }

void TPopupMenu::popup(const TPoint &screenPos, int offset) {
  g_currentMenu = this;
  m_currentItem = nullptr;
  TDimension screen = getScreenSize();
  Rows rows = fit(getSonCount(), screenPos.y, screen.ly);
  // Kept in members because scroll() and configureNotify() work out the visible rows from them
  // again.
  m_scrollOffset = rows.offset;
  m_rowBudget = rows.budget;
  // The arrows are items too, so this also stops a scroll timer left from the last time the menu
  // was open.
  for (int i = 0; i < getSonCount(); ++i)
    if (auto *item = dynamic_cast<TPopupMenuItem *>(getSon(i))) item->leave(TMouseEvent());
  Shown shown = visibility(getSonCount(), m_rowBudget, m_scrollOffset);
  int shownCount = 0;
  for (int i = 0; i < getSonCount(); ++i) shownCount += shown.shows(i);
  int width = std::max(1, getMaxItemWidth());
  // The 10 pixels are the 6 above the first row and 4 below the last.
  int height = shownCount * RowHeight + 10;
  TPoint pos(screenPos.x, rows.y);
  // Puts the right edge at screenPos.x + offset: x 500, offset 40 and width 150 start the menu at
  // 390 and end it at 540.
  if (!m_leftAlignment) pos.x += offset - width;
  setPlacement(TRect(TPoint(m_geometry.x0, m_geometry.y0), TDimension(width, height)));
  // TPopup::popup keeps the size of an existing window, so a changed width or height must be
  // applied here first.
  if (m_imp && m_imp->m_window) {
    ws::Rect r = ws::getClientRect(m_imp->m_window);
    if (r.width() != width || r.height() != height)
      ws::moveWindow(m_imp->m_window, std::max(0, pos.x), pos.y, width, height, true);
  }
  updateVisibility();
  TPopup::popup(pos);
  // Made before the main window was raised, the menu would open under it.
  if (m_imp && m_imp->m_window) ws::raiseWindow(m_imp->m_window);
  ws::releaseCapture();
}

void TPopupMenu::close() {
  if (g_currentMenu == this) g_currentMenu = nullptr;
  // The focus goes back to where it was before a press on a menu took it.
  ws::WinId focus = ws::getFocus();
  TWidget *owner = TWidget::getFocusOwner();
  // Worked out before TPopup::close, which hides the window and may give the focus to the main
  // window.
  bool focusInMenus = focus && ((m_imp && ws::getTopLevel(focus) == m_imp->m_window) ||
                                (owner && owner->isMenuRelated()));
  TPopup::close();
  // Reset to 0 even when it is not used, so that a later close does not go back to an old window.
  ws::WinId before = std::exchange(qesk::state().focusBeforeMenu, 0);
  if (focusInMenus && before && ws::isWindow(before) && ws::isVisible(before)) ws::setFocus(before);
  if (m_listener) m_listener->onMenuSelect(nullptr);
}

void TPopupMenu::deleteLater() {
  // While a command runs the deletion is only noted, and endFiring() carries it out.
  if (m_firing > 0)
    m_deletePending = true;
  else
    delete this;
}

bool TPopupMenu::endFiring() {
  // Firings can nest, so only the end of the outermost one deletes. True means the menu is gone
  // and must not be touched again.
  if (--m_firing > 0 || !m_deletePending) return false;
  delete this;
  return true;
}
