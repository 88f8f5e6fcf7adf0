/*
 * Builds small icons from code and hands each one out already laid over a background colour. An
 * icon begins as a list of marks, painted in list order on a transparent canvas, so a later mark
 * covers an earlier one. A second switch then adds what a list does not hold: the clock's ticks
 * and hands, and the whole of the four folder icons. The finished raster goes into a static map,
 * so each pair of icon and colour is drawn once.
 */
#include "browsericons.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "tpicturetable.h"

namespace {

const TPixelRGBM32 Ink(40, 40, 40), Paper(252, 252, 246), Light(205, 205, 205), Mid(150, 150, 150),
    Yellow(242, 198, 82), DarkYellow(204, 152, 44), Orange(236, 128, 50), DarkOrange(190, 88, 30),
    Screen(120, 186, 230), Red(196, 52, 48), Blue(64, 104, 196), Green(58, 156, 72);

// A picture drawn with rectangles, lines and discs; y from the top.
struct Canvas {
  int lx, ly;
  TRaster32P raster;
  // All channels start at zero, so pixels that no mark touches stay transparent and take the
  // background colour later.
  Canvas(int w, int h) : lx(w), ly(h), raster(w, h) { raster->fill(TPixelRGBM32(0, 0, 0, 0)); }
  // Raster rows count from the bottom while the drawing code counts from the top: on a canvas 24
  // high, y 0 goes to row 23. Points outside the canvas are dropped, so the other shapes need no
  // clipping of their own.
  void dot(int x, int y, const TPixelRGBM32 &c) {
    if (x >= 0 && x < lx && y >= 0 && y < ly) raster->pixels(ly - 1 - y)[x] = c;
  }
  // Both corners are included; corners given in reverse order paint nothing.
  void fill(int x0, int y0, int x1, int y1, const TPixelRGBM32 &c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) dot(x, y, c);
  }
  // The ink frame lies inside the given corners and is one pixel thick, so a box three rows high
  // keeps one row of its colour.
  void box(int x0, int y0, int x1, int y1, const TPixelRGBM32 &inside) {
    fill(x0, y0, x1, y1, Ink);
    fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside);
  }
  // Takes one step per pixel along the longer axis, so the line has no gaps. From (12, 12) to (17,
  // 14) it makes 5 steps and y runs 12, 12, 13, 13, 14, 14. Equal end points give one dot, without
  // dividing by zero.
  void line(int x0, int y0, int x1, int y1, const TPixelRGBM32 &c) {
    int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      double t = steps ? double(i) / steps : 0;
      dot(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }
  // Measures from whole pixel coordinates, so a disc centred on an even-sized canvas needs a half:
  // 11.5 for a side of 24.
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
  // Painted after the tab and overlapping its last two rows, which removes the tab's lower edge
  // and joins the two shapes.
  c.box(x, y + 2, x + w - 1, y + h - 1, back);    // body
  if (!open) {
    // Starts at y + 4 to leave one row of the back colour visible under the body's top edge.
    c.fill(x + 1, y + 4, x + w - 2, y + h - 2, front);
    return;
  }
  // The front flap tilted open.
  int top = y + h / 3 + 1;
  // The left edge moves right by one pixel every two rows going up. For a folder 13 high at y 0
  // the flap covers rows 5 to 11, with shift 3 at the top and 0 at the bottom.
  for (int row = top; row < y + h - 1; ++row) {
    int shift = (y + h - 1 - row) / 2;
    c.dot(x + shift + 1, row, Ink);
    c.fill(x + shift + 2, row, x + w - 2 + shift / 2 - 1, row, front);
  }
  // Comes after the loop because it replaces the flap's top row with ink.
  c.line(x + 2 + (y + h - 1 - top) / 2, top, x + w - 1, top, Ink);
}

// Dots every second pixel, both ends included: 4 to 12 gives five dots.
void sceneMarks(Canvas &c, int x0, int x1, int y) {
  for (int x = x0; x <= x1; x += 2) c.dot(x, y, Paper);
}

// One mark of a picture, y from the top: a box framed in ink, a filled
// rectangle, a line, a disc (centre x0, y0 and radius x1) or a closed
// folder in the colour at x0, y0, x1 wide and y1 high.
struct Mark {
  enum Kind { Box, Fill, Line, Disc, ClosedFolder } kind;
  // Doubles for the sake of discs, whose centres and radii have fractions; the other kinds are cut
  // to whole numbers when painted.
  double x0, y0, x1, y1;
  TPixelRGBM32 colour;
};

// The pictures made of marks alone, and the marks over the others.
struct Picture {
  int lx, ly;
  std::vector<Mark> marks;
};

Picture picture(BrowserIcon icon) {
  using M = Mark;
  switch (icon) {
  case BrowserIcon::Computer:
    return {24, 24, {{M::Box, 2, 3, 21, 17, Light}, {M::Box, 4, 5, 19, 15, Screen}, {M::Line, 6, 7, 10, 7, Paper},
                     {M::Box, 10, 17, 13, 20, Mid}, {M::Box, 5, 20, 18, 22, Light}}};
  case BrowserIcon::Documents: {
    Picture p{24, 24, {{M::Box, 8, 1, 20, 18, Paper}, {M::Box, 4, 5, 16, 22, Paper}}};
    // The casts are required: a braced list does not accept a non-constant int where a double is
    // expected.
    for (int y = 9; y <= 19; y += 2) p.marks.push_back({M::Line, 6, double(y), 14, double(y), Mid});
    return p;
  }
  case BrowserIcon::History:
    // The dial's ticks are drawn between the discs and the hands.
    return {24, 24, {{M::Disc, 11.5, 11.5, 10.5, 0, Ink}, {M::Disc, 11.5, 11.5, 9.3, 0, Paper}}};
  case BrowserIcon::Library:
    // Neighbouring boxes share a column (7, 12 and 17), so the line between two of them stays one
    // pixel thick.
    return {24, 24, {{M::Box, 2, 5, 7, 20, Red}, {M::Box, 7, 3, 12, 20, Blue}, {M::Box, 12, 6, 17, 20, Green},
                     {M::Line, 9, 6, 10, 6, Paper}, {M::Box, 17, 8, 21, 20, Yellow}, {M::Fill, 0, 21, 23, 22, Ink}}};
  case BrowserIcon::Work:
    return {24, 24, {{M::ClosedFolder, 1, 4, 22, 18, Yellow}, {M::Line, 6, 19, 19, 6, Blue},
                     {M::Line, 7, 19, 20, 6, Blue}, {M::Line, 6, 20, 7, 19, Ink}, {M::Line, 19, 5, 21, 7, Red}}};
  case BrowserIcon::UpLevel: {
    Picture p{22, 22, {{M::ClosedFolder, 1, 7, 20, 14, Yellow}, {M::Fill, 9, 5, 12, 16, Green}}};
    // The arrow head widens by one pixel on each side per row, from columns 10 to 11 in row 1 to
    // columns 6 to 15 in row 5, where it meets the shaft.
    for (int i = 0; i < 5; ++i) p.marks.push_back({M::Fill, 10.0 - i, 1.0 + i, 11.0 + i, 1.0 + i, Green});
    return p;
  }
  case BrowserIcon::NewFolder:
    // The smaller paper disc over the ink disc leaves a thin ring, and the two green bars cross
    // inside it.
    return {22, 22, {{M::ClosedFolder, 1, 7, 20, 14, Yellow}, {M::Disc, 15.5, 5.5, 4.6, 0, Ink},
                     {M::Disc, 15.5, 5.5, 3.6, 0, Paper}, {M::Fill, 15, 3, 16, 8, Green},
                     {M::Fill, 13, 5, 18, 6, Green}}};
  case BrowserIcon::Delete:
    return {22, 22, {{M::Box, 8, 1, 13, 3, Light}, {M::Box, 3, 3, 18, 6, Light}, {M::Box, 5, 6, 16, 20, Light},
                     {M::Line, 8, 9, 8, 17, Mid}, {M::Line, 11, 9, 11, 17, Mid}}};
  // The four folder icons come here: they get an empty canvas of their size and are drawn wholly
  // in draw().
  default:
    return {16, 13, {}};
  }
}

void paint(Canvas &c, const Mark &m) {
  const int x0 = int(m.x0), y0 = int(m.y0), x1 = int(m.x1), y1 = int(m.y1);
  switch (m.kind) {
  case Mark::Box:
    c.box(x0, y0, x1, y1, m.colour);
    break;
  case Mark::Fill:
    c.fill(x0, y0, x1, y1, m.colour);
    break;
  case Mark::Line:
    c.line(x0, y0, x1, y1, m.colour);
    break;
  case Mark::Disc:
    c.disc(m.x0, m.y0, m.x1, m.colour);
    break;
  case Mark::ClosedFolder:
    // Here x1 and y1 are a width and a height, not a corner.
    folder(c, x0, y0, x1, y1, false, m.colour, DarkYellow);
    break;
  }
}

TRaster32P draw(BrowserIcon icon) {
  const Picture p = picture(icon);
  Canvas c(p.lx, p.ly);
  for (const Mark &m : p.marks) paint(c, m);
  switch (icon) {
  case BrowserIcon::History:
    for (int i = 0; i < 12; ++i) {
      double a = i * M_PI / 6;
      // Twelve ticks 30 degrees apart at radius 8, inside the paper disc of radius 9.3. Halves
      // round away from zero, so the first tick lands on (20, 12).
      c.dot(int(std::lround(11.5 + 8 * std::cos(a))), int(std::lround(11.5 + 8 * std::sin(a))), Mid);
    }
    c.line(12, 12, 12, 5, Ink);
    c.line(12, 12, 17, 14, Ink);
    c.line(12, 12, 7, 17, Red);
    break;
  case BrowserIcon::Folder:
  case BrowserIcon::OpenFolder:
    folder(c, 0, 0, 16, 13, icon == BrowserIcon::OpenFolder, Yellow, DarkYellow);
    break;
  case BrowserIcon::SceneFolder:
  case BrowserIcon::OpenSceneFolder:
    folder(c, 0, 0, 16, 13, icon == BrowserIcon::OpenSceneFolder, Orange, DarkOrange);
    sceneMarks(c, 4, 12, 7);
    sceneMarks(c, 4, 12, 10);
    break;
  default:
    break;
  }
  return c.raster;
}

}  // namespace

TRaster32P getBrowserIcon(BrowserIcon icon, const TGuiColor &background) {
  static std::map<std::pair<int, unsigned>, TRaster32P> made;
  TPixelRGBM32 bg = background.getColor();
  // Packs the colour as 0xRRGGBB; a grey of 210 becomes 0xD2D2D2. The matte channel is not part of
  // the key.
  unsigned key = unsigned(bg.r) << 16 | unsigned(bg.g) << 8 | bg.b;
  // Indexing the map adds an empty entry for a new key, and the null test below then fills that
  // same entry through the reference.
  TRaster32P &picture = made[{int(icon), key}];
  if (!picture) picture = PictureTable::onBackground(draw(icon), background);
  return picture;
}
