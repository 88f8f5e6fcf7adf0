/*
 * Draws a slider over a colour ramp for one component and turns mouse positions or typed numbers
 * into a new colour. The value, the marker position and the full colour are kept in step:
 * setColorValue brings a colour in, and the mouse and typing handlers send the changed one out
 * through the owner's action. Repainting also works out the orientation and the marker's end
 * positions, which the mouse handlers and valueToPosition then use, so these depend on the size
 * last painted.
 */
#include "colorsliderpart.h"

#include <algorithm>
#include <cmath>

#include "traster.h"
#include "trop.h"

namespace {

// Gives the highest value of a component; the lowest is 0 throughout. Hue stops at 359 because 360
// would be the same angle as 0.
int rangeOf(TColorSlider::Type type) {
  switch (type) {
    case TColorSlider::Hue: return 359;
    case TColorSlider::Saturation:
    case TColorSlider::Value: return 100;
    default: return 255;
  }
}

// Writes `value` as the colour's component for `type`, keeping the other half
// of the colour in step.
void setComponent(TColorSlider::Color &c, TColorSlider::Type type, int value) {
  // The value must already be within rangeOf(type), since the casts to unsigned char would wrap
  // 256 to 0. Alpha has no counterpart in the other colour model, so nothing is recomputed for it.
  switch (type) {
    case TColorSlider::Red: c.r = (unsigned char)value, c.updateHsv(); break;
    case TColorSlider::Green: c.g = (unsigned char)value, c.updateHsv(); break;
    case TColorSlider::Blue: c.b = (unsigned char)value, c.updateHsv(); break;
    case TColorSlider::Alpha: c.m = (unsigned char)value; break;
    case TColorSlider::Hue: c.hue = value, c.updateRgb(); break;
    case TColorSlider::Saturation: c.saturation = value, c.updateRgb(); break;
    case TColorSlider::Value: c.value = value, c.updateRgb(); break;
  }
}

// Scales the channels by the matte, as compositing over the chequerboard needs. The division
// rounds down: 200 at matte 128 becomes 100.
TPixelRGBM32 premultiplied(const TPixelRGBM32 &p) {
  return TPixelRGBM32(p.r * p.m / 255, p.g * p.m / 255, p.b * p.m / 255, p.m);
}

}  // namespace

ColorSliderPart::ColorSliderPart(TColorSlider *owner, TColorSlider::Type type)
    : TWidget(owner, "colorSlider.slider"), m_owner(owner), m_type(type) {
  // Besides filling the ramp this sets m_maxValue, which valueToPosition and repaint divide by, so
  // it has to run before either.
  updateRamp();
}

int ColorSliderPart::channelValue(const TColorSlider::Color &c) const {
  switch (m_type) {
    case TColorSlider::Red: return c.r;
    case TColorSlider::Green: return c.g;
    case TColorSlider::Blue: return c.b;
    case TColorSlider::Alpha: return c.m;
    case TColorSlider::Hue: return c.hue;
    case TColorSlider::Saturation: return c.saturation;
    case TColorSlider::Value: return c.value;
  }
  return 0;
}

// The marker is computed with the m_maxValue of the current type, so when both change, setType has
// to come first. The action is not notified, as the change comes from outside.
void ColorSliderPart::setColorValue(const TColorSlider::Color &color) {
  m_color = color;
  m_value = channelValue(color);
  m_marker = valueToPosition(m_value);
  updateRamp();
  invalidate();
  m_owner->showValue();
}

// Leaves m_value and m_marker as they were; the next setColorValue brings them to the new
// component.
void ColorSliderPart::setType(TColorSlider::Type type) {
  m_type = type;
  updateRamp();
}

void ColorSliderPart::updateRamp() {
  m_maxValue = rangeOf(m_type);
  for (int k = 0; k < 256; ++k) {
    // Starting from a copy of the current colour keeps the other components fixed along the ramp.
    // The 256 entries are spread over the component's range, so k = 128 stands for hue 180 or
    // saturation 50.
    TColorSlider::Color c = m_color;
    int value = k;
    if (m_type == TColorSlider::Hue) value = k * 359 / 255;
    if (m_type == TColorSlider::Saturation || m_type == TColorSlider::Value) value = k * 100 / 255;
    setComponent(c, m_type, value);
    m_ramp[k] = c.getPixel();
  }
}

void ColorSliderPart::updateColorFromValue() { setComponent(m_color, m_type, m_value); }

int ColorSliderPart::valueToPosition(int v) const {
  // Blends the two end positions by value, rounding down. With ends 5 and 94 and a maximum of 255,
  // value 128 lands on 12667 / 255 = 49.
  return (v * m_maxPosition + (m_maxValue - v) * m_minPosition) / m_maxValue;
}

void ColorSliderPart::repaint() {
  int w = getLx(), h = getLy();
  if (w <= 0 || h <= 0 || (w == 1 && h == 1)) {
    clear();
    return;
  }
  m_vertical = w < h;
  int length = m_vertical ? h : w, across = m_vertical ? w : h;
  // Five pixels stay free at each end so that the marker's head, three pixels to either side,
  // still fits. A length of 100 gives positions 5 to 94.
  m_minPosition = 5, m_maxPosition = length - 6;
  // Same mapping as valueToPosition, redone here because a resize moves the end positions.
  m_marker = (m_value * (length - 11) + m_maxValue * 5) / m_maxValue;

  // Below this size the ramp is left out; at the smallest accepted size its interior is still 11
  // by 1 pixels.
  if (length > 22 && across > 7) {
    TRect frame = m_vertical ? TRect(0, 5, w - 6, h - 6) : TRect(5, 5, w - 6, h - 1);
    setColor(TWidget::Black);
    drawRect(frame);
    int lx = m_vertical ? w - 7 : w - 12, ly = m_vertical ? h - 12 : h - 7;
    TRasterPT<TPixelRGBM32> ramp(lx, ly);
    int lines = m_vertical ? ly : lx;
    for (int y = 0; y < ly; ++y) {
      TPixelRGBM32 *row = ramp->pixels(y);
      for (int x = 0; x < lx; ++x) {
        int i = m_vertical ? y : x;
        // Stretches the table so that the first line shows entry 0 and the last entry 255; a
        // single line would otherwise divide by zero.
        TPixelRGBM32 entry = m_ramp[lines > 1 ? i * 255 / (lines - 1) : 0];
        if (m_type == TColorSlider::Alpha) {
          // Makes squares of 4 by 4 pixels: (0, 0) is white, (4, 0) black and (4, 4) white again.
          bool white = ((y >> 2) & 1) == ((x >> 2) & 1);
          entry = TRop::over(white ? TPixelRGBM32::White : TPixelRGBM32::Black, premultiplied(entry));
        }
        row[x] = entry;
      }
    }
    rectwrite(ramp, TPoint(frame.x0 + 1, frame.y0 + 1));
  }

  // Clears only the margins around the frame, wiping the old marker head without touching the
  // ramp. It must come before the marker, which reaches into these margins.
  setColor(getBackgroundColor());
  if (m_vertical) {
    fillRect(w - 5, 0, w - 1, h - 1);
    fillRect(0, 0, w - 1, 4);
    fillRect(0, h - 5, w - 1, h - 1);
  } else {
    fillRect(0, 0, w - 1, 4);
    fillRect(0, 0, 4, h - 1);
    fillRect(w - 5, 0, w - 1, h - 1);
  }

  int m = m_marker;
  setColor(TWidget::Black);
  // The head narrows from seven pixels at the outer edge towards the ramp, and a white line
  // between two black ones keeps the marker visible on any colour.
  if (m_vertical) {
    drawLine(TPoint(w - 1, m - 3), TPoint(w - 1, m + 3));
    drawLine(TPoint(w - 2, m - 3), TPoint(w - 4, m - 1));
    drawLine(TPoint(w - 2, m + 3), TPoint(w - 4, m + 1));
    drawLine(TPoint(0, m - 1), TPoint(w - 5, m - 1));
    drawLine(TPoint(0, m + 1), TPoint(w - 5, m + 1));
    setColor(TWidget::White);
    drawLine(TPoint(1, m), TPoint(w - 5, m));
  } else {
    drawLine(TPoint(m - 3, 0), TPoint(m + 3, 0));
    drawLine(TPoint(m - 3, 1), TPoint(m - 1, 3));
    drawLine(TPoint(m + 3, 1), TPoint(m + 1, 3));
    drawLine(TPoint(m - 1, 4), TPoint(m - 1, h - 1));
    drawLine(TPoint(m + 1, 4), TPoint(m + 1, h - 1));
    setColor(TWidget::White);
    drawLine(TPoint(m, 5), TPoint(m, h - 2));
  }
}

void ColorSliderPart::leftButtonDown(const TMouseEvent &event) {
  int c = m_vertical ? event.m_pos.y : event.m_pos.x;
  // Clamping lets a drag that leaves the slider hold the nearest end value.
  c = std::max(m_minPosition, std::min(c, m_maxPosition));
  m_marker = c;
  // At a length of 11 or less the ends meet or cross, so this case also keeps the division below
  // from a zero divisor. Otherwise the result rounds down: with ends 5 and 94, position 49 gives
  // 255 * 44 / 89 = 126, although value 128 is drawn there too.
  if (m_minPosition >= m_maxPosition)
    m_value = m_maxValue;
  else if (c == m_minPosition)
    m_value = 0;
  else if (c == m_maxPosition)
    m_value = m_maxValue;
  else
    m_value = m_maxValue * (c - m_minPosition) / (m_maxPosition - m_minPosition);
  updateColorFromValue();
  m_owner->showValue();
  // True marks a change still in progress; leftButtonUp sends the final colour with false.
  if (TColorSlider::Action *action = m_owner->getAction()) action->notify(m_color, true);
}

void ColorSliderPart::leftButtonDrag(const TMouseEvent &event) { leftButtonDown(event); }

void ColorSliderPart::leftButtonUp(const TMouseEvent &) {
  if (TColorSlider::Action *action = m_owner->getAction()) action->notify(m_color, false);
}

void ColorSliderPart::onValueTyped(double typed) {
  double truncated = std::trunc(typed);
  // The limits are compared as doubles before the cast, so a huge number cannot overflow int. 12.9
  // becomes 12 and negative input becomes 0.
  int v = truncated <= 0 ? 0 : truncated >= m_maxValue ? m_maxValue : int(truncated);
  // Entering the value already shown causes no repaint and no notification.
  if (v == m_value) return;
  m_value = v;
  m_marker = valueToPosition(v);
  updateColorFromValue();
  updateRamp();
  invalidate();
  if (TColorSlider::Action *action = m_owner->getAction()) action->notify(m_color, false);
}
