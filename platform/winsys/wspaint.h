#pragma once
// Painting with GDI's pixel rules over Cairo and Pango, in native
// coordinates (pixels, y down): nothing is anti-aliased, rectangles exclude
// their right and bottom edges (as Rect), lines exclude their last pixel,
// text is drawn at its baseline with a transparent background.
// Colours are 0xRRGGBB.
#include "wsmessage.h"

#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;

namespace ws {

struct Point {
  int x = 0, y = 0;
};

// A font: face name, height of its character cell in pixels, and the
// escapement (counter-clockwise rotation of the baseline) in tenths of a
// degree. Fonts are made by the layer and live until the process ends.
class Font;
// Returns a font, or null when the face name is empty or the height is not
// positive.
Font *createFont(const std::string &faceName, int height, int escapement);
// The font used when no other is chosen.
Font *systemFont();

struct TextSize {
  int width = 0, height = 0;
};
// Measures a single line of text (its advance width and cell height).
TextSize measureText(Font *font, const std::wstring &text);

class PaintContext {
public:
  explicit PaintContext(cairo_t *cairo = nullptr) : m_cairo(cairo) {}

  void setTextColor(uint32_t rgb) { m_textColor = rgb; }
  uint32_t getTextColor() const { return m_textColor; }
  // Returns the font selected before.
  Font *selectFont(Font *font);
  Font *getFont() const { return m_font; }

  void fillRect(const Rect &rect, uint32_t rgb);
  // A one-pixel polyline: every segment excludes its last pixel.
  void polyline(const Point *points, int count, uint32_t rgb);
  // A one-pixel dotted line (every other pixel), last pixel excluded.
  void dottedLine(Point from, Point to, uint32_t rgb);
  // A polygon filled with `fill` and outlined one pixel wide with `outline`.
  void polygon(const Point *points, int count, uint32_t fill, uint32_t outline);
  // Text in the selected font and the text colour, baseline starting at (x, y).
  void textOut(int x, int y, const std::wstring &text);
  // Text laid out in the rectangle: broken at words, the last visible line
  // ended with an ellipsis when the text does not fit, lines aligned to the
  // rectangle's bottom, not clipped.
  void drawTextBottomEllipsis(const Rect &rect, const std::wstring &text);
  // Copies 32-bit pixels (memory order blue, green, red, alpha; alpha
  // ignored) stored bottom row first; the top row lands at native (x, y).
  void blitBottomUp(int x, int y, int width, int height, const uint8_t *bottomRow,
                    int bytesPerRow);

  // Fills of one colour in a row are gathered into one path and filled
  // together (the pixels are the same); flush fills what is gathered. Every
  // other drawing flushes first, and so must the owner before it lets go of
  // the Cairo context.
  void flush();

  cairo_t *cairo() const { return m_cairo; }
  void setCairo(cairo_t *cairo) {
    m_cairo = cairo;
    m_pending = false;
  }

private:
  // Starts or continues the gathered fills of this colour.
  void gather(uint32_t rgb);

  cairo_t *m_cairo;
  bool m_pending = false;
  uint32_t m_pendingColor = 0;
  uint32_t m_textColor = 0;
  Font *m_font = nullptr;
};

}  // namespace ws
