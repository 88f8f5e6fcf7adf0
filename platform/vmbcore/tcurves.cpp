#include "tcurves.h"

#include <algorithm>
#include <cmath>

namespace {
// Antiderivative of sqrt(u^2 + k), k >= 0.
double sqrtIntegral(double u, double k) {
  double s = std::sqrt(u * u + k);
  if (k <= 0) return 0.5 * u * std::fabs(u);
  return 0.5 * (u * s + k * std::asinh(u / std::sqrt(k)));
}
}  // namespace

// Power form: exact at t = 0 and on chunks reduced to a point.
TThickPoint TThickQuadratic::getThickPoint(double t) const {
  if (t >= 1) return p2;
  return p0 + (2 * t) * (p1 - p0) + (t * t) * (p0 - 2.0 * p1 + p2);
}

TPointD TThickQuadratic::getPoint(double t) const {
  if (t >= 1) return p2.point();
  return TPointD(p0.x + 2 * t * (p1.x - p0.x) + t * t * (p0.x - 2 * p1.x + p2.x),
                 p0.y + 2 * t * (p1.y - p0.y) + t * t * (p0.y - 2 * p1.y + p2.y));
}

TPointD TThickQuadratic::getSpeed(double t) const {
  TPointD a = p1.point() - p0.point(), b = p2.point() - p1.point();
  return 2.0 * ((1 - t) * a + t * b);
}

TPointD TThickQuadratic::getTangent(double t) const {
  TPointD v = getSpeed(t);
  double scale = norm2(p2.point() - p0.point()) + norm2(p1.point() - p0.point());
  if (norm2(v) > 1e-24 * std::max(scale, 1e-300)) return v;
  // A vanishing speed: the chunk turns back on itself at t, or a control
  // point coincides with an end. Use the second derivative oriented forward.
  TPointD acc = 2.0 * (p0.point() - 2.0 * p1.point() + p2.point());
  if (norm2(acc) > 0) return t < 0.5 ? acc : (t > 0.5 ? -1.0 * acc : acc);
  return p2.point() - p0.point();
}

double TThickQuadratic::getLength(double t0, double t1) const {
  if (t1 <= t0) return 0;
  // |P'(t)| = 2 |A t + B|
  TPointD A = p0.point() - 2.0 * p1.point() + p2.point();
  TPointD B = p1.point() - p0.point();
  double a = norm2(A), b = dot(A, B), c = norm2(B);
  if (a <= 1e-18 * std::max(c, 1e-300)) return 2 * std::sqrt(c) * (t1 - t0);
  double k = std::max(0.0, c / a - (b / a) * (b / a));
  double u0 = t0 + b / a, u1 = t1 + b / a;
  double span = std::max(std::fabs(u0), std::fabs(u1));
  if (k < 1e-14 * span * span) k = 0;
  return 2 * std::sqrt(a) * (sqrtIntegral(u1, k) - sqrtIntegral(u0, k));
}

double TThickQuadratic::getParameterAtLength(double length) const {
  if (length <= 0) return 0;
  double total = getLength();
  if (length >= total) return 1;
  double lo = 0, hi = 1, t = length / total;
  for (int i = 0; i < 60; ++i) {
    double f = getLength(0, t) - length;
    if (std::fabs(f) < 1e-12 * std::max(1.0, total)) break;
    if (f > 0) hi = t; else lo = t;
    double v = norm(getSpeed(t));
    double next = v > 1e-12 ? t - f / v : 0.5 * (lo + hi);
    t = (next > lo && next < hi) ? next : 0.5 * (lo + hi);
  }
  return t;
}

double TThickQuadratic::getT(const TPointD &p, double *distance2) const {
  // Minimise |P(t) - p|^2. Its derivative is a multiple of the cubic
  // f(t) = (P(t) - p) . (B + tA) = a t^3 + 3b t^2 + c t + e (A = P0 - 2P1 + P2,
  // B = P1 - P0); the roots of f' cut [0, 1] into pieces where f is
  // monotone, and an inner minimum is where f rises through zero in one of
  // them, found there by Newton's method kept inside the piece.
  const TPointD A = p0.point() - 2.0 * p1.point() + p2.point(), B = p1.point() - p0.point(), C = p0.point() - p;
  const double a = norm2(A), b = dot(A, B), c = 2 * norm2(B) + dot(C, A);
  double cuts[4] = {0, 0, 0, 0};
  int count = 1;
  auto cut = [&](double t) {
    if (t > 0 && t < 1) cuts[count++] = t;
  };
  // f'(t) = 3a t^2 + 6b t + c.
  if (a > 0) {
    const double disc = b * b - a * c / 3;
    if (disc > 0) {
      const double q = -(b + std::copysign(std::sqrt(disc), b));
      double r0 = q / a, r1 = q != 0 ? c / (3 * q) : r0;
      if (r0 > r1) std::swap(r0, r1);
      cut(r0);
      if (r1 != r0) cut(r1);
    }
  } else if (b != 0) {
    cut(-c / (6 * b));
  }
  cuts[count++] = 1;

  const TPointD acc = 2.0 * A;
  auto slope = [&](double t) { return dot(getPoint(t) - p, getSpeed(t)); };
  double bestT = 0, bestD = tdistance2(getPoint(0), p);
  double d1 = tdistance2(getPoint(1), p);
  if (d1 < bestD) bestD = d1, bestT = 1;
  double fNext = slope(0);
  for (int i = 1; i < count; ++i) {
    double lo = cuts[i - 1], hi = cuts[i];
    const double fLo = fNext, fHi = slope(hi);
    fNext = fHi;
    if (!(fLo <= 0 && fHi > 0)) continue;
    double t = lo;
    if (fLo < 0) {
      // Newton from where the chord through the piece's ends crosses zero.
      t = std::clamp(lo + (hi - lo) * (-fLo / (fHi - fLo)), lo, hi);
      if (!(t > lo && t < hi)) t = 0.5 * (lo + hi);
      for (int it = 0; it < 100; ++it) {
        const TPointD q = getPoint(t) - p, v = getSpeed(t);
        const double g = dot(q, v), h = norm2(v) + dot(q, acc);
        if (g == 0) break;
        (g < 0 ? lo : hi) = t;
        double next = h > 0 ? t - g / h : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - t) < 1e-14) {
          t = next;
          break;
        }
        t = next;
      }
    }
    const double d = tdistance2(getPoint(t), p);
    if (d < bestD) bestD = d, bestT = t;
  }
  if (distance2) *distance2 = bestD;
  return bestT;
}

void TThickQuadratic::split(double t, TThickQuadratic &first, TThickQuadratic &second) const {
  if (t <= 0) {
    first = TThickQuadratic(p0, p0, p0);
    second = *this;
    return;
  }
  if (t >= 1) {
    first = *this;
    second = TThickQuadratic(p2, p2, p2);
    return;
  }
  TThickPoint a = p0 + t * (p1 - p0);
  TThickPoint b = p1 + t * (p2 - p1);
  TThickPoint m = a + t * (b - a);
  TThickPoint s0 = p0, s2 = p2;
  first = TThickQuadratic(s0, a, m);
  second = TThickQuadratic(m, b, s2);
}

TRectD TThickQuadratic::getBBox() const {
  TRectD r(p0.point(), p2.point());
  // Extremes where the derivative of each coordinate vanishes.
  double dx = p0.x - 2 * p1.x + p2.x, dy = p0.y - 2 * p1.y + p2.y;
  if (dx != 0) {
    double t = (p0.x - p1.x) / dx;
    if (t > 0 && t < 1) {
      double x = getPoint(t).x;
      r.x0 = std::min(r.x0, x), r.x1 = std::max(r.x1, x);
    }
  }
  if (dy != 0) {
    double t = (p0.y - p1.y) / dy;
    if (t > 0 && t < 1) {
      double y = getPoint(t).y;
      r.y0 = std::min(r.y0, y), r.y1 = std::max(r.y1, y);
    }
  }
  return r;
}

TRectD TThickQuadratic::getThickBBox() const {
  double th = std::max({std::fabs(p0.thick), std::fabs(p1.thick), std::fabs(p2.thick)});
  TRectD r = getBBox();
  return TRectD(r.x0 - th, r.y0 - th, r.x1 + th, r.y1 + th);
}
