/*
 * Draws shapes with the mouse and adds each finished one to the current image as a single stroke.
 * The tool forwards events to the current shape, which checks the style, obtains an image,
 * previews the gesture and ends in the shared commit step. Drag shapes commit at the release,
 * while the polyline commits from a callback inside its gesture object. Frames created on the way
 * are listed in m_created until the commit takes them over or dropCreated removes them, so each
 * way out of a gesture has to settle that list.
 */
#include "primitivetool.h"

#include <GL/gl.h>

#include <cmath>

#include "tapplication.h"
#include "tcolorstyle.h"
#include "tgl.h"
#include "tmouseevent.h"
#include "editfills.h"
#include "toolutils.h"
#include "tscenemodel.h"
#include "tstringtable.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

using namespace PrimitiveGeometry;

namespace {

TColorStyle *currentStyle() {
  TApplication *app = TApplication::instance();
  TVectorPalette *palette = app->getScene().getPalette();
  return palette ? palette->getStyle(app->getCurrentStyleIndex()) : nullptr;
}

void glColor(const TPixelRGBM32 &c) { glColor4ub(c.r, c.g, c.b, c.m); }

}  // namespace

// --- shared steps

void Primitive::checkStyle(bool atPress) {
  // Spline mode returns before the style is looked at, which is why a press there is accepted with
  // any style or none.
  if (TApplication::instance()->isSplineMode()) {
    m_color = TPixelRGBM32::Red;
    return;
  }
  TColorStyle *style = currentStyle();
  if (style) {
    m_color = style->getAverageColor();
    // The preview is drawn opaque even when the style's average colour is not. Without a style the
    // previous colour stays.
    m_color.m = 255;
  }
  // Only a press can be refused here. Hovering calls this with atPress false to refresh the colour
  // and must not end a polyline in progress.
  if (atPress && !(style && style->isStrokeStyle())) m_active = false;
}

bool Primitive::takeImage() {
  ToolUtils::CreationRecorder recorder;
  if (!TVectorImageP(TTool::getOrCreateCurrentImage())) m_active = false;
  const std::vector<ToolUtils::CreatedFrame> created = recorder.created();
  // Appended rather than assigned, because a polyline comes here at each accepted press and its
  // undo record needs the frames of them all.
  m_created.insert(m_created.end(), created.begin(), created.end());
  return m_active;
}

void Primitive::dropCreated() {
  std::vector<ToolUtils::CreatedFrame> created;
  // The list is emptied before the removal, so a second call finds nothing left to remove.
  created.swap(m_created);
  ToolUtils::removeCreatedFrames(created);
}

void Primitive::commit(const std::vector<TThickPoint> &points, bool closed, bool showSketch) {
  TVectorImageP image = TTool::getCurrentImage();
  // No shape: nothing of the gesture stays.
  if (!image || points.empty()) return dropCreated();
  std::vector<ToolUtils::CreatedFrame> created;
  // From here the frames belong to the finished stroke. Emptying m_created keeps a later
  // dropCreated, for example at deactivation, from treating them as left over by an unfinished
  // gesture.
  created.swap(m_created);
  auto stroke = std::make_unique<TStroke>(points);
  if (closed) stroke->setSelfLoop(true);
  TApplication *app = TApplication::instance();
  if (app->isSplineMode()) {
    auto *undo = new ToolUtils::UndoPath();
    // Lists the indices of all the strokes present, so that the new path ends up as the only
    // stroke in the image.
    std::vector<int> all(image->getStrokeCount());
    for (int i = 0; i < int(all.size()); ++i) all[i] = i;
    image->removeStrokes(all, true, true);
    stroke->setStyle(3);
    image->addStroke(stroke.release(), true);
    TUndoManager::manager()->add(undo);
  } else {
    TColorStyle *style = currentStyle();
    // Checked again because the current style may have changed since the press. If it draws no
    // strokes now, the new stroke keeps the style it was constructed with.
    if (style && style->isStrokeStyle()) stroke->setStyle(app->getCurrentStyleIndex());
    if (showSketch && stroke->isSketch()) m_tool->showSketches();
    ToolUtils::EditFills fills(image);
    // The unique_ptr gives up the stroke here, and the raw pointer is kept because both the image
    // and the undo record need it.
    TStroke *added = stroke.release();
    image->addStroke(added, true);
    TUndoManager::manager()->add(new ToolUtils::UndoPencil(added, std::move(fills), std::move(created)));
  }
  ToolUtils::commitEdit();
}

// --- press, drag and release

void DragPrimitive::leftButtonDown(const TPointD &p, const TMouseEvent &) {
  m_active = true;
  // Forgets the records of an earlier gesture without touching its frames, so this shape's undo
  // covers only its own.
  m_created.clear();
  checkStyle(true);
  if (!m_active || !takeImage()) return;
  start(p);
}

void DragPrimitive::leftButtonDrag(const TPointD &p, const TMouseEvent &e) {
  if (m_active) drag(p, e);
}

void DragPrimitive::leftButtonUp(const TPointD &, const TMouseEvent &) {
  if (!m_active) return;
  m_active = false;
  // The release position is not used: the shape is the one left by the last drag event. Empty
  // points, as from a flat box, make commit drop the created frames.
  commit(points(), true, true);
}

void DragPrimitive::mouseMove(const TPointD &, const TMouseEvent &) { notifyStageChange(); }

void BoxPrimitive::start(const TPointD &p) {
  m_start = p;
  // A click without a drag still has a box one unit wide and high: a press at (2, 3) gives corners
  // (2, 3) and (3, 4).
  m_box = {p.x, p.y, p.x + 1, p.y + 1};
}

void BoxPrimitive::drag(const TPointD &p, const TMouseEvent &e) {
  m_box = dragBox(m_start, p, e.isShiftPressed(), e.isAltPressed());
}

// --- rectangle

std::vector<TThickPoint> RectanglePrimitive::points() const { return rectanglePoints(m_box, thickness()); }

void RectanglePrimitive::draw() {
  glColor(m_color);
  if (m_active) tglDrawRect(TRectD(m_box.x0, m_box.y0, m_box.x1, m_box.y1));
}

// --- circle

void CirclePrimitive::start(const TPointD &p) { m_centre = p; }

void CirclePrimitive::drag(const TPointD &p, const TMouseEvent &) { m_radius = tdistance(p, m_centre); }

std::vector<TThickPoint> CirclePrimitive::points() const { return circlePoints(m_centre, m_radius, thickness()); }

void CirclePrimitive::draw() {
  glColor(m_color);
  if (m_active) tglDrawCircle(m_centre, m_radius);
}

// --- ellipse

std::vector<TThickPoint> EllipsePrimitive::points() const { return ellipsePoints(m_box, thickness()); }

void EllipsePrimitive::draw() {
  glColor(m_color);
  if (!m_active) return;
  TPointD c(0.5 * (m_box.x0 + m_box.x1), 0.5 * (m_box.y0 + m_box.y1));
  glPushMatrix();
  glTranslated(c.x, c.y, 0);
  // A circle of radius 0.5 scaled by the full width and height fills the box: corners (0, 0) and
  // (4, 2) give semi-axes 2 and 1. The sides may be negative after a drag to the left or down,
  // which only mirrors the circle. The matrix is restored before the rectangle, whose corners are
  // in world units.
  glScaled(m_box.x1 - m_box.x0, m_box.y1 - m_box.y0, 1);
  tglDrawCircle(TPointD(0, 0), 0.5);
  glPopMatrix();
  ToolUtils::drawStippledRect(TRectD(m_box.x0, m_box.y0, m_box.x1, m_box.y1), m_color, 0x5555);
}

// --- polyline

MultiLinePrimitive::MultiLinePrimitive(PrimitiveTool *tool, TDoubleProperty *thickness)
    : Primitive(tool, thickness),
      m_gesture([this](const std::vector<TPointD> &v, bool closed) { return endLine(v, closed); }) {}

void MultiLinePrimitive::onActivate() {
  m_active = false;
  m_gesture.activate();
}

void MultiLinePrimitive::leftButtonDown(const TPointD &p, const TMouseEvent &e) {
  // The first vertex starts a gesture: what an earlier one made is its own.
  if (!m_gesture.isActive()) m_created.clear();
  m_active = true;
  checkStyle(true);
  // Must come before the press is passed on: that press may end the line and commit at once, and
  // the undo record takes the frames listed by then.
  if (m_active) takeImage();
  m_gesture.press(p, e.isShiftPressed(), m_active, m_pixelSize2);
  // Copied back because the press may have ended the line, or refused to start one.
  m_active = m_gesture.isActive();
}

void MultiLinePrimitive::rightButtonDown(const TPointD &, const TMouseEvent &) {
  m_gesture.rightPress();
  m_active = m_gesture.isActive();
}

void MultiLinePrimitive::mouseMove(const TPointD &p, const TMouseEvent &e) {
  // The pixel size comes from the last draw. Before the first draw it is 0, and no point then
  // counts as near a vertex.
  m_gesture.move(p, e.isShiftPressed(), m_pixelSize2);
  notifyStageChange();
}

// No drawing left: the vertices stay for a later end, the drawings made for
// them go.
bool MultiLinePrimitive::endLine(const std::vector<TPointD> &vertices, bool closed) {
  if (!TVectorImageP(TTool::getCurrentImage())) {
    dropCreated();
    return false;
  }
  // The thickness is read once, at the end, so a change made between clicks applies to the whole
  // line.
  commit(polylinePoints(vertices, thickness()), closed, false);
  return true;
}

void MultiLinePrimitive::draw() {
  // Read before the early return, so that the first press already has a current pixel size.
  m_pixelSize2 = tglGetPixelSize2();
  glColor(m_color);
  const std::vector<TPointD> &v = m_gesture.getVertices();
  if (!m_gesture.isActive() || v.empty()) return;
  glBegin(GL_LINE_STRIP);
  for (const TPointD &p : v) glVertex2d(p.x, p.y);
  glVertex2d(m_gesture.getCurrentPoint().x, m_gesture.getCurrentPoint().y);
  glEnd();
  TPixelRGBM32 c = m_color;
  // Shifts red and blue to mark that a click would close the line: black becomes (127, 0, 127),
  // and a red of 200 becomes 72.
  if (m_gesture.isClosing())
    c = TPixelRGBM32((c.r + 127) % 255, c.g, (c.b + 127) % 255, c.m);
  glColor(c);
  // The radius is five screen pixels, the same reach as the gesture's closing test, so the circle
  // shows where a click closes the line.
  tglDrawCircle(v.front(), 5 * std::sqrt(m_pixelSize2));
}

// --- the tool

PrimitiveTool::PrimitiveTool(const std::string &id)
    : TTool(id), m_thickness("W_ToolOptions_ShapeThickness", 0.0, 30.0, 1.0),
      m_shapeType("W_ToolOptions_ShapeType") {
  m_group.bind(m_thickness);
  m_group.bind(m_shapeType);
  bind(-1);
}

PrimitiveTool::~PrimitiveTool() = default;

void PrimitiveTool::addPrimitive(Primitive *primitive) {
  std::wstring name = TStringTable::translate(primitive->getName());
  // Takes ownership either way. A second shape with the same translated name is deleted at once,
  // so the caller must not use its pointer afterwards.
  if (!m_primitives.count(name)) m_primitives[name].reset(primitive);
  else delete primitive;
  m_shapeType.addValue(name);
}

void PrimitiveTool::onActivate() {
  // The shapes are built once, at the first activation. Until then m_current can be null, hence
  // the checks in the event handlers.
  if (!m_built) {
    auto *rectangle = new RectanglePrimitive(this, &m_thickness);
    addPrimitive(rectangle);
    addPrimitive(new CirclePrimitive(this, &m_thickness));
    addPrimitive(new EllipsePrimitive(this, &m_thickness));
    addPrimitive(new MultiLinePrimitive(this, &m_thickness));
    m_current = rectangle;
    m_currentName = TStringTable::translate(rectangle->getName());
    m_built = true;
  }
  TApplication::instance()->leavePegbarMode();
  m_current->onActivate();
}

bool PrimitiveTool::onPropertyChanged(std::string) {
  std::wstring value = m_shapeType.getValue();
  if (value == m_currentName) return false;
  m_currentName = value;
  auto it = m_primitives.find(value);
  // An unknown name leaves the current shape in place.
  if (it == m_primitives.end()) return false;
  // An unfinished polyline keeps its vertices, not the drawings made for
  // them: a press after it is chosen again makes what it needs.
  if (m_current) m_current->dropCreated();
  // The new shape's onActivate is not called, since for a polyline that would discard the vertices
  // it kept.
  m_current = it->second.get();
  return false;
}

void PrimitiveTool::forward(void (Primitive::*handler)(const TPointD &, const TMouseEvent &), const TPointD &p,
                            const TMouseEvent &e) {
  if (!m_current) return;
  (m_current->*handler)(p, e);
  // Repaints after each button event. Mouse moves do not pass through here because the shapes ask
  // for that repaint themselves.
  notifyStageChange();
}

void PrimitiveTool::leftButtonDown(const TPointD &p, const TMouseEvent &e) { forward(&Primitive::leftButtonDown, p, e); }

void PrimitiveTool::leftButtonDrag(const TPointD &p, const TMouseEvent &e) { forward(&Primitive::leftButtonDrag, p, e); }

void PrimitiveTool::leftButtonUp(const TPointD &p, const TMouseEvent &e) { forward(&Primitive::leftButtonUp, p, e); }

void PrimitiveTool::rightButtonDown(const TPointD &p, const TMouseEvent &e) {
  forward(&Primitive::rightButtonDown, p, e);
}

void PrimitiveTool::mouseMove(const TPointD &p, const TMouseEvent &e) {
  if (m_current) m_current->mouseMove(p, e);
}

void PrimitiveTool::onDeactivate() {
  // A gesture left unfinished makes no drawing.
  for (auto &entry : m_primitives) entry.second->dropCreated();
  if (m_current) m_current->onDeactivate();
}

void PrimitiveTool::onEnter() {
  if (m_current) m_current->onEnter();
}

void PrimitiveTool::draw() {
  if (m_current) m_current->draw();
}

namespace {

// The look-alikes are the same tool under other names.
PrimitiveTool g_primitiveTool("T_Primitive");
// Each object has its own shapes, thickness and shape choice, and its first activation selects the
// rectangle whatever its name.
PrimitiveTool g_squareTool("T_Square");
PrimitiveTool g_ellipseTool("T_Ellipse");
PrimitiveTool g_polylineTool("T_Polyline");

}  // namespace
