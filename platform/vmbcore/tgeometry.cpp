/*
 * Holds the longer operations on affine maps: bounds of a mapped rectangle, tolerance tests,
 * inversion, and rotation or scaling about a centre, composed from translations around the plain
 * map.
 */
#include "tgeometry.h"

#include "texception.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TRectD TAffine::operator*(const TRectD &r) const {
  if (r.isEmpty()) return TRectD();
  // All four corners are needed, since a turn changes which are extreme: a quarter turn takes (0,
  // 0)-(2, 1) to (-1, 0)-(0, 2).
  TPointD corners[] = {*this * r.getP00(), *this * r.getP10(), *this * r.getP01(),
                       *this * r.getP11()};
  TRectD result(corners[0], corners[0]);
  for (const TPointD &p : corners) {
    result.x0 = std::min(result.x0, p.x), result.x1 = std::max(result.x1, p.x);
    result.y0 = std::min(result.y0, p.y), result.y1 = std::max(result.y1, p.y);
  }
  return result;
}

bool TAffine::isIdentity(double eps) const {
  return std::fabs(a11 - 1) <= eps && std::fabs(a12) <= eps && std::fabs(a13) <= eps &&
         std::fabs(a21) <= eps && std::fabs(a22 - 1) <= eps && std::fabs(a23) <= eps;
}

bool TAffine::isTranslation(double eps) const {
  return std::fabs(a11 - 1) <= eps && std::fabs(a12) <= eps && std::fabs(a21) <= eps &&
         std::fabs(a22 - 1) <= eps;
}

TAffine TAffine::inv() const {
  double d = det();
  if (d == 0 || !std::isfinite(d)) throw TException(L"Singular affine transformation");
  double b11 = a22 / d, b12 = -a12 / d, b21 = -a21 / d, b22 = a11 / d;
  // The translation is undone through the inverted linear part: p -> 2p + 6 on both axes inverts
  // to 0.5p - 3.
  return TAffine(b11, b12, -(b11 * a13 + b12 * a23), b21, b22, -(b21 * a13 + b22 * a23));
}

// In doubles the cosine of 90 degrees comes out near 6e-17, which the threshold turns into 0.
TRotation::TRotation(double degrees) {
  double r = degrees * kPi / 180.0;
  double c = std::cos(r), s = std::sin(r);
  // Keep quarter turns exact.
  if (std::fabs(c) < 1e-15) c = 0;
  if (std::fabs(s) < 1e-15) s = 0;
  a11 = c, a12 = -s, a21 = s, a22 = c;
}

TRotation::TRotation(const TPointD &center, double degrees) {
  // The product is a plain TAffine, so it is assigned to the base part; the rightmost factor,
  // moving the centre to the origin, acts first.
  static_cast<TAffine &>(*this) =
      TTranslation(center) * TRotation(degrees) * TTranslation(-center);
}

TScale::TScale(const TPointD &center, double s) {
  static_cast<TAffine &>(*this) = TTranslation(center) * TScale(s) * TTranslation(-center);
}
