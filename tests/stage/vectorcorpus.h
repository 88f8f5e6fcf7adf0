#pragma once
// Line drawings with known centre lines and half widths, drawn offscreen
// (TOfflineGL, tglDraw) in black on white 32-bit rasters: the corpus of the
// vectorizer's tests and benchmark.
//
// Coordinates are those of the traced result: x the column, y the row of a
// pixel, the pixel's centre on the integer point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tofflinegl.h"
#include "traster.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorrenderdata.h"

namespace vectorcorpus {

struct TrueLine {
  std::vector<TPointD> path;  // dense enough to measure against
  double halfWidth = 1;
  bool closed = false;
};

inline double segmentDistance(const TPointD &p, const TPointD &a, const TPointD &b) {
  const TPointD ab = b - a, ap = p - a;
  const double l2 = ab.x * ab.x + ab.y * ab.y;
  double t = l2 > 0 ? (ap.x * ab.x + ap.y * ab.y) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = ap.x - t * ab.x, dy = ap.y - t * ab.y;
  return std::sqrt(dx * dx + dy * dy);
}

inline double pathDistance(const TPointD &p, const std::vector<TPointD> &path, bool closed) {
  double best = std::numeric_limits<double>::max();
  if (path.size() == 1) return std::hypot(p.x - path[0].x, p.y - path[0].y);
  for (std::size_t i = 1; i < path.size(); ++i)
    best = std::min(best, segmentDistance(p, path[i - 1], path[i]));
  if (closed && path.size() > 2) best = std::min(best, segmentDistance(p, path.back(), path[0]));
  return best;
}

struct Page {
  TRaster32P raster;
  std::vector<TrueLine> lines;      // lines the tracer should find
  std::vector<TrueLine> untraced;   // drawn but too wide to trace
  std::vector<TPointD> junctions;   // where lines meet or turn
  std::vector<TPoint> specks;       // single noise or lone pixels

  // The nearest true centre line (null without lines) and its distance.
  const TrueLine *nearest(const TPointD &p, double &distance) const {
    const TrueLine *best = nullptr;
    distance = std::numeric_limits<double>::max();
    for (const TrueLine &l : lines) {
      const double d = pathDistance(p, l.path, l.closed);
      if (d < distance) distance = d, best = &l;
    }
    return best;
  }
  // The same, with the open ends of lines running on through their round
  // caps.
  double centreDistance(const TPointD &p, const TrueLine **nearestLine) const {
    double d;
    *nearestLine = nearest(p, d);
    for (const TrueLine &l : lines) {
      if (l.closed || l.path.size() < 2) continue;
      for (int end = 0; end < 2; ++end) {
        const TPointD a = end ? l.path.back() : l.path.front();
        const TPointD b = end ? l.path[l.path.size() - 2] : l.path[1];
        const TPointD t = (1 / std::hypot(a.x - b.x, a.y - b.y)) * (a - b);
        const double cap = segmentDistance(p, a, a + l.halfWidth * t);
        if (cap < d) d = cap, *nearestLine = &l;
      }
    }
    return d;
  }
  double junctionDistance(const TPointD &p) const {
    double best = std::numeric_limits<double>::max();
    for (const TPointD &j : junctions) best = std::min(best, std::hypot(p.x - j.x, p.y - j.y));
    return best;
  }
  // The free ends of the open lines.
  std::vector<TPointD> lineEnds() const {
    std::vector<TPointD> ends;
    for (const TrueLine &l : lines)
      if (!l.closed) ends.push_back(l.path.front()), ends.push_back(l.path.back());
    return ends;
  }
};

// Collects lines, renders them, then adds pixel noise.
class Sketch {
public:
  Sketch(int lx, int ly) : m_page() { m_size = TDimension(lx, ly); }

  void line(TPointD a, TPointD b, double halfWidth) { polyline({a, b}, halfWidth); }
  void polyline(const std::vector<TPointD> &corners, double halfWidth) {
    TrueLine l;
    l.halfWidth = halfWidth;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
      const TPointD a = corners[i], b = corners[i + 1];
      const int n = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y))));
      for (int k = 0; k < n; ++k) l.path.push_back(a + (double(k) / n) * (b - a));
    }
    l.path.push_back(corners.back());
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) m_page.junctions.push_back(corners[i]);
    m_page.lines.push_back(l);
    // Drawn a side at a time, meeting in round ends.
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
      TrueLine side;
      side.halfWidth = halfWidth;
      side.path = {corners[i], corners[i + 1]};
      m_shapes.push_back(side);
    }
  }
  // From angle a0 to a1 (radians, counter-clockwise).
  void arc(TPointD c, double r, double a0, double a1, double halfWidth, bool closed = false) {
    TrueLine l;
    l.halfWidth = halfWidth;
    l.closed = closed;
    const int n = std::max(8, int(std::ceil(std::abs(a1 - a0) * r)));
    for (int k = 0; k <= n; ++k) {
      if (closed && k == n) break;
      const double a = a0 + (a1 - a0) * k / n;
      l.path.push_back(TPointD(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    add(l);
  }
  void circle(TPointD c, double r, double halfWidth) { arc(c, r, 0, 2 * M_PI, halfWidth, true); }
  // Marks a meeting point of lines drawn separately.
  void junction(TPointD p) { m_page.junctions.push_back(p); }
  // A line too wide to trace.
  void bar(TPointD a, TPointD b, double halfWidth) {
    TrueLine l;
    l.halfWidth = halfWidth;
    l.path = {a, b};
    m_bars.push_back(l);
  }
  // A lone black pixel.
  void dot(int x, int y) { m_dots.push_back(TPoint(x, y)); }
  // Isolated single pixels away from every line: black ones (`pepper`)
  // and grey ones of any shade (`speckle`); white ones inside thick lines.
  void noise(int pepper, int speckle, int salt, unsigned seed) {
    m_pepper = pepper, m_speckle = speckle, m_salt = salt, m_seed = seed;
  }
  // Grey edge pixels, as a scanner gives them.
  void smoothEdges() { m_smooth = true; }

  Page render() const {
    // Edges on pixel centres would make widths depend on rounding: the
    // drawing is moved off them by an eighth of a pixel.
    const TPointD shift(0.125, 0.125);
    Page page = m_page;
    page.untraced = m_bars;
    for (std::vector<TrueLine> *lines : {&page.lines, &page.untraced})
      for (TrueLine &l : *lines)
        for (TPointD &p : l.path) p = p + shift;
    for (TPointD &p : page.junctions) p = p + shift;
    TVectorImageP image = new TVectorImage();
    for (const TrueLine &l : m_shapes) image->addStroke(strokeOf(l), false);
    for (const TrueLine &l : m_bars) image->addStroke(strokeOf(l), false);
    TOfflineGL gl(m_size);
    gl.clear(TPixelRGBM32::White);
    // No palette: every style draws black. The pixel centres on integers.
    TVectorRenderData rd(nullptr, nullptr, TTranslation(0.5 + shift.x, 0.5 + shift.y), TRect(), false, false, false,
                         m_smooth);
    gl.draw(TImageP(image.getPointer()), rd);
    page.raster = TRaster32P(gl.getRaster()->clone());
    for (const TPoint &p : m_dots) setPixel(page, p, TPixelRGBM32::Black);
    std::mt19937 random(m_seed);
    auto place = [&](int count, bool inside, auto colour) {
      std::uniform_int_distribution<int> px(8, m_size.lx - 9), py(8, m_size.ly - 9);
      for (int placed = 0, tries = 0; placed < count && tries < 100 * count; ++tries) {
        const TPoint p(px(random), py(random));
        const TPointD q(p.x, p.y);
        double d;
        const TrueLine *l = page.nearest(q, d);
        bool ok = inside ? (l && d < l->halfWidth - 2.5) : (!l || d > l->halfWidth + 3);
        for (const TrueLine &b : m_bars) ok = ok && pathDistance(q, b.path, false) > b.halfWidth + 3;
        for (const TPoint &s : page.specks) ok = ok && std::max(std::abs(s.x - p.x), std::abs(s.y - p.y)) > 2;
        if (!ok) continue;
        setPixel(page, p, colour());
        ++placed;
      }
    };
    std::uniform_int_distribution<int> shade(0, 255);
    place(m_pepper, false, [] { return TPixelRGBM32::Black; });
    place(m_speckle, false, [&] {
      const int v = shade(random);
      return TPixelRGBM32(v, v, v);
    });
    place(m_salt, true, [] { return TPixelRGBM32::White; });
    return page;
  }

private:
  static TStroke *strokeOf(const TrueLine &l) {
    std::vector<TThickPoint> cps;
    const std::vector<TPointD> &p = l.path;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (i > 0) cps.push_back(TThickPoint(0.5 * (p[i - 1] + p[i]), l.halfWidth));
      cps.push_back(TThickPoint(p[i], l.halfWidth));
    }
    if (l.closed) {
      cps.push_back(TThickPoint(0.5 * (p.back() + p.front()), l.halfWidth));
      cps.push_back(TThickPoint(p.front(), l.halfWidth));
    }
    TStroke *s = new TStroke(cps);
    if (l.closed) s->setSelfLoop(true);
    return s;
  }
  static void setPixel(Page &page, const TPoint &p, const TPixelRGBM32 &c) {
    page.raster->pixels(p.y)[p.x] = c;
    page.specks.push_back(p);
  }
  void add(const TrueLine &l) {
    m_page.lines.push_back(l);
    m_shapes.push_back(l);
  }

  TDimension m_size;
  Page m_page;
  std::vector<TrueLine> m_shapes;  // what is drawn
  std::vector<TrueLine> m_bars;
  std::vector<TPoint> m_dots;
  int m_pepper = 0, m_speckle = 0, m_salt = 0;
  unsigned m_seed = 1;
  bool m_smooth = false;
};

// ------------------------------------------------------------------ pages

// Lines 1 to 6 pixels wide at angles 0 to 165 degrees.
inline Page anglesPage(bool smoothEdges = false) {
  Sketch s(420, 420);
  if (smoothEdges) s.smoothEdges();
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 12;
    const TPointD c(60 + (i % 4) * 100, 70 + (i / 4) * 140);
    const TPointD d(40 * std::cos(a), 40 * std::sin(a));
    s.line(c - d, c + d, 0.5 + 0.5 * (i % 6));
  }
  return s.render();
}

// Circles and arcs of several radii and widths.
inline Page circlesPage(bool smoothEdges = false) {
  Sketch s(420, 420);
  if (smoothEdges) s.smoothEdges();
  s.circle(TPointD(90, 90), 60, 1);
  s.circle(TPointD(300, 100), 45, 3);
  s.circle(TPointD(100, 300), 30, 6);
  s.arc(TPointD(300, 300), 70, 0.2, 2.8, 2);
  s.arc(TPointD(300, 290), 40, 3.5, 5.9, 4);
  return s.render();
}

// T, X and Y junctions and corners, arms much longer than a spur.
inline Page junctionsPage() {
  Sketch s(460, 460);
  // T
  s.line(TPointD(30, 380), TPointD(200, 380), 2);
  s.line(TPointD(115, 380), TPointD(115, 270), 2);
  s.junction(TPointD(115, 380));
  // X
  s.line(TPointD(260, 260), TPointD(420, 420), 2);
  s.line(TPointD(260, 420), TPointD(420, 260), 2);
  s.junction(TPointD(340, 340));
  // Y
  s.line(TPointD(120, 140), TPointD(120, 40), 2.5);
  s.line(TPointD(120, 140), TPointD(50, 220), 2.5);
  s.line(TPointD(120, 140), TPointD(190, 220), 2.5);
  s.junction(TPointD(120, 140));
  // Corners of 90 and 60 degrees.
  s.polyline({TPointD(260, 40), TPointD(420, 40), TPointD(420, 200)}, 2);
  s.polyline({TPointD(260, 90), TPointD(360, 90), TPointD(310, 177)}, 1.5);
  return s.render();
}

// Thin and thick lines, a bar too wide to trace, lone pixels, ink at the
// border.
inline Page widthsPage() {
  Sketch s(460, 420);
  const double halves[] = {0.5, 1, 2.5, 5, 9, 15}, ys[] = {30, 75, 120, 170, 235, 315};
  for (int i = 0; i < 6; ++i) s.line(TPointD(40, ys[i]), TPointD(300, ys[i] + 10), halves[i]);
  s.bar(TPointD(360, 60), TPointD(360, 330), 24);
  s.dot(20, 400);
  s.dot(440, 400);
  // Within five pixels of the edge: ignored.
  s.bar(TPointD(2, 10), TPointD(2, 400), 1);
  s.bar(TPointD(30, 417), TPointD(430, 417), 1);
  return s.render();
}

// Lines with isolated pepper, grey speckle and salt in the thick ones.
inline Page noisyPage(unsigned seed) {
  Sketch s(420, 420);
  s.line(TPointD(40, 40), TPointD(380, 120), 1);
  s.line(TPointD(40, 200), TPointD(380, 200), 6);
  s.arc(TPointD(210, 300), 80, 0.3, 2.8, 2.5);
  s.line(TPointD(60, 380), TPointD(360, 260), 3);
  s.noise(300, 300, 40, seed);
  return s.render();
}

// A 2000 x 2000 page of everything above, for the benchmark.
inline Page bigPage() {
  Sketch s(2000, 2000);
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 12;
    const TPointD c(200 + (i % 4) * 300, 200 + (i / 4) * 300), d(120 * std::cos(a), 120 * std::sin(a));
    s.line(c - d, c + d, 0.5 + 0.5 * (i % 6));
  }
  s.circle(TPointD(1500, 300), 160, 2);
  s.circle(TPointD(1500, 800), 120, 5);
  s.arc(TPointD(1500, 1300), 250, 0.3, 2.6, 3);
  s.line(TPointD(200, 1200), TPointD(1000, 1200), 3);
  s.line(TPointD(600, 1200), TPointD(600, 1800), 3);
  s.junction(TPointD(600, 1200));
  s.line(TPointD(200, 1400), TPointD(1000, 1900), 2);
  s.line(TPointD(200, 1900), TPointD(1000, 1400), 2);
  s.junction(TPointD(600, 1650));
  s.polyline({TPointD(1200, 1600), TPointD(1800, 1600), TPointD(1800, 1900)}, 4);
  s.line(TPointD(1200, 1750), TPointD(1700, 1750), 12);
  s.noise(2000, 2000, 0, 7);
  return s.render();
}

// Centre points of traced strokes, sampled along every chunk.
inline std::vector<TThickPoint> tracedPoints(const TVectorImage &image, int perChunk = 8) {
  std::vector<TThickPoint> out;
  for (int i = 0; i < image.getStrokeCount(); ++i) {
    const TStroke *s = image.getStroke(i);
    const int n = s->getChunkCount();
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < perChunk; ++k) out.push_back(s->getThickPoint(s->getW(c, double(k) / perChunk)));
    out.push_back(s->getThickPoint(1));
  }
  return out;
}

// The largest distance of a traced point from the true centre lines (their
// round caps included); with `awayFromJunctions`, only of points farther
// than one line width from where lines meet.
inline double maxCentreLineError(const Page &page, const TVectorImage &image,
                                 bool awayFromJunctions = false) {
  double worst = 0;
  for (const TThickPoint &p : tracedPoints(image)) {
    const TrueLine *l;
    const double d = page.centreDistance(p.point(), &l);
    if (awayFromJunctions && l && page.junctionDistance(p.point()) <= 2 * l->halfWidth + 1) continue;
    worst = std::max(worst, d);
  }
  return worst;
}

}  // namespace vectorcorpus
