/*
 * Fills a raster with the colours that arise when one channel stays fixed and two others vary, and
 * turns pointer positions on it into colours. A new colour, mode or size goes through
 * updateRaster, which places the marker and refills the pixels unless planeKey shows that the
 * plane is the same. Pointer input runs the other way: pick reads a pixel and hands it to the
 * action, while m_color stays as it was until someone calls setColorValue.
 */
#include "colorsquare.h"

#include <algorithm>

ColorSquare::ColorSquare(TWidget *parent, const std::string &name) : TWidget(parent, name) {}

ColorSquare::~ColorSquare() { delete m_action; }

void ColorSquare::setAction(TColorSlider::Action *action) {
  if (m_action && m_action != action) delete m_action;
  m_action = action;
}

void ColorSquare::setColorValue(const TColorSlider::Color &color) {
  if (color.r == m_color.r && color.g == m_color.g && color.b == m_color.b && color.m == m_color.m) return;
  m_color = color;
  updateRaster();
  invalidate();
}

int ColorSquare::planeKey() const {
  // What the plane's pixels depend on: the mode, the fixed component and
  // the alpha (the marker alone follows the other two).
  int fixed = 0;
  THsvScaled hsv;
  switch (m_mode) {
    case TColorSlider::Red: fixed = m_color.r; break;
    case TColorSlider::Green: fixed = m_color.g; break;
    case TColorSlider::Blue: fixed = m_color.b; break;
    case TColorSlider::Hue: rgbToHsv(hsv, m_color.getPixel(), 255), fixed = hsv.hue; break;
    case TColorSlider::Saturation: rgbToHsv(hsv, m_color.getPixel(), 255), fixed = hsv.saturation; break;
    case TColorSlider::Value: rgbToHsv(hsv, m_color.getPixel(), 255), fixed = hsv.value; break;
    default: break;
  }
  // Alpha takes the low byte, the fixed component the next and the mode the bits above, so
  // different planes get different keys as long as the parts stay within 0 to 255. Mode 1 with a
  // fixed 128 and alpha 255 gives 65536 + 32768 + 255 = 98559.
  return (m_mode << 16) | (fixed << 8) | m_color.m;
}

void ColorSquare::setMode(int mode) {
  if (mode == m_mode) return;
  m_mode = mode;
  updateRaster();
  invalidate();
}

void ColorSquare::configureNotify(const TDimension &size) {
  if (size.lx > 1 && size.ly > 1) {
    if (m_raster && m_raster->getSize() == size) return;
    m_raster = TRasterPT<TPixelRGBM32>(size);
    // The new raster holds no plane yet, so an equal key must not let updateRaster skip the fill.
    m_planeValid = false;
    updateRaster();
  } else
    m_raster = TRasterPT<TPixelRGBM32>();
}

void ColorSquare::updateRaster() {
  if (!m_raster) return;
  int key = planeKey();
  bool samePlane = m_planeValid && key == m_planeKey;
  m_planeKey = key;
  m_planeValid = true;
  int w = m_raster->getLx(), h = m_raster->getLy();
  const int m = m_color.m;
  THsvScaled hsv;
  rgbToHsv(hsv, m_color.getPixel(), 255);
  switch (m_mode) {
    // Marker positions scale 0..255 to the last column or row and truncate: in a plane 128 wide,
    // green 128 gives 127 * 128 / 255 = 63.
    case TColorSlider::Red: m_marker = TPoint((w - 1) * m_color.g / 255, m_color.b * (h - 1) / 255); break;
    case TColorSlider::Green: m_marker = TPoint((w - 1) * m_color.r / 255, m_color.b * (h - 1) / 255); break;
    case TColorSlider::Blue: m_marker = TPoint((w - 1) * m_color.r / 255, m_color.g * (h - 1) / 255); break;
    case TColorSlider::Hue: m_marker = TPoint(hsv.saturation * (w - 1) / 255, (h - 1) * hsv.value / 255); break;
    case TColorSlider::Saturation: m_marker = TPoint(hsv.hue * (w - 1) / 255, (h - 1) * hsv.value / 255); break;
    case TColorSlider::Value: m_marker = TPoint((w - 1) * hsv.hue / 255, (h - 1) * hsv.saturation / 255); break;
    default:
      // The alpha mode has no plane: an empty (transparent) raster, never stale pixels.
      m_marker = TPoint(0, 0);
      m_raster->clear();
      return;
  }
  if (samePlane) return;
  for (int j = 0; j < h; ++j) {
    // The divisor cannot be zero, since configureNotify keeps a raster only when both sides exceed
    // 1.
    int b = j * 255 / (h - 1);
    TPixelRGBM32 *row = m_raster->pixels(j);
    for (int k = 0; k < w; ++k) {
      int a = k * 255 / (w - 1);
      TPixelRGBM32 &p = row[k];
      switch (m_mode) {
        case TColorSlider::Red: p = TPixelRGBM32(m_color.r, a, b, m); break;
        case TColorSlider::Green: p = TPixelRGBM32(a, m_color.g, b, m); break;
        case TColorSlider::Blue: p = TPixelRGBM32(a, b, m_color.b, m); break;
        case TColorSlider::Hue: hsvToRgb(p, THsvScaled{hsv.hue, a, b}, 255); p.m = m; break;
        case TColorSlider::Saturation: hsvToRgb(p, THsvScaled{a, hsv.saturation, b}, 255); p.m = m; break;
        case TColorSlider::Value: hsvToRgb(p, THsvScaled{a, b, hsv.value}, 255); p.m = m; break;
      }
    }
  }
}

void ColorSquare::repaint() {
  if (!m_raster) {
    clear();
    return;
  }
  rectwrite(m_raster, TPoint(0, 0));
  // The sum runs to 765, so about half of it decides: 128 in all three channels gives 384 and a
  // black marker, 127 gives 381 and a white one.
  setColor(m_color.r + m_color.g + m_color.b > 381 ? TWidget::Black : TWidget::White);
  drawRect(m_marker.x - 3, m_marker.y - 3, m_marker.x + 3, m_marker.y + 3);
}

void ColorSquare::pick(const TPoint &pos, bool changing) {
  if (!m_raster || !m_action) return;
  // A drag may leave the square; clamping then reports the nearest edge pixel.
  int x = std::clamp(pos.x, 0, m_raster->getLx() - 1);
  int y = std::clamp(pos.y, 0, m_raster->getLy() - 1);
  TColorSlider::Color color(m_raster->pixels(y)[x]);
  m_action->notify(color, changing);
}

void ColorSquare::leftButtonDown(const TMouseEvent &event) {
  pick(event.m_pos, true);
  m_lastPos = event.m_pos;
}

void ColorSquare::leftButtonDrag(const TMouseEvent &event) {
  if (event.m_pos == m_lastPos) return;
  leftButtonDown(event);
}

void ColorSquare::leftButtonUp(const TMouseEvent &event) { pick(event.m_pos, false); }
