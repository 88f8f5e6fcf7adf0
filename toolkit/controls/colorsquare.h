#pragma once
// ColorSquare: a plane of colours in which one channel of the current colour
// (the mode, numbered as TColorSlider::Type) stays fixed and the two others
// run along x and y (y up). A press, drag or release reports the colour under
// the pointer; the square itself follows only setColorValue.
#include "tcolorslider.h"
#include "traster.h"

class ColorSquare final : public TWidget {
public:
  ColorSquare(TWidget *parent, const std::string &name);
  ~ColorSquare() override;

  // Owned; the previous action is deleted unless it is the same one.
  void setAction(TColorSlider::Action *action);
  // Repaints the plane when red, green, blue or alpha differ. Never notifies.
  void setColorValue(const TColorSlider::Color &color);
  void setMode(int mode);
  int getMode() const { return m_mode; }
  const TColorSlider::Color &getColor() const { return m_color; }
  // The plane, as large as the widget; null when narrower or lower than 2.
  const TRasterPT<TPixelRGBM32> &getRaster() const { return m_raster; }
  // The current colour's pixel in the plane.
  const TPoint &getMarker() const { return m_marker; }

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;

private:
  // Fills the plane (unless it shows the same plane already) and places
  // the marker.
  void updateRaster();
  int planeKey() const;
  void pick(const TPoint &pos, bool changing);

  TRasterPT<TPixelRGBM32> m_raster;
  int m_mode = 0;
  TColorSlider::Color m_color;
  TColorSlider::Action *m_action = nullptr;
  TPoint m_marker;
  TPoint m_lastPos;
  int m_planeKey = 0;
  bool m_planeValid = false;
};
