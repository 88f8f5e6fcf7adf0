#pragma once
// A point of a stroke's centre line with its thickness (half the width of
// the stroke there), in world units with y up.
#include "tgeometry.h"

struct TThickPoint {
  double x = 0, y = 0, thick = 0;

  constexpr TThickPoint() = default;
  constexpr TThickPoint(double x_, double y_, double thick_ = 0) : x(x_), y(y_), thick(thick_) {}
  constexpr TThickPoint(const TPointD &p, double thick_ = 0) : x(p.x), y(p.y), thick(thick_) {}

  constexpr TPointD point() const { return {x, y}; }
  constexpr operator TPointD() const { return {x, y}; }

  TThickPoint &operator+=(const TThickPoint &p) { x += p.x, y += p.y, thick += p.thick; return *this; }
  TThickPoint &operator-=(const TThickPoint &p) { x -= p.x, y -= p.y, thick -= p.thick; return *this; }
  friend constexpr TThickPoint operator+(const TThickPoint &a, const TThickPoint &b) {
    return {a.x + b.x, a.y + b.y, a.thick + b.thick};
  }
  friend constexpr TThickPoint operator-(const TThickPoint &a, const TThickPoint &b) {
    return {a.x - b.x, a.y - b.y, a.thick - b.thick};
  }
  friend constexpr TThickPoint operator*(double k, const TThickPoint &a) {
    return {k * a.x, k * a.y, k * a.thick};
  }
  friend constexpr TThickPoint operator*(const TThickPoint &a, double k) { return k * a; }
  friend constexpr bool operator==(const TThickPoint &a, const TThickPoint &b) {
    return a.x == b.x && a.y == b.y && a.thick == b.thick;
  }
  friend constexpr bool operator!=(const TThickPoint &a, const TThickPoint &b) { return !(a == b); }
};

// Not-a-point: the marker for "no point" used by tools.
namespace TConsts {
inline const TPointD napd(-1e300, -1e300);
}
