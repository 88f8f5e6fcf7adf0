// Junctions: where traced lines meet. They are settled after all traces
// (placed, merged, spurs dropped, line ends extended to them) and lines
// that continue each other through one are joined.
#include <algorithm>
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

// A spur: a short thin line whose far end is free, or reaches a free end
// through junctions of one or two lines within three steps.
bool Work::isSpur(const CentreLine *line, const LineJunction *junction) const {
  const Side side = line->startJunction == junction ? Start : End;
  if (line->startJunction == line->endJunction) return false;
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

void Work::resolveJunction(LineJunction &j) {
  j.position.thick = std::max(j.position.thick, 0.4);
  if (j.lines.size() == 3) {
    bool spur = false;
    for (CentreLine *l : std::vector<CentreLine *>(j.lines)) {
      if (!isSpur(l, &j)) continue;
      // The junction moves to the spur's far end and joins nothing.
      const TThickPoint tip = l->startJunction == &j ? l->points.back() : l->points.front();
      dropLine(*l);
      j.position.x = tip.x;
      j.position.y = tip.y;
      j.marked = true;
      spur = true;
      break;
    }
    if (!spur) {
      const std::vector<Side> sides = entrySides(j);
      double best = 0.8;
      int first = None, second = None;
      for (std::size_t a = 0; a < j.lines.size(); ++a)
        for (std::size_t b = a + 1; b < j.lines.size(); ++b) {
          const double score =
              continuation(outgoing(*j.lines[a], sides[a]), outgoing(*j.lines[b], sides[b]));
          if (score > best || j.lines[a]->points.size() < 3) {
            best = score;
            first = int(a), second = int(b);
          }
        }
      if (first != None)
        j.position = 0.5 * (endPoint(*j.lines[first], sides[first]) +
                            endPoint(*j.lines[second], sides[second]));
    }
  }
  // Every line end runs on to the junction.
  const std::vector<Side> sides = entrySides(j);
  for (std::size_t i = 0; i < j.lines.size(); ++i) {
    CentreLine &l = *j.lines[i];
    if (l.points.empty()) continue;
    const TThickPoint e = endPoint(l, sides[i]) - j.position;
    const double q = e.x * e.x + e.y * e.y;
    if (q <= 0.2) continue;
    std::vector<TThickPoint> added;
    if (q > 2) added = {j.position + 0.7 * e, j.position + 0.4 * e};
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
