#include "regionjudge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "tfilepath.h"
#include "tiio.h"
#include "timagewriter.h"
#include "traster.h"
#include "tregion.h"
#include "tstroke.h"
#include "tvectorimage.h"

namespace regionjudge {

Grid Grid::around(const TRectD &box, double pixel) {
  Grid g;
  g.pixel = pixel;
  g.origin = TPointD(std::floor(box.x0 / pixel) * pixel, std::floor(box.y0 / pixel) * pixel);
  g.lx = std::max(1, int(std::ceil((box.x1 - g.origin.x) / pixel)));
  g.ly = std::max(1, int(std::ceil((box.y1 - g.origin.y) / pixel)));
  return g;
}

std::vector<TThickPoint> centreLine(const TStroke &stroke, double step) {
  std::vector<TThickPoint> out;
  const int n = stroke.getChunkCount();
  for (int c = 0; c < n; ++c) {
    const TThickQuadratic q = stroke.getChunk(c);
    const double length = q.getLength();
    const int k = std::clamp(int(std::ceil(1.5 * length / step)), 1, 4096);
    for (int i = c == 0 ? 0 : 1; i <= k; ++i) out.push_back(q.getThickPoint(double(i) / k));
  }
  if (out.empty() && stroke.getControlPointCount() > 0) out.push_back(stroke.getControlPoint(0));
  return out;
}

void stampPolyline(std::vector<uint8_t> &cells, const Grid &grid, const std::vector<TThickPoint> &points,
                   double scale, double grow, uint8_t value, double radius) {
  auto reach = [&](const TThickPoint &p) { return radius > 0 ? radius : p.thick * scale + grow; };
  auto stampPiece = [&](const TThickPoint &a, const TThickPoint &b) {
    const double ra = reach(a), rb = reach(b);
    const double x0 = std::min(a.x - ra, b.x - rb), x1 = std::max(a.x + ra, b.x + rb);
    const double y0 = std::min(a.y - ra, b.y - rb), y1 = std::max(a.y + ra, b.y + rb);
    const int i0 = std::max(0, int(std::floor((x0 - grid.origin.x) / grid.pixel - 0.5)));
    const int i1 = std::min(grid.lx - 1, int(std::ceil((x1 - grid.origin.x) / grid.pixel - 0.5)));
    const int j0 = std::max(0, int(std::floor((y0 - grid.origin.y) / grid.pixel - 0.5)));
    const int j1 = std::min(grid.ly - 1, int(std::ceil((y1 - grid.origin.y) / grid.pixel - 0.5)));
    const TPointD A = a.point(), d = b.point() - A;
    const double dd = norm2(d);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const TPointD p = grid.centre(i, j);
        const double u = dd > 0 ? std::clamp(dot(p - A, d) / dd, 0.0, 1.0) : 0.0;
        const double r = ra + u * (rb - ra);
        if (tdistance2(p, A + u * d) <= r * r) cells[size_t(j) * grid.lx + i] = value;
      }
  };
  if (points.size() == 1) stampPiece(points[0], points[0]);
  // Runs of samples lying within a tenth of a cell of their chord (their
  // thickness too) are one piece, at most as long as the stamp is wide.
  const double tolerance = 0.1 * grid.pixel;
  size_t from = 0;
  while (from + 1 < points.size()) {
    size_t to = from + 1;
    for (size_t next = to + 1; next < points.size(); ++next) {
      const TThickPoint &a = points[from], &b = points[next];
      if (tdistance(a.point(), b.point()) > std::max(grid.pixel, std::min(reach(a), reach(b)))) break;
      bool straight = true;
      for (size_t k = from + 1; k < next && straight; ++k) {
        double u, d2 = tdistance2(points[k].point(), a.point());
        const TPointD d = b.point() - a.point();
        const double dd = norm2(d);
        u = dd > 0 ? std::clamp(dot(points[k].point() - a.point(), d) / dd, 0.0, 1.0) : 0.0;
        d2 = tdistance2(points[k].point(), a.point() + u * d);
        const double r = reach(a) + u * (reach(b) - reach(a));
        straight = d2 <= tolerance * tolerance && std::fabs(reach(points[k]) - r) <= tolerance;
      }
      if (!straight) break;
      to = next;
    }
    stampPiece(points[from], points[to]);
    from = to;
  }
}

std::vector<uint8_t> inkCells(const std::vector<const TStroke *> &strokes, const Grid &grid, double grow) {
  std::vector<uint8_t> cells(size_t(grid.size()), 0);
  for (const TStroke *s : strokes) stampPolyline(cells, grid, centreLine(*s, 0.5 * grid.pixel), 1, grow);
  return cells;
}

namespace {
// The judge's cell arrays, kept from one drawing to the next (fresh pages
// for each drawing cost more than the judging under a sanitizer).
struct Work {
  std::vector<uint8_t> ink, nearInk, thin, doubt;
  std::vector<int> inkAreas, faces, regionOf;
};
Work &work() {
  static thread_local Work w;
  return w;
}
}  // namespace

int labelAreas(const std::vector<uint8_t> &blocked, const Grid &grid, std::vector<int> &labels) {
  labels.assign(size_t(grid.size()), -1);
  const int lx = grid.lx, ly = grid.ly;
  const uint8_t *free = blocked.data();
  int *label = labels.data();
  for (int c = 0; c < grid.size(); ++c)
    if (free[c]) label[c] = 0;
  // Span filling: a run of free cells on a row at a time, seeds for the
  // rows above and below.
  std::vector<std::pair<int, int>> seeds;
  auto flood = [&](int i, int j, int value) {
    seeds.assign(1, {i, j});
    while (!seeds.empty()) {
      auto [x, y] = seeds.back();
      seeds.pop_back();
      int *row = label + size_t(y) * lx;
      if (row[x] != -1) continue;
      int x0 = x, x1 = x;
      while (x0 > 0 && row[x0 - 1] == -1) --x0;
      while (x1 + 1 < lx && row[x1 + 1] == -1) ++x1;
      for (int k = x0; k <= x1; ++k) row[k] = value;
      for (int ny : {y - 1, y + 1}) {
        if (ny < 0 || ny >= ly) continue;
        const int *other = label + size_t(ny) * lx;
        for (int k = x0; k <= x1; ++k)
          if (other[k] == -1 && (k == x0 || other[k - 1] != -1)) seeds.push_back({k, ny});
      }
    }
  };
  for (int i = 0; i < lx; ++i) {
    if (label[i] == -1) flood(i, 0, 1);
    if (label[size_t(ly - 1) * lx + i] == -1) flood(i, ly - 1, 1);
  }
  for (int j = 0; j < ly; ++j) {
    if (label[size_t(j) * lx] == -1) flood(0, j, 1);
    if (label[size_t(j) * lx + lx - 1] == -1) flood(lx - 1, j, 1);
  }
  int next = 2;
  for (int c = 0; c < grid.size(); ++c)
    if (label[c] == -1) flood(c % lx, c / lx, next++);
  return next;
}

void regionCells(const TVectorImage &image, const Grid &grid, std::vector<const TRegion *> &regions,
                 std::vector<int> &cells) {
  regions.clear();
  cells.assign(size_t(grid.size()), -1);
  std::vector<double> xs;
  // Pre-order: a region takes the cells its parent holds (or no region
  // holds, at the top) that no earlier sibling's tree took, as getRegion
  // looks for them.
  auto paint = [&](auto &&self, const TRegion *r, int parent) -> void {
    const int index = int(regions.size());
    regions.push_back(r);
    const std::vector<TPointD> &poly = r->getOutline();
    const TRectD box = r->getBBox();
    const int j0 = std::max(0, int(std::floor((box.y0 - grid.origin.y) / grid.pixel - 0.5)));
    const int j1 = std::min(grid.ly - 1, int(std::ceil((box.y1 - grid.origin.y) / grid.pixel - 0.5)));
    for (int j = j0; j <= j1; ++j) {
      const double y = grid.origin.y + (j + 0.5) * grid.pixel;
      if (y < box.y0 || y > box.y1) continue;
      xs.clear();
      for (size_t i = 0, k = poly.size() - 1; i < poly.size(); k = i++) {
        const TPointD &a = poly[i], &b = poly[k];
        if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const int i0 = std::max(0, int(std::ceil((std::max(xs[k], box.x0) - grid.origin.x) / grid.pixel - 0.5)));
        const int i1 = std::min(grid.lx - 1, int(std::floor((std::min(xs[k + 1], box.x1) - grid.origin.x) / grid.pixel - 0.5)));
        for (int i = i0; i <= i1; ++i) {
          const double x = grid.origin.x + (i + 0.5) * grid.pixel;
          if (x < box.x0 || x > box.x1) continue;
          int &c = cells[size_t(j) * grid.lx + i];
          if (c == parent) c = index;
        }
      }
    }
    for (int s = 0; s < r->getSubregionCount(); ++s) self(self, r->getSubregion(s), index);
  };
  for (int i = 0; i < image.getRegionCount(); ++i) paint(paint, image.getRegion(i), -1);
}

void writePng(const std::string &path, const Grid &grid, const std::vector<uint32_t> &colours) {
  static const bool defined = (Tiio::defineStd(), true);
  (void)defined;
  TRaster32P ras(grid.lx, grid.ly);
  for (int j = 0; j < grid.ly; ++j) {
    TPixelRGBM32 *row = ras->pixels(j);
    for (int i = 0; i < grid.lx; ++i) {
      const uint32_t c = colours[size_t(j) * grid.lx + i];
      row[i].r = (c >> 16) & 255, row[i].g = (c >> 8) & 255, row[i].b = c & 255, row[i].m = 255;
    }
  }
  TImageWriter::save(TFilePath(path), TRasterP(ras));
}

namespace {
// Half the width of the judge's centre lines, in cells; centre lines closer
// than `kNear` cells may meet in its cells.
const double kLineRadius = 0.75;
const double kNear = 3.5;
// Where the region computer makes one node (a stroke end on a line).
const double kTouch = 0.03, kTouchDoubt = 0.075;
// The region computer flattens centre lines within 0.02 units: lines that
// part or cross again within twice that may meet there or not.
const double kFlatDoubt = 0.045;
// Ends whose distance to their own path is this close to the sum of the two
// thicknesses may close either way.
const double kClosingDoubt = 0.03;
// Cells kept clear of the ink before the judge decides, and the fewest
// such cells of an area it judges.
const double kMargin = 2;
const int kFewest = 6;

struct Line {
  const TStroke *stroke;
  bool loop;
  std::vector<TThickPoint> pts;
  std::vector<double> arc;  // length from the start at each sample
  double keep0 = 0, keep1 = 0;  // the part the judge's centre lines draw
};

struct Segment {
  int line, index;
};

double segmentDistance2(const TPointD &p, const TPointD &a, const TPointD &b, double &u) {
  const TPointD d = b - a;
  const double dd = norm2(d);
  u = dd > 0 ? std::clamp(dot(p - a, d) / dd, 0.0, 1.0) : 0.0;
  return tdistance2(p, a + u * d);
}

// Pairs of segments (keys of pairKey) joined into runs along the same two
// lines. Sorts the keys it is given; a pair is known by its place in them.
struct PairRuns {
  std::unordered_map<uint64_t, int> indexOf;
  std::vector<int> parent;
  explicit PairRuns(std::vector<uint64_t> &keys) : parent(keys.size()) {
    std::sort(keys.begin(), keys.end());
    for (int n = 0; n < int(keys.size()); ++n) indexOf[keys[n]] = n;
    std::iota(parent.begin(), parent.end(), 0);
  }
  int find(int x) { return parent[x] == x ? x : parent[x] = find(parent[x]); }
  // Joins pair n to the pair of that key, when it is one of them.
  void join(int n, uint64_t key) {
    const auto it = indexOf.find(key);
    if (it != indexOf.end()) parent[find(n)] = find(it->second);
  }
};

std::string at(const TPointD &p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", p.x, p.y);
  return buf;
}
}  // namespace

Verdict judge(TVectorImage &image, double pixel, const std::string &png) {
  Verdict v;
  image.findRegions();
  // Each region is found at its own sample point: one lying under another
  // region it is not nested in is found nowhere, and a fill never reaches it.
  // (Not slivers under a cell: their sample point lies on their outline.)
  auto sampled = [&](auto &&self, const TRegion *r) -> void {
    const TPointD p = r->getSamplePoint();
    const TRegion *found = image.getRegion(p);
    if (found != r && r->getArea() >= pixel * pixel)
      v.faults.push_back("a region is not found at its own sample point " + at(p) + ": its area " +
                         std::to_string(r->getArea()) + ", found there " +
                         (found ? "a region of area " + std::to_string(found->getArea()) : "none"));
    for (int i = 0; i < r->getSubregionCount(); ++i) self(self, r->getSubregion(i));
  };
  for (int i = 0; i < image.getRegionCount(); ++i) sampled(sampled, image.getRegion(i));
  const double step = pixel;
  std::vector<Line> lines;
  TRectD box;
  for (int k = 0; k < image.getStrokeCount(); ++k) {
    const TStroke *s = image.getStroke(k);
    Line l{s, s->isSelfLoop(), centreLine(*s, step), {}};
    l.arc.assign(l.pts.size(), 0);
    for (size_t i = 1; i < l.pts.size(); ++i) l.arc[i] = l.arc[i - 1] + tdistance(l.pts[i - 1], l.pts[i]);
    l.keep1 = l.arc.back();
    for (const TThickPoint &p : l.pts) {
      box += TRectD(p.x - p.thick, p.y - p.thick, p.x + p.thick, p.y + p.thick);
      if (p.thick < pixel) {
        v.decided = false, v.undecided = "ink less than two cells wide";
        return v;
      }
    }
    lines.push_back(std::move(l));
  }
  if (lines.empty()) {
    if (image.getRegionCount() > 0) v.faults.push_back("regions without strokes");
    return v;
  }
  const Grid grid = Grid::around(box.enlarge(4 * pixel + 1), pixel);
  const double nearDistance = kNear * pixel;

  // Every centre-line segment in a coarse grid of buckets.
  std::vector<Segment> segments;
  for (int k = 0; k < int(lines.size()); ++k)
    for (int i = 0; i + 1 < int(lines[k].pts.size()); ++i) segments.push_back({k, i});
  const double bucket = 2.0;
  const int bx = int(std::ceil(grid.lx * pixel / bucket)) + 1, by = int(std::ceil(grid.ly * pixel / bucket)) + 1;
  std::vector<std::vector<int>> buckets(size_t(bx) * by);
  auto bucketOf = [&](double x, double y, int &i, int &j) {
    i = std::clamp(int((x - grid.origin.x) / bucket), 0, bx - 1);
    j = std::clamp(int((y - grid.origin.y) / bucket), 0, by - 1);
  };
  auto a_ = [&](const Segment &s) { return lines[s.line].pts[s.index].point(); };
  auto b_ = [&](const Segment &s) { return lines[s.line].pts[s.index + 1].point(); };
  for (int n = 0; n < int(segments.size()); ++n) {
    const TPointD a = a_(segments[n]), b = b_(segments[n]);
    int i0, j0, i1, j1;
    bucketOf(std::min(a.x, b.x) - nearDistance, std::min(a.y, b.y) - nearDistance, i0, j0);
    bucketOf(std::max(a.x, b.x) + nearDistance, std::max(a.y, b.y) + nearDistance, i1, j1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) buckets[size_t(j) * bx + i].push_back(n);
  }

  // Where the centre lines meet: crossings, ends touching a line, and ends
  // closing their own stroke by the thickness (a bridge to the path).
  struct Meeting {
    int line0, line1;
    double arc0, arc1;
    TPointD p0, p1;
    bool closing = false;  // an end closing its own stroke by the thickness
    bool doubtful = false; // an end within a hair of the other line
  };
  std::vector<Meeting> meetings;
  // Places where pixels cannot tell whether lines meet: the judge draws
  // them meeting and leaves out the faces around them.
  struct Doubt {
    TPointD p0, p1;
    const char *why;
    bool counted = true;  // the first of its place
  };
  std::vector<Doubt> doubts;
  // Stretches of lines (line, arc from, arc to) whose meeting is in doubt:
  // the pieces from there to their next meetings may dangle or not.
  struct Span {
    int line;
    double lo, hi;
  };
  std::vector<Span> doubtfulSpans;
  auto arcAt = [&](const Segment &s, double u) {
    const Line &l = lines[s.line];
    return l.arc[s.index] + u * (l.arc[s.index + 1] - l.arc[s.index]);
  };
  auto neighbours = [&](const Segment &s, const Segment &t) {
    if (s.line != t.line) return false;
    const int last = int(lines[s.line].pts.size()) - 2;
    return std::abs(s.index - t.index) <= 1 ||
           (lines[s.line].loop && ((s.index == 0 && t.index == last) || (t.index == 0 && s.index == last)));
  };
  // Pairs of segments that come near without crossing, by their pair of
  // segment numbers.
  auto pairKey = [](int a, int b) { return uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b)); };
  std::unordered_map<uint64_t, TPointD> nearPairs;
  std::unordered_set<uint64_t> crossPairs;
  // Pairs crossing or within the flattening's doubt of each other, where.
  std::unordered_map<uint64_t, TPointD> touchPairs;
  for (int bj = 0; bj < by; ++bj)
    for (int bi = 0; bi < bx; ++bi) {
      const std::vector<int> &list = buckets[size_t(bj) * bx + bi];
      for (size_t x = 0; x < list.size(); ++x)
        for (size_t y = x + 1; y < list.size(); ++y) {
          const Segment &s = segments[list[x]], &t = segments[list[y]];
          if (neighbours(s, t)) continue;
          const TPointD p = a_(s), p2 = b_(s), q = a_(t), q2 = b_(t);
          const TPointD r = p2 - p, d = q2 - q;
          const double den = cross(r, d);
          TPointD where;
          bool crossing = false;
          double us = 0, ut = 0, gap2 = 0;
          if (std::fabs(den) > 1e-14) {
            us = cross(q - p, d) / den, ut = cross(q - p, r) / den;
            crossing = us >= 0 && us <= 1 && ut >= 0 && ut <= 1;
            if (crossing) where = p + us * r;
          }
          if (!crossing) {
            // The nearest points of the two segments.
            double best = 1e300, u;
            auto consider = [&](double d2, TPointD a, TPointD b, double su, double tu) {
              if (d2 < best) best = d2, where = 0.5 * (a + b), us = su, ut = tu;
            };
            double d2 = segmentDistance2(p, q, q2, u);
            consider(d2, p, q + u * d, 0, u);
            d2 = segmentDistance2(p2, q, q2, u);
            consider(d2, p2, q + u * d, 1, u);
            d2 = segmentDistance2(q, p, p2, u);
            consider(d2, q, p + u * r, u, 0);
            d2 = segmentDistance2(q2, p, p2, u);
            consider(d2, q2, p + u * r, u, 1);
            gap2 = best;
            if (best > nearDistance * nearDistance) continue;
            if (s.line == t.line) {
              double apart = std::fabs(arcAt(s, us) - arcAt(t, ut));
              if (lines[s.line].loop) apart = std::min(apart, lines[s.line].arc.back() - apart);
              if (apart < 4 * nearDistance) continue;
            }
          }
          // Each pair once: in the bucket of the point where they meet.
          int wi, wj;
          bucketOf(where.x, where.y, wi, wj);
          if (wi != bi || wj != bj) continue;
          const uint64_t key = pairKey(list[x], list[y]);
          if (crossing) {
            crossPairs.insert(key);
            meetings.push_back({s.line, t.line, arcAt(s, us), arcAt(t, ut), where, where});
          } else {
            nearPairs[key] = where;
          }
          if (gap2 <= kFlatDoubt * kFlatDoubt) touchPairs[key] = where;
        }
    }
  // A run of such pairs of two strokes away from their ends that the lines
  // leave on the side they came from (crossing twice, or not at all) may
  // cross in the computer's lines as often or not (the ends have their own
  // doubts; passes of one stroke along itself, a loop drawn on over its
  // path, are judged as they are).
  {
    std::vector<uint64_t> keys;
    for (const auto &[key, where] : touchPairs) keys.push_back(key);
    PairRuns runs(keys);
    // The segment d after g, round a loop's start.
    auto after = [&](int g, int d) {
      const Segment &x = segments[g];
      const int n = int(lines[x.line].pts.size()) - 1;
      return lines[x.line].loop ? g - x.index + (x.index + d + n) % n : g + d;
    };
    for (int n = 0; n < int(keys.size()); ++n) {
      const int s = int(keys[n] >> 32), t = int(keys[n] & 0xffffffffu);
      for (int ds = -2; ds <= 2; ++ds)
        for (int dt = -2; dt <= 2; ++dt) runs.join(n, pairKey(after(s, ds), after(t, dt)));
    }
    auto atEnd = [&](const Segment &g) {
      return !lines[g.line].loop && (g.index == 0 || g.index + 2 == int(lines[g.line].pts.size()));
    };
    // Per run: its distinct crossings, whether it holds an end, and the
    // stretch of each of its two sides.
    std::map<int, std::vector<TPointD>> crossings;
    std::set<int> withEnd;
    std::map<int, std::pair<Span, Span>> sides;
    for (int n = 0; n < int(keys.size()); ++n) {
      const int root = runs.find(n);
      std::vector<TPointD> &c = crossings[root];
      const Segment &a = segments[keys[n] >> 32], &b = segments[keys[n] & 0xffffffffu];
      auto span = [&](const Segment &g) { return Span{g.line, lines[g.line].arc[g.index], lines[g.line].arc[g.index + 1]}; };
      auto grow = [](Span &x, const Span &y) { x.lo = std::min(x.lo, y.lo), x.hi = std::max(x.hi, y.hi); };
      auto [it, fresh] = sides.emplace(root, std::make_pair(span(a), span(b)));
      if (!fresh) grow(it->second.first, span(a)), grow(it->second.second, span(b));
      if (atEnd(segments[keys[n] >> 32]) || atEnd(segments[keys[n] & 0xffffffffu])) withEnd.insert(root);
      if (!crossPairs.count(keys[n])) continue;
      const TPointD where = touchPairs[keys[n]];
      if (std::none_of(c.begin(), c.end(), [&](const TPointD &p) { return tdistance2(p, where) < 1e-12; })) c.push_back(where);
    }
    for (const auto &[root, c] : crossings)
      if (c.size() % 2 == 0 && !withEnd.count(root) && sides[root].first.line != sides[root].second.line) {
        const TPointD where = c.empty() ? touchPairs[keys[root]] : 0.5 * (c.front() + c.back());
        doubts.push_back({where, where, "centre lines cross again or part within the flattening's error"});
        doubtfulSpans.push_back(sides[root].first), doubtfulSpans.push_back(sides[root].second);
      }
  }

  // The stroke ends.
  std::vector<bool> endMet(2 * lines.size(), false);
  for (int k = 0; k < int(lines.size()); ++k) {
    const Line &l = lines[k];
    if (l.loop) continue;
    const int last = int(l.pts.size()) - 1;
    for (int end = 0; end < 2; ++end) {
      const TThickPoint e = l.pts[end == 0 ? 0 : last];
      const TPointD E = e.point();
      // On another stroke's line.
      int bi, bj;
      bucketOf(E.x, E.y, bi, bj);
      double best = 1e300, bestArc = 0;
      int bestLine = -1;
      TPointD bestPoint;
      for (int n : buckets[size_t(bj) * bx + bi]) {
        const Segment &s = segments[n];
        if (s.line == k) continue;
        double u, d2 = segmentDistance2(E, a_(s), b_(s), u);
        if (d2 < best) best = d2, bestArc = arcAt(s, u), bestLine = s.line, bestPoint = a_(s) + u * (b_(s) - a_(s));
      }
      if (bestLine >= 0 && best <= kTouchDoubt * kTouchDoubt) {
        if (best > kTouch * kTouch) {
          doubts.push_back({E, bestPoint, "an end within a hair of another stroke's line"});
          // An end running along the line comes near it far from the
          // place: its piece up to its next meeting may dangle or not.
          const double arc = end == 0 ? 0.0 : l.arc.back();
          doubtfulSpans.push_back({k, arc, arc});
        }
        meetings.push_back({k, bestLine, end == 0 ? 0.0 : l.arc.back(), bestArc, E, bestPoint});
        meetings.back().doubtful = best > kTouch * kTouch;
        endMet[2 * k + end] = true;
      }
      // On its own path by the thickness: past the part of the path leaving
      // the end within the reach of the two thicknesses.
      const int stepTo = end == 0 ? 1 : -1;
      int i = end == 0 ? 0 : last;
      while (i != (end == 0 ? last : 0) && tdistance(l.pts[i].point(), E) <= e.thick + l.pts[i].thick) i += stepTo;
      if (tdistance(l.pts[i].point(), E) <= e.thick + l.pts[i].thick) continue;
      // The distance to the path over the reach, from there on: where it
      // comes back to a low (not where the walk left the reach) it closes.
      std::vector<int> path;
      for (int j = i; j != (end == 0 ? last + 1 : -1); j += stepTo) path.push_back(j);
      auto q = [&](int n) { return tdistance(l.pts[path[n]].point(), E) / (e.thick + l.pts[path[n]].thick); };
      double ratio = 1e300, arc = 0;
      TPointD P;
      for (int n = 1; n < int(path.size()); ++n) {
        const double here = q(n);
        const bool low = here <= q(n - 1) && (n + 1 == int(path.size()) || here <= q(n + 1));
        if ((low || here <= 1) && here < ratio) ratio = here, arc = l.arc[path[n]], P = l.pts[path[n]].point();
      }
      const bool doubtful = std::fabs(ratio - 1) < kClosingDoubt;
      if (doubtful) doubts.push_back({E, P, "an end at the closing distance of its own path"});
      if (ratio < 1 || doubtful) {
        meetings.push_back({k, k, end == 0 ? 0.0 : l.arc.back(), arc, E, P, true});
        endMet[2 * k + end] = true;
      }
    }
  }

  // A free end of another line in the ink where an end closes its stroke
  // by the thickness: the judge's bridge to the point met and the path the
  // computer pulls through the end run through that ink apart, so the line
  // may meet the joint or not.
  for (const Meeting &m : meetings) {
    if (!m.closing) continue;
    const Line &c = lines[m.line0];
    const size_t at = std::min(size_t(std::lower_bound(c.arc.begin(), c.arc.end(), m.arc1) - c.arc.begin()), c.pts.size() - 1);
    const double te = m.arc0 == 0 ? c.pts.front().thick : c.pts.back().thick, reach = std::max(te, c.pts[at].thick);
    for (int k = 0; k < int(lines.size()); ++k) {
      const Line &l = lines[k];
      if (k == m.line0 || l.loop) continue;
      for (int end = 0; end < 2; ++end) {
        if (endMet[2 * k + end]) continue;
        const TPointD E = (end == 0 ? l.pts.front() : l.pts.back()).point();
        double u;
        if (segmentDistance2(E, m.p0, m.p1, u) > reach * reach) continue;
        doubts.push_back({E, E, "an end in the ink where a stroke closes by its thickness"});
        const double arc = end == 0 ? 0.0 : l.arc.back();
        doubtfulSpans.push_back({k, arc, arc});
      }
    }
  }

  // Closings by the thickness that another line crosses, and where.
  std::vector<std::pair<int, double>> bridgeCrossings;  // (line, arc)
  for (const Meeting &m : meetings) {
    if (!m.closing) continue;
    v.closings++;
    int i0, j0, i1, j1;
    bucketOf(std::min(m.p0.x, m.p1.x), std::min(m.p0.y, m.p1.y), i0, j0);
    bucketOf(std::max(m.p0.x, m.p1.x), std::max(m.p0.y, m.p1.y), i1, j1);
    bool crossed = false;
    std::vector<int> near;
    for (int bj = j0; bj <= j1; ++bj)
      for (int bi = i0; bi <= i1; ++bi) near.insert(near.end(), buckets[size_t(bj) * bx + bi].begin(), buckets[size_t(bj) * bx + bi].end());
    for (int n : near) {
      const Segment &s = segments[n];
      const double sa = lines[s.line].arc[s.index];
      if (s.line == m.line0 && (std::fabs(sa - m.arc0) < 1 || std::fabs(sa - m.arc1) < 1)) continue;
      const TPointD p = a_(s), r = b_(s) - p, q = m.p0, d = m.p1 - m.p0;
      const double den = cross(r, d);
      if (std::fabs(den) < 1e-14) continue;
      const double us = cross(q - p, d) / den, ut = cross(q - p, r) / den;
      if (us < 0 || us > 1 || ut < 0 || ut > 1) continue;
      crossed = true;
      bridgeCrossings.push_back({s.line, arcAt(s, us)});
    }
    v.crossedClosings += crossed;
  }

  // A free end's piece up to the stroke's first meeting is dangling: the
  // judge's lines leave it out (so its ink touching other lines joins
  // nothing), keeping a stub past the meeting.
  std::vector<std::vector<double>> cuts(lines.size());
  for (const Meeting &m : meetings) cuts[m.line0].push_back(m.arc0), cuts[m.line1].push_back(m.arc1);
  // A bridge is one of the judge's lines: a line crossing it meets a line
  // there (its piece through the gap of a stroke closed by the thickness
  // parts the areas either side as its ink does).
  for (const auto &[line, arc] : bridgeCrossings) cuts[line].push_back(arc);
  const double stub = 3 * pixel;
  for (int k = 0; k < int(lines.size()); ++k) {
    Line &l = lines[k];
    if (l.loop) continue;
    std::vector<double> &c = cuts[k];
    if (c.empty()) {
      l.keep0 = 1, l.keep1 = 0;  // nothing meets it: no line at all
      continue;
    }
    std::sort(c.begin(), c.end());
    if (!endMet[2 * k]) l.keep0 = std::max(0.0, c.front() - stub);
    if (!endMet[2 * k + 1]) l.keep1 = std::min(l.arc.back(), c.back() + stub);
  }
  auto kept = [&](const Segment &s) {
    const Line &l = lines[s.line];
    return l.arc[s.index + 1] >= l.keep0 && l.arc[s.index] <= l.keep1;
  };

  // Kept lines that come near each other away from any meeting of theirs
  // may meet in the judge's cells and not in the drawing: a run of near
  // segment pairs must reach a crossing pair or a meeting.
  {
    std::vector<uint64_t> keys;
    for (const auto &[key, where] : nearPairs)
      if (kept(segments[key >> 32]) && kept(segments[key & 0xffffffffu])) keys.push_back(key);
    PairRuns runs(keys);
    // The meetings near each bucket.
    std::vector<std::vector<const Meeting *>> meetingsNear(buckets.size());
    for (const Meeting &m : meetings) {
      int i0, j0, i1, j1;
      bucketOf(std::min(m.p0.x, m.p1.x) - 2 * nearDistance, std::min(m.p0.y, m.p1.y) - 2 * nearDistance, i0, j0);
      bucketOf(std::max(m.p0.x, m.p1.x) + 2 * nearDistance, std::max(m.p0.y, m.p1.y) + 2 * nearDistance, i1, j1);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) meetingsNear[size_t(j) * bx + i].push_back(&m);
    }
    // A run reaches a crossing or a meeting of its two lines; a pair near
    // a meeting of other lines lies where the judge's cells join anyway,
    // but where a line meeting only one of the two ends.
    std::vector<bool> reaches(keys.size(), false), atMeeting(keys.size(), false), turning(keys.size(), false);
    // Whether the line turns further than square within a pixel or two
    // either side of the segment.
    auto turnsBack = [&](const Segment &g) {
      const Line &l = lines[g.line];
      int i0 = g.index, i1 = g.index + 1;
      while (i0 > 0 && l.arc[g.index] - l.arc[i0] < nearDistance) --i0;
      while (i1 + 1 < int(l.pts.size()) && l.arc[i1] - l.arc[g.index + 1] < nearDistance) ++i1;
      return dot(l.pts[g.index].point() - l.pts[i0].point(), l.pts[i1].point() - l.pts[g.index + 1].point()) < 0;
    };
    std::vector<int> meetS, meetT;  // the third lines meeting each of a pair there
    for (int n = 0; n < int(keys.size()); ++n) {
      const int s = int(keys[n] >> 32), t = int(keys[n] & 0xffffffffu);
      for (int ds = -2; ds <= 2; ++ds)
        for (int dt = -2; dt <= 2; ++dt) {
          const uint64_t other = pairKey(s + ds, t + dt);
          if (crossPairs.count(other)) reaches[n] = true;
          runs.join(n, other);
        }
      const TPointD where = nearPairs[keys[n]];
      int bi, bj;
      bucketOf(where.x, where.y, bi, bj);
      // Only a meeting of the two lines themselves reaches: a line meeting
      // itself (an end closing its own stroke), or one of them meeting a
      // third line, joins no other line passing near it, so that the two
      // may pass near each other on from there.
      const int ls = segments[s].line, lt = segments[t].line;
      meetS.clear(), meetT.clear();
      for (const Meeting *m : meetingsNear[size_t(bj) * bx + bi]) {
        if (tdistance(where, m->p0) >= 2 * nearDistance && tdistance(where, m->p1) >= 2 * nearDistance) continue;
        // (Lines running side by side up to an end at a hair from the
        // other may meet there or not: the run is in doubt with it.)
        if ((m->line0 == ls && m->line1 == lt) || (m->line0 == lt && m->line1 == ls)) reaches[n] = reaches[n] || !m->doubtful;
        else if (m->line0 != m->line1) {
          atMeeting[n] = true;
          for (const auto &[own, other] : {std::pair(m->line0, m->line1), std::pair(m->line1, m->line0)}) {
            if (own == ls) meetS.push_back(other);
            if (own == lt) meetT.push_back(other);
          }
        }
      }
      // A third line crossing one of them and ending free there, between
      // the two, joins the other to nothing: the pass alone joins them in
      // the judge's cells.
      auto endsFreeHere = [&](int u) {
        const Line &l = lines[u];
        if (l.loop) return false;
        return (!endMet[2 * u] && tdistance(l.pts.front().point(), where) < 2 * nearDistance) ||
               (!endMet[2 * u + 1] && tdistance(l.pts.back().point(), where) < 2 * nearDistance);
      };
      auto onlyOne = [&](const std::vector<int> &one, const std::vector<int> &other) {
        for (int u : one)
          if (std::find(other.begin(), other.end(), u) == other.end() && endsFreeHere(u)) return true;
        return false;
      };
      if (onlyOne(meetS, meetT) || onlyOne(meetT, meetS)) atMeeting[n] = false;
      // A line turning back there, a third line meeting only the other: the
      // turning point joins the other by the pass alone, as a free end
      // does. Whether it stops inside the other's ink short of its line or
      // on it, pixels cannot tell.
      auto onlyOther = [](const std::vector<int> &own, const std::vector<int> &other) {
        for (int u : other)
          if (std::find(own.begin(), own.end(), u) == own.end()) return true;
        return false;
      };
      if (atMeeting[n] && ((turnsBack(segments[s]) && onlyOther(meetS, meetT)) ||
                           (turnsBack(segments[t]) && onlyOther(meetT, meetS))))
        atMeeting[n] = false, turning[n] = true;
      // One of the two meeting no line there (a pass, a corner, beside the
      // other's crossing or the stub of its free end past it): the cells
      // may join it to that meeting, its centre line does not. (Lines three
      // cells apart keep a path of free cells between them at any slope.)
      if (meetS.empty() || meetT.empty()) {
        double u;
        const Segment &g = segments[s], &h = segments[t];
        const double gap2 = std::min({segmentDistance2(a_(g), a_(h), b_(h), u), segmentDistance2(b_(g), a_(h), b_(h), u),
                                      segmentDistance2(a_(h), a_(g), b_(g), u), segmentDistance2(b_(h), a_(g), b_(g), u)});
        if (gap2 < 9 * pixel * pixel) atMeeting[n] = false;
      }
    }
    std::vector<bool> rootReaches(keys.size(), false), counted(keys.size(), false);
    for (int n = 0; n < int(keys.size()); ++n)
      if (reaches[n]) rootReaches[runs.find(n)] = true;
    for (int n = 0; n < int(keys.size()); ++n)
      if (!rootReaches[runs.find(n)] && !atMeeting[n]) {
        doubts.push_back({nearPairs[keys[n]], nearPairs[keys[n]],
                          turning[n] ? "a line turns back within a pixel or two of another line"
                                     : "centre lines pass within a pixel or two without meeting",
                          !counted[runs.find(n)]});
        counted[runs.find(n)] = true;  // its place is counted
      }
  }

  // The judge's lines: the kept centre lines and the bridges of the
  // meetings, thinner than any ink.
  Work &w = work();
  std::vector<uint8_t> &thin = w.thin, &ink = w.ink, &nearInk = w.nearInk, &doubtCells = w.doubt;
  std::vector<int> &inkAreas = w.inkAreas, &faces = w.faces, &regionOf = w.regionOf;
  thin.assign(size_t(grid.size()), 0);
  const double lineRadius = kLineRadius * pixel;
  for (const Line &l : lines) {
    std::vector<TThickPoint> piece;
    for (size_t i = 0; i < l.pts.size(); ++i)
      if (l.arc[i] >= l.keep0 - step && l.arc[i] <= l.keep1 + step) piece.push_back(l.pts[i]);
    if (!piece.empty()) stampPolyline(thin, grid, piece, 0, 0, 1, lineRadius);
  }
  for (const Meeting &m : meetings) stampPolyline(thin, grid, {TThickPoint(m.p0), TThickPoint(m.p1)}, 0, 0, 1, lineRadius);

  std::vector<const TStroke *> strokes;
  for (const Line &l : lines) strokes.push_back(l.stroke);
  ink.assign(size_t(grid.size()), 0);
  nearInk.assign(size_t(grid.size()), 0);
  for (const Line &l : lines) {
    stampPolyline(nearInk, grid, l.pts, 1, kMargin * pixel);
    stampPolyline(ink, grid, l.pts, 1, 0);
  }
  const int inkCount = labelAreas(ink, grid, inkAreas);
  labelAreas(thin, grid, faces);
  std::vector<const TRegion *> regions;
  regionCells(image, grid, regions, regionOf);
  doubtCells.assign(size_t(grid.size()), 0);
  for (const Doubt &d : doubts) {
    stampPolyline(doubtCells, grid, {TThickPoint(d.p0), TThickPoint(d.p1)}, 0, 0, 1, 3 * nearDistance);
    v.doubts[d.why] += d.counted;
  }
  // The faces beside a line from a doubtful meeting on to its next ones.
  for (const Span &d : doubtfulSpans) {
    const Line &l = lines[d.line];
    double from = 0, to = l.arc.back();
    for (double c : cuts[d.line]) {
      if (c < d.lo) from = std::max(from, c);
      if (c > d.hi) to = std::min(to, c);
    }
    std::vector<TThickPoint> piece;
    for (size_t i = 0; i < l.pts.size(); ++i)
      if (l.arc[i] >= from - step && l.arc[i] <= to + step) piece.push_back(l.pts[i]);
    if (!piece.empty()) stampPolyline(doubtCells, grid, piece, 0, 0, 1, lineRadius + 2 * pixel);
  }
  std::set<int> doubtfulFaces;
  for (int c = 0; c < grid.size(); ++c)
    if (doubtCells[c] && faces[c] > 0) doubtfulFaces.insert(faces[c]);

  // The painted cells are where getRegion finds the regions.
  for (int c = 0; c < grid.size(); c += 397) {
    if (nearInk[c]) continue;
    const TRegion *r = image.getRegion(grid.centre(c % grid.lx, c / grid.lx));
    const TRegion *painted = regionOf[c] >= 0 ? regions[regionOf[c]] : nullptr;
    if (r != painted)
      v.faults.push_back("judge: painted regions differ from getRegion at " + at(grid.centre(c % grid.lx, c / grid.lx)) +
                         ": " + (painted ? std::to_string(painted->getArea()) : "none") + " against " +
                         (r ? std::to_string(r->getArea()) : "none"));
  }

  // Each ink-free area: its decidable cells, its face of the lines, the
  // regions over it.
  struct Area {
    int cells = 0, face = -1, firstCell = -1, unfilledCells = 0, unfilledCell = -1;
    std::map<int, int> regions;  // region -> cells
  };
  std::vector<Area> areas(static_cast<size_t>(inkCount));
  std::vector<uint32_t> colours;
  for (int c = 0; c < grid.size(); ++c) {
    if (nearInk[c] || inkAreas[c] <= 0) continue;
    Area &a = areas[inkAreas[c]];
    if (a.firstCell < 0) a.firstCell = c, a.face = faces[c];
    a.cells++;
    if (a.face != faces[c]) a.face = -2;  // cannot be: the lines lie in the ink
    if (regionOf[c] >= 0) a.regions[regionOf[c]]++;
    else if (++a.unfilledCells, a.unfilledCell < 0) a.unfilledCell = c;
  }
  std::map<int, int> regionFace, faceRegion;
  auto cellAt = [&](int c) { return at(grid.centre(c % grid.lx, c / grid.lx)); };
  for (int n = 1; n < inkCount; ++n) {
    const Area &a = areas[n];
    if (a.cells < kFewest) continue;
    if (a.face == -2) {
      // The ink leaves a gap where the judge's lines meet at a doubtful
      // place (an end at the closing distance of its own path, its ink a
      // hair short of the path's): pixels cannot decide that area.
      bool doubtful = false;
      for (int c = 0; c < grid.size() && !doubtful; ++c) doubtful = inkAreas[c] == n && doubtCells[c];
      if (doubtful) {
        v.doubtfulAreas++;
        continue;
      }
      v.faults.push_back("judge: an ink-free area crosses a centre line near " + cellAt(a.firstCell));
      continue;
    }
    const bool outside = n == 1;
    if (!outside && doubtfulFaces.count(a.face)) {
      v.doubtfulAreas++;
      continue;
    }
    if (outside || a.face == 1) {
      if (!outside) v.inkOnlyAreas++;
      for (const auto &[r, count] : a.regions) {
        std::ostringstream o;
        o << (outside ? "the outside" : "an area closed only by the ink of ends that meet no line") << " (near "
          << cellAt(a.firstCell) << ") lies in a region over " << count << " cells, sample point "
          << at(regions[r]->getSamplePoint());
        v.faults.push_back(o.str());
      }
      continue;
    }
    v.enclosedAreas++;
    if (a.unfilledCells > 0) {
      std::ostringstream o;
      o << "an enclosed area (" << a.cells << " cells) lies in no region over " << a.unfilledCells << " cells, e.g. at "
        << cellAt(a.unfilledCell);
      v.faults.push_back(o.str());
    }
    if (a.regions.size() > 1) v.faults.push_back("an enclosed area lies in " + std::to_string(a.regions.size()) + " regions, near " + cellAt(a.firstCell));
    for (const auto &[r, count] : a.regions) {
      auto [it, fresh] = regionFace.emplace(r, n);
      if (!fresh && areas[it->second].face != a.face)
        v.faults.push_back("areas parted by lines lie in one region: near " + cellAt(areas[it->second].firstCell) + " and near " +
                           cellAt(a.firstCell) + ", region of area " + std::to_string(regions[r]->getArea()));
    }
    if (a.regions.size() == 1) {
      auto [it, fresh] = faceRegion.emplace(a.face, a.regions.begin()->first);
      if (!fresh && it->second != a.regions.begin()->first)
        v.faults.push_back("one face of the lines lies in two regions, one near " + cellAt(a.firstCell));
    }
  }

  if (!v.faults.empty() && !png.empty()) {
    colours.assign(size_t(grid.size()), 0xffffff);
    for (int c = 0; c < grid.size(); ++c) {
      const int r = regionOf[c];
      if (r >= 0) {
        const uint32_t h = uint32_t(r + 1) * 2654435761u;
        colours[c] = 0x808080 | (h & 0x7f7f7f);
      }
      if (nearInk[c]) colours[c] = ((colours[c] >> 1) & 0x7f7f7f) | 0x404040;
      if (ink[c]) colours[c] = 0x303030;
      if (thin[c]) colours[c] = 0x00ffff;
      const int n = inkAreas[c];
      if (!nearInk[c] && n >= 1 && areas[n].cells >= kFewest) {
        const bool expectNone = n == 1 || areas[n].face == 1;
        if (expectNone == (r >= 0)) colours[c] = 0xff0000;
      }
    }
    writePng(png, grid, colours);
  }
  return v;
}

}  // namespace regionjudge
