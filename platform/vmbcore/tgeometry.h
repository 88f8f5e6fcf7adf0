#pragma once
// Plain value types of 2-D geometry: points, dimensions, rectangles and
// affine maps. World coordinates have y pointing up unless a caller says
// otherwise.
#include <algorithm>
#include <cmath>

template <class T>
struct TPointT {
  T x = 0, y = 0;
  constexpr TPointT() = default;
  constexpr TPointT(T x_, T y_) : x(x_), y(y_) {}

  TPointT &operator+=(const TPointT &p) { x += p.x, y += p.y; return *this; }
  TPointT &operator-=(const TPointT &p) { x -= p.x, y -= p.y; return *this; }
  friend constexpr TPointT operator+(TPointT a, TPointT b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr TPointT operator-(TPointT a, TPointT b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr TPointT operator-(TPointT a) { return {-a.x, -a.y}; }
  friend constexpr TPointT operator*(T k, TPointT a) { return {k * a.x, k * a.y}; }
  friend constexpr TPointT operator*(TPointT a, T k) { return {k * a.x, k * a.y}; }
  friend constexpr bool operator==(TPointT a, TPointT b) { return a.x == b.x && a.y == b.y; }
  friend constexpr bool operator!=(TPointT a, TPointT b) { return !(a == b); }
};

using TPoint = TPointT<int>;
using TPointD = TPointT<double>;

inline TPointD convert(const TPoint &p) { return {double(p.x), double(p.y)}; }
// Rounds to the nearest integer point.
inline TPoint convert(const TPointD &p) {
  return {int(std::floor(p.x + 0.5)), int(std::floor(p.y + 0.5))};
}
inline TPointD operator/(const TPointD &a, double k) { return {a.x / k, a.y / k}; }
inline double dot(const TPointD &a, const TPointD &b) { return a.x * b.x + a.y * b.y; }
inline double cross(const TPointD &a, const TPointD &b) { return a.x * b.y - a.y * b.x; }
inline double norm2(const TPointD &p) { return p.x * p.x + p.y * p.y; }
inline double norm(const TPointD &p) { return std::sqrt(norm2(p)); }
inline double tdistance2(const TPointD &a, const TPointD &b) { return norm2(a - b); }
inline double tdistance(const TPointD &a, const TPointD &b) { return norm(a - b); }
// The unit vector of p; the zero vector stays zero.
inline TPointD normalize(const TPointD &p) {
  double n = norm(p);
  return n > 0 ? TPointD(p.x / n, p.y / n) : TPointD();
}
// p turned a quarter turn counter-clockwise.
inline TPointD rotate90(const TPointD &p) { return {-p.y, p.x}; }

template <class T>
struct TDimensionT {
  T lx = 0, ly = 0;
  constexpr TDimensionT() = default;
  constexpr TDimensionT(T lx_, T ly_) : lx(lx_), ly(ly_) {}
  friend constexpr bool operator==(TDimensionT a, TDimensionT b) { return a.lx == b.lx && a.ly == b.ly; }
  friend constexpr bool operator!=(TDimensionT a, TDimensionT b) { return !(a == b); }
};

using TDimension = TDimensionT<int>;
using TDimensionD = TDimensionT<double>;

// An axis-aligned rectangle from (x0, y0) to (x1, y1). Integer rectangles
// include both ends (a one-pixel rectangle has x0 == x1); a rectangle with
// x0 > x1 or y0 > y1 is empty. Double rectangles are continuous.
template <class T>
struct TRectT {
  T x0, y0, x1, y1;
  // The empty rectangle.
  constexpr TRectT() : x0(0), y0(0), x1(-1), y1(-1) {}
  constexpr TRectT(T x0_, T y0_, T x1_, T y1_) : x0(x0_), y0(y0_), x1(x1_), y1(y1_) {}
  TRectT(const TPointT<T> &a, const TPointT<T> &b)
      : x0(std::min(a.x, b.x)), y0(std::min(a.y, b.y)),
        x1(std::max(a.x, b.x)), y1(std::max(a.y, b.y)) {}
  // A rectangle of the given size with its bottom-left corner at `origin`.
  TRectT(const TPointT<T> &origin, const TDimensionT<T> &size);

  bool isEmpty() const;
  T getLx() const;
  T getLy() const;
  TDimensionT<T> getSize() const { return {getLx(), getLy()}; }
  TPointT<T> getP00() const { return {x0, y0}; }
  TPointT<T> getP10() const { return {x1, y0}; }
  TPointT<T> getP01() const { return {x0, y1}; }
  TPointT<T> getP11() const { return {x1, y1}; }

  bool contains(const TPointT<T> &p) const {
    return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1;
  }
  bool contains(const TRectT &r) const {
    return r.isEmpty() || (x0 <= r.x0 && r.x1 <= x1 && y0 <= r.y0 && r.y1 <= y1);
  }
  bool overlaps(const TRectT &r) const {
    return !isEmpty() && !r.isEmpty() && x0 <= r.x1 && r.x0 <= x1 && y0 <= r.y1 && r.y0 <= y1;
  }
  // Moves the rectangle by p.
  TRectT &operator+=(const TPointT<T> &p) { x0 += p.x, x1 += p.x, y0 += p.y, y1 += p.y; return *this; }
  TRectT &operator-=(const TPointT<T> &p) { return *this += -p; }
  friend TRectT operator+(TRectT r, const TPointT<T> &p) { return r += p; }
  friend TRectT operator-(TRectT r, const TPointT<T> &p) { return r -= p; }
  // Intersection; empty when they do not meet.
  friend TRectT operator*(const TRectT &a, const TRectT &b) {
    if (a.isEmpty() || b.isEmpty()) return TRectT();
    TRectT r(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
    return r.isEmpty() ? TRectT() : r;
  }
  // The smallest rectangle holding both.
  friend TRectT operator+(const TRectT &a, const TRectT &b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return TRectT(std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1));
  }
  TRectT &operator+=(const TRectT &r) { return *this = *this + r; }
  TRectT &operator*=(const TRectT &r) { return *this = *this * r; }
  // Grows the rectangle by d on every side (shrinks for negative d).
  TRectT enlarge(T d) const { return isEmpty() ? *this : TRectT(x0 - d, y0 - d, x1 + d, y1 + d); }

  friend bool operator==(const TRectT &a, const TRectT &b) {
    if (a.isEmpty() && b.isEmpty()) return true;
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
  }
  friend bool operator!=(const TRectT &a, const TRectT &b) { return !(a == b); }
};

template <> inline bool TRectT<int>::isEmpty() const { return x0 > x1 || y0 > y1; }
template <> inline bool TRectT<double>::isEmpty() const { return x0 > x1 || y0 > y1; }
template <> inline int TRectT<int>::getLx() const { return x1 >= x0 ? x1 - x0 + 1 : 0; }
template <> inline int TRectT<int>::getLy() const { return y1 >= y0 ? y1 - y0 + 1 : 0; }
template <> inline double TRectT<double>::getLx() const { return x1 >= x0 ? x1 - x0 : 0; }
template <> inline double TRectT<double>::getLy() const { return y1 >= y0 ? y1 - y0 : 0; }
template <>
inline TRectT<int>::TRectT(const TPointT<int> &o, const TDimensionT<int> &d)
    : x0(o.x), y0(o.y), x1(o.x + d.lx - 1), y1(o.y + d.ly - 1) {}
template <>
inline TRectT<double>::TRectT(const TPointT<double> &o, const TDimensionT<double> &d)
    : x0(o.x), y0(o.y), x1(o.x + d.lx), y1(o.y + d.ly) {}

using TRect = TRectT<int>;
using TRectD = TRectT<double>;

inline TRectD convert(const TRect &r) {
  return r.isEmpty() ? TRectD() : TRectD(r.x0, r.y0, r.x1 + 1, r.y1 + 1);
}

// The affine map p -> (a11 x + a12 y + a13, a21 x + a22 y + a23).
class TAffine {
public:
  double a11 = 1, a12 = 0, a13 = 0;
  double a21 = 0, a22 = 1, a23 = 0;

  constexpr TAffine() = default;
  constexpr TAffine(double p11, double p12, double p13, double p21, double p22, double p23)
      : a11(p11), a12(p12), a13(p13), a21(p21), a22(p22), a23(p23) {}

  // Composition: (a * b)(p) == a(b(p)).
  friend TAffine operator*(const TAffine &a, const TAffine &b) {
    return TAffine(a.a11 * b.a11 + a.a12 * b.a21, a.a11 * b.a12 + a.a12 * b.a22,
                   a.a11 * b.a13 + a.a12 * b.a23 + a.a13,
                   a.a21 * b.a11 + a.a22 * b.a21, a.a21 * b.a12 + a.a22 * b.a22,
                   a.a21 * b.a13 + a.a22 * b.a23 + a.a23);
  }
  TAffine &operator*=(const TAffine &b) { return *this = *this * b; }
  TPointD operator*(const TPointD &p) const {
    return {a11 * p.x + a12 * p.y + a13, a21 * p.x + a22 * p.y + a23};
  }
  // The bounding box of the mapped rectangle.
  TRectD operator*(const TRectD &r) const;

  double det() const { return a11 * a22 - a12 * a21; }
  bool isIdentity(double eps = 1e-12) const;
  bool isTranslation(double eps = 1e-12) const;
  // The inverse map; throws TException for a singular map.
  TAffine inv() const;
  // The map without its translation.
  TAffine getLinear() const { return TAffine(a11, a12, 0, a21, a22, 0); }
  TPointD getTranslation() const { return {a13, a23}; }
  // Mean scale factor: the square root of |det|.
  double getScale() const { return std::sqrt(std::fabs(det())); }

  friend bool operator==(const TAffine &a, const TAffine &b) {
    return a.a11 == b.a11 && a.a12 == b.a12 && a.a13 == b.a13 &&
           a.a21 == b.a21 && a.a22 == b.a22 && a.a23 == b.a23;
  }
  friend bool operator!=(const TAffine &a, const TAffine &b) { return !(a == b); }
};

// Affines of one kind, for readability at the call site.
class TTranslation : public TAffine {
public:
  TTranslation(double x, double y) : TAffine(1, 0, x, 0, 1, y) {}
  explicit TTranslation(const TPointD &p) : TTranslation(p.x, p.y) {}
};
// Counter-clockwise rotation by `degrees`, about the origin or a centre.
class TRotation : public TAffine {
public:
  explicit TRotation(double degrees);
  TRotation(const TPointD &center, double degrees);
};
class TScale : public TAffine {
public:
  explicit TScale(double s) : TAffine(s, 0, 0, 0, s, 0) {}
  TScale(double sx, double sy) : TAffine(sx, 0, 0, 0, sy, 0) {}
  TScale(const TPointD &center, double s);
};
