/*
 * Fills at the clicked point in one of two ways. On a colormapped image the position becomes a
 * pixel, and the paint spreads from there as the tones allow. On a vector image the regions are
 * brought up to date first, then the image fills the one at the point, and an undo record keeps
 * that point with the old and new styles. Both fills report whether they did anything, and a false
 * answer ends the click before the redraw and the commit.
 */
#include "filltool.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "editposition.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "toolutils.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvembaimage.h"

// --- FillMath

TPoint FillMath::pixelAt(const TPointD &p, int lx, int ly, double rx, double ry) {
  // Position 0 is the raster's centre and 100 units span rx pixels: with lx = 200 and rx = 200,
  // p.x = 10 gives 20 + 100 = 120. The result can lie outside the raster, which rasterFill
  // refuses.
  return TPoint(int(std::lround(p.x * rx * 0.01)) + lx / 2, int(std::lround(p.y * ry * 0.01)) + ly / 2);
}

bool FillMath::rasterFill(const TRasterCM16P &raster, const TPoint &start, int c) {
  if (!raster) return false;
  const int lx = raster->getLx(), ly = raster->getLy();
  if (start.x < 0 || start.y < 0 || start.x >= lx || start.y >= ly) return false;
  TPixelCM16 &first = raster->pixels(start.y)[start.x];
  // A start that already has paint c is refused, since the spread takes c as its mark for a
  // visited pixel.
  if (first.getTone() < 14 || first.getPaint() == c) return false;
  // A pixel qualifies from a neighbour p when its tone is at most p's tone
  // and its paint is not c; that depends on p's tone only, so each pixel is
  // marked (painted) when pushed and never looked at again.
  first.setPaint(c);
  std::vector<std::uint32_t> stack{std::uint32_t(start.y) * std::uint32_t(lx) + std::uint32_t(start.x)};
  while (!stack.empty()) {
    std::uint32_t index = stack.back();
    stack.pop_back();
    int x = int(index % std::uint32_t(lx)), y = int(index / std::uint32_t(lx));
    // Along a path the tone may fall or stay but not rise: from 15 the fill passes 9 and 4 and
    // stops before a following 9.
    int limit = raster->pixels(y)[x].getTone();
    for (int dy = -1; dy <= 1; ++dy) {
      int ny = y + dy;
      if (ny < 0 || ny >= ly) continue;
      TPixelCM16 *row = raster->pixels(ny);
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx;
        if ((!dx && !dy) || nx < 0 || nx >= lx) continue;
        TPixelCM16 &pix = row[nx];
        if (pix.getTone() > limit || pix.getPaint() == c) continue;
        pix.setPaint(c);
        stack.push_back(std::uint32_t(ny) * std::uint32_t(lx) + std::uint32_t(nx));
      }
    }
  }
  return true;
}

// --- UndoFiller

namespace {

class UndoFiller final : public TUndo {
public:
  UndoFiller(int oldStyle, int newStyle, const TPointD &point)
      : m_oldStyle(oldStyle), m_newStyle(newStyle), m_point(point) {
    TApplication::instance()->getEditPosition(m_position);
  }
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override { put(m_oldStyle); }
  void redo() const override { put(m_newStyle); }

private:
  // Undo and redo are both a new fill at the recorded point, so they act on the region that holds
  // the point at that time.
  void put(int style) const {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    if (!image) return;
    image->fill(m_point, style);
    ToolUtils::commitEditAndShow();
  }

  EditPosition m_position;
  int m_oldStyle, m_newStyle;
  TPointD m_point;
};

FillTool g_fillTool;

}  // namespace

// --- FillTool

FillTool::FillTool() : TTool("T_Fill") { bind(-1); }

FillTool::~FillTool() = default;

void FillTool::onActivate() {
  TApplication::instance()->leavePegbarModes();
  if (TVectorImageP image = TVectorImageP(getCurrentImage())) image->findRegions(false);
}

void FillTool::onEnter() { TApplication::instance()->leavePegbarModes(); }

void FillTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  TApplication *app = TApplication::instance();
  int styleIndex = app->getCurrentStyleIndex();
  TColorStyle *style = app->getCurrentStyle();
  if (!style || !style->isRegionStyle()) return;
  TImageP image = getCurrentImage();
  if (!image) return;
  if (image->getType() == TImage::COLORMAPPED) {
    auto *raster = static_cast<TVembaImage *>(image.getPointer());
    TRasterCM16P pixels = raster->getRaster();
    if (!pixels) return;
    double rx, ry;
    raster->getDpi(rx, ry);
    // Without a usable resolution, 100 makes one unit one pixel.
    if (rx <= 0) rx = 100;
    if (ry <= 0) ry = 100;
    TPoint start = FillMath::pixelAt(pos, pixels->getLx(), pixels->getLy(), rx, ry);
    // The paint takes the low four bits of the style index, so 18 paints as 2.
    if (!FillMath::rasterFill(pixels, start, styleIndex & 15)) return;
    raster->updateRas32();
    notifyStageChange();
    ToolUtils::commitEdit();
    return;
  }
  TVectorImageP vi = TVectorImageP(image);
  if (!vi) return;
  // Also a drawing made current after the activation has its regions.
  vi->findRegions(false);
  // Read before the fill replaces it, as undo needs the old style.
  int oldStyle = vi->getRegionStyle(pos);
  if (!vi->fill(pos, styleIndex)) return;
  TUndoManager::manager()->add(new UndoFiller(oldStyle, styleIndex, pos));
  notifyStageChange();
  ToolUtils::commitEdit();
}
