/*
 * Keeps a tree of owned items and shows its open part as a flat list of rows. Changes to the root
 * items, and toggling, mark the rows stale; ensureRows then rebuilds them through
 * updateVisibleItems and addItemAndSons. Row positions are relative to the content top, and
 * getPlacement and getIndexFromY convert between them and widget pixels using the scroll offsets.
 * A click goes to toggle, selectItem or the rename field, which hands its text back through
 * renameCurrentItem.
 */
#include "ttreeview.h"

#include <algorithm>

#include "qkconsts.h"
#include "texception.h"
#include "tkeyboard.h"
#include "tscrollbar.h"

// ------------------------------------------------------------ item parents

TTreeViewItemParent::~TTreeViewItemParent() { deleteChildren(); }

void TTreeViewItemParent::deleteChildren() {
  // Each child leaves the list as it is deleted.
  while (!m_children.empty()) {
    TTreeViewItem *child = m_children.front();
    delete child;
    if (!m_children.empty() && m_children.front() == child) m_children.erase(m_children.begin());
  }
}

TTreeViewItem *TTreeViewItemParent::getItem(int index) const {
  return index >= 0 && index < int(m_children.size()) ? m_children[index] : nullptr;
}

TTreeViewItem *TTreeViewItemParent::getItem(const std::string &name) const {
  return getItem(toWideString(name));
}

TTreeViewItem *TTreeViewItemParent::getItem(const std::wstring &name) const {
  for (TTreeViewItem *child : m_children)
    if (child->getName() == name) return child;
  return nullptr;
}

bool TTreeViewItemParent::hasChild(TTreeViewItem *item) const {
  return std::find(m_children.begin(), m_children.end(), item) != m_children.end();
}

void TTreeViewItemParent::addItem(TTreeViewItem *item) {
  if (item) item->setParent(this);
}

void TTreeViewItemParent::removeItem(TTreeViewItem *item) {
  if (item && item->getParent() == this) item->setParent(nullptr);
}

void TTreeViewItemParent::clearItems() {
  deleteChildren();
  onItemChange();
}

// ------------------------------------------------------------------- items

TTreeViewItem::TTreeViewItem(TTreeViewItemParent *parent) { setParent(parent); }

// The sons go first, while this object can still take their onItemChange calls. The item then
// leaves its parent's list before the parent is told, so the parent's handler does not find it
// there.
TTreeViewItem::~TTreeViewItem() {
  deleteChildren();
  onItemChange();
  if (m_parent) {
    auto &list = m_parent->m_children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_parent->onItemChange();
  }
}

// The old link is cut before old->onItemChange runs, and the new one is made before
// parent->onItemChange. The constructor comes through here too, before a derived class is built,
// so a handler must not count on that class's overrides, such as getName.
void TTreeViewItem::setParent(TTreeViewItemParent *parent) {
  if (parent == m_parent) return;
  if (TTreeViewItemParent *old = m_parent) {
    auto &list = old->m_children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_parent = nullptr;
    old->onItemChange();
  }
  m_parent = parent;
  if (parent) {
    parent->m_children.push_back(this);
    parent->onItemChange();
  }
}

void TTreeViewItem::clearParent() {
  if (!m_parent) return;
  auto &list = m_parent->m_children;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  m_parent = nullptr;
}

// isOpen() is still false while onOpen runs, so sons can be added there before the item counts as
// open.
void TTreeViewItem::open() {
  onOpen();
  setFlag(Open, true);
}

void TTreeViewItem::close() {
  onClose();
  setFlag(Open, false);
}

void TTreeViewItem::refresh() {
  if (!isOpen()) return;
  close();
  open();
}

void TTreeViewItem::drawIcon(TTreeView *view, const TPoint &p) {
  TDimension size = getIconSize();
  TRect box(p.x + 4, p.y + 4, p.x + size.lx - 5, p.y + size.ly - 5);
  if (box.isEmpty()) return;
  view->setColor(TWidget::Black);
  view->drawRect(box);
  TRect inside = box.enlarge(-1);
  if (inside.isEmpty()) return;
  view->setColor(QkConsts::Cyan);
  view->fillRect(inside);
}

void TTreeViewItem::drawName(TTreeView *view, const TPoint &p) {
  TDimension icon = getIconSize();
  std::wstring name = getName();
  TDimension text = view->getTextSize(name);
  if (isSelected()) {
    view->setColor(QkConsts::Yellow);
    view->fillRect(p.x + icon.lx, p.y, p.x + icon.lx + text.lx + 4, p.y + icon.ly - 1);
  }
  view->setColor(TWidget::Black);
  view->drawText(TPoint(p.x + icon.lx, p.y + icon.ly / 2 - text.ly / 2), name);
}

void TTreeViewItem::draw(TTreeView *view, const TPoint &p) {
  drawIcon(view, p);
  drawName(view, p);
}

int TTreeViewItem::getWidth(TTreeView *view) {
  return view->getTextSize(getName()).lx + getIconSize().lx + 8;
}

// ------------------------------------------------------------ rename field

class RenameTextField final : public TTextField {
public:
  RenameTextField(TTreeView *view) : TTextField(view, "textfield"), m_view(view) { hide(); }

  void onFocusChange(bool on) override {
    TTextField::onFocusChange(on);
    if (!on) close();
  }
  void keyDown(int key, unsigned long shift, const TPoint &pos) override {
    if (key == 13)
      close();
    else
      TTextField::keyDown(key, shift, pos);
  }
  // Commits the stripped text to the view's current item.
  void close() override {
    // hide() comes before giveKeysBack() below, so if giving up the keys reports a focus loss, the
    // nested close() stops here and the name is committed once.
    if (isHidden()) return;
    enableIme(this, false);
    std::wstring text = getText();
    size_t first = text.find_first_not_of(L" \t");
    size_t last = text.find_last_not_of(L" \t");
    // Text of nothing but spaces and tabs becomes an empty name, which is still passed on to the
    // item's rename().
    text = first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
    setText(text);
    hide();
    giveKeysBack();
    m_view->renameCurrentItem(text);
  }

private:
  TTreeView *m_view;
};

// -------------------------------------------------------------------- view

TTreeView::TTreeView(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_renameField(new RenameTextField(this)) {}

TTreeView::~TTreeView() {
  // The items go before the widget part: their changes reach a live view.
  deleteChildren();
}

TTextField *TTreeView::getRenameField() const { return m_renameField; }

bool TTreeView::barsAreSons() const {
  return m_hsb && m_vsb && m_hsb->getParent() == this && m_vsb->getParent() == this;
}

void TTreeView::setScrollbars(TScrollbar *horizontal, TScrollbar *vertical) {
  m_hsb = horizontal;
  m_vsb = vertical;
  if (m_hsb) m_hsb->setAction(new TScrollbarAction<TTreeView>(this, &TTreeView::scrollToX));
  if (m_vsb) m_vsb->setAction(new TScrollbarAction<TTreeView>(this, &TTreeView::scrollToY));
}

void TTreeView::scrollToX(int x) {
  if (x == m_offsetX) return;
  m_offsetX = x;
  invalidate();
}

void TTreeView::scrollToY(int y) {
  if (y == m_offsetY) return;
  m_offsetY = y;
  invalidate();
}

const std::vector<TTreeView::Row> &TTreeView::getRows() {
  ensureRows();
  return m_rows;
}

void TTreeView::addItemAndSons(TTreeViewItem *item, int x) {
  TDimension icon = item->getIconSize();
  Row row;
  row.x = x;
  // Rows stack downwards from 0: with 20-pixel icons the first bottom edge is -20 and the second
  // -40. A son of an item at x 0 with a 30-pixel icon is indented to 0 + 10 + 15 = 25.
  row.y = -m_totalHeight - icon.ly;
  row.height = icon.ly;
  row.item = item;
  m_rows.push_back(row);
  m_totalHeight += icon.ly;
  if (!item->isOpen()) return;
  int n = item->getItemCount();
  for (int i = 0; i < n; ++i) {
    size_t first = m_rows.size();
    addItemAndSons(item->getItem(i), x + 10 + icon.lx / 2);
    // The flags are set through the index, as the recursion grows m_rows and may move its
    // elements. A lone son gets both flags.
    if (i == 0) m_rows[first].flags |= Row::FirstChild;
    if (i == n - 1) m_rows[first].flags |= Row::LastChild;
  }
}

void TTreeView::updateVisibleItems() {
  // Rows are about to be renumbered, so the selection is carried over by item. The pointer is
  // compared but not followed, and m_selected ends at -1 if the item has no row any more.
  TTreeViewItem *selected = m_selected >= 0 && m_selected < int(m_rows.size()) ? m_rows[m_selected].item : nullptr;
  m_rows.clear();
  m_totalHeight = 0;
  m_selected = -1;
  for (int i = 0; i < getItemCount(); ++i) {
    size_t first = m_rows.size();
    addItemAndSons(getItem(i), 0);
    m_rows[first].flags |= Row::Root;
  }
  m_rowsValid = true;
  updateScrollbars();
  if (selected)
    for (size_t i = 0; i < m_rows.size(); ++i)
      if (m_rows[i].item == selected) {
        m_selected = int(i);
        break;
      }
}

void TTreeView::updateScrollbars() {
  bool sons = barsAreSons();
  int H = getLy(), W = getLx();
  if (m_vsb) {
    // The first 20 is spare room around the rows, the second makes up for the horizontal bar
    // inside the view. With 600 pixels of rows, both bars inside and H = 400, content is 640 and
    // the offset runs from 0 to 240.
    int content = m_totalHeight + 20 + (sons ? 20 : 0);
    if (content > H) {
      m_offsetY = std::clamp(m_offsetY, 0, content - H);
      m_vsb->setValue(m_offsetY, 0, content - H, H);
    } else {
      m_offsetY = 0;
      m_vsb->setValue(0, 0, 0, 0);
    }
    m_vsb->invalidate();
  }
  if (m_hsb) {
    int extent = 0, margin = sons ? 40 : 20;
    for (const Row &row : m_rows) extent = std::max(extent, row.item->getWidth(this) + row.x + margin);
    if (extent > W) {
      // Horizontal offsets are zero or negative, as the content moves left: an extent of 260 in a
      // width of 200 allows -60 to 0.
      m_offsetX = std::clamp(m_offsetX, W - extent, 0);
      m_hsb->setValue(m_offsetX, W - extent, 0, W);
    } else {
      m_offsetX = 0;
      m_hsb->setValue(0, 0, 0, 0);
    }
    m_hsb->invalidate();
  }
}

void TTreeView::getPlacement(int index, TRect &rect) {
  ensureRows();
  if (index < 0 || index >= int(m_rows.size())) {
    rect = TRect();
    return;
  }
  const Row &row = m_rows[index];
  int x0 = row.x + m_leftMargin + m_offsetX;
  // In a view 400 high and not scrolled, a first row of 20 pixels has its bottom at 400 - 20 - 10
  // = 370 and its top at 389; a larger m_offsetY moves the rows up.
  int y0 = getLy() + m_offsetY + row.y - m_topMargin;
  rect = TRect(x0, y0, getLx() - 1, y0 + row.height - 1);
}

int TTreeView::getIndexFromY(int y) {
  ensureRows();
  // Undoes the scroll, so t compares with unscrolled rows. At H = 400 with 20-pixel rows, t = 365
  // passes the first row, whose bottom is 370, and stops at the second, at 350. Below the last row
  // the result is -1.
  int t = y - m_offsetY, H = getLy();
  if (t > H - m_topMargin) return -1;
  // Rows go down in order: find the first whose bottom is at or below t.
  auto it = std::partition_point(m_rows.begin(), m_rows.end(),
                                 [&](const Row &row) { return row.y + H - m_topMargin > t; });
  return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

void TTreeView::configureNotify(const TDimension &size) {
  int corner = barsAreSons() ? 20 : 0;
  if (m_hsb && m_hsb->getParent() == this) m_hsb->setGeometry(TRect(0, 0, size.lx - corner - 1, 19));
  if (m_vsb && m_vsb->getParent() == this) m_vsb->setGeometry(TRect(size.lx - 20, corner, size.lx - 1, size.ly - 1));
  updateScrollbars();
  invalidate();
}

void TTreeView::drawButton(const TPoint &c, bool open) {
  setColor(getBackgroundColor());
  fillRect(c.x - 3, c.y - 3, c.x + 3, c.y + 3);
  setColor(QkConsts::Gray150);
  drawRect(c.x - 3, c.y - 3, c.x + 3, c.y + 3);
  drawLine(TPoint(c.x - 1, c.y), TPoint(c.x + 1, c.y));
  if (!open) drawLine(TPoint(c.x, c.y - 1), TPoint(c.x, c.y + 1));
}

void TTreeView::repaint() {
  ensureRows();
  int W = getLx(), H = getLy();
  if (m_rows.empty()) {
    clear();
    return;
  }
  const TGuiColor &background = getBackgroundColor();
  TRect first, last;
  getPlacement(0, first);
  getPlacement(int(m_rows.size()) - 1, last);
  setColor(background);
  fillRect(0, first.y1 + 1, W - 1, H - 1);
  fillRect(0, 0, W - 1, last.y0 - 1);
  auto dot = [this](int x, int y) { drawLine(TPoint(x, y), TPoint(x, y)); };
  // Dots sit on odd y of the widget, whatever row draws them, so a vertical line keeps its spacing
  // across row borders.
  auto oddFrom = [](int y) { return (y & 1) ? y : y + 1; };
  // Connector columns that must run on through the rows below. A son that is not the last pushes
  // its column, its descendants draw it, and its next sibling pops it. With sons B and C, where B
  // is open, B's column passes beside B's own sons until C takes it off.
  std::vector<int> pending;
  for (int i = 0; i < int(m_rows.size()); ++i) {
    const Row &row = m_rows[i];
    TRect r;
    getPlacement(i, r);
    bool root = row.flags & Row::Root;
    if (!root && !(row.flags & Row::FirstChild) && !pending.empty()) pending.pop_back();
    int c = r.x0 - 10, m = r.y0 + row.height / 2;
    // Rows go downwards, so once one lies wholly below the widget the rest do too.
    if (r.y1 < 0) break;
    // Rows above the top edge only keep the connector stack right.
    if (r.y0 < H) {
      setColor(background);
      fillRect(r);
      row.item->draw(this, TPoint(r.x0, r.y0));
      setColor(background);
      // Cleared after the item has drawn, so anything it put left of its icon is gone before the
      // connectors and button go on.
      fillRect(0, r.y0, r.x0 - 1, r.y1);
      setColor(QkConsts::Gray150);
      for (int k = 0; k <= 8; k += 2) dot(c + k, m);
      if (!root) {
        for (int y = oddFrom(m); y <= r.y1; y += 2) dot(c, y);
        if (!(row.flags & Row::LastChild))
          for (int y = oddFrom(r.y0); y < m; y += 2) dot(c, y);
      }
      for (int x : pending)
        for (int y = oddFrom(r.y0); y <= r.y1; y += 2) dot(x, y);
      if (!row.item->isLeaf()) drawButton(TPoint(c, m), row.item->isOpen());
    }
    if (!root && !(row.flags & Row::LastChild)) pending.push_back(c);
  }
  if (!m_renameField->isHidden()) {
    setColor(TWidget::Black);
    drawRect(m_renameField->getGeometry().enlarge(1));
  }
  if (barsAreSons()) {
    setColor(background);
    fillRect(W - 20, 0, W, 20);
  }
}

void TTreeView::closeRenameField() { m_renameField->close(); }

void TTreeView::deselectCurrent() {
  ensureRows();
  if (m_selected < 0 || m_selected >= int(m_rows.size())) return;
  m_rows[m_selected].item->select(false);
  invalidateRow(m_selected);
}

void TTreeView::invalidateRow(int index) {
  TRect r;
  getPlacement(index, r);
  if (!r.isEmpty()) invalidate(r);
}

void TTreeView::toggle(TTreeViewItem *item) {
  if (item->isOpen()) {
    item->close();
    onCollapse(item);
  } else {
    item->open();
    onExpand(item);
  }
  // Opening and closing do not report through onItemChange by themselves, so the rows are marked
  // stale here.
  m_rowsValid = false;
  invalidate();
}

void TTreeView::leftButtonDown(const TMouseEvent &event) {
  // Commits a pending rename while the renamed item is still the selected one; after selectItem
  // the text would go to another item.
  closeRenameField();
  int index = getIndexFromY(event.m_pos.y);
  if (index < 0) return;
  const Row &row = m_rows[index];
  TTreeViewItem *item = row.item;
  int ex = event.m_pos.x - m_offsetX;
  // This strip is the 20 pixels left of the icon, since getPlacement adds a left margin of 20 to
  // row.x.
  if (ex >= row.x && ex <= row.x + 20) {
    toggle(item);
    return;
  }
  if (ex > row.x + 20 && index == m_selected && item->isRenameEnabled()) {
    TRect r;
    getPlacement(index, r);
    TDimension icon = item->getIconSize();
    TRect field(r.x0 + icon.lx, r.y0, getLx() - 5, r.y0 + icon.ly - 1);
    field += getContentOffset();
    m_renameField->setGeometry(field);
    m_renameField->setText(item->getName());
    m_renameField->show();
    enableIme(m_renameField, true);
    setFocusOwner(m_renameField);
    invalidate(field.enlarge(2));
    return;
  }
  selectItem(index);
}

TTreeViewItem *TTreeView::getSelectedItem() {
  ensureRows();
  return m_selected >= 0 && m_selected < int(m_rows.size()) ? m_rows[m_selected].item : nullptr;
}

// The index refers to the rows after deselectCurrent has brought them up to date. One out of range
// leaves nothing selected and skips onSelect.
void TTreeView::selectItem(int index) {
  deselectCurrent();
  m_selected = index;
  if (index < 0 || index >= int(m_rows.size())) return;
  TTreeViewItem *item = m_rows[index].item;
  item->select(true);
  invalidateRow(index);
  onSelect(item);
}

// Null clears the selection. An item without a row, such as one inside a closed item, is still
// flagged and reported, but m_selected stays -1. onSelect is called with null as well, so an
// override must allow for it.
void TTreeView::select(TTreeViewItem *item) {
  deselectCurrent();
  if (item) item->select(true);
  m_selected = -1;
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].item == item) {
      m_selected = int(i);
      invalidateRow(m_selected);
      break;
    }
  onSelect(item);
}

void TTreeView::selectParent() {
  TTreeViewItem *item = getSelectedItem();
  if (!item || !item->getParent()) return;
  // A parent's row comes before its sons', so the search goes up. For a root item the parent is
  // the view, which has no row, and the selection stays.
  for (int i = m_selected - 1; i >= 0; --i)
    if (m_rows[i].item == item->getParent()) {
      selectItem(i);
      return;
    }
}

void TTreeView::selectSon(const std::string &name) {
  TTreeViewItem *item = getSelectedItem();
  if (!item) return;
  if (!item->isOpen()) {
    item->open();
    onExpand(item);
    // Rebuilt at once: the son has no row until then, and m_selected is found anew for the search
    // below.
    updateVisibleItems();
    invalidate();
  }
  TTreeViewItem *son = item->getItem(name);
  if (!son) return;
  for (int i = m_selected + 1; i < int(m_rows.size()); ++i)
    if (m_rows[i].item == son) {
      selectItem(i);
      return;
    }
}

void TTreeView::refreshCurrentItem() {
  TTreeViewItem *item = getSelectedItem();
  if (!item) return;
  if (item->isOpen()) item->refresh();
  updateVisibleItems();
  invalidate();
}

void TTreeView::renameCurrentItem(const std::wstring &name) {
  TTreeViewItem *item = getSelectedItem();
  if (!item) return;
  item->rename(name);
  TRect r;
  getPlacement(m_selected, r);
  // The margin of 2 covers the frame that repaint draws one pixel outside the rename field.
  // onSelect then goes out again for the same item, now that it has been given the name.
  invalidate(r.enlarge(2));
  onSelect(item);
}

std::wstring TTreeView::getTooltipString(const TPoint &pos) {
  // Only y counts, so the whole width of a row answers.
  int i = getIndexFromY(pos.y);
  return i < 0 ? std::wstring() : m_rows[i].item->getTooltipString();
}

std::string TTreeView::getContextHelpReference(const TPoint &pos) {
  int i = getIndexFromY(pos.y);
  return i < 0 ? std::string() : m_rows[i].item->getContextHelpReference();
}
