#pragma once
// What tglDraw needs to draw a vector image: where (the placement), with
// which styles (the palette), clipped to what, and how.
#include "tgeometry.h"
#include "tpixel.h"

class TVectorPalette;

// Maps the colour of every style before it is drawn (onion skins fade
// colours this way).
class TColorFunction {
public:
  virtual ~TColorFunction() = default;
  virtual TPixelRGBM32 operator()(const TPixelRGBM32 &color) const = 0;
};

// Moves red, green and blue towards a colour by an amount (0: unchanged,
// 1: the colour); the matte stays.
class TColorFaderRGB : public TColorFunction {
public:
  TColorFaderRGB(const TPixelRGBM32 &color, double amount) : m_color(color), m_amount(amount) {}
  TPixelRGBM32 operator()(const TPixelRGBM32 &color) const override;

private:
  TPixelRGBM32 m_color;
  double m_amount;
};

class TVectorRenderData {
public:
  // colorFunction and palette are not owned and must outlive the drawing;
  // either may be null (no palette: every style draws black). aff maps
  // image coordinates to the current model-view coordinates. clipRect is
  // in window pixels (the viewport's, y up); an empty rectangle clips
  // nothing.
  TVectorRenderData(const TColorFunction *colorFunction, TVectorPalette *palette,
                    const TAffine &aff, const TRect &clipRect, bool alphaChannel = false,
                    bool isIcon = false, bool showSketches = false, bool antiAliasing = true)
      : m_colorFunction(colorFunction), m_palette(palette), m_aff(aff), m_clipRect(clipRect),
        m_alphaChannel(alphaChannel), m_isIcon(isIcon), m_showSketches(showSketches),
        m_antiAliasing(antiAliasing) {}
  // The same record with another placement.
  TVectorRenderData(const TVectorRenderData &other, const TAffine &aff)
      : TVectorRenderData(other) {
    m_aff = aff;
  }

  const TColorFunction *m_colorFunction;
  TVectorPalette *m_palette;
  TAffine m_aff;
  TRect m_clipRect;
  // Drawing always keeps coverage in the matte channel (premultiplied, as
  // rasters are); the flag is kept for callers that name it.
  bool m_alphaChannel;
  // Kept for callers; draws as any other image.
  bool m_isIcon;
  // Sketch strokes (styles 10 to 19) are drawn only when set.
  bool m_showSketches;
  // Smooths the edges of strokes and fills.
  bool m_antiAliasing;
};
