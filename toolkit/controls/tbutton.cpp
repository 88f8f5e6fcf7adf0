/*
 * Draws the button and turns mouse events into a command. A press only sets the flag and repaints;
 * the release clears it and, inside an enabled button, goes on to fire(), which reaches the sets,
 * and they write the flag back through setPressed(). The list of sets is filled by
 * TButtonSet::addButton() and unlinked by the destructor of either side.
 */
#include "tbutton.h"

#include <algorithm>

#include "qkconsts.h"
#include "tbuttonset.h"
#include "tguicommand.h"
#include "tstringtable.h"

TButton::TButton(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  setGeometry(TRect(getPosition(), TDimension(60, 17)));
  if (const TStringTable *table = TStringTable::instance())
    if (const StringTableItem *item = table->getItem(name))
      setHelp(item->m_secondText, item->m_thirdText);
}

TButton::~TButton() {
  TGuiCommand::unbind(this);
  // Each set drops its entry for this button, which would otherwise dangle; the list is owned, the
  // sets are not.
  if (m_sets) {
    for (TButtonSet *set : *m_sets) set->forget(this);
    delete m_sets;
  }
}

void TButton::repaint() {
  int lx = getLx(), ly = getLy();
  const TGuiColor &frame = isEnabled() ? TWidget::Black : QkConsts::Gray150;
  setColor(frame);
  drawLine(TPoint(1, 0), TPoint(lx - 2, 0));
  drawLine(TPoint(1, ly - 1), TPoint(lx - 2, ly - 1));
  drawLine(TPoint(0, 1), TPoint(0, ly - 2));
  drawLine(TPoint(lx - 1, 1), TPoint(lx - 1, ly - 2));
  setColor(getBackgroundColor());
  // A line from a point to itself paints one pixel, so the corners take the background colour and
  // look rounded.
  for (TPoint corner : {TPoint(0, 0), TPoint(lx - 1, 0), TPoint(0, ly - 1), TPoint(lx - 1, ly - 1)})
    drawLine(corner, corner);
  setColor(isEnabled() && m_pressed ? TWidget::White : getBackgroundColor());
  TRect inner(1, 1, lx - 2, ly - 2);
  if (!inner.isEmpty())
    fillRect(inner);
  else
    fillRect(TRect(0, 0, lx - 1, ly - 1));
  setColor(frame);
  drawText(TRect(0, 2, lx - 1, ly - 1), TStringTable::translate(getName()), TWidget::Center);
}

void TButton::enter(const TMouseEvent &) { m_hover = true; }
void TButton::leave(const TMouseEvent &) { m_hover = false; }

void TButton::leftButtonDown(const TMouseEvent &) {
  m_pressed = true;
  invalidate();
}

void TButton::leftButtonUp(const TMouseEvent &event) {
  m_pressed = false;
  invalidate();
  const TPoint &p = event.m_pos;
  if (isEnabled() && p.x >= 0 && p.x <= getLx() - 1 && p.y >= 0 && p.y <= getLy() - 1) fire();
}

void TButton::setTitle(const std::string &title) { m_name = title; }

void TButton::fire() {
  sendCommand();
  if (!m_sets) return;
  // Walks a copy, since an action run by a set may change the list.
  for (TButtonSet *set : std::vector<TButtonSet *>(*m_sets)) set->setValue(this);
}
