/*
 * Turns a click into the parameter intervals to keep and has the image split the stroke by them,
 * with a record that can put the whole stroke back. mouseMove stores the nearest point, its
 * direction and its thickness; draw reads these for the mark, and leftButtonDown takes the gap's
 * width from the same stored thickness. A click saves the fills and a copy of the stroke before
 * the split, then reads the ids of the pieces, since undo finds them by id.
 */
#include "cuttertool.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>

#include "editposition.h"
#include "tapplication.h"
#include "tgl.h"
#include "toolutils.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"

CutterMath::Intervals CutterMath::keptIntervals(const TStroke &s, double w, double thick) {
  // Written as a negated range test so that a NaN w is refused too; the length test below does the
  // same for l.
  if (!(w >= 0 && w <= 1)) return {};
  double h = (thick + 1) * 0.5;
  double l0 = s.getLength(0, w), l = s.getLength(0, 1);
  if (!(l > 0)) return {};
  // a and b are the gap's ends, measured as lengths along the stroke. With length 100, a cut at 50
  // and thick 3, h is 2 and the gap runs from 48 to 52.
  double a = l0 - h, b = l0 + h, w0, w1;
  if (s.isSelfLoop()) {
    // On a closed stroke the gap may run over the point where the parameter wraps, so an end
    // beyond it moves by one length: a cut at 1 with h = 2 and length 100 turns a = -1 into 99 and
    // leaves b at 3.
    if (a < 0) a += l;
    if (b > l) b -= l;
    w0 = s.getParameterAtLength(a);
    w1 = s.getParameterAtLength(b);
  } else {
    // Ends within 1e-8 of the stroke's own become exactly 0 or 1, which the equality tests below
    // need to leave out an empty piece.
    w0 = a < 1e-8 ? 0 : s.getParameterAtLength(a);
    w1 = l - 1e-8 < b ? 1 : s.getParameterAtLength(b);
  }
  if (w0 == w1) return {};
  if (s.isSelfLoop()) {
    // Here the gap holds the wrap point, so what is left is the single run between its ends.
    if (w0 > w1) return {{w1, w0}};
    return {{0, w0}, {w1, 1}};
  }
  if (w0 == 0 && w1 == 1) return {};
  if (w0 == 0) return {{w1, 1}};
  if (w1 == 1) return {{0, w0}};
  return {{0, w0}, {w1, 1}};
}

namespace {

class UndoCutter final : public TUndo {
public:
  UndoCutter(const TStroke &stroke, int index, ToolUtils::RegionStyles *styles, const CutterMath::Intervals &kept,
             int firstId, int secondId)
      : m_strokeId(stroke.getId()),
        m_firstId(firstId),
        m_secondId(secondId),
        m_index(index),
        m_stroke(new TStroke(stroke)),
        m_styles(styles),
        m_kept(kept) {
    TApplication::instance()->getEditPosition(m_position);
  }
  // Called once the image holds the pieces.
  void setCut(const TVectorImageP &image) { ToolUtils::saveAllRegionStyles(image, &m_cutStyles); }
  int getSize() const override {
    return int(sizeof(*this) + (m_styles->capacity() + m_cutStyles.capacity()) * sizeof(ToolUtils::RegionStyle));
  }
  void undo() const override {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    // Nothing when the drawing no longer holds the cut's result.
    if (!image || !image->getStrokeById(m_firstId)) return;
    // A second id of -1 means the cut left one piece, and is skipped.
    for (int id : {m_firstId, m_secondId})
      if (TStroke *s = id >= 0 ? image->getStrokeById(id) : nullptr) image->deleteStroke(s);
    image->insertStrokeAt(new TStroke(*m_stroke), m_index);
    if (!m_styles->empty()) ToolUtils::restoreRegionStyles(image, *m_styles);
    ToolUtils::commitEditAndShow();
  }
  void redo() const override {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    // The cut stroke must still be where it was.
    if (!image) return;
    TStroke *s = image->getStroke(m_index);
    if (!s || s->getId() != m_strokeId) return;
    image->splitStroke(m_index, m_kept);
    // The new pieces take the ids of the first cut, or a later undo would not find them.
    if (TStroke *first = image->getStroke(m_index)) first->setId(m_firstId);
    if (!m_stroke->isSelfLoop() && m_kept.size() == 2)
      if (TStroke *second = image->getStroke(m_index + 1)) second->setId(m_secondId);
    if (image->isComputedRegionAlmostOnce()) ToolUtils::restoreRegionStyles(image, m_cutStyles);
    ToolUtils::commitEditAndShow();
  }

private:
  EditPosition m_position;
  int m_strokeId, m_firstId, m_secondId, m_index;
  std::unique_ptr<TStroke> m_stroke;
  std::unique_ptr<ToolUtils::RegionStyles> m_styles;
  ToolUtils::RegionStyles m_cutStyles;
  CutterMath::Intervals m_kept;
};

CutterTool g_cutterTool;

}  // namespace

CutterTool::CutterTool() : TTool("T_Cutter") { bind(-1); }

CutterTool::~CutterTool() = default;

void CutterTool::onActivate() { TApplication::instance()->leavePegbarModes(); }

void CutterTool::onEnter() { TApplication::instance()->leavePegbarModes(); }

void CutterTool::onLeave() { m_speed = TPointD(); }

void CutterTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) {
    // A zero m_speed stands for no mark; draw and isHovering test for it.
    m_speed = TPointD();
    return;
  }
  double w, distance2;
  int index;
  if (image->getNearestStroke(pos, w, index, distance2, !areSketchesVisible())) {
    TStroke *stroke = image->getStroke(index);
    m_speed = stroke->getSpeed(w);
    TThickPoint p = stroke->getThickPoint(w);
    m_point = TPointD(p.x, p.y);
    m_thick = p.thick;
    m_w = w;
  } else {
    m_speed = TPointD();
  }
  notifyStageChange();
}

void CutterTool::draw() {
  if (m_speed == TPointD()) return;
  double length = std::hypot(m_speed.x, m_speed.y);
  if (!(length > 0)) return;
  // The unit normal of the stroke: a speed of (3, 4) has length 5 and gives (-0.8, 0.6).
  TPointD n(-m_speed.y / length, m_speed.x / length);
  double l = 15 * std::sqrt(tglGetPixelSize2()) + m_thick;
  glColor4d(0.1, 0.9, 0.1, 1);
  tglDrawSegment(m_point - n * l, m_point + n * l);
}

void CutterTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  double w, distance2;
  int index;
  if (!image->getNearestStroke(pos, w, index, distance2, !areSketchesVisible())) return;
  TStroke *stroke = image->getStroke(index);
  CutterMath::Intervals kept = CutterMath::keptIntervals(*stroke, w, m_thick);
  if (kept.empty()) return;
  auto *styles = new ToolUtils::RegionStyles;
  ToolUtils::saveAllRegionStyles(image, styles);
  TStroke copy(*stroke);
  image->splitStroke(index, kept);
  int firstId = image->getStroke(index)->getId(), secondId = -1;
  // A closed stroke counts as one piece even with two kept intervals, so its second id stays -1;
  // redo tests the same condition.
  if (!copy.isSelfLoop() && kept.size() == 2) secondId = image->getStroke(index + 1)->getId();
  auto *undo = new UndoCutter(copy, index, styles, kept, firstId, secondId);
  undo->setCut(image);
  TUndoManager::manager()->add(undo);
  notifyStageChange();
  ToolUtils::commitEdit();
}
