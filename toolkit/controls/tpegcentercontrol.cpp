/*
 * Shows fourteen lettered boxes, one per bit of a mask, and a bar spanning the marked ones. A
 * press below y 20 starts a slide that shifts the whole mask; any other press leaves the change to
 * the release, which flips the bit of the box under it. Both paths change the mask and invalidate,
 * and drawing reads it back.
 */
#include "tpegcentercontrol.h"

#include <string>

#include "qkconsts.h"

TPegCenterControl::TPegCenterControl(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  TPoint origin = getPosition();
  setGeometry(TRect(origin.x, origin.y, origin.x + 295, origin.y + 69));
}

void TPegCenterControl::draw() {
  bool enabled = isEnabled();
  int first = 0, last = 0;
  bool any = false;
  for (int i = 0; i < 14; ++i) {
    int x = boxLeft(i);
    setColor(enabled ? TWidget::Black : QkConsts::Gray150);
    drawLine(TPoint(x + 1, 40), TPoint(x + 10, 40));
    drawLine(TPoint(x + 1, 51), TPoint(x + 10, 51));
    drawLine(TPoint(x, 41), TPoint(x, 50));
    drawLine(TPoint(x + 11, 41), TPoint(x + 11, 50));
    setColor(getBackgroundColor());
    for (TPoint corner : {TPoint(x, 40), TPoint(x + 11, 40), TPoint(x, 51), TPoint(x + 11, 51)})
      drawLine(corner, corner);
    setColor(TWidget::Black);
    drawText(TPoint(x, 20), std::string(1, char('A' + i)));
    setColor(enabled ? TWidget::White : QkConsts::Gray240);
    fillRect(x + 1, 41, x + 10, 50);
    if (m_mask & (1 << i)) {
      setColor(enabled ? TWidget::Black : QkConsts::Gray240);
      for (int j = 0; j < 3; ++j) {
        drawLine(TPoint(x + 2, 48 + j), TPoint(x + 5, 45 + j));
        drawLine(TPoint(x + 6, 46 + j), TPoint(x + 12, 52 + j));
      }
      if (!any) first = x;
      last = x + 11;
      any = true;
    }
  }
  // With no bit set, first and last hold no box position, so there is no bar to draw.
  if (!any) return;
  setColor(QkConsts::Gray150);
  drawLine(TPoint(first - 9, 0), TPoint(last + 9, 0));
  drawLine(TPoint(first - 9, 6), TPoint(last + 9, 6));
  drawLine(TPoint(first - 10, 1), TPoint(first - 10, 5));
  drawLine(TPoint(last + 10, 1), TPoint(last + 10, 5));
  for (int x = first + 6; x <= last; x += 20) fillRect(x - 1, 2, x + 1, 4);
  for (int x = first - 4; x <= last + 10; x += 20) fillRect(x - 2, 3, x + 2, 3);
}

int TPegCenterControl::boxAt(const TPoint &p) const {
  if (p.y < 20 || p.y > getLy() - 1) return -1;
  int d = p.x - boxLeft(0) + 4;
  // Tested before dividing, since -3 / 20 truncates to 0 and would hit the first box.
  if (d < 0) return -1;
  int i = d / 20;
  return i < 14 ? i : -1;
}

// Shifts one bit per 20 pixels begun: from s = 100 to x = 130 takes two shifts. Stops once bit 13
// or bit 0 is set, so no mark falls off an end.
int TPegCenterControl::slide(int mask, int s, int x) {
  int m = mask;
  if (m == 0) return m;
  if (s < x) {
    while (s < x && !(m & (1 << 13))) m <<= 1, s += 20;
  } else {
    while (x < s && !(m & 1)) m >>= 1, s -= 20;
  }
  return m;
}

void TPegCenterControl::leftButtonDown(const TMouseEvent &event) {
  m_dragging = event.m_pos.y < 20;
  m_startMask = m_mask;
  m_startX = event.m_pos.x;
}

void TPegCenterControl::leftButtonDrag(const TMouseEvent &event) {
  if (!m_dragging) return;
  // Works from the mask at the press, so dragging back restores the earlier positions.
  int m = slide(m_startMask, m_startX, event.m_pos.x);
  if (m != m_mask) {
    m_mask = m;
    invalidate();
  }
}

void TPegCenterControl::leftButtonUp(const TMouseEvent &event) {
  if (!m_dragging && isEnabled()) {
    int i = boxAt(event.m_pos);
    if (i >= 0) {
      m_mask ^= 1 << i;
      invalidate();
    }
  }
  m_dragging = false;
}
