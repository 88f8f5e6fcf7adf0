/*
 * Turns strokes, regions and raster frames into the bodies of Flash shape and bitmap tags. The add
 * functions open layers on a ShapeBuilder and trace closed paths into them; the builder rounds
 * points to twips at once, tracks a pen position and a bounding box, and breaks up edges too long
 * for the format. encode then replays the stored edges as a bit stream, so it must follow all the
 * drawing it is to contain. encodeBitmap works apart from the builder: the two meet only in the
 * bitmap id, which the caller must pass alike to addRasterImage and encodeBitmap.
 */
#include "tflashshapes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <zlib.h>

#include "tcurves.h"
#include "tiio.h"
#include "tproperty.h"
#include "trasterimage.h"
#include "tregion.h"
#include "tstroke.h"
#include "tswfbits.h"
#include "tvectorimage.h"

namespace Swf {

namespace {

// encode stores an edge's bit width less 2 in four bits, so 17 is the widest it can express;
// straight and curve split whatever exceeds this.
constexpr std::int32_t kMaxDelta = 65535;  // edge deltas fit 17 signed bits

// Writes two 16.16 fixed point numbers at one shared width. The clamp to just under 2^30 keeps
// that width within 31, the most its 5-bit field can hold.
void putFixed(BitWriter &w, double a, double b) {
  auto fixed = [](double v) {
    return std::int32_t(std::clamp(std::lround(v * 65536.0), -(1L << 30) + 1, (1L << 30) - 1));
  };
  std::int32_t x = fixed(a), y = fixed(b);
  int n = std::max(signedBits(x), signedBits(y));
  w.bits(n, 5), w.sbits(x, n), w.sbits(y, n);
}

}  // namespace

// A matrix in SWF order: scale (a11, a22), rotate-skew (a21, a12), translate.
void putMatrix(BitWriter &w, const TAffine &m) {
  w.align();
  bool scale = m.a11 != 1 || m.a22 != 1;
  w.bits(scale, 1);
  if (scale) putFixed(w, m.a11, m.a22);
  bool rotate = m.a21 != 0 || m.a12 != 0;
  w.bits(rotate, 1);
  if (rotate) putFixed(w, m.a21, m.a12);
  auto clampT = [](double v) {
    return std::int32_t(std::clamp(std::lround(v), -(1L << 29), (1L << 29)));
  };
  // A zero translation takes width 0, so only the 5-bit count is written for it.
  std::int32_t tx = clampT(m.a13), ty = clampT(m.a23);
  int n = (tx || ty) ? std::max(signedBits(tx), signedBits(ty)) : 0;
  w.bits(n, 5), w.sbits(tx, n), w.sbits(ty, n);
  w.align();
}

namespace {

void putFill(BitWriter &w, const Fill &fill) {
  if (fill.bitmapId) {
    // 0x41 is a clipped bitmap fill and 0x40 a repeating one; a solid fill, 0x00, carries its
    // alpha because DefineShape3 colours are RGBA.
    w.u8(fill.clipped ? 0x41 : 0x40);
    w.u16(unsigned(fill.bitmapId));
    putMatrix(w, fill.matrix);
  } else {
    w.u8(0x00);
    w.rgba(fill.color.r, fill.color.g, fill.color.b, fill.color.m);
  }
}

void putStyles(BitWriter &w, const Fill *fill) {
  w.u8(fill ? 1 : 0);
  if (fill) putFill(w, *fill);
  w.u8(0);  // no line styles
  // Style indexes take one bit for fills and none for lines. encode relies on this when it selects
  // a fill with a single bit.
  w.bits(fill ? 1 : 0, 4), w.bits(0, 4);
}

}  // namespace

// Non-finite input becomes 0, and the clamp comes before rounding so that the result fits 32 bits.
std::int32_t ShapeBuilder::twips(double v) {
  if (!std::isfinite(v)) return 0;
  return std::int32_t(std::lround(std::clamp(v * kTwips, -kMaxTwips, kMaxTwips)));
}

// The pen is not reset here, and encode selects the layer's fill along with its first move, so
// each layer's path has to start with moveTo.
void ShapeBuilder::beginLayer(const Fill &fill) { m_layers.push_back(Layer{fill, {}}); }

void ShapeBuilder::addPoint(std::int32_t x, std::int32_t y) {
  // The first point seeds the box; otherwise the origin would be counted in the bounds of a shape
  // lying away from it.
  if (!m_hasPoints) {
    m_x0 = m_x1 = x, m_y0 = m_y1 = y, m_hasPoints = true;
    return;
  }
  m_x0 = std::min(m_x0, x), m_x1 = std::max(m_x1, x);
  m_y0 = std::min(m_y0, y), m_y1 = std::max(m_y1, y);
}

void ShapeBuilder::moveTo(const TPointD &p) {
  if (m_layers.empty()) return;
  m_x = twips(p.x), m_y = twips(-p.y);
  m_layers.back().edges.push_back(Edge{0, 0, 0, m_x, m_y});
  addPoint(m_x, m_y);
}

void ShapeBuilder::straight(std::int32_t x, std::int32_t y) {
  if (x == m_x && y == m_y) return;
  std::int64_t dx = std::int64_t(x) - m_x, dy = std::int64_t(y) - m_y;
  // A delta of 100000 gives 100000 / 65535 + 1 = 2 steps of 50000. Each point is interpolated from
  // the start, not from the previous point, so rounding doesn't build up and the last one lands
  // exactly on (x, y).
  std::int64_t steps = std::max(std::abs(dx), std::abs(dy)) / kMaxDelta + 1;
  std::int32_t sx = m_x, sy = m_y;
  for (std::int64_t i = 1; i <= steps; ++i) {
    std::int32_t px = std::int32_t(sx + dx * i / steps), py = std::int32_t(sy + dy * i / steps);
    m_layers.back().edges.push_back(Edge{1, 0, 0, px, py});
  }
  m_x = x, m_y = y;
  addPoint(x, y);
}

void ShapeBuilder::lineTo(const TPointD &p) {
  if (m_layers.empty()) return;
  straight(twips(p.x), twips(-p.y));
}

void ShapeBuilder::curve(double cx, double cy, double x, double y, int depth) {
  std::int32_t icx = twips(cx), icy = twips(-cy), ix = twips(x), iy = twips(-y);
  // The control point is relative to the pen and the end point to the control point, as encode
  // writes them; all four deltas must fit.
  std::int64_t d[4] = {std::int64_t(icx) - m_x, std::int64_t(icy) - m_y, std::int64_t(ix) - icx,
                       std::int64_t(iy) - icy};
  bool fits = true;
  for (std::int64_t v : d) fits = fits && v >= -kMaxDelta && v <= kMaxDelta;
  if (fits) {
    if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0) return;
    m_layers.back().edges.push_back(Edge{2, icx, icy, ix, iy});
    // A quadratic curve stays within the triangle of its points, so including the control point
    // gives bounds that may be loose but never cut the curve.
    addPoint(icx, icy), addPoint(ix, iy);
    m_x = ix, m_y = iy;
    return;
  }
  // Bounds the recursion; a piece still too long at this depth becomes a line, which straight can
  // split to any length.
  if (depth > 10) {
    straight(ix, iy);
    return;
  }
  // Halves the curve at its middle (mx, my). The start is read back from the rounded pen with y
  // flipped again, and the first half must be added first because the second starts where it
  // leaves the pen.
  double x0 = double(m_x) / kTwips, y0 = -double(m_y) / kTwips;
  double ax = (x0 + cx) / 2, ay = (y0 + cy) / 2, bx = (cx + x) / 2, by = (cy + y) / 2;
  double mx = (ax + bx) / 2, my = (ay + by) / 2;
  curve(ax, ay, mx, my, depth + 1);
  curve(bx, by, x, y, depth + 1);
}

void ShapeBuilder::curveTo(const TPointD &control, const TPointD &p) {
  if (m_layers.empty()) return;
  curve(control.x, control.y, p.x, p.y, 0);
}

void ShapeBuilder::polygon(const std::vector<TPointD> &points) {
  if (points.size() < 3) return;
  moveTo(points[0]);
  for (size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
  // If the last point already repeats the first, straight drops this zero-length edge.
  lineTo(points[0]);
}

std::vector<unsigned char> ShapeBuilder::encode(int id) const {
  BitWriter w;
  w.u16(unsigned(id));
  w.rect(m_x0, m_x1, m_y0, m_y1);
  // The first layer's fill goes in the shape's header; later layers bring theirs in a style change
  // record. New styles replace the old list, so the fill of every layer has index 1.
  putStyles(w, m_layers.empty() ? nullptr : &m_layers[0].fill);
  std::int32_t x = 0, y = 0;
  for (size_t i = 0; i < m_layers.size(); ++i) {
    const Layer &layer = m_layers[i];
    if (i > 0) {
      w.bits(0, 1), w.bits(1, 1), w.bits(0, 4);  // new styles only
      putStyles(w, &layer.fill);
    }
    bool first = true;
    for (const Edge &e : layer.edges) {
      if (e.kind == 0) {
        w.bits(0, 1), w.bits(0, 1), w.bits(0, 1), w.bits(0, 1);
        w.bits(first ? 1 : 0, 1), w.bits(1, 1);  // fill style 0, move to
        // A move is stored relative to the shape's origin, not to the pen, unlike the edges below.
        int n = std::max(signedBits(e.x), signedBits(e.y));
        w.bits(n, 5), w.sbits(e.x, n), w.sbits(e.y, n);
        if (first) w.bits(1, 1);
        first = false;
      } else if (e.kind == 1) {
        std::int32_t dx = e.x - x, dy = e.y - y;
        // A horizontal line of 100 twips needs n = 8: it stores 6 as the width, clears the general
        // and vertical flags, then writes dx alone in 8 bits.
        int n = std::max(2, std::max(signedBits(dx), signedBits(dy)));
        w.bits(1, 1), w.bits(1, 1), w.bits(n - 2, 4);
        if (dx && dy) {
          w.bits(1, 1), w.sbits(dx, n), w.sbits(dy, n);
        } else {
          w.bits(0, 1), w.bits(dx == 0, 1), w.sbits(dx == 0 ? dy : dx, n);
        }
      } else {
        std::int32_t d[4] = {e.cx - x, e.cy - y, e.x - e.cx, e.y - e.cy};
        int n = 2;
        for (std::int32_t v : d) n = std::max(n, signedBits(v));
        w.bits(1, 1), w.bits(0, 1), w.bits(n - 2, 4);
        for (std::int32_t v : d) w.sbits(v, n);
      }
      x = e.x, y = e.y;
    }
  }
  // Six zero bits are the end-of-shape record.
  w.bits(0, 6);
  w.align();
  return std::move(w.bytes);
}

double curveTolerance(int curveQuality) {
  static const double tolerance[3] = {0.1, 0.25, 0.5};
  return tolerance[std::clamp(curveQuality, 0, 2)];
}

namespace {

TPointD unit(const TPointD &v) {
  double n = std::hypot(v.x, v.y);
  return n > 0 ? TPointD(v.x / n, v.y / n) : TPointD(1, 0);
}
TPointD dir(double a) { return TPointD(std::cos(a), std::sin(a)); }

// Half a circle around c of radius r, from angle a down to a - pi.
void halfCircle(ShapeBuilder &shape, const TPointD &c, double r, double a) {
  // Each eighth of the circle has its control point where the tangents at its ends meet, at r /
  // cos(pi / 8). The pen must already be at angle a on the circle.
  const double step = M_PI / 4, k = r / std::cos(step / 2);
  for (int i = 0; i < 4; ++i) {
    double a0 = a - step * i;
    shape.curveTo(c + dir(a0 - step / 2) * k, c + dir(a0 - step) * r);
  }
}

void addChunk(ShapeBuilder &shape, const TThickQuadratic &q, const Fill &fill, double tolerance,
              double minHalfWidth, int depth) {
  TPointD s0 = q.p1.point() - q.p0.point(), s1 = q.p2.point() - q.p1.point();
  // Where the control legs turn by more than a right angle, the piece is halved, at most four
  // times over. The round caps of the halves cover the joint.
  if (depth < 4 && s0.x * s1.x + s0.y * s1.y < 0 && !q.isPoint()) {
    TThickQuadratic a, b;
    q.split(0.5, a, b);
    addChunk(shape, a, fill, tolerance, minHalfWidth, depth + 1);
    addChunk(shape, b, fill, tolerance, minHalfWidth, depth + 1);
    return;
  }
  TPointD second = q.p0.point() - q.p1.point() * 2 + q.p2.point();
  double bend = std::hypot(second.x, second.y);
  double maxR = std::max({q.p0.thick, q.p1.thick, q.p2.thick, minHalfWidth});
  double turn = std::acos(std::clamp(unit(s0).x * unit(s1).x + unit(s0).y * unit(s1).y, -1.0, 1.0));
  if (std::hypot(s0.x, s0.y) == 0 || std::hypot(s1.x, s1.y) == 0) turn = 0;
  // More spans for a stronger bend, a wider stroke or a finer tolerance. With points (0,0),
  // (10,0), (10,10), thickness 2 and tolerance 0.1, the terms are 2.97 and 2.48, so k = 1 + 5 = 6.
  int k = 1 + int(std::sqrt(bend / (16 * tolerance)) + turn * std::sqrt(maxR / (8 * tolerance)));
  k = std::clamp(k, 1, 16);
  // Even samples are the ends of the spans, odd ones the middles that the curves must pass
  // through.
  const int n = 2 * k;
  std::vector<TPointD> left(n + 1), right(n + 1);
  double r0 = 0, r1 = 0;
  TPointD n0, n1;
  for (int i = 0; i <= n; ++i) {
    double t = double(i) / n;
    TThickPoint p = q.getThickPoint(t);
    // A point has no direction, so a fixed tangent is used; its sides collapse and the two caps
    // make a disc.
    TPointD tan = q.isPoint() ? TPointD(1, 0) : unit(q.getTangent(t));
    TPointD nor(-tan.y, tan.x);
    double r = std::max(p.thick, minHalfWidth);
    left[i] = p.point() + nor * r, right[i] = p.point() - nor * r;
    if (i == 0) r0 = r, n0 = nor;
    if (i == n) r1 = r, n1 = nor;
  }
  shape.beginLayer(fill);
  shape.moveTo(left[0]);
  for (int j = 0; j < k; ++j) {
    const TPointD &a = left[2 * j], &m = left[2 * j + 1], &b = left[2 * j + 2];
    // Solves (a + 2c + b) / 4 = m for the control point c. For a = (0,0), m = (5,2), b = (10,0) it
    // is (5,4).
    shape.curveTo(m * 2 - (a + b) * 0.5, b);
  }
  halfCircle(shape, q.p2.point(), r1, std::atan2(n1.y, n1.x));
  for (int j = k; j > 0; --j) {
    const TPointD &a = right[2 * j], &m = right[2 * j - 1], &b = right[2 * j - 2];
    shape.curveTo(m * 2 - (a + b) * 0.5, b);
  }
  // Starts opposite n0, at right[0], and turns back to left[0], closing the path.
  halfCircle(shape, q.p0.point(), r0, std::atan2(n0.y, n0.x) - M_PI);
}

void addRegion(ShapeBuilder &shape, const TRegion &region,
               const std::function<bool(int, Fill &)> &fillOf) {
  Fill fill;
  if (region.getStyle() != 0 && fillOf(region.getStyle(), fill)) {
    shape.beginLayer(fill);
    shape.polygon(region.getOutline());
    // Holes share the outline's layer because overlapping paths within a layer cancel, which
    // leaves them open.
    for (int i = 0; i < region.getHoleCount(); ++i) shape.polygon(region.getHole(i));
  }
  // Subregions are visited even when this region isn't drawn, and their layers come after its own.
  for (int i = 0; i < region.getSubregionCount(); ++i)
    addRegion(shape, *region.getSubregion(i), fillOf);
}

}  // namespace

void addStroke(ShapeBuilder &shape, const TStroke &stroke, const Fill &fill, double tolerance,
               double minHalfWidth) {
  int count = stroke.getChunkCount();
  // A stroke without chunks but with a control point is drawn as a dot.
  if (count == 0 && stroke.getControlPointCount() > 0) {
    TThickPoint p = stroke.getControlPoint(0);
    addChunk(shape, TThickQuadratic(p, p, p), fill, tolerance, minHalfWidth, 0);
    return;
  }
  for (int i = 0; i < count; ++i) addChunk(shape, stroke.getChunk(i), fill, tolerance, minHalfWidth, 0);
}

void addVectorImage(ShapeBuilder &shape, const TVectorImage &image, double tolerance,
                    const std::function<bool(int, Fill &)> &fillOf) {
  for (int i = 0; i < image.getRegionCount(); ++i)
    if (TRegion *r = image.getRegion(i)) addRegion(shape, *r, fillOf);
  for (int i = 0; i < image.getStrokeCount(); ++i) {
    const TStroke *s = image.getStroke(i);
    Fill fill;
    if (!s || s->isSketch() || !fillOf(s->getStyle(), fill)) continue;
    // A half width of at least 0.5 keeps thin strokes one unit wide.
    addStroke(shape, *s, fill, tolerance, 0.5);
  }
}

void addRasterImage(ShapeBuilder &shape, const TRasterImage &image, int bitmapId) {
  TRasterP ras = image.getRaster();
  if (!ras || ras->getLx() <= 0 || ras->getLy() <= 0) return;
  double dpiX, dpiY;
  image.getDpi(dpiX, dpiY);
  // Without a valid dpi a pixel is one unit. At 200 dpi, 200 pixels span 100 units, from -50 to
  // 50, and the matrix scales by 10 twips a pixel and shifts by -1000.
  double kx = dpiX > 0 ? 100.0 / dpiX : 1, ky = dpiY > 0 ? 100.0 / dpiY : 1;
  double w = ras->getLx() * kx, h = ras->getLy() * ky;
  Fill fill;
  fill.bitmapId = bitmapId;
  fill.clipped = true;
  fill.matrix = TAffine(kTwips * kx, 0, -w * kTwips / 2, 0, kTwips * ky, -h * kTwips / 2);
  shape.beginLayer(fill);
  shape.polygon({TPointD(-w / 2, -h / 2), TPointD(w / 2, -h / 2), TPointD(w / 2, h / 2),
                 TPointD(-w / 2, h / 2)});
}

int encodeBitmap(const TRaster32P &raster, int id, int jpegQuality, std::vector<unsigned char> &body) {
  int lx = raster->getLx(), ly = raster->getLy();
  if (lx <= 0 || ly <= 0 || lx > 65535 || ly > 65535) throw TException("Bitmap too large for a Flash movie");
  bool opaque = true;
  for (int y = 0; y < ly && opaque; ++y) {
    const TPixelRGBM32 *row = raster->pixels(y);
    for (int x = 0; x < lx; ++x)
      if (row[x].m != 255) {
        opaque = false;
        break;
      }
  }
  body.clear();
  body.push_back((unsigned char)id), body.push_back((unsigned char)(id >> 8));
  // The JPEG tag has no alpha, so a single pixel that isn't opaque forces the lossless form
  // whatever the quality.
  if (opaque && jpegQuality < 100) {
    std::unique_ptr<TPropertyGroup> props(Tiio::makeWriterProperties("jpg"));
    if (auto *q = props ? dynamic_cast<TIntProperty *>(props->getProperty("Quality")) : nullptr)
      q->setValue(std::clamp(jpegQuality, 0, 100));
    std::vector<unsigned char> jpeg;
    Tiio::getWriter("jpg")->write(TRasterImage(raster), props.get(), jpeg);
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    return DefineBitsJPEG2;
  }
  std::vector<unsigned char> argb(size_t(lx) * ly * 4);
  unsigned char *out = argb.data();
  // Rows are reversed to put the top one first, as the matrix from addRasterImage expects; colours
  // are copied still premultiplied.
  for (int y = ly - 1; y >= 0; --y) {
    const TPixelRGBM32 *row = raster->pixels(y);
    for (int x = 0; x < lx; ++x, out += 4)
      out[0] = row[x].m, out[1] = row[x].r, out[2] = row[x].g, out[3] = row[x].b;
  }
  // Room is made for the worst case, then the body is cut to the size compress2 reports in packed.
  uLongf packed = compressBound(uLong(argb.size()));
  size_t head = body.size();
  body.resize(head + 5 + packed);
  // Format 5 is 32-bit ARGB; the sides follow as 16-bit values, low byte first.
  body[head] = 5;
  body[head + 1] = (unsigned char)lx, body[head + 2] = (unsigned char)(lx >> 8);
  body[head + 3] = (unsigned char)ly, body[head + 4] = (unsigned char)(ly >> 8);
  if (compress2(&body[head + 5], &packed, argb.data(), uLong(argb.size()), 6) != Z_OK)
    throw TException("Can't compress bitmap");
  body.resize(head + 5 + packed);
  return DefineBitsLossless2;
}

}  // namespace Swf
