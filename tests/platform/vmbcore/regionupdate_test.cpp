// Local region updates against a computation from scratch: a hand-drawn
// drawing (handdrawing.h) is filled region by region, then taken through
// random moves and removals of one stroke at a time; after each, the
// regions (ids, outlines, areas, nesting) are those of a copy of the same
// strokes computed from scratch, to the last bit but the sign of zero, and
// each region's id finds in the drawing a region of its fill. Also a stroke
// made a loop in place or anew in a freed stroke's memory.
// By default seeds 1 to 50 run, and the drawings once wrong;
// KOV_REGIONUPDATE_SEEDS sets how many drawings run instead
// (KOV_REGIONUPDATE_FIRST the first seed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "handdrawing.h"
#include "tregion.h"
#include "tvectorimage.h"

namespace {
// Every region with its id, outline, area and fill, nested as the image
// lists them; -0 reads as 0.
void describeRegion(const TRegion *r, std::string &out) {
  char number[48];
  std::snprintf(number, sizeof number, "(%d %d %d ", r->getId().strokeId, r->getId().direction, r->getStyle());
  out += number;
  for (double v : {r->getIdParameter(), r->getArea()}) {
    std::snprintf(number, sizeof number, "%a ", v + 0.0);
    out += number;
  }
  for (const TPointD &p : r->getOutline()) {
    std::snprintf(number, sizeof number, "%a,%a ", p.x + 0.0, p.y + 0.0);
    out += number;
  }
  for (int i = 0; i < r->getSubregionCount(); ++i) describeRegion(r->getSubregion(i), out);
  out += ")";
}
std::string regionsOf(const TVectorImage &img) {
  std::string out;
  for (int i = 0; i < img.getRegionCount(); ++i) describeRegion(img.getRegion(i), out);
  return out;
}
TStroke *line(TPointD a, TPointD b) {
  return new TStroke({TThickPoint(a, 1), TThickPoint(0.5 * (a + b), 1), TThickPoint(b, 1)});
}

// Control points of a polyline of straight chunks.
std::vector<TThickPoint> chunks(const std::vector<TPointD> &pts) {
  std::vector<TThickPoint> cps{TThickPoint(pts.front(), 1)};
  for (size_t i = 1; i < pts.size(); ++i)
    cps.push_back(TThickPoint(0.5 * (pts[i - 1] + pts[i]), 1)), cps.push_back(TThickPoint(pts[i], 1));
  return cps;
}

// The regions of copies of the image's strokes, computed from scratch.
std::string fromScratch(const TVectorImage &img) {
  TVectorImage fresh;
  for (int i = 0; i < img.getStrokeCount(); ++i) fresh.addStroke(new TStroke(*img.getStroke(i)), false);
  fresh.findRegions();
  return regionsOf(fresh);
}

void fillAll(TRegion *r, int &style) {
  r->setStyle(style++);
  for (int i = 0; i < r->getSubregionCount(); ++i) fillAll(r->getSubregion(i), style);
}
// Each region of `to` takes the fill of the region of `from` its id names,
// as undo records find them.
void fillsById(const TVectorImage &from, TRegion *r) {
  const TRegion *theirs = from.getRegion(r->getId());
  r->setStyle(theirs ? theirs->getStyle() : -1);
  for (int i = 0; i < r->getSubregionCount(); ++i) fillsById(from, r->getSubregion(i));
}

// Drawing `seed` taken through six edits; the first step whose regions
// differ from the copy's, described, or empty.
std::string firstMismatch(unsigned seed) {
  const std::vector<handdrawing::Gesture> gestures = handdrawing::drawing(seed);
  TVectorImage img;
  for (const handdrawing::Gesture &g : gestures) img.addStroke(handdrawing::penStroke(g), false);
  img.findRegions();
  int style = 1;
  for (int i = 0; i < img.getRegionCount(); ++i) fillAll(img.getRegion(i), style);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (int step = 0; step < 6 && img.getStrokeCount() > 0; ++step) {
    const int i = int(rng() % img.getStrokeCount());
    char what[120];
    if (img.getStrokeCount() > 1 && u(rng) < 0.3) {
      std::snprintf(what, sizeof what, "stroke %d removed", i);
      delete img.removeStroke(i);
    } else {
      // Moved a hair (ends and lines coming near each other) or further.
      const double reach = u(rng) < 0.5 ? 1 : 10;
      const TPointD d(reach * (2 * u(rng) - 1), reach * (2 * u(rng) - 1));
      std::snprintf(what, sizeof what, "stroke %d moved by (%.17g, %.17g)", i, d.x, d.y);
      img.getStroke(i)->transform(TTranslation(d));
      img.notifyChangedStrokes(i);
    }
    img.findRegions();
    TVectorImage fresh;
    for (int k = 0; k < img.getStrokeCount(); ++k) fresh.addStroke(new TStroke(*img.getStroke(k)), false);
    fresh.findRegions();
    for (int k = 0; k < fresh.getRegionCount(); ++k) fillsById(img, fresh.getRegion(k));
    if (regionsOf(img) != regionsOf(fresh))
      return "seed " + std::to_string(seed) + ", step " + std::to_string(step) + " (" + what + "): " +
             std::to_string(fresh.getRegionCount()) + " top-level regions from scratch, " +
             std::to_string(img.getRegionCount()) + " updated";
  }
  return "";
}
}  // namespace

TEST(RegionUpdate, RandomEditsOfHandDrawingsMatchAFullComputation) {
  // By default also strokes running along each other: crossings at one
  // point, alike but for being of a path as it was before a pull, found in
  // another order.
  const std::vector<int> list = handdrawing::seedsToRun("KOV_REGIONUPDATE", 50, {2230, 100197});
  const int count = int(list.size());
  int failed = 0;
  for (const int seed : list) {
    const std::string fault = firstMismatch(unsigned(seed));
    if (fault.empty()) continue;
    ++failed;
    ADD_FAILURE() << fault;
  }
  std::printf("%d drawings from seed %d on: %d failed\n", count, list.front(), failed);
}

// A lasso whose end closes on its own path by its thickness (the path is
// pulled through the end) across a box and its diagonal, then made a ring
// inside the box below the diagonal: reshaped in place and closed (as an
// undo record or the bender gives a stroke its points), or deleted without
// a region update and a new ring stroke made in its memory (as the
// allocator may give it). The ring is a region of its own inside the
// box's, whose fill stays out of it.
TEST(RegionUpdate, AStrokeMadeALoopForgetsWhereItsEndPulledItsPath) {
  std::vector<TThickPoint> ring;
  for (int i = 0; i <= 16; ++i) {
    const double a = i * M_PI / 8, k = (i % 2) ? 10 / std::cos(M_PI / 8) : 10;
    ring.push_back(TThickPoint(70 + k * std::cos(a), 30 + k * std::sin(a), 1));
  }
  for (const bool inPlace : {true, false}) {
    TVectorImage img;
    img.addStroke(line({-10, -20}, {110, -20}));
    img.addStroke(line({100, -30}, {100, 90}));
    img.addStroke(line({110, 80}, {-10, 80}));
    img.addStroke(line({-5, 90}, {-5, -30}));
    img.addStroke(line({-10, -10}, {110, 90}));
    // Up across the bottom and the diagonal, round to the right and back
    // to 1.5 beside its own upward run: within the two thicknesses, past
    // the snap distance.
    TStroke *lasso = new TStroke(chunks({{0, -40}, {0, 30}, {15, 30}, {15, 0}, {1.5, 0}}));
    const int at = img.addStroke(lasso);
    img.findRegions();
    ASSERT_EQ(regionsOf(img), fromScratch(img));
    if (inPlace) {
      lasso->reshape(ring);
      lasso->setSelfLoop(true);
      img.notifyChangedStrokes(at);
    } else {
      TStroke *memory = img.removeStroke(at, false);
      memory->~TStroke();
      TStroke *loop = new (memory) TStroke(ring);
      loop->setSelfLoop(true);
      img.insertStrokeAt(loop, at);
    }
    img.findRegions();
    EXPECT_EQ(regionsOf(img), fromScratch(img)) << (inPlace ? "reshaped" : "made anew");
    ASSERT_TRUE(img.fill({80, 10}, 3));
    ASSERT_TRUE(img.fill({70, 30}, 4));
    EXPECT_EQ(img.getRegionStyle({80, 10}), 3) << (inPlace ? "reshaped" : "made anew");
    EXPECT_EQ(img.getRegionStyle({70, 30}), 4) << (inPlace ? "reshaped" : "made anew");
  }
}
