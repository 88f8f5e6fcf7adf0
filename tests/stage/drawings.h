/*
 * Builds strokes as chains of quadratic chunks and assembles them into filled vector images. The
 * free functions turn points or a circle into control points; the struct gives such strokes a
 * style, adds them to its image and fills the regions they enclose. Styles are indices into the
 * struct's palette, so they must come from that palette.
 */
#pragma once
// Small vector drawings for the stage tests.
#include <cmath>
#include <vector>

#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

namespace stagetest {

// A stroke through the points, joined by straight chunks, of constant
// thickness; closed on itself on request.
inline TStroke *polyline(const std::vector<TPointD> &pts, double thick, bool closed = false) {
  std::vector<TThickPoint> cps;
  for (size_t i = 0; i < pts.size(); ++i) {
    // The midpoint is the middle control point of a straight chunk, so the count stays odd: 4
    // points give 7, or 9 when closed.
    if (i > 0) cps.push_back(TThickPoint(0.5 * (pts[i - 1] + pts[i]), thick));
    cps.push_back(TThickPoint(pts[i], thick));
  }
  if (closed) {
    cps.push_back(TThickPoint(0.5 * (pts.back() + pts.front()), thick));
    // Repeating the first point makes the ends coincide, as the self loop needs.
    cps.push_back(TThickPoint(pts.front(), thick));
  }
  TStroke *s = new TStroke(cps);
  if (closed) s->setSelfLoop(true);
  return s;
}

inline TStroke *circle(TPointD c, double r, double thick, int chunks = 12) {
  std::vector<TThickPoint> cps;
  const double h = M_PI / chunks;
  for (int i = 0; i <= 2 * chunks; ++i) {
    // Odd points lie where the tangents at their neighbours meet: with 12 chunks h is 15 degrees
    // and k about 1.035 r.
    const double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(i * h), c.y + k * std::sin(i * h), thick));
  }
  TStroke *s = new TStroke(cps);
  s->setSelfLoop(true);
  return s;
}

// A palette whose paper (style 21) is white, and a drawing on it.
struct Drawing {
  TVectorPaletteP palette;
  TVectorImageP image = new TVectorImage();
  explicit Drawing(TVectorPalette *shared = nullptr) : palette(shared) {
    // A shared palette is used as it is, without setting style 21.
    if (!palette) {
      palette = new TVectorPalette();
      palette->setStyle(21, TPixelRGBM32::White);
    }
    image->setPalette(palette.getPointer());
  }
  int style(const TPixelRGBM32 &color) { return palette->addStyle(color); }
  // A closed outline filled inside.
  void fillPolygon(const std::vector<TPointD> &pts, int fillStyle, int lineStyle, double thick) {
    TStroke *s = polyline(pts, thick, true);
    s->setStyle(lineStyle);
    image->addStroke(s);
    TPointD c;
    for (const TPointD &p : pts) c = c + p;
    image->findRegions();
    // The seed is the average of the corners, so it must fall inside the outline; a concave shape
    // may leave it outside.
    image->fill(TPointD(c.x / pts.size(), c.y / pts.size()), fillStyle);
  }
  void fillDisk(TPointD c, double r, int fillStyle, int lineStyle, double thick) {
    TStroke *s = circle(c, r, thick);
    s->setStyle(lineStyle);
    image->addStroke(s);
    image->findRegions();
    image->fill(c, fillStyle);
  }
  TStroke *line(const std::vector<TPointD> &pts, int lineStyle, double thick) {
    TStroke *s = polyline(pts, thick);
    s->setStyle(lineStyle);
    image->addStroke(s);
    return s;
  }
};

inline std::vector<TPointD> square(TPointD c, double half) {
  return {{c.x - half, c.y - half}, {c.x + half, c.y - half}, {c.x + half, c.y + half},
          {c.x - half, c.y + half}};
}

}  // namespace stagetest
