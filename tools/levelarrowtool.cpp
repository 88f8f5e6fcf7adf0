/*
 * Moves, turns, scales or mirrors all vector drawings of the current level together, by handles on
 * a camera-sized box or by key. keepStart first copies the current drawing; transformCurrent then
 * changes that drawing alone, so that a drag shows at once, while m_accumulated gathers the steps.
 * commit gives the total map to the level's other drawings and records the state of each before
 * and after, and finish resets the map and announces the change. Turning and scaling work about
 * the origin, not the box centre. draw stores the pixel size by which handleAt measures.
 */
#include "levelarrowtool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "iconcache.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "texception.h"
#include "tgl.h"
#include "tobserverregistry.h"
#include "tregion.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "toolutils.h"
#include "tvectorimage.h"
#include "txshlevel.h"

namespace {

LevelArrowTool g_levelArrowTool;

const TPixelRGBM32 black(0, 0, 0, 255), white(255, 255, 255, 255), grey(127, 127, 127, 255);

void invalidateRegion(TRegion *region) {
  region->invalidateProp();
  for (int i = 0; i < region->getSubregionCount(); ++i) invalidateRegion(region->getSubregion(i));
}

void invalidateRegions(const TVectorImageP &image) {
  for (int i = 0; i < image->getRegionCount(); ++i) invalidateRegion(image->getRegion(i));
}

// Tells the drawing its strokes moved, mirrored when the map flips.
void notifyTransformed(const TVectorImageP &image, const TAffine &t) {
  std::vector<int> indices(image->getStrokeCount());
  for (int i = 0; i < int(indices.size()); ++i) indices[i] = i;
  // A negative determinant means the map flips orientation: a mirror has -1 and passes true, a
  // rotation has 1 and passes false.
  image->notifyChangedStrokes(indices, {}, t.det() < 0);
  invalidateRegions(image);
}

// Every vector drawing of the level but `skip` gets t; then each of them,
// `skip` too, hears of the change.
void transformLevel(const TLevelP &level, const TVectorImageP &skip, const TAffine &t) {
  for (const auto &[fid, frame] : *level) {
    TVectorImageP image = frame;
    if (!image) continue;
    // The skipped drawing already received the map step by step during the gesture; applying it
    // again would double the change.
    if (image.getPointer() != skip.getPointer()) image->transform(t, false);
    notifyTransformed(image, t);
    notifyStageChange();
  }
}

// Compares the squared length, so vectors up to 0.0001 long fail. That close to the origin a
// direction is meaningless, and the callers divide by the length.
bool longEnough(const TPointD &v) { return v.x * v.x + v.y * v.y > 1e-8; }

bool hasCornerHandles(const TRectD &box) {
  return box.x0 <= box.x1 && box.y0 <= box.y1 && !(box.x0 == box.x1 && box.y0 == box.y1);
}

void markChanged() {
  TApplication::instance()->commitPegbarSpline();
  TObserverRegistry::instance()->notify(TLevelChange());
  TObserverRegistry::instance()->setSceneModified(true);
}

}  // namespace

namespace {

// An outlined square of half side h centred at p, in the colour.
void drawHandleSquare(const TPointD &p, double h, const TPixelRGBM32 &color) {
  tglColor(color);
  glBegin(GL_LINE_STRIP);
  glVertex2d(p.x - h, p.y - h);
  glVertex2d(p.x - h, p.y + h);
  glVertex2d(p.x + h, p.y + h);
  glVertex2d(p.x + h, p.y - h);
  glVertex2d(p.x - h, p.y - h);
  glEnd();
}

// A diagonal cross of half side h centred at p, in the colour.
void drawHandleCross(const TPointD &p, double h, const TPixelRGBM32 &color) {
  tglColor(color);
  tglDrawSegment(TPointD(p.x - h, p.y - h), TPointD(p.x + h, p.y + h));
  tglDrawSegment(TPointD(p.x - h, p.y + h), TPointD(p.x + h, p.y - h));
}

}  // namespace

// Squares mark the scaling handles, crosses the mirrors and the circle the rotation; during a turn
// the circle follows the pointer, tied to the pivot by a line. The positions must agree with those
// in handleAt, or clicks would miss what is drawn.
void drawTransformHandles(const TRectD &b, double px, bool rotating, const TPointD &pointer, const TPointD &pivot) {
  tglColor(black);
  if (rotating) {
    tglDrawCircle(pointer, 6 * px);
    tglDrawSegment(pointer, pivot);
  } else {
    tglDrawCircle(TPointD(b.x1, b.y1), 6 * px);
  }
  const double mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
  drawHandleSquare(TPointD(b.x1, my), 4 * px, grey);
  drawHandleSquare(TPointD(mx, b.y1), 4 * px, grey);
  drawHandleSquare(TPointD(b.x0, b.y0), 4 * px, grey);
  drawHandleCross(TPointD(b.x0, my), 4 * px, grey);
  drawHandleCross(TPointD(mx, b.y0), 4 * px, grey);
}

bool arrowKeyNudge(int key, TPointD &d) {
  switch (key) {
  case 18:
    d = TPointD(-1, 0);
    return true;
  case 19:
    d = TPointD(1, 0);
    return true;
  case 20:
    d = TPointD(0, 1);
    return true;
  case 21:
    d = TPointD(0, -1);
    return true;
  default:
    return false;
  }
}

// --- UndoLevelTransform

namespace {

int drawingSize(const UndoLevelTransform::Kept &kept) {
  const TVectorImageP &image = kept.strokes;
  if (!image) return 0;
  // An estimate from the stroke and control point counts. sizeof does not evaluate its operand, so
  // naming fills[0] is valid even when the list is empty.
  int size = int(sizeof(TVectorImage) + kept.fills.capacity() * sizeof(kept.fills[0]));
  for (int i = 0; i < image->getStrokeCount(); ++i)
    size += int(sizeof(TStroke) + image->getStroke(i)->getControlPointCount() * sizeof(TThickPoint));
  return size;
}

void keepFills(TRegion *region, std::vector<std::pair<TRegionId, int>> &fills) {
  fills.emplace_back(region->getId(), region->getStyle());
  for (int i = 0; i < region->getSubregionCount(); ++i) keepFills(region->getSubregion(i), fills);
}

// Gives the drawing the strokes and fills of `kept`.
void putDrawing(const TVectorImageP &image, const UndoLevelTransform::Kept &kept) {
  std::vector<int> all(image->getStrokeCount());
  for (int i = 0; i < int(all.size()); ++i) all[i] = i;
  image->removeStrokes(all, true, false);
  image->insertImage(kept.strokes.getPointer(), {});
  // Fills can be put back only if the regions are known now and were known when the copy was
  // taken. They are matched by region id, and an id that finds no region is passed over.
  if (!image->isComputedRegionAlmostOnce() || !kept.computed) return;
  for (const auto &[id, style] : kept.fills)
    if (TRegion *mine = image->getRegion(id)) mine->setStyle(style);
  invalidateRegions(image);
}

}  // namespace

// A copy of the drawing's regions would keep all the work of finding them:
// many times the strokes' memory, for every drawing of the level.
UndoLevelTransform::Kept UndoLevelTransform::Kept::of(const TVectorImageP &image) {
  Kept kept;
  if (!image) return kept;
  kept.strokes = new TVectorImage();
  kept.strokes->insertImage(image.getPointer(), {});
  kept.computed = image->isComputedRegionAlmostOnce();
  if (kept.computed)
    for (int i = 0; i < image->getRegionCount(); ++i) keepFills(image->getRegion(i), kept.fills);
  // These lists stay in the undo history, and getSize counts their capacity, so the spare room is
  // given back.
  kept.fills.shrink_to_fit();
  return kept;
}

int UndoLevelTransform::getSize() const {
  int size = int(sizeof(*this) + m_drawings.capacity() * sizeof(Drawing));
  for (const Drawing &d : m_drawings) size += drawingSize(d.before) + drawingSize(d.after);
  return size;
}

void UndoLevelTransform::put(bool after) const {
  TApplication *app = TApplication::instance();
  // The position is restored first, because the current image asked for next depends on it.
  // Drawings are then found by frame id, and one that has since gone from the level is left out.
  app->setEditPosition(m_position);
  if (!TVectorImageP(app->getCurrentImage()) || !m_level) return;
  for (const Drawing &d : m_drawings) {
    TVectorImageP image = m_level->frame(d.fid);
    const Kept &kept = after ? d.after : d.before;
    if (!image || !kept) continue;
    putDrawing(image, kept);
    notifyStageChange();
  }
  app->commitPegbarSpline();
  IconCache::invalidateAll();
  notifyStageChange();
}

// --- LevelArrowTool

LevelArrowTool::LevelArrowTool() : TTool("T_LevelArrow") { bind(-1); }

int LevelArrowTool::getCursorId() const {
  switch (m_handle) {
  case Rotate:
    return 21;
  case Scale:
    return 23;
  case ScaleX:
    return 24;
  case ScaleY:
    return 25;
  case MirrorX:
    return 12;
  case MirrorY:
    return 13;
  default:
    return 15;
  }
}

void LevelArrowTool::updateBox() {
  const TDimensionT<int> size = TApplication::instance()->getScene().getProperties()->getCameraSize();
  const double w = size.lx, h = size.ly;
  // A 640 x 480 camera gives x from -320 to 319 and y from -240 to 239, so the centre is (-0.5,
  // -0.5). The box depends on the camera alone and stays put when the drawing moves.
  m_box = TRectD(-w / 2, -h / 2, (w - 1) - w / 2, (h - 1) - h / 2);
}

void LevelArrowTool::onActivate() {
  TApplication::instance()->leavePegbarMode();
  updateBox();
}

int LevelArrowTool::handleAt(const TPointD &p) const {
  const TRectD &b = m_box;
  // The square of 5 screen pixels in world units. Where handles overlap at a small zoom, the first
  // match in the list wins.
  const double r2 = 25 * m_pixelSize * m_pixelSize;
  const double mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
  const struct {
    int handle;
    TPointD at;
  } handles[] = {{Rotate, {b.x1, b.y1}}, {ScaleX, {b.x1, my}},  {ScaleY, {mx, b.y1}},
                 {Scale, {b.x0, b.y0}},  {MirrorX, {b.x0, my}}, {MirrorY, {mx, b.y0}}};
  const bool corners = hasCornerHandles(b), mirrors = !b.isEmpty();
  for (const auto &h : handles) {
    // Relies on the order of the handle values: rotation and the scalings must not exceed ScaleY,
    // and both mirrors must. leftButtonDrag depends on the same order.
    if (h.handle <= ScaleY ? !corners : !mirrors) continue;
    if (norm2(p - h.at) < r2) return h.handle;
  }
  return None;
}

void LevelArrowTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  const int h = handleAt(pos);
  // The cursor depends on the handle, so a notice goes out only when the handle changes.
  if (h == m_handle) return;
  m_handle = h;
  TObserverRegistry::instance()->notify(TToolChange());
}

void LevelArrowTool::transformCurrent(const TAffine &t) {
  TVectorImageP image = getCurrentImage();
  if (!image) return;
  image->transform(t, false);
  invalidateRegions(image);
  updateBox();
  notifyStageChange();
}

void LevelArrowTool::keepStart() {
  TVectorImageP image = getCurrentImage();
  m_start = UndoLevelTransform::Kept::of(image);
}

void LevelArrowTool::commit(const TAffine &t) {
  TApplication *app = TApplication::instance();
  TXshLevel *xl = app->getCurrentLevel();
  TLevelP level = xl ? xl->getLevel() : TLevelP();
  // Moved out and reset before the early returns, so that a snapshot cannot leak into the next
  // gesture.
  UndoLevelTransform::Kept start = std::move(m_start);
  m_start = UndoLevelTransform::Kept();
  if (!level) return;
  TVectorImageP current = getCurrentImage();
  std::vector<UndoLevelTransform::Drawing> drawings;
  for (const auto &[fid, frame] : *level) {
    TVectorImageP image = frame;
    if (!image) continue;
    bool isCurrent = image.getPointer() == current.getPointer();
    // The current drawing has already changed, so its earlier state comes from keepStart. The
    // others are still untouched and are copied here, which must happen before transformLevel.
    drawings.push_back({fid, isCurrent ? start : UndoLevelTransform::Kept::of(image), {}});
  }
  transformLevel(level, current, t);
  app->commitPegbarSpline();
  IconCache::invalidateAll();
  // A collapsing map could not be undone; it changes the drawings all the
  // same, as the user asked, but cannot be recorded.
  if (std::fabs(t.det()) < 1e-12) return;
  for (UndoLevelTransform::Drawing &d : drawings)
    if (TVectorImageP image = level->frame(d.fid)) d.after = UndoLevelTransform::Kept::of(image);
  EditPosition position;
  app->getEditPosition(position);
  TUndoManager::manager()->add(new UndoLevelTransform(position, level, std::move(drawings)));
}

void LevelArrowTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  m_lastPos = m_pos = pos;
  m_handle = None;
  m_accumulated = TAffine();
  m_dragging = m_moved = false;
  if (TApplication::instance()->isPegbarMode() || !TVectorImageP(getCurrentImage())) return;
  m_handle = handleAt(pos);
  const TPointD c((m_box.x0 + m_box.x1) / 2, (m_box.y0 + m_box.y1) / 2);
  keepStart();
  // A mirror is complete on the press: m_dragging stays false, so the drag and release that follow
  // do nothing.
  if (m_handle == MirrorX || m_handle == MirrorY) {
    // Reflects about the box centre, so the box maps onto itself: with c.x = -0.5, x becomes -1 -
    // x, and the edges -320 and 319 trade places.
    const TAffine t = m_handle == MirrorX ? TAffine(-1, 0, 2 * c.x, 0, 1, 0) : TAffine(1, 0, 0, 0, -1, 2 * c.y);
    transformCurrent(t);
    notifyStageChange();
    commit(t);
    finish();
    return;
  }
  m_dragging = m_dragArmed = true;
  notifyStageChange();
}

void LevelArrowTool::leftButtonDrag(const TPointD &q, const TMouseEvent &) {
  if (!m_dragging || !m_dragArmed || TApplication::instance()->isPegbarMode()) return;
  const TPointD d = q - m_lastPos, p = m_lastPos;
  m_lastPos = m_pos = q;
  if (!TVectorImageP(getCurrentImage())) return;
  TAffine t;
  bool made = false;
  if (m_handle == None) {
    t = TTranslation(d), made = true;
  } else if (m_handle >= Rotate && m_handle <= ScaleY && longEnough(m_pos) && longEnough(p)) {
    if (m_handle == Rotate) {
      // The cross product of the two pointer positions over their lengths gives the sine of the
      // step's angle. From p = (10, 0) to (0, 10) it is -100 / 100 = -1, and the negative factor
      // turns asin's -90 degrees into a turn of +90. The clamp stops rounding from pushing the
      // value past 1, where asin gives NaN.
      const double sine =
          std::clamp((p.y * m_pos.x - m_pos.y * p.x) / std::sqrt(norm2(p) * norm2(m_pos)), -1.0, 1.0);
      t = TRotation(std::asin(sine) * -180 / M_PI);
    } else {
      // The factor is the ratio of the pointer's distances from the origin: going from 100 to 150
      // scales by 1.5. The one-axis handles use the full distance too, not just their own
      // coordinate.
      const double s = std::sqrt(norm2(m_pos) / norm2(p));
      t = m_handle == Scale ? TScale(s) : m_handle == ScaleX ? TScale(s, 1) : TScale(1, s);
    }
    made = true;
  }
  if (!made) return;
  // The new step goes on the left, so it acts after the earlier ones; the product equals what the
  // current drawing has been through.
  m_accumulated = t * m_accumulated;
  m_moved = true;
  transformCurrent(t);
}

void LevelArrowTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  if (!m_dragging) return;
  m_dragging = m_dragArmed = false;
  // A click moved nothing: there is no step to undo.
  if (!m_moved) {
    m_start = UndoLevelTransform::Kept();
    return;
  }
  commit(m_accumulated);
  // Must follow commit, which receives m_accumulated by reference; finish resets it.
  finish();
}

void LevelArrowTool::finish() {
  m_accumulated = TAffine();
  notifyStageChange();
  markChanged();
}

bool LevelArrowTool::keyDown(int key, unsigned, const TPoint &) {
  TPointD d;
  if (!arrowKeyNudge(key, d)) return false;
  const TAffine t = TTranslation(d);
  // A key press runs the whole cycle of a drag at once, so each nudge of one unit is its own undo
  // step.
  keepStart();
  transformCurrent(t);
  commit(t);
  finish();
  return true;
}

void LevelArrowTool::draw() {
  TVectorImageP image = getCurrentImage();
  if (!image || TApplication::instance()->isPegbarMode()) return;
  m_pixelSize = std::sqrt(tglGetPixelSize2());
  const double px = m_pixelSize;
  ToolUtils::drawStippledRect(image->getBBox(), black, 0x5555);
  const TRectD &b = m_box;
  if (hasCornerHandles(b)) {
    ToolUtils::drawStippledRect(b, grey, 0xFFFF);
    ToolUtils::drawStippledRect(b.enlarge(-3), grey, 0xFFFF);
    glPushMatrix();
    const TAffine &a = m_accumulated;
    // OpenGL reads the matrix column by column, so the translation sits in the last four entries.
    // It moves just the dashed box, which shows the drag so far against the fixed solid one.
    const GLdouble m[16] = {a.a11, a.a21, 0, 0, a.a12, a.a22, 0, 0, 0, 0, 1, 0, a.a13, a.a23, 0, 1};
    glMultMatrixd(m);
    ToolUtils::drawStippledRect(b.enlarge(-1.5), grey, 0x8888);
    glPopMatrix();
    drawTransformHandles(b, px, m_dragging && m_handle == Rotate, m_pos, TPointD(0, 0));
  }
  glEnable(GL_LINE_STIPPLE);
  for (int i = 0; i < image->getStrokeCount(); ++i) {
    const TStroke *stroke = image->getStroke(i);
    glLineStipple(1, 0xF0F0);
    tglColor(black);
    drawStrokeCenterline(*stroke, px);
    // This pattern is the complement of the one above: white dashes fill the gaps between the
    // black ones, so the line shows on dark and light colours alike.
    glLineStipple(1, 0x0F0F);
    tglColor(white);
    drawStrokeCenterline(*stroke, px);
  }
  glDisable(GL_LINE_STIPPLE);
}
