// Centre-line tracing: both edges of a line are walked at once and a thick
// point is put between them; the walk is cut where the width jumps or the
// edges meet, and the cut becomes a junction.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vectorizerwork.h"

namespace Vectorizer {

namespace {

// Lines wider than about 44 pixels are not traced.
constexpr double MaxWidth2 = 2000;

}  // namespace

void Work::traceAll() {
  // First from pairs that face each other, so that walks start inside
  // lines rather than on their rounded ends (where a walk leaves a hook of
  // points off the centre line), then from every node left.
  for (bool facing : {true, false})
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
      const ContourNode &n = m_nodes[i];
      if (n.linked() && !n.visited) traceFrom(n.x, n.y, facing);
    }
}

bool Work::facing(int s, int r) const {
  const int back = findOpposite(r);
  if (back == None) return false;
  const ContourNode &sn = m_nodes[s];
  return back == s || back == sn.next || back == sn.prev ||
         (sn.next != None && back == m_nodes[sn.next].next) ||
         (sn.prev != None && back == m_nodes[sn.prev].prev);
}

// The node on the other edge of the line across from `node`, found by
// scanning towards the darker side.
int Work::findOpposite(int node) const {
  const int x = m_nodes[node].x, y = m_nodes[node].y;
  auto v = [&](int dx, int dy) { return grey(x + dx, y + dy); };
  const int gx = (v(1, -1) + 2 * v(1, 0) + v(1, 1)) - (v(-1, -1) + 2 * v(-1, 0) + v(-1, 1));
  const int gy = (v(-1, 1) + 2 * v(0, 1) + v(1, 1)) - (v(-1, -1) + 2 * v(0, -1) + v(1, -1));
  const long long dx = -gx, dy = -gy;
  if (dx == 0 && dy == 0) return None;
  // A digital line: one pixel a step along the major axis.
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  const long long major = alongX ? std::llabs(dx) : std::llabs(dy);
  const int step = (alongX ? dx : dy) > 0 ? 1 : -1;
  const long long minor = alongX ? dy : dx;
  int fx = x, fy = y;
  for (long long i = 1;; ++i) {
    const long long off = i * minor / major;
    const long long cx = alongX ? x + i * step : x + off, cy = alongX ? y + off : y + i * step;
    if (cx < 0 || cy < 0 || cx >= m_lx || cy >= m_ly || !ink(int(cx), int(cy))) break;
    fx = int(cx), fy = int(cy);
  }
  if (firstNode(fx, fy) == None) {
    constexpr int AX[4] = {-1, 1, 0, 0}, AY[4] = {0, 0, 1, -1};
    bool found = false;
    for (int i = 0; i < 4 && !found; ++i)
      if (ink(fx + AX[i], fy + AY[i]) && firstNode(fx + AX[i], fy + AY[i]) != None) {
        fx += AX[i], fy += AY[i];
        found = true;
      }
    if (!found) return None;
  }
  int c = firstLinkedNode(fx, fy);
  if (c == None) return None;
  for (int i = 0; i < 5 && m_nodes[c].prev != None; ++i) c = m_nodes[c].prev;
  int best = None;
  double bestD = 0;
  for (int i = 0; i < 11 && c != None; ++i, c = m_nodes[c].next) {
    const double d = dist2(node, c);
    if (best == None || d < bestD) best = c, bestD = d;
  }
  return best;
}

// A pair found by scanning must be confirmed by the nodes two and three
// steps on; the pair's width grows to theirs.
bool Work::checkPair(int s, int r, double &width) const {
  const ContourNode &sn = m_nodes[s];
  if (sn.x == m_nodes[r].x && sn.y == m_nodes[r].y) return false;
  auto nextOf = [&](int n) { return n == None ? None : m_nodes[n].next; };
  auto prevOf = [&](int n) { return n == None ? None : m_nodes[n].prev; };
  if (r == sn.next || r == sn.prev || r == nextOf(sn.next) || r == prevOf(sn.prev)) return false;
  constexpr int Steps[2] = {2, 3}, Reach[2] = {4, 7};
  for (int t = 0; t < 2; ++t) {
    int n = s;
    for (int i = 0; i < Steps[t] && n != None; ++i) n = nextOf(n);
    if (n == None) continue;
    const int o = findOpposite(n);
    if (o == None) continue;
    width = std::max(width, dist2(n, o));
    int c = o;
    for (int i = 0; i < Reach[t] && c != None; ++i, c = nextOf(c))
      if (c == r) return true;
  }
  return false;
}

TThickPoint Work::between(int a, int b) const {
  const ContourNode &p = m_nodes[a], &q = m_nodes[b];
  const double thick = std::max(0.5 * std::sqrt(dist2(a, b)), 0.2);
  return TThickPoint(0.5 * (p.x + q.x), 0.5 * (p.y + q.y), thick);
}

LineJunction &Work::newJunction() {
  m_junctionStore.emplace_back();
  LineJunction &j = m_junctionStore.back();
  j.id = int(m_junctionStore.size()) - 1;
  j.slot = m_junctions.size();
  m_junctions.push_back(&j);
  return j;
}

void Work::traceFrom(int x, int y, bool onlyFacing) {
  const int s = firstLinkedNode(x, y);
  if (s == None) return;
  // Both edges of a line one pixel wide pass through the same pixel.
  int r = m_nodes[s].nextInPixel;
  const bool samePixel = r != None && m_nodes[r].linked();
  if (!samePixel) r = findOpposite(s);
  if (r == None || m_nodes[s].visited || m_nodes[r].visited) return;
  double width = dist2(s, r);
  if (width > MaxWidth2) return;
  width = std::max(width, 0.04);
  if (!samePixel && !checkPair(s, r, width)) return;
  if (onlyFacing && !samePixel && !facing(s, r)) return;
  double lower = 0, upper = width + 3;
  if (width > 36) lower = 0.5 * width, upper = 1.25 * width;
  // The width limit holds along the whole walk: a wide bar is not traced
  // in from its narrower rounded end.
  upper = std::min(upper, MaxWidth2);
  if (r == m_nodes[s].next || r == m_nodes[s].prev) return;

  m_nodes[s].visited = m_nodes[r].visited = true;
  // The first walk runs backwards along the line: its points come first,
  // in reverse.
  std::vector<TThickPoint> points, after;
  const int start = walk(s, r, points, width, lower, upper);
  const int end = walk(r, s, after, width, lower, upper);
  std::reverse(points.begin(), points.end());
  points.insert(points.end(), after.begin(), after.end());
  if (points.empty()) {
    m_nodes[s].visited = m_nodes[r].visited = false;
    return;
  }
  m_lines.emplace_back();
  CentreLine &line = m_lines.back();
  line.points = std::move(points);
  if (start != None) {
    line.startJunction = &m_junctionStore[start];
    line.startJunction->lines.push_back(&line);
  }
  if (end != None) {
    line.endJunction = &m_junctionStore[end];
    line.endJunction->lines.push_back(&line);
  }
  setLineEnds(line);
}

// Walks along both edges, A forwards and B backwards, appending the
// points between them; answers the junction that ends the walk, if any.
int Work::walk(int a, int b, std::vector<TThickPoint> &points, double width,
               double lower, double upper) {
  int pushed = 0;
  auto push = [&](const TThickPoint &p) {
    points.push_back(p);
    ++pushed;
  };
  // Every pass marks a node visited or leaves: the walk is bounded.
  for (;;) {
    const int f = m_nodes[a].next, g = m_nodes[b].prev;
    if (f == None || g == None) return None;
    const int jf = m_nodes[f].junction, jg = m_nodes[g].junction;
    if (jf != None || jg != None) {
      // Ran into an earlier junction: it ends this walk.
      m_nodes[f].visited = m_nodes[g].visited = true;
      const int j = jf != None ? jf : jg;
      LineJunction &junction = m_junctionStore[j];
      if (jg == None) {
        m_nodes[g].junction = j;
        junction.nodes.insert(junction.nodes.begin(), g);
      } else if (jf == None) {
        m_nodes[f].junction = j;
        junction.nodes.push_back(f);
      }
      push(between(a, b));
      push(between(f, g));
      return j;
    }
    if (dist2(g, a) < dist2(f, b)) {
      if (m_nodes[g].visited) return None;
      m_nodes[g].visited = true;
      b = g;
    } else {
      if (m_nodes[f].visited) return None;
      m_nodes[f].visited = true;
      a = f;
    }
    const double w = std::max(dist2(a, b), 0.25);
    const ContourNode &an = m_nodes[a];
    const bool touching = b == an.next || b == an.prev;
    if (lower <= w && w <= upper && !touching) {
      push(between(a, b));
      continue;
    }
    const bool near = touching || (an.next != None && b == m_nodes[an.next].next) ||
                      (an.prev != None && b == m_nodes[an.prev].prev);
    if (near) {
      // The edges met: a line end; its last points are unreliable.
      for (int i = 0; i < 2 && pushed > 0; ++i, --pushed) points.pop_back();
    }
    if (near || w < lower) {
      // A rounded line end: points within its radius of where the edges
      // closed hook off the centre line, to the side that turned first.
      const TThickPoint tip = between(a, b);
      const double radius = 0.5 * std::sqrt(width) + 0.5, radius2 = radius * radius;
      while (pushed > 0) {
        const double dx = points.back().x - tip.x, dy = points.back().y - tip.y;
        if (dx * dx + dy * dy >= radius2) break;
        points.pop_back();
        --pushed;
      }
    }
    LineJunction &junction = newJunction();
    junction.nodes = {b, a};
    m_nodes[a].junction = m_nodes[b].junction = junction.id;
    return junction.id;
  }
}

}  // namespace Vectorizer
