/*
 * Draws a box with a caption and flips its state when the mouse is released inside it. The release
 * handler changes the state, asks for a repaint and then notifies the listeners, so they already
 * see the new value through isSelected().
 */
#include "tcheckbox.h"

#include <vector>

#include "qkconsts.h"
#include "tstringtable.h"

struct TCheckBox::Imp {
  bool selected = false;
  std::vector<TCheckBoxActionInterface *> actions;
};

TCheckBox::TCheckBox(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_imp(std::make_unique<Imp>()) {
  setGeometry(TRect(getPosition(), TDimension(120, 20)));
  if (const TStringTable *table = TStringTable::instance())
    if (const StringTableItem *item = table->getItem(name))
      setHelp(item->m_secondText, item->m_thirdText);
}

// Defined here because the unique_ptr needs the complete Imp to delete it. The listeners in its
// list are left alone.
TCheckBox::~TCheckBox() = default;

void TCheckBox::repaint() {
  clear();
  // At the default height of 20 this gives 4, so the box covers rows 4 to 15.
  int y0 = boxBottom(getLy());
  const TGuiColor &frame = isEnabled() ? TWidget::Black : QkConsts::Gray150;
  setColor(frame);
  drawLine(TPoint(2, y0), TPoint(11, y0));
  drawLine(TPoint(2, y0 + 11), TPoint(11, y0 + 11));
  drawLine(TPoint(1, y0 + 1), TPoint(1, y0 + 10));
  drawLine(TPoint(12, y0 + 1), TPoint(12, y0 + 10));
  setColor(getBackgroundColor());
  for (TPoint corner : {TPoint(1, y0), TPoint(12, y0), TPoint(1, y0 + 11), TPoint(12, y0 + 11)})
    drawLine(corner, corner);
  setColor(isEnabled() ? TWidget::White : QkConsts::Gray240);
  fillRect(2, y0 + 1, 11, y0 + 10);
  // A disabled box shows no mark, though its selected state is kept.
  if (m_imp->selected && isEnabled()) {
    setColor(TWidget::Black);
    // Three copies of the tick, each one pixel higher, make it thick. With y0 at 4 the first runs
    // from (3, 8) to (5, 6), then from (6, 7) to (10, 11).
    for (int k = 0; k < 3; ++k) {
      drawLine(TPoint(3, y0 + k + 4), TPoint(5, y0 + k + 2));
      drawLine(TPoint(6, y0 + k + 3), TPoint(10, y0 + k + 7));
    }
  }
  setColor(frame);
  drawText(TPoint(17, y0), TStringTable::translate(getName()));
}

void TCheckBox::leftButtonDown(const TMouseEvent &) { invalidate(); }

void TCheckBox::leftButtonUp(const TMouseEvent &event) {
  const TPoint &p = event.m_pos;
  if (!isEnabled() || p.x < 0 || p.x > getLx() - 1 || p.y < 0 || p.y > getLy() - 1) return;
  m_imp->selected = !m_imp->selected;
  invalidate();
  bool state = m_imp->selected;
  // The copied list and the saved state give every listener the same value, even if one calls
  // select() or addAction().
  for (TCheckBoxActionInterface *action : std::vector<TCheckBoxActionInterface *>(m_imp->actions))
    action->notify(this, state);
}

void TCheckBox::select(bool on) {
  m_imp->selected = on;
  invalidate();
}

bool TCheckBox::isSelected() const { return m_imp->selected; }

void TCheckBox::addAction(TCheckBoxActionInterface *action) { m_imp->actions.push_back(action); }
