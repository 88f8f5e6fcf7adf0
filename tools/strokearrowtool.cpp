/*
 * Selects strokes and moves, rotates, scales or mirrors them through a box with handles. The press
 * calls getMode on the selection box to choose between a handle, a move, a pick and a rubber band;
 * the drag applies small steps straight to the strokes, and the release turns them into one undo
 * entry. Mirroring and arrow keys go through applyTransform, which records its own entry.
 * m_selectionBox is a cache that must be refreshed after a change of selection or shape, since
 * both hit testing and drawing read it.
 */
#include "strokearrowtool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "levelarrowtool.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tgl.h"
#include "tmouseevent.h"
#include "tobserverregistry.h"
#include "tregion.h"
#include "tstroke.h"
#include "tvectorimage.h"

namespace {

StrokeArrowTool g_strokeArrowTool;

const TPixelRGBM32 black(0, 0, 0, 255), white(255, 255, 255, 255), grey(127, 127, 127, 255),
    red(255, 0, 0, 255);

TApplication *app() { return TApplication::instance(); }

TVectorImageP currentVectorImage() { return TVectorImageP(TTool::getCurrentImage()); }

bool shiftHeld(const TMouseEvent &e) { return (e.m_buttons & TMouseEvent::ShiftKey) || e.isShiftPressed(); }

// A flat stroke from (0, 5) to (10, 5) still has a usable box; one where both sides are zero
// counts as empty.
bool isEmptyBox(const TRectD &b) { return b.x0 > b.x1 || b.y0 > b.y1 || (b.x0 == b.x1 && b.y0 == b.y1); }

TPointD centre(const TRectD &b) { return TPointD((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2); }

// A scale about a point along x and y.
TAffine scaleAbout(const TPointD &c, double sx, double sy) {
  // Applied from right to left: the centre goes to the origin, the scale acts, and the centre
  // returns. With c.x = 10 and sx = 2, x = 12 lands on 14.
  return TTranslation(c) * TScale(sx, sy) * TTranslation(-c);
}

}  // namespace

// --- UndoTransform

UndoTransform::UndoTransform(std::unique_ptr<ToolUtils::UndoModifyListStroke> strokes, StrokeArrowTool *tool)
    : m_strokes(std::move(strokes)), m_tool(tool) {}

// The strokes have changed under the tool, so its cached box is rebuilt before the repaint.
void UndoTransform::shown() const {
  if (m_tool) m_tool->updateSelectionBox();
  ToolUtils::commitEditAndShow();
}

void UndoTransform::undo() const {
  m_strokes->undo();
  shown();
}

void UndoTransform::redo() const {
  m_strokes->redo();
  shown();
}

// --- StrokeArrowTool

StrokeArrowTool::StrokeArrowTool()
    : TTool("T_StrokeArrow"), m_colorSelect("MI_ColorSelect", this, &StrokeArrowTool::colorSelect),
      m_sameStyle("W_ToolOptions_StrokeSelectSameStyle", false) {
  m_commands.add(new CopyCommand());
  m_commands.add(new CutCommand());
  m_commands.add(new PasteCommand());
  m_commands.add(new DeleteCommand());
  m_selection.init(this, &m_commands);
  m_properties.bind(m_sameStyle);
  bind(-1);
}

StrokeArrowTool::~StrokeArrowTool() {
  // The selection is a member about to be destroyed, so its commands are withdrawn first if it is
  // the current one.
  if (TSelection::getCurrent() == &m_selection) m_selection.disableCommands();
  m_commands.deleteAll();
}

int StrokeArrowTool::getCursorId() const {
  static const int cursors[] = {26, 11, 21, 23, 24, 25, 12, 13};
  // The table is indexed by mode value, so its order must follow the mode constants. The clamp
  // keeps the index within its 8 entries.
  return cursors[std::clamp(m_mode, 0, 7)];
}

double StrokeArrowTool::snapAngle(double accumulated) {
  // 30 gives 52, then 45 degrees; 20 gives 42, then 0. On the negative side -30 gives -7, which
  // floors to -45, while -23 truncates to 0.
  const int n = int(accumulated + 22.5);  // truncated toward zero
  return 45.0 * std::floor(n / 45.0);
}

void StrokeArrowTool::takeEditPosition() {
  EditPosition position;
  app()->getEditPosition(position);
  m_selection.setEditPosition(position);
  m_selection.setSplineMode(app()->isSplineMode());
}

void StrokeArrowTool::updateSelectionBox() {
  m_selectionBox = TRectD();
  TVectorImageP image = currentVectorImage();
  if (!image) return;
  for (int i : m_selection.getIndices())
    if (const TStroke *stroke = image->getStroke(i)) m_selectionBox += stroke->getBBox();
}

void StrokeArrowTool::onSelectionChanged() {
  updateSelectionBox();
  notifyStageChange();
}

bool StrokeArrowTool::restoreSelection(TSelection *saved) { return m_selection.assign(saved); }

void StrokeArrowTool::onActivate() {
  app()->leavePegbarMode();
  takeEditPosition();
  updateSelectionBox();
  m_colorSelect.enable();
}

void StrokeArrowTool::onDeactivate() {
  m_colorSelect.disable();
  m_selection.selectNone();
  TSelection::makeCurrent(nullptr);
}

void StrokeArrowTool::onImageChanged() {
  takeEditPosition();
  // Selected indices mean nothing in another drawing, so they are dropped once the new position is
  // set.
  m_selection.selectNone();
}

// Besides returning the mode, this sets m_pivot to the centre of the box. The press calls it, and
// the drag then turns and scales about that fixed point even while the box changes.
int StrokeArrowTool::getMode(const TPointD &p) {
  const TRectD &b = m_selectionBox;
  m_pivot = centre(b);
  if (!isEmptyBox(b)) {
    // A radius of 5 pixels, squared: at a pixel size of 2 that is 10 units, or 100. On a small box
    // where handles overlap, the first in the list wins.
    const double r2 = 25 * m_pixelSize * m_pixelSize;
    const TPointD c = m_pivot;
    const struct {
      int mode;
      TPointD at;
    } handles[] = {{Rotate, {b.x1, b.y1}},  {ScaleX, {b.x1, c.y}},  {ScaleY, {c.x, b.y1}},
                   {Scale, {b.x0, b.y0}},   {MirrorX, {b.x0, c.y}}, {MirrorY, {c.x, b.y0}}};
    for (const auto &h : handles)
      if (norm2(p - h.at) < r2) return h.mode;
  }
  return b.contains(p) ? Inside : Outside;
}

void StrokeArrowTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  const int mode = getMode(pos);
  // Observers hear about a change of mode, not about each movement.
  if (mode == m_mode) return;
  m_mode = mode;
  TObserverRegistry::instance()->notify(TToolChange());
}

bool StrokeArrowTool::selectStroke(int index, bool additive) {
  TVectorImageP image = currentVectorImage();
  if (!image || index < 0 || index >= image->getStrokeCount()) return false;
  if (!additive) m_selection.selectNone();
  takeEditPosition();
  // Read after the possible selectNone, so a plain click ends up selecting the stroke. With
  // additive set, a selected stroke is switched off, and strokes of the same style follow it when
  // that option is on. The result tells whether the stroke is now selected.
  const bool wasSelected = m_selection.isSelected(index);
  m_selection.select(index, !wasSelected, false);
  if (m_sameStyle.getValue()) {
    const int style = image->getStroke(index)->getStyle();
    for (int i = 0; i < image->getStrokeCount(); ++i)
      if (i != index && image->getStroke(i)->getStyle() == style) m_selection.select(i, !wasSelected, false);
  }
  updateSelectionBox();
  notifyStageChange();
  return !wasSelected;
}

// Call this before the strokes are transformed, as the record is what undo goes back to.
std::unique_ptr<ToolUtils::UndoModifyListStroke> StrokeArrowTool::recordSelected(const TVectorImageP &image) {
  std::vector<TStroke *> strokes;
  for (int i : m_selection.getIndices())
    if (TStroke *stroke = image->getStroke(i)) strokes.push_back(stroke);
  return std::make_unique<ToolUtils::UndoModifyListStroke>(strokes);
}

void StrokeArrowTool::applyTransform(const TAffine &transform) {
  TVectorImageP image = currentVectorImage();
  if (!image) return;
  auto record = recordSelected(image);
  std::vector<int> indices;
  for (int i : m_selection.getIndices()) {
    TStroke *stroke = image->getStroke(i);
    if (!stroke) continue;
    stroke->transform(transform);
    indices.push_back(i);
  }
  // A mirror has a negative determinant, for example -1 for a scale of (-1, 1), and that is passed
  // on as the last argument. Committing the edit is left to the caller.
  image->notifyChangedStrokes(indices, {}, transform.det() < 0);
  TUndoManager::manager()->add(new UndoTransform(std::move(record), this));
  updateSelectionBox();
  notifyStageChange();
}

void StrokeArrowTool::leftButtonDown(const TPointD &p, const TMouseEvent &e) {
  TSelection::makeCurrent(&m_selection);
  const bool shift = shiftHeld(e);
  m_lastPos = m_currentPos = m_pressPos = p;
  m_rubberBand = m_transformed = m_dragBlocked = false;
  m_rubberRect = TRectD();
  // State from an earlier gesture is cleared before the early returns below, so a press that does
  // nothing leaves no old step to continue.
  m_gesture.reset();
  m_appliedAngle = m_accumulatedAngle = 0;
  if (app()->isPegbarMode()) return;
  TVectorImageP image = currentVectorImage();
  if (!image) return;
  takeEditPosition();
  // getMode reads the box, so it has to be current first.
  updateSelectionBox();
  m_mode = getMode(p);
  // The drag handles these modes. The test relies on their values lying together from Rotate to
  // ScaleY.
  if (m_mode >= Rotate && m_mode <= ScaleY) return;
  if (m_mode == MirrorX || m_mode == MirrorY) {
    const TPointD c = centre(m_selectionBox);
    applyTransform(m_mode == MirrorX ? scaleAbout(c, -1, 1) : scaleAbout(c, 1, -1));
    ToolUtils::commitEdit();
    // Mirroring is complete at the press, so dragging on must not add to it.
    m_dragBlocked = true;
    return;
  }
  // Inside the box a plain press keeps the selection, which the drag then moves.
  if (!shift && m_selectionBox.contains(p)) return;
  const double r = 5 * m_pixelSize;
  double w = 0, distance2 = 0;
  int index = -1;
  // 4 * r * r is the square of 10 pixels, twice the radius of the handles.
  const bool hit = image->getNearestStroke(p, w, index, distance2, !areSketchesVisible()) && distance2 < 4 * r * r;
  if (hit)
    m_dragBlocked = selectStroke(index, shift);
  else if (!shift)
    m_selection.selectNone();
  updateSelectionBox();
  // The band starts on empty ground without Shift. A plain press that selects a stroke blocks its
  // own drag, so moving takes a second press inside the box.
  m_rubberBand = !hit && !shift;
  notifyStageChange();
  if (shift) m_dragBlocked = true;
}

void StrokeArrowTool::selectByRubberBand(const TPointD &p) {
  m_rubberRect = TRectD(std::min(m_pressPos.x, p.x), std::min(m_pressPos.y, p.y), std::max(m_pressPos.x, p.x),
                        std::max(m_pressPos.y, p.y));
  // Dragging left selects strokes whose box overlaps the band; dragging right asks for the whole
  // box inside. From x = 100, a pointer at 60 uses the first rule and one at 140 the second.
  const bool touching = p.x < m_pressPos.x;
  TVectorImageP image = currentVectorImage();
  if (image && image->getStrokeCount() > 0) {
    // One repaint for the whole step, however many strokes change.
    for (int i = 0; i < image->getStrokeCount(); ++i) {
      const TStroke *stroke = image->getStroke(i);
      if (!isStrokeVisible(stroke)) continue;
      const TRectD box = stroke->getBBox();
      const bool on = touching ? box.overlaps(m_rubberRect) : m_rubberRect.contains(box);
      // The test runs again at each step, so a visible stroke that no longer fits is deselected.
      // Strokes that are not visible keep their state.
      if (on != m_selection.isSelected(i)) m_selection.select(i, on, false);
    }
    updateSelectionBox();
  }
  notifyStageChange();
  m_currentPos = p;
}

void StrokeArrowTool::leftButtonDrag(const TPointD &p, const TMouseEvent &e) {
  if (app()->isPegbarMode() || m_dragBlocked) return;
  // Movements under 3 pixels leave m_lastPos alone, so they add up instead of being lost.
  if (norm2(p - m_lastPos) < 9 * m_pixelSize * m_pixelSize) return;
  const TPointD d = p - m_lastPos;
  m_lastPos = p;
  if (m_rubberBand) return selectByRubberBand(p);
  TVectorImageP image = currentVectorImage();
  if (!image) return;
  m_currentPos = p;
  const TPointD c = m_pivot, v = p - c, w = (p - d) - c;
  // With the pointer on the pivot there is no direction or ratio to work with, and the divisions
  // below would fail.
  const bool degenerate = norm2(v) <= 1e-8 || norm2(w) <= 1e-8;
  TAffine step;
  switch (m_mode) {
  case Inside:
    step = TTranslation(d);
    break;
  case Rotate: {
    if (degenerate) return;
    // The cross product over both lengths is the sine of the turn: from (1, 0) to (0, 1) it is 1,
    // so 90 degrees. The clamp keeps rounding from pushing asin out of its range.
    const double sine = std::clamp((w.x * v.y - w.y * v.x) / std::sqrt(norm2(w) * norm2(v)), -1.0, 1.0);
    m_accumulatedAngle += std::asin(sine) * 180 / M_PI;
    const double target = shiftHeld(e) ? snapAngle(m_accumulatedAngle) : m_accumulatedAngle;
    // Applies just the difference from what the strokes already have. With Shift, a total of 30
    // turns them by 45; at 40 the target is still 45, so nothing more is added.
    step = TRotation(c, target - m_appliedAngle);
    m_appliedAngle = target;
    break;
  }
  case Scale:
  case ScaleX:
  case ScaleY: {
    if (degenerate) return;
    // The ratio of distances from the pivot: going from 10 to 12 scales by 1.2, and successive
    // steps multiply to the full ratio.
    const double k = std::sqrt(norm2(v) / norm2(w));
    step = scaleAbout(c, m_mode == ScaleY ? 1 : k, m_mode == ScaleX ? 1 : k);
    break;
  }
  default:
    updateSelectionBox();
    return;
  }
  // Recorded at the first real step, just before it is applied, so a click without a drag adds no
  // undo entry.
  if (!m_gesture) m_gesture = recordSelected(image);
  m_transformed = true;
  for (int i : m_selection.getIndices())
    if (TStroke *stroke = image->getStroke(i)) stroke->transform(step);
  updateSelectionBox();
  notifyStageChange();
}

void StrokeArrowTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  m_rubberBand = m_dragBlocked = false;
  TVectorImageP image = currentVectorImage();
  if (m_transformed && image && m_gesture) {
    std::vector<int> indices;
    for (int i : m_selection.getIndices())
      if (image->getStroke(i)) indices.push_back(i);
    // Moves, turns and scales by a positive ratio keep the orientation, so the last argument is
    // false here.
    image->notifyChangedStrokes(indices, {}, false);
    TUndoManager::manager()->add(new UndoTransform(std::move(m_gesture), this));
    ToolUtils::commitEdit();
  }
  m_gesture.reset();
  m_transformed = false;
  notifyStageChange();
}

bool StrokeArrowTool::keyDown(int key, unsigned, const TPoint &) {
  // Returning false reports the key as not handled, both here and for keys that are no nudge.
  if (m_selection.isEmpty()) return false;
  TPointD d;
  if (!arrowKeyNudge(key, d)) return false;
  applyTransform(TTranslation(d));
  ToolUtils::commitEdit();
  return true;
}

void StrokeArrowTool::draw() {
  TVectorImageP image = currentVectorImage();
  if (!image || app()->isPegbarMode()) return;
  // Handle, pick and drag distances are given in pixels and use this value, so they follow the
  // zoom of the last draw.
  m_pixelSize = std::sqrt(tglGetPixelSize2());
  const double px = m_pixelSize;
  ToolUtils::drawStippledRect(image->getBBox(), black, 0x5555);

  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0xAAAA);
  tglColor(red);
  tglDrawSegment(TPointD(-50 * px, 0), TPointD(50 * px, 0));
  tglDrawSegment(TPointD(0, -50 * px), TPointD(0, 50 * px));
  glDisable(GL_LINE_STIPPLE);

  const TRectD &b = m_selectionBox;
  if (!isEmptyBox(b)) {
    ToolUtils::drawStippledRect(b, grey, 0xFFFF);
    drawTransformHandles(b, px, m_mode == Rotate && m_transformed, m_currentPos, m_pivot);
  }

  // Black and white dashes on each selected stroke's centre line; all the
  // strokes in one call per colour, as a large selection takes thousands.
  std::vector<const TStroke *> selected;
  for (int i : m_selection.getIndices()) selected.push_back(image->getStroke(i));
  glEnable(GL_LINE_STIPPLE);
  drawStrokeCenterlines(selected, px, 2, [](int pass) {
    // The two patterns are complementary, so the white dashes fill the gaps between the black ones
    // and the line shows on light and dark ground.
    glLineStipple(1, pass == 0 ? 0xF0F0 : 0x0F0F);
    tglColor(pass == 0 ? black : white);
  });
  glDisable(GL_LINE_STIPPLE);

  if (m_rubberBand)
    ToolUtils::drawStippledRect(m_rubberRect, black, m_currentPos.x < m_pressPos.x ? 0x3F33 : 0xFF00);
}
