#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <set>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "handdrawing.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

namespace {
TStroke *line(TPointD a, TPointD b, double thick = 1) {
  return new TStroke({TThickPoint(a, thick), TThickPoint(0.5 * (a + b), thick), TThickPoint(b, thick)});
}

TStroke *polyline(const std::vector<TPointD> &pts, bool closed = false) {
  std::vector<TThickPoint> cps;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) cps.push_back(TThickPoint(0.5 * (pts[i - 1] + pts[i]), 1));
    cps.push_back(TThickPoint(pts[i], 1));
  }
  if (closed) {
    cps.push_back(TThickPoint(0.5 * (pts.back() + pts.front()), 1));
    cps.push_back(TThickPoint(pts.front(), 1));
  }
  TStroke *s = new TStroke(cps);
  if (closed) s->setSelfLoop(true);
  return s;
}

TStroke *circle(TPointD c, double r, int chunks = 8) {
  std::vector<TThickPoint> cps;
  double h = M_PI / chunks;
  for (int i = 0; i <= 2 * chunks; ++i) {
    double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(i * h), c.y + k * std::sin(i * h), 1));
  }
  TStroke *s = new TStroke(cps);
  s->setSelfLoop(true);
  return s;
}

TVectorImageP squareOfLines(double size = 100) {
  TVectorImageP img(new TVectorImage());
  double e = 10;
  img->addStroke(line({-e, 0}, {size + e, 0}));
  img->addStroke(line({size, -e}, {size, size + e}));
  img->addStroke(line({size + e, size}, {-e, size}));
  img->addStroke(line({0, size + e}, {0, -e}));
  img->findRegions();
  return img;
}

int countAll(const TRegion *r) {
  int n = 1;
  for (int i = 0; i < r->getSubregionCount(); ++i) n += countAll(r->getSubregion(i));
  return n;
}
int totalRegions(const TVectorImage &img) {
  int n = 0;
  for (int i = 0; i < img.getRegionCount(); ++i) n += countAll(img.getRegion(i));
  return n;
}
}  // namespace

TEST(TVectorImageRegions, ArrangementsGiveTheExpectedFaces) {
  struct Case {
    const char *name;
    std::function<void(TVectorImage &)> build;
    int topLevel, total;
  } cases[] = {
      {"square of crossing lines", [](TVectorImage &i) {
         i.addStroke(line({-10, 0}, {110, 0}));
         i.addStroke(line({100, -10}, {100, 110}));
         i.addStroke(line({110, 100}, {-10, 100}));
         i.addStroke(line({0, 110}, {0, -10}));
       }, 1, 1},
      {"closed stroke", [](TVectorImage &i) { i.addStroke(circle({0, 0}, 50)); }, 1, 1},
      {"two overlapping circles", [](TVectorImage &i) {
         i.addStroke(circle({0, 0}, 50));
         i.addStroke(circle({60, 0}, 50));
       }, 3, 3},
      {"circle inside circle (nested)", [](TVectorImage &i) {
         i.addStroke(circle({0, 0}, 50));
         i.addStroke(circle({0, 0}, 20));
       }, 1, 2},
      {"the same circle twice", [](TVectorImage &i) {
         i.addStroke(circle({0, 0}, 50));
         i.addStroke(circle({0, 0}, 50));
       }, 1, 1},
      {"three lines through one point", [](TVectorImage &i) {
         i.addStroke(line({-50, 0}, {50, 0}));
         i.addStroke(line({0, -50}, {0, 50}));
         i.addStroke(line({-50, -50}, {50, 50}));
         i.addStroke(circle({0, 0}, 40, 16));
       }, 6, 6},
      {"ends lying on strokes (T junctions)", [](TVectorImage &i) {
         i.addStroke(polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
         i.addStroke(line({50, 0}, {50, 100}));
       }, 2, 2},
      {"figure eight from one stroke", [](TVectorImage &i) {
         i.addStroke(polyline({{0, 0}, {100, 100}, {100, 0}, {0, 100}, {0, 0}}));
       }, 2, 2},
      {"tangent circles", [](TVectorImage &i) {
         i.addStroke(circle({0, 0}, 50, 16));
         i.addStroke(circle({100, 0}, 50, 16));
       }, 2, 2},
      {"open stroke makes nothing", [](TVectorImage &i) { i.addStroke(line({0, 0}, {10, 10})); }, 0, 0},
      {"zero-length chunks in a closed stroke", [](TVectorImage &i) {
         TStroke *s = new TStroke({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {50, 0, 1}, {100, 0, 1}, {100, 0, 1},
                                   {100, 0, 1}, {100, 50, 1}, {100, 100, 1}, {50, 50, 1}, {0, 0, 1}});
         s->setSelfLoop(true);
         i.addStroke(s);
       }, 1, 1},
      {"a stroke reduced to a point", [](TVectorImage &i) {
         i.addStroke(new TStroke({{5, 5, 1}}));
         i.addStroke(circle({0, 0}, 50));
       }, 1, 1},
  };
  for (auto &c : cases) {
    TVectorImage img;
    c.build(img);
    img.findRegions();
    EXPECT_EQ(img.getRegionCount(), c.topLevel) << c.name;
    EXPECT_EQ(totalRegions(img), c.total) << c.name;
  }
}

TEST(TVectorImageRegions, FillAndStyleAtAPoint) {
  TVectorImage img;
  img.addStroke(circle({0, 0}, 50));
  img.addStroke(circle({0, 0}, 20));
  img.findRegions();
  EXPECT_TRUE(img.fill({35, 0}, 7));
  EXPECT_TRUE(img.fill({0, 0}, 9));
  EXPECT_FALSE(img.fill({80, 0}, 9));
  EXPECT_EQ(img.getRegionStyle({35, 0}), 7);
  EXPECT_EQ(img.getRegionStyle({0, 5}), 9);
  // The ring's fill has the inner circle as its one hole.
  TRegion *ring = img.getRegion({35, 0});
  ASSERT_EQ(ring->getHoleCount(), 1);
  EXPECT_TRUE(tPointInPolygon(ring->getHole(0), {0, 0}));
  EXPECT_FALSE(tPointInPolygon(ring->getHole(0), {35, 0}));
  EXPECT_EQ(img.getRegionStyle({80, 0}), 0);
  std::set<int> used;
  img.getUsedStyles(used);
  EXPECT_TRUE(used.count(7) && used.count(9));
  img.reassignStyles({{7, 70}});
  EXPECT_EQ(img.getRegionStyle({35, 0}), 70);
}

TEST(TVectorImageRegions, SelectFillTakesRegionsInsideTheRect) {
  TVectorImage img;
  img.addStroke(circle({0, 0}, 50));
  img.addStroke(circle({0, 0}, 20));
  img.addStroke(circle({200, 0}, 20));
  img.findRegions();
  EXPECT_TRUE(img.selectFill(TRectD(-30, -30, 30, 30), 5));  // inner circle only
  EXPECT_EQ(img.getRegionStyle({0, 0}), 5);
  EXPECT_EQ(img.getRegionStyle({35, 0}), 0);
  EXPECT_EQ(img.getRegionStyle({200, 0}), 0);
  EXPECT_FALSE(img.selectFill(TRectD(-30, -30, 30, 30), 5));
}

TEST(TVectorImageRegions, IdsFindTheSameRegionAfterEdits) {
  TVectorImageP img = squareOfLines();
  TRegionId id = img->getRegion(0)->getId();
  img->fill({50, 50}, 4);
  img->addStroke(circle({500, 500}, 10));
  TRegion *again = img->getRegion(id);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->contains({50, 50}));
  EXPECT_EQ(again->getStyle(), 4);
}

TEST(TVectorImageRegions, FillsFollowSplitsAndComeBackAfterUndo) {
  TVectorImageP img = squareOfLines();
  img->fill({50, 50}, 4);
  // A stroke across the square: both halves keep the fill.
  int idx = img->addStroke(line({-20, 50}, {120, 50}));
  EXPECT_EQ(totalRegions(*img), 2);
  EXPECT_EQ(img->getRegionStyle({50, 25}), 4);
  EXPECT_EQ(img->getRegionStyle({50, 75}), 4);
  img->fill({50, 75}, 6);
  // Removing it merges the halves again.
  img->deleteStroke(idx);
  EXPECT_EQ(totalRegions(*img), 1);
  int s = img->getRegionStyle({50, 50});
  EXPECT_TRUE(s == 4 || s == 6);
  // A closed stroke drawn inside a filled region takes its fill.
  img->fill({50, 50}, 4);
  img->addStroke(circle({50, 50}, 10));
  EXPECT_EQ(img->getRegionStyle({50, 50}), 4);
}

TEST(TVectorImageRegions, MovingAndMirroringKeepFills) {
  TVectorImage img;
  img.addStroke(circle({0, 0}, 50));
  img.addStroke(circle({60, 0}, 50));
  img.findRegions();
  img.fill({-30, 0}, 3);
  img.fill({30, 0}, 4);
  img.fill({90, 0}, 5);
  img.transform(TScale(-1, 1));
  EXPECT_EQ(img.getRegionStyle({30, 0}), 3);
  EXPECT_EQ(img.getRegionStyle({-30, 0}), 4);
  EXPECT_EQ(img.getRegionStyle({-90, 0}), 5);
  img.getStroke(1)->transform(TTranslation(0, 1));
  img.notifyChangedStrokes(1);
  EXPECT_EQ(img.getRegionStyle({-30, 0}), 4);
  EXPECT_EQ(img.getRegionStyle({-90, 0}), 5);
}

TEST(TVectorImageStrokes, IdsIndicesAndNearest) {
  TVectorImage img;
  TStroke *a = line({0, 0}, {10, 0}), *b = line({0, 5}, {10, 5});
  b->setStyle(12);
  img.addStroke(a);
  img.addStroke(b);
  EXPECT_EQ(img.getStrokeById(b->getId()), b);
  EXPECT_EQ(img.getStrokeIndexById(a->getId()), 0);
  EXPECT_EQ(img.getStrokeById(-5), nullptr);
  double w, d2;
  int index;
  ASSERT_TRUE(img.getNearestStroke({5, 4}, w, index, d2));
  EXPECT_EQ(index, 1);
  EXPECT_NEAR(d2, 1, 1e-9);
  ASSERT_TRUE(img.getNearestStroke({5, 4}, w, index, d2, true));
  EXPECT_EQ(index, 0);
  TVectorImage empty;
  EXPECT_FALSE(empty.getNearestStroke({0, 0}, w, index, d2));
}

TEST(TVectorImageStrokes, SplitAndJoin) {
  TVectorImage img;
  img.addStroke(line({0, 0}, {100, 0}));
  int id = img.getStroke(0)->getId();
  img.splitStroke(0, {{0, 0.3}, {0.6, 1}});
  ASSERT_EQ(img.getStrokeCount(), 2);
  EXPECT_NE(img.getStroke(0)->getId(), id);
  EXPECT_NEAR(img.getStroke(0)->getLength(), 30, 1e-9);
  EXPECT_NEAR(img.getStroke(1)->getLength(), 40, 1e-9);
  // Closed stroke cut once: one stroke across the start.
  TVectorImage ring;
  ring.addStroke(circle({0, 0}, 50, 8));
  double total = ring.getStroke(0)->getLength() - ring.getStroke(0)->getLength(0.2, 0.3);
  ring.splitStroke(0, {{0, 0.2}, {0.3, 1}});
  ASSERT_EQ(ring.getStrokeCount(), 1);
  EXPECT_NEAR(ring.getStroke(0)->getLength(), total, 1e-6);
  EXPECT_FALSE(ring.getStroke(0)->isSelfLoop());
  // Join the two pieces of the line, end of the first to start of the second.
  TStroke *joined = img.joinStroke(0, 1, 2, 0);
  ASSERT_TRUE(joined);
  EXPECT_EQ(img.getStrokeCount(), 1);
  EXPECT_NEAR(joined->getLength(), 100, 1e-9);
  // Close a stroke on itself: it makes a region.
  TVectorImage u;
  u.addStroke(polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
  u.findRegions();
  EXPECT_EQ(u.getRegionCount(), 0);
  int uid = u.getStroke(0)->getId();
  u.joinStroke(0, 0, 0, u.getStroke(0)->getControlPointCount() - 1);
  EXPECT_EQ(u.getRegionCount(), 1);
  EXPECT_TRUE(u.getStroke(0)->isSelfLoop());
  EXPECT_NE(u.getStroke(0)->getId(), uid);
  EXPECT_NEAR(u.getStroke(0)->getLength(), 400, 1e-9);  // the old ends stay where they were
  EXPECT_EQ(u.getStroke(0)->getControlPoint(0).point(), TPointD(0, 0));
  // Two strokes joined end to start across a gap, reversed as needed.
  TVectorImage two;
  two.addStroke(line({0, 0}, {10, 0}));
  two.addStroke(line({30, 0}, {20, 0}));
  TStroke *j = two.joinStroke(1, 0, 2, 2);  // end of stroke 1 (20,0) to end of stroke 0 (10,0)
  ASSERT_EQ(two.getStrokeCount(), 1);
  EXPECT_EQ(two.getStroke(0), j);
  EXPECT_NEAR(j->getLength(), 30, 1e-9);
  EXPECT_EQ(j->getControlPoint(0).point(), TPointD(30, 0));
  EXPECT_EQ(j->getControlPoint(j->getControlPointCount() - 1).point(), TPointD(0, 0));
}

TEST(TVectorImageStrokes, CloneSplitMergeKeepFills) {
  TVectorImage img;
  img.addStroke(line({-100, -100}, {-90, -90}));
  img.addStroke(circle({0, 0}, 50));
  img.addStroke(circle({0, 0}, 20));
  img.findRegions();
  img.fill({35, 0}, 7);
  img.fill({0, 0}, 8);
  std::unique_ptr<TVectorImage> copy(img.clone());
  EXPECT_EQ(copy->getStrokeCount(), 3);
  EXPECT_EQ(copy->getStroke(1)->getId(), img.getStroke(1)->getId());
  EXPECT_EQ(copy->getRegionStyle({35, 0}), 7);
  EXPECT_EQ(copy->getRegionStyle({0, 0}), 8);
  TVectorImageP part(img.splitImage({1, 2}, true));
  EXPECT_EQ(img.getStrokeCount(), 1);
  EXPECT_EQ(part->getRegionStyle({0, 0}), 8);
  img.insertImage(part.getPointer(), {1, 2});
  EXPECT_EQ(img.getStrokeCount(), 3);
  EXPECT_EQ(img.getRegionStyle({35, 0}), 7);
  TVectorImage target;
  target.mergeImage(part.getPointer(), TTranslation(500, 0));
  target.mergeImage(part.getPointer(), TScale(-1, 1) * TTranslation(200, 0));
  EXPECT_EQ(target.getStrokeCount(), 4);
  EXPECT_EQ(target.getRegionStyle({535, 0}), 7);
  EXPECT_EQ(target.getRegionStyle({-200, 0}), 8);
  EXPECT_EQ(target.getRegionStyle({-235, 0}), 7);
  EXPECT_NE(target.getStroke(0)->getId(), target.getStroke(2)->getId());
}

namespace {
std::vector<TStroke *> randomStrokes(std::mt19937 &rng, int count, double size) {
  std::uniform_real_distribution<double> pos(0, size), rad(5, size / 4), u(0, 1);
  std::vector<TStroke *> out;
  for (int i = 0; i < count; ++i) {
    if (u(rng) < 0.4) {
      out.push_back(circle({pos(rng), pos(rng)}, rad(rng), 4 + int(u(rng) * 8)));
    } else {
      std::vector<TThickPoint> pts;
      TPointD p(pos(rng), pos(rng));
      for (int k = 0; k < 7; ++k) {
        pts.push_back(TThickPoint(p, 1));
        p = p + TPointD(rad(rng) * (u(rng) - 0.5) * 2, rad(rng) * (u(rng) - 0.5) * 2);
      }
      out.push_back(new TStroke(pts));
    }
  }
  return out;
}

void collect(TRegion *r, std::vector<TRegion *> &out) {
  out.push_back(r);
  for (int i = 0; i < r->getSubregionCount(); ++i) collect(r->getSubregion(i), out);
}
}  // namespace

TEST(TVectorImageRegions, RandomDrawingsTileWithoutOverlap) {
  for (int seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    TVectorImage img;
    for (TStroke *s : randomStrokes(rng, 25, 400)) img.addStroke(s);
    img.findRegions();
    std::vector<TRegion *> all;
    for (int i = 0; i < img.getRegionCount(); ++i) collect(img.getRegion(i), all);
    ASSERT_GT(all.size(), 0u);
    std::uniform_real_distribution<double> pos(0, 400);
    for (int k = 0; k < 400; ++k) {
      TPointD p(pos(rng), pos(rng));
      // Inside a region, outside its sub-regions: at most one region owns p.
      int owners = 0;
      for (TRegion *r : all) {
        if (!r->contains(p)) continue;
        bool inSub = false;
        for (int i = 0; i < r->getSubregionCount(); ++i) inSub |= r->getSubregion(i)->contains(p);
        if (!inSub) ++owners;
      }
      EXPECT_LE(owners, 1) << "seed " << seed << " at " << p.x << "," << p.y;
      TRegion *found = img.getRegion(p);
      EXPECT_EQ(owners == 1, found != nullptr);
    }
    // Every sample point lies in its own region.
    for (TRegion *r : all) EXPECT_EQ(img.getRegion(r->getSamplePoint()), r);
  }
}

TEST(TVectorImageRegions, UndoingAStrokeRestoresStyles) {
  for (int seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(100 + seed);
    TVectorImage img;
    for (TStroke *s : randomStrokes(rng, 20, 300)) img.addStroke(s);
    img.findRegions();
    std::vector<TRegion *> all;
    for (int i = 0; i < img.getRegionCount(); ++i) collect(img.getRegion(i), all);
    std::map<TRegionId, int> saved;
    int style = 30;
    for (TRegion *r : all) r->setStyle(style), saved[r->getId()] = style++;
    // Add a stroke, then take it away and give the saved fills back by id.
    std::vector<TStroke *> extra = randomStrokes(rng, 1, 300);
    int idx = img.addStroke(extra[0]);
    img.removeStrokes({idx}, true, true);
    for (auto &[id, st] : saved) {
      TRegion *r = img.getRegion(id);
      ASSERT_TRUE(r) << "seed " << seed;
      r->setStyle(st);
    }
    for (auto &[id, st] : saved) EXPECT_EQ(img.getRegion(id)->getStyle(), st);
    all.clear();
    for (int i = 0; i < img.getRegionCount(); ++i) collect(img.getRegion(i), all);
    EXPECT_EQ(all.size(), saved.size());
  }
}

TEST(TVectorPalette, FixedIdsPagesAndMoves) {
  TVectorPaletteP p(new TVectorPalette());
  EXPECT_EQ(p->getStyleCount(), 21);
  EXPECT_EQ(p->getPageCount(), 0);
  EXPECT_EQ(p->addStyle(TPixelRGBM32::White), 21);  // on no page
  p->addStyleToPage(0, "colors");
  EXPECT_EQ(p->addStyle(TPixelRGBM32::Black), 22);
  EXPECT_EQ(p->getStyleId("colors", 1), 22);
  EXPECT_EQ(p->getStyle(999), p->getStyle(4));
  p->addStyleToPage(10, "sketches");
  EXPECT_EQ(p->findPage("sketches"), 1);
  p->moveStyle(22, "", -1);
  EXPECT_EQ(p->getStyleCount("colors"), 1);
  EXPECT_EQ(p->getStylePage(22), -1);
  p->moveStyle(22, "colors", 0);
  EXPECT_EQ(p->getStyleId("colors", 0), 22);
  p->setStyle(22, TPixelRGBM32::Red);
  EXPECT_EQ(p->getStyle(22)->getMainColor(), TPixelRGBM32::Red);
  TVectorPaletteP c(p->clone());
  EXPECT_TRUE(*c->getStyle(22) == *p->getStyle(22));
  EXPECT_EQ(c->getStyleId("colors", 0), 22);
}

TEST(TColorStyle, EveryLibraryTagIsCreated) {
  for (int tag : {113, 120, 123, 125, 130, 138, 106, 109, 107, 1132, 1131, 1135, 1130, 1137, 1138, 1139, 1140, 1142,
                  TSolidColorStyle::tag, TTextureStyle::tag}) {
    std::unique_ptr<TColorStyle> s(TColorStyle::create(tag));
    EXPECT_EQ(s->getTagId(), tag);
    std::unique_ptr<TColorStyle> c(s->clone());
    EXPECT_TRUE(*c == *s);
    EXPECT_EQ(s->getIcon({26, 26})->getLx(), 26);
  }
  EXPECT_THROW(TColorStyle::create(77777), TException);
  std::vector<int> tags;
  TColorStyle::getAllTags(tags);
  EXPECT_EQ(tags.size(), 21u);
  for (int tag : tags) {
    std::unique_ptr<TColorStyle> s(TColorStyle::create(tag));
    for (int i = 0; i < s->getParamCount(); ++i) {
      double lo = 0, hi = 1;
      s->getParamRange(i, lo, hi);
      EXPECT_LE(lo, hi);
      EXPECT_FALSE(s->getParamNames(i).empty());
    }
  }
}

namespace {
std::set<TRegionId> regionIds(const TVectorImage &img) {
  std::vector<TRegion *> all;
  for (int i = 0; i < img.getRegionCount(); ++i) collect(img.getRegion(i), all);
  std::set<TRegionId> ids;
  for (TRegion *r : all) ids.insert(r->getId());
  return ids;
}
}  // namespace

TEST(TVectorImageRegions, LocalUpdatesMatchAFullComputation) {
  std::mt19937 rng(42);
  TVectorImage img;
  img.findRegions();
  std::uniform_int_distribution<int> action(0, 9);
  for (int step = 0; step < 60; ++step) {
    int a = action(rng);
    if (a < 6 || img.getStrokeCount() < 3) {
      img.addStroke(randomStrokes(rng, 1, 300)[0]);
    } else if (a < 8) {
      img.removeStrokes({int(rng() % img.getStrokeCount())}, true, true);
    } else {
      int i = int(rng() % img.getStrokeCount());
      img.getStroke(i)->transform(TTranslation(double(rng() % 20) - 10, double(rng() % 20) - 10));
      img.notifyChangedStrokes(i);
    }
    TVectorImage fresh;
    for (int i = 0; i < img.getStrokeCount(); ++i) fresh.addStroke(new TStroke(*img.getStroke(i)), false);
    fresh.findRegions();
    ASSERT_EQ(regionIds(img), regionIds(fresh)) << "step " << step;
  }
}

namespace {
// The regions as nested sets of ids: what a region is and where it lies.
std::string nesting(const TRegion *r) {
  std::multiset<std::string> inner;
  for (int i = 0; i < r->getSubregionCount(); ++i) inner.insert(nesting(r->getSubregion(i)));
  const TRegionId id = r->getId();
  std::string out = "(" + std::to_string(id.strokeId) + ":" + std::to_string(id.w) + ":" +
                    std::to_string(id.direction);
  for (const std::string &s : inner) out += " " + s;
  return out + ")";
}
std::multiset<std::string> nesting(const TVectorImage &img) {
  std::multiset<std::string> out;
  for (int i = 0; i < img.getRegionCount(); ++i) out.insert(nesting(img.getRegion(i)));
  return out;
}
}  // namespace

// Each kind of edit, the image told or not, leaves the regions a full
// computation of the same strokes finds, nested the same way.
TEST(TVectorImageRegions, EveryKindOfEditMatchesAFullComputation) {
  std::mt19937 rng(7);
  TVectorImage img;
  for (TStroke *s : randomStrokes(rng, 40, 300)) img.addStroke(s, false);
  img.findRegions();
  auto indices = [](int from, int to) {
    std::vector<int> list;
    for (int i = from; i < to; ++i) list.push_back(i);
    return list;
  };
  const std::pair<const char *, std::function<void()>> edits[] = {
      {"nothing", [&] { img.findRegions(); }},
      {"a stroke added", [&] { img.addStroke(randomStrokes(rng, 1, 300)[0]); }},
      {"a stroke put first", [&] { img.insertStrokeAt(randomStrokes(rng, 1, 300)[0], 0); }},
      {"a stroke put in the middle", [&] { img.insertStrokeAt(randomStrokes(rng, 1, 300)[0], 20); }},
      {"strokes moved to the back",
       [&] {
         std::vector<TStroke *> moved;
         img.removeStrokes(indices(0, 10), false, false, &moved);
         for (TStroke *s : moved) img.addStroke(s, false);
         img.findRegions();
       }},
      {"a stroke moved, the image not told",
       [&] {
         img.getStroke(3)->transform(TTranslation(15, -10));
         img.findRegions();
       }},
      {"a stroke given another id, the image not told",
       [&] {
         img.getStroke(7)->setId(TStroke::newId());
         img.findRegions();
       }},
      {"strokes removed", [&] { img.removeStrokes({0, 5, 30}, true, true); }},
      // Every group comes to lie in the ring's region, then in none.
      {"a ring around everything", [&] { img.addStroke(circle({150, 150}, 1000)); }},
      {"the ring taken away", [&] { img.deleteStroke(img.getStrokeCount() - 1); }},
      {"a ring around a few strokes", [&] { img.addStroke(circle({150, 150}, 60)); }},
      {"nothing again", [&] { img.findRegions(); }},
  };
  for (const auto &[what, edit] : edits) {
    SCOPED_TRACE(what);
    edit();
    TVectorImage fresh;
    for (int i = 0; i < img.getStrokeCount(); ++i) fresh.addStroke(new TStroke(*img.getStroke(i)), false);
    fresh.findRegions();
    ASSERT_GT(totalRegions(fresh), 5);
    EXPECT_EQ(nesting(img), nesting(fresh));
  }
}

TEST(TVectorImageRegions, FindRegionsSeesStrokesChangedInPlace) {
  TVectorImageP img = squareOfLines();
  img->fill({50, 50}, 4);
  TRegionId before = img->getRegion(0)->getId();
  // An undo gives a stroke another id without telling the image.
  TStroke *s = img->getStrokeById(before.strokeId);
  ASSERT_TRUE(s);
  int newId = TStroke::newId();
  s->setId(newId);
  img->findRegions(false);
  TRegionId after = img->getRegion(0)->getId();
  EXPECT_NE(after, before);
  EXPECT_EQ(img->getRegionStyle({50, 50}), 4);
  // Control points moved in place.
  img->getStroke(0)->transform(TTranslation(0, 20));
  img->findRegions(false);
  EXPECT_EQ(img->getRegion({50, 10}), nullptr);
  EXPECT_TRUE(img->getRegion({50, 30}));
}

TEST(TVectorImageStrokes, CutAndUndoGiveTheFillBack) {
  // What the cutter and its undo do: save fills, split the closed stroke
  // (the region opens), then put the original stroke back with its id and
  // give the saved regions their styles.
  TVectorImage img;
  img.addStroke(circle({0, 0}, 50));
  img.addStroke(circle({200, 0}, 30));
  img.findRegions();
  img.fill({0, 0}, 9);
  img.fill({200, 0}, 5);
  std::map<TRegionId, int> saved;
  for (int i = 0; i < img.getRegionCount(); ++i) saved[img.getRegion(i)->getId()] = img.getRegion(i)->getStyle();
  std::unique_ptr<TStroke> kept(new TStroke(*img.getStroke(0)));
  img.splitStroke(0, {{0, 0.4}, {0.45, 1}});
  EXPECT_EQ(img.getStrokeCount(), 2);
  EXPECT_EQ(img.getRegionStyle({0, 0}), 0);
  EXPECT_EQ(img.getRegionStyle({200, 0}), 5);
  img.deleteStroke(0);
  img.insertStrokeAt(new TStroke(*kept), 0);
  img.findRegions(false);
  for (auto &[id, style] : saved)
    if (TRegion *r = img.getRegion(id)) r->setStyle(style);
  EXPECT_EQ(img.getRegionStyle({0, 0}), 9);
  EXPECT_EQ(img.getRegionStyle({200, 0}), 5);
  // Removing without deleting hands the stroke over.
  std::vector<TStroke *> out;
  img.removeStrokes({1}, false, true, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(img.getStrokeCount(), 1);
  delete out[0];
}

TEST(TVectorImageRegions, LongStrokesCrossingManyTimes) {
  // A zigzag over a straight stroke made of many short chunks: 400
  // crossings, 399 regions between them.
  std::vector<TPointD> zig, flat;
  for (int k = 0; k <= 400; ++k) zig.push_back({5.0 * k, k % 2 ? 10.0 : -10.0});
  for (int k = -1; k <= 401; ++k) flat.push_back({5.0 * k + 2.5, 0});
  TVectorImage img;
  img.addStroke(polyline(zig));
  img.addStroke(polyline(flat));
  img.findRegions();
  EXPECT_EQ(img.getRegionCount(), 399);
  EXPECT_TRUE(img.fill({5, 2}, 3));
  EXPECT_EQ(img.getRegionStyle({5, 2}), 3);
  EXPECT_EQ(img.getRegionStyle({10, -2}), 0);
  EXPECT_EQ(img.getRegionStyle({5, -2}), 0);
}

namespace {
// Every region with its outline, area and id parameter to the last bit,
// nested as the image lists them.
std::string exactRegions(const TRegion *r) {
  std::string out = "(" + std::to_string(r->getId().strokeId) + " " + std::to_string(r->getId().direction) + " ";
  char number[40];
  for (double v : {r->getIdParameter(), r->getArea()}) {
    std::snprintf(number, sizeof number, "%a ", v);
    out += number;
  }
  for (const TPointD &p : r->getOutline()) {
    std::snprintf(number, sizeof number, "%a,%a ", p.x, p.y);
    out += number;
  }
  for (int i = 0; i < r->getSubregionCount(); ++i) out += exactRegions(r->getSubregion(i));
  return out + ")";
}
std::string exactRegions(const TVectorImage &img) {
  std::string out;
  for (int i = 0; i < img.getRegionCount(); ++i) out += exactRegions(img.getRegion(i));
  return out;
}
}  // namespace

// Which strokes changed since the last computation makes no difference:
// after each edit the regions are, to the last bit, those a computation of
// the same strokes from scratch gives (so fills kept by region id before an
// edit find their regions again once its undo puts the strokes back).
TEST(TVectorImageRegions, RegionsAreTheSameWhateverChangedBefore) {
  for (int seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(200 + seed);
    TVectorImage img;
    for (TStroke *s : randomStrokes(rng, 24, 300)) img.addStroke(s, false);
    img.findRegions();
    for (int step = 0; step < 9; ++step) {
      // One stroke moved a little, or a new one drawn over the others.
      if (step % 3 == 2) {
        img.addStroke(randomStrokes(rng, 1, 300)[0]);
      } else {
        const int i = int(rng() % img.getStrokeCount());
        img.getStroke(i)->transform(TTranslation(double(rng() % 9) - 4, double(rng() % 9) - 4));
        img.notifyChangedStrokes(i);
      }
      TVectorImage fresh;
      for (int i = 0; i < img.getStrokeCount(); ++i) fresh.addStroke(new TStroke(*img.getStroke(i)), false);
      fresh.findRegions();
      ASSERT_TRUE(exactRegions(img) == exactRegions(fresh)) << "seed " << seed << ", step " << step;
    }
  }
}

// A filled bob that a rod drawn before it crosses: a copy of the bob's
// stroke alone keeps the fill, and the bob pasted over itself is filled in
// every face it bounds, the first bob keeping its own.
TEST(TVectorImageStrokes, CopiesKeepTheFillsOfTheRegionsTheirStrokesBound) {
  TVectorImage img;
  img.addStroke(line({0, 100}, {0, -80}));
  img.addStroke(circle({0, 0}, 40));
  img.findRegions();
  ASSERT_TRUE(img.fill({-20, 0}, 4));
  ASSERT_TRUE(img.fill({20, 0}, 4));
  TVectorImageP bob(img.splitImage({1}, false));
  ASSERT_EQ(bob->getStrokeCount(), 1);
  EXPECT_EQ(bob->getRegionStyle({0, 0}), 4);
  // Pasted 20 right: the copy's crescent, the lens over the first bob, and
  // the first bob's crescents.
  img.mergeImage(bob.getPointer(), TTranslation(20, 0));
  for (TPointD p : {TPointD(55, 0), TPointD(10, 0), TPointD(30, 0), TPointD(-30, 0), TPointD(5, 30)})
    EXPECT_EQ(img.getRegionStyle(p), 4) << p.x << "," << p.y;
  // Mirrored too.
  TVectorImage other;
  other.mergeImage(bob.getPointer(), TScale(-1, 1));
  EXPECT_EQ(other.getRegionStyle({0, 0}), 4);
  // An unfilled hole stays open.
  TVectorImage ring;
  ring.addStroke(circle({0, 0}, 40));
  ring.addStroke(circle({0, 0}, 20));
  ring.findRegions();
  ASSERT_TRUE(ring.fill({30, 0}, 6));
  TVectorImage target;
  target.mergeImage(&ring, TTranslation(100, 0));
  EXPECT_EQ(target.getRegionStyle({130, 0}), 6);
  EXPECT_EQ(target.getRegionStyle({100, 0}), 0);
}

namespace {
// A pen gesture as the pen fits it: the points on whole pixels of the view
// at `zoom`, fitted within the pen's error at `accuracy` (1 to 100).
TStroke *penStroke(const std::vector<TPointD> &world, double zoom, double accuracy, double thick) {
  std::vector<TThickPoint> pts;
  for (const TPointD &p : world) pts.push_back(TThickPoint(std::round(p.x * zoom) / zoom, std::round(p.y * zoom) / zoom, thick));
  const double error = (1 / zoom) * 30 / (1 + accuracy * 0.5);
  return TStroke::interpolate(pts, error, true);
}
std::vector<TPointD> arcPoints(TPointD c, double r, int endDegrees) {
  std::vector<TPointD> out;
  for (int a = 0; a < endDegrees; a += 10) out.push_back(c + r * TPointD(std::cos(a * M_PI / 180), std::sin(a * M_PI / 180)));
  out.push_back(c + r * TPointD(std::cos(endDegrees * M_PI / 180), std::sin(endDegrees * M_PI / 180)));
  return out;
}
}  // namespace

// A stroke that visibly closes on itself bounds a region. The rule: an end
// closes the stroke where the outlines meet, i.e. it lies within its own
// thickness plus the path's thickness there (thickness being half the
// width) of its own centre line, past the part of the path leaving it; a
// crossing closes it at any angle. A circle drawn round to its start or on
// over its first part fills at every size, zoom and pen accuracy; a 355°
// arc fills when its gap is narrower than the two thicknesses, not when
// wider.
TEST(TVectorImageRegions, StrokesClosingOnThemselvesBoundRegions) {
  const TPointD c(13.3, -7.6);
  const std::pair<int, double> ends[] = {
      // end angle, thickness (0: the cases' own, else the gap times this)
      {355, 0.35}, {355, 0.75}, {360, 0}, {365, 0}, {370, 0}, {380, 0}, {400, 0}, {420, 0}};
  int cases = 0;
  for (auto [end, gapShare] : ends)
    for (double r : {10.0, 28.0, 60.0, 200.0})
      for (double zoom : {0.5, 1.0, 2.0, 4.0})
        for (double accuracy : {1.0, 20.0, 50.0, 100.0})
          for (double penThickness : {0.5, 5.0}) {
            std::vector<TPointD> pts = arcPoints(c, r, end);
            auto onPixels = [&](TPointD p) { return TPointD(std::round(p.x * zoom), std::round(p.y * zoom)) * (1 / zoom); };
            const double gap = tdistance(onPixels(pts.front()), onPixels(pts.back()));
            double thick = penThickness;
            bool closes = true;
            if (gapShare > 0) {
              if (penThickness != 5.0) continue;  // one thickness, from the gap
              thick = gapShare * gap;
              closes = 2 * thick >= gap;
            }
            TVectorImage img;
            img.addStroke(penStroke(pts, zoom, accuracy, thick));
            img.findRegions();
            EXPECT_EQ(img.fill(c, 3), closes) << "end " << end << "°, radius " << r << ", zoom " << zoom
                                               << ", accuracy " << accuracy << ", thickness " << thick
                                               << ", gap " << gap;
            ++cases;
          }
  EXPECT_GT(cases, 800);

  // A figure eight drawn from its right lobe round both lobes back to the
  // start, and a looped letter (a cursive l: up, round, down across itself).
  std::vector<TPointD> eight, letter;
  for (int a = 45; a <= 405; a += 10) {
    const double t = a * M_PI / 180;
    eight.push_back({60 * std::sin(t), 60 * std::sin(t) * std::cos(t)});
  }
  for (double t = -2.6; t <= 2.6; t += 0.13) letter.push_back({10 * (t - 2 * std::sin(t)), 10 * (1 - 2 * std::cos(t))});
  for (double accuracy : {1.0, 20.0, 100.0}) {
    TVectorImage img;
    img.addStroke(penStroke(eight, 1, accuracy, 2));
    img.addStroke(penStroke(letter, 1, accuracy, 1));
    img.getStroke(1)->transform(TTranslation(200, 0));
    img.notifyChangedStrokes({0, 1}, {});
    img.findRegions();
    EXPECT_TRUE(img.fill({30, 0}, 4)) << "right lobe, accuracy " << accuracy;
    EXPECT_TRUE(img.fill({-30, 0}, 5)) << "left lobe, accuracy " << accuracy;
    EXPECT_EQ(img.getRegionStyle({30, 0}), 4);
    EXPECT_TRUE(img.fill({200, 3}, 6)) << "letter's loop, accuracy " << accuracy;
    EXPECT_EQ(img.getRegionStyle({200, -30}), 0);
  }
}

namespace {
// An arc about c from `from` to `to` degrees as quadratic chunks; `looped`
// closes it with a straight chunk across its gap.
TStroke *arcStroke(TPointD c, double r, double from, double to, double thick, bool looped = false) {
  const int chunks = 16;
  const double h = (to - from) * M_PI / 180 / (2 * chunks), a0 = from * M_PI / 180;
  std::vector<TThickPoint> cps;
  for (int i = 0; i <= 2 * chunks; ++i) {
    const double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(a0 + i * h), c.y + k * std::sin(a0 + i * h), thick));
  }
  if (looped) {
    cps.push_back(TThickPoint(0.5 * (cps.back() + cps.front()), thick));
    cps.push_back(cps.front());
  }
  TStroke *s = new TStroke(cps);
  if (looped) s->setSelfLoop(true);
  return s;
}
}  // namespace

// A stroke closed by its thickness across a gap is closed there by a
// straight joint that other strokes cross, end on or pass along like any
// piece of stroke: the regions around are those of the same arc closed by
// a straight piece as a loop. An arc of radius 20 from 5° to 355° (its gap
// 3.5 wide at (19.9, 0)) with other strokes through its gap.
TEST(TVectorImageRegions, AStrokeClosedAcrossAGapSplitsRegionsAsALoopDoes) {
  const TPointD m(20 * std::cos(5 * M_PI / 180), 0);  // the middle of the gap
  auto through = [&](TPointD at, double degrees, double out, double in) {
    const TPointD d(std::cos(degrees * M_PI / 180), std::sin(degrees * M_PI / 180));
    return line(at + out * d, at - in * d);
  };
  struct Case {
    std::string what;
    std::function<std::vector<TStroke *>()> others;
    std::vector<TPointD> faces;  // a point in each region, one region each
    std::vector<TPointD> outside;
  };
  std::vector<Case> cases = {
      {"a ring through the gap",
       [&] { return std::vector<TStroke *>{circle(m + TPointD(0, -20), 20)}; },
       {{10, -10}, {-10, 5}, {30, -25}},
       {{-30, 30}, {25, 5}}},
      {"two lines through the gap",
       [&] { return std::vector<TStroke *>{line({35, 0.8}, {-30, 0.8}), line({35, -0.8}, {-30, -0.8})}; },
       {{0, 10}, {0, 0}, {0, -10}},
       {{25, 0}, {0, 25}}},
      {"two lines crossing in the gap",
       [&] { return std::vector<TStroke *>{through({17, 0.3}, 20, 15, 45), through({17, 0.3}, -20, 15, 45)}; },
       {{0, 0}, {0, 12}, {0, -12}, {18.95, 0.3}},
       {{25, 0}, {0, 25}}},
      {"a line ending in the gap",
       [&] { return std::vector<TStroke *>{line({-30, 0}, m)}; },
       {{0, 5}, {0, -5}},
       {{25, 0}}},
      {"a line ending in the gap from outside",
       [&] { return std::vector<TStroke *>{line({40, 0}, m)}; },
       {{0, 0}},
       {{25, 0}}},
      {"a line crossing the gap, ending inside",
       [&] { return std::vector<TStroke *>{line({30, 0.5}, {10, 0.5})}; },
       {{0, 0}},
       {{25, 0}}},
  };
  for (double degrees : {0.0, 20.0, 45.0, -30.0}) {
    // A line through the middle of the gap at an angle, across the arc's
    // inside and out on the far side.
    const TPointD d(std::cos(degrees * M_PI / 180), std::sin(degrees * M_PI / 180)), n(-d.y, d.x);
    const double inside = dot(m, d) + std::sqrt(dot(m, d) * dot(m, d) - norm2(m) + 400);
    const TPointD middle = m - 0.5 * inside * d;
    cases.push_back({"a line through the gap at " + std::to_string(int(degrees)) + "°",
                     [=] { return std::vector<TStroke *>{through(m, degrees, 15, inside + 10)}; },
                     {middle + 1.5 * n, middle - 1.5 * n},
                     {m + 4 * d + 2 * n, m + 4 * d - 2 * n}});
  }
  for (const Case &c : cases)
    for (double thick : {0.0, 2.0, 3.0}) {  // 0: the arc closed as a loop
      const std::string what = c.what + (thick > 0 ? ", thickness " + std::to_string(int(thick)) : ", looped");
      std::vector<TStroke *> strokes = c.others();
      strokes.insert(strokes.begin(), arcStroke({0, 0}, 20, 5, 355, thick > 0 ? thick : 1, thick == 0));
      TVectorImage img, stepByStep;
      for (TStroke *s : strokes) {
        stepByStep.addStroke(new TStroke(*s));
        stepByStep.findRegions();
        img.addStroke(s, false);
      }
      img.findRegions();
      EXPECT_EQ(totalRegions(img), int(c.faces.size())) << what;
      EXPECT_TRUE(exactRegions(img) == exactRegions(stepByStep)) << what;
      for (size_t k = 0; k < c.faces.size(); ++k)
        EXPECT_TRUE(img.fill(c.faces[k], 10 + int(k))) << what << ", face " << k;
      for (size_t k = 0; k < c.faces.size(); ++k)
        EXPECT_EQ(img.getRegionStyle(c.faces[k]), 10 + int(k)) << what << ", face " << k;
      for (TPointD p : c.outside) EXPECT_FALSE(img.getRegion(p)) << what << " at " << p.x << ", " << p.y;
    }
}

// Several strokes changed at once, others removed and new ones put in, in
// a drawing where strokes cross in clusters closer than the snap distance:
// after each step the regions are, to the last bit, those a computation of
// the same strokes from scratch gives.
TEST(TVectorImageRegions, ManyChangesAtOnceMatchAFullComputation) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  // Lines through one of a few points, each passing a little off it.
  const TPointD hubs[] = {{80, 80}, {220, 90}, {150, 210}};
  auto hubLine = [&] {
    const TPointD h = hubs[rng() % 3] + TPointD(0.03 * u(rng), 0.03 * u(rng));
    const double a = u(rng) * M_PI;
    const TPointD d(std::cos(a), std::sin(a));
    return line(h - (40 + 60 * u(rng)) * d, h + (40 + 60 * u(rng)) * d);
  };
  TVectorImage img;
  for (int i = 0; i < 18; ++i) img.addStroke(hubLine(), false);
  for (TStroke *s : randomStrokes(rng, 10, 300)) img.addStroke(s, false);
  img.findRegions();
  for (int step = 0; step < 12; ++step) {
    // Three strokes moved in place, two removed, two new ones put in.
    std::vector<int> moved;
    for (int k = 0; k < 3; ++k) {
      const int i = int(rng() % img.getStrokeCount());
      img.getStroke(i)->transform(TTranslation(4 * u(rng) - 2, 4 * u(rng) - 2));
      moved.push_back(i);
    }
    img.notifyChangedStrokes(moved, {});
    img.removeStrokes({int(rng() % img.getStrokeCount()), int(rng() % img.getStrokeCount())}, true, false);
    for (int k = 0; k < 2; ++k) img.insertStrokeAt(hubLine(), int(rng() % (img.getStrokeCount() + 1)), false);
    img.findRegions();
    TVectorImage fresh;
    for (int i = 0; i < img.getStrokeCount(); ++i) fresh.addStroke(new TStroke(*img.getStroke(i)), false);
    fresh.findRegions();
    ASSERT_GT(totalRegions(fresh), 10);
    ASSERT_TRUE(exactRegions(img) == exactRegions(fresh)) << "step " << step;
  }
}

// A figure eight crossing the stretch a scribble's end pulls (where it
// crosses, the pull runs near the point met only): drawn before the
// scribble or after it, moved off and back, removed, the regions are after
// each step, to the last bit, those a computation of the same strokes from
// scratch gives.
TEST(TVectorImageRegions, PullsAnotherLineCrossesMatchAFullComputation) {
  const std::vector<handdrawing::Gesture> drawn = handdrawing::drawing(16282);
  const handdrawing::Gesture &eight = drawn[2], &scribble = drawn[3];
  for (bool eightFirst : {true, false}) {
    TVectorImage img;
    img.addStroke(handdrawing::penStroke(eightFirst ? eight : scribble));
    img.findRegions();
    img.addStroke(handdrawing::penStroke(eightFirst ? scribble : eight));
    const int later = 1;
    auto check = [&](const char *step) {
      img.findRegions();
      TVectorImage fresh;
      for (int i = 0; i < img.getStrokeCount(); ++i) fresh.addStroke(new TStroke(*img.getStroke(i)), false);
      fresh.findRegions();
      ASSERT_GE(totalRegions(fresh), 1) << step;
      EXPECT_TRUE(exactRegions(img) == exactRegions(fresh)) << (eightFirst ? "eight first, " : "scribble first, ") << step;
    };
    check("both drawn");
    for (double dx : {40.0, -40.0}) {
      img.getStroke(later)->transform(TTranslation(dx, 0));
      img.notifyChangedStrokes(later);
      check(dx > 0 ? "moved off" : "moved back");
    }
    img.removeStrokes({later}, true, true);
    check("removed");
  }
}

namespace {
TStroke *pointsStroke(const std::vector<TThickPoint> &cps) { return new TStroke(cps); }

// Whether two segments cross at a point inside both.
bool segmentsCross(const TPointD &a, const TPointD &b, const TPointD &c, const TPointD &d) {
  auto side = [](const TPointD &p, const TPointD &q, const TPointD &r) {
    const double v = cross(q - p, r - p);
    return (v > 0) - (v < 0);
  };
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Whether a closed outline crosses itself.
bool crossesItself(const std::vector<TPointD> &poly) {
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j)
      if (!(i == 0 && j == n - 1) && segmentsCross(poly[i], poly[i + 1], poly[j], poly[(j + 1) % n])) return true;
  return false;
}
}  // namespace

// Pen strokes whose ends close them by their thickness, with the strokes
// around them as they were drawn: every face the lines bound is a region
// with an outline that does not cross itself, the outside none.
TEST(TVectorImageRegions, PenStrokesClosedByTheirThicknessKeepEveryFace) {
  struct Case {
    const char *name;
    std::function<std::vector<TStroke *>()> strokes;
    std::vector<TPointD> inside, outside;
    std::vector<TPointD> apart = {};  // in regions of their own
  };
  const std::vector<Case> cases = {
      // A loop drawn on over its first part, both ends closing on it; a
      // figure eight ends on one copy and crosses the other 0.12 away, and
      // a ring crosses both where they cross each other at a hair's angle.
      {"a loop closed at both ends over its own path, its copies cut apart",
       [] {
         return std::vector<TStroke *>{
             circle({37.9677, -17.7773}, 24.677),
             pointsStroke({{7.5, -44.5, 1.78961}, {20.1493, -23.792, 1.93131}, {21, 0.25, 2.02684},
                           {20.5558, 6.0827, 2.05196}, {19, 11.75, 2.06921}, {14.1326, 25.6002, 2.12758},
                           {0.25, 30.25, 2.1673}, {-13.7587, 33.1675, 2.21004}, {-27.5054, 28.767, 2.24103},
                           {-37.6997, 25.5037, 2.26143}, {-45.75, 18.5, 2.27311}, {-51.5067, 12.8477, 2.28091},
                           {-55.25, 5.75, 2.28653}, {-57.3063, 0.975906, 2.28931}, {-58.75, -4, 2.28959},
                           {-59.4658, -8.49874, 2.29009}, {-60, -13, 2.2888}, {-59.3076, -38.1754, 2.28643},
                           {-42.5, -57, 2.22886}, {-38.5673, -60.531, 2.21581}, {-34, -63.25, 2.20442},
                           {-26.5966, -66.7266, 2.1817}, {-18.5316, -65.3215, 2.15821}, {-11.9682, -64.1779, 2.12647},
                           {-6.54944, -60.1833, 2.10295}, {-2.61771, -57.2848, 2.09043}, {0.75, -53.75, 2.06921},
                           {19.6619, -30.1705, 1.96937}, {21, -0.25, 1.78961}}),
             pointsStroke({{9, -42, 3.14886}, {10.8383, -49.02, 3.14886}, {2, -49, 3.14886}, {0.1012, -41.8549, 3.14886},
                           {0, -34, 3.14886}, {-2.5, -33, 3.14886}, {-5, -32, 3.14886}, {-6.5, -34, 3.14886},
                           {-8, -36, 3.14886}, {-1.99527, -43.317, 3.14886}, {8, -41, 3.14886}, {9, -42, 3.14886},
                           {10, -43, 3.14886}})};
       },
       {{-20, -15}, {-40, -40}, {0, 20}, {40, -20}},
       {{-70, -15}, {-20, 40}}},
      // A loop drawn on over its start, crossed by a letter that runs on
      // along it a hair inside and turns back sharply: the letter's piece
      // lies right of the loop's where they part, however near its turn
      // the loop passes.
      {"a letter crossing a loop and turning back a hair inside it",
       [] {
         return std::vector<TStroke *>{
             pointsStroke({{-8.5, -43.5, 0.5427}, {-3.3517, -40.3678, 0.5699}, {-1.25, -34.75, 0.5982},
                           {2.3006, -14.0533, 0.6713}, {-17.75, -11.25, 0.6908}, {-21.314, -11.6151, 0.6939},
                           {-24.4322, -13.3723, 0.6943}, {-29.2165, -16.0686, 0.6955}, {-31.958, -20.7746, 0.6895},
                           {-36.6861, -28.8906, 0.6784}, {-32.25, -37.25, 0.6591}, {-19.1222, -52.3941, 0.6232},
                           {-4.25, -39.75, 0.5427}}),
             pointsStroke({{-32, -22, 0.4211}, {-27.2796, -8.0957, 0.4815}, {-14, -12, 0.5245},
                           {-28.8126, -26.4112, 0.5831}, {-40, -6, 0.4211}})};
       },
       {{-17, -30}, {-25.1, -13.1}},
       {{-40, -40}, {-14, -10}}},
      // A loop whose end pulls a long straight stretch of its start: the
      // path bends to the end only within the ink, so that the region
      // beside it takes in nothing outside.
      {"a loop pulling a long straight stretch of its path",
       [] {
         return std::vector<TStroke *>{pointsStroke({{20, -18, 1.35413}, {15, -12, 1.47061}, {10, -6, 1.58709},
                                                     {6, -9, 1.65146}, {2, -12, 1.71583}, {14.5439, -40.8177, 1.86813},
                                                     {20, -14, 1.35413}})};
       },
       {{11, -16}},
       {{18.125, -12.625}, {17.875, -12.375}}},
      // An end within the reach of two passes of its path: the nearer,
      // thinner one overlaps its ink less than the thicker one further
      // off. It closes on the thicker, so that the hollow the three inks
      // enclose is a region.
      {"an end within the reach of two passes of its path",
       [] {
         return std::vector<TStroke *>{pointsStroke({{-7.2, 15, 4.2}, {-7.2, 0, 4.2}, {-7.2, -15, 4.2},
                                                     {-11.1, -15, 3.9}, {-15, -15, 3.65}, {-15, -10.9, 3.65},
                                                     {-15, -6.8, 3.65}, {2.5, -6.8, 3.65}, {20, -6.8, 3.65},
                                                     {20, -3.4, 3.5}, {20, 0, 3.4}, {10, 0, 3.4}, {0, 0, 3.4}})};
       },
       {{-2.8, -2.9}},
       {{-2, 8}, {10, 3}}},
      // A thick scribble round an ellipse three times, its passes a few
      // hundredths apart, crossed by a figure eight's line: each of the two
      // places where the line crosses the three passes is one node, and
      // the passes leave it side by side. The area inside the passes and
      // the lobe of the eight beside them are two regions.
      {"passes side by side leaving a node where their crossings merged",
       [] {
         return std::vector<TStroke *>{
             pointsStroke({{-19, -14, 0.961144}, {4.07086, -22.1552, 0.995837}, {28, -26, 1.00745},
                           {34.1703, -25.1147, 1.00811}, {40, -23, 1.0097}, {50.6338, -8.53671, 1.0098},
                           {38.9599, 6.96972, 1.00222}, {32.8527, 15.0818, 0.992984}, {23, 13, 0.988856},
                           {16.6078, 9.58835, 0.98344}, {12, 4, 0.976377}, {9.91924, 0.636396, 0.97407},
                           {7, -2, 0.961144}, {4.17833, -7.9457, 0.957323}, {0, -13, 0.94327},
                           {-9.21553, -32.4813, 0.893399}, {-24, -48, 0.848298}}),
             pointsStroke({{47.2491, 0.214734, 3.79128}, {33.6865, 0.551774, 3.87137}, {20.9858, -4.21206, 3.91861},
                           {14.8061, -6.52997, 3.94188}, {10.25, -11.25, 3.96135}, {9.2583, -12.5967, 3.96577},
                           {9, -14.25, 3.97299}, {9.03406, -16.6552, 3.97503}, {11, -18, 3.98331},
                           {14.5951, -20.0215, 3.99124}, {18.75, -20.5, 3.99756}, {34.6877, -21.6966, 4.02696},
                           {49.5, -15.5, 4.01577}, {49.75, -15.25, 4.01531}, {50, -15, 4.01486},
                           {53.8078, -13.4076, 4.01292}, {57, -10.75, 4.00974}, {58.796, -8.94099, 4.00482},
                           {59.5, -6.5, 4.00222}, {59.3497, -5.22927, 4.00097}, {59, -4, 3.99756},
                           {55.7839, -1.07749, 3.99415}, {51.5, -0.25, 3.98002}, {36.3833, 1.55849, 3.95907},
                           {22.25, -4, 3.89592}, {21.625, -4.125, 3.89291}, {21, -4.25, 3.8899},
                           {18.942, -5.14583, 3.88179}, {17, -6.25, 3.871}, {11.5222, -8.47143, 3.83721},
                           {9, -13.75, 3.80696}, {8.65336, -16.088, 3.79437}, {10.5045, -17.494, 3.78324},
                           {12.5412, -19.041, 3.77421}, {15, -19.75, 3.7498}, {17.856, -20.4045, 3.72836},
                           {20.75, -20.75, 3.70519}, {32.321, -21.0195, 3.61121}, {43.5, -17.75, 3.53147},
                           {48.9313, -15.8112, 3.47656}, {54, -13, 3.45082}, {56.3409, -11.3739, 3.42328},
                           {58.25, -9.25, 3.40257}, {60.7275, -6.0599, 3.39022}, {58.25, -3.25, 3.35283},
                           {56.0528, -1.67145, 3.33309}, {53.5, -0.75, 3.31459}, {44.4105, 1.0784, 3.22922},
                           {35.25, -0.5, 3.14049}})};
       },
       {{6.62, -20.12}, {21.62, -16.12}},
       {{-10, 10}},
       {{6.62, -20.12}, {21.62, -16.12}}},
  };
  for (const Case &c : cases) {
    TVectorImage img;
    for (TStroke *s : c.strokes()) img.addStroke(s, false);
    img.findRegions();
    for (TPointD p : c.inside) EXPECT_TRUE(img.getRegion(p)) << c.name << ": no region at " << p.x << ", " << p.y;
    std::set<const TRegion *> seen;
    for (TPointD p : c.apart)
      EXPECT_TRUE(seen.insert(img.getRegion(p)).second) << c.name << ": the region at " << p.x << ", " << p.y
                                                        << " holds another of the points apart";
    for (TPointD p : c.outside) EXPECT_FALSE(img.getRegion(p)) << c.name << ": a region at " << p.x << ", " << p.y;
    std::vector<TRegion *> all;
    for (int i = 0; i < img.getRegionCount(); ++i) collect(img.getRegion(i), all);
    for (const TRegion *r : all)
      EXPECT_FALSE(crossesItself(r->getOutline()))
          << c.name << ": the outline of the region at " << r->getSamplePoint().x << ", " << r->getSamplePoint().y
          << " (area " << r->getArea() << ") crosses itself";
  }
}
