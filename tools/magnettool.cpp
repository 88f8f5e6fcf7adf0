/*
 * Bends the parts of vector strokes near the pointer while the button is held. The press sorts the
 * strokes: one that the circle cuts is split and its inside pieces are bent, while one that is
 * reached but not cut is bent in place. Drags push both kinds with the same deformation; the
 * release simplifies them, joins cut strokes again and hands over the undo record built at the
 * press. Parallel lists, filled at the press and emptied by clear(), tie strokes to their saved
 * shapes and corners, and abandon() ends a gesture without a record.
 */
#include "magnettool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "tapplication.h"
#include "tgl.h"
#include "toolutils.h"
#include "tstroke.h"
#include "tstrokedeformations.h"
#include "tstrokeutil.h"
#include "tundo.h"

namespace {
WarpTool g_warpTool;

// The largest distance a control point moved from `before`.
double moved(const TStroke &s, const std::vector<TThickPoint> &before) {
  // With differing point counts there are no pairs to compare, so the stroke counts as moved very
  // far.
  if (s.getControlPointCount() != int(before.size())) return 1e9;
  double d2 = 0;
  for (int i = 0; i < s.getControlPointCount(); ++i) d2 = std::max(d2, tdistance2(s.getControlPoint(i), before[i]));
  return std::sqrt(d2);
}
}  // namespace

// Linear from 10 at value 1 to 100 at value 100; the default 20 gives 10 + 19 * 10 / 11, about
// 27.3.
double MagnetMath::radius(double v) { return 10 + (v - 1) * 10 / 11; }

WarpTool::WarpTool() : TTool("T_Warp"), m_magnet("W_ToolOptions_MagnetTool", 0.0, 100.0, 20.0) {
  m_properties.bind(m_magnet);
  bind(-1);
  m_previousPoint = m_lastPoint = TConsts::napd;
}

// Defined here because the header only forward-declares the undo class, and destroying the
// unique_ptr needs the full type.
WarpTool::~WarpTool() = default;

void WarpTool::onActivate() {
  TApplication::instance()->leavePegbarModes();
  // Chosen by key with the pointer already inside: no enter comes.
  m_radius = MagnetMath::radius(m_magnet.getValue());
  m_previousPoint = TConsts::napd;
}

void WarpTool::onDeactivate() {
  if (m_pressed) abandon();
}

void WarpTool::onEnter() { m_radius = MagnetMath::radius(m_magnet.getValue()); }

// Leaves m_pressed and the radius alone, so the press can raise the flag first and then call this.
void WarpTool::clear() {
  m_splits.clear();
  m_whole.clear();
  m_wholeBefore.clear();
  m_wholeCopy.clear();
  m_savedCopies.clear();
  m_indices.clear();
  m_wholeCorners.clear();
  m_pieceCorners.clear();
  m_undo.reset();
  m_moved = false;
  m_image = TVectorImageP();
}

// Restoring the whole strokes is enough: a cut stroke is bent through its pieces and written to
// only at the release. The loop flag is read before the reshape and set again after it, so closed
// strokes stay closed.
void WarpTool::abandon() {
  for (size_t i = 0; i < m_whole.size() && i < m_wholeBefore.size(); ++i) {
    bool loop = m_whole[i]->isSelfLoop();
    m_whole[i]->reshape(m_wholeBefore[i]);
    if (loop) m_whole[i]->setSelfLoop(true);
    m_whole[i]->enableComputeOfCaches();
  }
  clear();
  m_pressed = false;
  notifyStageChange();
}

void WarpTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  m_previousPoint = pos;
  // Repaints only once the pointer is 3 pixels from the last repaint; both sides are squared,
  // hence the 9.
  if (m_lastPoint != TConsts::napd && tdistance2(pos, m_lastPoint) < 9 * m_pixelSize * m_pixelSize) return;
  m_lastPoint = pos;
  notifyStageChange();
}

void WarpTool::draw() {
  if (m_radius > 0 && m_previousPoint != TConsts::napd) {
    glColor3d(1, 0, 0);
    tglDrawCircle(m_previousPoint, m_radius);
  }
  if (!m_pressed || !TVectorImageP(getCurrentImage())) return;
  m_pixelSize = std::sqrt(tglGetPixelSize2());
  glColor3d(1, 0, 0);
  for (TStroke *s : m_whole) drawStrokeCenterline(*s, m_pixelSize);
  for (const MagnetSplit &split : m_splits)
    for (TStroke *piece : split.m_inside) drawStrokeCenterline(*piece, m_pixelSize);
}

void WarpTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  if (m_pressed) abandon();
  m_pressPoint = m_lastPoint = m_currentPoint = m_previousPoint = pos;
  m_pressed = false;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  m_pressed = true;
  clear();
  m_image = image;
  m_radius = MagnetMath::radius(m_magnet.getValue());
  TStrokePointDeformation reach(pos, m_radius);
  std::vector<TStroke *> recorded;
  for (int i = 0; i < image->getStrokeCount(); ++i) {
    TStroke *s = image->getStroke(i);
    // Strokes of no length are left alone.
    if (!isStrokeVisible(s) || !(s->getLength(0, 1) > 0)) continue;
    std::vector<double> ws;
    intersect(s, pos, m_radius, ws);
    // No crossing means the stroke lies wholly inside or wholly outside the circle; the result for
    // the probe tells whether the deformation reaches it.
    if (ws.empty()) {
      // Only tried here: the record below takes the stroke as it is.
      TStroke probe(*s);
      if (!increaseControlPoints(probe, reach, 1.0)) continue;
      m_whole.push_back(s);
      m_wholeBefore.push_back(s->getControlPoints());
      // Taken before the push below, so it is the position this stroke's index, and later its
      // saved copy, will have.
      m_wholeCopy.push_back(int(m_indices.size()));
      m_indices.push_back(i);
      recorded.push_back(s);
      continue;
    }
    recorded.push_back(s);
    MagnetSplit split;
    split.m_stroke = s;
    std::vector<TStroke *> raw;
    splitStroke(*s, ws, raw);
    for (TStroke *p : raw) split.m_pieces.emplace_back(p);
    if (split.m_pieces.empty()) continue;
    // Pieces alternate between inside and outside the circle, so the start point of piece 0
    // decides whether the even or the odd ones are bent.
    size_t first = tdistance2(split.m_pieces[0]->getControlPoint(0), pos) < m_radius * m_radius ? 0 : 1;
    for (size_t k = first; k < split.m_pieces.size(); k += 2) {
      TStroke *piece = split.m_pieces[k].get();
      split.m_inside.push_back(piece);
      increaseControlPoints(*piece, reach, 1.0);
      m_pieceCorners.push_back(ReshapeUtils::corners(piece, 20.0));
    }
    m_splits.push_back(std::move(split));
    m_indices.push_back(i);
  }
  if (!recorded.empty()) m_undo = std::make_unique<ToolUtils::UndoModifyListStroke>(recorded);
  for (TStroke *s : m_whole) {
    increaseControlPoints(*s, reach, 1.0);
    m_wholeCorners.push_back(ReshapeUtils::corners(s, 20.0));
    s->disableComputeOfCaches();
  }
  // Copied after the points were added, so each whole stroke can be compared with its copy point
  // by point at the release.
  for (int i : m_indices) m_savedCopies.push_back(std::make_unique<TStroke>(*image->getStroke(i)));
  notifyStageChange();
}

void WarpTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  if (!m_pressed) return;
  if (tdistance2(pos, m_lastPoint) < 9 * m_pixelSize * m_pixelSize) return;
  m_lastPoint = m_currentPoint = pos;
  if (!ReshapeUtils::sameImage(m_image, m_indices.empty() ? -1 : m_indices.back())) {
    abandon();
    return;
  }
  // Each step pulls by the pointer's travel since the last accepted step, centred on the new
  // position; a radius of 27.3 gives a deformation radius of about 19.1.
  TStrokePointDeformation pull(pos - m_previousPoint, pos, 0.7 * m_radius);
  for (TStroke *s : m_whole) modifyControlPoints(*s, pull);
  for (const MagnetSplit &split : m_splits)
    for (TStroke *piece : split.m_inside) modifyControlPoints(*piece, pull);
  m_moved = m_moved || !m_indices.empty();
  m_previousPoint = pos;
  notifyStageChange();
}

void WarpTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  if (!m_pressed) return;
  m_pressed = false;
  m_previousPoint = m_currentPoint = TConsts::napd;
  // Nothing moved, or the drawing changed under the drag: nothing to record.
  if (!m_moved || !ReshapeUtils::sameImage(m_image, m_indices.empty() ? -1 : m_indices.back())) {
    abandon();
    return;
  }
  double tolerance = 2 * m_pixelSize;
  for (size_t i = 0; i < m_whole.size(); ++i) {
    TStroke *s = m_whole[i];
    s->enableComputeOfCaches();
    // Strokes the pull did not reach keep their own points.
    if (moved(*s, m_savedCopies[m_wholeCopy[i]]->getControlPoints()) < 0.05 * tolerance) {
      bool loop = s->isSelfLoop();
      s->reshape(m_wholeBefore[i]);
      if (loop) s->setSelfLoop(true);
      continue;
    }
    ReshapeUtils::simplify(*s, tolerance, m_wholeCorners[i]);
  }
  // m_pieceCorners is one flat list over all splits, so this loop must visit the pieces in the
  // order the press stored them.
  size_t corner = 0;
  for (MagnetSplit &split : m_splits) {
    for (TStroke *piece : split.m_inside) ReshapeUtils::simplify(*piece, tolerance, m_pieceCorners[corner++]);
    std::vector<TStroke *> pieces;
    for (const auto &p : split.m_pieces) pieces.push_back(p.get());
    ReshapeUtils::putBack(split.m_stroke, pieces);
  }
  for (int i = 0; i < m_image->getStrokeCount(); ++i) m_image->getStroke(i)->invalidate();
  // Never null here: m_moved needs a non-empty m_indices, and the press builds the record whenever
  // it stores an index.
  TUndoManager::manager()->add(m_undo.release());
  std::vector<TStroke *> copies;
  for (const auto &c : m_savedCopies) copies.push_back(c.get());
  m_image->notifyChangedStrokes(m_indices, copies, false);
  ToolUtils::commitEdit();
  // Must come last, since the notification above uses raw pointers into m_savedCopies.
  clear();
  notifyStageChange();
}
