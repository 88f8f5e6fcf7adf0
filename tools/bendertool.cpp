/*
 * Bends the strokes of a drawing about a line. The first press sets the pivot and the second the
 * line's other end, with m_state counting the presses. After three drag samples fixLine() settles
 * the side, and prepare() cuts the strokes into rigid and bending pieces. Later samples turn these
 * step by step, and leftButtonUp() joins them back into the strokes and records the undo. m_bend
 * and m_rigid only point at pieces that m_pieces owns, so all three are cleared together.
 */
#include "bendertool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "tapplication.h"
#include "tcurves.h"
#include "tgl.h"
#include "toolutils.h"
#include "tstroke.h"
#include "tstrokedeformations.h"
#include "tstrokeutil.h"
#include "tthickpoint.h"
#include "tundo.h"

// Gives the n + 1 pieces between n cuts a type, where -1 is a piece that turns rigidly. The sides
// of the line alternate, so every second piece bends: n = 3 gives {1, -1, 2, -1}. With n odd,
// changing the stroke's direction brings a bending piece first. With n even both ends lie on the
// same side and the change cannot do that, so reversed picks the odd pieces: n = 2 gives {-1, 2,
// -1} instead of {1, -1, 0}.
std::vector<int> BenderMath::classify(int n, bool reversed) {
  std::vector<int> types(n + 1, -1);
  if (n % 2 == 0 && reversed) {
    for (int i = 1; i <= n; i += 2) types[i] = 2;
    return types;
  }
  types[0] = 1;
  for (int i = 2; i < n; i += 2) types[i] = 2;
  if (n > 0) types[n] = n % 2 == 0 ? 0 : -1;
  return types;
}

// A distance along the piece. Type 1, the first piece, uses its end and type 0, the last, its
// start, which is the cut in both cases; type 2, between two cuts, uses the middle. For a length
// of 80 these are 80, 0 and 40.
double BenderMath::weight(int type, double length) {
  switch (type) {
    case 0: return 0;
    case 1: return length;
    case 2: return length * 0.5;
    default: return -1;
  }
}

namespace {

BenderTool g_benderTool;



TPointD unit(const TPointD &p) {
  double l = std::hypot(p.x, p.y);
  return l > 0 ? TPointD(p.x / l, p.y / l) : TPointD();
}

TThickPoint midpoint(const TThickPoint &a, const TThickPoint &b) { return 0.5 * (a + b); }

// Puts both end points of the stroke at their midpoint.
void mergeEnds(TStroke *s) {
  std::vector<TThickPoint> points = s->getControlPoints();
  if (points.size() < 2) return;
  TThickPoint m = midpoint(points.front(), points.back());
  points.front() = points.back() = m;
  s->reshape(points);
}

}  // namespace

BenderTool::BenderTool() : TTool("T_Bender") { bind(-1); }

BenderTool::~BenderTool() = default;

std::vector<std::pair<TStroke *, int>> BenderTool::getPieces() const {
  std::vector<std::pair<TStroke *, int>> out;
  for (int k : m_touched) {
    TStroke *s = m_image ? m_image->getStroke(k) : nullptr;
    auto it = m_pieces.find(s);
    if (it == m_pieces.end()) continue;
    for (const auto &piece : it->second) {
      int type = -1;
      for (const auto &[p, t] : m_bend)
        if (p == piece.get()) type = t;
      out.push_back({piece.get(), type});
    }
  }
  return out;
}

void BenderTool::reset() {
  m_side = 0;
  m_lastPoint = m_pivot = TConsts::napd;
  m_direction = TPointD();
}

// Strokes reversed by prepare() are turned back first, while m_image and the index lists are still
// there. prepare() starts with this call, so a second run cannot leave a stroke backwards.
void BenderTool::abandon() {
  if (m_image)
    for (size_t i = 0; i < m_touched.size() && i < m_reversed.size(); ++i)
      if (m_reversed[i])
        if (TStroke *s = m_image->getStroke(m_touched[i])) s->changeDirection();
  m_undo.reset();
  m_pieces.clear();
  m_corners.clear();
  m_bend.clear();
  m_rigid.clear();
  m_touched.clear();
  m_reversed.clear();
  m_dragStart.clear();
  m_image = TVectorImageP();
}

void BenderTool::onActivate() {
  TApplication::instance()->leavePegbarMode();
  abandon();
  m_state = 1;
  reset();
}

void BenderTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  m_active = false;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  m_active = true;
  if (m_state == 1) {
    prepare(image);
    m_bend.clear();
    m_rigid.clear();
    m_pivot = pos;
    m_direction = TPointD();
  } else if (m_state == 2) {
    m_lastPoint = pos;
    m_direction = pos - m_pivot;
    m_setupPending = true;
    m_dragStart.clear();
  }
  ++m_state;
  notifyStageChange();
}

void BenderTool::fixLine(const TVectorImageP &image, const TPointD &q) {
  // The pivot becomes the end of the line farther from the pointer, so the nearer end is the one
  // that swings.
  TPointD far = m_pivot + m_direction;
  if (tdistance2(far, q) > tdistance2(m_pivot, q)) {
    m_pivot = far;
    m_direction = -1.0 * m_direction;
  }
  double s = m_direction.x * (q.y - m_pivot.y) - m_direction.y * (q.x - m_pivot.x);
  m_side = s < 0 ? -1 : 1;
  // This must run before m_direction is replaced: the strokes are cut along the drawn line, while
  // the drag measures from the direction of q.
  prepare(image);
  m_direction = q - m_pivot;
  m_lastPoint = q;
}

void BenderTool::prepare(const TVectorImageP &image) {
  abandon();
  m_image = image;
  std::vector<TStroke *> recorded;
  TPointD a = m_pivot, b = m_pivot + m_direction;
  // A line of no length crosses nothing; a pivot not yet set neither.
  if (m_direction == TPointD() || a == TConsts::napd) return;
  for (int i = 0; i < image->getStrokeCount(); ++i) {
    TStroke *s = image->getStroke(i);
    if (!isStrokeVisible(s)) continue;
    std::vector<std::pair<double, double>> xs;
    if (!intersect(s, TSegment(a, m_direction), xs)) continue;
    if (s->isSelfLoop()) {
      // The line is lengthened through the stroke's box, so that a closed
      // stroke is cut on both sides.
      TRectD box = s->getBBox(0, 1);
      // Gives the position along the line, 0 at a and 1 at b, where it meets the box edges. With a
      // = (0, 0), b = (10, 0) and a right edge at 30, t is 3 and b2 becomes (31, 0), just outside.
      // Ahead of b the smaller t is met first; behind a it is the larger.
      auto param = [&](double x, double y, bool smaller) {
        bool hasX = b.x != a.x, hasY = b.y != a.y;
        double tx = hasX ? (x - a.x) / (b.x - a.x) : 0, ty = hasY ? (y - a.y) / (b.y - a.y) : 0;
        if (hasX && hasY) return smaller ? std::min(tx, ty) : std::max(tx, ty);
        return hasX ? tx : ty;
      };
      TPointD b2 = b, a2 = a;
      if (box.contains(b)) {
        double t = param(a.x < b.x ? box.x1 : box.x0, a.y < b.y ? box.y1 : box.y0, true);
        if (t > 1) b2 = a + (t + 0.1) * m_direction;
      }
      if (box.contains(a)) {
        double t = param(a.x <= b.x ? box.x0 : box.x1, a.y <= b.y ? box.y0 : box.y1, false);
        if (t < 0) a2 = a + (t - 0.1) * m_direction;
      }
      xs.clear();
      if (!intersect(s, TSegment(a2, b2 - a2), xs)) continue;
    }
    recorded.push_back(s);
    m_touched.push_back(i);
    std::vector<double> ws;
    for (const auto &x : xs) ws.push_back(x.first);
    TPointD t = s->getSpeed(ws.front());
    // A stroke that crosses its first cut away from the pointer's side is reversed. Its parameters
    // are mirrored and their order turned to match: {0.2, 0.7} becomes {0.3, 0.8}.
    bool reversed = m_side * (m_direction.x * t.y - m_direction.y * t.x) < 0;
    if (reversed) {
      std::vector<double> flipped;
      for (auto it = ws.rbegin(); it != ws.rend(); ++it) flipped.push_back(1 - *it);
      ws = flipped;
      s->changeDirection();
    }
    m_reversed.push_back(reversed);
    std::vector<TStroke *> raw;
    splitStroke(*s, ws, raw);
    auto &pieces = m_pieces[s];
    for (TStroke *p : raw) pieces.emplace_back(p);
    std::vector<int> types = BenderMath::classify(int(ws.size()), reversed);
    for (size_t k = 0; k < pieces.size() && k < types.size(); ++k) {
      TStroke *piece = pieces[k].get();
      if (types[k] < 0) {
        m_rigid.push_back(piece);
        continue;
      }
      double length = piece->getLength(0, 1);
      TStrokeBenderDeformation refine(piece, BenderMath::weight(types[k], length), length * 0.5);
      increaseControlPoints(*piece, refine, m_pixelSize);
      piece->disableComputeOfCaches();
      m_bend.push_back({piece, types[k]});
    }
    std::unique_ptr<TStroke> merged(ToolUtils::mergeStrokes(raw));
    // Corners are found on the pieces joined but not yet bent, for reduceControlPoints() at the
    // release. The list runs from chunk 0 to the chunk count, so both ends are in it.
    std::vector<int> corners{0};
    if (merged) {
      detectCorners(merged.get(), 20.0, corners);
      corners.push_back(merged->getChunkCount());
    }
    m_corners[s] = corners;
  }
  if (recorded.empty()) return;
  // The undo is built while the strokes run in their own direction; the reversal that the pieces
  // rely on is then put back.
  for (size_t i = 0; i < m_touched.size(); ++i)
    if (m_reversed[i]) image->getStroke(m_touched[i])->changeDirection();
  m_undo.reset(new ToolUtils::UndoModifyListStroke(recorded));
  for (size_t i = 0; i < m_touched.size(); ++i)
    if (m_reversed[i]) image->getStroke(m_touched[i])->changeDirection();
}

void BenderTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!m_active || !image || m_state < 3) return;
  // Moves of less than 3 pixels are skipped. m_lastPoint stays where it was, so slow moves add up
  // until they count.
  if (tdistance2(pos, m_lastPoint) < 9 * m_pixelSize * m_pixelSize) return;
  if (m_setupPending) {
    m_dragStart.push_back(pos);
    if (m_dragStart.size() < 3) return;
    m_dragStart.clear();
    fixLine(image, pos);
    m_setupPending = false;
    m_state = 3;
  }
  // Pieces of another drawing are not bent.
  if (image.getPointer() != m_image.getPointer()) return;
  TPointD u = pos - m_pivot, v = m_lastPoint - m_pivot;
  if (m_direction == TPointD() || u == TPointD() || v == TPointD()) return;
  double s = u.y * m_direction.x - u.x * m_direction.y;
  // A pointer that goes back past the starting direction bends nothing. In the step that ran
  // fixLine() s is 0, so bending starts with a later one.
  if (s == 0 || (s < 0 ? -1 : 1) != m_side) return;
  TPointD uu = unit(u), vv = unit(v);
  // The angle of this step alone, in radians: unit vectors (1, 0) and (0.8, 0.6) give asin(0.6) =
  // 0.64. The rigid pieces get it in degrees, here 36.9, and the bending ones in radians.
  double a = std::asin(std::clamp(vv.x * uu.y - vv.y * uu.x, -1.0, 1.0));
  TAffine turn = TTranslation(m_pivot) * TRotation(a * 180 / M_PI) * TTranslation(-1.0 * m_pivot);
  for (TStroke *piece : m_rigid) piece->transform(turn, false);
  for (const auto &[piece, type] : m_bend) {
    double length = piece->getLength(0, 1);
    double w = BenderMath::weight(type, length);
    if (w < 0) return;
    TStrokeBenderDeformation bend(piece, m_pivot, a, w, type == 2 ? 1 : 0, length);
    modifyControlPoints(*piece, bend);
  }
  m_lastPoint = pos;
  notifyStageChange();
}

void BenderTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  m_active = false;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  if (image.getPointer() != m_image.getPointer() && m_image) {
    // The bend began on another drawing: it is given up.
    abandon();
    m_state = 1;
    reset();
    notifyStageChange();
    return;
  }
  // Copied before the strokes take their new shape, because notifyChangedStrokes() is given the
  // earlier ones; they are freed below.
  std::vector<TStroke *> copies;
  for (int k : m_touched)
    if (TStroke *s = image->getStroke(k)) copies.push_back(new TStroke(*s));
  if (m_state == 3) {
    reset();
    for (auto &[stroke, pieces] : m_pieces) {
      std::vector<TStroke *> raw;
      for (auto &p : pieces) raw.push_back(p.get());
      std::unique_ptr<TStroke> joined(ToolUtils::mergeStrokes(raw));
      if (!joined) continue;
      joined->reduceControlPoints(m_pixelSize, m_corners[stroke]);
      if (stroke->isSelfLoop()) {
        mergeEnds(joined.get());
        joined->setSelfLoop(true);
      }
      // Swapping the contents keeps the stroke object itself, so pointers to it stay valid; the
      // old shape goes away with joined.
      stroke->swap(*joined);
      stroke->invalidate();
    }
    m_pieces.clear();
    m_corners.clear();
    m_bend.clear();
    m_rigid.clear();
    m_state = 1;
    for (size_t i = 0; i < m_touched.size(); ++i) {
      TStroke *s = image->getStroke(m_touched[i]);
      if (!s) continue;
      // The stroke gets its own direction back, then its ends are compared. Within half a pixel on
      // both axes they are made one point; otherwise the stroke is no longer a loop.
      if (i < m_reversed.size() && m_reversed[i]) s->changeDirection();
      const TThickPoint &p = s->getControlPoint(0), &q = s->getControlPoint(s->getControlPointCount() - 1);
      if (std::abs(p.x - q.x) < m_pixelSize * 0.5 && std::abs(p.y - q.y) < m_pixelSize * 0.5)
        mergeEnds(s);
      else
        s->setSelfLoop(false);
    }
    if (m_undo) TUndoManager::manager()->add(m_undo.release());
    image->notifyChangedStrokes(m_touched, copies, false);
    ToolUtils::commitEdit();
    m_touched.clear();
    m_reversed.clear();
    m_image = TVectorImageP();
  }
  for (TStroke *c : copies) delete c;
  notifyStageChange();
}

void BenderTool::draw() {
  // The drag threshold and the point reduction use this value too, so they follow the zoom of the
  // last paint.
  m_pixelSize = std::sqrt(tglGetPixelSize2());
  glColor4ub(255, 0, 0, 255);
  for (const auto &[stroke, pieces] : m_pieces)
    for (const auto &piece : pieces) drawStrokeCenterline(*piece, m_pixelSize);
  if (m_pivot == TConsts::napd) return;
  TPointD m = m_lastPoint;
  if (m_direction != TPointD()) {
    TPointD d = m_lastPoint - m_pivot;
    double l = std::hypot(d.x, d.y);
    m = l > 0 ? m_pivot + (std::hypot(m_direction.x, m_direction.y) / l) * d : TPointD();
  }
  if (m_state == 3) {
    glColor4ub(0, 0, 0, 255);
    tglDrawSegment(m_pivot, m);
    ToolUtils::drawSquare(m, m_pixelSize);
  }
  glColor4ub(255, 0, 0, 255);
  tglDrawSegment(m_pivot, m_pivot + m_direction);
  ToolUtils::drawSquare(m_pivot, m_pixelSize);
  ToolUtils::drawSquare(m_pivot + m_direction, m_pixelSize);
  if (m_lastPoint != TConsts::napd) ToolUtils::drawSquare(m_lastPoint, m_pixelSize);
  if (m_direction != TPointD() && m_side != 0) {
    glColor4ub(255, 0, 255, 255);
    // The normal to the left of the direction; m_side turns it, so the arrow points to the side
    // the drag went to.
    TPointD n = unit(TPointD(-m_direction.y, m_direction.x));
    ToolUtils::drawArrow({m_pivot + 0.5 * m_direction, m_side * 15 * n}, m_pixelSize);
  }
}
