// Tracing 2000 x 2000 pages: the vectorizer's test corpus page, three pages
// drawn by bench/vectorize/makepages.py (clean line art, noisy with specks,
// hatched) with their true centre lines, and a one-pixel checkerboard.
// Reports the thread's CPU time per page, its ratio to potrace's CPU time
// on the same page (as PBM, in the same iteration) and the distances of the
// traced centre lines from the true ones: traced points from the true
// lines (stray strokes, junctions) and true lines from the traced ones
// (lines missed).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>
#include <string>
#include <vector>

#include "../tests/stage/vectorcorpus.h"
#include "benchsupport.h"
#include "trasterimage.h"
#include "tstroke.h"
#include "vectorizer.h"

namespace fs = std::filesystem;

namespace {

// The page is built on the first call and kept, as the benchmark library may call this function
// several times. Strokes, chunks and centre-line errors are taken after the loop, from the last
// result, so none of that work is timed.
void BM_VectorizeBigPage(benchmark::State &state) {
  static const vectorcorpus::Page page = vectorcorpus::bigPage();
  const TImageP image(new TRasterImage(TRasterP(page.raster)));
  TVectorImageP result;
  for (auto _ : state) {
    result = vectorize(image);
    benchmark::DoNotOptimize(result.getPointer());
  }
  int chunks = 0;
  for (int i = 0; i < result->getStrokeCount(); ++i) chunks += result->getStroke(i)->getChunkCount();
  state.counters["strokes"] = result->getStrokeCount();
  state.counters["chunks"] = chunks;
  benchsupport::reportGoal(state, vectorcorpus::maxCentreLineError(page, *result), 1.5, "maxErrorPx");
  state.counters["maxErrorOffJunctionsPx"] = vectorcorpus::maxCentreLineError(page, *result, true);
}
BENCHMARK(BM_VectorizeBigPage)->Unit(benchmark::kMillisecond);

// Counts the calling thread only: work handed to other threads or child processes is not in it.
// Only the difference between two readings means anything.
double threadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// Segments in a grid of square cells, for nearest-distance queries.
class SegmentGrid {
public:
  // The cell side must be above zero, since key() divides by it.
  explicit SegmentGrid(double cell = 8) : m_cell(cell) {}

  // Files the segment under every cell its bounding box overlaps, not just those it crosses: with
  // 8 px cells, (0, 0) to (20, 10) covers columns 0 to 2 and rows 0 to 1, so six cells. That costs
  // some extra tests but distance() cannot miss a segment.
  void add(const TPointD &a, const TPointD &b) {
    const int i = int(m_segments.size());
    m_segments.push_back({a, b});
    const int x0 = key(std::min(a.x, b.x)), x1 = key(std::max(a.x, b.x));
    const int y0 = key(std::min(a.y, b.y)), y1 = key(std::max(a.y, b.y));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) m_cells[cellOf(x, y)].push_back(i);
  }
  void addPolyline(const std::vector<TPointD> &p) {
    // A lone point becomes a segment of no length, so that it can still be found; an empty path
    // adds nothing.
    if (p.size() == 1) add(p[0], p[0]);
    for (std::size_t i = 1; i < p.size(); ++i) add(p[i - 1], p[i]);
  }
  // The distance to the nearest segment, at most `limit`.
  double distance(const TPointD &p, double limit) const {
    // Starting from the limit makes an empty grid, or one with nothing near, answer `limit`
    // itself.
    double best = limit;
    const int cx = key(p.x), cy = key(p.y);
    const int rings = int(std::ceil(limit / m_cell)) + 1;
    // Searches square rings of cells outward from the one holding p. A segment filed in several
    // cells is measured again in each, which leaves the minimum unchanged.
    for (int r = 0; r <= rings; ++r) {
      for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
          // Only the border of the square is new; the cells inside it were searched in earlier
          // rings.
          if (std::max(std::abs(x - cx), std::abs(y - cy)) != r) continue;
          auto it = m_cells.find(cellOf(x, y));
          if (it == m_cells.end()) continue;
          for (int i : it->second)
            best = std::min(best, vectorcorpus::segmentDistance(p, m_segments[i].a, m_segments[i].b));
        }
      // Cells not yet searched lie at least r cells away from p, wherever p is in its own cell, so
      // nothing closer can follow. With a limit of 50 and cells of 8 the search ends after ring 7
      // at the latest, as 50 <= 56.
      if (best <= r * m_cell) break;
    }
    return best;
  }

private:
  struct Segment {
    TPointD a, b;
  };
  // Rounds down rather than towards zero: -0.5 belongs to cell -1. Truncation would make cell 0
  // twice as wide and upset the ring distances in distance().
  int key(double v) const { return int(std::floor(v / m_cell)); }
  // Packs both indices into one key, (2, 1) giving 100002100001. Keys stay distinct while y is
  // from -100000 to 899999; the cast comes before the product because an int would overflow.
  static long long cellOf(int x, int y) { return (long long)(x + 100000) * 1000000 + (y + 100000); }
  double m_cell;
  std::vector<Segment> m_segments;
  std::unordered_map<long long, std::vector<int>> m_cells;
};

// The same true lines are held twice: `truth` answers how far a traced point is from them, while
// `lines` is walked point by point to find what the tracing missed.
struct BenchPage {
  std::string name;
  fs::path pbm;
  TRaster32P raster;
  std::vector<vectorcorpus::TrueLine> lines;
  SegmentGrid truth;  // the true centre lines, their round caps included
};

// Two levels above the executable's own path, so a program at build/bench/x uses
// build/vectorize-pages, whatever the working directory.
fs::path pagesFolder() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vectorize-pages";
}

// Makes the pages when missing (the script writes a page's .lines last).
bool makePages(benchmark::State &state) {
  const fs::path folder = pagesFolder();
  bool whole = true;
  // One missing .lines file is enough to run the script again. Pages already there are not
  // compared with the script, so after changing it the .lines files must be removed to get new
  // pages.
  for (const char *name : {"clean", "noisy", "hatched"}) whole = whole && fs::exists(folder / (std::string(name) + ".lines"));
  if (whole) return true;
  // The root directory macro must be a string literal, as it is joined to its neighbours at
  // compile time. The quotes keep paths with spaces in one piece.
  const std::string command = "python3 '" KOV_BENCH_ROOT_DIR "/../bench/vectorize/makepages.py' '" +
                              folder.string() + "'";
  if (std::system(command.c_str()) == 0) return true;
  state.SkipWithError("the pages could not be made (bench/vectorize/makepages.py)");
  return false;
}

// Fails on a header that does not parse, a short pixel block or a page without true lines. The
// page may be partly filled by then, so the caller has to drop it.
bool loadPage(const std::string &name, BenchPage &page) {
  const fs::path base = pagesFolder() / name;
  std::ifstream pgm(base.string() + ".pgm", std::ios::binary);
  std::string magic;
  int lx = 0, ly = 0, maxValue = 0;
  pgm >> magic >> lx >> ly >> maxValue;
  // Takes the single whitespace byte after the maximum value. Left in the stream, it would be read
  // as the first pixel and shift the whole picture by one.
  pgm.get();
  if (magic != "P5" || lx <= 0 || ly <= 0 || maxValue != 255) return false;
  std::vector<unsigned char> grey(std::size_t(lx) * ly);
  if (!pgm.read(reinterpret_cast<char *>(grey.data()), std::streamsize(grey.size()))) return false;
  page.name = name;
  page.pbm = base.string() + ".pbm";
  page.raster = TRaster32P(lx, ly);
  // The first row of the file becomes raster row 0, with no flip; the coordinates in the .lines
  // file have to follow the same direction.
  for (int y = 0; y < ly; ++y) {
    TPixelRGBM32 *row = page.raster->pixels(y);
    for (int x = 0; x < lx; ++x) {
      const unsigned char v = grey[std::size_t(y) * lx + x];
      row[x] = TPixelRGBM32(v, v, v);
    }
  }
  std::ifstream text(base.string() + ".lines");
  std::string lineText;
  while (std::getline(text, lineText)) {
    std::istringstream in(lineText);
    std::string kind;
    in >> kind;
    if (kind != "line") continue;
    vectorcorpus::TrueLine l;
    in >> l.halfWidth;
    double x, y;
    while (in >> x >> y) l.path.push_back(TPointD(x, y));
    if (l.path.empty()) continue;
    page.truth.addPolyline(l.path);
    // A path that returns to its start has no ends, hence no caps to add.
    const bool closed = l.path.size() > 2 && tdistance(l.path.front(), l.path.back()) < 1e-6;
    if (l.path.size() >= 2 && !closed)
      for (int end = 0; end < 2; ++end) {
        const TPointD a = end ? l.path.back() : l.path.front();
        const TPointD b = end ? l.path[l.path.size() - 2] : l.path[1];
        // Lengthens the end by the half width, away from its neighbour: the line above gains
        // pieces to (8.5, 20) and (31.5, 20), so a trace running to the tip of the ink is no
        // error. They go into `truth` only, so a trace that stops at the true end point is not
        // counted as missing them. End point and neighbour must differ, since their distance is
        // the divisor.
        page.truth.add(a, a + (l.halfWidth / tdistance(a, b)) * (a - b));
      }
    page.lines.push_back(std::move(l));
  }
  return !page.lines.empty();
}

// Loads each page once and keeps it for later benchmarks. A returned pointer holds only until
// another page is loaded, because the growing vector may move its elements.
const BenchPage *pageNamed(benchmark::State &state, const std::string &name) {
  static std::vector<BenchPage> pages;
  for (const BenchPage &p : pages)
    if (p.name == name) return &p;
  if (!makePages(state)) return nullptr;
  pages.emplace_back();
  if (!loadPage(name, pages.back())) {
    // loadPage() may have set the name already; left in the list, the half-read page would be
    // found by the next call.
    pages.pop_back();
    state.SkipWithError("the page could not be read");
    return nullptr;
  }
  return &pages.back();
}

// potrace's CPU time (user and system) on `pbm`, in ms; negative when it
// cannot be run.
double potraceCpuMs(const fs::path &pbm) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("potrace", "potrace", "-b", "svg", "-o", "/dev/null", pbm.c_str(), (char *)nullptr);
    // Reached only when potrace could not be started. _exit() skips the exit handlers and buffered
    // output copied from the parent; the non-zero status becomes -1 below.
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  rusage usage{};
  // wait4() gives the usage of this one child, so earlier potrace runs do not add to it.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

// Points along every stroke's centre line, about half a pixel apart.
std::vector<std::vector<TPointD>> strokePaths(const TVectorImage &image) {
  std::vector<std::vector<TPointD>> paths;
  for (int i = 0; i < image.getStrokeCount(); ++i) {
    const TStroke *s = image.getStroke(i);
    std::vector<TPointD> path;
    for (int c = 0; c < s->getChunkCount(); ++c) {
      const TThickQuadratic q = s->getChunk(c);
      // A chunk of length 7.3 gets 15 points. Its end is left out because the next chunk starts
      // there; only the stroke's last end is added, after the loop.
      const int n = std::max(2, int(std::ceil(2 * q.getLength())));
      for (int k = 0; k < n; ++k) path.push_back(q.getPoint(double(k) / n));
    }
    if (s->getChunkCount() > 0) path.push_back(s->getChunk(s->getChunkCount() - 1).getPoint(1));
    paths.push_back(std::move(path));
  }
  return paths;
}

// The traced points farthest from the true lines, one a place (20 px
// apart), worst first, printed and cropped ten times enlarged: the page in
// grey, the true centre lines in green, the traced ones in red.
void writeWorstPlaces(const BenchPage &page, const std::vector<std::vector<TPointD>> &paths,
                      const std::string &folder) {
  struct Place {
    TPointD at;
    double error;
  };
  std::vector<Place> all;
  for (const std::vector<TPointD> &path : paths)
    for (const TPointD &p : path) all.push_back({p, page.truth.distance(p, 50)});
  std::sort(all.begin(), all.end(), [](const Place &a, const Place &b) { return a.error > b.error; });
  std::vector<Place> worst;
  for (const Place &p : all) {
    // The list is sorted, so the first point within 1 px ends the search. Taking the worst first
    // and skipping its neighbours keeps one bad stretch from filling all eight places.
    if (worst.size() == 8 || p.error <= 1.0) break;
    bool near = false;
    for (const Place &w : worst) near = near || tdistance(w.at, p.at) < 20;
    if (!near) worst.push_back(p);
  }
  constexpr int Half = 20, Scale = 10, Side = 2 * Half * Scale;
  const int lx = page.raster->getLx(), ly = page.raster->getLy();
  for (std::size_t w = 0; w < worst.size(); ++w) {
    const int cx = int(std::lround(worst[w].at.x)), cy = int(std::lround(worst[w].at.y));
    std::fprintf(stderr, "%s worst %zu: %.2f px at (%.1f, %.1f)\n", page.name.c_str(), w, worst[w].error,
                 worst[w].at.x, worst[w].at.y);
    std::vector<unsigned char> rgb(std::size_t(Side) * Side * 3);
    // Marks a 3 x 3 block at a page position, clipped to the crop. The place itself, (cx, cy),
    // lands on (200, 200) of the 400 x 400 picture.
    auto put = [&](const TPointD &p, int r, int g, int b) {
      const int x = int(std::lround((p.x - cx + Half) * Scale)), y = int(std::lround((p.y - cy + Half) * Scale));
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (x + dx >= 0 && y + dy >= 0 && x + dx < Side && y + dy < Side) {
            unsigned char *o = &rgb[(std::size_t(y + dy) * Side + x + dx) * 3];
            o[0] = (unsigned char)r, o[1] = (unsigned char)g, o[2] = (unsigned char)b;
          }
    };
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) {
        // Pixel centres on integers.
        const int px = cx - Half + int(std::floor((x + Scale / 2) / double(Scale)));
        // Half a scale step is added so that crop pixels 195 to 204 all show page pixel cy,
        // centred on 200 where put() draws that coordinate.
        const int py = cy - Half + int(std::floor((y + Scale / 2) / double(Scale)));
        const int v = px >= 0 && py >= 0 && px < lx && py < ly ? page.raster->pixels(py)[px].r : 255;
        unsigned char *o = &rgb[(std::size_t(y) * Side + x) * 3];
        // Maps black to 96 and white to 255, which leaves the coloured lines visible on the ink.
        o[0] = o[1] = o[2] = (unsigned char)(96 + v * 5 / 8);
      }
    auto drawPath = [&](const std::vector<TPointD> &path, int r, int g, int b) {
      for (std::size_t i = 0; i < path.size(); ++i) {
        // The last point is joined to itself, so a path of one point still leaves a dot.
        const TPointD a = path[i], c = i + 1 < path.size() ? path[i + 1] : a;
        const int steps = std::max(1, int(std::ceil(tdistance(a, c) * Scale)));
        for (int k = 0; k <= steps; ++k) {
          const TPointD p = a + (double(k) / steps) * (c - a);
          if (std::abs(p.x - cx) < Half + 1 && std::abs(p.y - cy) < Half + 1) put(p, r, g, b);
        }
      }
    };
    // Drawn in this order, green remains visible only where no traced line covers it, and the blue
    // mark of the place lies on top.
    for (const vectorcorpus::TrueLine &l : page.lines) drawPath(l.path, 0, 190, 0);
    for (const std::vector<TPointD> &path : paths) drawPath(path, 230, 0, 0);
    put(worst[w].at, 0, 0, 255);
    std::ofstream out(folder + "/" + page.name + "_worst" + std::to_string(w) + ".ppm", std::ios::binary);
    out << "P6\n" << Side << " " << Side << "\n255\n";
    out.write(reinterpret_cast<const char *>(rgb.data()), std::streamsize(rgb.size()));
  }
}

// Every goal is an upper bound, and a figure equal to its goal counts as met.
void reportGoals(benchmark::State &state, const std::vector<std::pair<std::string, std::pair<double, double>>> &goals) {
  int met = 0;
  for (const auto &[unit, figureGoal] : goals) {
    benchsupport::reportGoal(state, figureGoal.first, figureGoal.second, unit);
    met += figureGoal.first <= figureGoal.second;
  }
  state.counters["met"] = met;
  state.counters["missed"] = int(goals.size()) - met;
}

void BM_VectorizePage(benchmark::State &state, const std::string &name, double goalMs) {
  const BenchPage *page = pageNamed(state, name);
  if (!page) return;
  const TImageP image(new TRasterImage(TRasterP(page->raster)));
  // A trial run, not counted, that settles whether potrace is available before the timed loop
  // begins.
  const bool peer = potraceCpuMs(page->pbm) >= 0;
  TVectorImageP result;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double start = threadCpuMs();
    result = vectorize(image);
    ours += threadCpuMs() - start;
    // This runs inside the timed loop, so the library's own time per iteration includes potrace;
    // cpuMs is the figure for the vectorizer alone.
    if (peer) theirs += potraceCpuMs(page->pbm);
  }
  const double n = double(state.iterations());
  // Traced points from the true lines, and true lines from the traced.
  constexpr double Far = 50;
  std::vector<double> errors;
  SegmentGrid traced;
  TPointD worst;
  double maxError = 0;
  // One pass measures the traced points against the truth and also fills the grid that the reverse
  // check below needs.
  for (const std::vector<TPointD> &path : strokePaths(*result)) {
    traced.addPolyline(path);
    for (const TPointD &p : path) {
      errors.push_back(page->truth.distance(p, Far));
      if (errors.back() > maxError) maxError = errors.back(), worst = p;
    }
  }
  double missed = 0, missedLength = 0;
  for (const vectorcorpus::TrueLine &l : page->lines)
    for (std::size_t i = 1; i < l.path.size(); ++i) {
      const double length = tdistance(l.path[i - 1], l.path[i]);
      // Samples at most 1 px apart: a piece of 10.5 px gets 11, each standing for about 0.95 px of
      // missed length when it is over 1.5 px from any trace. If nothing was traced, every distance
      // is the cap of 50.
      const int steps = std::max(1, int(std::ceil(length)));
      for (int k = 0; k < steps; ++k) {
        const double d = traced.distance(l.path[i - 1] + (double(k) / steps) * (l.path[i] - l.path[i - 1]), Far);
        missed = std::max(missed, d);
        if (d > 1.5) missedLength += length / steps;
      }
    }
  // $KOV_VECTOR_TRACED names a folder for the page with the traced centre
  // lines in red (PPM) and enlarged crops around the worst places, for
  // looking at.
  if (const char *folder = std::getenv("KOV_VECTOR_TRACED")) {
    // The folder must exist already, as opening a file for writing does not create it. All this
    // happens after the timed loop.
    writeWorstPlaces(*page, strokePaths(*result), folder);
    std::ofstream out(std::string(folder) + "/" + name + "_traced.ppm", std::ios::binary);
    const int lx = page->raster->getLx(), ly = page->raster->getLy();
    std::vector<unsigned char> rgb(std::size_t(lx) * ly * 3);
    for (int y = 0; y < ly; ++y)
      for (int x = 0; x < lx; ++x) {
        const TPixelRGBM32 &p = page->raster->pixels(y)[x];
        unsigned char *o = &rgb[(std::size_t(y) * lx + x) * 3];
        o[0] = o[1] = o[2] = (unsigned char)(128 + p.r / 2);
      }
    for (const std::vector<TPointD> &path : strokePaths(*result))
      for (const TPointD &p : path) {
        const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        // Traced points may round to a place outside the page, where there is no pixel to colour.
        if (x < 0 || y < 0 || x >= lx || y >= ly) continue;
        unsigned char *o = &rgb[(std::size_t(y) * lx + x) * 3];
        o[0] = 255, o[1] = o[2] = 0;
      }
    out << "P6\n" << lx << " " << ly << "\n255\n";
    out.write(reinterpret_cast<const char *>(rgb.data()), std::streamsize(rgb.size()));
  }
  double median = 0;
  if (!errors.empty()) {
    // Reorders the errors, which nothing needs in order afterwards. For an even count this takes
    // the upper of the two middle values: index 2 of 4.
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    median = errors[errors.size() / 2];
  }
  state.counters["strokes"] = result->getStrokeCount();
  state.counters["medianErrorPx"] = median;
  // Where the largest distance is, for looking at.
  state.counters["worstX"] = worst.x;
  state.counters["worstY"] = worst.y;
  state.counters["trueLineMaxDistancePx"] = missed;
  state.counters["trueLineMissedPx"] = missedLength;
  std::vector<std::pair<std::string, std::pair<double, double>>> goals = {
      {"cpuMs", {ours / n, goalMs}}, {"maxErrorPx", {maxError, 1.5}}};
  if (peer) {
    state.counters["potraceCpuMs"] = theirs / n;
    // Both are sums over the same iterations, so the count cancels out. Without potrace this goal
    // is absent, and met and missed add up to 2 instead of 3.
    goals.push_back({"ratioToPotrace", {ours / theirs, 1}});
  } else {
    state.SetLabel("potrace not installed: no ratio");
  }
  reportGoals(state, goals);
}
// The last captured value is the CPU goal in ms. A fixed count of three iterations also fixes the
// number of potrace runs.
BENCHMARK_CAPTURE(BM_VectorizePage, clean, std::string("clean"), 100.0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VectorizePage, noisy, std::string("noisy"), 2000.0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VectorizePage, hatched, std::string("hatched"), 2000.0)->Unit(benchmark::kMillisecond)->Iterations(3);

// A scan of one-pixel dither: every pixel a junction or a line end.
void BM_VectorizeCheckerboard(benchmark::State &state) {
  TRaster32P raster(2000, 2000);
  for (int y = 0; y < raster->getLy(); ++y) {
    TPixelRGBM32 *row = raster->pixels(y);
    // Pixels with an odd x + y are black, so black pixels touch one another only at their corners.
    for (int x = 0; x < raster->getLx(); ++x) row[x] = (x + y) & 1 ? TPixelRGBM32::Black : TPixelRGBM32::White;
  }
  const TImageP image(new TRasterImage(TRasterP(raster)));
  double cpu = 0;
  TVectorImageP result;
  for (auto _ : state) {
    const double start = threadCpuMs();
    result = vectorize(image);
    cpu += threadCpuMs() - start;
  }
  state.counters["strokes"] = result->getStrokeCount();
  benchsupport::reportGoal(state, cpu / double(state.iterations()), 2000, "cpuMs");
}
BENCHMARK(BM_VectorizeCheckerboard)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
