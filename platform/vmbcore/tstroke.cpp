/*
 * Keeps a stroke as a flat array of control points and derives measures, nearest points, pieces
 * and simplified forms from it. Queries in w go through getChunkAndT to a chunk and its own t,
 * then ask that TThickQuadratic; length queries also use the cumulative table from lengths().
 * Changes to the points end in invalidate, directly or through normalize, which drops that table,
 * takes a new version and recomputes the least thickness. interpolate and reduceControlPoints both
 * hand points to fitPoints, whose Fitter splits a section until its pieces are close enough.
 */
#include "tstroke.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "tmemorysize.h"

namespace {
std::atomic<int> g_nextId{1};
// One counter serves all strokes, so two strokes do not share a version number until the counter
// wraps.
std::atomic<unsigned> g_nextVersion{1};

unsigned nextVersion() { return g_nextVersion.fetch_add(1, std::memory_order_relaxed); }

double clamp01(double w) { return w > 0 ? (w > 1 ? 1 : w) : 0; }  // NaN gives 0

// --- fitting ------------------------------------------------------------

struct Fitter {
  const std::vector<TThickPoint> &q;
  double error;
  std::vector<TThickPoint> out;  // control points, out.back() is the last end

  // Fits points q[a..b] (inclusive) with chunks appended to `out`, whose
  // last point must already be q[a].
  void fit(int a, int b, int depth = 0) {
    const TThickPoint &P0 = q[a], &P2 = q[b];
    if (b - a < 2) {
      out.push_back(0.5 * (P0 + P2));
      out.push_back(P2);
      return;
    }
    int n = b - a + 1;
    std::vector<double> t(n);
    t[0] = 0;
    // First guess of each point's parameter from the distance along the polyline: steps of 3 and 1
    // give t = 0, 0.75, 1 after the division by total.
    for (int i = 1; i < n; ++i) t[i] = t[i - 1] + tdistance(q[a + i].point(), q[a + i - 1].point());
    double total = t[n - 1];
    if (total <= 0) {
      for (int i = 0; i < n; ++i) t[i] = double(i) / (n - 1);
    } else {
      for (int i = 0; i < n; ++i) t[i] /= total;
    }
    TThickQuadratic chunk;
    double maxErr = 0;
    int worst = a + n / 2;
    // solve finds the best middle point for the current t, then getT gives each data point the
    // parameter of its nearest place on that chunk for the next pass. The last pass leaves t
    // alone, as no solve follows.
    for (int pass = 0; pass < 3; ++pass) {
      chunk = solve(a, b, t);
      maxErr = 0;
      for (int i = 1; i < n - 1; ++i) {
        double d2;
        double ti = chunk.getT(q[a + i].point(), &d2);
        if (pass < 2) t[i] = ti;
        if (d2 > maxErr) maxErr = d2, worst = a + i;
      }
      maxErr = std::sqrt(maxErr);
      if (maxErr <= error) break;
    }
    // The middle control point must stay near the data: far points come
    // from a fit that cannot hold (a turn of more than half a circle).
    double span = std::max(total, 1e-12);
    bool wild = tdistance(chunk.p1.point(), 0.5 * (P0.point() + P2.point())) > 2 * span;
    // The depth limit ends the recursion even where the tolerance is not reached.
    if ((maxErr <= error && !wild) || depth > 60) {
      out.push_back(chunk.p1);
      out.push_back(P2);
      return;
    }
    // The split must fall strictly between a and b, so that both halves are shorter. They share
    // the point at worst, which the second call expects to find last in out.
    if (worst <= a) worst = a + 1;
    if (worst >= b) worst = b - 1;
    fit(a, worst, depth + 1);
    fit(worst, b, depth + 1);
  }

  // Least squares for the middle control point with both ends fixed. A chunk is s*s*P0 + 2*s*t*P1
  // + t*t*P2, so r is what P1 has to account for with weight w, and the minimum is sum(w*r) /
  // sum(w*w).
  TThickQuadratic solve(int a, int b, const std::vector<double> &t) const {
    const TThickPoint &P0 = q[a], &P2 = q[b];
    TThickPoint num;
    double den = 0;
    for (int i = 1; i + 1 < int(t.size()); ++i) {
      double s = 1 - t[i], w = 2 * s * t[i];
      TThickPoint r = q[a + i] - (s * s) * P0 - (t[i] * t[i]) * P2;
      num += w * r;
      den += w * w;
    }
    TThickPoint P1 = den > 1e-18 ? (1.0 / den) * num : 0.5 * (P0 + P2);
    if (P1.thick < 0) P1.thick = 0;
    return TThickQuadratic(P0, P1, P2);
  }
};

// Indices of points where the polyline turns sharply (more than
// `angleDegrees`, measured over a neighbourhood of length `reach`).
std::vector<int> findPolylineCorners(const std::vector<TThickPoint> &q, double reach,
                                     double angleDegrees) {
  std::vector<int> corners;
  int n = int(q.size());
  if (n < 3) return corners;
  double limit = std::cos(angleDegrees * M_PI / 180);
  // Cosine of the turn at each point: 1 is straight on, and 70 degrees gives a limit of about
  // 0.342, so smaller means sharper.
  std::vector<double> turn(n, 1.0);
  for (int i = 1; i + 1 < n; ++i) {
    int a = i - 1, b = i + 1;
    while (a > 0 && tdistance(q[a].point(), q[i].point()) < reach) --a;
    while (b < n - 1 && tdistance(q[b].point(), q[i].point()) < reach) ++b;
    TPointD u = normalize(q[i].point() - q[a].point()), v = normalize(q[b].point() - q[i].point());
    if (norm2(u) == 0 || norm2(v) == 0) continue;
    turn[i] = dot(u, v);
  }
  for (int i = 1; i + 1 < n; ++i) {
    if (turn[i] >= limit) continue;
    // Takes the sharpest point of a turn; the uneven comparison picks the last of equal
    // neighbours, so 0.1, 0.1 yields one corner.
    if (turn[i] <= turn[i - 1] && turn[i] < turn[i + 1]) corners.push_back(i);
  }
  return corners;
}

// Fits the points within `error`: sections between corners are fitted
// within 0.7 error, then the joints between chunks that are no corners are
// moved (by at most 0.3 error) onto the line of their neighbours, so that
// the curve turns smoothly there.
std::vector<TThickPoint> fitPoints(const std::vector<TThickPoint> &pts, double error,
                                   const std::vector<int> &corners) {
  error = std::max(error, 1e-9);
  Fitter f{pts, 0.7 * error, {}};
  f.out.push_back(pts.front());
  // sharp[k] belongs to out[2 * k]; marked joints are left where they are.
  std::vector<char> sharp{1};  // per on-curve point of the result
  auto fitSection = [&](int a, int b) {
    size_t before = f.out.size();
    f.fit(a, b);
    for (size_t k = before; k + 1 < f.out.size(); k += 2) sharp.push_back(0);
    sharp.back() = 1;  // the section's end
  };
  int start = 0;
  for (int c : corners) {
    // Corners must ascend; repeats and the two end points would make an empty section.
    if (c <= start || c >= int(pts.size()) - 1) continue;
    fitSection(start, c);
    start = c;
  }
  fitSection(start, int(pts.size()) - 1);
  std::vector<TThickPoint> &out = f.out;
  for (size_t k = 1; k + 1 < sharp.size(); ++k) {
    if (sharp[k]) continue;
    const TThickPoint &A = out[2 * k - 1], &B = out[2 * k + 1];
    TThickPoint &P = out[2 * k];
    double la = tdistance(A.point(), P.point()), lb = tdistance(P.point(), B.point());
    if (la + lb <= 0) continue;
    // Dividing A-B in the ratio la : lb lines up the tangents of both chunks. Only joints move,
    // never A or B, so the order of the loop does not matter. A joint that would need more than
    // 0.3 error stays put.
    TPointD q = A.point() + (la / (la + lb)) * (B.point() - A.point());
    if (tdistance(q, P.point()) <= 0.3 * error) P = TThickPoint(q, P.thick);
  }
  return out;
}
}  // namespace

void TStroke::setId(int id) {
  m_id = id;
  m_version = nextVersion();  // regions name their edges by stroke id
}

int TStroke::newId() { return g_nextId.fetch_add(1, std::memory_order_relaxed); }

TStroke::TStroke() : m_points(3, TThickPoint()), m_id(newId()), m_version(nextVersion()) {}

TStroke::TStroke(const std::vector<TThickPoint> &controlPoints)
    : m_points(controlPoints), m_id(newId()), m_version(nextVersion()) {
  normalize();
}

TStroke::TStroke(const TStroke &other)
    : m_points(other.m_points), m_id(other.m_id), m_style(other.m_style),
      m_selfLoop(other.m_selfLoop), m_cachesEnabled(other.m_cachesEnabled),
      m_version(nextVersion()), m_minThickness(other.m_minThickness) {}

TStroke &TStroke::operator=(const TStroke &other) {
  if (this == &other) return *this;
  m_points = other.m_points;
  m_id = other.m_id;
  m_style = other.m_style;
  m_selfLoop = other.m_selfLoop;
  m_cachesEnabled = other.m_cachesEnabled;
  invalidate();
  return *this;
}

TStroke::~TStroke() = default;

// Restores the rule the index arithmetic relies on: an odd count of at least three. Four points
// become three; two become one, which is then repeated to three. invalidate comes last because it
// reads the final points.
void TStroke::normalize() {
  if (m_points.empty()) m_points.push_back(TThickPoint());
  if (m_points.size() % 2 == 0) m_points.pop_back();
  while (m_points.size() < 3) m_points.push_back(m_points.back());
  if (m_selfLoop) m_points.back() = m_points.front();
  invalidate();
}

std::size_t TStroke::getMemorySize() const {
  return TMemorySize::block(sizeof(*this)) + TMemorySize::of(m_points) + TMemorySize::of(m_lengths);
}

void TStroke::invalidate() {
  m_lengthsValid = false;
  m_lengths.clear();
  m_version = nextVersion();
  m_minThickness = HUGE_VAL;
  for (const TThickPoint &p : m_points)
    if (p.thick < m_minThickness) m_minThickness = p.thick;
}

void TStroke::setSelfLoop(bool on) {
  m_selfLoop = on;
  if (on && m_points.front() != m_points.back()) {
    TThickPoint mid = 0.5 * (m_points.front() + m_points.back());
    m_points.front() = m_points.back() = mid;
  }
  invalidate();
}

const TThickPoint &TStroke::getControlPoint(int i) const {
  return m_points[std::clamp(i, 0, int(m_points.size()) - 1)];
}

// An index out of range is ignored, while getControlPoint clamps it. In a self-loop either end
// writes both, keeping them equal.
void TStroke::setControlPoint(int i, const TThickPoint &p) {
  if (i < 0 || i >= int(m_points.size())) return;
  m_points[i] = p;
  if (m_selfLoop) {
    if (i == 0) m_points.back() = p;
    if (i == int(m_points.size()) - 1) m_points.front() = p;
  }
  invalidate();
}

// The range must not lie inside this stroke's own array, since vector::assign may not read from
// the vector it fills.
void TStroke::reshape(const TThickPoint *points, int count) {
  m_points.assign(points, points + std::max(count, 0));
  normalize();
}

void TStroke::changeDirection() {
  std::reverse(m_points.begin(), m_points.end());
  invalidate();
}

void TStroke::swap(TStroke &other) {
  std::swap(m_points, other.m_points);
  std::swap(m_selfLoop, other.m_selfLoop);
  invalidate();
  other.invalidate();
}

TThickQuadratic TStroke::getChunk(int i) const {
  i = std::clamp(i, 0, getChunkCount() - 1);
  return TThickQuadratic(m_points[2 * i], m_points[2 * i + 1], m_points[2 * i + 2]);
}

// With 4 chunks w = 0.6 gives x = 2.4, so chunk 2 and t = 0.4. An inner boundary belongs to the
// later chunk: w = 0.5 is chunk 2, t = 0. NaN counts as outside and becomes 0.
bool TStroke::getChunkAndT(double w, int &chunk, double &t) const {
  bool inside = w >= 0 && w <= 1;
  w = clamp01(w);
  int n = getChunkCount();
  double x = w * n;
  chunk = std::min(int(std::floor(x)), n - 1);
  t = std::clamp(x - chunk, 0.0, 1.0);
  return inside;
}

double TStroke::getParameterAtControlPoint(int i) const {
  int count = getControlPointCount();
  i = std::clamp(i, 0, count - 1);
  return double(i) / (count - 1);
}

// With 5 points, w = 0.5 gives floor(2) + 1 = 3. The loops correct rounding in the product by
// comparing with the very quotient getParameterAtControlPoint returns.
int TStroke::getControlPointIndexAfterParameter(double w) const {
  int count = getControlPointCount();
  if (w >= 1) return count;
  if (w < 0) return 1;
  // First i with i / (count - 1) > w.
  int i = int(std::floor(w * (count - 1))) + 1;
  while (i > 1 && getParameterAtControlPoint(i - 1) > w) --i;
  while (i < count && getParameterAtControlPoint(i) <= w) ++i;
  return std::max(i, 1);
}

// Entry i is the length before chunk i, so the last entry is the whole length. The contents last
// only until the next invalidate.
const std::vector<double> &TStroke::lengths() const {
  if (!m_lengthsValid || !m_cachesEnabled) {
    int n = getChunkCount();
    m_lengths.assign(n + 1, 0.0);
    for (int i = 0; i < n; ++i) m_lengths[i + 1] = m_lengths[i] + getChunk(i).getLength();
    m_lengthsValid = true;
  }
  return m_lengths;
}

double TStroke::getLength(double w0, double w1) const {
  w0 = clamp01(w0), w1 = clamp01(w1);
  if (w1 <= w0) return 0;
  const std::vector<double> &len = lengths();
  int c0, c1;
  double t0, t1;
  getChunkAndT(w0, c0, t0);
  getChunkAndT(w1, c1, t1);
  if (c0 == c1) return getChunk(c0).getLength(t0, t1);
  // Tail of the first chunk, whole chunks between, head of the last: with 4 chunks, 0.1 to 0.8
  // takes chunk 0 from t = 0.4, len[3] - len[1], and chunk 3 up to t = 0.2.
  double l = getChunk(c0).getLength(t0, 1) + (len[c1] - len[c0 + 1]) + getChunk(c1).getLength(0, t1);
  return l;
}

double TStroke::getLengthAtControlPoint(int i) const {
  return getLength(0, getParameterAtControlPoint(i));
}

double TStroke::getParameterAtLength(double length) const {
  const std::vector<double> &len = lengths();
  int n = getChunkCount();
  if (length <= 0) return 0;
  if (length >= len[n]) return 1;
  // Finds the last chunk starting at or before length. With len = 0, 10, 10, 30 and length 10 it
  // is chunk 2, which steps over the empty chunk 1.
  int c = int(std::upper_bound(len.begin(), len.end(), length) - len.begin()) - 1;
  c = std::clamp(c, 0, n - 1);
  double t = getChunk(c).getParameterAtLength(length - len[c]);
  return getW(c, t);
}

TPointD TStroke::getPoint(double w) const {
  int c;
  double t;
  getChunkAndT(w, c, t);
  return getChunk(c).getPoint(t);
}

TThickPoint TStroke::getThickPoint(double w) const {
  int c;
  double t;
  getChunkAndT(w, c, t);
  return getChunk(c).getThickPoint(t);
}

TPointD TStroke::getSpeed(double w) const {
  int c;
  double t;
  getChunkAndT(w, c, t);
  int n = getChunkCount();
  TPointD v = getChunk(c).getTangent(t);
  // t runs n times as fast as w, hence the factor.
  if (norm2(v) > 0) return n * v;
  // A chunk reduced to a point: take the nearest chunk that moves, forward
  // first unless we are at the end.
  for (int d = 1; d < n; ++d) {
    int f = c + d, b = c - d;
    // A later chunk is asked for its tangent at its start, an earlier one at its end: the sides
    // facing w.
    if (f < n && t < 1) {
      TPointD u = getChunk(f).getTangent(0);
      if (norm2(u) > 0) return n * u;
    }
    if (b >= 0) {
      TPointD u = getChunk(b).getTangent(1);
      if (norm2(u) > 0) return n * u;
    }
    if (f < n) {
      TPointD u = getChunk(f).getTangent(0);
      if (norm2(u) > 0) return n * u;
    }
  }
  return TPointD();
}

bool TStroke::getNearestW(const TPointD &p, double &w, double &distance2) const {
  int n = getChunkCount();
  double best = 1e300, bestW = 0;
  for (int i = 0; i < n; ++i) {
    TThickQuadratic q = getChunk(i);
    TRectD r = q.getBBox();
    double dx = std::max({r.x0 - p.x, 0.0, p.x - r.x1});
    double dy = std::max({r.y0 - p.y, 0.0, p.y - r.y1});
    // The distance to the box is never more than that to the curve inside it, so a box farther
    // than best cannot improve on it.
    if (dx * dx + dy * dy > best) continue;
    double d2;
    double t = q.getT(p, &d2);
    if (d2 < best) best = d2, bestW = getW(i, t);
  }
  w = bestW;
  distance2 = best;
  return true;
}

double TStroke::getW(const TPointD &p) const {
  double w, d2;
  getNearestW(p, w, d2);
  return w;
}

TRectD TStroke::getBBox(double w0, double w1) const {
  w0 = clamp01(w0), w1 = clamp01(w1);
  if (w1 < w0) std::swap(w0, w1);
  int c0, c1;
  double t0, t1;
  getChunkAndT(w0, c0, t0);
  getChunkAndT(w1, c1, t1);
  TRectD r;
  for (int i = c0; i <= c1; ++i) {
    TThickQuadratic q = getChunk(i), a, b;
    double from = i == c0 ? t0 : 0, to = i == c1 ? t1 : 1;
    // Cutting off the end first rescales what is left: from = 0.2 and to = 0.8 become 0.2 / 0.8 =
    // 0.25 of the shortened chunk.
    if (to < 1) { q.split(to, a, b); q = a; from = to > 0 ? from / to : 0; }
    if (from > 0) { q.split(from, a, b); q = b; }
    r += q.getThickBBox();
  }
  return r;
}

TRectD TStroke::getCenterlineBBox() const {
  TRectD r;
  for (int i = 0; i < getChunkCount(); ++i) r += getChunk(i).getBBox();
  return r;
}

void TStroke::transform(const TAffine &aff, bool doChangeThickness) {
  double k = doChangeThickness ? aff.getScale() : 1;
  for (TThickPoint &p : m_points) {
    TPointD q = aff * p.point();
    p = TThickPoint(q, p.thick * k);
  }
  invalidate();
}

// The result is a new object the caller must delete; it is open even when cut from a self-loop.
TStroke *TStroke::extract(double w0, double w1) const {
  w0 = clamp01(w0), w1 = clamp01(w1);
  if (w1 < w0) std::swap(w0, w1);
  int c0, c1;
  double t0, t1;
  getChunkAndT(w0, c0, t0);
  getChunkAndT(w1, c1, t1);
  // A start at the very end of a chunk begins on the next one.
  if (t0 >= 1 && c0 < c1) c0++, t0 = 0;
  // An end exactly on a boundary, such as w1 = 0.5 of 2 chunks, arrives as chunk 1, t = 0;
  // stepping back avoids a trailing chunk of no length.
  if (t1 <= 0 && c1 > c0) c1--, t1 = 1;
  std::vector<TThickPoint> pts;
  for (int i = c0; i <= c1; ++i) {
    TThickQuadratic q = getChunk(i), a, b;
    double from = i == c0 ? t0 : 0, to = i == c1 ? t1 : 1;
    if (to < 1) { q.split(to, a, b); q = a; from = to > 0 ? from / to : 0; }
    if (from > 0) { q.split(from, a, b); q = b; }
    if (pts.empty()) pts.push_back(q.p0);
    pts.push_back(q.p1);
    pts.push_back(q.p2);
  }
  TStroke *s = new TStroke(pts);
  s->m_style = m_style;
  return s;
}

void TStroke::split(double w, TStroke &first, TStroke &second) const {
  std::unique_ptr<TStroke> a(extract(0, w)), b(extract(w, 1));
  first = *a;
  second = *b;
  first.m_id = m_id;
  second.m_id = newId();
}

double TStroke::getArea() const {
  // Green's theorem on each chunk, closed by the segment back to the start.
  double area = 0;
  for (int i = 0; i < getChunkCount(); ++i) {
    TThickQuadratic q = getChunk(i);
    TPointD p0 = q.p0, p1 = q.p1, p2 = q.p2;
    // integral of (x dy - y dx)/2 over a quadratic Bezier
    area += (cross(p0, p1) + cross(p1, p2)) / 3.0 + cross(p0, p2) / 6.0;
  }
  // For one chunk (1,0), (1,1), (0,1) the sum is 2/3 + 1/6 = 0.833 and this segment adds -0.5,
  // leaving 0.333.
  area += 0.5 * cross(m_points.back().point(), m_points.front().point());
  return area;
}

// Refits each section between kept boundaries from samples of the old curve. The result is
// gathered aside because getChunk still reads m_points.
void TStroke::reduceControlPoints(double error, const std::vector<int> &cornersIn) {
  int n = getChunkCount();
  std::vector<int> corners(cornersIn.begin(), cornersIn.end());
  corners.push_back(0);
  corners.push_back(n);
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  corners.erase(std::remove_if(corners.begin(), corners.end(), [n](int c) { return c < 0 || c > n; }),
                corners.end());
  std::vector<TThickPoint> result{m_points.front()};
  const int samples = 8;
  for (size_t k = 0; k + 1 < corners.size(); ++k) {
    int a = corners[k], b = corners[k + 1];
    std::vector<TThickPoint> pts{m_points[2 * a]};
    for (int i = a; i < b; ++i) {
      TThickQuadratic q = getChunk(i);
      for (int s = 1; s <= samples; ++s) pts.push_back(q.getThickPoint(double(s) / samples));
    }
    std::vector<TThickPoint> fitted = fitPoints(pts, error, {});
    // A fit is used only when it has fewer chunks: 3 chunks give 25 samples, and a fit of 5
    // control points makes 2 chunks and wins. Otherwise the old points go in unchanged. The ends
    // are set back exactly, so that sections join without a gap.
    if ((fitted.size() - 1) / 2 < size_t(b - a)) {
      fitted.front() = m_points[2 * a];
      fitted.back() = m_points[2 * b];
      result.insert(result.end(), fitted.begin() + 1, fitted.end());
    } else {
      result.insert(result.end(), m_points.begin() + 2 * a + 1, m_points.begin() + 2 * b + 1);
    }
  }
  m_points.swap(result);
  normalize();
}

TStroke *TStroke::interpolate(const std::vector<TThickPoint> &input, double error, bool findCorners) {
  std::vector<TThickPoint> pts;
  pts.reserve(input.size());
  for (const TThickPoint &p : input) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.thick)) continue;
    // Merging repeats keeps the steps between neighbours non-zero for the corner search and the
    // fit; the greater thickness survives.
    if (!pts.empty() && pts.back().point() == p.point()) {
      pts.back().thick = std::max(pts.back().thick, p.thick);
      continue;
    }
    pts.push_back(p);
  }
  if (pts.empty()) return new TStroke();
  if (pts.size() == 1) return new TStroke({pts[0], pts[0], pts[0]});
  std::vector<int> corners;
  if (findCorners) corners = findPolylineCorners(pts, std::max(4 * error, 1e-9), 70);
  return new TStroke(fitPoints(pts, error, corners));
}
