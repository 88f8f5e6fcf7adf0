#include "tstrokeutil.h"

#include <algorithm>
#include <cmath>
#include <memory>

void splitStroke(const TStroke &stroke, const std::vector<double> &wsIn, std::vector<TStroke *> &pieces) {
  std::vector<double> ws;
  for (double w : wsIn) ws.push_back(std::clamp(w, 0.0, 1.0));
  std::sort(ws.begin(), ws.end());
  double prev = 0;
  for (double w : ws) {
    pieces.push_back(stroke.extract(prev, w));
    prev = w;
  }
  pieces.push_back(stroke.extract(prev, 1));
}

void detectCorners(const TStroke *stroke, double angleDegrees, std::vector<int> &corners) {
  if (!stroke) return;
  int n = stroke->getChunkCount();
  double limit = std::cos(angleDegrees * M_PI / 180);
  for (int k = 1; k < n; ++k) {
    // Tangents at the joint, skipping chunks reduced to a point.
    TPointD in, out;
    for (int i = k - 1; i >= 0 && norm2(in) == 0; --i) in = stroke->getChunk(i).getTangent(1);
    for (int i = k; i < n && norm2(out) == 0; ++i) out = stroke->getChunk(i).getTangent(0);
    if (norm2(in) == 0 || norm2(out) == 0) continue;
    if (dot(normalize(in), normalize(out)) < limit) corners.push_back(k);
  }
}

namespace {
// Real roots of a t^2 + b t + c in [lo, hi] (lo, hi slightly widened by
// the caller), ascending.
void quadraticRoots(double a, double b, double c, std::vector<double> &roots) {
  double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  if (scale == 0) return;
  if (std::fabs(a) < 1e-14 * scale) {
    if (std::fabs(b) > 1e-14 * scale) roots.push_back(-c / b);
    return;
  }
  double disc = b * b - 4 * a * c;
  if (disc < -1e-14 * b * b) return;
  disc = std::max(disc, 0.0);
  double s = std::sqrt(disc);
  double q = -0.5 * (b + (b >= 0 ? s : -s));
  double r1 = q / a, r2 = q != 0 ? c / q : r1;
  if (r1 > r2) std::swap(r1, r2);
  roots.push_back(r1);
  roots.push_back(r2);
}
}  // namespace

int intersect(const TStroke *stroke, const TPointD &centre, double radius, std::vector<double> &ws) {
  if (!stroke || radius < 0) return 0;
  const double r2 = radius * radius;
  std::vector<double> result;
  for (int c = 0; c < stroke->getChunkCount(); ++c) {
    TThickQuadratic q = stroke->getChunk(c);
    TRectD box = q.getBBox();
    // Skip chunks wholly inside or wholly outside the circle.
    double dx = std::max({box.x0 - centre.x, 0.0, centre.x - box.x1});
    double dy = std::max({box.y0 - centre.y, 0.0, centre.y - box.y1});
    if (dx * dx + dy * dy > r2 * (1 + 1e-12) + 1e-18) continue;
    double fx = std::max(std::fabs(box.x0 - centre.x), std::fabs(box.x1 - centre.x));
    double fy = std::max(std::fabs(box.y0 - centre.y), std::fabs(box.y1 - centre.y));
    if (fx * fx + fy * fy < r2 * (1 - 1e-12)) continue;
    auto f = [&](double t) { return tdistance2(q.getPoint(t), centre) - r2; };
    // f is a quartic: at most 4 roots; sample finely enough to separate them
    // and find tangencies at the local extremes of f.
    const int N = 64;
    double scale = std::max(r2, 1e-12);
    const double zero = 1e-12 * scale;
    std::vector<double> fs(N + 1);
    for (int i = 0; i <= N; ++i) fs[i] = f(double(i) / N);
    std::vector<double> chunkRoots;
    for (int i = 0; i <= N; ++i) {
      double t = double(i) / N;
      if (std::fabs(fs[i]) <= zero) {
        // A sample on the circle: a crossing when the neighbours differ in
        // sign, else a tangency (twice). Chunk ends count once.
        bool tangent = i > 0 && i < N && (fs[i - 1] < 0) == (fs[i + 1] < 0);
        chunkRoots.push_back(t);
        if (tangent) chunkRoots.push_back(t);
        continue;
      }
      if (i > 0 && std::fabs(fs[i - 1]) > zero && (fs[i - 1] < 0) != (fs[i] < 0)) {
        double lo = double(i - 1) / N, hi = t, flo = fs[i - 1];
        for (int it = 0; it < 80; ++it) {
          double mid = 0.5 * (lo + hi), fm = f(mid);
          if ((fm < 0) == (flo < 0)) lo = mid, flo = fm; else hi = mid;
        }
        chunkRoots.push_back(0.5 * (lo + hi));
      }
    }
    // Tangencies between samples: a local extreme of f touching zero.
    for (int i = 1; i < N; ++i) {
      double fa = fs[i - 1], fb = fs[i], fc = fs[i + 1];
      if (std::fabs(fb) <= zero) continue;
      bool minimum = fb <= fa && fb <= fc, maximum = fb >= fa && fb >= fc;
      if (!minimum && !maximum) continue;
      if ((fa < 0) != (fc < 0)) continue;
      double lo = double(i - 1) / N, hi = double(i + 1) / N;
      for (int it = 0; it < 100; ++it) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (std::fabs(f(m1)) < std::fabs(f(m2))) hi = m2; else lo = m1;
      }
      double t = 0.5 * (lo + hi);
      if (std::fabs(f(t)) <= 1e-9 * scale) {
        bool known = false;
        for (double r : chunkRoots) known |= std::fabs(r - t) < 1e-6;
        if (!known) { chunkRoots.push_back(t); chunkRoots.push_back(t); }
      }
    }
    std::sort(chunkRoots.begin(), chunkRoots.end());
    for (double t : chunkRoots) {
      double w = stroke->getW(c, t);
      // A chunk end shared with the next chunk counts once.
      if (!result.empty() && t == 0 && c > 0 && std::fabs(result.back() - w) < 1e-12) continue;
      result.push_back(w);

    }
  }
  std::sort(result.begin(), result.end());
  ws.insert(ws.end(), result.begin(), result.end());
  return int(result.size());
}

int intersect(const TStroke *stroke, const TSegment &segment,
              std::vector<std::pair<double, double>> &intersections) {
  if (!stroke) return 0;
  if (segment.start == TConsts::napd || norm2(segment.vector) == 0) return 0;
  TPointD s = segment.start, d = segment.vector;
  double dd = norm2(d);
  std::vector<std::pair<double, double>> result;
  for (int c = 0; c < stroke->getChunkCount(); ++c) {
    TThickQuadratic q = stroke->getChunk(c);
    // cross(d, P(t) - s) = 0 with P(t) = A t^2 + B t + C
    TPointD P0 = q.p0, P1 = q.p1, P2 = q.p2;
    TPointD A = P0 - 2.0 * P1 + P2, B = 2.0 * (P1 - P0), C = P0 - s;
    std::vector<double> roots;
    quadraticRoots(cross(d, A), cross(d, B), cross(d, C), roots);
    if (roots.empty() && cross(d, A) == 0 && cross(d, B) == 0 && cross(d, C) == 0) {
      // The chunk lies on the segment's line: report where its ends enter.
      roots = {0, 1};
    }
    for (double t : roots) {
      if (t < -1e-12 || t > 1 + 1e-12) continue;
      t = std::clamp(t, 0.0, 1.0);
      double u = dot(q.getPoint(t) - s, d) / dd;
      if (u < -1e-12 || u > 1 + 1e-12) continue;
      double w = stroke->getW(c, t);
      if (!result.empty() && std::fabs(result.back().first - w) < 1e-12) continue;
      result.push_back({w, std::clamp(u, 0.0, 1.0)});
    }
  }
  std::sort(result.begin(), result.end());
  intersections.insert(intersections.end(), result.begin(), result.end());
  return int(result.size());
}

double computeStep(const TThickQuadratic &chunk, double pixelSize) {
  double len = chunk.getLength();
  if (len <= 0 || pixelSize <= 0) return 1;
  return std::clamp(pixelSize / len, 1e-4, 1.0);
}
