/*
 * Runs a widget that draws with OpenGL, keeping a context for its window and a pan and zoom
 * between world and window coordinates. configureNotify creates the context at the first usable
 * size. It can later be parked and bound again, or dropped and made anew by makeCurrent or
 * repaint; creating and unparking both set the projection. Painting, picking and coordinate
 * conversion share the pan m_tx, m_ty, the scales m_sx, m_sy and their inverses m_isx, m_isy.
 */
#include "tglarea.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tgledgecoverage.h"
#include "tofflinegl.h"
#include "twidgetimp.h"
#include "wsglcontext.h"
#include "wsmessagebox.h"
#include "wswindow.h"

namespace {
// An offscreen context left current (an exception between its makeCurrent
// and getRaster) would make X refuse the window's context.
bool makeWindowContextCurrent(ws::WinId window, ws::GLContext context) {
  TOfflineGL::doneCurrent();
  return ws::makeGLCurrent(window, context);
}
}  // namespace

bool TGLArea::m_bgraSupported = false;

TGLArea::TGLArea(TWidget *parent, const std::string &name) : TWidget(parent, name) { ws::expectGLContext(); }

TGLArea::~TGLArea() { deleteContext(); }

void TGLArea::destroyImp() {
  // The handle lives in m_imp, so the context goes before the base class takes that down.
  deleteContext();
  TWidget::destroyImp();
}

void TGLArea::deleteContext() {
  if (!m_imp || !m_imp->m_glContext) return;
  // Done while the handle still names a live context. Clearing the handle afterwards makes a
  // second call harmless.
  tglForgetEdgeCoverage(m_imp->m_glContext);
  ws::deleteGLContext(m_imp->m_glContext);
  m_imp->m_glContext = nullptr;
  m_contextParked = false;
}

void TGLArea::dropContext() {
  if (!m_imp || !m_imp->m_glContext) return;
  deleteContext();
  // Marks a context given up on purpose: makeCurrent and repaint recreate one only when this is
  // set, not before configureNotify has made the first.
  m_contextDropped = true;
}

bool TGLArea::hasContext() const { return m_imp && m_imp->m_glContext && !m_contextParked; }

// One unit per pixel with the origin at the bottom left; needs a current context. The 0.375 shift
// moves whole coordinates off pixel edges, so lines and fills round consistently.
void TGLArea::setProjection(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -4000, 4000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0.375, 0.375, 0);
}

bool TGLArea::testOnScreen() {
  if (!m_imp) return false;
  ws::Rect r = ws::getScreenRect(m_imp->m_window);
  TDimension screen = getScreenSize();
  // Right and bottom are exclusive: a right edge of 1920 fits a screen 1920 wide, since 1919 is
  // below 1920.
  m_onScreen = r.left >= 0 && r.top >= 0 && r.right - 1 < screen.lx && r.bottom - 1 < screen.ly;
  return m_onScreen;
}

void TGLArea::configureNotify(const TDimension &size) {
  if (size.lx < 2 || size.ly < 2) return;
  // Each accepted resize puts the world origin back at the centre and keeps the zoom: 640 by 480
  // gives 320, 240.
  m_tx = size.lx / 2;
  m_ty = size.ly / 2;
  if (!m_imp || !m_imp->m_window) return;
  ws::WinId window = m_imp->m_window;
  if (m_imp->m_glContext) {
    // A parked context gets the projection when it is bound again.
    if (!m_contextParked) {
      makeWindowContextCurrent(window, m_imp->m_glContext);
      setProjection(size.lx, size.ly);
    }
  } else if (!createContext(size)) {
    ws::messageBox(L"Error. Program can't start",
                   L"Unsupported pixel type. Select: Start/Settings/Control Panel/Display/"
                   L"Settings/Color = True Color 32 bit");
    std::exit(1);
  }
  invalidate();
}

bool TGLArea::createContext(const TDimension &size) {
  ws::WinId window = m_imp->m_window;
  ws::GLContext context = ws::createGLContext(window);
  if (!context) return false;
  if (!makeWindowContextCurrent(window, context)) {
    ws::deleteGLContext(context);
    return false;
  }
  // Stored only once the context could be made current. A failure leaves the dropped flag as it
  // was, so a later repaint tries again.
  m_imp->m_glContext = context;
  m_contextDropped = false;
  setProjection(size.lx, size.ly);
  testOnScreen();
  if (const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS))) {
    // Compares whole words, so a longer extension name containing this one does not match. The
    // flag is shared by all areas and is not cleared here.
    std::istringstream words(extensions);
    for (std::string word; words >> word;)
      if (word == "GL_EXT_bgra") m_bgraSupported = true;
  }
  return true;
}

void TGLArea::releaseContext() {
  if (hasContext()) m_contextParked = ws::parkGLContext(m_imp->m_glContext);
}

bool TGLArea::unpark() {
  // On failure the context stays parked and the next use tries again. The projection is set afresh
  // because configureNotify skips parked contexts.
  if (!makeWindowContextCurrent(m_imp->m_window, m_imp->m_glContext)) return false;
  m_contextParked = false;
  setProjection(getLx(), getLy());
  testOnScreen();
  return true;
}

void TGLArea::makeCurrent() {
  if (!m_imp || !m_imp->m_window) return;
  if (!m_imp->m_glContext) {
    if (m_contextDropped) createContext(getSize());
    return;
  }
  if (m_contextParked)
    unpark();
  else if (ws::currentGLContext() != m_imp->m_glContext)
    makeWindowContextCurrent(m_imp->m_window, m_imp->m_glContext);
}

void TGLArea::repaint() {
  if (!m_imp || !m_imp->m_window) return;
  if (!m_imp->m_glContext && (!m_contextDropped || !createContext(getSize()))) return;
  if (m_contextParked && !unpark()) return;
  ws::WinId window = m_imp->m_window;
  makeWindowContextCurrent(window, m_imp->m_glContext);
  // Repeated at each repaint until the window lies wholly on the screen. Drawing ends up directed
  // to the back buffer.
  if (!m_onScreen) {
    glDrawBuffer(GL_FRONT);
    glDrawBuffer(GL_BACK);
    testOnScreen();
  }
  TRect saved = m_imp->m_paintRect;
  // draw() sees the whole area as its paint rectangle; the former one is restored after the swap.
  m_imp->m_paintRect = TRect(0, 0, getLx(), getLy());
  glPushMatrix();
  // Scale first, then pan, as in world2win: with pan 320 and scale 2, world x 10 lands at 340.
  glTranslated(m_tx, m_ty, 0);
  glScaled(m_sx, m_sy, m_sx);
  draw();
  glPopMatrix();
  glFlush();
  glFinish();
  ws::swapGLBuffers(window);
  m_imp->m_paintRect = saved;
}

void TGLArea::draw() {
  glClearColor(0.6f, 0.6f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

TPointD TGLArea::win2world(const TPointD &p) const {
  // Inverse of world2win: (340 - 320) * 0.5 gives 10 again.
  return TPointD((p.x - m_tx) * m_isx, (p.y - m_ty) * m_isy);
}

TPointD TGLArea::world2win(const TPointD &p) const {
  return TPointD(m_sx * p.x + m_tx, m_sy * p.y + m_ty);
}

TAffine TGLArea::getWin2WorldMatrix() const {
  return TAffine(m_isx, 0, -m_tx * m_isx, 0, m_isy, -m_ty * m_isy);
}

TAffine TGLArea::getWorld2WinMatrix() const { return TAffine(m_sx, 0, m_tx, 0, m_sy, m_ty); }

void TGLArea::setZoomLevel(int level, const TPointD &c) {
  level = std::clamp(level, -5, 5);
  m_zoomLevel = level;
  // Scales run from 1/32 to 32. Negative levels shift by the opposite amount, since a negative
  // shift count is undefined.
  double s = level >= 0 ? double(1 << level) : 1.0 / double(1 << -level);
  double oldIsx = m_isx, oldIsy = m_isy;
  // Keeps the world point under c in place. With pan 320, c.x 400 and scale going from 1 to 2, the
  // pan becomes 400 - 80 * 2 = 240, and world x 80 is still at 400.
  m_tx = c.x - (c.x - m_tx) * oldIsx * s;
  m_ty = c.y - (c.y - m_ty) * oldIsy * s;
  m_sx = m_sy = s;
  m_isx = m_isy = 1 / s;
  onZoomChange();
  invalidate();
}

void TGLArea::changeZoomLevel(int delta, const TPointD &center) {
  setZoomLevel(m_zoomLevel + delta, center);
}

void TGLArea::scroll(const TPointD &delta) {
  // The delta is in window pixels, so the zoom does not affect it.
  m_tx += delta.x;
  m_ty += delta.y;
  invalidate();
}

void TGLArea::keyDown(int key, unsigned long, const TPoint &pos) {
  TPointD center(pos.x, pos.y);
  switch (key) {
  case 'N': case 'n': setZoomLevel(0, center); break;
  case 'X': case 'x': changeZoomLevel(-1, center); break;
  case 'Z': case 'z': changeZoomLevel(1, center); break;
  default: break;
  }
}

void TGLArea::middleButtonDown(const TMouseEvent &event) {
  m_lastMiddle = event.m_pos;
  // Nothing reads which other windows cover the area: the list stays empty.
  m_occluding.clear();
}

void TGLArea::middleButtonDrag(const TMouseEvent &event) {
  // Without movement nothing is scrolled or repainted.
  if (event.m_pos == m_lastMiddle) return;
  TPoint delta = event.m_pos - m_lastMiddle;
  m_lastMiddle = event.m_pos;
  scroll(TPointD(delta.x, delta.y));
}

void TGLArea::middleButtonUp(const TMouseEvent &) { m_occluding.clear(); }

void TGLArea::pick(const TPoint &p, std::vector<PickItem> &items) {
  if (!hasContext()) return;
  makeCurrent();
  GLuint buffer[512];
  // OpenGL requires the buffer to be set before selection mode is entered.
  glSelectBuffer(512, buffer);
  glRenderMode(GL_SELECT);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  // The pick matrix, a 5 by 5 pixel region around p, has to come before the projection, so the
  // saved projection is multiplied back in after it.
  glLoadIdentity();
  gluPickMatrix(p.x, p.y, 5, 5, viewport);
  glMultMatrixd(projection);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(m_tx, m_ty, 0);
  glScaled(m_sx, m_sy, 1);
  glInitNames();
  drawForPick();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // Leaving selection mode returns the hit count, or -1 when the buffer overflowed; the loop then
  // adds nothing.
  GLint hits = glRenderMode(GL_RENDER);
  GLuint *record = buffer;
  for (GLint i = 0; i < hits; ++i) {
    GLuint names = record[0];
    if (names > 0) {
      PickItem item;
      // A record holds the name count, the two depths and then the names, outermost first; only
      // that one is kept.
      item.m_name = int(record[3]);
      item.m_minDepth = record[1];
      item.m_maxDepth = record[2];
      items.push_back(item);
    }
    // Records vary in length: two names take 5 entries, and a nameless hit takes 3 and is skipped.
    record += 3 + names;
  }
}

void TGLArea::paintIncrementally() {
  // Drawn with the area's own context: a window keeps the visual it was made
  // with, so no second pixel format is chosen. Mesa's front buffer of a
  // double-buffered window starts empty when drawn into, while the back
  // buffer still holds the frame shown: draw there without clearing and show
  // it.
  if (!hasContext()) return;
  makeCurrent();
  int w = getLx(), h = getLy();
  glDrawBuffer(GL_BACK);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Matches the flat projection at depth zero: for width 660 the half width is 30 at distance 100,
  // hence 330 at distance 1100.
  glFrustum(-w / 22.0, w / 22.0, -h / 22.0, h / 22.0, 100, 2500);
  glTranslated(-w / 2.0, -h / 2.0, -1100);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslated(0.375, 0.375, 0);
  glPushMatrix();
  glTranslated(m_tx, m_ty, 0);
  glScaled(m_sx, m_sy, 1);
  drawIncrementally();
  glPopMatrix();
  glFinish();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  ws::swapGLBuffers(m_imp->m_window);
}

void TGLArea::showBackBuffer() {
  if (!m_imp || !m_imp->m_window) return;
  // Acts on whatever context is current, so the caller has to make the area's own current first.
  glFlush();
  if (!ws::copyGLSubBuffer(m_imp->m_window, 0, 0, getLx(), getLy())) ws::swapGLBuffers(m_imp->m_window);
}

void TGLArea::over(const TRaster32P &, const TPoint &) {}
void TGLArea::over(const TRasterGR8P &, const TPoint &) {}
