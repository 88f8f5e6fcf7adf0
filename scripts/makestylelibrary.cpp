// Makes the bundled style library under a root folder: the textures
// (root/textures/*.bmp, drawn here pixel by pixel, tileable) and the custom
// styles (root/library/custom styles/*.pli, small vector drawings written
// with the library's own pli writer).
//
//   makestylelibrary <root folder>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "texception.h"
#include "timagewriter.h"
#include "tpli.h"
#include "traster.h"
#include "tstroke.h"
#include "tsystem.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Deterministic value noise in 0..1, periodic over the tile.
double hashNoise(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so the products may overflow and still give the same
  // value on every run.
  unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + unsigned(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

// Rounds to nearest after the range test: 254.6 gives 255 and -0.3 gives 0.
int clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5); }

using Shader = std::function<TPixelRGBM32(int x, int y)>;

void writeTexture(const TFilePath &path, int w, int h, const Shader &shader) {
  TRaster32P ras(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ras->pixels(y)[x] = shader(x, y);
  TImageWriter::save(path, TRasterP(ras));
}

TPixelRGBM32 rgb(double r, double g, double b) { return TPixelRGBM32(clamp255(r), clamp255(g), clamp255(b)); }

// Red bricks in running bond, 32 x 16 with 2-pixel mortar joints.
TPixelRGBM32 brickwork(int x, int y) {
  int row = y / 16, yy = y % 16;
  // Odd rows move by half a brick: at y = 20, x = 16 gives xx = 0, a vertical joint, while in row
  // 0 the same x is mid-brick.
  int xx = (x + (row % 2) * 16) % 32;
  double n = hashNoise(x, y, 1);
  if (yy < 2 || xx < 2) return rgb(190 + 30 * n, 185 + 30 * n, 170 + 30 * n);
  // Hashes the brick number and row, so the tone changes from brick to brick while n changes from
  // pixel to pixel.
  double tone = hashNoise((x + (row % 2) * 16) / 32, row, 2);
  return rgb(150 + 50 * tone + 25 * n, 55 + 20 * tone + 15 * n, 35 + 15 * n);
}

// Tongues of flame rising from a hot base, one row of them per tile.
TPixelRGBM32 flame(int x, int y) {
  double u = x / 128.0, v = y / 128.0;
  // Whole numbers of waves (4, 9 and 17) make the left and right edges meet. The amplitudes sum to
  // 0.37, so top stays between 0.18 and 0.92 and can be divided by below.
  double top = 0.55 + 0.2 * std::sin(2 * Pi * 4 * u) + 0.12 * std::sin(2 * Pi * 9 * u + 1.3) +
               0.05 * std::sin(2 * Pi * 17 * u + 0.4);
  double heat = (top - v) / top + 0.08 * (hashNoise(x, y, 3) - 0.5);
  heat = std::max(0.0, std::min(1.0, heat));
  double glow = std::max(0.0, 0.35 - v) * 1.5;
  heat = std::min(1.0, heat + glow * (1 - heat));
  // The different powers make red rise first and blue last: heat 0.25 gives 158, 25, 5.
  return rgb(60 + 195 * std::sqrt(heat), 10 + 235 * heat * heat, 5 + 120 * std::pow(heat, 5));
}

// Water with bright ripples; 96 pixels square, so not a power of two.
TPixelRGBM32 pool(int x, int y) {
  // One full turn per 96 pixels; only whole multiples of u and v are used below, so opposite edges
  // join.
  double u = 2 * Pi * x / 96.0, v = 2 * Pi * y / 96.0;
  double r = std::sin(u * 2 + std::sin(v * 3)) + std::sin(v * 2 + std::sin(u * 2)) + 0.5 * std::sin((u + v) * 3);
  // c is 1 where r is 0, and 0 from |r| = 1.25 on. The sixth power thins the ripples: |r| = 0.25
  // leaves 0.8^6, about 0.26.
  double c = std::pow(std::max(0.0, 1 - std::fabs(r) * 0.8), 6);
  return rgb(40 + 180 * c, 130 + 110 * c, 190 + 65 * c);
}

// Four horizontal planks with grain and dark joints.
TPixelRGBM32 woodplanks(int x, int y) {
  int plank = y / 32, yy = y % 32;
  if (yy == 0) return rgb(60, 35, 20);
  double offset = hashNoise(plank, 0, 4) * 50;
  // x runs through two whole waves over 128 pixels, so the grain joins at the sides for any
  // offset; the 3 gives three grain lines per plank.
  double grain = std::sin(2 * Pi * (yy / 32.0 * 3 + 0.15 * std::sin(2 * Pi * (x + offset) / 128.0 * 2)));
  double n = hashNoise(x, y, 5);
  double base = 0.75 + 0.25 * hashNoise(plank, 1, 6);
  return rgb((165 + 25 * grain + 10 * n) * base, (105 + 18 * grain + 8 * n) * base, (55 + 10 * grain) * base);
}

// ---------------------------------------------------------------- patterns

using Points = std::vector<TPointD>;

// Returns n + 1 points from angle 0 through a full turn, so the closing point is in the list.
// `turn` is in radians and rotates about the ellipse's own centre.
Points ellipse(double cx, double cy, double rx, double ry, int n = 24, double turn = 0) {
  Points p;
  for (int i = 0; i <= n; ++i) {
    double a = 2 * Pi * i / n;
    double x = rx * std::cos(a), y = ry * std::sin(a);
    p.push_back(TPointD(cx + x * std::cos(turn) - y * std::sin(turn), cy + x * std::sin(turn) + y * std::cos(turn)));
  }
  return p;
}

// One drawing and its palette. The drawing functions call color() first, because stroke() takes
// the style numbers it returns; save() comes last.
struct Pattern {
  TVectorPaletteP palette{new TVectorPalette()};
  TVectorImageP image{new TVectorImage()};

  int color(int r, int g, int b) { return palette->addStyle(TPixelRGBM32(r, g, b)); }
  // A stroke through the points; a closed one is filled at `inside` when
  // `fillStyle` is given.
  void stroke(Points points, double thick, int style, bool closed = false, int fillStyle = 0,
              TPointD inside = TPointD()) {
    TStroke *s = nullptr;
    if (closed) {
      // Straight chunks around the outline, closed on its first point.
      if (points.size() > 1 && points.front() == points.back()) points.pop_back();
      std::vector<TThickPoint> cps;
      for (size_t i = 0; i < points.size(); ++i) {
        // A middle control point halfway between two corners keeps the chunk straight. With the
        // closing pair below, n points give 2n + 1 control points, so a triangle has 7.
        if (i > 0) cps.push_back(TThickPoint((points[i - 1] + points[i]) * 0.5, thick));
        cps.push_back(TThickPoint(points[i], thick));
      }
      cps.push_back(TThickPoint((points.back() + points.front()) * 0.5, thick));
      cps.push_back(TThickPoint(points.front(), thick));
      s = new TStroke(cps);
      s->setSelfLoop(true);
    } else {
      std::vector<TThickPoint> thickPoints;
      for (const TPointD &p : points) thickPoints.push_back(TThickPoint(p, thick));
      s = TStroke::interpolate(thickPoints, 0.2, true);
    }
    s->setStyle(style);
    image->addStroke(s);
    // Regions are found again after each stroke, because fill() needs the region that the new
    // outline encloses.
    image->findRegions();
    // A missed fill is only reported: the drawing is still saved and the exit code does not
    // change.
    if (closed && fillStyle && !image->fill(inside, fillStyle))
      std::fprintf(stderr, "no region at %g %g\n", inside.x, inside.y);
  }
  void save(const TFilePath &path) {
    image->setPalette(palette.getPointer());
    TPliLevel level;
    level.palette = palette;
    level.frames.push_back({TFrameId(1), image});
    TPli::save(path, level);
  }
};

void bigLeaf(Pattern &p) {
  int edge = p.color(20, 90, 30), body = p.color(70, 170, 60);
  Points outline;
  for (int i = 0; i <= 20; ++i) {
    double t = i / 20.0;
    outline.push_back(TPointD(100 * t, 28 * std::sin(Pi * t)));
  }
  // Starts at 19 so that the tip is not doubled, and ends at 0 on the first point, which stroke()
  // drops.
  for (int i = 19; i >= 0; --i) {
    double t = i / 20.0;
    outline.push_back(TPointD(100 * t, -24 * std::sin(Pi * t)));
  }
  p.stroke(outline, 1.2, edge, true, body, TPointD(50, 0));
  p.stroke({{-12, -2}, {0, 0}, {50, 2}, {92, 0}}, 0.8, edge);
  for (int i = 1; i <= 4; ++i) {
    double x = 18.0 * i;
    // Heights of 16 and 13, against the outline's 28 and 24 at the same x, end the side veins
    // inside the leaf.
    p.stroke({{x, 1}, {x + 10, 16 * std::sin(Pi * (x + 10) / 100)}}, 0.5, edge);
    p.stroke({{x, -1}, {x + 10, -13 * std::sin(Pi * (x + 10) / 100)}}, 0.5, edge);
  }
}

void fish(Pattern &p) {
  int line = p.color(120, 50, 0), body = p.color(255, 140, 30), eye = p.color(0, 0, 0);
  p.stroke(ellipse(40, 0, 36, 18), 1.2, line, true, body, TPointD(40, 0));
  // The tail starts at x = 4, the body's leftmost point (40 - 36). Its fill point lies between
  // there and the notch at x = -12.
  p.stroke({{4, 0}, {-16, 16}, {-12, 0}, {-16, -16}, {4, 0}}, 1.2, line, true, body, TPointD(-9, 0));
  p.stroke(ellipse(62, 5, 2.5, 2.5, 12), 1.2, eye, true, eye, TPointD(62, 5));
  p.stroke({{50, -14}, {44, 0}, {50, 14}}, 0.8, line);
}

void flower(Pattern &p) {
  int line = p.color(150, 20, 90), petal = p.color(250, 130, 190), heart = p.color(250, 210, 40);
  for (int i = 0; i < 5; ++i) {
    double a = 2 * Pi * i / 5 + Pi / 2;
    // Turning by a points the long axis outward. A petal spans 7 to 41 from the centre, so 30 is
    // inside it, and the heart of radius 9 overlaps its inner end.
    p.stroke(ellipse(24 * std::cos(a), 24 * std::sin(a), 17, 9, 20, a), 1, line, true, petal,
             TPointD(30 * std::cos(a), 30 * std::sin(a)));
  }
  p.stroke(ellipse(0, 0, 9, 9), 1, line, true, heart, TPointD(0, 0));
}

void orme(Pattern &p) {
  int c = p.color(110, 70, 40);
  // Two paw prints, one ahead of the other.
  for (int k = 0; k < 2; ++k) {
    double ox = k * 60, oy = k ? 14 : -14;
    p.stroke(ellipse(ox, oy, 10, 8), 0.8, c, true, c, TPointD(ox, oy));
    for (int t = 0; t < 4; ++t) {
      double a = Pi / 2 + (t - 1.5) * 0.55;
      double tx = ox + 16 * std::cos(a) * 0.9 + 0, ty = oy + 14 * std::sin(a);
      p.stroke(ellipse(tx, ty, 3.5, 4.5, 12), 0.8, c, true, c, TPointD(tx, ty));
    }
  }
}

void grain(Pattern &p) {
  int stem = p.color(140, 110, 40), seed = p.color(230, 190, 90);
  p.stroke({{-10, 0}, {30, 0}, {80, 0}}, 1, stem);
  for (int i = 0; i < 5; ++i) {
    double x = 18 + 13 * i;
    p.stroke(ellipse(x, 7, 7, 3.5, 16, 0.5), 0.8, stem, true, seed, TPointD(x, 7));
    p.stroke(ellipse(x, -7, 7, 3.5, 16, -0.5), 0.8, stem, true, seed, TPointD(x, -7));
  }
  // A half-length of 7 around x = 87 makes the last grain begin at 80, where the stem ends.
  p.stroke(ellipse(87, 0, 7, 3.5, 16), 0.8, stem, true, seed, TPointD(87, 0));
}

void footprint(Pattern &p) {
  int c = p.color(90, 90, 100);
  p.stroke(ellipse(0, 0, 20, 9, 24, 0), 0.8, c, true, c, TPointD(0, 0));
  p.stroke(ellipse(-26, 0, 8, 7.5), 0.8, c, true, c, TPointD(-26, 0));
  for (int t = 0; t < 5; ++t) {
    // The toes run from y = -8 to 8.8, the last one larger. Their x falls back on both sides of
    // the middle: 21.25 for t = 0, 24.25 for t = 2.
    double y = -8 + 4.2 * t, r = t == 4 ? 3.8 : 2.6;
    p.stroke(ellipse(25 - std::fabs(t - 2.5) * 1.5, y, r, r * 0.85, 12), 0.6, c, true, c,
             TPointD(25 - std::fabs(t - 2.5) * 1.5, y));
  }
}

void plume(Pattern &p) {
  int shaft = p.color(60, 60, 70), barb = p.color(120, 140, 200);
  Points spine;
  for (int i = 0; i <= 10; ++i) spine.push_back(TPointD(10 * i, 6 * std::sin(Pi * i / 10)));
  p.stroke(spine, 1, shaft);
  for (int i = 1; i < 10; ++i) {
    double x = 10 * i, y = 6 * std::sin(Pi * i / 10), len = 14 * std::sin(Pi * i / 10) + 4;
    p.stroke({{x, y}, {x + len * 0.6, y + len}}, 0.6, barb);
    p.stroke({{x, y}, {x + len * 0.6, y - len * 0.8}}, 0.6, barb);
  }
}

void stain(Pattern &p) {
  int edge = p.color(30, 60, 140), body = p.color(80, 120, 210);
  Points blob;
  for (int i = 0; i <= 36; ++i) {
    double a = 2 * Pi * i / 36;
    // Whole multiples of the angle close the outline, and r stays between 17 and 43, so the origin
    // is inside for the fill.
    double r = 30 + 6 * std::sin(3 * a) + 4 * std::sin(5 * a + 1) + 3 * std::cos(7 * a);
    blob.push_back(TPointD(r * std::cos(a), r * 0.8 * std::sin(a)));
  }
  p.stroke(blob, 0.8, edge, true, body, TPointD(0, 0));
  p.stroke(ellipse(44, 10, 4, 4, 12), 0.6, edge, true, body, TPointD(44, 10));
  p.stroke(ellipse(-42, -16, 3, 3, 12), 0.6, edge, true, body, TPointD(-42, -16));
}

void star(Pattern &p) {
  int edge = p.color(180, 110, 0), body = p.color(255, 220, 40);
  Points points;
  for (int i = 0; i <= 10; ++i) {
    // Steps of 36 degrees alternate tips at 40 with notches at 16. i = 10 lands on the first tip
    // again, which gives 10 edges and 21 control points.
    double a = Pi / 2 + Pi * i / 5, r = i % 2 ? 16 : 40;
    points.push_back(TPointD(r * std::cos(a), r * std::sin(a)));
  }
  std::vector<TThickPoint> thick;
  // Straight edges: each corner a chunk boundary.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    thick.push_back(TThickPoint(points[i], 1.2));
    thick.push_back(TThickPoint((points[i] + points[i + 1]) * 0.5, 1.2));
  }
  thick.push_back(TThickPoint(points.back(), 1.2));
  auto *s = new TStroke(thick);
  s->setStyle(edge);
  s->setSelfLoop(true);
  p.image->addStroke(s);
  p.image->findRegions();
  p.image->fill(TPointD(0, 0), body);
}

void halfmoon(Pattern &p) {
  int edge = p.color(150, 130, 20), body = p.color(250, 240, 150);
  Points crescent;
  for (int i = 0; i <= 20; ++i) {
    double a = -Pi / 2 + Pi * i / 20;
    crescent.push_back(TPointD(36 * std::cos(a), 36 * std::sin(a)));
  }
  // The way back follows an ellipse of half-width 14. The outer arc already holds both horns, so
  // 20 and 0 are left out. At y = 0 the crescent spans 14 to 36, around the fill point at 25.
  for (int i = 19; i >= 1; --i) {
    double a = -Pi / 2 + Pi * i / 20;
    crescent.push_back(TPointD(14 * std::cos(a), 36 * std::sin(a)));
  }
  p.stroke(crescent, 1, edge, true, body, TPointD(25, 0));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makestylelibrary <root folder>\n");
    return 2;
  }
  try {
    TFilePath root(argv[1]);
    TFilePath textures = root + "textures", custom = root + "library" + "custom styles";
    TSystem::mkDir(textures);
    TSystem::mkDir(custom);
    // The sizes must keep to the shaders' periods: flame divides by 128 and pool by 96, so another
    // size would break the join at the edges.
    writeTexture(textures + "brickwork.bmp", 128, 128, brickwork);
    writeTexture(textures + "flame.bmp", 128, 128, flame);
    writeTexture(textures + "pool.bmp", 96, 96, pool);
    writeTexture(textures + "woodplanks.bmp", 128, 128, woodplanks);
    const std::pair<const char *, void (*)(Pattern &)> patterns[] = {
        {"big_leaf", bigLeaf}, {"fish", fish},           {"flower", flower}, {"orme", orme},   {"grain", grain},
        {"footprint", footprint}, {"plume2", plume}, {"stain", stain},   {"star", star}, {"halfmoon", halfmoon}};
    for (auto &[name, draw] : patterns) {
      Pattern pattern;
      draw(pattern);
      pattern.save(custom + (std::string(name) + ".pli"));
    }
  } catch (const TException &e) {
    // Files written before the exception stay on disk.
    std::fprintf(stderr, "%s\n", toUtf8String(e.getMessage()).c_str());
    return 1;
  }
  return 0;
}
