/*
 * Fills regions by rectangle: the press anchors m_rect, the drag moves its far corner, and the
 * release orders the corners, saves the region styles and fills. The undo object is built before
 * the fill, because it holds the earlier styles, and reaches the undo manager when selectFill
 * reports success.
 */
#include "selectfillertool.h"

#include <memory>
#include <utility>

#include "editposition.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "toolutils.h"
#include "tundo.h"
#include "tvectorimage.h"

namespace {

// Undo writes the saved styles back, while redo runs the fill again from the rectangle and style
// index. Both look the image up by its edit position and do nothing when it is gone.
class UndoSelectFillerTool final : public TUndo {
public:
  // Takes ownership of styles. The edit position is read here, so construct it while the edited
  // drawing is current.
  UndoSelectFillerTool(ToolUtils::RegionStyles *styles, const TRectD &rect, int style)
      : m_styles(styles), m_rect(rect), m_style(style) {
    TApplication::instance()->getEditPosition(m_position);
  }
  int getSize() const override {
    return int(sizeof(*this) + m_styles->capacity() * sizeof(ToolUtils::RegionStyle));
  }
  void undo() const override {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    if (!image) return;
    ToolUtils::restoreRegionStyles(image, *m_styles);
    ToolUtils::commitEditAndShow();
  }
  void redo() const override {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    if (!image) return;
    image->selectFill(m_rect, m_style);
    ToolUtils::commitEditAndShow();
  }

private:
  EditPosition m_position;
  std::unique_ptr<ToolUtils::RegionStyles> m_styles;
  TRectD m_rect;
  int m_style;
};

SelectFillerTool g_selectFillerTool;

}  // namespace

SelectFillerTool::SelectFillerTool() : TTool("T_SelectFiller") { bind(-1); }

SelectFillerTool::~SelectFillerTool() = default;

void SelectFillerTool::onActivate() {
  TApplication::instance()->leavePegbarModes();
  if (TVectorImageP image = TVectorImageP(getCurrentImage())) image->findRegions(false);
}

void SelectFillerTool::onEnter() { TApplication::instance()->leavePegbarModes(); }

void SelectFillerTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  m_active = bool(TVectorImageP(getCurrentImage()));
  // A click without a drag still has this rectangle of one unit to fill.
  if (m_active) m_rect = TRectD(pos.x, pos.y, pos.x + 1, pos.y + 1);
}

void SelectFillerTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  // The corner may pass the anchor, leaving x1 below x0 until the release.
  m_rect.x1 = pos.x;
  m_rect.y1 = pos.y;
  notifyStageChange();
}

void SelectFillerTool::draw() {
  if (m_active) ToolUtils::drawStippledRect(m_rect, TPixelRGBM32::Black, 0x3F33);
}

void SelectFillerTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  m_active = false;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  TApplication *app = TApplication::instance();
  int styleIndex = app->getCurrentStyleIndex();
  TColorStyle *style = app->getCurrentStyle();
  if (!style || !style->isRegionStyle()) return;
  TRectD rect = m_rect;
  // A press at x = 10 dragged to x = 4 gives 10..4, which becomes 4..10.
  if (rect.x0 > rect.x1) std::swap(rect.x0, rect.x1);
  if (rect.y0 > rect.y1) std::swap(rect.y0, rect.y1);
  // The regions are computed first, or a drawing whose regions were never
  // computed would be saved empty and filled by selectFill.
  image->findRegions(false);
  auto *styles = new ToolUtils::RegionStyles;
  ToolUtils::saveRegionStylesInRect(image, styles, rect);
  auto *undo = new UndoSelectFillerTool(styles, rect, styleIndex);
  // When nothing was filled, deleting the undo also frees the saved styles it owns.
  if (image->selectFill(rect, styleIndex))
    TUndoManager::manager()->add(undo);
  else
    delete undo;
  notifyStageChange();
  ToolUtils::commitEdit();
}
