/*
 * Keeps a content offset and moves the sons' windows to match it. The bar's action, the middle
 * button and autopanning go through the virtual scrollTo, so an override sees their moves, while
 * doScrollTo does the work. Scrolling does not write back to the bar: a caller that moves the
 * content by other means follows with updateScrollbars.
 */
#include "tscrollview.h"

#include <algorithm>

#include "twidgetimp.h"
#include "wswindow.h"

TScrollView::TScrollView(TWidget *parent, const std::string &name) : TWidget(parent, name) {}

void TScrollView::scrollTo(const TPoint &pos) { doScrollTo(pos); }
void TScrollView::autopanningDrag(const TPoint &) {}

void TScrollView::setScrollbars(TScrollbar *horizontal, TScrollbar *vertical) {
  m_hsb = horizontal;
  m_vsb = vertical;
  if (m_vsb) {
    m_vsb->setAction(new TScrollbarAction<TScrollView>(this, &TScrollView::onVsbChange));
    // Gives the new bar its range, as the content size may have been set before there was a bar.
    setContentSize(m_contentSize);
  }
}

void TScrollView::setContentSize(const TDimension &size) {
  m_contentSize = size;
  if (!m_vsb) return;
  int range = size.ly - getLy();
  if (range <= 0) {
    m_vsb->setValue(0, 0, 1, 0);
    scrollTo(TPoint(m_contentOffset.x, 0));
  } else {
    // The position is taken from the bar, not from the content offset, so an offset the bar was
    // never told of is replaced here.
    int value = std::clamp(m_vsb->getValue(), 0, range);
    // Content 400 high in a view of 100 gives range 0 to 300 and page 400, so the thumb takes 400
    // / 700 of the track.
    m_vsb->setValue(value, 0, range, size.ly);
    scrollTo(TPoint(m_contentOffset.x, value));
  }
  m_vsb->invalidate();
}

void TScrollView::configureNotify(const TDimension &) { setContentSize(m_contentSize); }

void TScrollView::updateScrollbars() {
  if (!m_vsb) return;
  if (getLy() < m_contentSize.ly)
    m_vsb->setValue(m_contentOffset.y, 0, m_contentSize.ly - getLy(), m_contentSize.ly);
  else
    m_vsb->setValue(0, 0, 1, 0);
  m_vsb->invalidate();
}

void TScrollView::onVsbChange(int value) { scrollTo(TPoint(m_contentOffset.x, value)); }
void TScrollView::onHsbChange(int value) { scrollTo(TPoint(value, m_contentOffset.y)); }

void TScrollView::doScrollTo(const TPoint &pos) {
  TPoint delta = pos - m_contentOffset;
  m_contentOffset = pos;
  if (!m_imp || !m_imp->m_window) return;
  if (delta.x != 0 || delta.y != 0) {
    ws::Rect view = ws::getClientRect(m_imp->m_window);
    for (TWidget *son : m_sons) {
      TWidgetImp *imp = son->getImp();
      if (!imp || !imp->m_window) continue;
      ws::Rect r = ws::getPlacement(imp->m_window);
      // Toolkit y goes up and native y down: raising the offset from 0 to 30 moves a son's top
      // from 50 to 20.
      int x = r.left + delta.x, y = r.top - delta.y;
      ws::moveWindow(imp->m_window, x, y, r.width(), r.height(), false);
      bool meets = x < view.right && x + r.width() > view.left && y < view.bottom &&
                   y + r.height() > view.top;
      if (meets) {
        son->invalidate();
        if (TWidget *first = son->getSon(0)) first->invalidate();
      }
    }
  }
  invalidate();
}

void TScrollView::moveContentTo(const TPoint &pos) {
  TPoint delta = pos - m_contentOffset;
  // Sons inside the view move with the content: their windows are moved.
  bool inner = std::any_of(m_sons.begin(), m_sons.end(), [](TWidget *son) {
    return !son->isTopLevel() && son->getImp() && son->getImp()->m_window;
  });
  if (inner || !m_imp || !m_imp->m_window) {
    doScrollTo(pos);
    return;
  }
  m_contentOffset = pos;
  // Toolkit y goes up, native y down.
  if (delta.x != 0 || delta.y != 0) ws::scrollWindow(m_imp->m_window, delta.x, -delta.y);
}

void TScrollView::middleButtonDown(const TMouseEvent &event) {
  // Holds the difference that keeps the content under the pointer: offset 40 pressed at 100 gives
  // -60, and dragging to 130 scrolls to 70.
  m_panAnchor = m_contentOffset - event.m_pos;
}

void TScrollView::middleButtonDrag(const TMouseEvent &event) { scrollTo(m_panAnchor + event.m_pos); }

void TScrollView::startAutopanning() {
  if (m_autopanning) return;
  m_autopanning = true;
  // The first step thus spans the whole ms of the first tick, so that clock has to start with the
  // timer.
  m_lastTick = 0;
  m_accumulatorX = m_contentOffset.x * 1000LL;
  m_accumulatorY = m_contentOffset.y * 1000LL;
  startTimer(40);
}

void TScrollView::stopAutopanning() {
  if (!m_autopanning) return;
  m_autopanning = false;
  stopTimer();
}

int TScrollView::autopanSpeed(int coordinate, int extent) {
  int distance = 0, direction = 0;
  if (coordinate < 0)
    distance = -coordinate, direction = 1;
  else if (coordinate >= extent)
    distance = coordinate - extent + 1, direction = -1;
  else
    return 0;
  // The square is taken in long long, so a far pointer cannot overflow it; the cap is reached at
  // 25 pixels.
  long long speed = std::clamp(static_cast<long long>(distance) * distance + 5, 1LL, 600LL);
  return direction * int(speed);
}

void TScrollView::autopanTick(const TPoint &pointer, int ms) {
  int dt = ms - m_lastTick;
  m_lastTick = ms;
  // Pixels a second times milliseconds gives thousandths of a pixel. At 5 pixels outside, speed 30
  // over 40 ms adds 1200: one pixel now, with 200 kept for later ticks, so slow scrolling isn't
  // lost to rounding.
  m_accumulatorX += static_cast<long long>(autopanSpeed(pointer.x, getLx())) * dt;
  m_accumulatorY += static_cast<long long>(autopanSpeed(pointer.y, getLy())) * dt;
  scrollTo(TPoint(int(m_accumulatorX / 1000), int(m_accumulatorY / 1000)));
  // Comes after the scroll, so that a drag handler works with the new offset.
  autopanningDrag(pointer);
}

void TScrollView::onTimer(int ms) {
  if (!m_autopanning) {
    stopTimer();
    return;
  }
  autopanTick(getMouseRelativePosition(), ms);
}
