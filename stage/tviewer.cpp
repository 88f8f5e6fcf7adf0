/*
 * Connects a viewer's window to the current tool and to its own view: events are converted to
 * world points and passed to the tool, view changes go through m_view and ask for a repaint, and
 * tool feedback is drawn over a kept copy of the frame. m_toolActive gates the mouse input to the
 * tool; it is computed on entry, on a tool change and again at a left or right press. The viewers
 * share one current tool, whose m_viewer says which of them it works in. Cached pictures and the
 * frame copy depend on the GL context, so they are let go before it is.
 */
#include "tviewer.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "depthplacement.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tkeyboard.h"
#include "tmouseevent.h"
#include "tscenemodel.h"
#include "ttoolmanager.h"
#include "viewerframecopy.h"
#include "viewerpaintcache.h"
#include "txsheet.h"

TPoint TViewer::m_lastMiddlePosition;

namespace {

std::vector<TViewer *> &viewers() {
  // Never destroyed: viewers held by static windows go at exit after it.
  static auto *all = new std::vector<TViewer *>;
  return *all;
}

TTool *currentTool() { return TToolManager::instance()->getCurrentTool(); }

// Toolkit key codes of the arrows.
constexpr int KeyUp = 20, KeyDown = 21;

}  // namespace

TViewer::TViewer(TWidget *parent, const std::string &name) : TGLArea(parent, name) {
  enableDropTarget(this);
  viewers().push_back(this);
}

TViewer::~TViewer() {
  // Taken off the list so that dropAllContexts cannot reach a destroyed viewer. The tool's pointer
  // is cleared only when it names this viewer, since another one may have bound the tool in the
  // meantime.
  std::erase(viewers(), this);
  TTool *tool = currentTool();
  if (tool && tool->m_viewer == this) tool->m_viewer = nullptr;
  releaseCache();
}

void TViewer::destroyImp() {
  releaseCache();
  TGLArea::destroyImp();
}

// The pictures live in the context, which dies with the window.
void TViewer::releaseCache() {
  m_frameSaved = false;
  m_aheadRow = -1;
  m_aheadItems = 0;
  if (!m_cache && !m_frameCopy) return;
  // Deleting GL objects needs their context to be current. With no context left there is nothing
  // to delete them in, so the holders only forget them.
  if (hasContext()) {
    makeCurrent();
    if (m_cache) m_cache->release();
    if (m_frameCopy) m_frameCopy->release();
  } else {
    if (m_cache) m_cache->forget();
    if (m_frameCopy) m_frameCopy->forget();
  }
}

void TViewer::releasePictures() {
  // The pictures go first, while their context still exists to delete them in.
  releaseCache();
  if (m_cache) m_cache->setBudget(restingBytes());
  releaseContext();
}

void TViewer::dropAllContexts() {
  for (TViewer *viewer : viewers()) {
    viewer->releaseCache();
    viewer->dropContext();
    viewer->invalidate();
  }
}

void TViewer::keepRestingPictures() {
  dropAhead();
  if (!m_cache || !hasContext() || m_cache->getBudget() <= restingBytes()) return;
  // Lowering the budget can delete pictures, which needs the context current. A cache already at
  // or below the resting size has returned above.
  makeCurrent();
  m_cache->setBudget(restingBytes());
}

bool TViewer::keepsFrameCopy() const { return m_frameCopy && m_frameCopy->isKept(); }

// Four bytes a pixel: a 1000 x 700 viewer gives 4 * 1000 * 700 * 4 = 11,200,000 bytes. The cast on
// the width makes the whole product std::size_t, so it is not computed in int.
std::size_t TViewer::restingBytes() const { return RestingPictures * std::size_t(getLx()) * getLy() * 4; }

// --- view

TAffine TViewer::cameraPlacement() const {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  return sheet ? sheet->getPlacement(TPegbarId::CameraId, app->getCurrentRow()) : TAffine();
}

TDimension TViewer::cameraSize() const {
  return TApplication::instance()->getScene().getProperties()->getCameraSize();
}

TAffine TViewer::getViewAffine() const { return m_view.getViewAffine(cameraPlacement()); }

// z is 0 and the placement the identity for a tool of target type 2, in level view, and without a
// tool, sheet or current object. Drawing passes forInput false and point conversion passes true,
// so for target type 1 the two can use different placements.
TAffine TViewer::getObjectPlacement(double &z, bool forInput) const {
  z = 0;
  TTool *tool = currentTool();
  if (!tool || tool->getTargetType() == 2 || m_view.isLevelView()) return TAffine();
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  const TPegbarId id = app->getCurrentPegbarId();
  if (!sheet || id.isNone()) return TAffine();
  const int row = app->getCurrentRow();
  z = sheet->getZ(id, row);
  // A tool of target type 1 takes its input in the parent's coordinates, which do not move with
  // the object's own placement while the tool changes it. Spline mode uses the parent for drawing
  // as well.
  const bool parent = (forInput && tool->getTargetType() == 1) || app->isSplineMode();
  const TAffine pegbar = parent ? sheet->getParentPlacement(id, row) : sheet->getPlacement(id, row);
  // The 3-D view gets the plain placement and applies z as a real translation; the 2-D views need
  // the depth worked into the affine, relative to the camera's.
  if (m_view.is3DView()) return pegbar;
  TAffine out;
  if (!computeDepthPlacement(out, cameraPlacement(), sheet->getZ(TPegbarId::CameraId, row), pegbar, z))
    out = TAffine();
  return out;
}

void TViewer::viewChanged(bool rulers) {
  invalidate();
  if (rulers) invalidateRulers();
}

void TViewer::setViewMode(int mode) {
  if (!m_view.setViewMode(mode, cameraSize())) return;
  updateViewAffine();
  viewChanged(true);
}

void TViewer::resetView() {
  m_view.resetView(cameraSize());
  viewChanged(true);
}

void TViewer::resetAllViews() {
  m_view.resetAllViews(cameraSize());
  invalidate();
}

void TViewer::updateViewAffine() { m_view.updateViewAffine(cameraPlacement()); }

void TViewer::zoom(const TPoint &center, double factor) {
  m_view.zoom(center, factor);
  viewChanged(true);
}

void TViewer::pan(const TPoint &delta) {
  m_view.pan(delta);
  viewChanged(true);
}

void TViewer::rotate(double degrees) {
  m_view.rotate(degrees);
  viewChanged(false);
}

void TViewer::tilt(double aboutVertical, double aboutHorizontal) {
  m_view.tilt(aboutVertical, aboutHorizontal);
  viewChanged(false);
}

double TViewer::windowDeltaToZ(const TPointD &delta) const { return m_view.windowDeltaToZ(delta); }

// Uses the same forInput placement as worldToWin, so both conversions refer to the same object
// coordinates.
TPointD TViewer::winToWorld(const TPoint &p) const {
  double z = 0;
  const TAffine object = getObjectPlacement(z, true);
  return m_view.winToWorld(p, cameraPlacement(), object, z);
}

TPoint TViewer::worldToWin(const TPointD &p) const {
  double z = 0;
  const TAffine object = getObjectPlacement(z, true);
  return m_view.worldToWin(p, cameraPlacement(), object);
}

void TViewer::repaint() {
  // The part of the window asked for; the GL area paints it all.
  getClipRect(m_updateRect);
  // Clears the rectangle on every way out, including the early return without a listener and an
  // exception. Outside a paint it has to be empty, which stands for the whole window.
  struct Reset {
    TRect &rect;
    ~Reset() { rect = TRect(); }
  } reset{m_updateRect};
  // The copied frame is about to be replaced. The next beginFrontDraw then saves the new frame
  // instead of restoring the old one over it.
  m_frameSaved = false;
  const auto start = std::chrono::steady_clock::now();
  TGLArea::repaint();
  m_paintedAt = std::chrono::steady_clock::now();
  if (!m_paintListener) return;
  const std::chrono::duration<double, std::milli> took = m_paintedAt - start;
  m_paintListener(TApplication::instance()->getCurrentRow(), took.count());
}

void TViewer::configureNotify(const TDimension &size) {
  TGLArea::configureNotify(size);
  m_view.setWindowSize(size);
  invalidateRulers();
}

// --- toggles, rulers

void TViewer::setGridVisible(bool on) {
  if (on == m_gridVisible) return;
  m_gridVisible = on;
  invalidate();
}

void TViewer::setSketchesVisible(bool on) {
  if (on == m_sketchesVisible) return;
  m_sketchesVisible = on;
  invalidate();
}

void TViewer::setRulers(TWidget *xRuler, TWidget *yRuler) {
  m_xRuler = xRuler;
  m_yRuler = yRuler;
}

void TViewer::invalidateRulers() {
  if (m_xRuler) m_xRuler->invalidate();
  if (m_yRuler) m_yRuler->invalidate();
}

// --- tool host

bool TViewer::computeToolActive() const {
  TTool *tool = currentTool();
  if (!tool) return false;
  // Target type 2 does not depend on the current image, so the tool may act even where that image
  // is read-only.
  return tool->getTargetType() == 2 || TApplication::instance()->isCurrentImageEditable();
}

void TViewer::bindCurrentTool() {
  if (TTool *tool = currentTool()) tool->m_viewer = this;
}

void TViewer::updateCursor() {
  TTool *tool = currentTool();
  if (!tool) return;
  changeCursor(m_toolActive ? unsigned(tool->getCursorId()) : 4u);
}

void TViewer::onToolChanged() {
  TTool *tool = currentTool();
  if (tool) {
    tool->m_viewer = this;
    m_toolActive = m_pointerInside && computeToolActive();
    if (m_pointerInside) tool->onEnter();
    updateCursor();
  }
  invalidate();
}

void TViewer::enableIme(bool on) { ::enableIme(this, on); }

void TViewer::enter(const TMouseEvent &) {
  m_pointerInside = true;
  m_toolActive = false;
  TTool *tool = currentTool();
  if (!tool) return;
  m_toolActive = computeToolActive();
  updateCursor();
  if (m_toolActive) {
    tool->m_viewer = this;
    tool->onEnter();
  }
}

void TViewer::leave(const TMouseEvent &) {
  m_pointerInside = false;
  TTool *tool = currentTool();
  if (!tool) return;
  // m_toolActive is left as it is, so a drag that continues outside the window still reaches the
  // tool. The tool hears of the leave before the image is committed.
  if (m_toolActive) tool->onLeave();
  invalidate();
  if (tool->getTargetType() == 0) TApplication::instance()->commitCurrentImage();
}

void TViewer::mouseMove(const TMouseEvent &event) {
  TTool *tool = currentTool();
  if (m_toolActive && tool) tool->mouseMove(winToWorld(event.m_pos), event);
}

bool TViewer::retestToolActive() {
  // The image may have become read-only (a locked column, another frame)
  // since the pointer entered: asked again at every press.
  const bool active = computeToolActive();
  if (active != m_toolActive) {
    m_toolActive = active;
    updateCursor();
  }
  return m_toolActive;
}

void TViewer::leftButtonDown(const TMouseEvent &event) {
  TTool *tool = currentTool();
  // Tested before the lock: a refused press returns without having locked the current tool.
  if (!tool || !retestToolActive()) return;
  tool->m_viewer = this;
  TToolManager::instance()->lockCurrentTool();
  tool->leftButtonDown(winToWorld(event.m_pos), event);
}

void TViewer::leftButtonDrag(const TMouseEvent &event) {
  if (!m_toolActive) return;
  // The camera may have moved since the last event, so the view is brought up to date before the
  // point is converted with it.
  updateViewAffine();
  if (TTool *tool = currentTool()) tool->leftButtonDrag(winToWorld(event.m_pos), event);
}

void TViewer::leftButtonUp(const TMouseEvent &event) {
  // Unlocked before any test, so the lock taken at the press is released even if the tool has
  // become inactive since.
  TToolManager::instance()->unlockCurrentTool();
  TTool *tool = currentTool();
  if (m_toolActive && tool) tool->leftButtonUp(winToWorld(event.m_pos), event);
}

void TViewer::leftButtonDoubleClick(const TMouseEvent &event) { leftButtonDown(event); }

void TViewer::rightButtonDown(const TMouseEvent &event) {
  TTool *tool = currentTool();
  if (!tool || !retestToolActive()) return;
  tool->m_viewer = this;
  tool->rightButtonDown(winToWorld(event.m_pos), event);
}

void TViewer::rightButtonUp(const TMouseEvent &event) { openContextMenu(event.m_pos); }

void TViewer::middleButtonDown(const TMouseEvent &event) { m_lastMiddlePosition = event.m_pos; }

void TViewer::middleButtonDrag(const TMouseEvent &event) {
  // Each event pans by the step since the one before: a press at (100, 100) and drags to (103, 98)
  // and (105, 98) pan by (3, -2) and then (2, 0).
  const TPoint delta = event.m_pos - m_lastMiddlePosition;
  m_lastMiddlePosition = event.m_pos;
  if (delta == TPoint()) return;
  pan(delta);
}

void TViewer::middleButtonUp(const TMouseEvent &) {}

// The exponential makes steps multiply: a delta of 120 zooms by about 1.127 and -120 by about
// 0.887, which cancel, and two steps of 120 equal one of 240.
void TViewer::mouseWheel(const TMouseEvent &event, int delta) {
  // Wheel events count y from the window's bottom edge, one more than the
  // pixel under the pointer as the other mouse events give it.
  zoom(event.m_pos - TPoint(0, 1), std::exp(0.001 * delta));
}

void TViewer::onFocusChange(bool on) {
  TTool *tool = currentTool();
  if (m_toolActive && tool) tool->onFocusChange(on);
}

void TViewer::keyDown(int key, unsigned long shift, const TPoint &pos) {
  // The tool sees the key first, and a true answer consumes it; the viewer's own shortcuts get
  // only what the tool declines.
  if (TTool *tool = currentTool())
    if (tool->keyDown(key, unsigned(shift), pos)) return;
  TApplication *app = TApplication::instance();
  switch (key) {
  case KeyUp: app->goToPrevFrame(); break;
  case KeyDown: app->goToNextFrame(); break;
  case '+':
  case 'z': zoom(pos, 1.1); break;
  case '-':
  case 'x': zoom(pos, 1 / 1.1); break;
  case '0':
  case 'n': resetView(); break;
  default: break;
  }
}

// --- front buffer, invalidate, pick

void TViewer::apply3DView() const {
  const TViewState &s = m_view.getState();
  // OpenGL applies the last call to the points first: they are turned about the vertical axis,
  // then the horizontal one, then scaled in x and y only, then panned in window pixels. Another
  // order would make the pan depend on the zoom and tilts.
  glTranslated(s.pan.x, s.pan.y, 0);
  glScaled(s.zoom, s.zoom, 1);
  glRotated(s.tiltX, 1, 0, 0);
  glRotated(s.tiltY, 0, 1, 0);
}

namespace {
void multMatrix(const TAffine &a) {
  // OpenGL reads the array column by column, so the translation a13, a23 stands at elements 12 and
  // 13.
  const GLdouble m[16] = {a.a11, a.a21, 0, 0, a.a12, a.a22, 0, 0, 0, 0, 1, 0, a.a13, a.a23, 0, 1};
  glMultMatrixd(m);
}
}  // namespace

// Leaves a pushed matrix with the origin at the window's centre and the object's placement
// applied; endFrontDraw pops it, so the two calls must be paired.
void TViewer::beginFrontDraw() {
  makeCurrent();
  glPushMatrix();
  glTranslated(getLx() / 2, getLy() / 2, 0);
  if (is3DView()) apply3DView();
  double z = 0;
  const TAffine object = getObjectPlacement(z, false);
  multMatrix((is3DView() ? TAffine() : getViewAffine()) * object);
  glTranslated(0, 0, z);
  // The back buffer holds the frame shown (the front one of a software
  // renderer starts empty): the feedback goes there over the frame as
  // painted, the earlier feedback taken away, and is shown at once. Drawing
  // there never switches buffers, which costs a software renderer a fresh
  // copy of the window at the next paint.
  glDrawBuffer(GL_BACK);
  if (!m_frameCopy) m_frameCopy = std::make_unique<TViewerFrameCopy>();
  // The first feedback after a paint saves the clean frame, and each later one restores it, which
  // wipes the feedback before. If the save fails, m_frameSaved stays false and the next call tries
  // again.
  if (m_frameSaved)
    m_frameCopy->restore(getSize());
  else
    m_frameSaved = m_frameCopy->save(getSize());
  m_frontDrawing = true;
}

void TViewer::endFrontDraw() {
  makeCurrent();
  showBackBuffer();
  glPopMatrix();
  m_frontDrawing = false;
}

// All four corners are needed because a rotation swaps the extremes: (0, 0)-(10, 4) turned by 90
// degrees gives (-4, 0)-(0, 10).
TRectD mappedBounds(const TAffine &a, const TRectD &r) {
  const TPointD c[4] = {a * TPointD(r.x0, r.y0), a * TPointD(r.x1, r.y0), a * TPointD(r.x1, r.y1),
                        a * TPointD(r.x0, r.y1)};
  TRectD b(c[0], c[0]);
  for (const TPointD &p : c) {
    b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

void TViewer::invalidateWindowRect(const TRectD &r) {
  // A NaN or infinity cannot be converted to int, so the whole window is repainted instead.
  if (!std::isfinite(r.x0) || !std::isfinite(r.x1) || !std::isfinite(r.y0) || !std::isfinite(r.y1)) {
    TGLArea::invalidate();
    return;
  }
  // Clamped to the window, so far-off rectangles stay representable.
  const double lx = getLx(), ly = getLy();
  // In a window 800 wide, 10.4 gives 10 and 10.5 gives 11, while -1e9 ends at 0 and 1e9 at 801.
  // Truncation rounds correctly here because the sum is never below -0.5.
  auto round = [](double v, double hi) { return int(std::clamp(v, -1.0, hi + 1) + 0.5); };
  TGLArea::invalidate(TRect(round(r.x0, lx), round(r.y0, ly), round(r.x1, lx), round(r.y1, ly)));
}

void TViewer::invalidate(TTool *, const TRectD &rect) {
  const TAffine v = is3DView() ? TAffine() : getViewAffine();
  invalidateWindowRect(mappedBounds(TTranslation(getLx() / 2, getLy() / 2) * v, rect));
}

void TViewer::drawForPick() {
  TTool *tool = currentTool();
  // A tool bound to another viewer draws nothing here, so it cannot be picked through this window.
  if (!tool || tool->m_viewer != this) return;
  glPushMatrix();
  if (is3DView()) apply3DView();
  double z = 0;
  const TAffine object = getObjectPlacement(z, false);
  multMatrix((is3DView() ? TAffine() : getViewAffine()) * object);
  if (is3DView()) glTranslated(0, 0, z);
  tool->draw();
  glPopMatrix();
}

int TViewer::pick(const TPoint &p) {
  std::vector<PickItem> items;
  TGLArea::pick(p, items);
  return items.empty() ? -1 : items.front().m_name;
}

void TViewer::drawIncrementally() {
  // Keeps whatever the tool does to the current matrix from carrying over into later drawing.
  glPushMatrix();
  TTool *tool = currentTool();
  if (tool && tool->m_viewer == this) tool->draw();
  glPopMatrix();
}
