#pragma once
// The fill, "T_Fill": a click gives the region under it the current style
// (vector drawings, with undo), or floods the paper around it with the
// style's colour index (colour-mapped rasters, no undo).
#include "tgeometry.h"
#include "traster.h"
#include "ttool.h"

class TVembaImage;

namespace FillMath {
// The raster pixel under a world point for a raster of lx x ly pixels at
// rx, ry dots per 100 units.
TPoint pixelAt(const TPointD &p, int lx, int ly, double rx, double ry);
// Gives paint index c to the pixels reachable from `start` through
// 8-connected paths whose tone never rises, stopping at pixels already of
// paint c. Starts only on paper (tone 14 or 15) of another paint inside the
// raster. Each pixel is pushed at most once, so the work list never holds
// more entries than the pixels it fills. False when nothing was filled.
bool rasterFill(const TRasterCM16P &raster, const TPoint &start, int c);
}  // namespace FillMath

class FillTool final : public TTool {
public:
  FillTool();
  ~FillTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onEnter() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 10; }
};
