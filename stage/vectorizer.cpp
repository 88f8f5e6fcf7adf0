// The entry of the raster to vector conversion, the grey record and the
// making of the strokes.
#include "vectorizer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "texception.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "vectorizerwork.h"

namespace Vectorizer {

// ------------------------------------------------------------------ heads

NodeHeads::NodeHeads() : m_keys(1024, 0), m_values(1024, None) {}

std::size_t NodeHeads::slot(std::int64_t pixel) const {
  const std::size_t mask = m_keys.size() - 1;
  std::size_t i = std::size_t(std::uint64_t(pixel) * 0x9E3779B97F4A7C15ull >> 20) & mask;
  while (m_keys[i] != 0 && m_keys[i] != pixel + 1) i = (i + 1) & mask;
  return i;
}

int NodeHeads::get(std::int64_t pixel) const {
  const std::size_t i = slot(pixel);
  return m_keys[i] ? m_values[i] : None;
}

void NodeHeads::set(std::int64_t pixel, int node) {
  std::size_t i = slot(pixel);
  if (m_keys[i] == 0) {
    if (2 * (m_count + 1) > m_keys.size()) {
      grow();
      i = slot(pixel);
    }
    m_keys[i] = pixel + 1;
    ++m_count;
  }
  m_values[i] = node;
}

void NodeHeads::grow() {
  std::vector<std::int64_t> keys(2 * m_keys.size(), 0);
  std::vector<int> values(2 * m_keys.size(), None);
  keys.swap(m_keys);
  values.swap(m_values);
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i]) {
      const std::size_t j = slot(keys[i] - 1);
      m_keys[j] = keys[i];
      m_values[j] = values[i];
    }
}

// ------------------------------------------------------------------ pixels

void Work::FreeBuffer::operator()(DataPixel *p) const { std::free(p); }

Work::Work(const TRaster32P &source) : m_lx(source->getLx()), m_ly(source->getLy()) {
  // Every pixel is written below: the buffer is not cleared first. A page
  // sized record takes large pages where the system gives them: its first
  // touch then faults a few times instead of once every 4 KB.
  const std::size_t bytes = std::size_t(m_lx) * std::size_t(m_ly) * sizeof(DataPixel);
  constexpr std::size_t Large = std::size_t(2) << 20;
  void *memory = nullptr;
  if (bytes >= 2 * Large) {
    const std::size_t rounded = (bytes + Large - 1) / Large * Large;
    memory = std::aligned_alloc(Large, rounded);
    if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
  } else {
    memory = std::malloc(std::max<std::size_t>(bytes, 1));
  }
  if (!memory) throw std::bad_alloc();
  m_buffer.reset(static_cast<DataPixel *>(memory));
  m_data = m_buffer.get();
  m_pixels = TRasterPT<DataPixel>(m_lx, m_ly, m_lx, m_data);
  // Ink within five pixels of the edge is ignored: those pixels are paper.
  const DataPixel paper;
  const int x0 = 5, x1 = m_lx - 6, y0 = 5, y1 = m_ly - 6;
  for (int y = 0; y < m_ly; ++y) {
    DataPixel *out = m_pixels->pixels(y);
    if (y < y0 || y > y1 || x0 > x1) {
      std::fill_n(out, m_lx, paper);
      continue;
    }
    std::fill_n(out, x0, paper);
    std::fill_n(out + x1 + 1, m_lx - x1 - 1, paper);
    const TPixelRGBM32 *pix = source->pixels(y);
    for (int x = x0; x <= x1; ++x) {
      // Premultiplied pixels as they show over white paper.
      const TPixelRGBM32 &p = pix[x];
      const int cover = 255 - p.m;
      const int r = std::min(255, p.r + cover), g = std::min(255, p.g + cover), b = std::min(255, p.b + cover);
      const int value = (r + 2 * g + b) >> 2;
      out[x] = DataPixel{std::uint8_t(value), value < InkThreshold};
    }
  }
}

void Work::dropDither() {
  if (m_lx < 3 || m_ly < 3) return;
  // Ink pixels touching ink only at three or four corners, as in a
  // checkerboard of single pixels; flagged from the unchanged rows above
  // and below.
  std::vector<std::uint8_t> flags(3 * std::size_t(m_lx), 0);
  std::uint8_t *prev = flags.data(), *cur = prev + m_lx, *next = cur + m_lx;
  auto flag = [&](int y, std::uint8_t *out) {
    std::fill_n(out, m_lx, 0);
    if (y < 1 || y > m_ly - 2) return;
    const DataPixel *up = m_pixels->pixels(y - 1), *mid = m_pixels->pixels(y), *down = m_pixels->pixels(y + 1);
    for (int x = 1; x < m_lx - 1; ++x) {
      if (!mid[x].ink || mid[x - 1].ink || mid[x + 1].ink || up[x].ink || down[x].ink) continue;
      out[x] = up[x - 1].ink + up[x + 1].ink + down[x - 1].ink + down[x + 1].ink >= 3;
    }
  };
  flag(1, cur);
  for (int y = 1; y <= m_ly - 2; ++y) {
    flag(y + 1, next);
    DataPixel *row = m_pixels->pixels(y);
    // A flagged pixel among flagged corner neighbours is dither, not the
    // crossing of two thin diagonal lines: it reads as paper.
    for (int x = 1; x < m_lx - 1; ++x)
      if (cur[x] && prev[x - 1] + prev[x + 1] + next[x - 1] + next[x + 1] >= 2) row[x] = DataPixel();
    std::uint8_t *old = prev;
    prev = cur, cur = next, next = old;
  }
}

// ---------------------------------------------------------- stroke steps

void setLineEnds(CentreLine &line) {
  std::vector<TThickPoint> &p = line.points;
  const int n = int(p.size());
  auto normalize = [](TPointD v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0 ? TPointD(v.x / l, v.y / l) : TPointD();
  };
  auto diff = [](const TThickPoint &a, const TThickPoint &b) { return TPointD(a.x - b.x, a.y - b.y); };
  if (n < 2) return;
  double startThick = 0, endThick = 0;
  if (n <= 4) {
    line.startDir = diff(p[0], p[1]);
    line.endDir = diff(p[n - 1], p[n - 2]);
  } else if (n <= 9) {
    line.startDir = diff(p[0], p[2]);
    line.endDir = diff(p[n - 1], p[n - 3]);
    startThick = 0.5 * (p[1].thick + p[2].thick);
    endThick = 0.5 * (p[n - 2].thick + p[n - 3].thick);
  } else {
    TThickPoint a, b;
    for (int i = 3; i <= 6; ++i) a += p[i], b += p[n - 1 - i];
    line.startDir = diff(p[0], 0.25 * a);
    line.endDir = diff(p[n - 1], 0.25 * b);
    for (int i = 0; i <= 3; ++i) startThick += p[i].thick, endThick += p[n - 1 - i].thick;
    startThick *= 0.25;
    endThick *= 0.25;
  }
  line.startDir = normalize(line.startDir);
  line.endDir = normalize(line.endDir);
  if (startThick != 0)
    for (int i = 0; i < 3; ++i) p[i].thick = startThick;
  if (endThick != 0)
    for (int i = 0; i < 3; ++i) p[n - 1 - i].thick = endThick;
}

std::vector<TThickPoint> thinPoints(const std::vector<TThickPoint> &points) {
  // Removing three points after every kept one while more than four
  // follow keeps positions 0, 4, 8, ... and the tail of the last removal.
  const int n = int(points.size());
  std::vector<TThickPoint> out;
  out.reserve(n / 4 + 4);
  if (n > 0) out.push_back(points[0]);
  int source = 1, count = n;
  for (int position = 1; position < count - 4; ++position) {
    source += 3;
    count -= 3;
    out.push_back(points[source++]);
  }
  for (; source < n; ++source) out.push_back(points[source]);
  return out;
}

std::vector<TThickPoint> resamplePoints(const std::vector<TThickPoint> &points) {
  std::vector<TThickPoint> out;
  if (points.empty()) return out;
  out.reserve(points.size() + 1);
  out.push_back(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) out.push_back(0.5 * (points[i - 1] + points[i]));
  out.push_back(points.back());
  return out;
}

void smoothThickness(std::vector<TThickPoint> &points) {
  const int n = int(points.size());
  if (n <= 5) return;
  std::vector<double> before(n);
  for (int i = 0; i < n; ++i) before[i] = points[i].thick;
  for (int k = 2; k <= n - 3; ++k)
    points[k].thick = 0.2 * (before[k - 2] + before[k - 1] + before[k] + before[k + 1] + before[k + 2]);
  points[0].thick = points[1].thick = points[2].thick;
  points[n - 1].thick = points[n - 2].thick = points[n - 3].thick;
}

void smoothPositions(std::vector<TThickPoint> &points) {
  const int n = int(points.size());
  if (n <= 5) return;
  const std::vector<TThickPoint> before = points;
  for (int k = 2; k <= n - 3; ++k) {
    const TThickPoint mean =
        0.2 * (before[k - 2] + before[k - 1] + before[k] + before[k + 1] + before[k + 2]);
    points[k].x = mean.x;
    points[k].y = mean.y;
  }
}

std::vector<std::vector<TThickPoint>> splitAtCorners(const std::vector<TThickPoint> &points) {
  // Runs of this many points on both sides of a corner, straight within
  // Straight of their axes, turning by more than 60 degrees; the corner
  // moves at most MaxCut.
  constexpr int Run = 10, Gap = 3;
  constexpr double Straight = 0.75, MaxCos = 0.5, MaxCut = 3;
  std::vector<std::vector<TThickPoint>> pieces;
  auto fit = [&](int from, int to, TPointD &at, TPointD &dir) {
    TPointD mean;
    for (int i = from; i < to; ++i) mean = mean + points[i].point();
    mean = (1.0 / (to - from)) * mean;
    double sxx = 0, sxy = 0, syy = 0;
    for (int i = from; i < to; ++i) {
      const TPointD d = points[i].point() - mean;
      sxx += d.x * d.x, sxy += d.x * d.y, syy += d.y * d.y;
    }
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    at = mean;
    dir = TPointD(std::cos(angle), std::sin(angle));
    const TPointD n = rotate90(dir);
    for (int i = from; i < to; ++i)
      if (std::abs(dot(n, points[i].point() - mean)) > Straight) return false;
    return true;
  };
  auto unit = [](const TPointD &v) {
    const double l = norm(v);
    return l > 0 ? (1 / l) * v : TPointD();
  };
  const int n = int(points.size());
  int start = 0;
  TThickPoint carried;
  bool carry = false;
  for (int i = Run; i < n - Run; ++i) {
    const double turn = dot(unit(points[i].point() - points[i - Run].point()),
                            unit(points[i + Run].point() - points[i].point()));
    if (turn >= MaxCos) continue;
    // The sharpest point of the bend.
    int corner = i;
    double sharpest = turn;
    for (int k = i + 1; k < n - Run; ++k) {
      const double t = dot(unit(points[k].point() - points[k - Run].point()),
                           unit(points[k + Run].point() - points[k].point()));
      if (t >= MaxCos) break;
      if (t < sharpest) sharpest = t, corner = k;
    }
    const int before = corner - Gap, after = corner + Gap + 1;
    TPointD a, u, b, v;
    // Both sides run on for half as far again: a stub's end is no corner.
    const int runOn = Run + Run / 2;
    if (before - runOn < start || after + runOn > n || !fit(before - Run, before, a, u) ||
        !fit(after, after + Run, b, v)) {
      i = corner;
      continue;
    }
    // Where the two axes cross.
    const double det = u.x * v.y - u.y * v.x;
    if (std::abs(det) < 1e-6) {
      i = corner;
      continue;
    }
    const TPointD d = b - a;
    const TPointD at = a + ((d.x * v.y - d.y * v.x) / det) * u;
    if (tdistance(at, points[corner].point()) > MaxCut) {
      i = corner;
      continue;
    }
    const TThickPoint tip(at, points[corner].thick);
    std::vector<TThickPoint> piece;
    if (carry) piece.push_back(carried);
    piece.insert(piece.end(), points.begin() + start, points.begin() + before);
    piece.push_back(tip);
    pieces.push_back(std::move(piece));
    carried = tip;
    carry = true;
    start = after;
    i = after + Run - 1;
  }
  std::vector<TThickPoint> last;
  if (carry) last.push_back(carried);
  last.insert(last.end(), points.begin() + start, points.end());
  pieces.push_back(std::move(last));
  return pieces;
}

void weldEnds(const std::vector<TStroke *> &strokes) {
  struct End {
    TStroke *stroke;
    int index;
    TPointD at;
  };
  std::vector<End> ends;
  for (TStroke *s : strokes) {
    const int n = s->getControlPointCount();
    if (n == 0) continue;
    ends.push_back({s, 0, s->getControlPoint(0).point()});
    if (n > 1) ends.push_back({s, n - 1, s->getControlPoint(n - 1).point()});
  }
  if (ends.size() < 2) return;
  // Candidates from a grid of the first positions: cells of 0.05, wider
  // than the few hundredths an end moves.
  constexpr double Cell = 0.05;
  using Key = std::pair<long long, long long>;
  auto keyOf = [&](const TPointD &p) {
    return Key((long long)std::floor(p.x / Cell), (long long)std::floor(p.y / Cell));
  };
  std::vector<std::pair<Key, int>> grid;
  grid.reserve(ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i) grid.push_back({keyOf(ends[i].at), int(i)});
  std::sort(grid.begin(), grid.end());
  // An end already moved to its group's mean gathers nothing new: where
  // many ends meet (dither), each group is welded once.
  std::vector<char> welded(ends.size(), 0);
  std::vector<int> group;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (welded[i]) continue;
    group.assign(1, int(i));
    const TPointD c = ends[i].at;
    const Key k = keyOf(c);
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy) {
        const Key cell(k.first + dx, k.second + dy);
        auto it = std::lower_bound(grid.begin(), grid.end(), std::make_pair(cell, 0));
        for (; it != grid.end() && it->first == cell; ++it) {
          const int j = it->second;
          if (j <= int(i)) continue;
          const double ex = ends[j].at.x - c.x, ey = ends[j].at.y - c.y;
          if (ex * ex + ey * ey < 0.01 * 0.01) group.push_back(j);
        }
      }
    if (group.size() < 2) continue;
    std::sort(group.begin(), group.end());
    TPointD mean;
    for (int j : group) mean = mean + ends[j].at;
    mean = mean * (1.0 / group.size());
    for (int j : group) {
      welded[j] = 1;
      ends[j].at = mean;
      TThickPoint p = ends[j].stroke->getControlPoint(ends[j].index);
      ends[j].stroke->setControlPoint(ends[j].index, TThickPoint(mean, p.thick));
    }
  }
}

}  // namespace Vectorizer

// ------------------------------------------------------------------ entry

using namespace Vectorizer;

namespace {

constexpr int StrokeStyle = 22;
constexpr double FitError = 0.4;

// A piece that spans less than its thickness, or less than two pixels, is
// a blob, not a line: the narrower rounded ends of a bar too wide to
// trace, or a pinhole inside a line, give such pieces.
bool isBlob(const std::vector<TThickPoint> &points) {
  double thick = 2, x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const TThickPoint &p : points) {
    thick = std::max(thick, p.thick);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return std::hypot(x1 - x0, y1 - y0) < thick;
}

TStroke *makeStroke(const std::vector<TThickPoint> &traced) {
  std::vector<TThickPoint> points = resamplePoints(thinPoints(traced));
  smoothThickness(points);
  smoothPositions(points);
  TStroke *stroke = TStroke::interpolate(points, FitError, true);
  stroke->setStyle(StrokeStyle);
  return stroke;
}

}  // namespace

TVectorImageP vectorize(const TImageP &image) {
  TRasterImageP rasterImage(image);
  TRaster32P source = rasterImage ? TRaster32P(rasterImage->getRaster()) : TRaster32P();
  if (!source) throw TException("vectorize: source is not a RGBM 32bit/pixel raster image");

  // The working record is sized by the raster, whose size may come from a
  // file: absurd sizes are refused before anything is allocated.
  const long long lx = source->getLx(), ly = source->getLy();
  if (lx > TRaster::maxSide || ly > TRaster::maxSide || lx * ly > TRaster::maxPixelCount)
    throw TException("vectorize: the image is too large to convert");

  TVectorImageP result = new TVectorImage();
  try {
    Work work(source);
    work.dropDither();
    work.linkContours();
    work.traceAll();
    work.settleJunctions();
    std::vector<TStroke *> strokes;
    for (CentreLine &line : work.lines()) {
      if (line.points.empty()) continue;
      work.joinThroughJunctions(line);
      if (line.points.size() < 2 || isBlob(line.points)) continue;
      for (const std::vector<TThickPoint> &piece : splitAtCorners(line.points)) {
        if (piece.size() < 2 || isBlob(piece)) continue;
        TStroke *stroke = makeStroke(piece);
        result->addStroke(stroke, true);
        strokes.push_back(stroke);
      }
    }
    weldEnds(strokes);
  } catch (const std::bad_alloc &) {
    throw TException("vectorize: the image is too large to convert");
  }
  return result;
}

void installVectorizer() {
  TSceneModel::setVectorizer(
      [](const TImageP &image) -> TImageP { return TImageP(vectorize(image).getPointer()); });
}
