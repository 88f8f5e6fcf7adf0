// The raster to vector conversion on small rasters painted pixel by pixel,
// and its steps one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

#include "tdebugmessage.h"
#include "texception.h"
#include "timagewriter.h"
#include "tlevel.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "txshlevel.h"
#include "testpaths.h"
#include "vectorizer.h"
#include "vectorizerwork.h"

using namespace Vectorizer;

namespace {

// A white raster painted with exact pixels: a pixel is ink when its centre
// lies within the half width of a segment.
struct Canvas {
  TRaster32P raster;
  Canvas(int lx, int ly) : raster(lx, ly) { raster->fill(TPixelRGBM32::White); }
  // Paints by measuring the distance of each pixel centre to the segment, over the whole raster,
  // so parts outside the raster are simply not drawn. A half width of 2 on a whole row inks five
  // rows, 1.5 inks three and 0.5 inks one.
  void line(TPointD a, TPointD b, double halfWidth, TPixelRGBM32 ink = TPixelRGBM32::Black) {
    for (int y = 0; y < raster->getLy(); ++y)
      for (int x = 0; x < raster->getLx(); ++x) {
        const TPointD ab = b - a, ap = TPointD(x, y) - a;
        const double l2 = ab.x * ab.x + ab.y * ab.y;
        // Clamping t to 0..1 measures beyond the ends from the end point itself, which rounds the
        // ends off: a line from x = 20 with half width 2 starts at x = 18. When a and b coincide,
        // l2 is 0; t is then set to 0 to avoid the division, and a disc is painted.
        const double t = std::clamp(l2 > 0 ? (ap.x * ab.x + ap.y * ab.y) / l2 : 0.0, 0.0, 1.0);
        if (std::hypot(ap.x - t * ab.x, ap.y - t * ab.y) <= halfWidth) raster->pixels(y)[x] = ink;
      }
  }
  void pixel(int x, int y, TPixelRGBM32 c = TPixelRGBM32::Black) { raster->pixels(y)[x] = c; }
  // Wraps the canvas's own raster without cloning it, so a conversion that wrote to its source
  // would change the pixels the tests compare afterwards.
  TImageP image() const { return TImageP(new TRasterImage(TRasterP(raster))); }
  TVectorImageP trace() const { return vectorize(image()); }
};

// Samples the stroke at 65 even parameter steps, both ends included. Positions and thicknesses are
// checked on the curve itself, not on its control points.
std::vector<TThickPoint> pointsOf(const TStroke *s) {
  std::vector<TThickPoint> out;
  for (int i = 0; i <= 64; ++i) out.push_back(s->getThickPoint(i / 64.0));
  return out;
}

// Distance of p from the infinite line through a and b.
double offLine(const TPointD &p, const TPointD &a, const TPointD &b) {
  const TPointD ab = b - a, ap = p - a;
  // The cross product of ab and ap is the area they span; divided by the length of ab it gives the
  // height of p over the line. The points a and b must differ, or the division is zero by zero.
  return std::abs(ab.x * ap.y - ab.y * ap.x) / std::hypot(ab.x, ab.y);
}

double distance(const TPointD &a, const TPointD &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// How far a stroke strays from the chord between its ends.
double offChord(const TStroke *s) {
  // The chord runs between the stroke's two ends, so a nearly straight stroke scores close to 0
  // whatever its direction. A stroke that turns a corner scores the distance of that corner from
  // the chord.
  const TPointD a = s->getPoint(0), b = s->getPoint(1);
  double worst = 0;
  for (const TThickPoint &p : pointsOf(s)) worst = std::max(worst, offLine(p.point(), a, b));
  return worst;
}

}  // namespace

// ---------------------------------------------------------------- grading

TEST(Vectorizer, GradesPixelsAsTheyShowOverWhitePaper) {
  // The pairs sit on both sides of the limit: 199 is ink and 200 is paper. For the last two pixels
  // the white showing through counts: alpha 128 leaves 255 - 128 = 127, which is ink, while alpha
  // 40 leaves 215, which is paper.
  struct Case {
    TPixelRGBM32 pixel;
    bool ink;
  } cases[] = {
      {TPixelRGBM32(199, 199, 199), true},
      {TPixelRGBM32(200, 200, 200), false},
      {TPixelRGBM32::White, false},
      {TPixelRGBM32(220, 220, 220), false},
      {TPixelRGBM32::Black, true},
      // Green weighs twice: (255 + 2 * 145 + 255) / 4 = 200.
      {TPixelRGBM32(255, 145, 255), false},
      {TPixelRGBM32(255, 144, 255), true},
      // Premultiplied: a transparent background is paper, half-covered
      // black is mid grey.
      {TPixelRGBM32(0, 0, 0, 0), false},
      {TPixelRGBM32(0, 0, 0, 128), true},
      {TPixelRGBM32(0, 0, 0, 40), false},
  };
  for (const Case &c : cases) {
    Canvas canvas(20, 20);
    // The pixel lies well inside the raster, because ink within five pixels of an edge is ignored
    // and would read as paper whatever its colour.
    canvas.pixel(10, 10, c.pixel);
    Work work(canvas.raster);
    EXPECT_EQ(work.ink(10, 10), c.ink) << int(c.pixel.r) << " " << int(c.pixel.g) << " "
                                       << int(c.pixel.b) << " " << int(c.pixel.m);
  }
}

TEST(Vectorizer, IgnoresInkNearTheEdgeWithoutTouchingTheSource) {
  Canvas canvas(40, 30);
  canvas.raster->fill(TPixelRGBM32::Black);
  // The copy is taken before Work sees the raster, so the comparison at the end covers both the
  // Work constructor and the full conversion.
  const TRasterP before = canvas.raster->clone();
  Work work(canvas.raster);
  struct Case {
    int x, y;
    bool ink;
  } cases[] = {{4, 15, false}, {5, 15, true}, {34, 15, true}, {35, 15, false},
               {20, 4, false}, {20, 5, true}, {20, 24, true}, {20, 25, false}};
  // With the whole canvas black, the answer depends on position alone. The outer five columns and
  // rows read as paper, which leaves ink at x 5 to 34 and y 5 to 24.
  for (const Case &c : cases) EXPECT_EQ(work.ink(c.x, c.y), c.ink) << c.x << "," << c.y;
  // A line along the edge leaves no stroke, and the caller's pixels stay.
  Canvas edge(60, 60);
  // Half width 1.5 at x = 2 inks columns 1 to 3, and the next line inks rows 56 to 58 of 60. Both
  // stay within the five-pixel border, so there is nothing left to trace.
  edge.line(TPointD(2, 5), TPointD(2, 55), 1.5);
  edge.line(TPointD(5, 57), TPointD(55, 57), 1);
  const TRasterP edgeBefore = edge.raster->clone();
  EXPECT_EQ(edge.trace()->getStrokeCount(), 0);
  // The comparison takes the pixels as one block of four bytes each, which needs rows that follow
  // one another without gaps.
  EXPECT_EQ(std::memcmp(edge.raster->getRawData(), edgeBefore->getRawData(), 60 * 60 * 4), 0);
  vectorize(canvas.image());
  EXPECT_EQ(std::memcmp(canvas.raster->getRawData(), before->getRawData(), 40 * 30 * 4), 0);
}

TEST(Vectorizer, EveryPixelHasAWorkingPixelAndEdgePixelsGetContourNodes) {
  Canvas canvas(30, 30);
  canvas.line(TPointD(10, 10), TPointD(20, 10), 2);
  // Three different channels make a misplaced weight show: with green doubled the value is (40 +
  // 200 + 160) / 4 = 100, while doubling red would give 85.
  canvas.pixel(8, 15, TPixelRGBM32(40, 100, 160));
  Work work(canvas.raster);
  const DataPixel &p = work.pixel(8, 15);
  // Working pixels are numbered row by row from the raster's origin, so (8, 15) on a raster 30
  // wide has index 15 * 30 + 8 = 458.
  EXPECT_EQ(std::make_tuple(work.pixelX(p), work.pixelY(p), work.pixelIndex(p)), std::make_tuple(8, 15, 15 * 30 + 8));
  EXPECT_EQ(p.value, (40 + 2 * 100 + 160) >> 2);
  EXPECT_TRUE(p.ink);
  // Building Work only grades the pixels. Nodes do not exist until linkContours has run, so even
  // an ink pixel has none here.
  EXPECT_EQ(work.firstNode(8, 15), None);
  // Linking gives the line's edge pixels nodes, and leaves its inside and
  // the paper without.
  work.linkContours();
  // The line covers rows 8 to 12, so (15, 12) is on its edge, (15, 10) is in its middle and (15,
  // 3) is on paper.
  const int top = work.firstNode(15, 12);
  // Must stop the test on failure, since None is not a valid index into nodes().
  ASSERT_NE(top, None);
  EXPECT_EQ(std::make_pair(work.nodes()[top].x, work.nodes()[top].y), std::make_pair(15, 12));
  EXPECT_EQ(work.firstNode(15, 10), None);
  EXPECT_EQ(work.firstNode(15, 3), None);
}

TEST(Vectorizer, RefusesImagesWithoutA32BitRaster) {
  const std::wstring text = L"vectorize: source is not a RGBM 32bit/pixel raster image";
  TRasterGR8P grey(20, 20);
  // Four ways to have no usable raster: no image, an image of another kind, a raster image without
  // a raster, and a raster with 8-bit grey pixels. They share one message, so a caller cannot tell
  // them apart by the text.
  const TImageP images[] = {TImageP(), TImageP(new TVectorImage()), TImageP(new TRasterImage()),
                            TImageP(new TRasterImage(TRasterP(grey)))};
  for (const TImageP &image : images) {
    try {
      vectorize(image);
      ADD_FAILURE() << "no exception";
    } catch (const TException &e) {
      EXPECT_EQ(e.getMessage(), text);
    }
  }
}

TEST(Vectorizer, RefusesRastersTooLargeToConvert) {
  // A raster over someone else's pixels may claim any size: it is refused
  // before a pixel is read or a byte allocated for it.
  TPixelRGBM32 pixel;
  // The first two hold just 200000 pixels but are very long on one side, once in each direction.
  // The third has 3.6 billion pixels, more than a signed 32-bit int can count.
  const int sizes[][2] = {{100000, 2}, {2, 100000}, {60000, 60000}};
  for (const auto &size : sizes) {
    // The row stride equals the claimed width, but the storage behind it is a single pixel, so
    // reading a second one would already leave the buffer.
    TRaster32P huge(size[0], size[1], size[0], &pixel);
    try {
      vectorize(TImageP(new TRasterImage(TRasterP(huge))));
      ADD_FAILURE() << "no exception";
    } catch (const TException &e) {
      EXPECT_EQ(e.getMessage(), L"vectorize: the image is too large to convert");
    }
  }
}

TEST(Vectorizer, DegenerateRastersGiveAnImageAndNeverFail) {
  struct Case {
    const char *name;
    int lx, ly;
    int pattern;  // 0 white, 1 black, 2 checkerboard, 3 a lone pixel, 4 stripes
  } cases[] = {{"1x1 black", 1, 1, 1},     {"11x11 black", 11, 11, 1}, {"12x12 black", 12, 12, 1},
               {"white", 64, 64, 0},       {"black", 64, 64, 1},       {"checkerboard", 64, 48, 2},
               {"lone pixel", 40, 40, 3},  {"stripes", 50, 50, 4},     {"1 x 300", 1, 300, 1},
               {"300 x 13", 300, 13, 2}};
  for (const Case &c : cases) {
    Canvas canvas(c.lx, c.ly);
    for (int y = 0; y < c.ly; ++y)
      for (int x = 0; x < c.lx; ++x) {
        // Stripes are single ink columns with two paper columns between them. The checkerboard
        // inks pixels whose coordinates add up to an odd number, so its ink touches at corners and
        // never along a side.
        const bool ink = c.pattern == 1 || (c.pattern == 2 && (x + y) % 2) ||
                         (c.pattern == 3 && x == 20 && y == 20) || (c.pattern == 4 && x % 3 == 0);
        if (ink) canvas.pixel(x, y);
      }
    TVectorImageP result;
    ASSERT_NO_THROW(result = canvas.trace()) << c.name;
    ASSERT_TRUE(result) << c.name;
    // A side of 11 leaves one row or column inside the five-pixel border, too little for a stroke.
    // For the other patterns the number of strokes is left open and the test asks just for an
    // image and no exception.
    if (c.pattern == 0 || c.pattern == 3 || c.lx <= 11 || c.ly <= 11) {
      EXPECT_EQ(result->getStrokeCount(), 0) << c.name;
    }
  }
}

// ------------------------------------------------------------ stroke steps

TEST(Vectorizer, ThinningKeepsOnePointInFourAndTheTail) {
  // A step of four is taken when at least one point follows the one it lands on. With five points
  // the step would land on the last, so all five stay; with six it lands on 4, and 5 follows as
  // the tail.
  struct Case {
    int count;
    std::vector<int> kept;
  } cases[] = {{1, {0}},
               {5, {0, 1, 2, 3, 4}},
               {6, {0, 4, 5}},
               {10, {0, 4, 8, 9}},
               {11, {0, 4, 8, 9, 10}},
               {14, {0, 4, 8, 12, 13}}};
  for (const Case &c : cases) {
    std::vector<TThickPoint> points;
    // The x coordinate carries the point's index, so the surviving indices can be read back from
    // the result.
    for (int i = 0; i < c.count; ++i) points.push_back(TThickPoint(i, 0, 1));
    std::vector<int> kept;
    for (const TThickPoint &p : thinPoints(points)) kept.push_back(int(p.x));
    EXPECT_EQ(kept, c.kept) << c.count;
  }
}

TEST(Vectorizer, ResamplingAndSmoothingAverageNeighbours) {
  // The two ends stay and each pair of neighbours is replaced by its midpoint, thickness included,
  // so three points become four. The inner point (2, 0, 3) itself is gone from the result.
  const std::vector<TThickPoint> resampled =
      resamplePoints({TThickPoint(0, 0, 1), TThickPoint(2, 0, 3), TThickPoint(2, 4, 5)});
  const std::vector<TThickPoint> expected = {TThickPoint(0, 0, 1), TThickPoint(1, 0, 2),
                                             TThickPoint(2, 2, 4), TThickPoint(2, 4, 5)};
  EXPECT_EQ(resampled, expected);

  // Five points or fewer stay; otherwise every inner point takes the mean
  // of its five neighbours, the two end points on each side the nearest
  // inner value.
  std::vector<TThickPoint> five(5, TThickPoint(0, 0, 1));
  five[2].thick = 6;
  smoothThickness(five);
  EXPECT_EQ(five[2].thick, 6);
  // The third value becomes (1 + 2 + 3 + 10 + 4) / 5 = 4 and the fourth (2 + 3 + 10 + 4 + 5) / 5 =
  // 4.8. The means must come from the old values: reusing the new third value would make the
  // fourth 5.
  const double before[] = {1, 2, 3, 10, 4, 5, 6};
  std::vector<TThickPoint> seven;
  for (double t : before) seven.push_back(TThickPoint(0, 0, t));
  smoothThickness(seven);
  const double expectedThick[] = {4, 4, 4, 4.8, 5.6, 5.6, 5.6};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(seven[i].thick, expectedThick[i], 1e-12) << i;

  // Positions likewise, the two points at each end kept.
  std::vector<TThickPoint> zigzag;
  // The third y becomes (0 + 1 + 0 + 1 + 0) / 5 = 0.4 and the fourth 0.6. Evenly spaced x values
  // are their own mean, so x must come out unchanged, and thickness is not averaged here.
  for (int i = 0; i < 7; ++i) zigzag.push_back(TThickPoint(i, i % 2 ? 1 : 0, 1));
  smoothPositions(zigzag);
  const double expectedY[] = {0, 1, 0.4, 0.6, 0.4, 1, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(zigzag[i].x, i, 1e-12) << i;
    EXPECT_NEAR(zigzag[i].y, expectedY[i], 1e-12) << i;
    EXPECT_EQ(zigzag[i].thick, 1);
  }
}

TEST(Vectorizer, EndDirectionsAndThicknessesFollowThePointCount) {
  // Builds a line along the x axis whose point i has thickness 1 + i, so each expected thickness
  // shows which points were averaged.
  auto lineOf = [](int n) {
    CentreLine line;
    for (int i = 0; i < n; ++i) line.points.push_back(TThickPoint(i, 0, 1 + i));
    line.points.front() = TThickPoint(0, 0, 1);
    setLineEnds(line);
    return line;
  };
  const CentreLine one = lineOf(1);
  // A single point gives no second one to take a direction from, so the zero vector stands for "no
  // direction".
  EXPECT_EQ(one.startDir, TPointD());
  EXPECT_EQ(one.points[0].thick, 1);
  const CentreLine three = lineOf(3);
  // Directions point outwards, away from the line, at both ends. On a line running to the right
  // the start therefore gives -1 and the end +1.
  EXPECT_EQ(three.startDir, TPointD(-1, 0));
  EXPECT_EQ(three.endDir, TPointD(1, 0));
  EXPECT_EQ(three.points[1].thick, 2);  // no thickness change below five points
  const CentreLine six = lineOf(6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(six.points[i].thick, 2.5) << i;  // mean of 2 and 3
  for (int i = 3; i < 6; ++i) EXPECT_EQ(six.points[i].thick, 4.5) << i;  // mean of 5 and 4
  const CentreLine twelve = lineOf(12);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(twelve.points[i].thick, 2.5) << i;  // (1+2+3+4)/4
  for (int i = 9; i < 12; ++i) EXPECT_EQ(twelve.points[i].thick, 10.5) << i;
  EXPECT_EQ(twelve.startDir, TPointD(-1, 0));
  EXPECT_EQ(twelve.endDir, TPointD(1, 0));
  // Ends on one point have no direction.
  CentreLine still;
  // Two equal points have a difference of length zero, which cannot be scaled to a unit vector.
  still.points = {TThickPoint(3, 3), TThickPoint(3, 3)};
  setLineEnds(still);
  EXPECT_EQ(still.startDir, TPointD());
  EXPECT_EQ(still.endDir, TPointD());
}

TEST(Vectorizer, SharpCornersSplitWhereTheStraightSidesCross) {
  // From (-first, 0) to the origin, rounded off within two pixels of it,
  // then `second` points along `dir`.
  auto bent = [](int first, int second, TPointD dir) {
    // No point lies on the corner itself. For the right angle the middle one of the three rounding
    // points is (-0.35, 0.35), about half a pixel away, so a split at the origin has to come from
    // extending the two straight sides.
    std::vector<TThickPoint> points;
    for (int i = first; i >= 2; --i) points.push_back(TThickPoint(-i, 0, 1));
    const TPointD in(-1.2, 0.1), out = 1.2 * dir + TPointD(-0.1, 0);
    points.push_back(TThickPoint(in, 1));
    points.push_back(TThickPoint(0.5 * (in + out) + TPointD(0.3, -0.3), 1));
    points.push_back(TThickPoint(out, 1));
    for (int i = 2; i <= second; ++i) points.push_back(TThickPoint(i * dir, 1));
    return points;
  };
  // The turns are 90, about 143 and about 37 degrees. The stub turns by 90 degrees as well, but
  // its second side is 12 pixels long instead of 30, which is too short to split off.
  struct Case {
    const char *name;
    std::vector<TThickPoint> points;
    bool split;
  } cases[] = {{"right angle", bent(30, 30, TPointD(0, 1)), true},
               {"sharp", bent(30, 30, TPointD(-0.8, 0.6)), true},
               {"gentle", bent(30, 30, TPointD(0.8, 0.6)), false},
               {"stub", bent(30, 12, TPointD(0, 1)), false}};
  for (const Case &c : cases) {
    const std::vector<std::vector<TThickPoint>> pieces = splitAtCorners(c.points);
    // Stops the test on a wrong count, since pieces[1] is read below.
    ASSERT_EQ(pieces.size(), c.split ? 2u : 1u) << c.name;
    if (!c.split) {
      EXPECT_EQ(pieces[0], c.points) << c.name;
      continue;
    }
    // Both pieces carry the crossing point, so the strokes made from them meet without a gap.
    EXPECT_EQ(pieces[0].back(), pieces[1].front()) << c.name;
    EXPECT_NEAR(pieces[0].back().x, 0, 0.05) << c.name;
    EXPECT_NEAR(pieces[0].back().y, 0, 0.05) << c.name;
    EXPECT_EQ(pieces[0].front(), c.points.front()) << c.name;
    EXPECT_EQ(pieces[1].back(), c.points.back()) << c.name;
  }
  // A small circle turns as sharply, but nowhere runs straight.
  std::vector<TThickPoint> circle;
  // With radius 8 the path turns through 90 degrees in under 13 pixels. Sixty steps of 0.1 radian
  // make 6 of the 6.28 needed for a full turn, so the path stays open.
  for (int i = 0; i < 60; ++i) circle.push_back(TThickPoint(8 * std::cos(i * 0.1), 8 * std::sin(i * 0.1), 1));
  EXPECT_EQ(splitAtCorners(circle).size(), 1u);
}

TEST(Vectorizer, WeldingJoinsNearbyEndsKeepingTheirThickness) {
  // The gaps lie on both sides of the welding distance, which falls between 0.0099 and 0.011.
  struct Case {
    double gap;
    bool welded;
  } cases[] = {{0.005, true}, {0.0099, true}, {0.011, false}, {1, false}};
  for (const Case &c : cases) {
    TStroke a(std::vector<TThickPoint>{{0, 0, 1}, {5, 0, 1}, {10, 0, 2}});
    TStroke b(std::vector<TThickPoint>{{10 + c.gap, 0, 3}, {15, 5, 1}, {20, 10, 1}});
    // The strokes are passed by pointer and changed in place; a and b are read again right after.
    weldEnds({&a, &b});
    const TThickPoint ea = a.getControlPoint(2), eb = b.getControlPoint(0);
    // Exact comparison on purpose: welded ends must be the same point, not merely close. They meet
    // halfway, so a gap of 0.005 puts both at x = 10.0025, while each keeps its own thickness.
    EXPECT_EQ(ea.point() == eb.point(), c.welded) << c.gap;
    EXPECT_EQ(ea.thick, 2);
    EXPECT_EQ(eb.thick, 3);
    if (c.welded) {
      EXPECT_NEAR(ea.x, 10 + c.gap / 2, 1e-12);
    }
    EXPECT_EQ(a.getControlPoint(0).point(), TPointD(0, 0));
  }
}

// ------------------------------------------------------------- tracing

TEST(Vectorizer, AFivePixelLineIsOneStrokeOnItsCentre) {
  Canvas canvas(120, 60);
  canvas.line(TPointD(20, 30), TPointD(100, 30), 2);  // rows 28 to 32
  TVectorImageP result = canvas.trace();
  ASSERT_EQ(result->getStrokeCount(), 1);
  const TStroke *s = result->getStroke(0);
  EXPECT_EQ(s->getStyle(), 22);
  // The rounded ends carry the ink from x = 18 to x = 102, so a centre line inside the ink stays
  // between 17 and 103.
  for (const TThickPoint &p : pointsOf(s)) {
    EXPECT_NEAR(p.y, 30, 0.5);
    EXPECT_GT(p.x, 17);
    EXPECT_LT(p.x, 103);
  }
  EXPECT_GT(s->getLength(), 60);
  // Thickness is a half width: five rows of ink give 2.5.
  EXPECT_NEAR(s->getThickPoint(0.5).thick, 2.5, 0.6);
}

TEST(Vectorizer, AOnePixelLineTracesThroughSharedPixels) {
  Canvas canvas(100, 60);
  canvas.line(TPointD(20, 30), TPointD(80, 30), 0.5);
  // Runs the steps by hand to see the raw centre line before any smoothing. linkContours has to
  // come first, because traceAll walks the contours it links.
  Work work(canvas.raster);
  work.linkContours();
  work.traceAll();
  int lines = 0;
  for (const CentreLine &l : work.lines()) {
    // The list can hold entries without points, and those do not count as lines.
    if (l.points.empty()) continue;
    ++lines;
    ASSERT_GT(l.points.size(), 30u);
    // Where the edges share a pixel, thickness 0.2; between two pixels, half
    // their distance.
    for (std::size_t i = 3; i + 3 < l.points.size(); ++i) {
      EXPECT_EQ(l.points[i].y, 30);
      // The two edges advance along the same row of pixels. With both at x = 40 the point is at 40
      // with thickness 0.2; with one at 40 and the other at 41 it is at 40.5 with half of their
      // distance, 0.5.
      EXPECT_EQ(l.points[i].thick, l.points[i].x == std::floor(l.points[i].x) ? 0.2 : 0.5);
    }
  }
  EXPECT_EQ(lines, 1);
  TVectorImageP result = canvas.trace();
  ASSERT_EQ(result->getStrokeCount(), 1);
  for (const TThickPoint &p : pointsOf(result->getStroke(0))) EXPECT_NEAR(p.y, 30, 0.5);
}

TEST(Vectorizer, LinesWiderThan44PixelsAreNotTraced) {
  // The half widths give 41, 51 and 81 rows of ink. Even the widest covers rows 60 to 140, far
  // from the border, so width alone decides.
  struct Case {
    double halfWidth;
    bool traced;
  } cases[] = {{20, true}, {25, false}, {40, false}};
  for (const Case &c : cases) {
    Canvas canvas(260, 200);
    canvas.line(TPointD(60, 100), TPointD(200, 100), c.halfWidth);
    EXPECT_EQ(canvas.trace()->getStrokeCount() > 0, c.traced) << c.halfWidth;
  }
}

TEST(Vectorizer, ASuddenWideningCutsTheWalkWithAJunction) {
  Canvas canvas(200, 80);
  canvas.line(TPointD(20, 40), TPointD(100, 40), 1.5);
  // The line grows from 3 to 13 rows. The rounded start of the wide part reaches back to x = 94,
  // so the cut is looked for around 97 and not at 100.
  canvas.line(TPointD(100, 40), TPointD(180, 40), 6);
  Work work(canvas.raster);
  work.linkContours();
  work.traceAll();
  bool cutNearStep = false;
  for (const CentreLine &l : work.lines())
    for (const LineJunction *j : {l.startJunction, l.endJunction})
      if (j && !l.points.empty()) {
        // A junction may sit at either end of its line, so the end to measure is the one that j
        // belongs to.
        const TThickPoint &end = j == l.startJunction ? l.points.front() : l.points.back();
        if (std::abs(end.x - 97) < 8 && std::abs(end.y - 40) < 3) cutNearStep = true;
      }
  EXPECT_TRUE(cutNearStep);
}

TEST(Vectorizer, ShortSpursAreDroppedAndLongArmsKept) {
  // A T whose stem is a stub: two strokes bent to the stub's end.
  Canvas spur(200, 100);
  spur.line(TPointD(20, 50), TPointD(180, 50), 2);
  // The stub ends at y = 62, while the bar's ink reaches y = 52, so about 12 pixels of it stand
  // out.
  spur.line(TPointD(100, 50), TPointD(100, 62), 2);
  TVectorImageP a = spur.trace();
  ASSERT_EQ(a->getStrokeCount(), 2);
  TPointD meet[2];
  for (int i = 0; i < 2; ++i) {
    const TStroke *s = a->getStroke(i);
    const TPointD p0 = s->getPoint(0), p1 = s->getPoint(1);
    // A stroke may run either way, so the end nearer to x = 100 is taken as the meeting end.
    meet[i] = std::abs(p0.x - 100) < std::abs(p1.x - 100) ? p0 : p1;
    EXPECT_NEAR(meet[i].x, 100, 2) << i;
    EXPECT_GT(meet[i].y, 53) << i;  // at the stub's end, not on the bar
  }
  // Exact equality: both strokes must end on one shared point.
  EXPECT_EQ(meet[0], meet[1]);

  // With a long stem: three lines meet where the bar continues; the two
  // halves of the bar continue each other and join, the stem stays and
  // reaches the bar.
  Canvas tee(200, 160);
  tee.line(TPointD(20, 50), TPointD(180, 50), 2);
  tee.line(TPointD(100, 50), TPointD(100, 140), 2);
  // Stops after settling the junctions, before lines are joined, so the bar still counts as two
  // halves beside the stem. The complete conversion further down gives two strokes.
  Work work(tee.raster);
  work.linkContours();
  work.traceAll();
  work.settleJunctions();
  int lines = 0;
  for (const CentreLine &l : work.lines()) lines += !l.points.empty();
  EXPECT_EQ(lines, 3);
  TVectorImageP b = tee.trace();
  ASSERT_EQ(b->getStrokeCount(), 2);
  int stems = 0;
  for (int i = 0; i < 2; ++i) {
    const TStroke *s = b->getStroke(i);
    const TPointD p0 = s->getPoint(0), p1 = s->getPoint(1);
    // The bar's ends lie about 160 apart in x and the stem's almost none, which tells the two
    // apart whatever their order.
    if (std::abs(p0.x - p1.x) > 100) continue;  // the bar
    ++stems;
    // The stem has to reach the bar's centre line at y = 50, not stop at the edge of its ink at y
    // = 52.
    EXPECT_NEAR(std::min(p0.y, p1.y), 50, 1);
    EXPECT_GT(std::max(p0.y, p1.y), 135);
  }
  EXPECT_EQ(stems, 1);
  // Each sample must lie close to one of the two centre lines, y = 50 or x = 100, so a bend near
  // the junction would show.
  for (int i = 0; i < b->getStrokeCount(); ++i)
    for (const TThickPoint &p : pointsOf(b->getStroke(i)))
      EXPECT_LT(std::min(std::abs(p.y - 50), std::abs(p.x - 100)), 2.5) << i;
}

TEST(Vectorizer, CrossingsJoinStraightAndCornersStayApart) {
  Canvas cross(200, 200);
  cross.line(TPointD(30, 30), TPointD(170, 170), 2);
  cross.line(TPointD(30, 170), TPointD(170, 30), 2);
  TVectorImageP x = cross.trace();
  ASSERT_EQ(x->getStrokeCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // Half a diagonal is about 99 long, so this rules out strokes cut at the crossing. A stroke
    // turning there, say from (30, 30) to (30, 170), would still pass with 140; the chord check
    // below catches it, as (100, 100) lies 70 off that chord.
    EXPECT_GT(distance(x->getStroke(i)->getPoint(0), x->getStroke(i)->getPoint(1)), 120) << i;
    EXPECT_LT(offChord(x->getStroke(i)), 2) << i;
  }

  Canvas corner(200, 200);
  corner.line(TPointD(30, 40), TPointD(160, 40), 2);
  corner.line(TPointD(160, 40), TPointD(160, 170), 2);
  TVectorImageP c = corner.trace();
  ASSERT_EQ(c->getStrokeCount(), 2);
  // One stroke running round the corner would stray about 92 pixels from its chord, so the small
  // limit shows that the two sides stayed separate.
  for (int i = 0; i < 2; ++i) EXPECT_LT(offChord(c->getStroke(i)), 2.5) << i;
}

// ------------------------------------------------------------- the loader

TEST(Vectorizer, TheSceneLoadsARasterAsATracedLevel) {
  // Has to come before loadVectorizedLevel, and is undone at the end with setVectorizer(nullptr)
  // because the setting is static and outlives the scene.
  installVectorizer();
  const TFilePath dir(kovtest::makeTempDir("vectorize"));
  Canvas canvas(160, 120);
  canvas.line(TPointD(20, 60), TPointD(140, 60), 2);
  TImageWriter::save(dir + "scan.png", TRasterP(canvas.raster));
  TSceneModel scene;
  scene.loadVectorizedLevel(0, 1, dir + "scan.png");
  ASSERT_TRUE(scene.getMainLevel());
  TVectorImageP frame(scene.getMainLevel()->getLevel()->frame(TFrameId(1)));
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->getStrokeCount(), 1);
  // Centred on the origin.
  const TPointD mid = frame->getStroke(0)->getPoint(0.5);
  // The line's middle (80, 60) is also the middle of the 160 x 120 raster. The limit is looser in
  // x, since ends traced a little short or long shift the midpoint along the line.
  EXPECT_NEAR(mid.x, 0, 3);
  EXPECT_NEAR(mid.y, 0, 1);
  TSceneModel::setVectorizer(nullptr);
}


TEST(Vectorizer, CheckerboardDitherReadsAsPaperButThinDiagonalCrossingsStay) {
  // A patch of one-pixel checkerboard beside two one-pixel diagonals that
  // cross: the dither gives no stroke, the crossing two straight ones.
  Canvas canvas(160, 100);
  for (int y = 20; y < 80; ++y)
    for (int x = 10; x < 70; ++x)
      if ((x + y) % 2) canvas.pixel(x, y);
  // Both diagonals pass through (115, 50) at i = 25. There the crossing pixel has ink at its four
  // corners and paper on its four sides, just like a pixel inside the checkerboard, so its direct
  // neighbours alone cannot tell the two apart.
  for (int i = 0; i <= 50; ++i) {
    canvas.pixel(90 + i, 25 + i);
    canvas.pixel(140 - i, 25 + i);
  }
  Work work(canvas.raster);
  work.dropDither();
  // The coordinates add up to 81, so this pixel was painted as ink and dropDither has turned it
  // into paper.
  EXPECT_FALSE(work.ink(40, 41));
  EXPECT_TRUE(work.ink(115, 50)) << "the crossing pixel";
  TVectorImageP result = canvas.trace();
  ASSERT_EQ(result->getStrokeCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // A whole diagonal is about 71 long and a half about 35, so each stroke must run straight
    // through the crossing.
    EXPECT_GT(result->getStroke(i)->getLength(), 60);
    // The checkerboard ends at x = 69 and the diagonals start at 90, so a box beginning past 85
    // holds nothing traced from the patch.
    EXPECT_GT(result->getStroke(i)->getBBox().x0, 85);
  }
}
