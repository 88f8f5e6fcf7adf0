/*
 * Draws the guides and ticks of one axis and turns mouse drags into guide edits. Positions pass
 * between pixels and world units through ViewGrid, with the viewer's current pan and zoom, so
 * drawing and picking share one scale. A press, drag or release goes to m_drag together with the
 * scene's guide list, and its answer goes to changed, which marks the scene and repaints.
 */
#include "ruler.h"

#include "qkconsts.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tstringtable.h"
#include "tviewer.h"
#include "viewgrid.h"

Ruler::Ruler(TWidget *parent, TViewer *viewer, bool isYRuler)
    : TWidget(parent, "unnamed"), m_viewer(viewer), m_isYRuler(isYRuler) {
  setBackgroundColor(TWidget::White);
}

// Returns the scene's own list, not a copy, so what m_drag does to it edits the scene. It is
// looked up on every call and so follows a change of scene.
std::vector<double> &Ruler::getGuides() const {
  SceneProperties *p = TApplication::instance()->getScene().getProperties();
  return m_isYRuler ? p->getVGuides() : p->getHGuides();
}

double Ruler::toWorld(const TPoint &p) const {
  const TViewState &s = m_viewer->getViewState();
  return m_isYRuler ? ViewGrid::rulerToWorld(p.y, getLy(), s.pan.y, s.zoom)
                    : ViewGrid::rulerToWorld(p.x, getLx(), s.pan.x, s.zoom);
}

void Ruler::draw() {
  const int w = getLx(), h = getLy();
  const TViewState &s = m_viewer->getViewState();
  const int length = m_isYRuler ? h : w;
  const double pan = m_isYRuler ? s.pan.y : s.pan.x;
  if (m_isYRuler) {
    setColor(QkConsts::VembaBgColor);
    drawLine(TPoint(w - 1, 0), TPoint(w - 1, h - 1));
  } else {
    setColor(QkConsts::Gray210);
    drawLine(TPoint(0, 0), TPoint(w - 1, 0));
  }
  const std::vector<double> &guides = getGuides();
  const int count = int(guides.size());
  for (int i = 0; i < count; ++i) {
    // A guide being dragged is the last in the list. With three guides and the drag in its
    // removing state, index 2 is skipped and index 1 turns cyan.
    const bool moving = m_drag.isDragging() && i == count - 1;
    if (moving && m_drag.isRemoving()) continue;
    // The last guide drawn while dragging shows cyan.
    const bool last = m_drag.isDragging() && (i == count - 1 || (m_drag.isRemoving() && i == count - 2));
    setColor(last ? QkConsts::Cyan : QkConsts::Blue);
    const int p = ViewGrid::worldToRuler(guides[i], length, pan, s.zoom);
    // The bar is three pixels wide, so a guide just off the end can still show: at p = -1 it
    // covers -2 to 0.
    if (p < -2 || p > length + 1) continue;
    if (m_isYRuler)
      fillRect(0, p - 1, w - 1, p + 1);
    else
      fillRect(p - 1, 0, p + 1, h - 1);
  }
  // Ticks come after the guides and so stay visible on top of them.
  for (const ViewGrid::RulerTick &t : ViewGrid::rulerTicks(length, pan, s.zoom)) {
    using K = ViewGrid::TickKind;
    if (t.kind == K::Origin) {
      setColor(TWidget::Black);
      if (m_isYRuler)
        drawLine(TPoint(1, t.position), TPoint(w - 2, t.position));
      else
        drawLine(TPoint(t.position, 1), TPoint(t.position, h - 1));
      continue;
    }
    setColor(QkConsts::Gray150);
    // On a left ruler 10 wide, a Ten tick runs from x 3 to x 8, leaving column 9 to the edge line.
    const int size = t.kind == K::Ten ? 6 : t.kind == K::Five ? 4 : 2;
    if (m_isYRuler)
      drawLine(TPoint(w - 1 - size, t.position), TPoint(w - 2, t.position));
    else
      drawLine(TPoint(t.position, 1), TPoint(t.position, size));
  }
}

void Ruler::configureNotify(const TDimension &) { invalidate(); }

// Repaints even when no guide was modified, because the drag state alone changes the colours.
void Ruler::changed(bool modified) {
  if (modified) TObserverRegistry::instance()->setSceneModified(true);
  invalidate();
  m_viewer->invalidate();
}

void Ruler::leftButtonDown(const TMouseEvent &event) {
  changed(m_drag.press(getGuides(), toWorld(event.m_pos)));
}

void Ruler::leftButtonDrag(const TMouseEvent &event) {
  if (!m_drag.isDragging()) return;
  // Only the outer edge counts, left of the left ruler or above the top one; moving into the view
  // is not outside.
  const bool outside = m_isYRuler ? event.m_pos.x < 0 : event.m_pos.y >= getLy();
  changed(m_drag.drag(getGuides(), toWorld(event.m_pos), outside));
}

void Ruler::leftButtonUp(const TMouseEvent &) {
  if (!m_drag.isDragging()) return;
  changed(m_drag.release(getGuides()));
}

std::string Ruler::getContextHelpReference(const TPoint &pos) {
  // The left ruler answers with the H names although its guides come from getVGuides.
  const bool onGuide = ViewGrid::pickGuide(getGuides(), toWorld(pos)) >= 0;
  if (m_isYRuler) return onGuide ? "W_HGuide" : "W_HRuler";
  return onGuide ? "W_VGuide" : "W_VRuler";
}

std::wstring Ruler::getTooltipString(const TPoint &pos) {
  // The help reference doubles as the key of the tooltip text.
  return TStringTable::translate(getContextHelpReference(pos));
}
