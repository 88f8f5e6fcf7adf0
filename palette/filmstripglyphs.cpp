/*
 * Paints the pixel art of the strip's cells through a widget's drawing calls. The digit bitmaps
 * are turned and packed into one shared raster on first use, and drawFrameNumber cuts single
 * digits out of it and stacks them. The two marker functions work from fixed offsets to the
 * coordinates they are given, and they leave the widget's colour changed.
 */
#include "filmstripglyphs.h"

#include <string>

#include "qkconsts.h"
#include "twidget.h"

namespace {

// Upright digits, 5 wide and 7 tall, rows from the top.
const char *const Digits[10][7] = {
    {"01110", "10001", "10011", "10101", "11001", "10001", "01110"},
    {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
    {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},
    {"11111", "00010", "00100", "00010", "00001", "10001", "01110"},
    {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},
    {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
    {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},
    {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
    {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},
    {"01110", "10001", "10001", "01111", "00001", "00010", "01100"},
};

// Rectangle corners are inclusive, so giving the same corner twice paints one pixel.
void dot(TWidget *w, int x, int y) { w->fillRect(x, y, x, y); }

}  // namespace

const TRaster32P &digitGlyphs() {
  static const TRaster32P glyphs = [] {
    TRaster32P r(7, 61);
    r->fill(TPixelRGBM32(255, 255, 255, 255));
    for (int d = 0; d < 10; ++d) {
      // Digit 0 takes rows 55 to 60 and digit 9 rows 1 to 6. Ink lands on base + 1 to base + 5, so
      // row base stays white.
      int base = 61 - 6 * (d + 1);
      // Turned a quarter clockwise: the digit's top row becomes the right
      // column, its left column the top row.
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (Digits[d][row][col] == '1') r->pixels(base + 5 - col)[6 - row] = TPixelRGBM32(0, 0, 0, 255);
    }
    return r;
  }();
  return glyphs;
}

void drawFrameNumber(TWidget *w, int number, int x, int y) {
  // A negative number prints as 0. For 12, the 2 goes at y and the 1 at y + 6.
  std::string digits = std::to_string(number < 0 ? 0 : number);
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, y += 6) {
    int d = *it - '0';
    TRaster32P glyph = digitGlyphs()->extract(TRect(0, 61 - 6 * (d + 1), 6, 61 - 6 * d - 1));
    w->rectwrite(glyph, TPoint(x, y));
  }
}

void drawCurrentFrameMarker(TWidget *w, int y0) {
  const TPoint arrow[] = {{9, y0}, {12, y0}, {15, y0 + 1}, {19, y0 + 5}, {15, y0 + 9}, {12, y0 + 10}, {9, y0 + 10}};
  w->fillPolygon(QkConsts::Gray240, TWidget::Black, arrow, 7);
  // Five dots form a cross centred on y0 + 5, the arrow's middle row.
  w->setColor(QkConsts::KovKelmColors[0]);
  for (int x = 11; x <= 15; x += 2) dot(w, x, y0 + 5);
  dot(w, 13, y0 + 3);
  dot(w, 13, y0 + 7);
  w->setColor(TWidget::Black);
  w->drawRect(3, y0, 7, y0 + 4);
  w->drawRect(3, y0 + 6, 7, y0 + 10);
}

void drawInbetweenButton(TWidget *w, int r, int b) {
  w->setColor(TWidget::Black);
  w->drawRect(r - 6, b + 33, r - 2, b + 37);
  // An arrow pointing down to the ring.
  w->drawLine(TPoint(r - 4, b + 31), TPoint(r - 4, b + 25));
  w->drawLine(TPoint(r - 6, b + 27), TPoint(r - 4, b + 25));
  w->drawLine(TPoint(r - 2, b + 27), TPoint(r - 4, b + 25));
  // The ring's four sides stop short of its corners, which rounds the 5 by 5 shape.
  w->fillRect(r - 5, b + 22, r - 3, b + 22);
  w->fillRect(r - 5, b + 18, r - 3, b + 18);
  w->fillRect(r - 6, b + 19, r - 6, b + 21);
  w->fillRect(r - 2, b + 19, r - 2, b + 21);
}
