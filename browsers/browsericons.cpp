#include "browsericons.h"

#include <cmath>
#include <map>
#include <utility>

#include "tpicturetable.h"

namespace {

const TPixelRGBM32 Ink(40, 40, 40), Paper(252, 252, 246), Light(205, 205, 205), Mid(150, 150, 150),
    Yellow(242, 198, 82), DarkYellow(204, 152, 44), Orange(236, 128, 50), DarkOrange(190, 88, 30),
    Screen(120, 186, 230), Red(196, 52, 48), Blue(64, 104, 196), Green(58, 156, 72);

// A picture drawn with rectangles, lines and discs; y from the top.
struct Canvas {
  int lx, ly;
  TRaster32P raster;
  Canvas(int w, int h) : lx(w), ly(h), raster(w, h) { raster->fill(TPixelRGBM32(0, 0, 0, 0)); }
  void dot(int x, int y, const TPixelRGBM32 &c) {
    if (x >= 0 && x < lx && y >= 0 && y < ly) raster->pixels(ly - 1 - y)[x] = c;
  }
  void fill(int x0, int y0, int x1, int y1, const TPixelRGBM32 &c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) dot(x, y, c);
  }
  void box(int x0, int y0, int x1, int y1, const TPixelRGBM32 &inside) {
    fill(x0, y0, x1, y1, Ink);
    fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside);
  }
  void line(int x0, int y0, int x1, int y1, const TPixelRGBM32 &c) {
    int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      double t = steps ? double(i) / steps : 0;
      dot(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }
  void disc(double cx, double cy, double r, const TPixelRGBM32 &c) {
    for (int y = 0; y < ly; ++y)
      for (int x = 0; x < lx; ++x)
        if (std::hypot(x - cx, y - cy) <= r) dot(x, y, c);
  }
};

// A folder filling the canvas from (x, y), w x h, open or closed.
void folder(Canvas &c, int x, int y, int w, int h, bool open, const TPixelRGBM32 &front,
            const TPixelRGBM32 &back) {
  c.box(x, y, x + w / 3 + 1, y + 3, back);        // tab
  c.box(x, y + 2, x + w - 1, y + h - 1, back);    // body
  if (!open) {
    c.fill(x + 1, y + 4, x + w - 2, y + h - 2, front);
    return;
  }
  // The front flap tilted open.
  int top = y + h / 3 + 1;
  for (int row = top; row < y + h - 1; ++row) {
    int shift = (y + h - 1 - row) / 2;
    c.dot(x + shift + 1, row, Ink);
    c.fill(x + shift + 2, row, x + w - 2 + shift / 2 - 1, row, front);
  }
  c.line(x + 2 + (y + h - 1 - top) / 2, top, x + w - 1, top, Ink);
}

void sceneMarks(Canvas &c, int x0, int x1, int y) {
  for (int x = x0; x <= x1; x += 2) c.dot(x, y, Paper);
}

TRaster32P draw(BrowserIcon icon) {
  switch (icon) {
  case BrowserIcon::Computer: {
    Canvas c(24, 24);
    c.box(2, 3, 21, 17, Light);
    c.box(4, 5, 19, 15, Screen);
    c.line(6, 7, 10, 7, Paper);
    c.box(10, 17, 13, 20, Mid);
    c.box(5, 20, 18, 22, Light);
    return c.raster;
  }
  case BrowserIcon::Documents: {
    Canvas c(24, 24);
    c.box(8, 1, 20, 18, Paper);
    c.box(4, 5, 16, 22, Paper);
    for (int y = 9; y <= 19; y += 2) c.line(6, y, 14, y, Mid);
    return c.raster;
  }
  case BrowserIcon::History: {
    Canvas c(24, 24);
    c.disc(11.5, 11.5, 10.5, Ink);
    c.disc(11.5, 11.5, 9.3, Paper);
    for (int i = 0; i < 12; ++i) {
      double a = i * M_PI / 6;
      c.dot(int(std::lround(11.5 + 8 * std::cos(a))), int(std::lround(11.5 + 8 * std::sin(a))), Mid);
    }
    c.line(12, 12, 12, 5, Ink);
    c.line(12, 12, 17, 14, Ink);
    c.line(12, 12, 7, 17, Red);
    return c.raster;
  }
  case BrowserIcon::Library: {
    Canvas c(24, 24);
    c.box(2, 5, 7, 20, Red);
    c.box(7, 3, 12, 20, Blue);
    c.box(12, 6, 17, 20, Green);
    c.line(9, 6, 10, 6, Paper);
    c.box(17, 8, 21, 20, Yellow);
    c.fill(0, 21, 23, 22, Ink);
    return c.raster;
  }
  case BrowserIcon::Work: {
    Canvas c(24, 24);
    folder(c, 1, 4, 22, 18, false, Yellow, DarkYellow);
    c.line(6, 19, 19, 6, Blue);
    c.line(7, 19, 20, 6, Blue);
    c.line(6, 20, 7, 19, Ink);
    c.line(19, 5, 21, 7, Red);
    return c.raster;
  }
  case BrowserIcon::Folder:
  case BrowserIcon::OpenFolder: {
    Canvas c(16, 13);
    folder(c, 0, 0, 16, 13, icon == BrowserIcon::OpenFolder, Yellow, DarkYellow);
    return c.raster;
  }
  case BrowserIcon::SceneFolder:
  case BrowserIcon::OpenSceneFolder: {
    Canvas c(16, 13);
    folder(c, 0, 0, 16, 13, icon == BrowserIcon::OpenSceneFolder, Orange, DarkOrange);
    sceneMarks(c, 4, 12, 7);
    sceneMarks(c, 4, 12, 10);
    return c.raster;
  }
  case BrowserIcon::UpLevel: {
    Canvas c(22, 22);
    folder(c, 1, 7, 20, 14, false, Yellow, DarkYellow);
    c.fill(9, 5, 12, 16, Green);
    for (int i = 0; i < 5; ++i) c.fill(10 - i, 1 + i, 11 + i, 1 + i, Green);
    return c.raster;
  }
  case BrowserIcon::NewFolder: {
    Canvas c(22, 22);
    folder(c, 1, 7, 20, 14, false, Yellow, DarkYellow);
    c.disc(15.5, 5.5, 4.6, Ink);
    c.disc(15.5, 5.5, 3.6, Paper);
    c.fill(15, 3, 16, 8, Green);
    c.fill(13, 5, 18, 6, Green);
    return c.raster;
  }
  case BrowserIcon::Delete: {
    Canvas c(22, 22);
    c.box(8, 1, 13, 3, Light);
    c.box(3, 3, 18, 6, Light);
    c.box(5, 6, 16, 20, Light);
    for (int x = 8; x <= 13; x += 3) c.line(x, 9, x, 17, Mid);
    return c.raster;
  }
  }
  return TRaster32P();
}

}  // namespace

TRaster32P getBrowserIcon(BrowserIcon icon, const TGuiColor &background) {
  static std::map<std::pair<int, unsigned>, TRaster32P> made;
  TPixelRGBM32 bg = background.getColor();
  unsigned key = unsigned(bg.r) << 16 | unsigned(bg.g) << 8 | bg.b;
  TRaster32P &picture = made[{int(icon), key}];
  if (!picture) picture = PictureTable::onBackground(draw(icon), background);
  return picture;
}
