/*
 * Makes the style under the pointer current while the button is held. A press stores the current
 * style as both the starting and the picked one, drags pick again, and the release records an undo
 * step only if the two differ. The pixel size read at the last draw sets how near a stroke must
 * be.
 */
#include "pickstyletool.h"

#include "tapplication.h"
#include "tgl.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"

namespace {

class UndoPickStyle final : public TUndo {
public:
  UndoPickStyle(int previous, int picked) : m_previous(previous), m_picked(picked) {}
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override { TApplication::instance()->setCurrentStyleIndex(m_previous); }
  void redo() const override { TApplication::instance()->setCurrentStyleIndex(m_picked); }

private:
  int m_previous, m_picked;
};

PickStyleTool g_pickStyleTool;

}  // namespace

PickStyleTool::PickStyleTool() : TTool("T_PickStyle") { bind(-1); }

PickStyleTool::~PickStyleTool() = default;

void PickStyleTool::onActivate() { TApplication::instance()->leavePegbarModes(); }

void PickStyleTool::draw() { m_pixelSize2 = tglGetPixelSize2(); }

void PickStyleTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  m_previous = m_picked = TApplication::instance()->getCurrentStyleIndex();
  pick(pos);
}

void PickStyleTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) { pick(pos); }

void PickStyleTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  if (m_picked != m_previous) TUndoManager::manager()->add(new UndoPickStyle(m_previous, m_picked));
}

void PickStyleTool::pick(const TPointD &pos) {
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  int style = image->getRegionStyle(pos);
  // Over a region with a style the limit is 0, so a stroke wins only when the point lies within
  // its thickness. Elsewhere the reach is wider: with m_pixelSize2 1 and t 3, distance2 must be
  // under 109.
  double limit = style ? 0 : 100 * m_pixelSize2;
  double w, distance2;
  int index;
  if (image->getNearestStroke(pos, w, index, distance2, !areSketchesVisible())) {
    TStroke *stroke = image->getStroke(index);
    double t = stroke->getThickPoint(w).thick;
    if (distance2 - t * t < limit) style = stroke->getStyle();
  }
  // Style 0 counts as no hit and leaves the last pick in place.
  if (style && style != m_picked) {
    m_picked = style;
    TApplication::instance()->setCurrentStyleIndex(style);
  }
}
