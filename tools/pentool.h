#pragma once
// The pen, "T_Pen": one left-button drag becomes one vector stroke of the
// current style, its width following the pen's pressure, added with undo.
// The same gesture paints a colour-mapped raster, and draws the motion path
// in spline mode. Feedback is a ribbon drawn into the viewer's front buffer
// during the drag, and drawn again in every paint until the release.
#include <string>
#include <vector>

#include "brushpresets.h"
#include "tgeometry.h"
#include "tpixel.h"
#include "tproperty.h"
#include "traster.h"
#include "tthickpoint.h"
#include "ttool.h"

class TStroke;
class TVembaImage;
class TVectorPalette;

namespace PenMath {
// min + p^3 (max - min) with p = pressure / 255; 0 when max < 1e-4.
double thickness(int pressure, double minThickness, double maxThickness);
// Cuts the blob a pressure jump leaves where the pen lands and lifts
// (lists of 10 points or more only).
void trim(std::vector<TThickPoint> &points);
// The fitting error for a pixel size.
double fitError(double pixelSize, bool splineMode, double accuracy);
// The raster pixel rectangle of a world box on a raster of lx x ly pixels
// at rx, ry dots per 100 units, clipped to the raster (empty when outside).
TRect rasterRect(const TRectD &box, int lx, int ly, double rx, double ry);
// The pen's ink over the pixels of `rect`: coverage(i, j)'s matte lies over
// raster pixel (rect.x0 + i, rect.y0 + j). Covered pixels get their tone
// darkened and the ink index 0; the paint index stays, and pixels the
// stroke does not cover keep every bit.
void applyCoverage(const TRasterCM16P &raster, const TRect &rect, const TRaster32P &coverage);
// Rasterises the stroke into the image (with the palette's colours, only
// their coverage counts) and refreshes its preview; false when the stroke
// misses the raster.
bool paintStroke(TVembaImage *image, const TStroke *stroke, TVectorPalette *palette);
}  // namespace PenMath

class PenTool final : public TTool {
public:
  PenTool();
  ~PenTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onEnter() override;
  void draw() override;
  TPropertyGroup *getProperties(int targetType) override;
  bool onPropertyChanged(std::string propertyName) override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 6; }

  // For tests: the points of the drag under way and the squared pixel size.
  const std::vector<TThickPoint> &getPoints() const { return m_points; }
  void setPixelSize2(double pixelSize2) { m_pixelSize2 = pixelSize2; }
  // Forgets the presets so the file is read again (tests).
  void resetPresets();

private:
  struct Ribbon {
    int drawn = 0;
    TPointD left, right;
  };
  double pointThickness(int pressure) const;
  void drawRibbon(Ribbon &ribbon) const;
  void drawWholeRibbon() const;
  void frontDraw(bool makeCurrent);
  void resetStroke();
  void loadPresets();

  TRangeProperty<double> m_minThickness, m_maxThickness, m_accuracy;
  TEnumProperty m_preset;
  TPropertyGroup m_properties;
  BrushPresetTable m_presets;
  bool m_presetsLoaded = false;

  std::vector<TThickPoint> m_points;
  TRectD m_feedbackRect;
  TPixelRGBM32 m_color;
  bool m_strokeStyle = false, m_active = false, m_splineMode = false;
  int m_styleIndex = 0;
  double m_pixelSize2 = 1.0;
};
