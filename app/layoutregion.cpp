/*
 * Hands a rectangle down the layout tree until the leaves place their widgets. A container splits
 * what it gets and calls setGeometry on its children, which store their part and pass it on. A
 * fixed child's size is read back from its m_rect, so that rectangle must be set before the parent
 * is laid out.
 */
#include "layoutregion.h"

#include "twidget.h"

namespace {
// Both ends count: 0 to 9 gives 10, and an end below its start gives 0.
int extent(int a0, int a1) { return a1 >= a0 ? a1 - a0 + 1 : 0; }
}  // namespace

LayoutRegion::LayoutRegion(int size, bool fixed)
    : m_rect(0, 0, size - 1, size - 1), m_fixedWidth(fixed), m_fixedHeight(fixed) {}

void LayoutSimpleRegion::setGeometry(const TRect &rect) {
  m_rect = rect;
  if (!m_widget) return;
  m_widget->setGeometry(rect);
  m_widget->invalidate();
}

void LayoutContainerRegion::setGeometry(const TRect &r) {
  m_rect = r;
  if (m_children.empty()) return;
  if (m_children.size() == 1) {
    m_children[0]->setGeometry(r);
    return;
  }
  if (m_kind == Overlapped) {
    LayoutRegion *corner = m_children[0].get();
    // In a box 300 wide from (0, 0), a flexible corner gets w = 100: x from 180 to 279 and y from
    // 20 to 94, so 75 high.
    int w = corner->m_fixedWidth ? extent(corner->m_rect.x0, corner->m_rect.x1) : extent(r.x0, r.x1) / 3;
    corner->setGeometry(TRect(r.x1 - 19 - w, r.y0 + 20, r.x1 - 20, r.y0 + 19 + (3 * w) / 4));
    for (size_t i = 1; i < m_children.size(); ++i) m_children[i]->setGeometry(r);
    return;
  }
  bool vertical = m_kind == Vertical;
  auto own = [vertical](const LayoutRegion *c) {
    return vertical ? extent(c->m_rect.y0, c->m_rect.y1) : extent(c->m_rect.x0, c->m_rect.x1);
  };
  auto isFixed = [vertical](const LayoutRegion *c) { return vertical ? c->m_fixedHeight : c->m_fixedWidth; };
  int fixedSum = 0, flexible = 0;
  for (auto &c : m_children) {
    if (isFixed(c.get()))
      fixedSum += own(c.get());
    else
      ++flexible;
  }
  int total = vertical ? extent(r.y0, r.y1) : extent(r.x0, r.x1);
  int share = 0, firstShare = 0;
  if (flexible > 0) {
    // With 100 pixels, 20 of them fixed, and three flexible children, share is 26 and firstShare
    // 28.
    share = (total - fixedSum) / flexible;
    firstShare = total - share * (flexible - 1) - fixedSum;
  }
  // y grows upwards, so a vertical box starts at y1 and works down.
  int pos = vertical ? r.y1 : r.x0;
  for (size_t i = 0; i < m_children.size(); ++i) {
    LayoutRegion *c = m_children[i].get();
    int h = isFixed(c) ? own(c) : (i == 0 ? firstShare : share);
    if (vertical) {
      c->setGeometry(TRect(r.x0, pos - h + 1, r.x1, pos));
      pos -= h;
    } else {
      c->setGeometry(TRect(pos, r.y0, pos + h - 1, r.y1));
      pos += h;
    }
  }
}
