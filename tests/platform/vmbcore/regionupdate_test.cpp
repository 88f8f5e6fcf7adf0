// Local region updates against a computation from scratch: a hand-drawn
// drawing (handdrawing.h) is filled region by region, then taken through
// random moves and removals of one stroke at a time; after each, the
// regions (ids, outlines, areas, nesting) are those of a copy of the same
// strokes computed from scratch, to the last bit but the sign of zero, and
// each region's id finds in the drawing a region of its fill.
// By default seeds 1 to 50 run, and the drawings once wrong;
// KOV_REGIONUPDATE_SEEDS sets how many drawings run instead
// (KOV_REGIONUPDATE_FIRST the first seed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
