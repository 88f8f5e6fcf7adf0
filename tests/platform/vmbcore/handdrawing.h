#pragma once
// Random drawings as a hand draws them with a mouse or a tablet: one-stroke
// loops ending from 340 to 430 degrees round, arcs stopped short of their
// start, figure eights, looped letters, self-crossing scribbles, rings, and
// lines through other strokes' ends and gaps. The pointer's points lie on
// whole pixels of the view and are fitted as the pen fits them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tstroke.h"

namespace handdrawing {

struct Gesture {
  std::string kind;
  std::vector<TPointD> points;  // the pointer's path in world units
  double thick = 1;             // half the ink's width
  bool pressure = false;        // thickness varying along the stroke
  double zoom = 1, accuracy = 50;
  bool ring = false;            // a closed stroke made whole (no pointer)
  TPointD centre;
  double radius = 0;
  std::string describe() const {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s centre (%.3f, %.3f) radius %.3f thickness %.3f%s zoom %g accuracy %g, %d points",
                  kind.c_str(), centre.x, centre.y, radius, thick, pressure ? " (pressure)" : "", zoom, accuracy,
                  int(points.size()));
    return buf;
  }
};

// The stroke the pen makes of a gesture: points on the view's pixels,
// fitted within the pen's error for its accuracy.
inline TStroke *penStroke(const Gesture &g) {
  if (g.ring) {
    std::vector<TThickPoint> cps;
    const int chunks = 8;
    const double h = M_PI / chunks;
    for (int i = 0; i <= 2 * chunks; ++i) {
      const double k = (i % 2) ? g.radius / std::cos(h) : g.radius;
      cps.push_back(TThickPoint(g.centre.x + k * std::cos(i * h), g.centre.y + k * std::sin(i * h), g.thick));
    }
    cps.back() = cps.front();
    TStroke *s = new TStroke(cps);
    s->setSelfLoop(true);
    return s;
  }
  std::vector<TThickPoint> pts;
  const int n = int(g.points.size());
  for (int i = 0; i < n; ++i) {
    const TPointD &p = g.points[i];
    const double t = n > 1 ? double(i) / (n - 1) : 0;
    const double thick = g.pressure ? g.thick * (0.6 + 0.4 * std::sin(M_PI * (0.15 + 0.7 * t))) : g.thick;
    pts.push_back(TThickPoint(std::round(p.x * g.zoom) / g.zoom, std::round(p.y * g.zoom) / g.zoom, thick));
  }
  const double error = (1 / g.zoom) * 30 / (1 + g.accuracy * 0.5);
  return TStroke::interpolate(pts, error, true);
}

// A curve given by f(t), t in [t0, t1], as pointer events: a few screen
// pixels apart, as a hand moves.
template <class F>
std::vector<TPointD> pointerPath(std::mt19937 &rng, F f, double t0, double t1, double zoom) {
  std::uniform_real_distribution<double> spacing(2, 9);
  std::vector<TPointD> out{f(t0)};
  const int fine = 2000;
  double run = 0, next = spacing(rng) / zoom;
  TPointD last = f(t0);
  for (int i = 1; i <= fine; ++i) {
    const TPointD p = f(t0 + (t1 - t0) * i / fine);
    run += std::sqrt((p.x - last.x) * (p.x - last.x) + (p.y - last.y) * (p.y - last.y));
    last = p;
    if (run >= next || i == fine) out.push_back(p), run = 0, next = spacing(rng) / zoom;
  }
  return out;
}

// One drawing of 2 to 12 strokes within about 140 units.
inline std::vector<Gesture> drawing(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  auto in = [&](double a, double b) { return a + (b - a) * u(rng); };
  const int count = 2 + int(rng() % 11);
  std::vector<Gesture> out;
  // Points other strokes like to pass through: ends and gaps.
  std::vector<TPointD> targets;
  for (int k = 0; k < count; ++k) {
    Gesture g;
    g.thick = std::exp(in(std::log(0.5), std::log(6.0)));
    g.pressure = u(rng) < 0.4;
    const double zooms[] = {0.5, 1, 2, 4};
    g.zoom = zooms[rng() % 4];
    g.accuracy = in(1, 100);
    g.radius = in(8, 40);
    const double rot = in(0, 2 * M_PI), aspect = in(0.7, 1.3), a0 = in(0, 2 * M_PI);
    const int shape = int(rng() % 8);
    // Through another stroke's end or gap half the time.
    const double off = in(0.3, 4), offAngle = in(0, 2 * M_PI);
    const TPointD through = !targets.empty() && u(rng) < 0.6
                                ? targets[rng() % targets.size()] + off * TPointD(std::cos(offAngle), std::sin(offAngle))
                                : TPointD(in(-40, 40), in(-40, 40));
    const double towards = in(0, 2 * M_PI);
    g.centre = through - g.radius * TPointD(std::cos(towards), std::sin(towards));
    const TPointD c = g.centre;
    const double r = g.radius;
    auto place = [&](TPointD p) {  // stretched, turned and moved
      p.x *= aspect;
      return c + TPointD(p.x * std::cos(rot) - p.y * std::sin(rot), p.x * std::sin(rot) + p.y * std::cos(rot));
    };
    const double wobble = in(0, 0.06), wob = in(0, 2 * M_PI);
    auto round = [&](double t) { return place(r * (1 + wobble * std::sin(3 * t + wob)) * TPointD(std::cos(t), std::sin(t))); };
    if (shape <= 1) {
      g.kind = "loop";
      const double sweep = in(340, 430) * M_PI / 180;
      g.points = pointerPath(rng, round, a0, a0 + sweep, g.zoom);
    } else if (shape == 2) {
      g.kind = "arc";
      const double gap = in(0.3, 3) * 2 * g.thick;
      const double sweep = 2 * M_PI - gap / r;
      g.points = pointerPath(rng, round, a0, a0 + sweep, g.zoom);
      targets.push_back(0.5 * (g.points.front() + g.points.back()));
    } else if (shape == 3) {
      g.kind = "eight";
      const double end = in(340, 400) * M_PI / 180;
      g.points = pointerPath(rng, [&](double t) { return place(r * TPointD(std::sin(t), std::sin(t) * std::cos(t))); },
                             M_PI / 4, M_PI / 4 + end, g.zoom);
    } else if (shape == 4) {
      g.kind = "letter";
      const double s = r / 3, t0 = -in(2, 3.2), t1 = in(2, 3.2);
      g.points = pointerPath(rng, [&](double t) { return place(s * TPointD(t - 2 * std::sin(t), 1 - 2 * std::cos(t))); },
                             t0, t1, g.zoom);
    } else if (shape == 5) {
      g.kind = "scribble";
      const int a = 1 + int(rng() % 3), b = 2 + int(rng() % 3);
      const double ph = in(0, M_PI), span = in(1.2, 2.2) * M_PI;
      g.points = pointerPath(rng, [&](double t) { return place(r * TPointD(std::sin(a * t + ph), std::sin(b * t))); },
                             a0, a0 + span, g.zoom);
    } else if (shape == 6) {
      g.kind = "ring";
      g.ring = true;
      g.pressure = false;
    } else {
      g.kind = "line";
      const double len = in(15, 70), bend = in(-0.3, 0.3);
      const TPointD d(std::cos(towards), std::sin(towards)), n(-d.y, d.x);
      g.centre = through;
      g.points = pointerPath(rng, [&](double t) { return through + t * len * d + (bend * len * (0.25 - t * t)) * n; },
                             -0.5, 0.5, g.zoom);
    }
    if (!g.ring && g.points.size() > 1) {
      targets.push_back(g.points.front());
      targets.push_back(g.points.back());
    }
    out.push_back(g);
  }
  return out;
}

// The seeds a sweep of random drawings runs: `count` from seed 1 and the
// `extra` ones, unless <prefix>_SEEDS (how many) or <prefix>_FIRST (the
// first) name a range of their own.
inline std::vector<int> seedsToRun(const std::string &prefix, int count, const std::vector<int> &extra) {
  const char *seeds = std::getenv((prefix + "_SEEDS").c_str());
  const char *first = std::getenv((prefix + "_FIRST").c_str());
  const int from = first ? std::atoi(first) : 1;
  if (seeds) count = std::max(1, std::atoi(seeds));
  std::vector<int> list;
  for (int seed = from; seed < from + count; ++seed) list.push_back(seed);
  if (!seeds && !first) list.insert(list.end(), extra.begin(), extra.end());
  return list;
}

}  // namespace handdrawing
