#pragma once
// The bar of a TColorSlider: a gradient of what the colour would be at every
// value of the slider's channel, with a marker at the current value.
// Vertical when narrower than high. Positions y up, in pixels along the bar.
#include "tcolorslider.h"

class ColorSliderPart final : public TWidget {
public:
  ColorSliderPart(TColorSlider *owner, TColorSlider::Type type);

  // Takes the colour, its value for the channel, moves the marker, rebuilds
  // the gradient and repaints. Never notifies.
  void setColorValue(const TColorSlider::Color &color);
  TColorSlider::Type getType() const { return m_type; }
  // Rebuilds the gradient; value and marker stay until the next colour.
  void setType(TColorSlider::Type type);
  // A value typed for the channel: truncated, clamped to the range; a new
  // value repaints and notifies with changing false.
  void onValueTyped(double typed);
  void onFieldTyped(TNumField *, double typed) { onValueTyped(typed); }

  const TColorSlider::Color &getColor() const { return m_color; }
  int getValue() const { return m_value; }
  int getMaximumValue() const { return m_maxValue; }
  int getMarkerPosition() const { return m_marker; }
  // Entry k of the 256-entry gradient.
  const TPixelRGBM32 &getRampEntry(int k) const { return m_ramp[k]; }

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;

private:
  void updateRamp();
  void updateColorFromValue();
  int valueToPosition(int value) const;
  int channelValue(const TColorSlider::Color &color) const;

  TColorSlider *m_owner;
  TColorSlider::Type m_type;
  int m_marker = 0, m_minPosition = 0, m_maxPosition = 0;
  int m_value = 0, m_maxValue = 255;
  bool m_vertical = false;
  TPixelRGBM32 m_ramp[256];
  TColorSlider::Color m_color;
};
