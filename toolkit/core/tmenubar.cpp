/*
 * Lays out the menu bar's titles in a row and opens a drop-down menu under the one clicked or,
 * while another menu is open, entered. Each title paints its frame from two flags, hovered and
 * open; the menu reports back through onMenuSelect, which clears the open flag. Entries get their
 * behaviour from the command that shares their name.
 */
#include "tmenubar.h"

#include "qkconsts.h"
#include "tguicommand.h"
#include "tstringtable.h"

TMenubar::TMenubar(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  m_backgroundColor = QkConsts::VembaBgColor;
  m_menuRelated = true;
  setGeometry(TRect(getPosition(), TDimension(100, 30)));
}

std::vector<TRect> TMenubar::layout(const std::vector<TDimension> &titleSizes,
                                    const std::vector<bool> &isTitle) {
  std::vector<TRect> rects;
  int x = 10;
  for (size_t i = 0; i < titleSizes.size(); ++i) {
    // A son without a flag in isTitle counts as no title. A title of 40 x 16 at x = 10 becomes 48
    // x 20, so its rectangle is (10, 1) to (57, 20) and the next son starts at 63.
    bool title = i < isTitle.size() && isTitle[i];
    int width = title ? titleSizes[i].lx + 8 : 8;
    int height = title ? titleSizes[i].ly + 4 : 4;
    rects.push_back(TRect(x, 1, x + width - 1, height));
    x += width + 5;
  }
  return rects;
}

void TMenubar::configureNotify(const TDimension &) {
  std::vector<TDimension> sizes;
  std::vector<bool> titles;
  for (int i = 0; i < getSonCount(); ++i) {
    // Sons that are not titles still add an entry, which keeps sizes, flags and rectangles indexed
    // by son number.
    auto *item = dynamic_cast<TMenubarItem *>(getSon(i));
    sizes.push_back(item ? item->getPreferredSize() : TDimension());
    titles.push_back(item != nullptr);
  }
  std::vector<TRect> rects = layout(sizes, titles);
  for (int i = 0; i < getSonCount(); ++i) getSon(i)->setGeometry(rects[size_t(i)]);
}

TMenubarItem::TMenubarItem(TMenubar *menubar, const std::string &name)
    : TWidget(menubar, name), m_title(TStringTable::translate(name)) {
  m_menuRelated = true;
  m_menu = new TPopupMenu(this, "popupMenu");
  m_menu->setListener(this);
}

TPopupMenuItem *TMenubarItem::addItem(const std::string &name) {
  auto *item = new TPopupMenuItem(m_menu, name);
  // The handle is temporary, but the binding lives in the command's shared state. The entry starts
  // disabled if no action is set yet, and a later setAction enables it.
  TGuiCommand(name).add(item);
  return item;
}

void TMenubarItem::addSeparator() { new TPopupMenuSeparator(m_menu); }

TDimension TMenubarItem::getPreferredSize() { return getTextSize(m_title); }

void TMenubarItem::draw() {
  int lx = getLx(), ly = getLy();
  // Open takes precedence over hovered, so an open title looks pressed wherever the pointer is.
  if (m_hovered || m_open) {
    // Pressed while open (dark top and left), raised while only hovered.
    const TGuiColor &topLeft = m_open ? TWidget::Black : TWidget::White;
    const TGuiColor &bottomRight = m_open ? TWidget::White : TWidget::Black;
    setColor(topLeft);
    drawLine(TPoint(0, 0), TPoint(0, ly - 1));
    drawLine(TPoint(0, ly - 1), TPoint(lx - 1, ly - 1));
    setColor(bottomRight);
    drawLine(TPoint(lx - 1, ly - 1), TPoint(lx - 1, 0));
    drawLine(TPoint(lx - 1, 0), TPoint(1, 0));
  }
  setColor(TWidget::Black);
  drawText(TPoint(4, 4), m_title);
}

void TMenubarItem::open() {
  m_open = true;
  invalidate();
  TPoint pos = getAbsolutePosition();
  // The menu starts 3 pixels beyond the title's height, at the title's left edge.
  m_menu->popup(TPoint(pos.x, pos.y + getLy() + 3), 0);
}

void TMenubarItem::leftButtonDown(const TMouseEvent &) { open(); }

void TMenubarItem::enter(const TMouseEvent &) {
  m_hovered = true;
  // Fetched before open, which may change the current menu, so that close reaches the one that was
  // showing before.
  TPopupMenu *other = TPopupMenu::getCurrentMenu();
  if (other && other != m_menu) {
    open();
    other->close();
  }
  invalidate();
}

void TMenubarItem::leave(const TMouseEvent &) {
  m_hovered = false;
  // While open, the frame does not depend on hovering, so there is nothing to redraw.
  if (!m_open) invalidate();
}

// The item is not looked at: the title returns to its closed look whatever is reported, and the
// chosen entry's command runs through its own binding.
void TMenubarItem::onMenuSelect(TPopupMenuItem *) {
  m_open = false;
  invalidate();
}
