/*
 * Keeps undo records for stroke edits, saves and restores region fills around an edit, and offers
 * stroke joining and OpenGL drawing aids. A record copies the old state when built and, except for
 * UndoPencil, the new state in onAdd, so onAdd must run after the change. Undo and redo first make
 * the recorded edit position current, because the current image is read from the application.
 * Geometry goes back before fills: fills are matched by region id, and those regions exist only
 * once the strokes are in place.
 */
#include "toolutils.h"

#include <GL/gl.h>

#include <functional>

#include "editfills.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tstroke.h"
#include "ttool.h"
#include "txsheet.h"

namespace ToolUtils {

namespace {

TApplication *app() { return TApplication::instance(); }

std::vector<TThickPoint> controlPoints(const TStroke *stroke) {
  std::vector<TThickPoint> points;
  points.reserve(stroke->getControlPointCount());
  for (int i = 0; i < stroke->getControlPointCount(); ++i) points.push_back(stroke->getControlPoint(i));
  return points;
}

bool touches(const TRectD &box, const TRectD &r) {
  return !r.isEmpty() && box.x0 <= r.x1 && box.x1 >= r.x0 && box.y0 <= r.y1 && box.y1 >= r.y0;
}

}  // namespace

void commitEdit() {
  app()->commitPegbarSpline();
  TObserverRegistry::instance()->setSceneModified(true);
}

void commitEditAndShow() {
  commitEdit();
  notifyStageChange();
}

TVectorImageP imageAt(const EditPosition &position) {
  // The position must be set first, since getCurrentImage answers for whatever position the
  // application has now.
  app()->setEditPosition(position);
  return TVectorImageP(TTool::getCurrentImage());
}

TStroke *findStroke(const TVectorImageP &image, int strokeId) {
  // The id is not compared here, so the path's stroke is found even if its id differs from the
  // recorded one.
  if (image->getStrokeCount() == 1 && image->getStroke(0)->getStyle() == 3) return image->getStroke(0);
  return image->getStrokeById(strokeId);
}

// --- UndoModifyStroke

UndoModifyStroke::UndoModifyStroke(TStroke *stroke)
    : m_before(controlPoints(stroke)), m_beforeSelfLoop(stroke->isSelfLoop()), m_strokeId(stroke->getId()) {
  app()->getEditPosition(m_position);
}

// If the image or stroke is not found, m_after stays empty. reshape refuses an empty list, so a
// later redo leaves the stroke as it is.
void UndoModifyStroke::onAdd() {
  TVectorImageP image = imageAt(m_position);
  if (!image) return;
  TStroke *stroke = image->getStrokeById(m_strokeId);
  if (!stroke) return;
  m_after = controlPoints(stroke);
  m_afterSelfLoop = stroke->isSelfLoop();
}

int UndoModifyStroke::reshape(const TVectorImageP &image, const std::vector<TThickPoint> &points,
                              bool selfLoop) const {
  TStroke *stroke = findStroke(image, m_strokeId);
  // An empty list means that side was never captured; -1 tells the caller there is nothing to
  // notify.
  if (!stroke || points.empty()) return -1;
  stroke->reshape(points);
  stroke->setSelfLoop(selfLoop);
  return image->getStrokeIndex(stroke);
}

// The single-stroke path: reshape, then notify the image at once. UndoModifyListStroke calls
// reshapeBefore and reshapeAfter instead, to notify once for all its strokes.
void UndoModifyStroke::restore(const std::vector<TThickPoint> &points, bool selfLoop) const {
  TVectorImageP image = imageAt(m_position);
  if (!image) return;
  const int index = reshape(image, points, selfLoop);
  if (index >= 0) image->notifyChangedStrokes(index);
}

// Does not commit, unlike redo: UndoModifyStrokeAndPaint::undo commits itself after the fills are
// back.
void UndoModifyStroke::undo() const { restore(m_before, m_beforeSelfLoop); }

void UndoModifyStroke::redo() const {
  restore(m_after, m_afterSelfLoop);
  commitEdit();
}

int UndoModifyStroke::getSize() const {
  // Uses capacity rather than size, because the vectors hold that much memory whether or not it is
  // filled.
  return int(sizeof(*this) + (m_before.capacity() + m_after.capacity()) * sizeof(TThickPoint));
}

// --- UndoModifyStrokeAndPaint

namespace {

// Gives the image the fills one side of the record kept, where the drawing
// had regions on that side.
void restoreFills(const TVectorImageP &image, const EditFills &fills, bool after) {
  if (after ? fills.hadAfter() : fills.hadBefore()) restoreRegionStyles(image, after ? fills.after() : fills.before());
}

}  // namespace

// The base constructor runs first and copies the points and position; the fills are then read from
// the current image, which must still be unedited.
UndoModifyStrokeAndPaint::UndoModifyStrokeAndPaint(TStroke *stroke)
    : UndoModifyStroke(stroke), m_fills(std::make_unique<EditFills>(TVectorImageP(TTool::getCurrentImage()))) {}

// Defined here because EditFills is only declared in the header, and unique_ptr needs the complete
// type to delete it.
UndoModifyStrokeAndPaint::~UndoModifyStrokeAndPaint() = default;

void UndoModifyStrokeAndPaint::onAdd() {
  TVectorImageP image = imageAt(m_position);
  if (!image) return;
  UndoModifyStroke::onAdd();
  m_fills->takeAfter(image);
}

void UndoModifyStrokeAndPaint::undo() const {
  // The base call reshapes the stroke and notifies the image. Fills set before that would be put
  // on regions of the old shape.
  UndoModifyStroke::undo();
  // Tested here as well as in restoreFills, so that the image is not fetched again when there are
  // no fills to give back.
  if (m_fills->hadBefore())
    if (TVectorImageP image = imageAt(m_position)) restoreFills(image, *m_fills, false);
  commitEdit();
}

void UndoModifyStrokeAndPaint::redo() const {
  UndoModifyStroke::redo();
  if (m_fills->hadAfter())
    if (TVectorImageP image = imageAt(m_position)) restoreFills(image, *m_fills, true);
}

int UndoModifyStrokeAndPaint::getSize() const {
  // The base size already counts sizeof(UndoModifyStroke), so only the bytes this class adds are
  // counted: with sizes of 120 and 128, that is 8.
  return UndoModifyStroke::getSize() + int(sizeof(*this) - sizeof(UndoModifyStroke)) + m_fills->getSize();
}

// --- UndoModifyListStroke

UndoModifyListStroke::UndoModifyListStroke(const std::vector<TStroke *> &strokes)
    : m_fills(std::make_unique<EditFills>()) {
  // Null strokes are skipped, so there may be fewer records than strokes passed in, or none.
  for (TStroke *stroke : strokes)
    if (stroke) m_records.push_back(std::make_unique<UndoModifyStroke>(stroke));
  // With no records the current image is not read, and onAdd, undo and redo all return at once.
  if (!m_records.empty()) *m_fills = EditFills(TVectorImageP(TTool::getCurrentImage()));
}

UndoModifyListStroke::~UndoModifyListStroke() = default;

void UndoModifyListStroke::onAdd() {
  if (m_records.empty()) return;
  // All records were built in one constructor call and share one edit position, so the first one's
  // stands for the whole list.
  TVectorImageP image = imageAt(m_records.front()->getPosition());
  if (!image) return;
  for (const auto &record : m_records) record->onAdd();
  m_fills->takeAfter(image);
}

void UndoModifyListStroke::put(bool after) const {
  if (m_records.empty()) return;
  TVectorImageP image = imageAt(m_records.front()->getPosition());
  if (!image) return;
  // Every stroke first, then one region update: the fills are given back
  // afterwards.
  std::vector<int> indices;
  for (const auto &record : m_records) {
    const int index = after ? record->reshapeAfter(image) : record->reshapeBefore(image);
    // A stroke that is gone gives -1 and is left out, without stopping the others.
    if (index >= 0) indices.push_back(index);
  }
  if (!indices.empty()) image->notifyChangedStrokes(indices);
  restoreFills(image, *m_fills, after);
  commitEdit();
}

void UndoModifyListStroke::undo() const { put(false); }
void UndoModifyListStroke::redo() const { put(true); }

int UndoModifyListStroke::getSize() const {
  int size = int(sizeof(*this)) + m_fills->getSize();
  for (const auto &record : m_records) size += record->getSize();
  return size;
}

// --- UndoPencil

UndoPencil::UndoPencil(TStroke *stroke, EditFills fillsBefore, std::vector<CreatedFrame> created)
    : m_strokeId(stroke->getId()), m_stroke(new TStroke(*stroke)),
      m_fills(std::make_unique<EditFills>(std::move(fillsBefore))), m_created(std::move(created)) {
  app()->getEditPosition(m_position);
  // Both sides are known at construction, so there is no onAdd. The stroke must already be in the
  // current image, or the fills taken here would miss its effect.
  m_fills->takeAfter(TVectorImageP(TTool::getCurrentImage()));
}

UndoPencil::~UndoPencil() = default;

void UndoPencil::undo() const {
  TVectorImageP image = imageAt(m_position);
  if (!image) return;
  TStroke *stroke = image->getStrokeById(m_strokeId);
  // When the stroke is gone the whole undo stops, so the created frames stay too.
  if (!stroke) return;
  image->deleteStroke(stroke);
  restoreFills(image, *m_fills, false);
  commitEdit();
  // Comes last, because the stroke and fills are changed in a drawing these frames may hold.
  if (!m_created.empty()) removeCreatedFrames(m_created);
}

void UndoPencil::redo() const {
  app()->setEditPosition(m_position);
  // The frames come back before the image is asked for, so getOrCreateCurrentImage makes a new
  // drawing only when there is still none.
  if (!m_created.empty()) restoreCreatedFrames(m_created);
  TVectorImageP image(TTool::getOrCreateCurrentImage());
  if (!image) return;
  // Redone twice (an undo that found nothing) must not add a second copy.
  if (image->getStrokeById(m_strokeId)) return;
  // The image gets a copy and the record keeps its own stroke, so redo can run again after another
  // undo.
  image->addStroke(new TStroke(*m_stroke), true);
  // An image whose regions were computed before comes here even with no fills kept, since
  // restoreRegionStyles also calls findRegions.
  if (m_fills->hadAfter() || image->isComputedRegionAlmostOnce()) restoreRegionStyles(image, m_fills->after());
  commitEdit();
}

int UndoPencil::getSize() const {
  return int(sizeof(*this)) + heldBytes(m_created) + m_fills->getSize();
}

// --- UndoPath

UndoPath::UndoPath() {
  app()->getEditPosition(m_position);
  TVectorImageP image(TTool::getCurrentImage());
  // Only stroke 0 is kept, as a copy. A null m_before means there was no path, which put handles
  // separately.
  if (image && image->getStrokeCount() > 0) m_before.reset(new TStroke(*image->getStroke(0)));
}

void UndoPath::onAdd() {
  // Reads the current image without setting the position, so the edit position must still be the
  // one taken at construction.
  TVectorImageP image(TTool::getCurrentImage());
  if (image && image->getStrokeCount() > 0) m_after.reset(new TStroke(*image->getStroke(0)));
}

void UndoPath::put(const TStroke *stroke) const {
  TVectorImageP image = imageAt(m_position);
  if (!image) return;
  // Lists every stroke index for removal: three strokes give 0, 1, 2, and an empty image gives an
  // empty list.
  std::vector<int> all(image->getStrokeCount());
  for (int i = 0; i < int(all.size()); ++i) all[i] = i;
  image->removeStrokes(all, true, false);
  if (stroke) {
    // A copy goes in, because the record still owns the stroke for the next undo or redo.
    image->addStroke(new TStroke(*stroke), true);
    commitEdit();
  } else if (app()->isSplineMode()) {
    // No path on this side: the pegbar must lose its path as well (the
    // commit skips an empty image).
    app()->getXsheet()->setPegbarSpline(app()->getCurrentPegbarId(), nullptr);
    // This branch does not call commitEdit, so it must send the change and mark the scene modified
    // itself.
    TObserverRegistry::instance()->notify(TStageObjectChange());
    TObserverRegistry::instance()->setSceneModified(true);
  }
}

void UndoPath::undo() const { put(m_before.get()); }
void UndoPath::redo() const { put(m_after.get()); }

// --- region styles

void addRegionStyle(TRegion *region, RegionStyles *out) {
  int style = 0;
  // Stops at the first non-zero style: edges with 0, 5, 7 give 5, and setStyle then puts 5 on the
  // region. Saving therefore also changes the region.
  for (int i = 0; i < region->getEdgeCount() && !style; ++i) style = region->getEdge(i).styleId;
  region->setStyle(style);
  out->push_back({region->getId(), style});
}

void addRegionStyles(TRegion *region, RegionStyles *out) {
  addRegionStyle(region, out);
  for (int i = 0; i < region->getSubregionCount(); ++i) addRegionStyles(region->getSubregion(i), out);
}

void addRegionStylesInRect(TRegion *region, RegionStyles *out, const TRectD &r) {
  TRectD box = region->getBBox();
  // Inclusive, so a box equal to r counts as inside.
  if (r.x0 <= box.x0 && r.x1 >= box.x1 && r.y0 <= box.y0 && r.y1 >= box.y1) addRegionStyle(region, out);
  // Sub-regions are searched even when the region itself is not inside: a box of 0..100 does not
  // fit in 0..50, but a sub-region of 10..20 does.
  if (!touches(box, r)) return;
  for (int i = 0; i < region->getSubregionCount(); ++i) addRegionStylesInRect(region->getSubregion(i), out, r);
}

void saveRegionStyles(const TVectorImageP &image, RegionStyles *out, const TRectD &a, const TRectD &b) {
  if (!image || !out || !image->isComputedRegionAlmostOnce()) return;
  // Regions are brought up to date before their ids are read. The save functions append to out and
  // do not clear it.
  image->findRegions(false);
  for (int i = 0; i < image->getRegionCount(); ++i) {
    TRegion *region = image->getRegion(i);
    TRectD box = region->getBBox();
    // One test for both rectangles, so a region touching both is saved once. Its sub-regions are
    // saved with it, without a test of their own.
    if (touches(box, a) || touches(box, b)) addRegionStyles(region, out);
  }
}

void saveRegionStylesInRect(const TVectorImageP &image, RegionStyles *out, const TRectD &r) {
  if (!image || !out || !image->isComputedRegionAlmostOnce()) return;
  image->findRegions(false);
  for (int i = 0; i < image->getRegionCount(); ++i) addRegionStylesInRect(image->getRegion(i), out, r);
}

void saveAllRegionStyles(const TVectorImageP &image, RegionStyles *out) {
  if (!image || !out || !image->isComputedRegionAlmostOnce()) return;
  image->findRegions(false);
  for (int i = 0; i < image->getRegionCount(); ++i) addRegionStyles(image->getRegion(i), out);
}

// The image must not be null. Saved ids that no longer match a region are skipped, and regions not
// in the list keep their style.
void restoreRegionStyles(const TVectorImageP &image, const RegionStyles &styles) {
  image->findRegions(false);
  for (const RegionStyle &entry : styles)
    if (TRegion *region = image->getRegion(entry.m_regionId)) region->setStyle(entry.m_style);
}

void restoreAllRegionStyles(const TVectorImageP &image, const RegionStyles &styles) {
  if (!styles.empty()) {
    restoreRegionStyles(image, styles);
    return;
  }
  // No region was filled before: those found since lose the fills the
  // merged strokes' regions lent them.
  std::function<void(TRegion *)> unfill = [&](TRegion *region) {
    region->setStyle(0);
    // The lambda calls itself through the std::function it captures by reference, which reaches
    // regions at any depth.
    for (int k = 0; k < region->getSubregionCount(); ++k) unfill(region->getSubregion(k));
  };
  for (int i = 0; i < image->getRegionCount(); ++i) unfill(image->getRegion(i));
}

// --- strokes and drawing

TStroke *mergeStrokes(const std::vector<TStroke *> &strokes) {
  std::vector<TThickPoint> points;
  const TStroke *last = nullptr;
  for (const TStroke *stroke : strokes) {
    if (!stroke) continue;
    last = stroke;
    // Each stroke gives all its points but the last, which the next stroke's first point stands
    // for. Strokes of 3 and 5 points give 2 + 4, plus the final point below, 7 in all. That the
    // ends really meet is not checked.
    for (int i = 0; i + 1 < stroke->getControlPointCount(); ++i) points.push_back(stroke->getControlPoint(i));
  }
  if (last && last->getControlPointCount() >= 2)
    points.push_back(last->getControlPoint(last->getControlPointCount() - 1));
  return new TStroke(points);
}

void drawStippledRect(const TRectD &rect, const TPixelRGBM32 &color, unsigned short pattern) {
  glColor4ub(color.r, color.g, color.b, color.m);
  glLineStipple(1, pattern);
  glEnable(GL_LINE_STIPPLE);
  // One strip that returns to its first corner, so the stipple pattern runs on around the corners.
  // The colour and pattern stay set in the GL state afterwards.
  glBegin(GL_LINE_STRIP);
  glVertex2d(rect.x0, rect.y0);
  glVertex2d(rect.x0, rect.y1);
  glVertex2d(rect.x1, rect.y1);
  glVertex2d(rect.x1, rect.y0);
  glVertex2d(rect.x0, rect.y0);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

void drawSquare(const TPointD &center, double r) {
  // With r = 1 the square is 4 units wide. It is drawn in the current GL colour.
  double x = center.x, y = center.y, h = 2 * r;
  glBegin(GL_QUADS);
  glVertex2d(x - h, y - h);
  glVertex2d(x - h, y + h);
  glVertex2d(x + h, y + h);
  glVertex2d(x + h, y - h);
  glEnd();
}

void drawArrow(const std::pair<TPointD, TPointD> &startAndDirection, double scale) {
  const TPointD &p = startAndDirection.first, &d = startAndDirection.second;
  TPointD v = d * scale;
  // A zero vector has no direction for the head, so nothing is drawn.
  if (v.x == 0 && v.y == 0) return;
  // n is v turned a quarter turn, with the same length. From (0,0) with direction (1,0) and scale
  // 10, the tip is (10,0), the base (7,0) and the head's corners (7,2) and (7,-2), so the head
  // grows with the arrow.
  TPointD n(-v.y, v.x), tip = p + v, base = p + v * 0.7;
  glBegin(GL_LINES);
  glVertex2d(p.x, p.y);
  glVertex2d(tip.x, tip.y);
  glEnd();
  glBegin(GL_TRIANGLES);
  glVertex2d(base.x + 0.2 * n.x, base.y + 0.2 * n.y);
  glVertex2d(tip.x, tip.y);
  glVertex2d(base.x - 0.2 * n.x, base.y - 0.2 * n.y);
  glEnd();
}

}  // namespace ToolUtils
