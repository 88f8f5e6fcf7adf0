/*
 * Draws buttons from icon rasters and turns mouse presses into their commands. m_pressed decides
 * the look in both classes but lives differently: TIconButton sets it at the press and clears it
 * at the release, which fires, while TIconToggle keeps it as its on state and sends its command at
 * the press. State changes call invalidate() and leave the drawing to repaint().
 */
#include "ticonbutton.h"

#include "qkconsts.h"

namespace {

// A null raster counts as 0 x 0, so a button without an icon can still be sized.
TDimension sizeOf(const TRaster32P &raster) {
  return raster ? TDimension(raster->getLx(), raster->getLy()) : TDimension(0, 0);
}

}  // namespace

TIconButton::TIconButton(TWidget *parent, const TRaster32P &icon, const std::string &name)
    : TButton(parent, name), m_icon(icon) {
  TDimension size = sizeOf(icon);
  setGeometry(TRect(getPosition(), TDimension(size.lx + 2, size.ly + 2)));
}

TIconButton::TIconButton(TWidget *parent, const TRaster32P &icon, const TRaster32P &pressedIcon,
                         const std::string &name)
    : TButton(parent, name), m_icon(icon), m_pressedIcon(pressedIcon) {
  setGeometry(TRect(getPosition(), sizeOf(icon)));
}

// Works on a new raster, because the button needs the unchanged icon when it is enabled again. A
// channel of 0 becomes 63 and 255 becomes 191; a matte of 255 stays 255.
TRaster32P TIconButton::dimmed(const TRaster32P &icon) {
  if (!icon) return icon;
  TRaster32P out(icon->getLx(), icon->getLy());
  for (int y = 0; y < icon->getLy(); ++y) {
    const TPixelRGBM32 *src = icon->pixels(y);
    TPixelRGBM32 *dst = out->pixels(y);
    for (int x = 0; x < icon->getLx(); ++x) {
      dst[x].r = static_cast<unsigned char>(src[x].r * 0.5 + 63.5);
      dst[x].g = static_cast<unsigned char>(src[x].g * 0.5 + 63.5);
      dst[x].b = static_cast<unsigned char>(src[x].b * 0.5 + 63.5);
      dst[x].m = static_cast<unsigned char>((src[x].m + 255) * 0.5);
    }
  }
  return out;
}

void TIconButton::repaint() {
  if (m_pressedIcon) {
    const TRaster32P &icon = m_pressed ? m_pressedIcon : m_icon;
    rectwrite(isEnabled() ? icon : dimmed(icon), TPoint(0, 0));
    return;
  }
  // The icon is written first because the pressed frame is two pixels thick and its inner
  // rectangle covers the icon's outermost pixels. The next unpressed repaint brings them back.
  if (m_icon) rectwrite(isEnabled() ? m_icon : dimmed(m_icon), TPoint(1, 1));
  int lx = getLx(), ly = getLy();
  if (m_pressed) {
    setColor(QkConsts::VembaHighlightColor);
    drawRect(0, 0, lx - 1, ly - 1);
    drawRect(1, 1, lx - 2, ly - 2);
  } else {
    setColor(getBackgroundColor());
    drawRect(0, 0, lx - 1, ly - 1);
  }
}

void TIconButton::leftButtonDown(const TMouseEvent &) {
  if (!isEnabled()) return;
  m_pressed = true;
  invalidate();
}

void TIconButton::leftButtonUp(const TMouseEvent &) {
  if (!isEnabled()) return;
  m_pressed = false;
  invalidate();
  // This comes last, so the action finds the button already released.
  fire();
}

TIconToggle::TIconToggle(TWidget *parent, const TRaster32P &offIcon, const TRaster32P &onIcon,
                         const std::string &name)
    : TButton(parent, name), m_offIcon(offIcon), m_onIcon(onIcon) {
  setGeometry(TRect(getPosition(), sizeOf(onIcon)));
  setBackgroundColor(QkConsts::Blue);
}

void TIconToggle::repaint() {
  const TRaster32P &icon = m_pressed ? m_onIcon : m_offIcon;
  if (icon) rectwrite(icon, TPoint(0, 0));
}

void TIconToggle::leftButtonDown(const TMouseEvent &) {
  if (m_pressed) return;
  m_pressed = true;
  invalidate();
  sendCommand();
}

// A release must leave m_pressed alone, as it holds the switch state here.
void TIconToggle::leftButtonUp(const TMouseEvent &) {}

void TIconToggle::setStatus(bool on) {
  if (on == m_pressed) return;
  m_pressed = on;
  invalidate();
}
