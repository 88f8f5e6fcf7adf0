/*
 * Turns mouse drags into changes of the current pegbar's channels or centre, and draws the handles
 * that choose which. The names that draw() pushes for picking are the modes leftButtonDown() takes
 * from pick(). A step that changes a channel reads the sheet, writes the new value back and
 * updates one UndoSetPegbarParam. That record is made at the press, inside an undo block, and goes
 * to the undo manager or is deleted at the release, so the two must stay paired.
 */
#include "arrowtool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tapplication.h"
#include "texception.h"
#include "tgl.h"
#include "tmouseevent.h"
#include "tobserverregistry.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "txshcolumn.h"
#include "txsheet.h"

namespace {

ArrowTool g_arrowTool;

const TPixelRGBM32 normalColor(250, 127, 240, 255);
const TPixelRGBM32 hoverColor(150, 255, 140, 255);

// Steps this close to the pivot give no direction.
bool longEnough(const TPointD &v) { return v.x * v.x + v.y * v.y > 1e-8; }

}  // namespace

// --- UndoSetPegbarParam

void UndoSetPegbarParam::put(double value, double value2) const {
  TXsheet *sheet = getCurrentXsheet();
  if (!sheet) return;
  if (m_isCenter) {
    sheet->setPegbarCenter(m_pegbar, m_row, TPointD(value, value2));
  } else {
    sheet->setPegbarValue(m_pegbar, m_channel, m_row, value);
    // Paired channels are restored together: 4 brings 5 with it (the two scales) and 1 brings 2 (x
    // and y). Other channels ignore value2.
    if (m_channel == 4) sheet->setPegbarValue(m_pegbar, 5, m_row, value2);
    if (m_channel == 1) sheet->setPegbarValue(m_pegbar, 2, m_row, value2);
  }
  TApplication::instance()->commitPegbarSpline();
  notifyStageChange();
}

void UndoSetPegbarParam::undo() const { put(m_oldValue, m_oldValue2); }
void UndoSetPegbarParam::redo() const { put(m_newValue, m_newValue2); }

// --- ArrowTool

ArrowTool::ArrowTool() : TTool("T_Arrow") { bind(-1); }

int ArrowTool::getCursorId() const {
  // -1 means no handle is under the pointer. A press there moves the pegbar, so it shares the
  // cursor of Move (1).
  switch (m_hoverHandle) {
  case -1:
  case 1:
    return 11;
  case 2:
    return 21;
  case 3:
    return 23;
  case 4:
    return 24;
  case 5:
    return 25;
  default:
    return 26;
  }
}

void ArrowTool::onActivate() {
  TApplication *app = TApplication::instance();
  TPegbarId id = app->getCurrentPegbarId();
  if (id.isNone()) id = TPegbarId::getColumnId(app->getCurrentColumn());
  app->setCurrentPegbar(id);
}

void ArrowTool::mouseMove(const TPointD &, const TMouseEvent &e) {
  const int h = pick(e.getPos());
  if (h == m_hoverHandle) return;
  m_hoverHandle = h;
  notifyStageChange();
  TObserverRegistry::instance()->notify(TToolChange());
}

void ArrowTool::leftButtonDown(const TPointD &pos, const TMouseEvent &e) {
  // A press without a release (focus lost) closes the open drag first.
  if (m_undo) leftButtonUp(pos, e);
  m_previousWinPos = m_depthWinPos = e.getPos();
  const int h = pick(e.getPos());
  m_lastPos = m_pos = pos;
  m_dragMode = Move;
  m_scaleFactor = 1.0;
  m_changed = false;
  m_dragging = false;

  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  // Each early return from here leaves m_dragging false and m_undo null, so the drag steps that
  // follow do nothing and the release has no block to close.
  if (!app->isPegbarMode() || !sheet) return;
  const TPegbarId id = app->getCurrentPegbarId();
  if (id.isNone()) return;
  if (id.isColumn()) {
    TXshColumn *column = sheet->getColumn(id.getIndex());
    if (column && column->getSoundColumn()) return;
  }
  const int row = app->getCurrentRow();
  const TPointD c = sheet->getPegbarCenter(id);
  try {
    // The centre is stored negated, so its place is -c. Taking out the parent's placement puts the
    // pivot in the parent's space, where the pointer positions are compared with it.
    const TAffine m = sheet->getParentPlacement(id, row).inv() * sheet->getPlacement(id, row);
    m_pivot = m * TPointD(-c.x, -c.y);
  } catch (const TException &) {
    // A collapsed parent: no pivot to turn about, the drag still moves.
    m_pivot = TPointD(-c.x, -c.y);
  }
  m_dragging = true;
  m_dragMode = h >= 0 ? h : Move;
  TUndoManager::manager()->beginBlock();
  m_undo = new UndoSetPegbarParam();
}

UndoSetPegbarParam *ArrowTool::record() {
  TApplication *app = TApplication::instance();
  m_undo->m_pegbar = app->getCurrentPegbarId();
  m_undo->m_row = app->getCurrentRow();
  return m_undo;
}

void ArrowTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &e) {
  m_dragWinPos = e.getPos();
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  if (!m_dragging || !sheet || !m_undo) return;
  m_pos = pos;
  const TPegbarId id = app->getCurrentPegbarId();
  const int row = app->getCurrentRow();
  const bool cameraDrag = m_viewer && m_viewer->isCameraView() && id.isCamera();
  const int movement = sheet->getMovementType(id);
  const bool onPath = movement == 1 || movement == 2;

  if (app->isSplineMode()) {
    // The edit mode changed under the button: only the path moves.
    TVectorImageP path = getCurrentImage();
    if (path) {
      path->transform(TTranslation(m_pos - m_lastPos), false);
      app->commitPegbarSpline();
    }
  } else if (m_dragMode == Rotate || m_dragMode == Scale) {
    TPointD a = m_lastPos - m_pivot, b = m_pos - m_pivot;
    if (cameraDrag && m_viewer) {
      // The order is swapped here: a takes the current position and b the previous one, so the
      // camera turns or scales against the pointer.
      a = m_viewer->winToWorld(m_dragWinPos) - m_pivot;
      b = m_viewer->winToWorld(m_previousWinPos) - m_pivot;
    }
    if (longEnough(a) && longEnough(b)) {
      UndoSetPegbarParam *u = record();
      if (m_dragMode == Rotate) {
        // The cross product over the product of the lengths is the sine of the step's angle. With
        // a = (10, 0) and b = (10, 10) it is 100 / 141.4 = 0.707, so v grows by 45 degrees. The
        // clamp keeps rounding from passing 1, where asin gives NaN.
        const double sine = std::clamp((a.x * b.y - a.y * b.x) / std::sqrt(norm2(a) * norm2(b)), -1.0, 1.0);
        const double angle = std::asin(sine) * 180 / M_PI;
        const double v = sheet->getPegbarValue(id, 0, row);
        // Only the first step stores the old value; later ones update the new value alone, so undo
        // returns to the state before the whole drag.
        if (!u->m_filled) u->m_oldValue = v, u->m_filled = true;
        u->m_newValue = v + angle;
        u->m_channel = 0;
        sheet->setPegbarValue(id, 0, row, v + angle);
      } else {
        // Distance from the pivot now over distance before: going from 10 to 12 gives 1.2, and
        // scales of 1 and 0.5 become 1.2 and 0.6, keeping their ratio. m_scaleFactor gathers the
        // steps for draw().
        const double s = std::sqrt(norm2(b) / norm2(a));
        m_scaleFactor *= s;
        const double sx = sheet->getPegbarValue(id, 4, row), sy = sheet->getPegbarValue(id, 5, row);
        if (!u->m_filled) u->m_oldValue = sx, u->m_oldValue2 = sy, u->m_filled = true;
        u->m_newValue = sx * s;
        u->m_newValue2 = sy * s;
        u->m_channel = 4;
        sheet->setPegbarValue(id, 4, row, sx * s);
        sheet->setPegbarValue(id, 5, row, sy * s);
      }
      m_changed = true;
    }
  } else if (m_dragMode == Center && !onPath) {
    const TPointD d = m_pos - m_lastPos;
    try {
      // Takes the step from the parent's space to the pegbar's own. Only the linear part is kept,
      // since a step is a difference and must not be shifted.
      const TAffine m = (app->getCurrentPlacement().inv() * app->getCurrentParentPlacement()).getLinear();
      const TPointD n = m * d;
      const TPointD c = sheet->getPegbarCenter(id);
      UndoSetPegbarParam *u = record();
      if (!u->m_filled) u->m_isCenter = true, u->m_oldValue = c.x, u->m_oldValue2 = c.y, u->m_filled = true;
      // Since the centre lies at -c, moving it by n means subtracting: c = (0, 0) and n = (3, 1)
      // give c = (-3, -1), drawn at (3, 1).
      u->m_newValue = c.x - n.x;
      u->m_newValue2 = c.y - n.y;
      sheet->setPegbarCenter(id, row, c - n);
    } catch (const TException &) {
      // A collapsed placement has no inverse: the centre stays.
    }
  } else if ((m_dragMode == Move || m_dragMode == Center) && onPath) {
    if (TStroke *path = sheet->getPegbarSpline(id)) {
      // Channel 6 holds the share of the path's length up to w: 50 of 200 gives 0.25. A path of no
      // length gives 0 rather than a division by zero.
      const double w = path->getW(m_pos);
      const double length = path->getLength(0, 1);
      const double f = length > 0 ? path->getLength(0, w) / length : 0;
      UndoSetPegbarParam *u = record();
      if (!u->m_filled) u->m_oldValue = sheet->getPegbarValue(id, 6, row), u->m_filled = true;
      u->m_newValue = f;
      u->m_channel = 6;
      sheet->setPegbarValue(id, 6, row, f);
      m_changed = true;
    }
  } else if (m_dragMode == Move) {
    TPointD d = m_pos - m_lastPos;
    if (cameraDrag && m_viewer) {
      // Both window positions go through the same refreshed view, and the difference is previous
      // minus current, so the camera moves opposite to the pointer.
      m_viewer->updateViewAffine();
      d = m_viewer->winToWorld(m_previousWinPos) - m_viewer->winToWorld(m_dragWinPos);
    }
    const double x = sheet->getPegbarValue(id, 1, row), y = sheet->getPegbarValue(id, 2, row);
    UndoSetPegbarParam *u = record();
    if (!u->m_filled) u->m_oldValue = x, u->m_oldValue2 = y, u->m_filled = true;
    u->m_newValue = x + d.x;
    u->m_newValue2 = y + d.y;
    u->m_channel = 1;
    sheet->setPegbarValue(id, 1, row, x + d.x);
    sheet->setPegbarValue(id, 2, row, y + d.y);
    m_changed = true;
  } else if (m_dragMode == Depth) {
    const TPoint w = e.getPos();
    const TPointD dw(double(w.x - m_depthWinPos.x), double(w.y - m_depthWinPos.y));
    const double dz = m_viewer ? m_viewer->windowDeltaToZ(dw) : 0;
    const double z = sheet->getPegbarValue(id, 3, row);
    UndoSetPegbarParam *u = record();
    if (!u->m_filled) u->m_oldValue = z, u->m_filled = true;
    u->m_newValue = z + dz;
    u->m_channel = 3;
    sheet->setPegbarValue(id, 3, row, z + dz);
    m_changed = true;
  }
  // These become the start of the next step. They advance even when this step changed nothing, so
  // a skipped movement is not made up later.
  m_lastPos = m_pos;
  m_previousWinPos = m_dragWinPos;
  m_depthWinPos = e.getPos();
  notifyStageChange();
}

void ArrowTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  m_dragging = false;
  bool recorded = false;
  if (m_undo) {
    // An unfilled record means that no channel or centre was written, as after a plain click;
    // deleting it leaves no empty undo step. A filled one now belongs to the manager.
    if (m_undo->m_filled) {
      recorded = true;
      TUndoManager::manager()->add(m_undo);
    } else {
      delete m_undo;
    }
    TUndoManager::manager()->endBlock();
  }
  m_undo = nullptr;
  m_scaleFactor = 1.0;
  if (m_changed) TObserverRegistry::instance()->notify(TKeyFrameChange());
  // A centre drag keys nothing but must still be saved.
  if (recorded) TObserverRegistry::instance()->setSceneModified(true);
  m_changed = false;
  notifyStageChange();
}

void ArrowTool::draw() {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  if (!app->isPegbarMode() || !sheet) return;
  const TPegbarId id = app->getCurrentPegbarId();
  const int row = app->getCurrentRow();
  const TPointD c = sheet->getPegbarCenter(id);
  const TPointD h0(-c.x, -c.y);
  // Under the pick matrix the GL pixel is the pick region's: keep the size
  // of the last paint.
  if (!m_picking) m_pixelSize = std::sqrt(tglGetPixelSize2());
  // Sizes below are pixels times px, so the handles look equally large at any zoom: at px = 0.5,
  // 10 * px is 5 units, still 10 pixels.
  const double px = m_pixelSize;
  auto colorOf = [&](int handle) { return m_hoverHandle == handle ? hoverColor : normalColor; };

  // Centre.
  tglColor(colorOf(Center));
  glPushName(Center);
  if (m_picking) {
    // The pick target is a filled disc wider than the circles drawn, so the thin outline is easy
    // to hit.
    tglDrawDisk(h0, 15 * px);
  } else {
    tglDrawCircle(h0, 10 * px);
    tglDrawCircle(h0, 8 * px);
  }
  glPopName();

  // Label.
  if (!m_picking) {
    tglColor(normalColor);
    glPushMatrix();
    glTranslated(h0.x + 10 * px, h0.y - 20 * px, 0);
    if (id.isColumn()) {
      glScaled(2 * px, 1.5 * px, 1);
      tglDrawText(TPointD(0, 0), std::to_string(id.getIndex() + 1));
    } else if (id.isCamera()) {
      static const double glyph[][2] = {{5, 0},   {16, 0},  {16, 3},  {16, 3}, {22, 0},  {22, 9},  {16, 6},
                                        {16, 9},  {14, 9},  {16, 11}, {16, 14}, {14, 16}, {11, 16}, {9, 14},
                                        {9, 11},  {11, 9},  {7, 9},   {7, 11}, {5, 13},  {2, 13},  {0, 11},
                                        {0, 8},   {2, 6},   {5, 6},   {5, 0}};
      glScaled(px, px, 1);
      glBegin(GL_LINE_STRIP);
      for (const auto &p : glyph) glVertex2d(p[0], p[1]);
      glEnd();
    }
    glPopMatrix();
  }

  // Rotation and scale handles, each joined to the centre.
  const TPointD rotation = h0 + TPointD(30 * px, 30 * px);
  tglColor(colorOf(Rotate));
  glPushName(Rotate);
  tglDrawDisk(rotation, 5 * px);
  glPopName();
  tglColor(normalColor);
  tglDrawSegment(h0, rotation);

  // The square moves with a scale drag: at a factor of 1.2 it stands 36 pixels from the centre on
  // both axes instead of 30.
  const TPointD scale = h0 + TPointD(-30 * px * m_scaleFactor, -30 * px * m_scaleFactor);
  tglColor(colorOf(Scale));
  glPushName(Scale);
  tglDrawRect(TRectD(scale.x - 3 * px, scale.y - 3 * px, scale.x + 3 * px, scale.y + 3 * px));
  glPopName();
  tglColor(normalColor);
  tglDrawSegment(h0, scale);

  // Depth: a double arrow in the x-z plane, below the stage.
  TAffine inverse;
  // A collapsed placement has no inverse, so the depth arrow is left out. Nothing was pushed for
  // it yet, so the GL stacks stay balanced.
  try {
    inverse = sheet->getPlacement(id, row).inv();
  } catch (const TException &) {
    return;
  }
  tglColor(colorOf(Depth));
  glPushMatrix();
  // Stored column by column, as GL reads it. It undoes the pegbar's placement in x and y and
  // leaves z alone.
  const GLdouble m[16] = {inverse.a11, inverse.a21, 0, 0, inverse.a12, inverse.a22, 0, 0,
                          0,           0,           1, 0, inverse.a13, inverse.a23, 0, 1};
  glMultMatrixd(m);
  glTranslated(0, -500, 0);
  const double a = 50;
  glPushName(Depth);
  if (m_picking) {
    glBegin(GL_POLYGON);
    glVertex3d(2 * a, 0, 4 * a);
    glVertex3d(-2 * a, 0, 4 * a);
    glVertex3d(-2 * a, 0, -4 * a);
    glVertex3d(2 * a, 0, -4 * a);
    glEnd();
  } else {
    // The same half arrow is drawn towards +z and -z: the shaft starts at 12.5, the head widens at
    // 100 and the tip is at 200.
    for (double side : {1.0, -1.0}) {
      glBegin(GL_LINE_STRIP);
      glVertex3d(a, 0, side * a / 4);
      glVertex3d(a, 0, side * 2 * a);
      glVertex3d(2 * a, 0, side * 2 * a);
      glVertex3d(0, 0, side * 4 * a);
      glVertex3d(-2 * a, 0, side * 2 * a);
      glVertex3d(-a, 0, side * 2 * a);
      glVertex3d(-a, 0, side * a / 4);
      glEnd();
    }
  }
  glPopName();
  glPopMatrix();
}
