// Drawing a frame of a parsed Flash movie into a raster: shapes filled by
// the even-odd rule per fill style, four sub-rows a pixel with exact spans
// across, bitmap fills sampled bilinearly, ClipDepth masks and colour
// transforms applied.
#include <algorithm>
#include <cmath>
#include <map>
#include <zlib.h>

#include "texception.h"
#include "tiio.h"
#include "tiio_codecs.h"
#include "trasterimage.h"
#include "tswfbits.h"
#include "tswfmovie.h"

namespace Swf {

namespace {

constexpr int kMaxFrameSide = 8192;
// This binds before the side limit does: a frame 8192 pixels wide may be at most 1024 high, since
// 8192 * 1024 is exactly 1 << 23.
constexpr long long kMaxFramePixels = 1LL << 23;
constexpr int kSub = 4;
// Limits on the work of one frame: nested masks, and pixels visited by
// fills (a few seconds at most).
constexpr size_t kMaxMasks = 16;
constexpr long long kMaxWork = 1500LL * 1000 * 1000;

[[noreturn]] void bad() { throw TException("Bad file format"); }

struct Segment {
  double x0, y0, x1, y1;
};

// Premultiplied pixels, top row first.
struct Picture {
  int lx = 0, ly = 0;
  std::vector<TPixelRGBM32> pixels;
};

// The tag code picks the decoder: JPEG data for the two JPEG tags, zlib data for the lossless
// ones. Both end in the same form, so the sampling in render need not know where a picture came
// from.
Picture decodeBitmap(const Bitmap &b) {
  Picture pic;
  const unsigned char *d = b.data.data();
  size_t n = b.data.size();
  if (b.code == DefineBitsJPEG2 || b.code == DefineBitsJPEG3) {
    size_t jpegSize = n, alphaOffset = 0;
    if (b.code == DefineBitsJPEG3) {
      if (n < 4) bad();
      // The JPEG size is little-endian and counted from after these four bytes, hence d and n move
      // on before the check. What follows the JPEG data is the zlib-packed alpha.
      jpegSize = size_t(d[0]) | (size_t(d[1]) << 8) | (size_t(d[2]) << 16) | (size_t(d[3]) << 24);
      d += 4, n -= 4;
      if (jpegSize > n) bad();
      alphaOffset = jpegSize;
    }
    const unsigned char *jpeg = d;
    size_t jn = jpegSize;
    // Some files put an end-of-image marker before the start-of-image one. Skipping two bytes
    // leaves data that begins with ff d8, as a JPEG decoder expects.
    if (jn >= 4 && jpeg[0] == 0xff && jpeg[1] == 0xd9 && jpeg[2] == 0xff && jpeg[3] == 0xd8)
      jpeg += 2, jn -= 2;
    const Tiio::Reader *reader = Tiio::getReader("jpg");
    if (!reader) bad();
    TRasterImageP image = reader->read(jpeg, jn);
    TRaster32P ras = Tiio::detail::toRgbm32(*image);
    pic.lx = ras->getLx(), pic.ly = ras->getLy();
    pic.pixels.resize(size_t(pic.lx) * pic.ly);
    // The raster has its bottom row first and Picture its top row first, so the rows are copied in
    // reverse.
    for (int y = 0; y < pic.ly; ++y)
      std::copy(ras->pixels(pic.ly - 1 - y), ras->pixels(pic.ly - 1 - y) + pic.lx,
                pic.pixels.begin() + size_t(y) * pic.lx);
    if (b.code == DefineBitsJPEG3 && alphaOffset < n) {
      std::vector<unsigned char> alpha(pic.pixels.size());
      uLongf out = uLongf(alpha.size());
      // Alpha counts only when it unpacks to exactly one byte per pixel; otherwise the picture
      // keeps the pixels the JPEG gave.
      if (uncompress(alpha.data(), &out, d + alphaOffset, uLong(n - alphaOffset)) == Z_OK &&
          out == alpha.size())
        for (size_t i = 0; i < alpha.size(); ++i) {
          TPixelRGBM32 &p = pic.pixels[i];
          p.m = alpha[i];
          // In a premultiplied pixel no colour may exceed its alpha. JPEG losses can push one
          // slightly over, so it is cut back.
          p.r = std::min(p.r, p.m), p.g = std::min(p.g, p.m), p.b = std::min(p.b, p.m);
        }
    }
    return pic;
  }
  // Lossless: format, width, height, then zlib data.
  if (n < 5) bad();
  int format = d[0], lx = d[1] | (d[2] << 8), ly = d[3] | (d[4] << 8);
  Tiio::detail::checkRasterSize(lx, ly);
  bool alpha = b.code == DefineBitsLossless2;
  size_t colors = 0, header = 5;
  if (format == 3) {
    if (n < 6) bad();
    // The byte holds the number of colours less one, so 255 means 256 colours and a table is never
    // empty.
    colors = size_t(d[5]) + 1, header = 6;
  } else if (format != 5) {
    bad();
  }
  // Rows of colour indices are padded to a multiple of four bytes: a width of 5 takes (5 + 3) & ~3
  // = 8. Rows of format 5 have four bytes a pixel and need no padding.
  size_t rowBytes = format == 3 ? (size_t(lx) + 3) & ~size_t(3) : size_t(lx) * 4;
  size_t tableBytes = colors * (alpha ? 4 : 3);
  size_t expected = tableBytes + rowBytes * ly;
  std::vector<unsigned char> raw(expected);
  uLongf out = uLongf(expected);
  // The unpacked size must match exactly, because the loops below index raw without further checks
  // on its length.
  if (uncompress(raw.data(), &out, d + header, uLong(n - header)) != Z_OK || out != expected) bad();
  pic.lx = lx, pic.ly = ly;
  pic.pixels.resize(size_t(lx) * ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) {
      TPixelRGBM32 &p = pic.pixels[size_t(y) * lx + x];
      if (format == 5) {
        const unsigned char *s = &raw[size_t(y) * rowBytes + size_t(x) * 4];
        int a = alpha ? s[0] : 255;
        // The bytes are alpha, red, green, blue, with the colours already premultiplied, so they
        // are only limited to alpha. Without an alpha channel the first byte is ignored.
        p = TPixelRGBM32(std::min<int>(s[1], a), std::min<int>(s[2], a), std::min<int>(s[3], a), a);
      } else {
        size_t index = raw[tableBytes + size_t(y) * rowBytes + x];
        // An index past the table is no error: the pixel keeps the value resize gave it.
        if (index >= colors) continue;
        const unsigned char *c = &raw[index * (alpha ? 4 : 3)];
        int a = alpha ? c[3] : 255;
        // Table colours are straight, unlike those of format 5, so they are multiplied by alpha
        // here.
        p = Tiio::detail::premultiplied(TPixelRGBM32(c[0], c[1], c[2], a));
      }
    }
  return pic;
}

// Coverage (0..1) of the even-odd fill of segments, over a box of rows.
class Coverage {
public:
  Coverage(int lx, int ly) : m_lx(lx), m_ly(ly), m_cov(size_t(lx) * ly, 0.f) {}
  float at(int x, int y) const { return m_cov[size_t(y) * m_lx + x]; }
  float &at(int x, int y) { return m_cov[size_t(y) * m_lx + x]; }
  // Both rows are included. The caller clears just the rows fill reported, which is cheaper than
  // wiping the whole buffer after each fill.
  void clear(int y0, int y1) {
    std::fill(m_cov.begin() + size_t(y0) * m_lx, m_cov.begin() + size_t(y1 + 1) * m_lx, 0.f);
  }

  // Fills segments; returns the rows touched (y0 > y1 when none).
  void fill(const std::vector<Segment> &segs, int &y0, int &y1) {
    double top = 1e300, bottom = -1e300;
    for (const Segment &s : segs)
      top = std::min({top, s.y0, s.y1}), bottom = std::max({bottom, s.y0, s.y1});
    // The list must not be empty, as 1e300 does not fit an int; both calls in render skip empty
    // lists first. Rows are cut to the picture, so a shape wholly above or below it gives y0 > y1.
    y0 = std::max(0, int(std::floor(top))), y1 = std::min(m_ly - 1, int(std::ceil(bottom)));
    double left = 1e300, right = -1e300;
    for (const Segment &s : segs)
      left = std::min({left, s.x0, s.x1}), right = std::max({right, s.x0, s.x1});
    m_left = std::max(0, int(std::floor(left))), m_right = std::min(m_lx - 1, int(std::ceil(right)));
    // Segments by the first sub-row they cross; an active list per sub-row.
    const int rows = (y1 - y0 + 1) * kSub;
    if (rows <= 0) return;
    std::vector<std::vector<int>> starts(static_cast<size_t>(rows));
    for (size_t i = 0; i < segs.size(); ++i) {
      const Segment &s = segs[i];
      double top = std::min(s.y0, s.y1), bottom = std::max(s.y0, s.y1);
      // Sub-row k samples y0 + (k + 0.5) / kSub.
      long first = long(std::ceil((top - y0) * kSub - 0.5));
      if (first < 0) first = 0;
      // Leaves out segments that begin below the box or end before their first sample. Horizontal
      // ones always go here, as their top is their bottom.
      if (first >= rows || (first + 0.5) / kSub + y0 >= bottom) continue;
      starts[size_t(first)].push_back(int(i));
    }
    std::vector<int> active;
    std::vector<double> xs;
    for (int k = 0; k < rows; ++k) {
      double sy = y0 + (k + 0.5) / kSub;
      for (int i : starts[size_t(k)]) active.push_back(i);
      xs.clear();
      size_t keep = 0;
      for (int i : active) {
        const Segment &s = segs[size_t(i)];
        if (std::max(s.y0, s.y1) <= sy) continue;  // done
        // The list is compacted in place while it is read; keep never runs ahead of the reading
        // position.
        active[keep++] = i;
        // The upper end counts and the lower end does not. Two segments that meet at a sampled
        // height therefore give one crossing between them; counting both would swap inside and
        // outside for the rest of the row. The strict side also rules out a division by zero.
        if ((s.y0 <= sy && sy < s.y1) || (s.y1 <= sy && sy < s.y0))
          xs.push_back(s.x0 + (sy - s.y0) * (s.x1 - s.x0) / (s.y1 - s.y0));
      }
      active.resize(keep);
      std::sort(xs.begin(), xs.end());
      // Even-odd rule: the inside lies between the first and second crossing, the third and
      // fourth, and so on.
      for (size_t i = 0; i + 1 < xs.size(); i += 2) span(y0 + k / kSub, xs[i], xs[i + 1]);
    }
  }

private:
  void span(int y, double a, double b) {
    a = std::clamp(a, 0.0, double(m_lx)), b = std::clamp(b, 0.0, double(m_lx));
    if (b <= a) return;
    // A sub-row adds at most a quarter to a pixel, so four full ones make 1. A span from 2.25 to
    // 4.5 adds 0.1875 to pixel 2, 0.25 to pixel 3 and 0.125 to pixel 4.
    const float w = 1.f / kSub;
    int ia = int(a), ib = int(b);
    if (ia == ib) {
      at(std::min(ia, m_lx - 1), y) += float(b - a) * w;
      return;
    }
    at(ia, y) += float(ia + 1 - a) * w;
    for (int x = ia + 1; x < ib; ++x) at(x, y) += w;
    // A span that reaches the right border has ib == m_lx, where there is no pixel left to add to.
    if (ib < m_lx) at(ib, y) += float(b - ib) * w;
  }

  int m_lx, m_ly;
  std::vector<float> m_cov;

public:
  int m_left = 0, m_right = -1;  // the columns the last fill touched
};

// Maps an edge through m, turns twips into pixels and appends it to out as straight segments, the
// only form Coverage::fill takes.
void flatten(const ShapeEdge &e, const TAffine &m, std::vector<Segment> &out) {
  auto map = [&](double x, double y) {
    TPointD p = m * TPointD(x, y);
    // The clamp keeps far-off coordinates within what fill can turn into an int.
    return TPointD(std::clamp(p.x / kTwips, -1e7, 1e7), std::clamp(p.y / kTwips, -1e7, 1e7));
  };
  TPointD a = map(e.x0, e.y0), b = map(e.x1, e.y1);
  if (!e.curve) {
    out.push_back({a.x, a.y, b.x, b.y});
    return;
  }
  TPointD c = map(e.cx, e.cy);
  TPointD mid = (a + b) * 0.5;
  double dev = std::hypot(c.x - mid.x, c.y - mid.y);
  // The number of lines grows with the root of the control point's distance from the middle of the
  // chord, in pixels. A distance of 8 gives sqrt(16) = 4 lines, a flat curve gives 1, and 64 is
  // the most.
  int n = std::clamp(int(std::ceil(std::sqrt(dev * 2))), 1, 64);
  TPointD prev = a;
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    // Quadratic Bezier point. At i == n, u is 0 and the point is b itself, so the outline stays
    // closed where the next edge begins.
    TPointD p = a * (u * u) + c * (2 * u * t) + b * (t * t);
    out.push_back({prev.x, prev.y, p.x, p.y});
    prev = p;
  }
}

// What stands at one depth once the changes so far are applied. Of cx only mult and add are read.
struct Display {
  int id = 0;
  TAffine matrix;
  Place cx;
  int clipDepth = 0;
};

}  // namespace

// Works in three stages: the display list is rebuilt from the changes of the frames, its entries
// are painted from the lowest depth up into a float buffer, and that buffer is rounded into the
// raster.
TRaster32P Movie::render(int frame) const {
  if (frame < 0 || frame >= int(frames.size())) bad();
  long long w = (long long)(x1) - x0, h = (long long)(y1) - y0;
  // Twenty twips make a pixel, rounded to the nearest: 29 twips give 1 pixel and 30 give 2.
  int lx = int(std::max(1LL, (w + 10) / 20)), ly = int(std::max(1LL, (h + 10) / 20));
  if (w <= 0 || h <= 0 || lx > kMaxFrameSide || ly > kMaxFrameSide ||
      (long long)lx * ly > kMaxFramePixels)
    bad();
  std::map<int, Display> list;
  // Frames hold only changes, so drawing frame 5 means replaying frames 0 to 5.
  for (int f = 0; f <= frame; ++f)
    for (const Place &p : frames[size_t(f)].places) {
      if (p.remove) {
        list.erase(p.depth);
        continue;
      }
      auto it = list.find(p.depth);
      // Flag 0x01 changes what already stands at the depth, and whatever the record does not state
      // is kept. At an empty depth the record has to bring a character id, or it is skipped.
      bool move = (p.flags & 0x01) && it != list.end();
      if (!move && !p.id) continue;
      Display &d = list[p.depth];
      // A new character takes over nothing from the one that stood at this depth.
      if (!move) d = Display();
      if (p.id) d.id = p.id;
      if (p.hasMatrix) d.matrix = p.matrix;
      if (p.hasCx || !move) d.cx = p;
      if (p.clipDepth || !move) d.clipDepth = p.clipDepth;
    }

  // Premultiplied floats, top row first.
  std::vector<float> rgba(size_t(lx) * ly * 4);
  for (size_t i = 0; i < size_t(lx) * ly; ++i)
    rgba[4 * i] = background.r / 255.f, rgba[4 * i + 1] = background.g / 255.f,
    rgba[4 * i + 2] = background.b / 255.f, rgba[4 * i + 3] = 1.f;
  Coverage cov(lx, ly);
  struct Mask {
    int clipDepth;
    std::vector<float> cov;
  };
  // A mask with clipDepth 5 still applies at depth 5 and is dropped when an entry of depth 6 comes
  // up.
  std::vector<Mask> masks;
  long long work = 0;
  auto spend = [&](long long pixels) {
    work += pixels;
    if (work > kMaxWork) bad();
  };
  std::map<int, Picture> pictures;
  // Moves the corner of the frame to 0, 0, still in twips; flatten divides by the twips per pixel
  // later.
  const TAffine origin = TAffine(1, 0, -x0, 0, 1, -y0);
  std::vector<Segment> segs;

  for (const auto &entry : list) {
    const int depth = entry.first;
    const Display &d = entry.second;
    while (!masks.empty() && depth > masks.back().clipDepth) masks.pop_back();
    auto shapeIt = shapes.find(d.id);
    // Only shapes are drawn; an entry with any other character, such as a button, leaves no mark.
    if (shapeIt == shapes.end()) continue;
    const Shape &shape = shapeIt->second;
    TAffine place = origin * d.matrix;
    // An entry with a clip depth is not painted. Its coverage becomes a mask for the depths that
    // follow.
    if (d.clipDepth) {
      if (masks.size() >= kMaxMasks) bad();
      Mask mask{d.clipDepth, std::vector<float>(size_t(lx) * ly, 0.f)};
      for (const ShapeLayer &layer : shape.layers)
        for (size_t f = 1; f <= layer.fills.size(); ++f) {
          segs.clear();
          // An edge with this fill on both sides lies inside the area and bounds nothing, so only
          // edges with it on exactly one side are used.
          for (const ShapeEdge &e : layer.edges)
            if ((e.fill0 == int(f)) != (e.fill1 == int(f))) flatten(e, place, segs);
          if (segs.empty()) continue;
          int r0, r1;
          cov.fill(segs, r0, r1);
          if (r0 <= r1) spend((long long)(r1 - r0 + 1) * lx);
          for (int y = r0; y <= r1; ++y)
            for (int x = 0; x < lx; ++x) {
              float &m = mask.cov[size_t(y) * lx + x];
              // Joins the fills of the mask without passing 1: two coverages of 0.5 give 0.5 + 0.5
              // * 0.5 = 0.75.
              m = std::min(1.f, m + std::min(1.f, cov.at(x, y)) * (1 - m));
            }
          if (r0 <= r1) cov.clear(r0, r1);
        }
      spend((long long)lx * ly);
      // The mask below is multiplied in, so the last mask alone holds the whole clip and painting
      // looks at no other.
      if (!masks.empty())
        for (size_t i = 0; i < mask.cov.size(); ++i) mask.cov[i] *= masks.back().cov[i];
      masks.push_back(std::move(mask));
      continue;
    }
    const float *clip = masks.empty() ? nullptr : masks.back().cov.data();
    auto transform = [&](float v, int i) {
      // Factors are in 1/256 and offsets in steps of 1/255: 256 and 0 change nothing, 128 and 0
      // turn 1.0 into 0.5.
      return std::clamp((v * 255.f * d.cx.mult[i] / 256.f + d.cx.add[i]) / 255.f, 0.f, 1.f);
    };
    for (const ShapeLayer &layer : shape.layers)
      for (size_t f = 1; f <= layer.fills.size(); ++f) {
        segs.clear();
        for (const ShapeEdge &e : layer.edges)
          if ((e.fill0 == int(f)) != (e.fill1 == int(f))) flatten(e, place, segs);
        if (segs.empty()) continue;
        int r0, r1;
        cov.fill(segs, r0, r1);
        if (r0 <= r1) spend((long long)(r1 - r0 + 1) * (cov.m_right - cov.m_left + 1));
        const ShapeFill &fill = layer.fills[f - 1];
        const Picture *pic = nullptr;
        TAffine inverse;
        if (fill.type >= 0x40 && fill.type <= 0x43) {
          auto bit = bitmaps.find(fill.bitmapId);
          if (bit != bitmaps.end()) {
            auto pit = pictures.find(fill.bitmapId);
            // Each bitmap is decoded at its first use and kept for the rest of this call.
            if (pit == pictures.end()) pit = pictures.emplace(fill.bitmapId, decodeBitmap(bit->second)).first;
            pic = &pit->second;
            try {
              // Leads from frame twips back to bitmap pixels. If the matrix has no inverse, or the
              // bitmap is not defined, the fill is painted in its colour instead.
              inverse = (place * fill.matrix).inv();
            } catch (const TException &) {
              pic = nullptr;
            }
          }
        }
        bool repeat = fill.type == 0x40 || fill.type == 0x42;
        for (int y = r0; y <= r1; ++y)
          for (int x = cov.m_left; x <= cov.m_right; ++x) {
            float c = std::min(1.f, cov.at(x, y));
            if (c <= 0) continue;
            if (clip) c *= clip[size_t(y) * lx + x];
            float s[4];
            if (pic && pic->lx > 0 && pic->ly > 0) {
              TPointD u = inverse * TPointD((x + 0.5) * kTwips, (y + 0.5) * kTwips);
              // Pixel centres lie at halves in the bitmap too. A point at 3.0 gives fx = 2.5, so
              // texels 2 and 3 are mixed half and half.
              double fx = u.x - 0.5, fy = u.y - 0.5;
              int ix = int(std::floor(fx)), iy = int(std::floor(fy));
              float tx = float(fx - ix), ty = float(fy - iy);
              auto texel = [&](int px, int py) {
                if (repeat) {
                  px %= pic->lx, py %= pic->ly;
                  // In C++ the remainder keeps the sign of px: with a width of 4, -1 stays -1 and
                  // becomes 3 here.
                  if (px < 0) px += pic->lx;
                  if (py < 0) py += pic->ly;
                } else {
                  px = std::clamp(px, 0, pic->lx - 1), py = std::clamp(py, 0, pic->ly - 1);
                }
                return pic->pixels[size_t(py) * pic->lx + px];
              };
              TPixelRGBM32 p00 = texel(ix, iy), p10 = texel(ix + 1, iy), p01 = texel(ix, iy + 1),
                           p11 = texel(ix + 1, iy + 1);
              auto mix = [&](unsigned char a, unsigned char b, unsigned char cc, unsigned char dd) {
                return ((a * (1 - tx) + b * tx) * (1 - ty) + (cc * (1 - tx) + dd * tx) * ty) / 255.f;
              };
              s[0] = mix(p00.r, p10.r, p01.r, p11.r), s[1] = mix(p00.g, p10.g, p01.g, p11.g);
              s[2] = mix(p00.b, p10.b, p01.b, p11.b), s[3] = mix(p00.m, p10.m, p01.m, p11.m);
              for (int i = 0; i < 4; ++i) s[i] = transform(s[i], i);
            } else {
              // The colour is straight, so it is transformed first and multiplied by the new alpha
              // afterwards; s[3] must therefore be ready before the others.
              s[3] = transform(fill.color.m / 255.f, 3);
              s[0] = transform(fill.color.r / 255.f, 0) * s[3];
              s[1] = transform(fill.color.g / 255.f, 1) * s[3];
              s[2] = transform(fill.color.b / 255.f, 2) * s[3];
            }
            float *dst = &rgba[(size_t(y) * lx + x) * 4];
            // The share of the old pixel that still shows: an alpha of 0.5 at coverage 0.5 leaves
            // 0.75 of it.
            float keep = 1 - s[3] * c;
            for (int i = 0; i < 4; ++i) dst[i] = s[i] * c + dst[i] * keep;
          }
        // The buffer is shared by all fills and fill adds to it, so leftovers would show up in the
        // next one.
        if (r0 <= r1) cov.clear(r0, r1);
      }
  }

  TRaster32P out(lx, ly);
  for (int y = 0; y < ly; ++y) {
    TPixelRGBM32 *row = out->pixels(ly - 1 - y);
    for (int x = 0; x < lx; ++x) {
      const float *s = &rgba[(size_t(y) * lx + x) * 4];
      auto q = [](float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
      row[x] = TPixelRGBM32(q(s[0]), q(s[1]), q(s[2]), q(s[3]));
    }
  }
  return out;
}

}  // namespace Swf
