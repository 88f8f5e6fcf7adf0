// The region computer against a judge made from pixels (regionjudge.h):
// every area the ink encloses lies in a region, areas parted by lines in
// different ones, and no region covers the outside. By default seeds 1 to
// 200 run and 200 more spread up to a million; KOV_REGIONORACLE_SEEDS sets
// how many random drawings run instead (KOV_REGIONORACLE_FIRST the first
// seed); a failing drawing is described and drawn under the temporary folder.
//
// Where pixels cannot decide by design the judge leaves the areas beside
// the place out: an end at a hair from a line (the computer joins ends
// within a snap distance), an end at the closing distance of its own path,
// centre lines passing within a pixel or two without meeting, a line
// turning back within a pixel or two of another; a drawing
// with ink less than two pixels wide is left out whole, and cells within two
// pixels of the ink are not judged. The random drawings are judged at 0.25
// units a cell; thin ink, small faces and the places where pieces leave a
// node side by side are judged at finer cells in cases of their own.
// Regions are the faces of the centre lines and of the ends closing their
// own stroke: an area the ink of different strokes closes without their
// lines meeting is outside every region by design.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "handdrawing.h"
#include "regionjudge.h"
#include "tvectorimage.h"

namespace {
std::string caseFolder() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kov-regionoracle";
  std::filesystem::create_directories(dir);
  return dir.string();
}

TVectorImageP imageOf(const std::vector<handdrawing::Gesture> &gestures) {
  TVectorImageP image(new TVectorImage());
  for (const handdrawing::Gesture &g : gestures) image->addStroke(handdrawing::penStroke(g), false);
  image->findRegions();
  return image;
}

std::string describe(const std::vector<handdrawing::Gesture> &gestures, const TVectorImage &image) {
  std::string out;
  for (size_t k = 0; k < gestures.size(); ++k) {
    out += "  stroke " + std::to_string(k) + ": " + gestures[k].describe() + ", control points";
    const TStroke *s = image.getStroke(int(k));
    for (int i = 0; i < s->getControlPointCount(); ++i) {
      char buf[80];
      const TThickPoint &p = s->getControlPoint(i);
      std::snprintf(buf, sizeof buf, " %.4f,%.4f,%.4f", p.x, p.y, p.thick);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

std::string faults(const regionjudge::Verdict &v) {
  std::string out;
  for (const std::string &f : v.faults) out += "  " + f + "\n";
  return out;
}

// A pen arc round `c` from `a0` to `a1` degrees, points every 5 degrees.
handdrawing::Gesture arc(TPointD c, double r, double a0, double a1, double thick) {
  handdrawing::Gesture g;
  g.kind = "arc";
  g.centre = c, g.radius = r, g.thick = thick, g.zoom = 4, g.accuracy = 50;
  for (double a = a0; a < a1; a += 5) g.points.push_back(c + r * TPointD(std::cos(a * M_PI / 180), std::sin(a * M_PI / 180)));
  g.points.push_back(c + r * TPointD(std::cos(a1 * M_PI / 180), std::sin(a1 * M_PI / 180)));
  return g;
}
// A pen line from `a` to `b`, points a unit apart.
handdrawing::Gesture line(TPointD a, TPointD b, double thick) {
  handdrawing::Gesture g;
  g.kind = "line", g.thick = thick, g.zoom = 4, g.accuracy = 50;
  const int n = std::max(1, int(std::ceil(tdistance(a, b))));
  for (int i = 0; i <= n; ++i) g.points.push_back(a + (double(i) / n) * (b - a));
  return g;
}
// The strokes `keep` of random drawing `seed`.
std::vector<handdrawing::Gesture> cut(unsigned seed, const std::vector<int> &keep) {
  const std::vector<handdrawing::Gesture> all = handdrawing::drawing(seed);
  std::vector<handdrawing::Gesture> out;
  for (int k : keep) out.push_back(all[k]);
  return out;
}
// Cuts of random drawings where pixels cannot decide a place: each judged
// whole has no fault and the place `why` among its doubts (drawn in
// `name`-seed.png under the temporary folder).
struct CutCase {
  unsigned seed;
  std::vector<int> strokes;  // of that random drawing
};
void expectLeftOut(const std::vector<CutCase> &cases, const std::string &name, const std::string &why) {
  for (const CutCase &c : cases) {
    const std::vector<handdrawing::Gesture> strokes = cut(c.seed, c.strokes);
    TVectorImageP image = imageOf(strokes);
    const std::string png = caseFolder() + "/" + name + "-" + std::to_string(c.seed) + ".png";
    const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
    ASSERT_TRUE(v.decided) << c.seed << ": " << v.undecided;
    EXPECT_TRUE(v.faults.empty()) << c.seed << " (drawn in " << png << "):\n" << faults(v) << describe(strokes, *image);
    EXPECT_EQ(v.doubts.count(why), 1u) << c.seed;
  }
}
handdrawing::Gesture ring(TPointD c, double r, double thick) {
  handdrawing::Gesture g;
  g.kind = "ring", g.ring = true, g.centre = c, g.radius = r, g.thick = thick;
  return g;
}
}  // namespace

// A ring crossing the gap of an arc that its thickness closes (the arc's
// ends 3.5 units apart, its ink wider): the ring, the arc and their overlap
// are three areas and three regions, as with the arc drawn closed.
TEST(RegionOracle, StrokeClosedByItsThicknessAcrossAnotherStrokeBoundsEveryArea) {
  struct Case {
    const char *name;
    std::vector<handdrawing::Gesture> strokes;
  } cases[] = {
      {"arc of thickness 2", {ring({0, 0}, 20, 1), arc({-20, 20}, 20, 5, 355, 2)}},
      {"arc of thickness 3", {ring({0, 0}, 20, 1), arc({-20, 20}, 20, 5, 355, 3)}},
      {"arc drawn first", {arc({-20, 20}, 20, 5, 355, 2), ring({0, 0}, 20, 1)}},
      {"arc closed as a loop", {ring({0, 0}, 20, 1), ring({-20, 20}, 20, 2)}},
  };
  int n = 0;
  for (const Case &c : cases) {
    TVectorImageP image = imageOf(c.strokes);
    const std::string png = caseFolder() + "/closedacross-" + std::to_string(++n) + ".png";
    const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
    ASSERT_TRUE(v.decided) << c.name << ": " << v.undecided;
    EXPECT_EQ(v.enclosedAreas, 3) << c.name;
    EXPECT_TRUE(v.faults.empty()) << c.name << " (drawn in " << png << "):\n" << faults(v) << describe(c.strokes, *image);
  }
}

// A thin line crossing an arc and leaving through the gap the arc's
// thickness closes, to end outside: its ink and its piece up to the bridge
// part the arc's inside in two, two areas and two regions.
TEST(RegionOracle, LineLeavingThroughAGapClosedByTheThicknessPartsTheInside) {
  const std::vector<handdrawing::Gesture> strokes = {arc({0, 0}, 20, 5, 355, 2), line({-2, 24}, {23, -3.25}, 0.3)};
  TVectorImageP image = imageOf(strokes);
  const std::string png = caseFolder() + "/throughgap.png";
  const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
  ASSERT_TRUE(v.decided) << v.undecided;
  EXPECT_EQ(v.enclosedAreas, 2);
  EXPECT_GT(v.crossedClosings, 0);
  EXPECT_TRUE(v.faults.empty()) << "drawn in " << png << ":\n" << faults(v) << describe(strokes, *image);
}

// An arc whose ends lie a hair further apart than their two thicknesses:
// the ink leaves a gap a cell wide that the judge's lines, drawn meeting
// at that doubtful place, close. The areas there are left out, not judged.
TEST(RegionOracle, InkOpenAtADoubtfulClosingIsLeftOut) {
  TVectorImageP image(new TVectorImage());
  image->addStroke(new TStroke({
       {-38.25, -8.5, 0.393357}, {-37.7211, -11.1965, 0.395978}, {-36.75, -13.75, 0.400673},
       {-34.4415, -18.5498, 0.40559}, {-31.25, -22.75, 0.421566}, {-14.7635, -40.242, 0.457988},
       {9, -37.25, 0.476435}, {27.3638, -32.7737, 0.490908}, {33.25, -14.75, 0.49901},
       {37.333, -0.29877, 0.505428}, {32.25, 14, 0.502798}, {28.4167, 23.8561, 0.502187},
       {20.25, 30.5, 0.497144}, {15.3406, 33.7209, 0.494639}, {9.75, 35.5, 0.490556},
       {4.81675, 36.6394, 0.48765}, {-0.25, 36.5, 0.482919}, {-25.1828, 33.4516, 0.467303},
       {-36.5, 11, 0.425972}, {-38.0657, 6.47852, 0.417839}, {-39, 1.75, 0.412487},
       {-39.2807, -3.07345, 0.406144}, {-38.5, -7.75, 0.393357}}));
  const regionjudge::Verdict v = regionjudge::judge(*image, 0.25);
  ASSERT_TRUE(v.decided) << v.undecided;
  EXPECT_TRUE(v.faults.empty()) << faults(v);
  EXPECT_EQ(v.doubts.count("an end at the closing distance of its own path"), 1u);
  EXPECT_GE(v.doubtfulAreas, 1);
}

// A line passing half a unit outside a ring, crossed there by a third line
// that ends short of the ring: the ring and the line never meet, so the
// sliver between them from one cross line to the other is one region. The
// judge's cells join the two lines where they pass near; that the third
// line meets one of them there does not make them meet.
TEST(RegionOracle, LinesPassingNearACrossingOfOnlyOneOfThemAreLeftOut) {
  const std::vector<handdrawing::Gesture> strokes = {
      ring({0, 0}, 20, 0.3), line({-30, 20.5}, {30, 20.5}, 0.3), line({-10, 10}, {-10, 30}, 0.3),
      line({10, 10}, {10, 30}, 0.3), line({5, 30}, {5, 20.4}, 0.3)};
  TVectorImageP image = imageOf(strokes);
  const std::string png = caseFolder() + "/nearcrossing.png";
  const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
  ASSERT_TRUE(v.decided) << v.undecided;
  EXPECT_TRUE(v.faults.empty()) << "drawn in " << png << ":\n" << faults(v) << describe(strokes, *image);
  EXPECT_EQ(v.doubts.count("centre lines pass within a pixel or two without meeting"), 1u);
  EXPECT_GE(v.doubtfulAreas, 2);
}

// Two rings passing 0.3 apart inside a big ring, a line from the big ring
// above crossing one of them just beside the pass and ending there, and a
// line from below likewise crossing the other: the pairs near the pass lie
// beside a meeting of one of the rings, yet the lines' free ends join the
// other to nothing, so the computer's one region runs through the pass
// from the left half to the right while the judge's cells close it. The
// areas beside it are left out. A line crossing both rings at the pass
// joins them there: judged.
TEST(RegionOracle, LinesPassingNearALineEndingBetweenThemAreLeftOut) {
  struct Case {
    const char *name;
    std::vector<handdrawing::Gesture> strokes;
    size_t doubts;
  } cases[] = {
      {"each ring crossed by a line ending in the pass",
       {ring({0, 0}, 20, 0.3), ring({-5.15, 0}, 5, 0.3), ring({5.15, 0}, 5, 0.3), line({-0.3, 25}, {-0.3, 0}, 0.3),
        line({0.3, -25}, {0.3, 0}, 0.3)},
       1},
      {"both rings crossed by one line",
       {ring({0, 0}, 20, 0.3), ring({-5.15, 0}, 5, 0.3), ring({5.15, 0}, 5, 0.3), line({-25, 0}, {25, 0}, 0.3)},
       0},
  };
  int n = 0;
  for (const Case &c : cases) {
    TVectorImageP image = imageOf(c.strokes);
    const std::string png = caseFolder() + "/nearmeeting-" + std::to_string(++n) + ".png";
    const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
    ASSERT_TRUE(v.decided) << c.name << ": " << v.undecided;
    EXPECT_TRUE(v.faults.empty()) << c.name << " (drawn in " << png << "):\n" << faults(v) << describe(c.strokes, *image);
    EXPECT_EQ(v.doubts.count("centre lines pass within a pixel or two without meeting"), c.doubts) << c.name;
  }
}

// Lines crossing twice a hair apart (a loop over a thin loop's line, 0.003
// deep over 0.4 units) or passing at a hair without crossing (a scribble
// beside an arc, 0.002 apart): the computer's lines, flattened within 0.02
// units, may cross there or not, and the areas beside the pieces from there
// on are left out, not judged.
TEST(RegionOracle, LinesMeetingWithinTheFlatteningErrorAreLeftOut) {
  expectLeftOut({{1392, {1, 3, 4}}, {2080, {4, 6}}}, "flattening",
                "centre lines cross again or part within the flattening's error");
}

// A loop whose end comes to 0.068 of a figure eight's line along it at a
// shallow angle (1008): whether it meets the line (the computer joins ends
// within 0.05) is left open, and with it the area its piece from there to
// its next meeting closes, however far from the end that area lies. Also a
// figure eight whose start lies 0.069 from a loop's line, its end bridged to
// that start, the bridge and its last piece running within a pixel of the
// loop (205147): the run beside the loop is in doubt with the start.
TEST(RegionOracle, AnEndAtAHairFromALineItRunsAlongIsLeftOut) {
  expectLeftOut({{1008, {1, 10}}, {205147, {0, 1, 3, 4}}}, "hairalong", "an end within a hair of another stroke's line");
}

// An arc's free end lying in the ink of a figure eight whose end closes it
// by the thickness, half a unit from the judge's line to the point met:
// the closing joint runs through the ink either way (the computer pulls the
// path to the end), so whether the arc's line meets it is left open.
TEST(RegionOracle, AnEndInTheInkWhereAStrokeClosesIsLeftOut) {
  const std::vector<handdrawing::Gesture> all = handdrawing::drawing(1708);
  const std::vector<handdrawing::Gesture> strokes = {all[3], all[6], all[8]};
  TVectorImageP image = imageOf(strokes);
  const std::string png = caseFolder() + "/endinclosing.png";
  const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
  ASSERT_TRUE(v.decided) << v.undecided;
  EXPECT_TRUE(v.faults.empty()) << "drawn in " << png << ":\n" << faults(v) << describe(strokes, *image);
  EXPECT_EQ(v.doubts.count("an end in the ink where a stroke closes by its thickness"), 1u);
}

// A scribble turning back 0.2 from a thick arc's line, inside its ink, where
// a thin loop crosses the arc: the computer's lines do not meet there (no
// end, no crossing), the judge's cells join them by the pass alone, so the
// areas either side of the scribble's turns are left out, not judged.
TEST(RegionOracle, ALineTurningBackAtAHairFromAnotherIsLeftOut) {
  const std::vector<handdrawing::Gesture> strokes = cut(11219, {0, 1, 2, 5});
  TVectorImageP image = imageOf(strokes);
  const std::string png = caseFolder() + "/turningback.png";
  const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
  ASSERT_TRUE(v.decided) << v.undecided;
  EXPECT_TRUE(v.faults.empty()) << "drawn in " << png << ":\n" << faults(v) << describe(strokes, *image);
  EXPECT_EQ(v.doubts.count("a line turns back within a pixel or two of another line"), 1u);
}

// A line passing a pixel or two from where others meet, meeting none of
// them there: a ring 0.26 from a line's free end just past the line's
// crossing with a scribble (44933), an arc's free end likewise 0.23 from a
// scribble it does not meet (46985), a figure eight's corner 0.17 from the
// crossing of an arc and a loop (13228), a scribble passing 0.5 from where a
// loop crosses another scribble (12389). The computer's lines do not meet
// there (no end, no crossing within the snap distance), the judge's cells
// join the line to that meeting, so the areas beside it are left out.
TEST(RegionOracle, ALinePassingNearAMeetingOfOthersIsLeftOut) {
  expectLeftOut({{44933, {4, 8, 9}}, {46985, {2, 4, 6}}, {13228, {0, 2, 3, 6}}, {12389, {3, 4, 8}}}, "passingnear",
                "centre lines pass within a pixel or two without meeting");
}

// Cuts of random drawings the computer once got wrong, judged whole:
// scribbles and figure eights drawn twice round whose passes meet at one
// point and run on side by side to nodes apart (14732, 16132, 19055); a
// figure eight drawn twice round whose start pulls the middle pass and
// whose end touches that pass where the pull moved it (19786); a letter's
// end on a scribble's path where the scribble's start pulls it (13352); a
// figure eight drawn on over its start, its end touching the first pass it
// runs beside (19854); a scribble's end touching its path where its start
// pulls the path away (38967); strokes whose end pulls a long stretch of
// their path that another stroke's line crosses, the pull parting the line
// from the path or joining it to the path (16282, 18449, 31957, 34868,
// 39349, 48075, 205721); a line ending on a loop's path where the loop's end
// pulls it, its last stretch hooking along the path (36582); a scribble
// turning back just past where a loop meets it, to run on along the loop
// (201959). Judged at 0.05 units a cell: a thick scribble whose end touches
// its path where its start pulls the path away, the pulled path run through
// the end (18803; run past it, the path cut across a notch of the outside
// between the start's ink and the path's, a fraction of a unit wide).
TEST(RegionOracle, DrawingsOnceWrongAgreeWithTheInk) {
  struct Case {
    unsigned seed;
    std::vector<int> strokes;  // of that random drawing
    double cell = 0.25;
  } cases[] = {{14732, {0, 2}}, {16132, {2}}, {19055, {5}}, {19786, {1}},
               {13352, {0, 1}}, {19854, {0}}, {38967, {3, 4}}, {16282, {2, 3}}, {18449, {1, 4}},
               {31957, {2, 5}}, {34868, {1, 2, 3, 5}}, {39349, {4, 7}}, {48075, {0, 2}}, {205721, {2, 4}},
               {36582, {3, 5}}, {201959, {2, 6}}, {18803, {3}, 0.05}};
  for (const Case &c : cases) {
    const std::vector<handdrawing::Gesture> strokes = cut(c.seed, c.strokes);
    TVectorImageP image = imageOf(strokes);
    const std::string png = caseFolder() + "/oncewrong-" + std::to_string(c.seed) + ".png";
    const regionjudge::Verdict v = regionjudge::judge(*image, c.cell, png);
    ASSERT_TRUE(v.decided) << c.seed << ": " << v.undecided;
    EXPECT_GE(v.enclosedAreas, 1) << c.seed;
    EXPECT_TRUE(v.faults.empty()) << c.seed << " (drawn in " << png << "):\n" << faults(v) << describe(strokes, *image);
  }
}

// The drawings among the seeds run by default where the computer and the
// judge still disagree, not yet mended, with the count of faults the judge
// finds in each. A listed drawing that finds more faults, fewer, or none fails too:
// the list shrinks as the computer is mended.
namespace {
const std::map<int, int> &knownDisagreements() {
  static const std::map<int, int> known = {};
  return known;
}
}  // namespace

// Random hand-drawn drawings: the computer agrees with the judge on every
// drawing the judge can decide but those listed above, and the judge
// decides most of them.
TEST(RegionOracle, RandomDrawingsAgreeWithTheInk) {
  // By default also a fixed sample spread up to a million: drawings no mend
  // was made against.
  std::vector<int> spread;
  for (int k = 1; k <= 200; ++k) spread.push_back(k * 4999 + 7);
  const std::vector<int> list = handdrawing::seedsToRun("KOV_REGIONORACLE", 200, spread);
  const int count = int(list.size());
  int undecided = 0, failed = 0, areas = 0, inkOnly = 0, doubtful = 0;
  std::map<std::string, int> reasons, kinds;
  for (const int seed : list) {
    const std::vector<handdrawing::Gesture> gestures = handdrawing::drawing(unsigned(seed));
    TVectorImageP image = imageOf(gestures);
    const std::string png = caseFolder() + "/seed-" + std::to_string(seed) + ".png";
    const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
    const auto known = knownDisagreements().find(seed);
    if (!v.decided) {
      if (known != knownDisagreements().end())
        ADD_FAILURE() << "seed " << seed << " is listed as disagreeing but is no longer decided: " << v.undecided;
      ++undecided;
      reasons[v.undecided.substr(0, v.undecided.find(" at ("))]++;
      continue;
    }
    areas += v.enclosedAreas, inkOnly += v.inkOnlyAreas, doubtful += v.doubtfulAreas;
    for (const auto &[why, n] : v.doubts) reasons[why] += n;
    if (known != knownDisagreements().end()) {
      if (int(v.faults.size()) > known->second)
        ADD_FAILURE() << "seed " << seed << " (listed with " << known->second << " faults) got worse (drawn in " << png
                      << "):\n" << faults(v) << describe(gestures, *image);
      else if (int(v.faults.size()) < known->second)
        ADD_FAILURE() << "seed " << seed << " (listed with " << known->second << " faults) now has "
                      << v.faults.size() << ": update its entry, or remove it when none";
      if (!v.faults.empty()) ++failed;
      continue;
    }
    if (!v.faults.empty()) {
      ++failed;
      for (const std::string &f : v.faults) kinds[f.substr(0, std::min(f.find(" ("), f.find(':')))]++;
      kinds[v.crossedClosings ? "drawings with an end closing its stroke across another line"
            : v.closings      ? "drawings with ends closing their stroke, none across another line"
                              : "drawings without ends closing their stroke"]++;
      ADD_FAILURE() << "seed " << seed << " (drawn in " << png << "; " << v.closings
                    << " ends closing their stroke by the thickness, " << v.crossedClosings
                    << " of them across another line):\n" << faults(v) << describe(gestures, *image);
    }
  }
  std::string summary;
  for (const auto &[reason, n] : reasons) summary += "  left out, " + reason + ": " + std::to_string(n) + "\n";
  for (const auto &[kind, n] : kinds) summary += "  fault, " + kind + ": " + std::to_string(n) + "\n";
  std::printf("%d drawings from seed %d on: %d failed, %d undecided, %d enclosed areas judged, %d left out beside a doubt, "
              "%d closed by ink alone\n%s",
              count, list.front(), failed, undecided, areas, doubtful, inkOnly, summary.c_str());
  // The judge decides most of what it sees: about a quarter of the enclosed
  // areas lie beside a doubt (0.24 over 100,000 drawings, 0.255 at most in
  // runs of 2,500).
  EXPECT_LE(undecided, count / 10) << summary;
  EXPECT_LE(100 * doubtful, 27 * areas) << summary;
  EXPECT_GE(areas, 5 * count) << "too few enclosed areas judged";
}

// Small faces the centre lines of thin strokes enclose where they cross (a
// triangle of three lines, a diamond of two pairs), under a unit square,
// the ink leaving a little of each free: judged at 0.02 units a cell, each
// face is an enclosed area that a region covers.
TEST(RegionOracle, SmallFacesBetweenThinStrokesHaveRegions) {
  struct Case {
    const char *shape;
    double area, thick;  // of the face of the lines; half the ink's width
  } cases[] = {
      {"triangle", 0.3, 0.1}, {"triangle", 0.6, 0.2}, {"triangle", 0.9, 0.25},
      {"diamond", 0.3, 0.1},  {"diamond", 0.5, 0.2},  {"diamond", 0.9, 0.3},
  };
  // A straight stroke through a and b, running on 3 units beyond each.
  auto through = [](TPointD a, TPointD b, double thick) {
    const TPointD d = (3 / tdistance(a, b)) * (b - a), p = a - d, q = b + d;
    return new TStroke({TThickPoint(p, thick), TThickPoint(0.5 * (p + q), thick), TThickPoint(q, thick)});
  };
  for (const Case &c : cases) {
    char name[80];
    std::snprintf(name, sizeof name, "%s of %g between ink %g wide", c.shape, c.area, 2 * c.thick);
    // A triangle a little off equilateral; a diamond of sides at 60 degrees.
    std::vector<TPointD> corners;
    if (std::string(c.shape) == "triangle") {
      const double side = std::sqrt(4 * c.area / std::sqrt(3.0));
      corners = {{0, 0}, {side, 0.1}, {0.45 * side, 0.9 * side}};
    } else {
      const double side = std::sqrt(c.area / std::sin(M_PI / 3)), h = side * std::sin(M_PI / 3);
      corners = {{0, 0}, {side, 0}, {1.5 * side, h}, {0.5 * side, h}};
    }
    double area = 0;
    for (size_t k = 0; k < corners.size(); ++k) area += cross(corners[k], corners[(k + 1) % corners.size()]) / 2;
    ASSERT_NEAR(area, c.area, 0.1 * c.area) << name;
    TVectorImageP image(new TVectorImage());
    for (size_t k = 0; k < corners.size(); ++k)
      image->addStroke(through(corners[k], corners[(k + 1) % corners.size()], c.thick), false);
    image->findRegions();
    const std::string png = caseFolder() + "/smallface-" + c.shape + "-" + std::to_string(int(100 * c.area)) + ".png";
    const regionjudge::Verdict v = regionjudge::judge(*image, 0.02, png);
    ASSERT_TRUE(v.decided) << name << ": " << v.undecided;
    EXPECT_EQ(v.enclosedAreas, 1) << name << ": the judge sees the face";
    EXPECT_TRUE(v.faults.empty()) << name << " (drawn in " << png << "):\n" << faults(v);
  }
}

namespace {
// A loop drawn by hand from `from`, leaving it at `heading` degrees round a
// circle of `radius` turning left (turn 1) or right (-1), on over its start
// by `over` degrees so that its end meets its own path.
struct Petal {
  double heading, radius;
  int turn;
  double thick, over, zoom;
  TPointD from;
  TPointD centre() const {
    const double a = heading * M_PI / 180;
    return from + turn * radius * TPointD(-std::sin(a), std::cos(a));
  }
  handdrawing::Gesture gesture(unsigned seed) const {
    handdrawing::Gesture g;
    g.kind = "loop", g.thick = thick, g.zoom = zoom, g.accuracy = 50, g.radius = radius, g.centre = centre();
    std::mt19937 rng(seed);
    const TPointD c = g.centre, r0 = from - c;
    g.points = handdrawing::pointerPath(rng, [&](double t) {
      const double ca = std::cos(turn * t), sa = std::sin(turn * t);
      return c + TPointD(r0.x * ca - r0.y * sa, r0.x * sa + r0.y * ca);
    }, 0, (360 + over) * M_PI / 180, zoom);
    return g;
  }
};
}  // namespace

// Two loops drawn from one point (their starts a few hundredths apart),
// leaving it at shallow angles to each other so that their first stretches
// lie within the snap distance, turning to the same side or to either, and
// ending on their own paths past the start: the regions are what the same
// strokes enclose as loops. Each loop's inside lies in a region, places
// inside different loops (or inside one and not the other) in different
// regions, the outside in none; the judge, at 0.05 units a cell, agrees.
// The drawings listed apart still disagree, not yet mended; a listed one
// that agrees fails too, so that the list shrinks as the computer is mended.
TEST(RegionOracle, LoopsLeavingAPointAtShallowAnglesBoundWhatTheyEnclose) {
  struct Case {
    Petal a, b;
    unsigned seed;  // of the pointer's spacing
  };
  const Case cases[] = {
      {{4.34, 16.87, 1, 0.29, 22.7, 8, {-0.013, 0.028}}, {9.89, 13.65, 1, 0.12, 8.6, 8, {0.007, 0.006}}, 24},
      {{11.18, 7.92, 1, 0.38, 10.1, 4, {0.018, -0.038}}, {3.38, 3.49, -1, 0.81, 18.6, 16, {0.027, -0.038}}, 81},
      {{-5.17, 13.71, 1, 0.30, 15.2, 4, {-0.003, 0.019}}, {-8.68, 3.87, -1, 1.23, 25.7, 16, {0.005, 0.028}}, 102},
      {{-1.85, 4.90, -1, 0.80, 32.7, 16, {0.001, -0.028}}, {-11.32, 17.72, 1, 0.22, 32.4, 4, {0.016, -0.038}}, 116},
      {{-9.87, 11.76, 1, 0.76, 21.8, 4, {0.040, 0.038}}, {-7.22, 16.00, 1, 0.22, 24.8, 8, {0.021, 0.035}}, 3},
      {{2.95, 4.87, 1, 0.17, 14.3, 16, {0.003, 0.026}}, {3.54, 8.37, 1, 1.25, 33.6, 16, {0.017, 0.016}}, 37},
      {{9.38, 7.97, -1, 0.42, 22.9, 8, {0.014, -0.035}}, {-9.90, 4.16, -1, 0.55, 11.5, 8, {-0.038, -0.001}}, 134},
      {{2.56, 11.14, -1, 0.71, 36.3, 16, {0.016, 0.002}}, {0.85, 17.18, 1, 0.12, 28.9, 16, {-0.015, -0.028}}, 138},
      {{10.75, 15.85, 1, 0.34, 25.0, 8, {-0.014, -0.027}}, {4.69, 18.77, 1, 0.42, 18.9, 16, {-0.012, 0.015}}, 283},
      {{-11.94, 5.96, -1, 0.32, 32.1, 4, {0.027, -0.020}}, {11.56, 16.69, 1, 1.46, 14.0, 16, {-0.015, -0.017}}, 285},
      {{6.68, 14.29, -1, 0.25, 24.3, 4, {0.014, -0.006}}, {-6.43, 3.68, 1, 0.17, 18.7, 16, {0.025, -0.004}}, 59},
      {{-7.35, 5.15, 1, 0.20, 32.6, 4, {0.037, -0.024}}, {-1.32, 19.54, 1, 0.29, 25.8, 16, {0.030, 0.033}}, 212},
      {{4.98, 3.46, -1, 0.41, 12.1, 8, {-0.035, -0.010}}, {2.97, 16.81, -1, 0.58, 17.5, 8, {-0.006, 0.024}}, 218},
      {{10.23, 14.95, 1, 0.29, 36.4, 16, {-0.010, 0.017}}, {7.26, 19.84, -1, 0.25, 10.8, 8, {-0.022, 0.022}}, 82},
      {{6.93, 7.56, 1, 0.29, 11.6, 4, {-0.015, -0.035}}, {1.97, 5.90, -1, 0.46, 28.0, 8, {0.040, -0.038}}, 250},
      // A short piece and a longer one leaving the node along one line, the
      // longer running on past the short one's other node (no node of its
      // own there): only the tie at one angle gives each loop its region.
      {{-2.36, 3.52, -1, 0.67, 20.4, 16, {-0.029, 0.036}}, {1.23, 17.89, 1, 1.40, 29.5, 8, {0.004, 0.028}}, 4587},
      {{-0.62, 14.46, 1, 0.22, 27.6, 4, {0.029, 0.032}}, {4.65, 16.84, 1, 0.23, 11.7, 16, {0.035, -0.018}}, 14475},
  };
  // Pieces along one line as in the last two cases, where the tie at one
  // angle leaves the inside of both loops in no region (their numbers'
  // order alone would not): which order is right does not follow from the
  // tie.
  const std::vector<Case> stillWrong = {
      {{7.34, 19.09, 1, 0.50, 37.6, 16, {-0.021, -0.014}}, {-11.13, 5.11, 1, 1.23, 18.7, 4, {0.019, 0.032}}, 9484},
      {{4.67, 11.80, -1, 0.62, 36.8, 4, {-0.012, 0.027}}, {5.70, 6.11, -1, 0.77, 36.5, 8, {-0.010, 0.024}}, 14640},
  };
  // What is wrong with the regions of a case (empty when nothing), drawn in
  // `png` when the judge finds it.
  auto check = [](const Case &c, std::string &name, std::string &png) {
    const std::vector<handdrawing::Gesture> strokes = {c.a.gesture(2 * c.seed + 1), c.b.gesture(2 * c.seed + 2)};
    char buf[160];
    std::snprintf(buf, sizeof buf, "loops at %g and %g degrees turning %+d and %+d, %g and %g thick", c.a.heading,
                  c.b.heading, c.a.turn, c.b.turn, c.a.thick, c.b.thick);
    name = buf;
    TVectorImageP image = imageOf(strokes);
    // Points away from the lines, by the loops holding them.
    std::map<int, std::vector<TPointD>> byInside;
    for (double y = -40; y <= 40; y += 0.5)
      for (double x = -40; x <= 40; x += 0.5) {
        int inside = 0;
        bool near = false;
        for (int k = 0; k < 2; ++k) {
          const Petal &p = k ? c.b : c.a;
          const double d = tdistance(TPointD(x, y), p.centre()) - p.radius;
          near = near || std::fabs(d) < 2 * p.thick + 1;
          if (d < 0) inside |= 1 << k;
        }
        if (!near) byInside[inside].push_back(TPointD(x, y));
      }
    std::string errors;
    std::map<const TRegion *, int> insideOf;
    for (const auto &[inside, points] : byInside)
      for (const TPointD &p : points) {
        const TRegion *r = image->getRegion(p);
        char at[80];
        std::snprintf(at, sizeof at, "(%.2f, %.2f), inside loops %d", p.x, p.y, inside);
        if (!inside != !r) {
          errors += std::string("  ") + (r ? "a region at " : "no region at ") + at + "\n";
          break;
        }
        if (!r) continue;
        auto [it, fresh] = insideOf.emplace(r, inside);
        if (!fresh && it->second != inside) {
          errors += std::string("  one region at ") + at + " and inside loops " + std::to_string(it->second) + "\n";
          break;
        }
      }
    png = caseFolder() + "/shallowloops-" + std::to_string(c.seed) + ".png";
    const regionjudge::Verdict v = regionjudge::judge(*image, 0.05, png);
    for (const std::string &f : v.faults) errors += "  judge: " + f + "\n";
    return errors.empty() ? errors : errors + describe(strokes, *image);
  };
  std::string name, png;
  for (const Case &c : cases) {
    const std::string errors = check(c, name, png);
    EXPECT_TRUE(errors.empty()) << name << " (drawn in " << png << "):\n" << errors;
  }
  for (const Case &c : stillWrong)
    EXPECT_FALSE(check(c, name, png).empty()) << name << " is listed as still wrong but agrees: move it among the cases";
}
