/*
 * Composites, fills, resamples and converts premultiplied rasters, walking them row by row.
 * Compositing and premultiplying share one rounded integer division by 255, while resampling sums
 * weighted pixels in doubles and rounds once per finished pixel. The raster functions return
 * without effect on a null raster, and no state is kept between calls.
 */
#include "trop.h"

#include <algorithm>
#include <cmath>

namespace {

// c * k / 255 rounded to nearest, for c, k in 0..255.
inline int mul255(int c, int k) {
  // Adding t >> 8 makes the shift by 8 divide by 255 instead of 256: 128 * 128 gives t = 16512,
  // then (16512 + 64) >> 8 = 64, and 16384 / 255 is 64.25.
  int t = c * k + 128;
  return (t + (t >> 8)) >> 8;
}

inline unsigned char overChannel(int d, int s, int sm) {
  // The sum stays within 255 while s is at most sm. A colour above its matte can pass it: s = 200,
  // sm = 100 over d = 255 gives 355, which would wrap in a byte.
  int v = s + mul255(d, 255 - sm);
  return (unsigned char)(v > 255 ? 255 : v);
}

// The part of src that lands on dst when src's (0, 0) is at pos.
TRect overlap(const TRaster &dst, const TRaster &src, const TPoint &pos) {
  return (src.getBounds() + pos) * dst.getBounds();
}

}  // namespace

namespace TRop {

TPixelRGBM32 over(const TPixelRGBM32 &dst, const TPixelRGBM32 &src) {
  if (src.m == 255) return src;
  // Matte 0 alone is not enough to skip, because a colour without matte still adds to dst.
  if (src.m == 0 && src.r == 0 && src.g == 0 && src.b == 0) return dst;
  TPixelRGBM32 out;
  out.r = overChannel(dst.r, src.r, src.m);
  out.g = overChannel(dst.g, src.g, src.m);
  out.b = overChannel(dst.b, src.b, src.m);
  out.m = overChannel(dst.m, src.m, src.m);
  return out;
}

void over(const TRaster32P &dst, const TRaster32P &src, const TPoint &pos) {
  if (!dst || !src) return;
  TRect r = overlap(*dst, *src, pos);
  for (int y = r.y0; y <= r.y1; ++y) {
    TPixelRGBM32 *d = dst->pixels(y) + r.x0;
    // Subtracting pos returns to src's own coordinates: with pos.x = -2 the overlap starts at dst
    // column 0, which is src column 2.
    const TPixelRGBM32 *s = src->pixels(y - pos.y) + (r.x0 - pos.x);
    for (int x = r.x0; x <= r.x1; ++x, ++d, ++s) *d = over(*d, *s);
  }
}

void over(const TRaster32P &dst, const TRasterGR8P &src, const TPoint &pos) {
  if (!dst || !src) return;
  TRect r = overlap(*dst, *src, pos);
  for (int y = r.y0; y <= r.y1; ++y) {
    TPixelRGBM32 *d = dst->pixels(y) + r.x0;
    const TPixelGR8 *s = src->pixels(y - pos.y) + (r.x0 - pos.x);
    for (int x = r.x0; x <= r.x1; ++x, ++d, ++s) *d = TPixelRGBM32(s->value, s->value, s->value);
  }
}

void checkBoard(const TRaster32P &ras, const TPixelRGBM32 &c1, const TPixelRGBM32 &c2,
                const TDimension &square, const TPointD &offset) {
  if (!ras) return;
  int sx = std::max(1, square.lx), sy = std::max(1, square.ly);
  for (int y = 0; y < ras->getLy(); ++y) {
    // Rounding down keeps the squares before the offset whole: with offset 4 and size 8, pixel 3
    // gives -0.125, so square -1 and the other colour; truncation would put it in square 0.
    long long iy = (long long)std::floor((y - offset.y) / sy);
    TPixelRGBM32 *p = ras->pixels(y);
    for (int x = 0; x < ras->getLx(); ++x) {
      long long ix = (long long)std::floor((x - offset.x) / sx);
      p[x] = ((ix + iy) & 1) ? c2 : c1;
    }
  }
}

namespace {

struct Accum {
  double r = 0, g = 0, b = 0, m = 0;
  void add(const TPixelRGBM32 &p, double w) { r += p.r * w, g += p.g * w, b += p.b * w, m += p.m * w; }
};

inline unsigned char toByte(double v) {
  return (unsigned char)std::clamp((int)std::lround(v), 0, 255);
}

// Bilinear sample of src at continuous pixel coordinates (u, v) (pixel
// centres at +0.5); neighbours beyond the edge repeat the edge pixel.
void sampleBilinear(const TRasterT<TPixelRGBM32> &src, double u, double v, Accum &acc, double w) {
  // Moves pixel centres to whole numbers: u = 2.25 gives fx = 1.75, so column 1 weighs 0.25 and
  // column 2 weighs 0.75. At u = 0 both columns clamp to 0.
  double fx = u - 0.5, fy = v - 0.5;
  int x0 = (int)std::floor(fx), y0 = (int)std::floor(fy);
  double ax = fx - x0, ay = fy - y0;
  int lx = src.getLx(), ly = src.getLy();
  int xa = std::clamp(x0, 0, lx - 1), xb = std::clamp(x0 + 1, 0, lx - 1);
  int ya = std::clamp(y0, 0, ly - 1), yb = std::clamp(y0 + 1, 0, ly - 1);
  const TPixelRGBM32 *ra = src.pixels(ya), *rb = src.pixels(yb);
  acc.add(ra[xa], w * (1 - ax) * (1 - ay));
  acc.add(ra[xb], w * ax * (1 - ay));
  acc.add(rb[xa], w * (1 - ax) * ay);
  acc.add(rb[xb], w * ax * ay);
}

}  // namespace

void resample(const TRaster32P &dst, const TRaster32P &src, const TAffine &aff, int filter) {
  if (!dst || !src) return;
  // A map that flattens the picture has no inverse, and an empty src has no edge pixel to clamp
  // to.
  if (std::fabs(aff.det()) < 1e-12 || src->getLx() == 0 || src->getLy() == 0) {
    dst->clear();
    return;
  }
  TAffine inv = aff.inv();
  const TRasterT<TPixelRGBM32> &s = *src;
  double slx = s.getLx(), sly = s.getLy();
  // Samples per side: enough to cover a shrunk pixel's footprint.
  int n = 1;
  if (filter != 0) {
    // The columns of the inverse tell how far one dst pixel steps in src. Shrinking to a third
    // gives step 3, so 9 samples; n stops at 8, so at most 64.
    double stepX = std::hypot(inv.a11, inv.a21), stepY = std::hypot(inv.a12, inv.a22);
    double step = std::max(stepX, stepY);
    if (step > 1.5) n = std::min(8, (int)std::ceil(step));
  }
  double w = 1.0 / (n * n);
  for (int y = 0; y < dst->getLy(); ++y) {
    TPixelRGBM32 *d = dst->pixels(y);
    for (int x = 0; x < dst->getLx(); ++x) {
      TPointD c = inv * TPointD(x + 0.5, y + 0.5);
      // The negated test also sends NaN coordinates to the transparent branch.
      if (!(c.x >= 0 && c.x < slx && c.y >= 0 && c.y < sly)) {
        d[x] = TPixelRGBM32::Transparent;
        continue;
      }
      if (filter == 0) {
        d[x] = s.pixels(std::min((int)c.y, s.getLy() - 1))[std::min((int)c.x, s.getLx() - 1)];
        continue;
      }
      Accum acc;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          TPointD q = n == 1 ? c : inv * TPointD(x + (i + 0.5) / n, y + (j + 0.5) / n);
          // Only the centre is known to lie inside src; the outer samples of a border pixel may
          // fall beyond it.
          q.x = std::clamp(q.x, 0.0, slx);
          q.y = std::clamp(q.y, 0.0, sly);
          sampleBilinear(s, q.x, q.y, acc, w);
        }
      TPixelRGBM32 p;
      // The matte comes first because it caps the colours below.
      p.m = toByte(acc.m);
      // Rounding must not break premultiplication.
      p.r = std::min(p.m, toByte(acc.r));
      p.g = std::min(p.m, toByte(acc.g));
      p.b = std::min(p.m, toByte(acc.b));
      d[x] = p;
    }
  }
}

void premultiply(const TRaster32P &ras) {
  if (!ras) return;
  for (int y = 0; y < ras->getLy(); ++y) {
    TPixelRGBM32 *p = ras->pixels(y);
    for (int x = 0; x < ras->getLx(); ++x, ++p) {
      int m = p->m;
      if (m == 255) continue;
      p->r = (unsigned char)mul255(p->r, m);
      p->g = (unsigned char)mul255(p->g, m);
      p->b = (unsigned char)mul255(p->b, m);
    }
  }
}

void depremultiply(const TRaster32P &ras) {
  if (!ras) return;
  for (int y = 0; y < ras->getLy(); ++y) {
    TPixelRGBM32 *p = ras->pixels(y);
    for (int x = 0; x < ras->getLx(); ++x, ++p) {
      int m = p->m;
      if (m == 255) continue;
      if (m == 0) {
        *p = TPixelRGBM32::Transparent;
        continue;
      }
      // Adding m / 2 rounds to nearest: 50 at matte 100 gives 12800 / 100 = 128. A colour above
      // its matte would pass 255, hence the cap.
      p->r = (unsigned char)std::min(255, (p->r * 255 + m / 2) / m);
      p->g = (unsigned char)std::min(255, (p->g * 255 + m / 2) / m);
      p->b = (unsigned char)std::min(255, (p->b * 255 + m / 2) / m);
    }
  }
}

}  // namespace TRop
