/*
 * Joins two stroke ends in a gesture spread over the mouse events. Hovering picks the first end, a
 * press arms the drag on that choice without searching again, dragging looks for the second end,
 * and the release joins the two and resets the gesture. The ends are kept between events as stroke
 * and control point indices, with -1 for none, so each handler fetches the strokes anew and checks
 * them. UndoJoiner holds copies of the strokes and fills from both sides of the join and swaps one
 * set for the other.
 */
#include "joinertool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "editposition.h"
#include "tapplication.h"
#include "tgl.h"
#include "toolutils.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"

namespace {

double distance2(const TPointD &p, const TThickPoint &q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); }

// The strokes are swapped without updating the regions in between, so that
// one computation sees the whole change; then the fills of every region on
// that side are given back.
class UndoJoiner final : public TUndo {
public:
  // Takes ownership of `styles` and copies the strokes, which the join is about to replace. A null
  // `hi` means a stroke closed on itself, where a single stroke has to come back. It must be made
  // before the join.
  UndoJoiner(const TStroke &lo, const TStroke *hi, int loIndex, int hiIndex, ToolUtils::RegionStyles *styles)
      : m_loId(lo.getId()),
        m_hiId(hi ? hi->getId() : -1),
        m_lo(loIndex),
        m_hi(hiIndex),
        m_loStroke(new TStroke(lo)),
        m_hiStroke(hi ? new TStroke(*hi) : nullptr),
        m_styles(styles) {
    TApplication::instance()->getEditPosition(m_position);
  }
  // Called once the image holds the joined stroke.
  void setJoined(const TVectorImageP &image, const TStroke &joined) {
    m_joined.reset(new TStroke(joined));
    ToolUtils::saveAllRegionStyles(image, &m_joinedStyles);
  }
  int getSize() const override {
    return int(sizeof(*this) + (m_styles->capacity() + m_joinedStyles.capacity()) * sizeof(ToolUtils::RegionStyle));
  }
  void undo() const override {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    // Looked up by id, because the stroke's index may have changed since the join.
    int joined = image ? image->getStrokeIndexById(m_joined->getId()) : -1;
    // Nothing when the drawing no longer holds the joined stroke.
    if (joined < 0) return;
    image->removeStrokes({joined}, true, false);
    // The lower index goes in first. If strokes 2 and 5 of six were joined, four others remain
    // here: inserting at 2 makes five, and 5 is then the end of the list. In the other order, 5
    // would lie past the end.
    image->insertStrokeAt(new TStroke(*m_loStroke), m_lo, false);
    if (m_hiStroke) image->insertStrokeAt(new TStroke(*m_hiStroke), m_hi, false);
    if (!m_styles->empty()) ToolUtils::restoreRegionStyles(image, *m_styles);
    ToolUtils::commitEditAndShow();
  }
  void redo() const override {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    int lo = image ? image->getStrokeIndexById(m_loId) : -1;
    if (lo < 0) return;
    std::vector<int> gone{lo};
    if (m_hiStroke) gone.push_back(image->getStrokeIndexById(m_hiId));
    image->removeStrokes(gone, true, false);
    image->insertStrokeAt(new TStroke(*m_joined), m_lo, false);
    if (!m_joinedStyles.empty()) ToolUtils::restoreRegionStyles(image, m_joinedStyles);
    ToolUtils::commitEditAndShow();
  }

private:
  int m_loId, m_hiId, m_lo, m_hi;
  EditPosition m_position;
  std::unique_ptr<TStroke> m_loStroke, m_hiStroke;
  std::unique_ptr<ToolUtils::RegionStyles> m_styles;
  ToolUtils::RegionStyles m_joinedStyles;
  std::unique_ptr<TStroke> m_joined;
};

JoinerTool g_joinerTool;

}  // namespace

JoinerTool::JoinerTool() : TTool("T_Joiner") { bind(-1); }

JoinerTool::~JoinerTool() = default;

void JoinerTool::onActivate() { TApplication::instance()->leavePegbarModes(); }

void JoinerTool::onEnter() {
  TApplication::instance()->leavePegbarModes();
  m_inViewer = true;
}

void JoinerTool::onLeave() { m_inViewer = false; }

void JoinerTool::clear() {
  m_first = m_firstPoint = m_second = m_secondPoint = -1;
  m_dragging = false;
}

void JoinerTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  m_inViewer = true;
  m_first = -1;
  m_dragging = false;
  // Distances are compared squared, so this start value lets an end be picked up to 100000 units
  // away; in practice the nearest free end is chosen wherever the pointer is.
  double best = 1e10;
  for (int i = 0; i < image->getStrokeCount(); ++i) {
    TStroke *s = image->getStroke(i);
    if (s->isSelfLoop() || !isStrokeVisible(s) || s->getControlPointCount() < 1) continue;
    for (int cp : {0, s->getControlPointCount() - 1}) {
      double d = distance2(pos, s->getControlPoint(cp));
      if (d < best) best = d, m_first = i, m_firstPoint = cp;
    }
  }
  notifyStageChange();
}

void JoinerTool::leftButtonDown(const TPointD &, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (image && image->getStroke(m_first)) m_dragging = true;
}

void JoinerTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  TStroke *first = image ? image->getStroke(m_first) : nullptr;
  if (!first || !m_dragging) return;
  m_second = -1;
  bool sketches = areSketchesVisible() && first->isSketch();
  // The second end must lie closer than 30 units to the pointer (30 * 30 = 900). If none does,
  // m_second stays -1 and a release joins nothing.
  double best = 900;
  for (int i = 0; i < image->getStrokeCount(); ++i) {
    TStroke *s = image->getStroke(i);
    // Closed strokes have no free end. Sketches pair with sketches and ordinary strokes with
    // ordinary ones; while sketches are hidden, just ordinary strokes are offered.
    if (s->isSelfLoop() || s->isSketch() != sketches) continue;
    int d = s->getControlPointCount() - 1;
    if (d < 0) continue;
    bool other = i != m_first;
    // On the picked stroke itself only the opposite end qualifies, and only with four or more
    // control points. With five points (d = 4) and point 4 picked, point 0 is offered and point 4
    // is not; with three points (d = 2) neither is.
    bool firstIsLast = m_firstPoint == first->getControlPointCount() - 1;
    if (other || (firstIsLast && d > 2)) {
      double dist = distance2(pos, s->getControlPoint(0));
      if (dist < best) best = dist, m_second = i, m_secondPoint = 0;
    }
    if (other || (!firstIsLast && d > 2)) {
      double dist = distance2(pos, s->getControlPoint(d));
      if (dist < best) best = dist, m_second = i, m_secondPoint = d;
    }
  }
  m_dragPoint = pos;
  notifyStageChange();
}

void JoinerTool::draw() {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  TStroke *first = image ? image->getStroke(m_first) : nullptr;
  // The drawing may have changed since the end was picked, so the stored point is checked against
  // the stroke's present length.
  if (!m_inViewer || !first || m_firstPoint < 0 || m_firstPoint >= first->getControlPointCount()) return;
  double px = std::sqrt(tglGetPixelSize2());
  TThickPoint a = first->getControlPoint(m_firstPoint);
  glColor4d(0.1, 0.9, 0.1, 1);
  // The circle has a radius of 6 screen pixels at any zoom, or the stroke's thickness there if
  // that is larger.
  tglDrawCircle(TPointD(a.x, a.y), std::max(6 * px, a.thick));
  if (!m_dragging) return;
  TStroke *second = image->getStroke(m_second);
  if (!second || m_secondPoint < 0 || m_secondPoint >= second->getControlPointCount()) {
    glColor4d(0.6, 0.7, 0.4, 1);
    tglDrawCircle(m_dragPoint, 4 * px);
    return;
  }
  TThickPoint b = second->getControlPoint(m_secondPoint);
  tglDrawCircle(TPointD(b.x, b.y), std::max(6 * px, b.thick));
  tglDrawSegment(TPointD(a.x, a.y), TPointD(b.x, b.y));
}

void JoinerTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image || !m_dragging || !image->getStroke(m_first) || !image->getStroke(m_second)) {
    clear();
    return;
  }
  // Copied out first, since clear resets the members. Clearing before the join keeps later redraws
  // from using indices that the join has made stale.
  int first = m_first, firstPoint = m_firstPoint, second = m_second, secondPoint = m_secondPoint;
  clear();
  int lo = std::min(first, second), hi = std::max(first, second);
  TStroke *loStroke = image->getStroke(lo), *hiStroke = image->getStroke(hi);
  // Closing needs four control points; the drag offers no less.
  if (lo == hi && loStroke->getControlPointCount() < 4) return;
  // The fills are saved while the regions are still those of the separate strokes. The undo object
  // owns the list from here on, so deleting it after a failed join frees the list too.
  auto *styles = new ToolUtils::RegionStyles;
  ToolUtils::saveAllRegionStyles(image, styles);
  auto *undo = new UndoJoiner(*loStroke, lo == hi ? nullptr : hiStroke, lo, hi, styles);
  TStroke *joined = image->joinStroke(first, second, firstPoint, secondPoint);
  if (!joined) {
    delete undo;
    return;
  }
  // Must come before the step is added: undo and redo both read the joined stroke, which is null
  // until now.
  undo->setJoined(image, *joined);
  TUndoManager::manager()->add(undo);
  ToolUtils::commitEditAndShow();
}
