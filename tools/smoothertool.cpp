/*
 * Smooths a stroke as the pointer is rubbed along it. The press stores a copy, an undo record and
 * an empty range; each accepted drag step pulls the control points between the last and the
 * current parameter toward a chord and grows the range m_lo..m_hi. The release simplifies that
 * range and hands over the undo record. Since m_stroke is a raw pointer, drag and release first
 * check that the image still holds it at m_index, and otherwise call abandon.
 */
#include "smoothertool.h"

#include <algorithm>
#include <cmath>

#include "reshapeutils.h"
#include "tapplication.h"
#include "tgl.h"
#include "toolutils.h"
#include "tstroke.h"
#include "tundo.h"

namespace {
SmootherTool g_smootherTool;

// Both ends are inclusive. An empty result for from > to lets the release ask for 0..lo - 1 when
// lo is 0.
std::vector<TThickPoint> pointsOf(const TStroke &s, int from, int to) {
  const auto &all = s.getControlPoints();
  if (from > to) return {};
  return std::vector<TThickPoint>(all.begin() + from, all.begin() + to + 1);
}

void append(std::vector<TThickPoint> &out, const std::vector<TThickPoint> &more) {
  out.insert(out.end(), more.begin(), more.end());
}
}  // namespace

// On an open stroke the empty range needs no special case, as min(count, a) is a and max(-1, b) is
// b. On a loop, a range of 4..8 with a span of 6..12 becomes 4..12; when neither end lies inside,
// the direction decides which side moves.
void SmootherMath::growRange(int &lo, int &hi, int a, int b, bool closed, int count, int direction) {
  if (!closed) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
    return;
  }
  if (lo == count && hi == -1) {
    lo = a;
    hi = b;
    return;
  }
  // A range with lo above hi runs across the start: 10..2 holds 12 and 1 but not 5.
  auto inside = [&](int x) { return lo < hi ? lo <= x && x <= hi : x >= lo || x <= hi; };
  bool ia = inside(a), ib = inside(b);
  if (ia && !ib)
    hi = b;
  else if (!ia && ib)
    lo = a;
  else if (!ia && !ib) {
    if (direction < 0) lo = a;
    if (direction > 0) hi = b;
  }
}

// For example 5..7 becomes 4..8, so the range can stand as a stroke of its own, starting and
// ending on the curve.
void SmootherMath::roundRange(int &lo, int &hi) {
  lo -= lo % 2;
  if (hi % 2) ++hi;
}

SmootherTool::SmootherTool() : TTool("T_Smoother") { bind(-1); }

SmootherTool::~SmootherTool() = default;

void SmootherTool::onActivate() { TApplication::instance()->leavePegbarMode(); }

void SmootherTool::onDeactivate() {
  if (m_dragging) abandon();
}

void SmootherTool::abandon() {
  // The index is checked before getStroke uses it, and the pointers are compared before anything
  // is written through m_stroke.
  if (m_stroke && m_pressCopy && m_modified && m_image && m_index < m_image->getStrokeCount() &&
      m_image->getStroke(m_index) == m_stroke)
    ReshapeUtils::putShape(m_stroke, *m_pressCopy);
  m_undo.reset();
  m_pressCopy.reset();
  m_stroke = nullptr;
  m_index = -1;
  m_dragging = m_modified = false;
  m_image = TVectorImageP();
  notifyStageChange();
}

void SmootherTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  double w = 0;
  int index = -1;
  m_markShown = image && ReshapeUtils::nearestStroke(image, pos, !areSketchesVisible(), w, index);
  if (m_markShown) m_mark = image->getStroke(index)->getThickPoint(w);
  notifyStageChange();
}

void SmootherTool::draw() {
  // The drag threshold and the release tolerance use this size, so both follow the zoom of the
  // last draw.
  m_pixelSize = std::sqrt(tglGetPixelSize2());
  if (m_markShown) ReshapeUtils::drawMark(m_mark, m_pixelSize);
}

void SmootherTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  if (m_dragging) return;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  int index = -1;
  if (ReshapeUtils::nearestStroke(image, pos, !areSketchesVisible(), m_w0, index)) {
    m_markShown = m_dragging = true;
    m_modified = false;
    m_image = image;
    m_stroke = image->getStroke(index);
    m_index = index;
    m_reference = m_stroke->getThickPoint(m_w0);
    // Copy and undo record are both taken before the first drag can move a point.
    m_pressCopy = std::make_unique<TStroke>(*m_stroke);
    m_w = m_w0;
    m_undo = std::make_unique<ToolUtils::UndoModifyStrokeAndPaint>(m_stroke);
    m_lo = m_stroke->getControlPointCount();
    m_hi = -1;
  } else {
    m_stroke = nullptr;
    m_index = -1;
    m_markShown = false;
  }
  notifyStageChange();
}

void SmootherTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  if (!m_dragging || !m_stroke) {
    m_undo.reset();
    return;
  }
  if (!ReshapeUtils::sameImage(m_image, m_index) || m_image->getStroke(m_index) != m_stroke) {
    abandon();
    return;
  }
  TStroke *s = m_stroke;
  double w = s->getW(pos);
  m_w = w;
  m_mark = s->getThickPoint(w);
  double wmin = std::min(m_w0, w), wmax = std::max(m_w0, w), dw = wmax - wmin;
  bool closed = s->isSelfLoop();
  if (!(dw >= 0.005 || (closed && 1 - dw < 0.005))) {
    notifyStageChange();
    return;
  }
  TPointD q = m_mark;
  double d2 = tdistance2(q, m_reference);
  // Less than 10 pixels from the reference nothing is smoothed. The reference stays where it is,
  // so slow movement adds up until it counts.
  if (d2 < 100 * m_pixelSize * m_pixelSize) {
    notifyStageChange();
    return;
  }
  double length = s->getLength(wmin, wmax), total = s->getLength(0, 1);
  double wa = wmin, wb = wmax;
  bool wrapped = false;
  // Takes the shorter way round. On a loop of 100, going from length 95 to 5 measures 90 directly,
  // so the span becomes the 10 across the start, with wa and wb exchanged.
  if (closed && length >= total - length) {
    length = total - length;
    wrapped = true;
    wa = wmax;
    wb = wmin;
  }
  // An arc over 4 times its straight distance, such as 50 against 10, is not flattened. The
  // reference moves on, but m_w0 keeps the old start.
  if (length * length > 16 * d2) {
    m_reference = q;
    return;
  }
  int n = s->getControlPointCount() - 1;
  int a = int(n * wa), b = s->getControlPointIndexAfterParameter(wb);
  if (a > n) {
    if (!wrapped) {
      notifyStageChange();
      return;
    }
    a = n;
  }
  b = std::min(b, n);
  double ta = s->getParameterAtControlPoint(a), tb = s->getParameterAtControlPoint(b);
  // Across the start, ta = 0.9 and tb = 0.1 give a span of 0.2.
  double span = wrapped ? 1 - (ta - tb) : tb - ta;
  if ((wrapped ? n + 1 + a - b < 3 : b - a < 2) || span <= 0) {
    notifyStageChange();
    return;
  }
  m_modified = true;
  m_reference = q;
  int direction = (w > m_w0) - (w < m_w0);
  // Going from 0.95 to 0.05 across the start lowers the parameter although the pointer moves
  // forward, hence the changed sign.
  SmootherMath::growRange(m_lo, m_hi, a, b, closed, n + 1, wrapped ? -direction : direction);
  m_w0 = w;
  double k = 0.08 / span;
  TPointD pa = s->getControlPoint(a), pb = s->getControlPoint(b);
  // On a loop, points 0 and n are the same place, so starting from n the next one is 1.
  int i = a == 0 || a == n ? 1 : a + 1;
  // Each control point is visited at most once, also across the start.
  for (int visited = 0; i != b && visited <= n; ++visited) {
    double t = s->getParameterAtControlPoint(i);
    double alpha = tb - t, beta = t - ta;
    if (wrapped && alpha < 0) alpha += 1;
    if (wrapped && beta < 0) beta += 1;
    TThickPoint p = s->getControlPoint(i);
    // alpha + beta equals the span, so the weights sum to 0.92 + 0.08 = 1. A point 10 units off
    // the chord ends up 9.2 off, moved toward the chord point at its own share of the span. The
    // end points pa and pb were read before the loop.
    TPointD moved = 0.92 * TPointD(p) + k * (alpha * pa + beta * pb);
    s->setControlPoint(i, TThickPoint(moved, p.thick));
    if (++i > n) {
      // Keeps both copies of the loop's joint together before the walk goes on from 1.
      s->setControlPoint(0, s->getControlPoint(n));
      i = 1;
    }
  }
  s->invalidate();
  notifyStageChange();
  ToolUtils::commitEdit();
}

void SmootherTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  if (!m_dragging) return;
  m_dragging = false;
  notifyStageChange();
  if (!m_stroke || !ReshapeUtils::sameImage(m_image, m_index) || m_image->getStroke(m_index) != m_stroke) {
    abandon();
    return;
  }
  if (!m_modified) {
    m_undo.reset();
    m_pressCopy.reset();
    m_image = TVectorImageP();
    return;
  }
  TStroke *s = m_stroke;
  bool closed = s->isSelfLoop();
  int count = s->getControlPointCount();
  int lo = m_lo, hi = m_hi;
  SmootherMath::roundRange(lo, hi);
  hi = std::min(hi, count - 1);
  double tolerance = 2 * m_pixelSize;
  auto simplify = [&](TStroke &x) { ReshapeUtils::simplify(x, tolerance, ReshapeUtils::corners(&x, 45.0)); };
  // Three cases: the whole stroke, a run inside it, or a run across the start.
  if ((lo == 0 && hi == count - 1) || (lo == hi && closed)) {
    simplify(*s);
  } else if (lo < hi) {
    TStroke x(pointsOf(*s, lo, hi));
    simplify(x);
    std::vector<TThickPoint> points = pointsOf(*s, 0, lo - 1);
    append(points, x.getControlPoints());
    append(points, pointsOf(*s, hi + 1, count - 1));
    s->reshape(points);
  } else {
    // With 21 points and a range of 16..4, x1 takes 16..20 and x2 takes 0..4. They are joined as
    // x2, the untouched 5..15, then x1, so the stroke keeps its start.
    TStroke x1(pointsOf(*s, lo, count - 1)), x2(pointsOf(*s, 0, hi));
    simplify(x1);
    simplify(x2);
    std::vector<TThickPoint> points = x2.getControlPoints();
    append(points, pointsOf(*s, hi + 1, lo - 1));
    append(points, x1.getControlPoints());
    s->reshape(points);
  }
  // The two ends may have been simplified as separate runs, so they are brought together again.
  if (closed) ReshapeUtils::closeAgain(s);
  s->invalidate();
  notifyStageChange();
  m_modified = false;
  TUndoManager::manager()->add(m_undo.release());
  // The copy from the press serves as the old shape here, so it is released afterwards.
  m_image->notifyChangedStrokes(m_index, m_pressCopy.get(), false);
  ToolUtils::commitEdit();
  m_pressCopy.reset();
  m_image = TVectorImageP();
}
