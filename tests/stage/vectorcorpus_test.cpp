// The vectorizer on drawings with known centre lines: positions, coverage
// and widths of the traced strokes, on clean pages and with noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "timagewriter.h"
#include "trasterimage.h"
#include "vectorcorpus.h"
#include "vectorizer.h"

using namespace vectorcorpus;

namespace {

struct Traced {
  TVectorImageP image;
  std::vector<std::vector<TPointD>> polylines;
};

Traced trace(const Page &page) {
  Traced t;
  t.image = vectorize(TImageP(new TRasterImage(TRasterP(page.raster))));
  for (int i = 0; i < t.image->getStrokeCount(); ++i) {
    const TStroke *s = t.image->getStroke(i);
    std::vector<TPointD> poly;
    const int n = s->getChunkCount();
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < 8; ++k) poly.push_back(s->getPoint(s->getW(c, k / 8.0)));
    poly.push_back(s->getPoint(1));
    t.polylines.push_back(poly);
  }
  return t;
}


double endDistance(const Page &page, const TPointD &p) {
  double best = 1e300;
  for (const TPointD &e : page.lineEnds()) best = std::min(best, std::hypot(p.x - e.x, p.y - e.y));
  return best;
}

// Every traced point near a true centre line: 1 px, or half the line's
// width within one width of a junction, or `atEnds` within a line's
// rounded end.
void expectOnCentreLines(const Page &page, const Traced &t, double atEnds = 1) {
  int misses = 0;
  for (const TThickPoint &p : tracedPoints(*t.image)) {
    const TrueLine *l;
    const double d = page.centreDistance(p.point(), &l);
    ASSERT_TRUE(l);
    const bool nearJunction = page.junctionDistance(p.point()) <= 2 * l->halfWidth + 1;
    double tolerance = nearJunction ? std::max(1.0, l->halfWidth) : 1.0;
    if (endDistance(page, p.point()) <= l->halfWidth + 1) tolerance = std::max(tolerance, atEnds);
    if (d > tolerance && ++misses <= 5)
      ADD_FAILURE() << "traced point (" << p.x << ", " << p.y << ") is " << d
                    << " from the nearest centre line";
  }
}

// At least 95 % of the true length (line ends excepted) within 1.5 px of a
// traced stroke.
void expectCovered(const Page &page, const Traced &t) {
  double total = 0, covered = 0;
  for (const TrueLine &l : page.lines) {
    const std::vector<TPointD> &path = l.path;
    const std::size_t n = path.size() + (l.closed ? 1 : 0);
    for (std::size_t i = 1; i < n; ++i) {
      const TPointD a = path[i - 1], b = path[i % path.size()];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      const int steps = std::max(1, int(len * 2));
      for (int k = 0; k < steps; ++k) {
        const TPointD p = a + ((k + 0.5) / steps) * (b - a);
        if (!l.closed && endDistance(page, p) < l.halfWidth + 2) continue;
        total += len / steps;
        double best = 1e300;
        for (const auto &poly : t.polylines) best = std::min(best, pathDistance(p, poly, false));
        if (best <= 1.5) covered += len / steps;
      }
    }
  }
  ASSERT_GT(total, 0);
  EXPECT_GE(covered / total, 0.95) << covered << " of " << total;
}

// Half widths within 1 px away from junctions and ends.
void expectWidths(const Page &page, const Traced &t) {
  int misses = 0;
  for (const TThickPoint &p : tracedPoints(*t.image)) {
    double d;
    const TrueLine *l = page.nearest(p.point(), d);
    const double margin = 2 * l->halfWidth + 4;
    if (page.junctionDistance(p.point()) < margin || endDistance(page, p.point()) < margin) continue;
    if (std::abs(p.thick - l->halfWidth) > 1 && ++misses <= 5)
      ADD_FAILURE() << "thickness " << p.thick << " at (" << p.x << ", " << p.y
                    << ") on a line of half width " << l->halfWidth;
  }
}

void expectNothingOnBars(const Page &page, const Traced &t) {
  for (const TThickPoint &p : tracedPoints(*t.image))
    for (const TrueLine &bar : page.untraced)
      EXPECT_GT(pathDistance(p.point(), bar.path, false), bar.halfWidth)
          << "(" << p.x << ", " << p.y << ")";
}

// Pages go to $KOV_VECTOR_PAGES as PNG when it is set, for looking at: the
// page, and the page with the traced centre lines in red.
void keep(const Page &page, const char *name) {
  const char *dir = std::getenv("KOV_VECTOR_PAGES");
  if (!dir) return;
  TImageWriter::save(TFilePath(std::string(dir) + "/" + name + ".png"), TRasterP(page.raster));
  TRaster32P traced(page.raster->clone());
  for (const TThickPoint &p : tracedPoints(*trace(page).image, 64)) {
    const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
    if (x >= 0 && y >= 0 && x < traced->getLx() && y < traced->getLy())
      traced->pixels(y)[x] = TPixelRGBM32::Red;
  }
  TImageWriter::save(TFilePath(std::string(dir) + "/" + name + "_traced.png"), TRasterP(traced));
}

}  // namespace

TEST(VectorCorpus, CleanPagesTraceOnTheCentreLines) {
  struct Case {
    const char *name;
    Page (*make)();
    double atEnds;  // grey edge pixels round line ends off a little more
  } cases[] = {{"angles", [] { return anglesPage(); }, 1},
               {"circles", [] { return circlesPage(); }, 1},
               {"junctions", junctionsPage, 1},
               {"widths", widthsPage, 1},
               {"angles, smoothed edges", [] { return anglesPage(true); }, 1.5},
               {"circles, smoothed edges", [] { return circlesPage(true); }, 1.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = c.make();
    keep(page, c.name);
    const Traced t = trace(page);
    EXPECT_GT(t.image->getStrokeCount(), 0);
    expectOnCentreLines(page, t, c.atEnds);
    expectCovered(page, t);
    expectWidths(page, t);
    expectNothingOnBars(page, t);
  }
}

TEST(VectorCorpus, JunctionsGiveTheExpectedStrokes) {
  // T: bar and stem; X: two straight strokes; Y: three; corners: two each.
  const Traced t = trace(junctionsPage());
  EXPECT_EQ(t.image->getStrokeCount(), 2 + 2 + 3 + 2 + 2);
}

TEST(VectorCorpus, NoiseLeavesNoStrokesAndTheLinesIntact) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const Page page = noisyPage(seed);
    if (seed == 1) keep(page, "noisy");
    ASSERT_GT(page.specks.size(), 500u);
    const Traced t = trace(page);
    EXPECT_LE(t.image->getStrokeCount(), 6);
    // Specks at a rounded end can bend the last pixel or two of a line.
    expectOnCentreLines(page, t, 2);
    expectCovered(page, t);
    expectWidths(page, t);
  }
}

TEST(VectorCorpus, StarsMeetAtTheirCentres) {
  // Many lines running together at the centre into one blob of ink.
  struct Case {
    int spokes;
    unsigned seed;
  } cases[] = {{5, 1}, {9, 1}, {9, 3}, {10, 1}, {10, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.spokes << " spokes, seed " << c.seed);
    std::mt19937 random(c.seed * 100 + c.spokes);
    std::uniform_real_distribution<double> half(1, 3), turn(0, 2 * M_PI);
    Sketch s(420, 420);
    const TPointD centre(210, 210);
    const double first = turn(random);
    for (int k = 0; k < c.spokes; ++k) {
      const double a = first + 2 * M_PI * k / c.spokes;
      s.line(centre, centre + TPointD(180 * std::cos(a), 180 * std::sin(a)), half(random));
    }
    s.junction(centre);
    const Page page = s.render();
    const Traced t = trace(page);
    EXPECT_LE(maxCentreLineError(page, *t.image), 1.5);
    double nearest = 1e300;
    for (const TThickPoint &p : tracedPoints(*t.image))
      nearest = std::min(nearest, std::hypot(p.x - page.junctions[0].x, p.y - page.junctions[0].y));
    EXPECT_LE(nearest, 1.5);
    expectCovered(page, t);
  }
}

TEST(VectorCorpus, LinesEndingJustPastACrossingStayOnTheirCentres) {
  // A hatching's line ends a few pixels past a crossing, the other line's
  // a few more: their ends' ink runs into the crossing.
  struct Case {
    double halfWidth, stub, piece, angle;
  } cases[] = {{1, 3, 10, 0.6}, {1.25, 3, 12, 0.6}, {1.5, 2, 12, 0.3}, {1.5, 4, 8, 0.9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "half width " << c.halfWidth << ", ends " << c.stub << " and " << c.piece
                                    << " past, at " << c.angle);
    Sketch s(200, 200);
    const TPointD x(100.3, 100.2);
    const TPointD u(std::cos(c.angle), std::sin(c.angle)), v(-std::sin(c.angle + 0.4), std::cos(c.angle + 0.4));
    s.line(x - 70 * u, x + c.piece * u, c.halfWidth);
    s.line(x + 70 * v, x - c.stub * v, c.halfWidth);
    s.junction(x);
    const Page page = s.render();
    const Traced t = trace(page);
    EXPECT_LE(maxCentreLineError(page, *t.image), 1.5);
    expectCovered(page, t);
  }
}
