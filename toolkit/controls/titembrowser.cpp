/*
 * Lays out a browser's items in a scrolling grid, draws them and passes clicks, keys and tooltip
 * requests to the browser by item index. layout() turns the item count and size into rectangles in
 * content coordinates, which repaint() and itemAt() read; a window position becomes a content
 * position by subtracting the scroll position. The items are loaded at the first layout, and
 * m_layoutValid tells whether the rectangles can be used.
 */
#include "titembrowser.h"

#include <algorithm>

#include "qkconsts.h"

struct TItemBrowser::Imp {
  ItemBrowserPanel *panel = nullptr;
  TScrollbar *scrollbar = nullptr;
  int borderX = 0, borderY = 0;
};

// ------------------------------------------------------------ ItemBrowserPanel

ItemBrowserPanel::ItemBrowserPanel(TItemBrowser *browser, const std::string &name)
    : TScrollView(browser, name), m_browser(browser) {}

ItemBrowserPanel::~ItemBrowserPanel() = default;

void ItemBrowserPanel::layout() {
  if (!m_itemsLoaded) {
    // Set before the call, so a layout started from within loadItems() does not load again.
    m_itemsLoaded = true;
    m_browser->loadItems();
  }
  m_layoutValid = true;
  int n = m_browser->getItemCount();
  m_items.clear();
  m_gaps.clear();
  int w = m_itemSize.lx, h = m_itemSize.ly, lx = getLx(), ly = getLy();
  TPoint pos(1, ly - h - 1);
  bool firstRow = true;
  // Only whole columns count: with w = 30 and lx = 100 there are 99 / 31 = 3, and rowWidth is 93.
  // A wide item then ends at x = 92, just where the third normal item ends.
  int rowWidth = (w + 1) * ((lx - 1) / (w + 1));
  // Records the unused right end of the row for repaint() to fill, then moves down one row. Rows
  // are h + 1 apart, so after the first row the gap's top is one lower, or it would overlap the
  // gap above.
  auto endRow = [&] {
    if (pos.x < lx)
      m_gaps.push_back(TRect(pos.x, pos.y - 1, lx - 1, pos.y + h - (firstRow ? 0 : 1)));
    pos = TPoint(1, pos.y - h - 1);
    firstRow = false;
  };
  m_items.reserve(n);
  for (int i = 0; i < n; ++i) {
    if (m_browser->isItemWide(i)) {
      if (pos.x > 1) endRow();
      m_items.push_back(TRect(pos.x, pos.y, pos.x + rowWidth - 2, pos.y + h - 1));
      pos.x += rowWidth;
      endRow();
    } else {
      if (pos.x + w >= lx) endRow();
      m_items.push_back(TRect(pos.x, pos.y, pos.x + w - 1, pos.y + h - 1));
      pos.x += w + 1;
    }
  }
  // With items present, pos.x is below 2 when a wide item has just closed its row and pos stands
  // on an empty one. Both branches give the line below the last used row; with no items the
  // content is 1 high.
  if (n == 0 || pos.x < 2) {
    m_contentBottom = pos.y + h;
  } else {
    if (pos.x < lx) m_gaps.push_back(TRect(pos.x, pos.y - 1, lx - 1, pos.y + h - (firstRow ? 0 : 1)));
    m_contentBottom = pos.y - 1;
  }
  setContentSize(TDimension(rowWidth + 1, ly - m_contentBottom));
}

int ItemBrowserPanel::itemAt(const TPoint &p) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].contains(p)) return int(i);
  return -1;
}

void ItemBrowserPanel::configureNotify(const TDimension &size) {
  TScrollView::configureNotify(size);
  layout();
  invalidate();
}

void ItemBrowserPanel::repaint() {
  if (!m_layoutValid) layout();
  TRect clip;
  getClipRect(clip);
  const TPoint &offset = getScrollPosition();
  // An empty clip is taken as the whole panel. The clip is then moved into content coordinates,
  // where the item rectangles are.
  TRect contentClip = clip.isEmpty() ? TRect(0, 0, getLx() - 1, getLy() - 1) : clip;
  contentClip = TRect(contentClip.x0 - offset.x, contentClip.y0 - offset.y, contentClip.x1 - offset.x,
                      contentClip.y1 - offset.y);
  for (size_t i = 0; i < m_items.size(); ++i) {
    TRect r(m_items[i].x0, m_items[i].y0 + 1, m_items[i].x1, m_items[i].y1 + 1);
    TRect outer = r.enlarge(1);
    if (!outer.overlaps(contentClip)) continue;
    bool selected = int(i) == m_selected;
    m_browser->drawItem(this, r, int(i), selected);
    setColor(selected ? QkConsts::Cyan : TWidget::Black);
    drawRect(outer);
    if (selected) drawRect(r);
  }
  // Neighbours share a frame column, so an item to the right paints black over the selected item's
  // edge; this draws it in cyan again.
  if (m_selected >= 0 && m_selected < int(m_items.size())) {
    setColor(QkConsts::Cyan);
    drawRect(m_items[m_selected].enlarge(1));
  }
  setColor(getBackgroundColor());
  for (const TRect &gap : m_gaps)
    fillRect(gap.isEmpty() ? gap : TRect(gap.x0, gap.y0 - 1, gap.x1, gap.y1 + 1));
  if (m_contentBottom - 1 >= contentClip.y0) fillRect(0, contentClip.y0, getLx() - 1, m_contentBottom);
}

void ItemBrowserPanel::leftButtonDown(const TMouseEvent &event) {
  TPoint q = event.m_pos - getScrollPosition();
  // itemAt() needs current rectangles. A click beside the items clears the selection without
  // calling onSelect().
  if (!m_layoutValid) layout();
  m_selected = itemAt(q);
  if (m_selected >= 0) m_browser->onSelect(m_selected);
  invalidate();
}

// The key goes with the item under the pointer, not the selected one; -1 means none.
void ItemBrowserPanel::keyDown(int key, unsigned long, const TPoint &pos) {
  int index = m_layoutValid ? itemAt(pos - getScrollPosition()) : -1;
  m_browser->onKey(key, index);
}

std::wstring ItemBrowserPanel::getTooltipString(const TPoint &pos) {
  if (!m_layoutValid) return std::wstring();
  int i = itemAt(pos - getScrollPosition());
  return i < 0 ? std::wstring() : m_browser->getTooltipString(i);
}

std::string ItemBrowserPanel::getContextHelpReference(const TPoint &pos) {
  if (!m_layoutValid) return std::string();
  int i = itemAt(pos - getScrollPosition());
  return i < 0 ? std::string() : m_browser->getContextHelpReference(i);
}

// ---------------------------------------------------------------- TItemBrowser

TItemBrowser::TItemBrowser(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_imp(std::make_unique<Imp>()) {
  m_imp->panel = new ItemBrowserPanel(this, "itemBrowserPanel");
  m_imp->scrollbar = new TScrollbar(this, "scrollbar");
  m_imp->panel->setScrollbars(nullptr, m_imp->scrollbar);
  m_imp->panel->setContentSize(TDimension(1, 800));
}

TItemBrowser::~TItemBrowser() = default;

void TItemBrowser::setBackgroundColor(const TGuiColor &color) {
  TWidget::setBackgroundColor(color);
  m_imp->panel->setBackgroundColor(color);
}

void TItemBrowser::configureNotify(const TDimension &size) {
  int bx = m_imp->borderX, by = m_imp->borderY, w = size.lx, h = size.ly;
  // The bar takes the 16 pixels at the right: for w = 200 and no border, the panel spans 0 to 183
  // and the bar 184 to 199.
  m_imp->panel->setGeometry(TRect(bx, by, w - bx - 17, h - by - 1));
  m_imp->scrollbar->setGeometry(TRect(w - bx - 16, by, w - bx - 1, h - by - 1));
}

void TItemBrowser::setItemSize(const TDimension &size) {
  m_imp->panel->m_itemSize = size;
  // The next repaint, click or resize builds the layout anew.
  m_imp->panel->m_layoutValid = false;
}

TDimension TItemBrowser::getItemSize() const { return m_imp->panel->m_itemSize; }

// Takes effect at the next configureNotify().
void TItemBrowser::setBorder(int x, int y) {
  m_imp->borderX = x;
  m_imp->borderY = y;
}

// Does not call onSelect(). The index is stored unchecked, and repaint() tests its range before
// using it.
void TItemBrowser::select(int index) {
  m_imp->panel->m_selected = index;
  m_imp->panel->invalidate();
}

int TItemBrowser::getSelected() const { return m_imp->panel->m_selected; }

// Reads the item count and the wide items again, but items already loaded are not loaded a second
// time.
void TItemBrowser::update() {
  m_imp->panel->layout();
  m_imp->panel->invalidate();
}

ItemBrowserPanel *TItemBrowser::getPanel() const { return m_imp->panel; }
TScrollbar *TItemBrowser::getScrollbar() const { return m_imp->scrollbar; }
