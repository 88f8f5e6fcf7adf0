/*
 * Bends a stroke around the point nearest to the press. The press cuts working pieces out of a
 * copy of the shape and prepares the undo record; drag steps deform only those pieces, which
 * draw() shows in red; the release writes them back into the stroke. Until then the drawing is
 * untouched, so abandon() can end a gesture by dropping the pieces. m_image, m_stroke and m_index
 * remember where the gesture began, and drag and release compare them with the drawing before they
 * use the stroke.
 */
#include "strokepointtool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "tapplication.h"
#include "tgl.h"
#include "toolutils.h"
#include "tstroke.h"
#include "tstrokedeformations.h"
#include "tundo.h"

namespace {
ModifyStrokeTool g_modifyStrokeTool;
}  // namespace

double StrokePointMath::grabReach(double v, double length) {
  return std::max(5 * v, ReshapeUtils::previewReach(v, length));
}

ModifyStrokeTool::ModifyStrokeTool() : TTool("T_ModifyStroke"), m_pinch("W_ToolOptions_PinchTool", 1.0, 100.0, 20.0) {
  m_properties.bind(m_pinch);
  bind(-1);
}

ModifyStrokeTool::~ModifyStrokeTool() = default;

void ModifyStrokeTool::onActivate() { TApplication::instance()->leavePegbarMode(); }

void ModifyStrokeTool::onDeactivate() {
  m_inside = false;
  abandon();
}

void ModifyStrokeTool::abandon() {
  bool had = bool(m_cut.first);
  m_cut = ReshapeUtils::Cut();
  m_undo.reset();
  m_savedCopy.reset();
  m_pressed = false;
  m_index = -1;
  m_stroke = nullptr;
  m_image = TVectorImageP();
  if (had) notifyStageChange();
}

void ModifyStrokeTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  // Moves under three pixels are skipped: at pixel size 0.5 that is 1.5 units. During a press
  // m_lastPoint belongs to the drag and must not be changed here.
  if (m_pressed || tdistance2(pos, m_lastPoint) < 9 * m_pixelSize * m_pixelSize) return;
  m_lastPoint = pos;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  double w = 0;
  int index = -1;
  m_hoverFound = image && ReshapeUtils::nearestStroke(image, pos, !areSketchesVisible(), w, index);
  if (m_hoverFound) {
    m_hover = image->getStroke(index)->getThickPoint(w);
    notifyStageChange();
  }
}

void ModifyStrokeTool::draw() {
  if (!m_inside) return;
  m_pixelSize = std::sqrt(tglGetPixelSize2());
  if (m_pressed && m_cut.first) {
    glColor3d(1, 0, 0);
    drawStrokeCenterline(*m_cut.first, m_pixelSize);
    if (m_cut.second) drawStrokeCenterline(*m_cut.second, m_pixelSize);
    return;
  }
  TVectorImageP image = TVectorImageP(getCurrentImage());
  double w = 0;
  int index = -1;
  if (!image || !ReshapeUtils::nearestStroke(image, m_hover, !areSketchesVisible(), w, index)) return;
  if (m_hoverFound) ReshapeUtils::drawMark(m_hover, m_pixelSize);
  const TStroke *s = image->getStroke(index);
  double reach = ReshapeUtils::previewReach(m_pinch.getValue(), s->getLength(0, 1));
  ReshapeUtils::drawStretch(*s, s->getLength(0, w), reach, m_pixelSize);
}

void ModifyStrokeTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  if (m_pressed) return;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  // Set before the search, so a press that finds no stroke still counts as a press: with an empty
  // cut the drag does nothing and the release only calls abandon().
  m_pressed = true;
  m_pressPoint = m_lastPoint = pos;
  m_cut = ReshapeUtils::Cut();
  m_w = 0;
  int index = -1;
  if (!ReshapeUtils::nearestStroke(image, pos, !areSketchesVisible(), m_w, index)) return;
  TStroke *s = image->getStroke(index);
  double length = s->getLength(0, 1);
  // A stroke of no length is not bent.
  if (!(length > 0)) return;
  m_savedCopy = std::make_unique<TStroke>(*s);
  m_image = image;
  m_stroke = s;
  m_index = index;
  double centre = s->getLength(0, m_w);
  // Made while the stroke still has its old shape, as is m_savedCopy, which the release hands to
  // notifyChangedStrokes.
  m_undo = std::make_unique<ToolUtils::UndoModifyStrokeAndPaint>(s);
  m_reach = StrokePointMath::grabReach(m_pinch.getValue(), length);
  m_cut = ReshapeUtils::cutAround(*s, centre, m_reach);
  if (!m_cut.first) {
    abandon();
    m_pressed = true;
    return;
  }
  auto prepare = [&](TStroke *piece, double c, std::vector<int> &corners) {
    increaseControlPoints(*piece, TStrokeParamDeformation(piece, c, m_reach), m_pixelSize);
    corners = ReshapeUtils::corners(piece, 20.0);
  };
  prepare(m_cut.first, m_cut.centreFirst, m_cornersA);
  if (m_cut.second) prepare(m_cut.second, m_cut.centreSecond, m_cornersB);
  // Measured after prepare(), which adds control points to the piece. The drag reuses these values
  // for each step, although the pieces have moved by then.
  m_offsetsA = ReshapeUtils::offsets(*m_cut.first, m_cut.centreFirst,
                                     m_cut.isWhole() && s->isSelfLoop() ? length : 0);
  m_offsetsB = m_cut.second ? ReshapeUtils::offsets(*m_cut.second, m_cut.centreSecond) : std::vector<double>();
  notifyStageChange();
}

void ModifyStrokeTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  if (!m_pressed || !m_cut.first) return;
  // sameImage comes first, so the index is used only once it holds; m_stroke is compared as a
  // pointer and not followed, since the stroke may be gone.
  if (!ReshapeUtils::sameImage(m_image, m_index) || m_image->getStroke(m_index) != m_stroke) {
    abandon();
    return;
  }
  if (tdistance2(pos, m_lastPoint) < 9 * m_pixelSize * m_pixelSize) return;
  TPointD d = pos - m_lastPoint;
  // Moves on only with an applied step, so slow movement adds up: two moves of 2 pixels in one
  // direction are applied together as 4.
  m_lastPoint = pos;
  modifyControlPoints(*m_cut.first, TStrokeParamDeformation(m_cut.first, d, m_cut.centreFirst, m_reach), m_offsetsA);
  if (m_cut.second)
    modifyControlPoints(*m_cut.second, TStrokeParamDeformation(m_cut.second, d, m_cut.centreSecond, m_reach),
                        m_offsetsB);
  notifyStageChange();
}

void ModifyStrokeTool::leftButtonUp(const TPointD &pos, const TMouseEvent &) {
  if (!m_pressed) return;
  m_pressed = false;
  if (!m_cut.first || !ReshapeUtils::sameImage(m_image, m_index) || m_image->getStroke(m_index) != m_stroke) {
    abandon();
    return;
  }
  // Local copies: the members are cleared below, before the last findHover() call.
  TVectorImageP image = m_image;
  TStroke *s = m_stroke;
  auto findHover = [&] {
    double w = 0;
    int index = -1;
    if (ReshapeUtils::nearestStroke(image, pos, !areSketchesVisible(), w, index))
      m_hover = image->getStroke(index)->getThickPoint(w);
  };
  findHover();
  // A release within 1.5 pixels of the press is a click and changes nothing, even if the pointer
  // travelled further in between.
  if (tdistance2(pos, m_pressPoint) < 2.25 * m_pixelSize * m_pixelSize) {
    double margin = 13 * m_pixelSize;
    TRectD box = s->getBBox(0, 1);
    abandon();
    invalidate(TRectD(box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin));
    return;
  }
  double tolerance = 2 * m_pixelSize;
  ReshapeUtils::simplify(*m_cut.first, tolerance, m_cornersA);
  if (m_cut.second) ReshapeUtils::simplify(*m_cut.second, tolerance, m_cornersB);
  // Kept for the end, since m_cut is emptied before then. A cut stroke gets its pieces put back
  // in; a stroke taken whole gets the new shape directly, after a closed one is closed again.
  bool cut = !m_cut.isWhole();
  if (cut) {
    ReshapeUtils::putBack(s, m_cut.pieceList());
  } else {
    notifyStageChange();
    if (s->isSelfLoop()) ReshapeUtils::closeAgain(m_cut.first);
    ReshapeUtils::putShape(s, *m_cut.first);
  }
  m_cut = ReshapeUtils::Cut();
  TUndoManager::manager()->add(m_undo.release());
  image->notifyChangedStrokes(m_index, m_savedCopy.get(), false);
  ToolUtils::commitEdit();
  m_savedCopy.reset();
  m_index = -1;
  m_stroke = nullptr;
  m_image = TVectorImageP();
  if (cut) {
    notifyStageChange();
    findHover();
  }
}
