// Junctions: where traced lines meet. They are settled after all traces
// (placed, merged, spurs dropped, line ends extended to them) and lines
// that continue each other through one are joined.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "vectorizerwork.h"

namespace Vectorizer {

namespace {

enum Side { Start, End };

// Where more lines meet than this (dither, dense noise), none is joined to
// another: choosing among them would take time growing with their square.
constexpr std::size_t MaxJoinEntries = 16;

// The sides at which a junction's entries meet it, in entry order (a line
// entered twice starts on its first entry and ends on its second).
std::vector<Side> entrySides(const LineJunction &j) {
  std::vector<Side> sides;
  sides.reserve(j.lines.size());
  std::unordered_set<const CentreLine *> started;
  for (const CentreLine *l : j.lines) {
    Side side = l->startJunction == &j ? Start : End;
    if (l->startJunction == &j && l->endJunction == &j && !started.insert(l).second) side = End;
    sides.push_back(side);
  }
  return sides;
}

const TThickPoint &endPoint(const CentreLine &l, Side side) {
  return side == Start ? l.points.front() : l.points.back();
}
const TPointD &outgoing(const CentreLine &l, Side side) {
  return side == Start ? l.startDir : l.endDir;
}

void removeEntries(LineJunction *j, const CentreLine *l) {
  if (j) j->lines.erase(std::remove(j->lines.begin(), j->lines.end(), l), j->lines.end());
}

// Empties a line and takes it out of both its junctions.
void dropLine(CentreLine &l) {
  removeEntries(l.startJunction, &l);
  removeEntries(l.endJunction, &l);
  l.startJunction = l.endJunction = nullptr;
  l.points.clear();
}

// A line's axis near one of its ends: a point on it and the unit direction
// out through the end, fitted to the points before the last two (those
// lean towards the other lines' ink).
struct Axis {
  TPointD at, dir;
};

// The axis fitted to points ordered from the end inwards.
bool fitAxis(const std::vector<TPointD> &points, Axis &axis, int most = 2) {
  const int n = int(points.size());
  const int skip = std::min(most, n / 4), count = std::min(n - skip, 24);
  if (count < 4) return false;
  TPointD mean;
  for (int i = skip; i < skip + count; ++i) mean = mean + points[i];
  mean = (1.0 / count) * mean;
  double sxx = 0, sxy = 0, syy = 0;
  for (int i = skip; i < skip + count; ++i) {
    const TPointD d = points[i] - mean;
    sxx += d.x * d.x, sxy += d.x * d.y, syy += d.y * d.y;
  }
  // Too short a stretch gives no direction.
  if (sxx + syy < count * 1.0) return false;
  const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
  TPointD dir(std::cos(angle), std::sin(angle));
  if (dot(dir, points[skip] - points[skip + count - 1]) < 0) dir = -1.0 * dir;
  axis = {mean, dir};
  return true;
}

// Up to `count` points of a line from one end inwards; with `through`, on
// into the next line past junctions of two lines (where a walk stopped
// along one line).
std::vector<TPointD> pointsFromEnd(const CentreLine &l, Side side, std::size_t count, bool through) {
  std::vector<TPointD> out;
  const CentreLine *cur = &l;
  for (int step = 0; step < 4 && out.size() < count; ++step) {
    const std::vector<TThickPoint> &p = cur->points;
    for (std::size_t i = 0; i < p.size() && out.size() < count; ++i) {
      const TThickPoint &q = side == Start ? p[i] : p[p.size() - 1 - i];
      out.push_back(q.point());
    }
    const LineJunction *far = side == Start ? cur->endJunction : cur->startJunction;
    if (!through || !far || far->lines.size() != 2) break;
    const CentreLine *next = far->lines[0] == cur ? far->lines[1] : far->lines[0];
    if (next == cur || next == &l || next->startJunction == next->endJunction) break;
    side = next->startJunction == far ? Start : End;
    cur = next;
  }
  return out;
}

bool endAxis(const CentreLine &l, Side side, Axis &axis) {
  return fitAxis(pointsFromEnd(l, side, 26, false), axis);
}

// The point nearest to all the axes' lines (least squares), drawn a little
// towards `guess` so that nearly parallel axes stay near it; `guess` when
// the answer lies farther than `reach` from it.
TPointD meetingPoint(const std::vector<Axis> &axes, const TPointD &guess, double reach) {
  const double pull = 0.05;
  double a = pull, b = 0, c = pull, rx = pull * guess.x, ry = pull * guess.y;
  for (const Axis &axis : axes) {
    const TPointD n = rotate90(axis.dir);
    const double k = dot(n, axis.at);
    a += n.x * n.x, b += n.x * n.y, c += n.y * n.y;
    rx += n.x * k, ry += n.y * k;
  }
  const double det = a * c - b * b;
  if (det <= 1e-12) return guess;
  const TPointD p((c * rx - b * ry) / det, (a * ry - b * rx) / det);
  return tdistance(p, guess) <= reach ? p : guess;
}

// Drops the last points of a line's end that stray from its axis: they
// bend towards the other lines at a junction.
void trimToAxis(CentreLine &l, Side side, const Axis &axis) {
  const TPointD n = rotate90(axis.dir);
  for (int dropped = 0; dropped < 6 && l.points.size() > 6; ++dropped) {
    const TThickPoint &p = side == Start ? l.points.front() : l.points.back();
    if (std::abs(dot(n, TPointD(p.x, p.y) - axis.at)) <= 0.6) break;
    if (side == Start)
      l.points.erase(l.points.begin());
    else
      l.points.pop_back();
  }
}

}  // namespace

// Drops removed junctions and the earlier places of re-queued ones.
void Work::compactJunctions() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_junctions.size(); ++i) {
    LineJunction *j = m_junctions[i];
    if (j->removed || j->slot != i) continue;
    j->slot = kept;
    m_junctions[kept++] = j;
  }
  m_junctions.resize(kept);
}

void Work::settleJunctions() {
  dropEmptyJunctions();
  mergeTouchingJunctions();
  mergeBlobJunctions();
  for (LineJunction *j : m_junctions) resolveJunction(*j);
}

// Junctions without lines go; the others sit at the mean of the line ends.
void Work::dropEmptyJunctions() {
  for (LineJunction *j : m_junctions) {
    if (j->lines.empty()) {
      for (int n : j->nodes)
        if (m_nodes[n].junction == j->id) {
          m_nodes[n].junction = None;
          m_nodes[n].visited = false;
        }
      j->removed = true;
      continue;
    }
    TThickPoint sum;
    for (const CentreLine *l : j->lines) {
      if (l->startJunction == j && l->endJunction == j)
        sum += 0.5 * (l->points.front() + l->points.back());
      else
        sum += l->startJunction == j ? l->points.front() : l->points.back();
    }
    j->position = (1.0 / j->lines.size()) * sum;
  }
  compactJunctions();
}

// Junctions sharing the contour nodes around them become one. The largest
// of a group takes the others in and goes to the end of the list, as a new
// junction would; only nodes it gained are looked around again, so a
// crowd of junctions (dither, dense noise) merges in near linear time.
void Work::mergeTouchingJunctions() {
  if (m_junctions.size() < 2) return;
  const std::size_t bound = m_nodes.size();
  std::vector<LineJunction *> group;
  for (std::size_t i = 0; i < m_junctions.size(); ++i) {
    LineJunction *j = m_junctions[i];
    if (j->removed || j->slot != i) continue;
    group.assign(1, j);
    auto consider = [&](int n) {
      const int id = m_nodes[n].junction;
      if (id == None) return;
      LineJunction *other = &m_junctionStore[id];
      if (!other->removed && std::find(group.begin(), group.end(), other) == group.end())
        group.push_back(other);
    };
    // Up to the first visited node, while it stays near: an untraced
    // stretch of edge (along a line too wide to trace) joins nothing.
    const double reach = 2 * j->position.thick + 3;
    for (std::size_t k = j->scanned; k < j->nodes.size(); ++k) {
      const int b = j->nodes[k];
      const int before = m_nodes[b].prev;
      if (before != None) {
        m_nodes[before].visited = true;
        consider(before);
      }
      int c = m_nodes[b].next;
      for (std::size_t steps = 0; c != None && steps < bound; ++steps) {
        if (dist2(b, c) > reach * reach) break;
        consider(c);
        if (m_nodes[c].visited) break;
        c = m_nodes[c].next;
      }
    }
    j->scanned = j->nodes.size();
    if (group.size() < 2) continue;

    LineJunction *into = group[0];
    for (LineJunction *g : group)
      if (g->nodes.size() + g->lines.size() > into->nodes.size() + into->lines.size()) into = g;
    // Loops through the merged junction: the lines that arrive, and the
    // largest one's own the first time it merges.
    std::vector<CentreLine *> arrived;
    if (!into->merged) arrived = into->lines;
    into->merged = true;
    TThickPoint sum;
    for (LineJunction *old : group) {
      sum += old->position;
      if (old == into) continue;
      for (int n : old->nodes) m_nodes[n].junction = into->id;
      into->nodes.insert(into->nodes.end(), old->nodes.begin(), old->nodes.end());
      for (CentreLine *l : old->lines) {
        into->lines.push_back(l);
        arrived.push_back(l);
        if (l->startJunction == old) l->startJunction = into;
        if (l->endJunction == old) l->endJunction = into;
      }
      old->removed = true;
      old->lines.clear();
      old->nodes.clear();
    }
    into->position = (1.0 / group.size()) * sum;
    into->slot = m_junctions.size();
    m_junctions.push_back(into);
    // Short loops through the merged junction are dropped.
    bool dropped = false;
    for (CentreLine *l : arrived)
      if (l->startJunction == into && l->endJunction == into && l->points.size() < 6) {
        l->startJunction = l->endJunction = nullptr;
        l->points.clear();
        dropped = true;
      }
    if (dropped)
      into->lines.erase(std::remove_if(into->lines.begin(), into->lines.end(),
                                       [](const CentreLine *l) { return l->points.empty(); }),
                        into->lines.end());
  }
  compactJunctions();
}

// Where many lines meet, their ink runs together into a blob and the walks
// stop around its rim: a ring of junctions tied by short lines. When the
// lines that arrive from outside all point at one place, the ring becomes
// one junction there, with the short lines dropped.
void Work::mergeBlobJunctions() {
  // Lines tying a ring are shorter than this (in points); a ring has at
  // most this many junctions.
  constexpr std::size_t MaxInner = 20, MaxRing = 16;
  // Junctions of a ring lie within this of the first.
  constexpr double MaxRadius = 20;
  // How far an arriving line's axis may pass from the meeting place.
  constexpr double MissLimit = 1.2;
  std::vector<LineJunction *> ring;
  std::vector<CentreLine *> inner;
  std::vector<Axis> axes;
  std::vector<std::pair<CentreLine *, Side>> arriving, debris;
  auto holds = [](const auto &v, const auto *x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  // Junctions by cells of MaxRadius, where they were first placed.
  constexpr long long CellRow = 1 << 20;
  auto cellOf = [&](const TPointD &p) {
    return (long long)std::floor(p.y / MaxRadius) * CellRow + (long long)std::floor(p.x / MaxRadius);
  };
  std::unordered_map<long long, std::vector<LineJunction *>> near;
  for (LineJunction *j : m_junctions) near[cellOf(j->position.point())].push_back(j);
  // A straight run of ink between two places.
  auto inkBetween = [&](const TPointD &a, const TPointD &b) {
    const int steps = int(std::ceil(2 * tdistance(a, b)));
    for (int k = 0; k <= steps; ++k) {
      const TPointD p = steps ? a + (double(k) / steps) * (b - a) : a;
      if (!ink(int(std::floor(p.x + 0.5)), int(std::floor(p.y + 0.5)))) return false;
    }
    return true;
  };
  // Blobs are where long lines arrive; crowds of short ones (noise,
  // dither) make none and are not looked through.
  auto hasLong = [](const LineJunction *j) {
    return std::any_of(j->lines.begin(), j->lines.end(), [](const CentreLine *l) { return l->points.size() >= 12; });
  };
  constexpr std::size_t MaxNear = 64;
  for (std::size_t i = 0; i < m_junctions.size(); ++i) {
    LineJunction *seed = m_junctions[i];
    if (seed->removed || !hasLong(seed)) continue;
    ring.assign(1, seed);
    inner.clear();
    bool whole = true;
    for (std::size_t k = 0; k < ring.size() && whole; ++k)
      for (CentreLine *l : ring[k]->lines) {
        if (!l->startJunction || !l->endJunction || l->points.size() >= MaxInner || holds(inner, l)) continue;
        if (tdistance(l->startJunction->position.point(), seed->position.point()) > MaxRadius ||
            tdistance(l->endJunction->position.point(), seed->position.point()) > MaxRadius)
          continue;
        inner.push_back(l);
        for (LineJunction *o : {l->startJunction, l->endJunction}) {
          if (holds(ring, o) || tdistance(o->position.point(), seed->position.point()) > MaxRadius) continue;
          if (ring.size() == MaxRing) whole = false;
          ring.push_back(o);
        }
      }
    // Junctions in the same ink nearby: walks that met at the rim without
    // a line into the blob.
    const long long cx = cellOf(seed->position.point());
    std::size_t crowd = 0;
    for (long long dy = -1; dy <= 1; ++dy)
      for (long long dx = -1; dx <= 1; ++dx) {
        auto it = near.find(cx + dy * CellRow + dx);
        if (it != near.end()) crowd += it->second.size();
      }
    for (long long dy = -1; dy <= 1 && whole && crowd <= MaxNear; ++dy)
      for (long long dx = -1; dx <= 1 && whole; ++dx) {
        auto it = near.find(cx + dy * CellRow + dx);
        if (it == near.end()) continue;
        for (LineJunction *o : it->second) {
          if (o->removed || holds(ring, o) || !hasLong(o) ||
              tdistance(o->position.point(), seed->position.point()) > MaxRadius)
            continue;
          bool joined = false;
          for (std::size_t k = 0; k < ring.size() && !joined; ++k)
            joined = inkBetween(ring[k]->position.point(), o->position.point());
          if (!joined) continue;
          if (ring.size() == MaxRing) {
            whole = false;
            break;
          }
          ring.push_back(o);
        }
      }
    if (!whole || ring.size() < 2) continue;
    axes.clear();
    arriving.clear();
    debris.clear();
    TPointD guess;
    for (LineJunction *j : ring) {
      guess = guess + j->position.point();
      const std::vector<Side> sides = entrySides(*j);
      for (std::size_t k = 0; k < j->lines.size(); ++k) {
        CentreLine *l = j->lines[k];
        if (holds(inner, l)) continue;
        if (holds(ring, l->startJunction) && holds(ring, l->endJunction)) {
          // A long line leaving the ring and coming back: not a blob.
          if (l->points.size() >= MaxInner) whole = false;
          inner.push_back(l);
          continue;
        }
        // A short piece ending free inside the blob.
        if (l->points.size() < 12 && (!l->startJunction || !l->endJunction)) {
          debris.push_back({l, sides[k]});
          continue;
        }
        arriving.push_back({l, sides[k]});
        Axis axis;
        const std::vector<TPointD> points = pointsFromEnd(*l, sides[k], 26, true);
        if (points.size() >= 12 && fitAxis(points, axis)) axes.push_back(axis);
      }
    }
    // Every arriving line must point somewhere, and more lines arrive than
    // the ring has junctions: among the short lines of a dense hatching a
    // few axes meet by chance.
    if (!whole || axes.size() < 3 || axes.size() < arriving.size() || arriving.size() <= ring.size()) continue;
    guess = (1.0 / ring.size()) * guess;
    double reach = 0;
    for (LineJunction *j : ring) reach = std::max(reach, tdistance(j->position.point(), guess));
    const TPointD at = meetingPoint(axes, guess, reach + 4);
    bool meet = true;
    for (const Axis &axis : axes)
      meet = meet && std::abs(dot(rotate90(axis.dir), at - axis.at)) <= MissLimit && dot(axis.dir, at - axis.at) > 0;
    if (!meet) continue;

    for (CentreLine *l : inner) dropLine(*l);
    // Debris within the blob goes; a longer piece runs on to the junction.
    for (const auto &[l, side] : debris) {
      bool within = true;
      for (const TThickPoint &p : l->points) within = within && tdistance(p.point(), at) <= reach + 2;
      if (within)
        dropLine(*l);
      else
        arriving.push_back({l, side});
    }
    LineJunction *into = seed;
    for (LineJunction *j : ring) {
      into->position.thick = std::max(into->position.thick, j->position.thick);
      if (j == into) continue;
      for (int n : j->nodes) m_nodes[n].junction = into->id;
      into->nodes.insert(into->nodes.end(), j->nodes.begin(), j->nodes.end());
      j->nodes.clear();
      for (CentreLine *l : j->lines) {
        if (l->startJunction == j) l->startJunction = into;
        if (l->endJunction == j) l->endJunction = into;
        into->lines.push_back(l);
      }
      j->lines.clear();
      j->removed = true;
    }
    into->position.x = at.x;
    into->position.y = at.y;
    for (const auto &[l, side] : arriving) {
      Axis axis;
      if (l->points.size() >= 12 && endAxis(*l, side, axis)) trimToAxis(*l, side, axis);
    }
  }
  compactJunctions();
}

// A spur: a short thin line whose far end is free, or reaches a free end
// through junctions of one or two lines within three steps. A line that
// another of the junction's lines continues is no spur.
bool Work::isSpur(const CentreLine *line, const LineJunction *junction) const {
  const Side side = line->startJunction == junction ? Start : End;
  if (line->startJunction == line->endJunction) return false;
  // The short line's chord: its end directions bend towards the others.
  const TPointD chord = endPoint(*line, side).point() - endPoint(*line, side == Start ? End : Start).point();
  if (norm(chord) > 0) {
    const std::vector<Side> sides = entrySides(*junction);
    for (std::size_t k = 0; k < junction->lines.size(); ++k)
      if (junction->lines[k] != line &&
          continuation((1 / norm(chord)) * chord, outgoing(*junction->lines[k], sides[k])) > 0.8)
        return false;
  }
  if (endPoint(*line, side).thick > 3 || line->points.size() > 20) return false;
  const CentreLine *cur = line;
  const LineJunction *from = junction;
  for (int step = 0; step < 3; ++step) {
    if (cur->startJunction == cur->endJunction) return false;
    const LineJunction *far = cur->startJunction == from ? cur->endJunction : cur->startJunction;
    // A line end is cut with a junction of that line alone.
    if (!far || far->lines.size() == 1) return true;
    if (far->lines.size() != 2 || far == junction) return false;
    const CentreLine *next = far->lines[0] == cur ? far->lines[1] : far->lines[0];
    if (next == cur) return false;
    cur = next;
    from = far;
  }
  return false;
}

// The junction goes where the lines' axes meet, and the line ends that bend
// off their axes there are cut back; false when no axes cross and the
// junction stays.
bool Work::placeJunction(LineJunction &j) {
  const std::vector<Side> sides = entrySides(j);
  std::vector<Axis> axes;
  std::vector<int> entries;
  double thick = 0;
  // Lines whose axes cross: at least two, not two that continue each
  // other (a line whose width jumps, a curve: their axes barely cross).
  auto crossing = [&] {
    return axes.size() > 2 || (axes.size() == 2 && continuation(axes[0].dir, axes[1].dir) <= 0.8);
  };
  for (bool through : {false, true}) {
    axes.clear();
    entries.clear();
    for (std::size_t i = 0; i < j.lines.size(); ++i) {
      // Short lines (a rounded end's hook, a line's end just past a
      // crossing) give no axis; the long ones place the junction. Next,
      // lines cut short by walks stopping along them run on through
      // junctions of two lines.
      Axis axis;
      const std::vector<TPointD> points = pointsFromEnd(*j.lines[i], sides[i], 26, through);
      if (points.size() < 12 || !fitAxis(points, axis, through ? 4 : 2)) continue;
      axes.push_back(axis);
      entries.push_back(int(i));
      thick = std::max(thick, endPoint(*j.lines[i], sides[i]).thick);
    }
    if (crossing()) {
      // Axes run on through other junctions move it only a little, and
      // keep it in the ink.
      const TPointD at = meetingPoint(axes, j.position.point(), through ? thick + 1.5 : 4 * thick + 4);
      if (through && !ink(int(std::lround(at.x)), int(std::lround(at.y)))) return false;
      j.position.x = at.x;
      j.position.y = at.y;
      break;
    }
    // A straight line through gives the junction its place along it.
    if (through || axes.size() == 2) return false;
  }
  for (std::size_t k = 0; k < axes.size(); ++k) trimToAxis(*j.lines[entries[k]], sides[entries[k]], axes[k]);
  return true;
}

void Work::resolveJunction(LineJunction &j) {
  j.position.thick = std::max(j.position.thick, 0.4);
  if (j.lines.size() == 3) {
    bool spur = false;
    for (CentreLine *l : std::vector<CentreLine *>(j.lines)) {
      if (!isSpur(l, &j)) continue;
      // The junction goes where the other two lines' axes meet, or else
      // to the spur's far end, and joins nothing.
      const TThickPoint tip = l->startJunction == &j ? l->points.back() : l->points.front();
      dropLine(*l);
      if (!placeJunction(j)) {
        j.position.x = tip.x;
        j.position.y = tip.y;
      }
      j.marked = true;
      spur = true;
      break;
    }
    if (!spur) placeJunction(j);
  } else if (j.lines.size() >= 2 && j.lines.size() <= MaxJoinEntries) {
    placeJunction(j);
  }
  // Every line end runs on to the junction.
  const std::vector<Side> sides = entrySides(j);
  for (std::size_t i = 0; i < j.lines.size(); ++i) {
    CentreLine &l = *j.lines[i];
    if (l.points.empty()) continue;
    const TThickPoint e = endPoint(l, sides[i]) - j.position;
    const double q = e.x * e.x + e.y * e.y;
    if (q <= 0.2) continue;
    // About a point a pixel: the making of strokes keeps one point in
    // four, and a long sparse run would let a joined stroke cut the corner.
    std::vector<TThickPoint> added;
    if (q > 2) {
      const int steps = std::max(3, int(std::ceil(std::sqrt(q))));
      for (int k = steps - 1; k > 0; --k) added.push_back(j.position + (double(k) / steps) * e);
    }
    added.push_back(j.position);
    if (sides[i] == Start)
      l.points.insert(l.points.begin(), added.rbegin(), added.rend());
    else
      l.points.insert(l.points.end(), added.begin(), added.end());
  }
}

void Work::joinThroughJunctions(CentreLine &line) {
  for (Side side : {Start, End}) {
    // Every join empties another line: the joining is bounded.
    for (std::size_t guard = 0; guard <= m_lines.size(); ++guard) {
      LineJunction *j = side == Start ? line.startJunction : line.endJunction;
      if (!j || j->marked || j->lines.size() > MaxJoinEntries) break;
      removeEntries(j, &line);
      const TPointD u = outgoing(line, side);
      CentreLine *candidate = nullptr;
      double best = 0.8;
      for (CentreLine *other : j->lines) {
        if (other->points.empty()) continue;
        const TPointD &v = other->startJunction == j ? other->startDir : other->endDir;
        const double score = continuation(u, v);
        if (score > best || other->points.size() < 3) {
          candidate = other;
          best = score;
        }
      }
      if (!candidate || candidate->startJunction == candidate->endJunction) break;
      const bool candidateStarts = candidate->startJunction == j;
      std::vector<TThickPoint> moved = std::move(candidate->points);
      if ((side == Start) == candidateStarts) std::reverse(moved.begin(), moved.end());
      if (side == End)
        line.points.insert(line.points.end(), moved.begin(), moved.end());
      else
        line.points.insert(line.points.begin(), moved.begin(), moved.end());
      removeEntries(j, candidate);
      LineJunction *far = candidateStarts ? candidate->endJunction : candidate->startJunction;
      const TPointD farDir = candidateStarts ? candidate->endDir : candidate->startDir;
      if (far && far->lines.size() <= MaxJoinEntries)
        std::replace(far->lines.begin(), far->lines.end(), candidate, &line);
      (side == Start ? line.startJunction : line.endJunction) = far;
      (side == Start ? line.startDir : line.endDir) = farDir;
      candidate->points.clear();
      candidate->startJunction = candidate->endJunction = nullptr;
      if (!far) break;
    }
  }
  // Crowded junctions join nothing: their entries no longer matter.
  for (LineJunction *j : {line.startJunction, line.endJunction})
    if (j && j->lines.size() <= MaxJoinEntries) removeEntries(j, &line);
  line.startJunction = line.endJunction = nullptr;
}

}  // namespace Vectorizer
