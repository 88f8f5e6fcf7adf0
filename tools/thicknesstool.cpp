/*
 * Thickens or thins a stretch of the nearest vector stroke as the mouse is dragged, upward in y to
 * thicken and downward to thin. A press cuts the stroke around the clicked point, keeps the
 * affected pieces as an untouched base and gives the real stroke style 0 while the preview is
 * drawn in its place. Each drag step copies the base afresh and deforms the copy by the total
 * distance from the press, so steps never accumulate. Release simplifies the copy, writes it into
 * the real stroke and hands over one undo, while abandon() puts the stroke's style back and drops
 * the drag.
 */
#include "thicknesstool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "tapplication.h"
#include "tcolorstyle.h"
#include "tgl.h"
#include "toolutils.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tstrokedeformations.h"
#include "tundo.h"
#include "tvectorrenderdata.h"

namespace {
// Constructing this global at program start is what runs the constructor and its bind call.
ModifyThicknessTool g_modifyThicknessTool;
}  // namespace

// The two directions have different units, since deform() adds the change when thickening but uses
// it as an exponent when thinning. A dy of 30 gives 0.999 and a dy of -30 gives -0.15.
double ThicknessMath::amount(double dy) { return dy > 0 ? dy * 0.0333 : dy * 0.005; }

// Blends from 7 * v towards the share v percent of the length, with a fifth power that keeps the
// length out of it until v is high. For a length of 1000, v = 20 gives about 140, while v = 100
// gives 1000. The floor of 5 on v means the radius is never below 35.
double ThicknessMath::radius(double v, double length) {
  v = std::max(v, 5.0);
  double d = std::pow(0.01 * v, 5);
  return std::max(7 * v, 0.01 * v * length * d + 7 * v * (1 - d));
}

// The steeper of the two thickness changes per unit of length, from the centre to either end. A
// first distance near zero counts as 0.2, which avoids the division and is just not enough to
// trigger the scaling in deform().
double ThicknessMath::slope(double t0, double tc, double tn, double d0, double dn) {
  double g = std::abs(d0) < 1e-8 ? 0.2 : std::abs(tc - t0) / std::abs(d0);
  if (std::abs(dn) >= 1e-8) g = std::max(g, std::abs(tc - tn) / std::abs(dn));
  return g;
}

ModifyThicknessTool::ModifyThicknessTool()
    : TTool("T_ModifyThickness"), m_strength("W_ToolOptions_PumpTool", 1.0, 100.0, 20.0) {
  m_properties.bind(m_strength);
  bind(-1);
}

ModifyThicknessTool::~ModifyThicknessTool() = default;

void ModifyThicknessTool::onActivate() { TApplication::instance()->leavePegbarModes(); }

void ModifyThicknessTool::onEnter() {
  TApplication::instance()->leavePegbarModes();
  m_previewShown = true;
}

// The preview stays during a drag, because the real stroke is then in style 0 and the preview
// stands in for it.
void ModifyThicknessTool::onLeave() {
  if (!m_dragging) m_previewShown = false;
}

void ModifyThicknessTool::onDeactivate() {
  m_previewShown = false;
  if (m_dragging) abandon();
}

// The style is restored only if the index still leads to the very stroke that was pressed; the
// pointer is not owned and may have gone from the image, so it is compared before it is used.
void ModifyThicknessTool::abandon() {
  if (m_stroke && m_image && m_index < m_image->getStrokeCount() && m_image->getStroke(m_index) == m_stroke)
    m_stroke->setStyle(m_savedStyle);
  m_work.reset();
  m_work2.reset();
  m_base = m_base2 = nullptr;
  m_cut = ReshapeUtils::Cut();
  m_undo.reset();
  m_dragging = false;
  m_index = -1;
  m_stroke = nullptr;
  m_image = TVectorImageP();
  notifyStageChange();
}

// Moves under three pixels are skipped. The reference point changes only when a move passes, so
// slow movement still adds up to an update.
void ModifyThicknessTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  if (m_dragging || tdistance2(pos, m_lastPoint) < 9 * m_pixelSize * m_pixelSize) return;
  m_lastPoint = pos;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  double w = 0;
  int index = -1;
  if (image && ReshapeUtils::nearestStroke(image, pos, !areSketchesVisible(), w, index)) {
    m_mark = image->getStroke(index)->getThickPoint(w);
    m_markShown = true;
    notifyStageChange();
  } else
    m_markShown = false;
}

void ModifyThicknessTool::drawWithPreviewStyle(const TStroke *stroke) {
  if (!stroke || !m_previewPalette) return;
  // The view's own clipping holds: no scissor of our own.
  TVectorRenderData rd(nullptr, m_previewPalette.getPointer(), TAffine(), TRect(), false, false, areSketchesVisible());
  tglDraw(rd, stroke);
}

void ModifyThicknessTool::draw() {
  if (!m_previewShown) return;
  // The mouse handlers measure their pixel thresholds with this value, so it is refreshed on each
  // draw that shows the preview.
  m_pixelSize = std::sqrt(tglGetPixelSize2());
  glPushMatrix();
  if (m_dragging) {
    if (m_cut.isWhole()) {
      if (m_work) {
        m_work->setStyle(m_previewStyle);
        drawWithPreviewStyle(m_work.get());
      }
    } else {
      for (const auto &piece : m_cut.pieces) {
        const TStroke *s = piece.get();
        // Base pieces are swapped for their deformed copies; the other pieces are drawn as cut, so
        // the whole stroke stays visible.
        if (s == m_base) s = m_work.get();
        if (s == m_base2) s = m_work2.get();
        drawWithPreviewStyle(s);
      }
    }
  } else if (TVectorImageP image = TVectorImageP(getCurrentImage()); image && m_markShown) {
    ReshapeUtils::drawMark(m_mark, m_pixelSize);
    double w = 0;
    int index = -1;
    if (ReshapeUtils::nearestStroke(image, m_mark, !areSketchesVisible(), w, index)) {
      const TStroke *s = image->getStroke(index);
      double length = s->getLength(0, 1);
      double reach = ReshapeUtils::previewReach(m_strength.getValue(), length);
      ReshapeUtils::drawStretch(*s, s->getLength(0, w), reach, m_pixelSize);
    }
  }
  glPopMatrix();
}

void ModifyThicknessTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  if (m_dragging) return;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  m_lastPoint = m_pressPoint = pos;
  m_work.reset();
  m_work2.reset();
  m_base = m_base2 = nullptr;
  m_cut = ReshapeUtils::Cut();
  m_w = 0;
  int index = -1;
  if (!ReshapeUtils::nearestStroke(image, pos, !areSketchesVisible(), m_w, index)) return;
  TStroke *s = image->getStroke(index);
  double length = s->getLength(0, 1);
  // A stroke of no length has no stretch to change.
  if (!(length > 0)) return;
  m_index = index;
  m_stroke = s;
  m_image = image;
  m_dragging = true;
  // Made before the stroke is given style 0 or a new shape.
  m_undo = std::make_unique<ToolUtils::UndoModifyStrokeAndPaint>(s);
  m_savedStyle = s->getStyle();

  TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
  int styleId = m_savedStyle;
  if (palette && (styleId < 0 || styleId >= palette->getStyleCount())) styleId = 4;
  TColorStyle *style = palette ? palette->getStyle(styleId) : nullptr;
  TPixelRGBM32 colour = style ? style->getAverageColor() : TPixelRGBM32(0, 0, 0);
  colour.m = 255;
  m_previewPalette = new TVectorPalette();
  m_previewStyle = m_previewPalette->addStyle(colour);

  double c1 = s->getLength(0, m_w);
  m_radius = ThicknessMath::radius(m_strength.getValue(), length);
  m_cut = ReshapeUtils::cutAround(*s, c1, m_radius);
  if (!m_cut.first) {
    abandon();
    return;
  }
  s->setStyle(0);
  for (const auto &piece : m_cut.pieces) {
    piece->invalidate();
    piece->setStyle(m_previewStyle);
  }
  m_base = m_cut.first;
  m_base2 = m_cut.second;
  m_c1 = m_cut.centreFirst;
  m_c2 = m_cut.centreSecond;
  // Points are added to the base before it is copied, so that every later copy has the same points
  // and the offsets measured below keep matching them by index.
  increaseControlPoints(*m_base, TStrokeThicknessDeformation(m_base, m_c1, m_radius), m_pixelSize);
  if (m_base2) {
    m_base->enableComputeOfCaches();
    m_base2->enableComputeOfCaches();
    increaseControlPoints(*m_base2, TStrokeThicknessDeformation(m_base2, m_c2, m_radius), m_pixelSize);
  }
  m_work = std::make_unique<TStroke>(*m_base);
  if (m_base2) m_work2 = std::make_unique<TStroke>(*m_base2);
  if (m_cut.isWhole()) {
    m_d1 = ReshapeUtils::offsets(*m_work, m_c1, s->isSelfLoop() ? length : 0);
    // For an uncut stroke only the distance from the centre is kept, not the side.
    for (double &d : m_d1) d = std::abs(d);
  } else {
    m_d1 = ReshapeUtils::offsets(*m_work, m_c1);
    m_d2 = m_work2 ? ReshapeUtils::offsets(*m_work2, m_c2) : std::vector<double>();
  }
  notifyStageChange();
}

void ModifyThicknessTool::deform(double k, int sign) {
  m_work = std::make_unique<TStroke>(*m_base);
  if (m_base2) m_work2 = std::make_unique<TStroke>(*m_base2);
  bool thicken = sign > 0;
  auto newThickness = [&](const TStroke &s, const TStrokeDeformation &d, const std::vector<double> &offsets,
                          int i) {
    // Needs at least one offset, as the upper bound would otherwise be -1; the callers check for
    // empty lists first.
    i = std::clamp(i, 0, std::min(s.getControlPointCount(), int(offsets.size())) - 1);
    double t = s.getControlPoint(i).thick, e = d.getDisplacementForControlPointLen(s, offsets[i]).thick;
    // Thinning multiplies, so a positive thickness shrinks without reaching zero: 10 with a
    // displacement of -0.15 becomes about 8.6.
    return thicken ? t + e : t * std::exp(e);
  };
  auto centreIndex = [](const TStroke &s, double c) {
    return s.getControlPointIndexAfterParameter(s.getParameterAtLength(c));
  };
  for (int round = 0; round < 2; ++round) {
    // The deformations carry the signed amount: thinning multiplies by exp
    // of a negative change.
    TStrokeThicknessDeformation d1(m_work.get(), TPointD(0, std::abs(k)), m_c1, m_radius, sign);
    TStrokeThicknessDeformation d2(m_work2 ? m_work2.get() : m_work.get(), TPointD(0, std::abs(k)), m_c2,
                                   m_radius, sign);
    if (m_d1.empty()) return;
    if (round == 0) {
      double g;
      if (!m_work2) {
        double tc = newThickness(*m_work, d1, m_d1, centreIndex(*m_work, m_c1));
        g = ThicknessMath::slope(newThickness(*m_work, d1, m_d1, 0), tc,
                                 newThickness(*m_work, d1, m_d1, int(m_d1.size()) - 1), m_d1.front(), m_d1.back());
      } else if (!m_d2.empty()) {
        // With two pieces, the centre is read from the one that startSide selects, and the slopes
        // run to the last point of the first piece and the first point of the second.
        double tc = m_cut.startSide ? newThickness(*m_work, d1, m_d1, centreIndex(*m_work, m_c1))
                                    : newThickness(*m_work2, d2, m_d2, centreIndex(*m_work2, m_c2));
        g = ThicknessMath::slope(newThickness(*m_work, d1, m_d1, int(m_d1.size()) - 1), tc,
                                 newThickness(*m_work2, d2, m_d2, 0), m_d1.back(), m_d2.front());
      } else
        g = 0;
      if (g > 0.2) {
        k *= 0.2 / g;
        continue;
      }
    }
    if (thicken)
      modifyControlPoints(*m_work, d1, m_d1);
    else
      reduceControlPointThickness(*m_work, d1, m_d1);
    m_work->invalidate();
    if (m_work2) {
      if (thicken)
        modifyControlPoints(*m_work2, d2, m_d2);
      else
        reduceControlPointThickness(*m_work2, d2, m_d2);
      m_work2->invalidate();
    }
    return;
  }
}

void ModifyThicknessTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  if (!m_dragging || !m_work || !m_base) return;
  if (!ReshapeUtils::sameImage(m_image, m_index) || m_image->getStroke(m_index) != m_stroke) {
    abandon();
    return;
  }
  // Starting again from the base also means that returning to within three pixels of the press
  // shows the unchanged shape.
  m_work = std::make_unique<TStroke>(*m_base);
  if (m_base2) m_work2 = std::make_unique<TStroke>(*m_base2);
  if (tdistance2(pos, m_pressPoint) < 9 * m_pixelSize * m_pixelSize) return;
  double dy = pos.y - m_pressPoint.y;
  int sign = (dy > 0) - (dy < 0);
  if (sign == 0) return;
  deform(ThicknessMath::amount(dy), sign);
  notifyStageChange();
}

void ModifyThicknessTool::leftButtonUp(const TPointD &pos, const TMouseEvent &) {
  if (!m_dragging) {
    m_work.reset();
    return;
  }
  // A release within 1.5 pixels of the press counts as a click and changes nothing.
  if (!m_work || !ReshapeUtils::sameImage(m_image, m_index) || m_image->getStroke(m_index) != m_stroke ||
      tdistance2(pos, m_pressPoint) < 2.25 * m_pixelSize * m_pixelSize) {
    abandon();
    return;
  }
  m_dragging = false;
  TStroke *s = m_stroke;
  // Copied before the new shape goes in, and given the saved style in place of 0, because the
  // image is told of the change by comparison with the old stroke.
  TStroke before(*s);
  before.setStyle(m_savedStyle);
  double tolerance = 0.4 * m_pixelSize;
  s->setStyle(m_savedStyle);
  if (m_cut.isWhole()) {
    ReshapeUtils::simplify(*m_work, tolerance);
    // Simplifying works on an open run of points, so a loop has its ends joined again before the
    // shape is copied.
    if (s->isSelfLoop()) ReshapeUtils::closeAgain(m_work.get());
    ReshapeUtils::putShape(s, *m_work);
  } else {
    // Only the changed pieces are simplified: the rest keeps its points.
    ReshapeUtils::simplify(*m_work, tolerance);
    ReshapeUtils::putShape(m_base, *m_work);
    if (m_base2) {
      ReshapeUtils::simplify(*m_work2, tolerance);
      ReshapeUtils::putShape(m_base2, *m_work2);
    }
    ReshapeUtils::putBack(s, m_cut.pieceList());
  }
  s->invalidate();
  // The undo manager takes ownership here; m_undo is left empty.
  TUndoManager::manager()->add(m_undo.release());
  m_image->notifyChangedStrokes(m_index, &before, false);
  ToolUtils::commitEdit();
  double w = 0;
  int index = -1;
  if (ReshapeUtils::nearestStroke(m_image, pos, !areSketchesVisible(), w, index))
    m_mark = m_image->getStroke(index)->getThickPoint(w);
  m_work.reset();
  m_work2.reset();
  m_base = m_base2 = nullptr;
  m_cut = ReshapeUtils::Cut();
  m_index = -1;
  m_stroke = nullptr;
  m_image = TVectorImageP();
  notifyStageChange();
}
