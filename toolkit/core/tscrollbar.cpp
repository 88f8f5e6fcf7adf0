/*
 * Turns presses, drags and timer ticks into a value and reports it to the action. The value and
 * the thumb position are two views of one state: computeThumb derives the thumb from the value,
 * valueFromThumb the value from a moved thumb. Code that changes the value, the range or the bar's
 * size must therefore call updatePositions before the thumb is next used. The drawing and mouse
 * code works in coordinates along and across the bar, so both orientations share it.
 */
#include "tscrollbar.h"

#include <algorithm>
#include <cmath>

#include "qkconsts.h"

TScrollbar::TScrollbar(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  m_backgroundColor = QkConsts::Gray210;
  setGeometry(TRect(getPosition(), TDimension(14, 100)));
  updatePositions();
}

TScrollbar::~TScrollbar() { delete m_action; }

// Places the thumb so that the minimum lies at the highest coordinate. Length 100, range 0 to 100
// and page 50 leave a track of 60 and a thumb of 60 * 50 / 150 = 20 pixels, moving between 20 and
// 61: value 0 gives 61, value 50 gives 41, value 100 gives 20.
TScrollbar::Thumb TScrollbar::computeThumb(int length, int value, int minimum, int maximum, int page) {
  const int b = ButtonLength;
  Thumb t;
  if (page <= 0) return t;
  if (minimum >= maximum) {
    // Equal limits mark a thumb that cannot move; the press and drag code tests for this.
    t.lowest = t.highest = t.position = b;
    t.length = length - 2 * b + 1;
    return t;
  }
  long long track = std::max(0, length - 2 * b);
  // At least 20 pixels, so that a small page still leaves something to grab. The products here are
  // computed in long long because large ranges would overflow an int.
  t.length = std::max(20, int(track * page / (static_cast<long long>(maximum) + page - minimum)));
  t.highest = length - b - t.length + 1;
  t.lowest = b;
  t.position = t.highest - int(static_cast<long long>(value - minimum) * (t.highest - b) /
                               (static_cast<long long>(maximum) - minimum));
  return t;
}

void TScrollbar::updatePositions() {
  m_thumb = computeThumb(barLength(), m_value, m_minimum, m_maximum, m_page);
}

void TScrollbar::setValue(int value, int minimum, int maximum, int page) {
  // In this order a minimum above the maximum yields the minimum, where std::clamp would be
  // undefined.
  value = std::max(minimum, std::min(value, maximum));
  if (value == m_value && minimum == m_minimum && maximum == m_maximum && page == m_page) return;
  m_value = value, m_minimum = minimum, m_maximum = maximum, m_page = page;
  updatePositions();
}

void TScrollbar::setAction(TScrollbarGenericAction *action) {
  // Without this test, setting the held action again would delete it and keep a dangling pointer.
  if (action == m_action) return;
  delete m_action;
  m_action = action;
}

void TScrollbar::enableButtonOverflow(bool aboveMaximum, bool belowMinimum) {
  m_overflowAbove = aboveMaximum;
  m_overflowBelow = belowMinimum;
}

void TScrollbar::configureNotify(const TDimension &size) {
  // The orientation comes first, since barLength, and with it the thumb, depends on it.
  m_horizontal = size.lx > size.ly;
  updatePositions();
  invalidate();
}

int TScrollbar::along(const TMouseEvent &event) const {
  return m_horizontal ? event.m_pos.x : event.m_pos.y;
}

void TScrollbar::notify() {
  if (m_action) m_action->execute(m_value);
}

// The inverse of computeThumb, with rounding: in a range of 0 to 100 with positions 20 to 61,
// value 50 puts the thumb at 41, which reads back as 100 - 2100 / 41 = 49.
void TScrollbar::valueFromThumb() {
  int span = m_thumb.highest - m_thumb.lowest;
  if (span <= 0) return;
  m_value = m_maximum - int(static_cast<long long>(m_maximum - m_minimum) *
                            (m_thumb.position - m_thumb.lowest) / span);
}

void TScrollbar::leftButtonDown(const TMouseEvent &event) {
  int c = along(event), length = barLength();
  if (c < ButtonLength) {
    m_lowPressed = true;
  } else if (c > length - ButtonLength) {
    m_highPressed = true;
  } else {
    m_anchor = c;
    bool canMove = m_thumb.highest > m_thumb.lowest;
    bool onThumb = c >= m_thumb.position && c < m_thumb.position + m_thumb.length;
    if (canMove && !onThumb) {
      m_thumb.position = std::clamp(c - m_thumb.length / 2, m_thumb.lowest, m_thumb.highest);
      valueFromThumb();
      notify();
      // Puts the thumb where the value belongs, after the action has had its chance to change the
      // range.
      updatePositions();
    }
  }
  invalidate();
  // Runs for presses in the track too; onTimer ignores those ticks.
  startTimer(50);
}

void TScrollbar::leftButtonDrag(const TMouseEvent &event) {
  if (m_lowPressed || m_highPressed || m_page <= 0 || m_thumb.highest <= m_thumb.lowest) return;
  int c = along(event);
  if (c == m_anchor) return;
  // The thumb moves by the pointer's step and is not recomputed from the rounded value: with a
  // range of 0 to 1 it would otherwise jump to the far end after one pixel.
  m_thumb.position = std::clamp(m_thumb.position + c - m_anchor, m_thumb.lowest, m_thumb.highest);
  m_anchor = c;
  valueFromThumb();
  invalidate();
  notify();
}

void TScrollbar::leftButtonUp(const TMouseEvent &) {
  m_lowPressed = m_highPressed = false;
  invalidate();
  stopTimer();
}

void TScrollbar::onTimer(int) {
  if (!m_lowPressed && !m_highPressed) return;
  // With value 98, maximum 100 and increment 4 the target is 102: it is cut to 100, or the maximum
  // grows to 102 when overflow is enabled. Once at a fixed limit, further ticks change nothing and
  // the action is not called.
  int target = m_value + (m_lowPressed ? m_increment : -m_increment);
  if (target < m_minimum) {
    if (m_overflowBelow)
      m_minimum = target;
    else
      target = m_minimum;
  }
  if (target > m_maximum) {
    if (m_overflowAbove)
      m_maximum = target;
    else
      target = m_maximum;
  }
  if (target == m_value) return;
  m_value = target;
  updatePositions();
  invalidate();
  notify();
}

void TScrollbar::drawButton(bool low, bool pressed) {
  // An 11-pixel disc centred in the button's square, with an arrow pointing
  // away from the track.
  int across = (m_horizontal ? getLy() : getLx()) / 2;
  int at = low ? ButtonLength / 2 : barLength() - 1 - ButtonLength / 2;
  // Takes the coordinate along the bar first, then the one across it, and swaps them for a
  // vertical bar.
  auto point = [&](int a, int c) { return m_horizontal ? TPoint(a, c) : TPoint(c, a); };
  TPoint disc[16];
  for (int i = 0; i < 16; ++i) {
    double angle = i * M_PI / 8;
    disc[i] = point(at + int(std::lround(5 * std::cos(angle))), across + int(std::lround(5 * std::sin(angle))));
  }
  const TGuiColor &fill = pressed ? QkConsts::Red : TWidget::White;
  fillPolygon(fill, fill, disc, 16);
  // The sign turns the arrow: the low one has its base at + 2 and its tip at - 2.
  int tip = low ? -2 : 2;
  TPoint arrow[3] = {point(at - tip, across - 3), point(at - tip, across + 3), point(at + tip, across)};
  fillPolygon(TWidget::Black, TWidget::Black, arrow, 3);
}

void TScrollbar::repaint() {
  int lx = getLx(), ly = getLy(), length = barLength();
  setColor(QkConsts::KovKelmColors[1]);
  fillRect(0, 0, lx - 1, ly - 1);
  int across = (m_horizontal ? ly : lx) / 2;
  auto rect = [&](int a0, int a1, int c0, int c1) {
    return m_horizontal ? TRect(a0, c0, a1, c1) : TRect(c0, a0, c1, a1);
  };
  // The white groove along the track.
  setColor(TWidget::White);
  if (length - 2 * ButtonLength > 0)
    fillRect(rect(ButtonLength, length - 1 - ButtonLength, across - 2, across + 2));
  if (m_thumb.length > 0) {
    TRect thumb = rect(m_thumb.position, m_thumb.position + m_thumb.length - 1, across - 3, across + 3);
    setColor(QkConsts::Gray150);
    fillRect(thumb);
    setColor(QkConsts::Gray120);
    drawRect(thumb);
    int middle = m_thumb.position + m_thumb.length / 2;
    for (int d = -2; d <= 2; d += 2) {
      TRect grip = rect(middle + d, middle + d, across - 2, across + 2);
      drawLine(TPoint(grip.x0, grip.y0), TPoint(grip.x1, grip.y1));
    }
  }
  drawButton(true, m_lowPressed);
  drawButton(false, m_highPressed);
}
