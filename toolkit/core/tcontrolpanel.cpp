/*
 * Arranges a panel's sons through a tree of rows and columns. add, beginRow and addSeparator
 * append to the innermost open container; configureNotify then sends cell rectangles down the
 * tree, each container measuring its children with getSize before placing them. draw walks the
 * same tree to paint the separators, which use the rectangle stored by the last layout pass.
 */
#include "tcontrolpanel.h"

#include <algorithm>

#include "qkconsts.h"
#include "tstringtable.h"

void LayoutItem::draw(TWidget *) {}

ContainerLayoutItem::~ContainerLayoutItem() {
  for (LayoutItem *item : m_items) delete item;
}

void ContainerLayoutItem::draw(TWidget *widget) {
  for (LayoutItem *item : m_items) item->draw(widget);
}

void ContainerLayoutItem::addItem(LayoutItem *item) { m_items.push_back(item); }

// With widths 40 and 60 in a row 200 wide, getSize gives 130 and free is 70, so Left puts the
// children at 10 and 60, Right at 80 and 130.
int ContainerLayoutItem::offset(int alignment, int i, int n, int s, int free, int gap) {
  if (alignment == TWidget::Left) return s + i * gap;
  if (alignment == TWidget::Right) return free + s + i * gap;
  return s + (i * free) / (n + 1);
}

TDimension ColumnLayoutItem::getSize() {
  TDimension size(0, 0);
  for (LayoutItem *item : m_items) {
    TDimension d = item->getSize();
    size.lx = std::max(size.lx, d.lx);
    size.ly += d.ly;
  }
  size.ly += (int(m_items.size()) + 1) * VerticalGap;
  return size;
}

void ColumnLayoutItem::setGeometry(const TRect &rect) {
  int n = int(m_items.size());
  // getSize already counts the gaps, so free is what is left beyond them. In a cell that is too
  // low it stays 0 and the last children may run past the bottom.
  int free = std::max(0, rect.getLy() - getSize().ly);
  int s = 0;
  for (int i = 1; i <= n; ++i) {
    LayoutItem *item = m_items[size_t(i - 1)];
    int h = item->getSize().ly;
    int off = offset(m_alignment, i, n, s, free, VerticalGap);
    // y grows upwards, so offsets are taken from the top: with y1 100, offset 3 and height 20 the
    // child gets 77 to 96.
    item->setGeometry(TRect(rect.x0, rect.y1 - off - h, rect.x1, rect.y1 - off - 1));
    s += h;
  }
}

TDimension RowLayoutItem::getSize() {
  TDimension size(0, 0);
  for (LayoutItem *item : m_items) {
    TDimension d = item->getSize();
    size.lx += d.lx;
    size.ly = std::max(size.ly, d.ly);
  }
  size.lx += (int(m_items.size()) + 1) * HorizontalGap;
  return size;
}

void RowLayoutItem::setGeometry(const TRect &rect) {
  int n = int(m_items.size());
  int free = std::max(0, rect.getLx() - getSize().lx);
  int s = 0;
  for (int i = 1; i <= n; ++i) {
    LayoutItem *item = m_items[size_t(i - 1)];
    int w = item->getSize().lx;
    int off = offset(m_alignment, i, n, s, free, HorizontalGap);
    item->setGeometry(TRect(rect.x0 + off, rect.y0, rect.x0 + off + w - 1, rect.y1));
    s += w;
  }
}

void SeparatorLayoutItem::draw(TWidget *widget) {
  int middle = (m_rect.y1 + m_rect.y0) / 2;
  int start = m_rect.x0;
  if (!m_title.empty()) {
    TDimension size = widget->getTextSize(m_title);
    widget->setColor(TWidget::Black);
    widget->drawText(TPoint(m_rect.x0, middle - size.ly / 2 + 2), m_title);
    start = m_rect.x0 + size.lx + 5;
  }
  // A title that fills the cell leaves no room for a line.
  if (start > m_rect.x1) return;
  widget->setColor(QkConsts::Gray150);
  widget->drawLine(TPoint(start, middle), TPoint(m_rect.x1, middle));
}

void WidgetLayoutItem::setGeometry(const TRect &rect) {
  TPoint hot = m_widget->getHotSpot();
  // Subtracting the hot spot puts that point, not the widget's own corner, on the indented cell
  // corner: x0 5, indent 20 and hot spot 3 give 22.
  int x = rect.x0 + m_indent - hot.x, y = rect.y0 - hot.y;
  if (m_stretch) {
    m_widget->setGeometry(TRect(x, y, rect.x1 + m_indent - hot.x, rect.y1 - hot.y));
    m_widget->invalidate();
  }
  m_widget->setGeometry(TRect(TPoint(x, y), m_widget->getSize()));
  m_widget->invalidate();
}

TControlPanel::TControlPanel(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_layout(new Layout) {
  if (const TStringTable *table = TStringTable::instance())
    if (const StringTableItem *item = table->getItem(name)) setHelp(item->m_secondText, item->m_thirdText);
}

TControlPanel::~TControlPanel() { delete m_layout; }

void TControlPanel::draw() { m_layout->draw(this); }

void TControlPanel::configureNotify(const TDimension &size) {
  // At 1 by 1 the inset rectangle would run from 5 to -4, so the sons stay where they are.
  if (size.lx <= 1 && size.ly <= 1) return;
  m_layout->setGeometry(TRect(5, 5, size.lx - 5, size.ly - 5));
  invalidate();
}

void TControlPanel::add(TWidget *widget, bool stretch) {
  m_layout->open()->addItem(new WidgetLayoutItem(widget, stretch, m_layout->m_indent));
}

void TControlPanel::beginRow(TWidget::Alignment alignment) {
  auto *row = new RowLayoutItem(alignment);
  // The enclosing container owns the row; m_open only marks where later items go.
  m_layout->open()->addItem(row);
  m_layout->m_open.push_back(row);
}

void TControlPanel::endRow() {
  // The root column stays on the stack, so open() has a container to return even after surplus
  // calls.
  if (m_layout->m_open.size() > 1) m_layout->m_open.pop_back();
}

void TControlPanel::addSeparator(const std::string &name) {
  m_layout->open()->addItem(new SeparatorLayoutItem(TStringTable::translate(name)));
}

void TControlPanel::setTab(int indent) { m_layout->m_indent = indent; }

TDimension TControlPanel::getMinimumSize() {
  TDimension size = m_layout->getSize();
  return TDimension(size.lx + 10, size.ly + 60);
}
