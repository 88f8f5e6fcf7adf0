#include "tregioncomputer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "tmemorysize.h"
#include "tstroke.h"

namespace {
// Flattening tolerance of centre lines and the distance under which points
// are the same node (stroke ends closer than this to a stroke touch it).
const double kFlatTolerance = 0.02;
const double kSnap = 0.05;
const double kMinArea = 1e-6;

struct StrokeInfo;
struct Group;

struct Cut {
  double w;
  StrokeInfo *other;  // the crossing stroke (itself for self-crossings)
  TPointD p;
  // Made by an end closing its own stroke by the thickness alone (beyond
  // the snap distance): the joint itself, or a crossing with its bridge or
  // with the path it moved.
  bool closing = false;
  // A crossing of the path as it was where such a closing moved it: only
  // in the arrangement without those closings.
  bool former = false;
};

// Where an end meets its own path: the end's w (0 or 1), the w of the
// point of the path it meets, and where the two are one node.
struct Joint {
  enum Kind {
    kTouch,   // within the snap distance: the end and the point met
    kPull,    // by the thickness, between the path's ends: the path runs
              // through the end there (at the end)
    kBridge,  // by the thickness, at the other end: a straight bridge joins
              // the two (at the other end)
  };
  double end, met;
  TPointD p;
  Kind kind;
};

struct StrokeInfo {
  TStroke *stroke = nullptr;
  unsigned seen = 0;      // generation of the last computation that had it
  int index = -1;         // place in that computation's list
  int order = -1;         // place among the changed strokes, -1 when unchanged
  bool touched = false;   // its crossings may have changed
  Group *group = nullptr; // the group it belonged to
  unsigned version = 0;
  int id = -1;
  bool loop = false;
  // The centre line as its joints change it: a bridge from the end at 0
  // comes first, w from -1 (the other end) to 0; one from the end at 1
  // comes last, w from 1 to 2; a path that an end pulls runs through the
  // end at the w it met. The ends are pts[first] and pts[last].
  std::vector<TPointD> pts;
  std::vector<double> ws;
  std::vector<double> thick;  // thickness at each point
  int first = 0, last = 0;
  std::vector<Joint> joints;
  // Where pulls moved the path: the open range of w of the segments moved,
  // and the path there as it was.
  struct Moved {
    double lo, hi;
    std::vector<TPointD> pts;
    std::vector<double> ws;
  };
  std::vector<Moved> moved;
  // The pulls as they would run straight from the neighbouring points kept
  // to the end: the points kept, the point met and the end, the strokes
  // whose lines cross them otherwise than the path as it was, and whether
  // the centre line was last built with the path leaving its course only
  // near the point met.
  struct Pull {
    double end;
    TPointD before, after, met, to;
    std::vector<const TStroke *> crossers;
    bool bounded = false;
  };
  std::vector<Pull> pulls;
  TRectD box;
  std::vector<Cut> cuts;
};

double distanceToSegment2(const TPointD &p, const TPointD &a, const TPointD &b, double &u) {
  TPointD d = b - a;
  double dd = norm2(d);
  u = dd > 0 ? std::clamp(dot(p - a, d) / dd, 0.0, 1.0) : 0;
  return tdistance2(p, a + u * d);
}

// Where the segment from p (inside) to q (outside) leaves the circle of
// radius r round c.
TPointD leavingCircle(const TPointD &p, const TPointD &q, const TPointD &c, double r) {
  const TPointD d = q - p, f = p - c;
  const double a = norm2(d), b = dot(f, d), e = norm2(f) - r * r;
  const double t = a > 0 ? (-b + std::sqrt(std::max(b * b - a * e, 0.0))) / a : 1;
  return p + std::clamp(t, 0.0, 1.0) * d;
}

// The piece `drawn` (from one crossing to another) as it runs between the
// nodes at `from` and `to`. Where a node merged crossings lying apart, the
// piece runs straight from the node to where it leaves the node's circle
// (`fromReach`, `toReach`: a radius holding every crossing merged there, 0
// for a node of one point), then on as drawn: the pieces at such a node
// leave it in the order they leave the circle and cross none of the others
// there. (Run straight from the node to their next point, pieces drawn side
// by side a few hundredths apart tilt, and may swap.)
std::vector<TPointD> throughMergedNodes(const std::vector<TPointD> &drawn, const TPointD &from, double fromReach,
                                        const TPointD &to, double toReach) {
  // The first segment (k - 1, k) of `line` leaving the circle round c, and
  // the point where it does; false when none does.
  auto leaves = [](const std::vector<TPointD> &line, const TPointD &c, double r, size_t &k, TPointD &q) {
    for (k = 1; k < line.size(); ++k)
      if (tdistance2(line[k], c) > r * r) {
        q = leavingCircle(line[k - 1], line[k], c, r);
        return true;
      }
    return false;
  };
  // (A piece that never leaves the circles runs straight between them.)
  std::vector<TPointD> out{from};
  size_t k = 1;
  TPointD q;
  if (fromReach > 0) {
    if (!leaves(drawn, from, fromReach, k, q)) return {from, to};
    out.push_back(q);
  }
  out.insert(out.end(), drawn.begin() + k, drawn.end());
  if (toReach > 0) {
    // From the end back to where the piece left the first circle.
    const std::vector<TPointD> back(out.rbegin(), out.rend() - (fromReach > 0 ? 1 : 0));
    if (!leaves(back, to, toReach, k, q)) return {from, to};
    out.resize(out.size() - k);
    out.push_back(q);
  }
  if (out.back() != to) out.push_back(to);
  return out;
}

double wAt(const StrokeInfo &s, int seg, double t) { return s.ws[seg] + t * (s.ws[seg + 1] - s.ws[seg]); }

// The point of the centre line (as its joints change it) at w in [0, 1].
TPointD pointAt(const StrokeInfo &s, double w) {
  const size_t k = std::clamp<size_t>(std::upper_bound(s.ws.begin(), s.ws.end(), w) - s.ws.begin(), 1, s.ws.size() - 1);
  const double span = s.ws[k] - s.ws[k - 1];
  const double t = span > 0 ? std::clamp((w - s.ws[k - 1]) / span, 0.0, 1.0) : 0;
  return s.pts[k - 1] + t * (s.pts[k] - s.pts[k - 1]);
}

// Where the ends meet the stroke's own path. An end closes its own stroke
// where the outlines meet: it lies within its thickness plus the path's
// thickness there (half widths) of the centre line, past the part of the
// path leaving the end. So a circle drawn round to its start, or on over its
// first part, bounds a region; an arc whose gap is wider than the two
// thicknesses stays open. An end within the snap distance of the path past
// its own segment touches it whatever the thickness. Without
// `byThickness` only ends within the snap distance close their stroke.
// On a `fresh` stroke its pulls are listed anew, with no stroke crossing
// them otherwise yet.
void findJoints(StrokeInfo &x, bool byThicknessToo, bool fresh) {
  // (A loop has none, whatever the stroke was before.)
  x.joints.clear();
  x.moved.clear();
  x.first = 0, x.last = int(x.pts.size()) - 1;
  if (x.loop) return;
  const int n = int(x.pts.size()) - 1;
  for (int end = 0; end < 2; ++end) {
    const int at = end == 0 ? 0 : n, step = end == 0 ? 1 : -1;
    const TPointD e = x.pts[at];
    double best = kSnap * kSnap, bestW = -1;
    TPointD met = e;
    for (int j = 0; j < n; ++j) {
      if (j == (end == 0 ? 0 : n - 1)) continue;
      double u, d2 = distanceToSegment2(e, x.pts[j], x.pts[j + 1], u);
      if (d2 <= best) best = d2, bestW = wAt(x, j, u);
    }
    const double te = x.thick[at];
    const bool byThickness = bestW < 0;
    if (byThickness && !byThicknessToo) continue;
    if (byThickness) {
      auto reach = [&](double t) { return te + t; };
      // The path near the end, up to where it first leaves the end's reach.
      int k = at;
      while (k != n - at && tdistance(x.pts[k], e) <= reach(x.thick[k])) k += step;
      if (tdistance(x.pts[k], e) <= reach(x.thick[k])) continue;
      const int j0 = end == 0 ? k : 0, j1 = end == 0 ? n : k;
      // Where the outlines overlap deepest: the least distance over the
      // reach there (two passes of the path may both lie within it).
      best = 1e300;
      for (int j = j0; j < j1; ++j) {
        double u, d2 = distanceToSegment2(e, x.pts[j], x.pts[j + 1], u);
        double r = reach(x.thick[j] + u * (x.thick[j + 1] - x.thick[j]));
        if (d2 > r * r) continue;
        const double ratio = r > 0 ? d2 / (r * r) : 0;
        if (ratio < best) best = ratio, bestW = wAt(x, j, u), met = x.pts[j] + u * (x.pts[j + 1] - x.pts[j]);
      }
    }
    if (bestW < 0) continue;
    if (!byThickness) x.joints.push_back({double(end), bestW, e, Joint::kTouch});
    else if (bestW == 1 - end) x.joints.push_back({double(end), bestW, met, Joint::kBridge});
    else x.joints.push_back({double(end), bestW, e, Joint::kPull});
  }
  // The path through the ends that pull it, then the bridges.
  // The path runs straight from its neighbouring points to the end, unless
  // that line leaves the ink of the two (a long straight stretch) or another
  // stroke's line crosses it otherwise than the path as it was (the pull
  // would part a line from the path, or join one to it): then it leaves its
  // course only within half its thickness of the point met.
  for (const Joint &j : x.joints) {
    if (j.kind != Joint::kPull) continue;
    size_t at = std::upper_bound(x.ws.begin(), x.ws.end(), j.met) - x.ws.begin();
    const bool onPoint = x.ws[at - 1] == j.met;
    const size_t before = onPoint ? at - 2 : at - 1;  // the points the path keeps either side
    const double u = onPoint ? 1 : (j.met - x.ws[at - 1]) / (x.ws[at] - x.ws[at - 1]);
    const TPointD met = onPoint ? x.pts[at - 1] : x.pts[at - 1] + u * (x.pts[at] - x.pts[at - 1]);
    const double thick = onPoint ? x.thick[at - 1] : x.thick[at - 1] + u * (x.thick[at] - x.thick[at - 1]);
    const double endThick = j.end == 0 ? x.thick.front() : x.thick.back();
    // Whether the line from the end to p leaves the ink: a point of it out
    // of the end's reach and further from the path than its thickness.
    auto leavesInk = [&](size_t p) {
      for (int k = 1; k < 8; ++k) {
        const TPointD q = j.p + (k / 8.0) * (x.pts[p] - j.p);
        if (tdistance(q, j.p) <= endThick) continue;
        double v, d2 = distanceToSegment2(q, met, x.pts[p], v);
        const double t = thick + v * (x.thick[p] - thick);
        if (d2 > t * t) return true;
      }
      return false;
    };
    const double reach = std::max(0.5 * thick, kSnap);
    // Whether another stroke's line crosses the pulled path otherwise than
    // the path as it was (noted only where that decides how it runs).
    bool crossedOtherwise = false;
    auto decides = [&](size_t p) { return tdistance(x.pts[p], met) > reach && !leavesInk(p); };
    if (fresh && (decides(before) || decides(at))) x.pulls.push_back({j.end, x.pts[before], x.pts[at], met, j.p, {}});
    for (StrokeInfo::Pull &pull : x.pulls)
      if (pull.end == j.end) crossedOtherwise = pull.bounded = !pull.crossers.empty();
    // Where the path leaves its course towards p: half the thickness (not
    // under the snap distance) from the point met, or p itself.
    auto leave = [&](size_t p, TPointD &q, double &w) {
      const double length = tdistance(x.pts[p], met);
      if (length <= reach || (!crossedOtherwise && !leavesInk(p))) return false;
      q = met + (reach / length) * (x.pts[p] - met);
      w = j.met + (reach / length) * (x.ws[p] - j.met);
      return true;
    };
    TPointD q0, q1;
    double w0 = x.ws[before], w1 = x.ws[at];
    const bool from = leave(before, q0, w0), to = leave(at, q1, w1);
    // The path as it was over the segments the pull touches: the crossings
    // there are the closing's (the arrangement without the closings is
    // that of the whole segments).
    if (onPoint)
      x.moved.push_back({x.ws[before], x.ws[at], {x.pts[before], met, x.pts[at]}, {x.ws[before], j.met, x.ws[at]}});
    else
      x.moved.push_back({x.ws[before], x.ws[at], {x.pts[before], x.pts[at]}, {x.ws[before], x.ws[at]}});
    std::vector<TPointD> pts{j.p};
    std::vector<double> ws{j.met}, th{thick};
    // The other end touching the path where it leaves its course: the
    // path runs through that end too (else it would pass it a pull away,
    // and the end's piece, run to its node, cross the pieces near it
    // where no crossing was looked for).
    for (const Joint &t : x.joints) {
      if (t.kind != Joint::kTouch || t.met <= w0 || t.met >= w1 || t.met == j.met) continue;
      const size_t k = std::upper_bound(ws.begin(), ws.end(), t.met) - ws.begin();
      pts.insert(pts.begin() + k, t.p), ws.insert(ws.begin() + k, t.met), th.insert(th.begin() + k, thick);
    }
    if (from) pts.insert(pts.begin(), q0), ws.insert(ws.begin(), w0), th.insert(th.begin(), thick);
    if (to) pts.push_back(q1), ws.push_back(w1), th.push_back(thick);
    // Replaces the point met (when the path has one there) by those.
    const size_t first = before + 1, last = onPoint ? at : first;  // [first, last) goes
    x.pts.erase(x.pts.begin() + first, x.pts.begin() + last);
    x.ws.erase(x.ws.begin() + first, x.ws.begin() + last);
    x.thick.erase(x.thick.begin() + first, x.thick.begin() + last);
    x.pts.insert(x.pts.begin() + first, pts.begin(), pts.end());
    x.ws.insert(x.ws.begin() + first, ws.begin(), ws.end());
    x.thick.insert(x.thick.begin() + first, th.begin(), th.end());
  }
  for (const Joint &j : x.joints) {
    if (j.kind != Joint::kBridge) continue;
    const bool atStart = j.end == 0;
    const size_t at = atStart ? 0 : x.pts.size();
    const double thick = atStart ? x.thick.front() : x.thick.back();
    x.pts.insert(x.pts.begin() + at, j.p);
    x.ws.insert(x.ws.begin() + at, atStart ? -1.0 : 2.0);
    x.thick.insert(x.thick.begin() + at, thick);
  }
  x.first = x.ws.front() < 0 ? 1 : 0;
  x.last = int(x.pts.size()) - (x.ws.back() > 1 ? 2 : 1);
}

void flatten(StrokeInfo &info, bool closingsByThickness, bool fresh = true) {
  const TStroke &s = *info.stroke;
  info.pts.clear();
  info.ws.clear();
  info.thick.clear();
  int n = s.getChunkCount();
  for (int c = 0; c < n; ++c) {
    TThickQuadratic q = s.getChunk(c);
    TPointD A = q.p0.point() - 2.0 * q.p1.point() + q.p2.point();
    double steps = std::ceil(std::sqrt(norm(A) / (4 * kFlatTolerance)));
    int k = std::isfinite(steps) ? int(std::clamp(steps, 1.0, 64.0)) : 1;
    for (int i = (c == 0 ? 0 : 1); i <= k; ++i) {
      double t = double(i) / k;
      TThickPoint tp = q.getThickPoint(t);
      TPointD p = tp.point();
      double w = s.getW(c, t);
      if (!info.pts.empty() && info.pts.back() == p) {
        continue;
      }
      info.pts.push_back(p);
      info.ws.push_back(w);
      info.thick.push_back(std::isfinite(tp.thick) ? std::max(tp.thick, 0.0) : 0.0);
    }
  }
  if (info.pts.size() == 1) {
    info.pts.push_back(info.pts[0]);
    info.ws.push_back(1);
    info.thick.push_back(info.thick[0]);
  }
  info.ws.back() = 1;
  info.ws.front() = 0;
  info.loop = s.isSelfLoop();
  if (fresh) info.pulls.clear();
  findJoints(info, closingsByThickness, fresh);
  TRectD box;
  for (const TPointD &p : info.pts) box += TRectD(p.x, p.y, p.x, p.y);
  info.box = box;
}

// Where the lines of the segments from p to q and from c to d cross, as
// parts u and v of each; false when they are parallel.
bool lineCrossing(const TPointD &p, const TPointD &q, const TPointD &c, const TPointD &d, double &u, double &v) {
  const TPointD r = q - p, t = d - c;
  const double det = cross(r, t);
  if (std::fabs(det) <= 1e-12 * std::sqrt(norm2(r) * norm2(t))) return false;
  u = cross(c - p, t) / det, v = cross(c - p, r) / det;
  return true;
}

// Notes the pulls of a that b's line, as it was before b's own pulls moved
// it, crosses a number of times other than it crosses the path as it was.
void weighPulls(StrokeInfo &a, const StrokeInfo &b) {
  // Whether the segment from p to q crosses the one from c to d (each
  // taken without its far end).
  auto crosses = [](const TPointD &p, const TPointD &q, const TPointD &c, const TPointD &d) {
    double u, v;
    return lineCrossing(p, q, c, d, u, v) && u >= 0 && u < 1 && v >= 0 && v < 1;
  };
  for (StrokeInfo::Pull &pull : a.pulls) {
    const TRectD box = (TRectD(pull.before, pull.after) + TRectD(pull.met, pull.to)).enlarge(kSnap);
    if (!box.overlaps(b.box)) continue;
    int was = 0, now = 0;
    auto weigh = [&](const TPointD &c, const TPointD &d) {
      if (!box.overlaps(TRectD(c, d))) return;
      was += crosses(pull.before, pull.met, c, d) + crosses(pull.met, pull.after, c, d);
      now += crosses(pull.before, pull.to, c, d) + crosses(pull.to, pull.after, c, d);
    };
    for (size_t i = 0; i + 1 < b.pts.size(); ++i) {
      bool kept = b.ws[i] >= 0 && b.ws[i + 1] <= 1;
      for (const StrokeInfo::Moved &m : b.moved) kept = kept && !(m.lo <= b.ws[i] && b.ws[i + 1] <= m.hi);
      if (kept) weigh(b.pts[i], b.pts[i + 1]);
    }
    for (const StrokeInfo::Moved &m : b.moved)
      for (size_t k = 0; k + 1 < m.pts.size(); ++k) weigh(m.pts[k], m.pts[k + 1]);
    if (was != now && std::find(pull.crossers.begin(), pull.crossers.end(), b.stroke) == pull.crossers.end())
      pull.crossers.push_back(b.stroke);
  }
}

// Crossings of two flattened strokes (or of one with itself when a == b).
void intersectInfos(StrokeInfo &a, StrokeInfo &b) {
  bool same = &a == &b;
  if (!same && !a.box.enlarge(kSnap).overlaps(b.box.enlarge(kSnap))) return;
  int na = int(a.pts.size()) - 1, nb = int(b.pts.size()) - 1;
  // On a bridge or on the path a pull moved: a crossing only a closing
  // makes.
  auto closes = [](const StrokeInfo &s, double w) {
    if (w < 0 || w > 1) return true;
    for (const StrokeInfo::Moved &m : s.moved)
      if (m.lo < w && w < m.hi) return true;
    return false;
  };
  // (`pb`, when given, is where the crossing lies on b: an end touching a
  // path and the point of the path it touches are one node.)
  auto addCut = [&](double wa, double wb, const TPointD &p, bool closing = false, const TPointD *pb = nullptr) {
    closing = closing || closes(a, wa) || closes(b, wb);
    a.cuts.push_back({wa, &b, p, closing});
    b.cuts.push_back({wb, &a, pb ? *pb : p, closing});
  };
  TRectD bBox = b.box.enlarge(kSnap), aBox = a.box.enlarge(kSnap);
  // Segments of b near a, to skip most pairs quickly.
  std::vector<int> bSegs;
  for (int j = 0; j < nb; ++j) {
    TRectD sb(b.pts[j], b.pts[j + 1]);
    if (sb.enlarge(kSnap).overlaps(aBox)) bSegs.push_back(j);
  }
  auto testPair = [&](int i, int j) {
    if (same) {
      if (j <= i + 1) return;
      if (a.loop && i == 0 && j == nb - 1) return;
    }
    const TPointD &p = a.pts[i], &p2 = a.pts[i + 1];
    TRectD sa = TRectD(p, p2).enlarge(kSnap);
    const TPointD &q = b.pts[j], &q2 = b.pts[j + 1];
    TRectD sb(q, q2);
    if (!sa.overlaps(sb)) return;
    TPointD r = p2 - p, s = q2 - q;
    double d = cross(r, s);
    double rr = norm2(r), ss = norm2(s);
    if (std::fabs(d) > 1e-12 * std::sqrt(rr * ss)) {
      double t = cross(q - p, s) / d, u = cross(q - p, r) / d;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) addCut(wAt(a, i, t), wAt(b, j, u), p + t * r);
    } else if (std::fabs(cross(q - p, r)) <= kSnap * std::sqrt(rr)) {
      // Parallel and on one line: the overlap's ends are crossings.
      if (rr > 0) {
        for (const TPointD *e : {&q, &q2}) {
          double t = dot(*e - p, r) / rr;
          if (t >= 0 && t <= 1) addCut(wAt(a, i, t), wAt(b, j, e == &q ? 0.0 : 1.0), *e);
        }
      }
      if (ss > 0) {
        for (const TPointD *e : {&p, &p2}) {
          double t = dot(*e - q, s) / ss;
          if (t > 0 && t < 1) addCut(wAt(a, i, e == &p ? 0.0 : 1.0), wAt(b, j, t), *e);
        }
      }
    }
  };
  if (size_t(na) * bSegs.size() <= 4096) {
    for (int i = 0; i < na; ++i) {
      if (!TRectD(a.pts[i], a.pts[i + 1]).enlarge(kSnap).overlaps(bBox)) continue;
      for (int j : bSegs) testPair(i, j);
    }
  } else {
    // Long strokes: the segments of b in a grid, each cell listing the
    // segments whose (enlarged) box meets it.
    TRectD box;
    for (int j : bSegs) box += TRectD(b.pts[j], b.pts[j + 1]).enlarge(kSnap);
    int cells = std::clamp(int(std::sqrt(double(bSegs.size()))), 1, 256);
    double cw = std::max(box.getLx(), 1e-9) / cells, ch = std::max(box.getLy(), 1e-9) / cells;
    auto cx = [&](double x) { return std::clamp(int(std::floor((x - box.x0) / cw)), 0, cells - 1); };
    auto cy = [&](double y) { return std::clamp(int(std::floor((y - box.y0) / ch)), 0, cells - 1); };
    std::vector<int> start(size_t(cells) * cells + 1, 0), items;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int> fill;
      if (pass == 1) {
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        items.resize(start.back());
        fill.assign(start.begin(), start.end() - 1);
      }
      for (int j : bSegs) {
        TRectD r = TRectD(b.pts[j], b.pts[j + 1]).enlarge(kSnap);
        for (int y = cy(r.y0); y <= cy(r.y1); ++y)
          for (int x = cx(r.x0); x <= cx(r.x1); ++x) {
            size_t c = size_t(y) * cells + x;
            if (pass == 0) start[c + 1]++;
            else items[fill[c]++] = j;
          }
      }
    }
    std::vector<int> stamp(nb, -1);
    for (int i = 0; i < na; ++i) {
      TRectD r = TRectD(a.pts[i], a.pts[i + 1]).enlarge(kSnap);
      if (!r.overlaps(box)) continue;
      for (int y = cy(r.y0); y <= cy(r.y1); ++y)
        for (int x = cx(r.x0); x <= cx(r.x1); ++x) {
          size_t c = size_t(y) * cells + x;
          for (int k = start[c]; k < start[c + 1]; ++k) {
            int j = items[k];
            if (stamp[j] == i) continue;
            stamp[j] = i;
            testPair(i, j);
          }
        }
    }
  }
  // The crossings of the paths as they were where pulls moved them.
  if (!a.moved.empty() || !b.moved.empty()) {
    struct Segment {
      TPointD p, q;
      double w0, w1;
    };
    auto segments = [](const StrokeInfo &s, bool movedOnes) {
      std::vector<Segment> out;
      if (movedOnes) {
        for (const StrokeInfo::Moved &m : s.moved)
          for (size_t k = 0; k + 1 < m.pts.size(); ++k) out.push_back({m.pts[k], m.pts[k + 1], m.ws[k], m.ws[k + 1]});
        return out;
      }
      for (size_t i = 0; i + 1 < s.pts.size(); ++i) {
        const double w0 = s.ws[i], w1 = s.ws[i + 1];
        bool kept = w0 >= 0 && w1 <= 1;
        for (const StrokeInfo::Moved &m : s.moved) kept = kept && !(m.lo <= w0 && w1 <= m.hi);
        if (kept) out.push_back({s.pts[i], s.pts[i + 1], w0, w1});
      }
      return out;
    };
    auto formerCuts = [&](const std::vector<Segment> &as, const std::vector<Segment> &bs) {
      for (const Segment &x : as)
        for (const Segment &y : bs) {
          if (same && (x.w0 == y.w1 || x.w1 == y.w0 || (x.w0 == y.w0 && x.w1 == y.w1))) continue;
          const TPointD r = x.q - x.p, t = y.q - y.p;
          const double d = cross(r, t);
          if (std::fabs(d) <= 1e-12 * std::sqrt(norm2(r) * norm2(t))) continue;
          const double u = cross(y.p - x.p, t) / d, v = cross(y.p - x.p, r) / d;
          if (u < 0 || u > 1 || v < 0 || v > 1) continue;
          const TPointD p = x.p + u * r;
          a.cuts.push_back({x.w0 + u * (x.w1 - x.w0), &b, p, false, true});
          b.cuts.push_back({y.w0 + v * (y.w1 - y.w0), &a, p, false, true});
        }
    };
    const std::vector<Segment> aMoved = segments(a, true), aKept = segments(a, false);
    if (same) {
      formerCuts(aMoved, aKept);
    } else {
      const std::vector<Segment> bMoved = segments(b, true), bKept = segments(b, false);
      formerCuts(aMoved, bKept);
      formerCuts(aMoved, bMoved);
      formerCuts(aKept, bMoved);
    }
  }
  // Ends lying on the other stroke (within the snap distance): the end and
  // the point of the path nearest it are one node. (Run to the end, the
  // path would leave its course by up to the snap distance over a whole
  // segment, and might cross a pass drawn beside it where no crossing was
  // looked for.)
  auto endsOn = [&](StrokeInfo &x, StrokeInfo &y, bool xIsA) {
    if (x.loop) return;
    int ny = int(y.pts.size()) - 1;
    for (int end = 0; end < 2; ++end) {
      const TPointD &e = x.pts[end == 0 ? x.first : x.last];
      double we = end == 0 ? 0.0 : 1.0;
      if (!y.box.enlarge(kSnap).contains(e)) continue;
      double best = kSnap * kSnap, bestW = -1;
      TPointD on = e;
      for (int j = 0; j < ny; ++j) {
        double u, d2 = distanceToSegment2(e, y.pts[j], y.pts[j + 1], u);
        if (d2 <= best) best = d2, bestW = wAt(y, j, u), on = y.pts[j] + u * (y.pts[j + 1] - y.pts[j]);
      }
      if (bestW >= 0) {
        if (xIsA) addCut(we, bestW, e, false, &on); else addCut(bestW, we, on, false, &e);
        continue;
      }
      // On the path as it was where a pull moved it: the end touched it
      // before that closing, and touches it still (the path runs through
      // the end's node).
      for (const StrokeInfo::Moved &m : y.moved)
        for (size_t k = 0; k + 1 < m.pts.size(); ++k) {
          double u, d2 = distanceToSegment2(e, m.pts[k], m.pts[k + 1], u);
          if (d2 <= best) best = d2, bestW = m.ws[k] + u * (m.ws[k + 1] - m.ws[k]);
        }
      if (bestW < 0) continue;
      // The node is the end, unless the path, run straight from its points
      // either side to the end, would cross the end's own line (the end's
      // last stretch lies on the other side of it): then the node is where
      // the path as pulled runs, the end's piece running on to it.
      const size_t k = std::clamp<size_t>(std::upper_bound(y.ws.begin(), y.ws.end(), bestW) - y.ws.begin(), 1, y.ws.size() - 1);
      auto crossesInside = [](const TPointD &p, const TPointD &q, const TPointD &c, const TPointD &d) {
        double u, v;
        return lineCrossing(p, q, c, d, u, v) && u > 0 && u < 1 && v > 0 && v < 1;
      };
      bool crossesEnd = false;
      for (int i = x.first; i < x.last && !crossesEnd; ++i)
        crossesEnd = crossesInside(y.pts[k - 1], e, x.pts[i], x.pts[i + 1]) ||
                     crossesInside(e, y.pts[k], x.pts[i], x.pts[i + 1]);
      const TPointD node = crossesEnd ? pointAt(y, bestW) : e;
      x.cuts.push_back({we, &y, node});
      y.cuts.push_back({bestW, &x, node});
    }
  };
  if (same) {
    for (const Joint &j : a.joints) {
      if (j.kind == Joint::kBridge) addCut(j.met, j.end == 0 ? -1.0 : 2.0, j.p, true);
      else if (j.kind == Joint::kPull) addCut(j.end, j.met, j.p, true);
      else {
        const TPointD on = pointAt(a, j.met);
        addCut(j.end, j.met, j.p, false, &on);
      }
    }
  } else {
    endsOn(a, b, true);
    endsOn(b, a, false);
  }
}

// Drops the edges (node pairs) with an end no other edge reaches, until
// none is left: what stays bounds faces.
void pruneDangling(int nodes, const std::vector<std::pair<int, int>> &ends, std::vector<char> &alive) {
  std::vector<std::vector<int>> incident(nodes);
  std::vector<int> degree(nodes, 0);
  for (int i = 0; i < int(ends.size()); ++i) {
    if (!alive[i]) continue;
    incident[ends[i].first].push_back(i);
    incident[ends[i].second].push_back(i);
    degree[ends[i].first]++, degree[ends[i].second]++;
  }
  std::vector<int> queue;
  for (int v = 0; v < nodes; ++v)
    if (degree[v] == 1) queue.push_back(v);
  while (!queue.empty()) {
    int v = queue.back();
    queue.pop_back();
    if (degree[v] != 1) continue;
    for (int ei : incident[v]) {
      if (!alive[ei]) continue;
      alive[ei] = 0;
      degree[ends[ei].first]--, degree[ends[ei].second]--;
      int other = ends[ei].first == v ? ends[ei].second : ends[ei].first;
      if (degree[other] == 1) queue.push_back(other);
      break;
    }
  }
}

struct UnionFind {
  std::vector<int> &parent;
  // `storage` is reused from one computation to the next.
  UnionFind(int n, std::vector<int> &storage) : parent(storage) {
    parent.resize(size_t(n));
    std::iota(parent.begin(), parent.end(), 0);
  }
  int find(int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void unite(int a, int b) { parent[find(a)] = find(b); }
};

double signedArea(const std::vector<TPointD> &poly) {
  double a = 0;
  size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) a += cross(poly[j], poly[i]);
  return 0.5 * a;
}

TRectD polyBox(const std::vector<TPointD> &poly) {
  TRectD box;
  for (const TPointD &p : poly) box += TRectD(p.x, p.y, p.x, p.y);
  return box;
}

// The faces of one group of crossing strokes.
struct Group {
  int memberCount = 0;
  int slot = -1;  // place in the list of groups
  std::vector<std::unique_ptr<TRegion>> regions;
  std::vector<TPointD> outer;  // outline of the whole group (counter-clockwise)
  TPointD outerStart;          // its first point, kept here for the nesting pass
  TRectD box;
  TRegion *container = nullptr;
  bool reused = false;
};

// A region with what the nesting and the style search read of it, kept in
// one array so that those passes over every region stay in the cache.
struct RegionSlot {
  TRectD box;
  double area;
  TRegion *region;
  Group *owner;
};

struct OldRegion {
  TRegionId id;
  int style;
  double area;
  TRectD box;
  std::vector<TPointD> outline;
  std::vector<TEdge> edges;
};
}  // namespace

struct TRegionComputer::Imp {
  unsigned generation = 0;
  // The strokes of the last computation as they were then.
  struct Known {
    TStroke *stroke;
    unsigned version;
    int id;
    StrokeInfo *info;
  };
  std::vector<Known> known, previous;
  bool unchanged(const std::vector<TStroke *> &strokes) const {
    if (generation == 0 || strokes.size() != known.size()) return false;
    for (size_t i = 0; i < strokes.size(); ++i)
      if (strokes[i] != known[i].stroke || strokes[i]->getVersion() != known[i].version ||
          strokes[i]->getId() != known[i].id)
        return false;
    return true;
  }
  std::unordered_map<TStroke *, StrokeInfo> strokes;
  bool closingsByThickness = true;
  std::vector<std::unique_ptr<Group>> groups;
  bool indexValid = false;
  std::unordered_map<int, std::vector<std::pair<TRegion *, int>>> index;  // stroke id -> (region, edge)
  std::vector<RegionSlot> slots;      // every region of `groups`
  std::vector<TRegion *> containers;  // the regions given sub-regions last time
  // Work arrays of one computation, kept for their memory.
  std::vector<StrokeInfo *> all;
  std::vector<int> parent, first, next, last, roots, gridStart, gridItems, gridFill;
  std::vector<char> inGroup;

  void buildFaces(Group &g, const std::vector<StrokeInfo *> &members);
};


void TRegionComputer::Imp::buildFaces(Group &g, const std::vector<StrokeInfo *> &members) {
  // 1. Nodes: cut points merged within the snap distance.
  struct CutRef { StrokeInfo *s; double w; TPointD p; int node; bool closing, former; };
  std::vector<CutRef> cuts;
  for (StrokeInfo *s : members) {
    // In an order of their own, not the order they were found in, so that
    // the same strokes make the same nodes whatever changed before (every
    // field counts: crossings at one point may differ in kind alone).
    std::vector<const Cut *> own;
    own.reserve(s->cuts.size());
    for (const Cut &c : s->cuts) own.push_back(&c);
    std::sort(own.begin(), own.end(), [](const Cut *x, const Cut *y) {
      return std::tie(x->w, x->other->id, x->p.x, x->p.y, x->closing, x->former) <
             std::tie(y->w, y->other->id, y->p.x, y->p.y, y->closing, y->former);
    });
    for (const Cut *c : own) cuts.push_back({s, c->w, c->p, -1, c->closing, c->former});
    if (s->loop) {
      cuts.push_back({s, 0, s->pts.front(), -1, false, false});
      cuts.push_back({s, 1, s->pts.front(), -1, false, false});
    }
  }
  int nc = int(cuts.size());
  std::vector<int> ufStorage;
  UnionFind uf(nc, ufStorage);
  {
    std::unordered_map<long long, std::vector<int>> grid;
    auto cellOf = [](double v) { return (long long)std::clamp(std::floor(v / kSnap), -1e15, 1e15); };
    auto keyOf = [](long long x, long long y) { return x * 73856093LL ^ y * 19349663LL; };
    for (int i = 0; i < nc; ++i) {
      long long cx = cellOf(cuts[i].p.x), cy = cellOf(cuts[i].p.y);
      for (long long dx = -1; dx <= 1; ++dx)
        for (long long dy = -1; dy <= 1; ++dy) {
          auto it = grid.find(keyOf(cx + dx, cy + dy));
          if (it == grid.end()) continue;
          for (int j : it->second)
            if (tdistance2(cuts[i].p, cuts[j].p) <= kSnap * kSnap) uf.unite(i, j);
        }
      grid[keyOf(cx, cy)].push_back(i);
    }
  }
  std::vector<int> nodeOf(nc, -1);
  std::vector<TPointD> nodePos;
  for (int i = 0; i < nc; ++i) {
    int r = uf.find(i);
    if (nodeOf[r] < 0) nodeOf[r] = int(nodePos.size()), nodePos.push_back(cuts[r].p);
    cuts[i].node = nodeOf[r];
  }
  // 2. Edges: the stroke pieces between consecutive cuts.
  struct Edge {
    StrokeInfo *s;
    double w0, w1;
    int n0, n1;
    std::vector<TPointD> pts;
    bool alive = true;
    // Not a piece of the arrangement without the closings by the thickness
    // alone (a bridge, or a piece only they join).
    bool closing = false;
    TPointD p0, p1;  // the crossings it runs between, where their nodes merged others
  };
  std::vector<Edge> edges;
  std::map<StrokeInfo *, std::vector<CutRef *>> byStroke;
  bool anyClosing = false;
  for (CutRef &c : cuts) byStroke[c.s].push_back(&c), anyClosing = anyClosing || c.closing;
  // The points of s strictly between w0 and w1 after `pts`.
  auto appendDrawn = [](std::vector<TPointD> &pts, const StrokeInfo *s, double w0, double w1) {
    size_t i0 = std::upper_bound(s->ws.begin(), s->ws.end(), w0) - s->ws.begin();
    for (size_t i = i0; i < s->ws.size() && s->ws[i] < w1; ++i)
      if (tdistance2(s->pts[i], pts.back()) > 0) pts.push_back(s->pts[i]);
  };
  // The piece of s between two cuts, from node to node; empty when it is a
  // point (the same node, no longer than a few snap distances).
  auto piece = [&](StrokeInfo *s, const CutRef *a, const CutRef *b) {
    std::vector<TPointD> pts{nodePos[a->node]};
    appendDrawn(pts, s, a->w, b->w);
    if (pts.back() != nodePos[b->node]) pts.push_back(nodePos[b->node]);
    double length = 0;
    for (size_t i = 1; i < pts.size(); ++i) length += tdistance(pts[i - 1], pts[i]);
    if ((a->node == b->node && length <= 3 * kSnap) || pts.size() < 2) pts.clear();
    return pts;
  };
  for (StrokeInfo *s : members) {
    std::vector<CutRef *> &list = byStroke[s];
    std::sort(list.begin(), list.end(), [](CutRef *a, CutRef *b) { return a->w < b->w; });
    const CutRef *a = nullptr;
    for (CutRef *b : list) {
      if (b->former) continue;
      if (a) {
        Edge e{s, a->w, b->w, a->node, b->node, piece(s, a, b)};
        e.p0 = a->p, e.p1 = b->p;
        if (!e.pts.empty()) edges.push_back(std::move(e));
      }
      a = b;
    }
  }
  // The middle of a piece, halfway along it.
  auto midpoint = [](const std::vector<TPointD> &pts) {
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += tdistance(pts[i - 1], pts[i]);
    double half = 0.5 * total;
    for (size_t i = 1; i < pts.size(); ++i) {
      double l = tdistance(pts[i - 1], pts[i]);
      if (l >= half && l > 0) return pts[i - 1] + (half / l) * (pts[i] - pts[i - 1]);
      half -= l;
    }
    return pts.back();
  };
  // Coincident pieces of strokes (the same curve drawn twice: between the
  // same nodes, their middles close) count once. For each piece, the first
  // piece it coincides with (itself when none).
  auto coincident = [](const std::vector<std::pair<int, int>> &ends, const std::vector<TPointD> &middles) {
    std::vector<int> first(ends.size());
    std::map<std::pair<int, int>, std::vector<int>> between;
    for (int i = 0; i < int(ends.size()); ++i) {
      first[i] = i;
      auto &list = between[{std::min(ends[i].first, ends[i].second), std::max(ends[i].first, ends[i].second)}];
      for (int j : list)
        if (tdistance2(middles[i], middles[j]) <= 4 * kSnap * kSnap) {
          first[i] = j;
          break;
        }
      if (first[i] == i) list.push_back(i);
    }
    return first;
  };
  int nn = int(nodePos.size());
  std::vector<int> sameAs;
  {
    std::vector<std::pair<int, int>> ends;
    std::vector<TPointD> middles;
    for (const Edge &e : edges) ends.push_back({e.n0, e.n1}), middles.push_back(midpoint(e.pts));
    sameAs = coincident(ends, middles);
  }
  // The pieces the arrangement had without the closings by the thickness
  // alone (their joints, the crossings of their bridges and of the path
  // pulls moved, but the crossings of that path as it was; a curve drawn
  // twice once, dangling pieces pruned): faces across any other piece were
  // one face then.
  if (anyClosing) {
    std::vector<std::pair<int, int>> ends;
    std::vector<TPointD> middles;
    std::vector<std::tuple<StrokeInfo *, double, double>> spans;
    for (StrokeInfo *s : members) {
      const CutRef *a = nullptr;
      for (const CutRef *b : byStroke[s]) {
        if (b->closing) continue;
        if (a) {
          const std::vector<TPointD> pts = piece(s, a, b);
          if (!pts.empty())
            ends.push_back({a->node, b->node}), middles.push_back(midpoint(pts)), spans.push_back({s, a->w, b->w});
        }
        a = b;
      }
    }
    const std::vector<int> first = coincident(ends, middles);
    std::vector<char> alive(ends.size());
    for (size_t i = 0; i < ends.size(); ++i) alive[i] = first[i] == int(i);
    pruneDangling(nn, ends, alive);
    std::map<StrokeInfo *, std::vector<std::pair<double, double>>> former;
    for (size_t i = 0; i < spans.size(); ++i)
      if (alive[i]) former[std::get<0>(spans[i])].push_back({std::get<1>(spans[i]), std::get<2>(spans[i])});
    // (A crossing of the path a pull moved lies a little off the crossing
    // of the path as it was: pieces are matched by their middle.)
    for (Edge &e : edges) {
      const double mid = 0.5 * (e.w0 + e.w1);
      const std::vector<std::pair<double, double>> &spans = former[e.s];  // in order of w
      auto at = std::upper_bound(spans.begin(), spans.end(), mid, [](double w, const auto &x) { return w < x.first; });
      e.closing = at == spans.begin() || mid > std::prev(at)->second;
    }
  }
  // Of a curve drawn twice the first piece counts; it was a piece of the
  // arrangement without the closings when any of its copies was.
  for (int i = 0; i < int(edges.size()); ++i) {
    if (sameAs[i] == i) continue;
    edges[i].alive = false;
    if (!edges[i].closing) edges[sameAs[i]].closing = false;
  }
  // 3. Prune dangling edges.
  {
    std::vector<std::pair<int, int>> ends;
    std::vector<char> alive;
    for (const Edge &e : edges) ends.push_back({e.n0, e.n1}), alive.push_back(e.alive);
    pruneDangling(nn, ends, alive);
    for (size_t i = 0; i < edges.size(); ++i) edges[i].alive = alive[i];
  }
  // 4. Half-edges sorted by angle around each node. Round each node that
  // merged crossings lying apart, a circle holding them: the pieces there
  // run from the node to where they leave it, then as drawn.
  std::vector<double> reach(nn, 0);
  for (const CutRef &c : cuts) reach[c.node] = std::max(reach[c.node], tdistance(c.p, nodePos[c.node]));
  for (Edge &e : edges) {
    if (!e.alive || (reach[e.n0] == 0 && reach[e.n1] == 0)) continue;
    std::vector<TPointD> drawn{e.p0};
    appendDrawn(drawn, e.s, e.w0, e.w1);
    drawn.push_back(e.p1);
    const double r0 = reach[e.n0] > 0 ? reach[e.n0] + kSnap : 0, r1 = reach[e.n1] > 0 ? reach[e.n1] + kSnap : 0;
    std::vector<TPointD> through = throughMergedNodes(drawn, nodePos[e.n0], r0, nodePos[e.n1], r1);
    if (through.front() != through.back()) e.pts = std::move(through);
  }
  int ne = int(edges.size());
  std::vector<double> angle(2 * ne, 0);
  std::vector<std::vector<int>> around(nn);
  // The direction to where the edge first lies `far` from the node (its far
  // end when it never does): every edge at a node measured at twice the
  // snap distance, so that pieces crossing at a shallow angle keep their
  // order.
  auto direction = [](const std::vector<TPointD> &pts, bool forward, double far) {
    const int n = int(pts.size());
    const TPointD &from = forward ? pts.front() : pts.back();
    TPointD prev = from;
    for (int k = 1; k < n; ++k) {
      const TPointD &q = forward ? pts[k] : pts[n - 1 - k];
      if (tdistance2(q, from) > far * far) return leavingCircle(prev, q, from, far) - from;
      prev = q;
    }
    return prev - from;
  };
  std::vector<TPointD> towards(anyClosing ? 2 * ne : 0);  // kept for the pieces that part late
  for (int i = 0; i < ne; ++i) {
    if (!edges[i].alive) continue;
    const TPointD d0 = direction(edges[i].pts, true, 2 * kSnap), d1 = direction(edges[i].pts, false, 2 * kSnap);
    angle[2 * i] = std::atan2(d0.y, d0.x);
    angle[2 * i + 1] = std::atan2(d1.y, d1.x);
    if (anyClosing) towards[2 * i] = d0, towards[2 * i + 1] = d1;
    around[edges[i].n0].push_back(2 * i);
    around[edges[i].n1].push_back(2 * i + 1);
  }
  std::vector<int> position(2 * ne, -1);
  // Pieces still within the snap distance of each other where they are
  // measured (the same curve drawn twice, lines crossing at a hair's angle)
  // are ordered by the side one lies on where they part: near the node
  // their order is that of the node's place, up to the snap distance off
  // their own crossing.
  auto outward = [&](int h) {
    const std::vector<TPointD> &pts = edges[h >> 1].pts;
    return (h & 1) ? std::vector<TPointD>(pts.rbegin(), pts.rend()) : pts;
  };
  // 1 when g lies left of f where it parts from it, -1 right, 0 never
  // (past the end of f it does not part).
  auto side = [](const std::vector<TPointD> &f, const std::vector<TPointD> &g) {
    for (size_t k = 1; k < g.size(); ++k) {
      double best = 1e300, u, bestU = 0;
      size_t at = 0;
      for (size_t j = 0; j + 1 < f.size(); ++j) {
        const double d2 = distanceToSegment2(g[k], f[j], f[j + 1], u);
        if (d2 < best) best = d2, at = j, bestU = u;
      }
      if (best <= kSnap * kSnap) continue;
      // Behind the node (g turning back within the circle): on no side.
      if (at == 0 && bestU <= 0) continue;
      if (at + 2 == f.size() && bestU >= 1) return 0;
      // Nearest to a corner where f turns (not straight back) and goes on
      // beyond the snap distance: of a turn to the right, the point lies
      // left when left of either piece; of a turn to the left, of both.
      const size_t corner = bestU >= 1 ? at + 1 : bestU <= 0 && at > 0 ? at : 0;
      size_t on = corner + 1;
      while (corner > 0 && on < f.size() && tdistance2(f[on], f[corner]) <= kSnap * kSnap) ++on;
      if (corner > 0 && on < f.size()) {
        const TPointD a = f[corner] - f[corner - 1], b = f[on] - f[corner];
        const double turn = cross(a, b);
        const bool leftOfA = cross(a, g[k] - f[corner]) > 0, leftOfB = cross(b, g[k] - f[corner]) > 0;
        if (turn != 0) return (turn < 0 ? leftOfA || leftOfB : leftOfA && leftOfB) ? 1 : -1;
      }
      const double c = cross(f[at + 1] - f[at], g[k] - f[at]);
      return c > 0 ? 1 : -1;
    }
    return 0;
  };
  auto orderWhereTheyPart = [&](std::vector<int> &list) {
    const int n = int(list.size());
    if (n < 3) return;
    auto together = [&](int k) { return tdistance2(towards[list[k]], towards[list[(k + 1) % n]]) <= kSnap * kSnap; };
    int start = 0;  // the first of a run, after a pair that is apart
    while (start < n && together((start + n - 1) % n)) ++start;
    if (start == n) return;
    for (int k = start; k < start + n;) {
      int end = k;
      while (end + 1 < start + n && together(end % n)) ++end;
      if (end > k) {
        std::vector<int> run;
        std::vector<std::vector<TPointD>> pts;
        for (int m = k; m <= end; ++m) run.push_back(list[m % n]), pts.push_back(outward(run.back()));
        // g after f (counter-clockwise) when it lies left of f.
        auto after = [&](int f, int g) {
          int s = side(pts[f], pts[g]);
          if (s == 0) s = -side(pts[g], pts[f]);
          if (s != 0) return s > 0;
          // Neither parts from the other before it ends: where they lie
          // apart at the same distance from the node, up to the farthest
          // both reach (past it an end and a point of the other piece lie
          // apart along their way, on no side).
          const TPointD ref = towards[run[f]];
          for (double far = 4 * kSnap; far < 1e9; far *= 2) {
            TPointD a = direction(pts[f], true, far), b = direction(pts[g], true, far);
            const bool last = norm2(a) < far * far * 0.99 || norm2(b) < far * far * 0.99;
            if (last) {
              const double both = std::sqrt(std::min(norm2(a), norm2(b)));
              a = direction(pts[f], true, both), b = direction(pts[g], true, both);
            }
            if (tdistance2(a, b) > kSnap * kSnap)
              return std::atan2(cross(ref, b), dot(ref, b)) > std::atan2(cross(ref, a), dot(ref, a));
            if (last) break;
          }
          return f < g;  // else as near the node
        };
        std::vector<int> order{0};
        for (int m = 1; m < int(run.size()); ++m) {
          int at = int(order.size());
          while (at > 0 && !after(order[at - 1], m)) --at;
          order.insert(order.begin() + at, m);
        }
        for (int m = k; m <= end; ++m) list[m % n] = run[order[m - k]];
      }
      k = end + 1;
    }
  };
  // Pieces leaving a node at one angle lie along one line (a path drawn
  // twice, or pulled onto itself): of those leaving it the way they were
  // drawn the one numbered first lies right, of those coming back the one
  // numbered last, and one coming back lies right of one leaving, so that
  // at their other ends, where each runs the other way, the order is
  // reversed and the faces between them do not cross.
  // (Only where an end closes its stroke by the thickness: elsewhere the
  // drawings keep the regions they always had.)
  auto tie = [&](int h) { return !anyClosing ? h : (h & 1) ? -1 - (h >> 1) : 1 + (h >> 1); };
  for (int v = 0; v < nn; ++v) {
    std::sort(around[v].begin(), around[v].end(), [&](int a, int b) {
      return angle[a] != angle[b] ? angle[a] < angle[b] : tie(a) < tie(b);
    });
    // (Where no end closes its stroke by the thickness the order near the
    // node is kept: those drawings keep the regions they always had. Pieces
    // leaving a node that merged crossings lying apart leave it in the order
    // they are drawn in.)
    if (anyClosing && reach[v] == 0) orderWhereTheyPart(around[v]);
    for (int k = 0; k < int(around[v].size()); ++k) position[around[v][k]] = k;
  }
  auto head = [&](int h) { return (h & 1) ? edges[h >> 1].n0 : edges[h >> 1].n1; };
  // 5. Faces, keeping each face on the left.
  std::vector<char> visited(2 * ne, 0);
  // The face left of each half-edge: a region's place in g.regions, -1
  // outside the group, -2 none.
  std::vector<int> faceOf(2 * ne, -2);
  double mostNegative = 0;
  for (int h0 = 0; h0 < 2 * ne; ++h0) {
    if (!edges[h0 >> 1].alive || visited[h0]) continue;
    std::vector<int> cycle;
    int h = h0;
    for (int steps = 0; steps <= 2 * ne && !visited[h]; ++steps) {
      visited[h] = 1;
      cycle.push_back(h);
      int v = head(h);
      const std::vector<int> &list = around[v];
      int k = position[h ^ 1];
      h = list[(k - 1 + int(list.size())) % int(list.size())];
    }
    std::vector<TPointD> poly;
    for (int c : cycle) {
      const std::vector<TPointD> &pts = edges[c >> 1].pts;
      if (c & 1) {
        for (int k = int(pts.size()) - 1; k > 0; --k) poly.push_back(pts[k]);
      } else {
        for (int k = 0; k + 1 < int(pts.size()); ++k) poly.push_back(pts[k]);
      }
    }
    if (poly.size() < 3) continue;
    double area = signedArea(poly);
    if (area < mostNegative) {
      mostNegative = area;
      g.outer.assign(poly.rbegin(), poly.rend());
      g.outerStart = g.outer.front();
      g.box = polyBox(poly);
    }
    if (area <= kMinArea) {
      if (area < 0)
        for (int c : cycle) faceOf[c] = -1;
      continue;
    }
    for (int c : cycle) faceOf[c] = int(g.regions.size());
    auto region = std::make_unique<TRegion>();
    region->m_area = area;
    region->m_bbox = polyBox(poly);
    region->m_outline = std::move(poly);
    TRegionId bestId;
    bool bestIsPoint = false;
    double bestW = 0;
    for (int c : cycle) {
      const Edge &e = edges[c >> 1];
      // A bridge lies at its end's w.
      const double w0 = std::clamp(e.w0, 0.0, 1.0), w1 = std::clamp(e.w1, 0.0, 1.0);
      TEdge te;
      te.stroke = e.s->stroke;
      te.strokeId = e.s->id;
      te.w0 = (c & 1) ? w1 : w0;
      te.w1 = (c & 1) ? w0 : w1;
      region->m_edges.push_back(te);
      double mid = 0.5 * (w0 + w1);
      TRegionId id(e.s->id, float(mid), c & 1);
      // Not a piece of no length in w (a bridge): its w is the end of the
      // next piece too.
      const bool point = w0 == w1;
      if (!bestId.isValid() || (point ? bestIsPoint && id < bestId : bestIsPoint || id < bestId))
        bestId = id, bestW = mid, bestIsPoint = point;
    }
    region->m_id = bestId;
    region->m_idW = bestW;
    g.regions.push_back(std::move(region));
  }
  // The faces on the two sides of each closing piece were one face before.
  for (int i = 0; i < ne; ++i) {
    if (!edges[i].alive || !edges[i].closing) continue;
    const int f[2] = {faceOf[2 * i], faceOf[2 * i + 1]};
    if (f[0] == f[1] || f[0] == -2 || f[1] == -2) continue;
    for (int k = 0; k < 2; ++k) {
      if (f[k] < 0) continue;
      TRegion *other = f[1 - k] < 0 ? nullptr : g.regions[f[1 - k]].get();
      std::vector<TRegion *> &list = g.regions[f[k]]->m_closingNeighbours;
      if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
    }
  }
}

TRegionComputer::TRegionComputer() : m_imp(std::make_unique<Imp>()) {}
TRegionComputer::~TRegionComputer() = default;

void TRegionComputer::setClosingsByThickness(bool on) {
  if (on == m_imp->closingsByThickness) return;
  clear();
  m_imp->closingsByThickness = on;
}

namespace {

// The nodes of an unordered map (the value, the link and the kept hash) and
// its buckets.
template <class Map>
std::size_t mapBytes(const Map &map) {
  return map.size() * TMemorySize::block(sizeof(typename Map::value_type) + 2 * sizeof(void *)) +
         TMemorySize::block(map.bucket_count() * sizeof(void *));
}

std::size_t strokeInfoBytes(const StrokeInfo &s) {
  using TMemorySize::of;
  std::size_t bytes = of(s.pts) + of(s.ws) + of(s.thick) + of(s.joints) + of(s.moved) + of(s.pulls) + of(s.cuts);
  for (const StrokeInfo::Moved &m : s.moved) bytes += of(m.pts) + of(m.ws);
  for (const StrokeInfo::Pull &p : s.pulls) bytes += of(p.crossers);
  return bytes;
}

}  // namespace

std::size_t TRegionComputer::getMemorySize() const {
  using TMemorySize::block;
  using TMemorySize::of;
  const Imp &imp = *m_imp;
  std::size_t bytes = block(sizeof(Imp)) + of(m_topLevel) + of(m_all) + of(m_watchers);
  bytes += of(imp.known) + of(imp.previous) + mapBytes(imp.strokes) + of(imp.groups) + mapBytes(imp.index) +
           of(imp.slots) + of(imp.containers) + of(imp.all) + of(imp.inGroup);
  for (const std::vector<int> *work : {&imp.parent, &imp.first, &imp.next, &imp.last, &imp.roots, &imp.gridStart,
                                       &imp.gridItems, &imp.gridFill})
    bytes += of(*work);
  for (const auto &[stroke, info] : imp.strokes) bytes += strokeInfoBytes(info);
  for (const auto &[id, edges] : imp.index) bytes += of(edges);
  for (const auto &group : imp.groups) {
    bytes += block(sizeof(Group)) + of(group->regions) + of(group->outer);
    for (const auto &r : group->regions)
      bytes += block(sizeof(TRegion)) + of(r->m_outline) + of(r->m_edges) + of(r->m_subregions) + of(r->m_holes) +
               of(r->m_closingNeighbours);
  }
  return bytes;
}

void TRegionComputer::addWatcher(TRegionWatcher *watcher) { m_watchers.push_back(watcher); }

void TRegionComputer::removeWatcher(TRegionWatcher *watcher) { std::erase(m_watchers, watcher); }

void TRegionComputer::clear() {
  for (TRegionWatcher *watcher : m_watchers)
    for (TRegion *r : m_all) watcher->regionDropped(*r);
  const bool closings = m_imp->closingsByThickness;
  m_imp = std::make_unique<Imp>();
  m_imp->closingsByThickness = closings;
  m_topLevel.clear();
  m_all.clear();
}

void TRegionComputer::compute(const std::vector<TStroke *> &strokes, const std::set<int> &flipped) {
  Imp &imp = *m_imp;
  // The same strokes unchanged make the same regions.
  if (imp.unchanged(strokes)) return;
  ++imp.generation;
  // 1. Strokes that are new, changed or gone. A stroke is touched when its
  // crossings may differ from last time.
  std::vector<StrokeInfo *> &all = imp.all;
  all.clear();
  all.reserve(strokes.size());
  std::vector<StrokeInfo *> changed;
  // The strokes mostly come in the last computation's order: each is
  // looked for there first.
  std::vector<Imp::Known> &previous = imp.previous;
  previous.swap(imp.known);
  imp.known.clear();
  size_t at = 0;
  for (TStroke *s : strokes) {
    StrokeInfo *inOrder = at < previous.size() && previous[at].stroke == s ? previous[at++].info : nullptr;
    StrokeInfo &info = inOrder ? *inOrder : imp.strokes[s];
    imp.known.push_back({s, s->getVersion(), s->getId(), &info});
    if (info.seen == imp.generation) continue;  // the same stroke twice: once
    bool fresh = info.stroke == nullptr;
    info.seen = imp.generation;
    info.index = int(all.size());
    info.touched = false;
    all.push_back(&info);
    if (fresh || info.version != s->getVersion() || info.id != s->getId()) {
      info.stroke = s;
      changed.push_back(&info);
    }
  }
  std::vector<TStroke *> gone;
  if (imp.strokes.size() != all.size())  // else every stroke kept is in the list
    for (auto &[ptr, info] : imp.strokes)
      if (info.seen != imp.generation) gone.push_back(ptr);
  // Drop the crossings that involve them.
  auto dropCuts = [&](StrokeInfo &info) {
    for (const Cut &c : info.cuts) {
      if (c.other == &info) continue;
      std::vector<Cut> &oc = c.other->cuts;
      oc.erase(std::remove_if(oc.begin(), oc.end(), [&](const Cut &x) { return x.other == &info; }), oc.end());
      c.other->touched = true;
    }
    info.cuts.clear();
  };
  for (TStroke *s : gone) dropCuts(imp.strokes[s]);
  for (StrokeInfo *info : changed) dropCuts(*info);
  // The strokes crossing pulls otherwise are weighed again where changed.
  {
    std::unordered_set<const TStroke *> redo(gone.begin(), gone.end());
    for (StrokeInfo *info : changed) redo.insert(info->stroke);
    for (StrokeInfo *info : all)
      for (StrokeInfo::Pull &pull : info->pulls)
        std::erase_if(pull.crossers, [&](const TStroke *s) { return redo.count(s) != 0; });
  }
  for (TStroke *s : gone) imp.strokes.erase(s);
  // 2. Flatten the changed strokes and find their crossings.
  for (StrokeInfo *info : changed) {
    info->version = info->stroke->getVersion();
    info->id = info->stroke->getId();
    info->touched = true;
    info->group = nullptr;
    flatten(*info, imp.closingsByThickness);
  }
  for (StrokeInfo *b : all) b->order = -1;
  for (size_t i = 0; i < changed.size(); ++i) changed[i]->order = int(i);
  auto pairWith = [&](StrokeInfo &a, StrokeInfo &b) {
    if (&b == &a) return;
    if (b.order >= 0 && b.order < a.order) return;  // pair done already
    weighPulls(a, b);
    weighPulls(b, a);
    size_t before = b.cuts.size();
    // The same crossings whichever of the two changed: the lower id first.
    if (std::tie(b.id, b.index) < std::tie(a.id, a.index))
      intersectInfos(b, a);
    else
      intersectInfos(a, b);
    if (b.cuts.size() != before) b.touched = true;
  };
  // Each of `strokes` paired with every stroke near it, and with itself.
  auto pairEach = [&](const std::vector<StrokeInfo *> &strokes) {
    for (StrokeInfo *a : strokes) {
      TRectD r = a->box.enlarge(kSnap);
      for (StrokeInfo *b : all)
        if (r.overlaps(b->box)) pairWith(*a, *b);
      intersectInfos(*a, *a);
    }
  };
  if (changed.size() > 32) {
    // Many strokes changed: find candidates through a grid of boxes.
    TRectD world;
    for (StrokeInfo *b : all) world += b->box;
    int cells = std::clamp(int(std::sqrt(double(all.size()))), 1, 512);
    double cw = std::max(world.getLx(), 1e-9) / cells, ch = std::max(world.getLy(), 1e-9) / cells;
    auto cx = [&](double x) { return std::clamp(int(std::floor((x - world.x0) / cw)), 0, cells - 1); };
    auto cy = [&](double y) { return std::clamp(int(std::floor((y - world.y0) / ch)), 0, cells - 1); };
    std::vector<std::vector<StrokeInfo *>> grid(size_t(cells) * cells);
    for (StrokeInfo *b : all) {
      TRectD r = b->box.enlarge(kSnap);
      for (int y = cy(r.y0); y <= cy(r.y1); ++y)
        for (int x = cx(r.x0); x <= cx(r.x1); ++x) grid[size_t(y) * cells + x].push_back(b);
    }
    std::vector<int> stamp(all.size(), -1);
    for (StrokeInfo *a : changed) {
      TRectD r = a->box.enlarge(kSnap);
      for (int y = cy(r.y0); y <= cy(r.y1); ++y)
        for (int x = cx(r.x0); x <= cx(r.x1); ++x)
          for (StrokeInfo *b : grid[size_t(y) * cells + x]) {
            if (stamp[b->index] == a->order) continue;
            stamp[b->index] = a->order;
            if (r.overlaps(b->box)) pairWith(*a, *b);
          }
      intersectInfos(*a, *a);
    }
  } else {
    pairEach(changed);
  }
  // Strokes whose pulls leave their course otherwise now: built again, and
  // their crossings found again (how another line crosses a pull does not
  // depend on how the pull runs).
  std::vector<StrokeInfo *> rebuilt;
  for (StrokeInfo *info : all)
    for (const StrokeInfo::Pull &pull : info->pulls)
      if (pull.bounded == pull.crossers.empty()) {
        rebuilt.push_back(info);
        break;
      }
  if (!rebuilt.empty()) {
    for (StrokeInfo *info : rebuilt) {
      dropCuts(*info);
      info->touched = true;
      info->group = nullptr;
      flatten(*info, imp.closingsByThickness, false);
    }
    for (StrokeInfo *b : all) b->order = -1;
    for (size_t i = 0; i < rebuilt.size(); ++i) rebuilt[i]->order = int(i);
    pairEach(rebuilt);
  }
  // 3. Groups of crossing strokes: strokes whose lines meet. (A crossing of
  // a path as it was where a pull moved it joins no lines: a stroke meeting
  // the pulled stroke only there is nested in a region of its group.)
  int n = int(all.size());
  UnionFind uf(n, imp.parent);
  std::vector<char> &inGroup = imp.inGroup;
  inGroup.assign(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    if (all[i]->loop) inGroup[i] = 1;
    for (const Cut &c : all[i]->cuts) {
      if (c.former) continue;
      inGroup[i] = 1;
      uf.unite(i, c.other->index);
    }
  }
  // Members of each group, listed by root.
  std::vector<int> &first = imp.first, &next = imp.next, &last = imp.last, &roots = imp.roots;
  roots.clear();
  first.assign(size_t(n), -1), next.assign(size_t(n), -1), last.assign(size_t(n), -1);
  for (int i = 0; i < n; ++i) {
    if (!inGroup[i]) continue;
    int r = uf.find(i);
    if (first[r] < 0) first[r] = i, roots.push_back(r);
    else next[last[r]] = i;
    last[r] = i;
  }
  // 4. Keep the groups none of whose strokes was touched; build the others.
  std::vector<std::unique_ptr<Group>> groups;
  groups.reserve(roots.size());
  for (size_t k = 0; k < imp.groups.size(); ++k) imp.groups[k]->slot = int(k);
  std::vector<OldRegion> dropped;
  std::vector<Group *> fresh;
  std::vector<std::vector<StrokeInfo *>> freshMembers;
  for (int r : roots) {
    bool intact = true;
    int count = 0;
    Group *old = all[first[r]]->group;
    for (int i = first[r]; i >= 0; i = next[i]) {
      ++count;
      intact = intact && !all[i]->touched && all[i]->group == old;
    }
    if (intact && old && old->slot >= 0 && imp.groups[old->slot] && count == old->memberCount) {
      old->reused = true;
      groups.push_back(std::move(imp.groups[old->slot]));
    } else {
      auto g = std::make_unique<Group>();
      g->memberCount = count;
      std::vector<StrokeInfo *> list;
      for (int i = first[r]; i >= 0; i = next[i]) list.push_back(all[i]), all[i]->group = g.get();
      fresh.push_back(g.get());
      freshMembers.push_back(std::move(list));
      groups.push_back(std::move(g));
    }
  }
  // Strokes in no group forget theirs.
  for (int i = 0; i < n; ++i)
    if (!inGroup[i]) all[i]->group = nullptr;
  std::vector<std::unique_ptr<Group>> previousGroups;
  for (auto &g : imp.groups)
    if (g) previousGroups.push_back(std::move(g));
  imp.groups.clear();
  if (!previousGroups.empty()) {
    std::unordered_set<const Group *> gone;
    for (auto &g : previousGroups) gone.insert(g.get());
    std::erase_if(imp.slots, [&](const RegionSlot &slot) { return gone.count(slot.owner) != 0; });
  }
  // The regions of the groups that are gone: candidates for the styles.
  for (auto &g : previousGroups)
    for (auto &r : g->regions)
      dropped.push_back({r->getId(), r->getStyle(), r->getArea(), r->getBBox(), r->getOutline(),
                         std::vector<TEdge>(r->m_edges)});
  // Kept regions (the slots hold only theirs until the new groups are
  // built), to find where new groups were drawn.
  auto findKept = [&](const TPointD &p) -> TRegion * {
    TRegion *best = nullptr;
    double bestArea = 0;
    for (const RegionSlot &slot : imp.slots)
      if ((!best || slot.area < bestArea) && slot.box.contains(p) && slot.region->contains(p))
        best = slot.region, bestArea = slot.area;
    return best;
  };
  for (size_t k = 0; k < fresh.size(); ++k) imp.buildFaces(*fresh[k], freshMembers[k]);
  // 5. Styles of the new regions: the former region sharing most boundary
  // pieces on the same side, else the innermost former region holding the
  // sample point.
  struct Piece {
    double lo, hi;
    int region;
  };
  // Former boundary pieces by stroke id and side, sorted (they never overlap).
  std::unordered_map<long long, std::vector<Piece>> pieces;
  auto pieceKey = [](int strokeId, bool forward) { return (long long)strokeId * 2 + (forward ? 1 : 0); };
  // Bridges (pieces of no length in w) stand for no piece of stroke.
  for (int i = 0; i < int(dropped.size()); ++i)
    for (const TEdge &e : dropped[i].edges)
      if (e.w0 != e.w1)
        pieces[pieceKey(e.strokeId, e.w0 <= e.w1)].push_back({std::min(e.w0, e.w1), std::max(e.w0, e.w1), i});
  for (auto &[key, list] : pieces)
    std::sort(list.begin(), list.end(), [](const Piece &x, const Piece &y) { return x.lo < y.lo; });
  for (Group *g : fresh)
    for (auto &owned : g->regions) {
      TRegion *region = owned.get();
      std::unordered_map<int, int> votes;
      for (const TEdge &e : region->m_edges) {
        if (e.w0 == e.w1) continue;
        bool forward = e.w0 <= e.w1;
        if (flipped.count(e.strokeId)) forward = !forward;
        auto it = pieces.find(pieceKey(e.strokeId, forward));
        if (it == pieces.end()) continue;
        double mid = 0.5 * (e.w0 + e.w1);
        const std::vector<Piece> &list = it->second;
        auto at = std::upper_bound(list.begin(), list.end(), mid, [](double v, const Piece &x) { return v < x.lo; });
        for (int k = 0; k < 2 && at != list.begin(); ++k) {
          --at;
          if (mid >= at->lo - 1e-9 && mid <= at->hi + 1e-9) {
            votes[at->region]++;
            break;
          }
        }
      }
      int style = -1, bestVotes = 0, bestRegion = -1;
      for (auto &[d, count] : votes)
        if (count > bestVotes || (count == bestVotes && d < bestRegion))
          bestVotes = count, bestRegion = d, style = dropped[d].style;
      if (style < 0) {
        TPointD p = region->getSamplePoint();
        double bestArea = 1e300;
        for (const OldRegion &o : dropped)
          if (o.area < bestArea && o.box.contains(p) && tPointInPolygon(o.outline, p))
            bestArea = o.area, style = o.style;
        TRegion *keptContainer = findKept(p);
        if (keptContainer && keptContainer->getArea() < bestArea) style = keptContainer->getStyle();
      }
      region->setStyle(style < 0 ? 0 : style);
    }
  // 6. Nesting: each group lies in the smallest region of another group
  // that holds one of its points.
  for (Group *g : fresh)
    for (auto &r : g->regions) imp.slots.push_back({r->getBBox(), r->getArea(), r.get(), g});
  const std::vector<RegionSlot> &allRegions = imp.slots;
  // After a small edit the kept groups keep their container unless it is
  // gone or a new region holding their point is smaller; the others are
  // looked for in every region. Else every group is looked for in a grid.
  const size_t firstFresh = allRegions.size() - [&] {
    size_t count = 0;
    for (Group *g : fresh) count += g->regions.size();
    return count;
  }();
  std::unordered_set<const TRegion *> goneRegions;
  for (auto &g : previousGroups)
    for (auto &r : g->regions) goneRegions.insert(r.get());
  auto searchAll = [&](const Group &g) {
    return g.reused ? g.container && goneRegions.count(g.container) != 0 : true;
  };
  bool local = allRegions.size() - firstFresh <= 256;
  for (size_t k = 0, searches = 0; local && k < groups.size(); ++k)
    local = !searchAll(*groups[k]) || ++searches <= 32;
  // The smallest region from `from` on in the list holding p, not of g, or
  // `best` when none is smaller.
  auto smallest = [&](const Group &g, const TPointD &p, size_t from, TRegion *best) {
    double bestArea = best ? best->getArea() : 1e300;
    for (size_t k = from; k < allRegions.size(); ++k) {
      const RegionSlot &slot = allRegions[k];
      if (slot.owner == &g || slot.area >= bestArea || !slot.box.contains(p)) continue;
      if (slot.region->contains(p)) bestArea = slot.area, best = slot.region;
    }
    return best;
  };
  if (local) {
    for (TRegion *r : imp.containers) r->m_subregions.clear(), r->m_holes.clear();
    imp.containers.clear();
    for (auto &g : groups) {
      if (g->outer.empty()) {
        g->container = nullptr;
        continue;
      }
      const bool all = searchAll(*g);
      g->container = smallest(*g, g->outerStart, all ? 0 : firstFresh, all ? nullptr : g->container);
    }
  } else {
    TRectD world;
    for (const RegionSlot &slot : allRegions) world += slot.box;
    const int cells = std::clamp(int(std::sqrt(double(allRegions.size()))), 1, 256);
    double cw = std::max(world.getLx(), 1e-9) / cells, ch = std::max(world.getLy(), 1e-9) / cells;
    const double perX = 1 / cw, perY = 1 / ch;
    auto cellX = [&](double x) { return std::clamp(int(std::floor((x - world.x0) * perX)), 0, cells - 1); };
    auto cellY = [&](double y) { return std::clamp(int(std::floor((y - world.y0) * perY)), 0, cells - 1); };
    // The grid as one array: cell c lists gridItems[gridStart[c] .. gridStart[c + 1]).
    std::vector<int> &gridStart = imp.gridStart, &gridItems = imp.gridItems, &fill = imp.gridFill;
    gridStart.assign(size_t(cells) * cells + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        for (size_t c = 1; c < gridStart.size(); ++c) gridStart[c] += gridStart[c - 1];
        gridItems.resize(gridStart.back());
        fill.assign(gridStart.begin(), gridStart.end() - 1);
      }
      for (int i = 0; i < int(allRegions.size()); ++i) {
        const TRectD &b = allRegions[i].box;
        int x0 = cellX(b.x0), x1 = cellX(b.x1);
        int y0 = cellY(b.y0), y1 = cellY(b.y1);
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            size_t c = size_t(y) * cells + x;
            if (pass == 0) gridStart[c + 1]++;
            else gridItems[fill[c]++] = i;
          }
      }
    }
    // The former containers are all alive still (the groups that are gone
    // are freed at the end).
    for (TRegion *r : imp.containers) r->m_subregions.clear(), r->m_holes.clear();
    imp.containers.clear();
    for (auto &g : groups) {
      g->container = nullptr;
      if (g->outer.empty() || world.isEmpty()) continue;
      const TPointD p = g->outerStart;
      if (!world.contains(p)) continue;
      size_t c = size_t(cellY(p.y)) * cells + cellX(p.x);
      double bestArea = 1e300;
      for (int k = gridStart[c]; k < gridStart[c + 1]; ++k) {
        const RegionSlot &slot = allRegions[gridItems[k]];
        if (slot.owner == g.get() || slot.area >= bestArea || !slot.box.contains(p)) continue;
        if (slot.region->contains(p)) bestArea = slot.area, g->container = slot.region;
      }
    }
  }
  m_topLevel.clear();
  m_all.clear();
  for (auto &g : groups) {
    for (auto &r : g->regions) {
      m_all.push_back(r.get());
      if (g->container) g->container->m_subregions.push_back(r.get());
      else m_topLevel.push_back(r.get());
    }
    if (g->container) {
      if (g->container->m_holes.empty()) imp.containers.push_back(g->container);
      g->container->m_holes.push_back(&g->outer);
    }
  }
  for (auto &g : groups) g->reused = false;
  imp.groups = std::move(groups);
  imp.indexValid = false;
  for (TRegionWatcher *watcher : m_watchers) {
    for (auto &g : previousGroups)
      for (auto &r : g->regions) watcher->regionDropped(*r);
    for (Group *g : fresh)
      for (auto &r : g->regions) watcher->regionMade(*r);
  }
}

TRegion *TRegionComputer::getRegion(const TRegionId &id) const {
  return getRegion(id.strokeId, double(id.w), id.direction);
}

TRegion *TRegionComputer::getRegion(int strokeId, double w, int direction) const {
  Imp &imp = *m_imp;
  if (!imp.indexValid) {
    imp.index.clear();
    for (TRegion *r : m_all)
      for (int i = 0; i < r->getEdgeCount(); ++i) imp.index[r->getEdge(i).strokeId].push_back({r, i});
    imp.indexValid = true;
  }
  auto it = imp.index.find(strokeId);
  if (it == imp.index.end()) return nullptr;
  // The edge whose range is nearest to w (0 inside it).
  TRegion *best = nullptr;
  double bestDistance = 1e-6;
  for (auto &[r, i] : it->second) {
    const TEdge &e = r->getEdge(i);
    int dir = e.w0 <= e.w1 ? 0 : 1;
    if (dir != direction) continue;
    double lo = std::min(e.w0, e.w1), hi = std::max(e.w0, e.w1);
    double d = w < lo ? lo - w : (w > hi ? w - hi : 0);
    if (d < bestDistance || (d == 0 && !best)) bestDistance = d, best = r;
    if (d == 0) break;
  }
  return best;
}

TRegion *TRegionComputer::getRegion(const TPointD &p) const {
  for (TRegion *r : m_topLevel)
    if (TRegion *found = r->getRegion(p)) return found;
  return nullptr;
}
