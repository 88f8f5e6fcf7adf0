/*
 * Turns mouse drags in the viewer into zooming, panning and rotating of the view. A press records
 * where the gesture starts in window pixels, each drag hands the viewer the change since the last
 * point taken, and the release ends it. Pan and rotate ignore a drag that comes before their
 * period has passed and leave the stored point alone, so the next one taken covers the whole
 * movement. One static object of each tool is built at start-up.
 */
#include "viewtools.h"

#include <algorithm>
#include <cmath>

#include "tgl.h"
#include "tmouseevent.h"

namespace {

const long long *g_testClock = nullptr;

ZoomTool g_zoomTool;
PanTool g_panTool;
RotateTool g_rotateTool;

}  // namespace

void ViewToolStopWatch::setTestClock(const long long *milliseconds) { g_testClock = milliseconds; }

void ViewToolStopWatch::restart() {
  // The test clock is read here as the start of the interval, so it has to be set before restart()
  // for getTotalTime() to give a sensible difference.
  if (g_testClock) m_testStart = *g_testClock;
  m_watch.start(true);
}

void ViewToolStopWatch::stop() { m_watch.stop(); }

long long ViewToolStopWatch::getTotalTime() const {
  return g_testClock ? *g_testClock - m_testStart : m_watch.getTotalTime();
}

// --- zoom

ZoomTool::ZoomTool() : TTool("T_Zoom") { bind(-1); }

void ZoomTool::leftButtonDown(const TPointD &, const TMouseEvent &event) {
  if (!m_viewer) return;
  m_pressed = true;
  m_lastY = event.m_pos.y;
  m_pressPoint = event.m_pos;
  notifyStageChange();
}

void ZoomTool::leftButtonDrag(const TPointD &, const TMouseEvent &event) {
  if (!m_viewer || !m_pressed) return;
  int dy = event.m_pos.y - m_lastY;
  m_lastY = event.m_pos.y;
  // The exponential makes equal movements up and down cancel: 10 pixels up scale by about 1.105,
  // 10 pixels down by about 0.905, and the product is 1.
  m_viewer->zoom(m_pressPoint, std::exp(0.01 * dy));
}

void ZoomTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  m_pressed = false;
  notifyStageChange();
}

void ZoomTool::rightButtonDown(const TPointD &, const TMouseEvent &) { notifyStageChange(); }

// A double arrow 100 pixels tall at the press point, whatever the view.
void ZoomTool::draw() {
  if (!m_pressed || !m_viewer) return;
  TPointD p0 = m_viewer->winToWorld(m_pressPoint);
  // u and v are ten window pixels expressed in world units, so multiples of them keep their size
  // on screen; the tips at 5 * v lie 50 pixels from the press point.
  TPointD u = m_viewer->winToWorld(m_pressPoint + TPoint(10, 0)) - p0;
  TPointD v = m_viewer->winToWorld(m_pressPoint + TPoint(0, 10)) - p0;
  tglColor(TPixelRGBM32::Red);
  for (double s : {1.0, -1.0}) {
    TPointD w = s * v;
    glBegin(GL_LINE_STRIP);
    for (TPointD p : {p0 + w, p0 + 5 * w, p0 + u + 4 * w, p0 - u + 4 * w, p0 + 5 * w}) glVertex2d(p.x, p.y);
    glEnd();
  }
}

// --- pan

PanTool::PanTool() : TTool("T_Pan") { bind(-1); }

void PanTool::leftButtonDown(const TPointD &, const TMouseEvent &event) {
  if (!m_viewer) return;
  m_lastPoint = event.m_pos;
  m_stopWatch.restart();
}

void PanTool::leftButtonDrag(const TPointD &, const TMouseEvent &event) {
  if (!m_viewer || m_stopWatch.getTotalTime() < Period) return;
  m_stopWatch.restart();
  m_viewer->pan(event.m_pos - m_lastPoint);
  m_lastPoint = event.m_pos;
}

void PanTool::leftButtonUp(const TPointD &, const TMouseEvent &) { m_stopWatch.stop(); }

// --- rotate

RotateTool::RotateTool() : TTool("T_Rotate") { bind(-1); }

double RotateTool::sweptAngle(const TPointD &centre, const TPointD &from, const TPointD &to) {
  TPointD a = to - centre, b = from - centre;
  double la = norm(a), lb = norm(b);
  if (!(la > 0) || !(lb > 0)) return 0;
  // The cross product over both lengths is the sine, positive anticlockwise: from (1, 0) to (0, 1)
  // around the origin gives 1, so 90 degrees. Rounding can push it just past 1, where asin would
  // return NaN, hence the clamp.
  double s = std::clamp((a.y * b.x - a.x * b.y) / (la * lb), -1.0, 1.0);
  return std::asin(s) * (180 / M_PI);
}

void RotateTool::leftButtonDown(const TPointD &, const TMouseEvent &event) {
  if (!m_viewer) return;
  m_pressed = true;
  m_lastPoint = TPointD(event.m_pos.x, event.m_pos.y);
  TPoint c = m_viewer->getViewCenter();
  m_centre = TPointD(c.x, c.y);
  m_stopWatch.restart();
  notifyStageChange();
}

void RotateTool::leftButtonDrag(const TPointD &, const TMouseEvent &event) {
  if (!m_viewer || !m_pressed || m_stopWatch.getTotalTime() < Period) return;
  m_stopWatch.restart();
  TPointD q(event.m_pos.x, event.m_pos.y);
  if (m_viewer->is3DView()) {
    m_viewer->tilt((q.x - m_lastPoint.x) * 0.5, -(q.y - m_lastPoint.y) * 0.5);
  } else {
    TPointD a = q - m_centre, b = m_lastPoint - m_centre;
    // A pointer exactly on the centre has no direction, so nothing turns, but the point is still
    // stored below for the next drag.
    if (norm(a) > 0 && norm(b) > 0) m_viewer->rotate(sweptAngle(m_centre, m_lastPoint, q));
  }
  m_lastPoint = q;
}

void RotateTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  m_pressed = false;
  notifyStageChange();
  m_stopWatch.stop();
}

// The world origin, outside the 3-D view.
void RotateTool::draw() {
  if (!m_viewer || m_viewer->is3DView()) return;
  tglColor(TPixelRGBM32::Red);
  tglDrawSegment(TPointD(-500, 0), TPointD(500, 0));
  tglDrawSegment(TPointD(0, -50), TPointD(0, 50));
}
