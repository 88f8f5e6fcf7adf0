#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "testpaths.h"
#include "tinbetween.h"
#include "tpli.h"

namespace {
TStroke *ring(TPointD c, double r, int chunks = 8) {
  std::vector<TThickPoint> cps;
  double h = M_PI / chunks;
  for (int i = 0; i <= 2 * chunks; ++i) {
    double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(i * h), c.y + k * std::sin(i * h), 1.5));
  }
  TStroke *s = new TStroke(cps);
  s->setSelfLoop(true);
  return s;
}

TPliLevel randomLevel(int seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(-200, 200), rad(5, 60), th(0, 4);
  TPliLevel level;
  level.palette = new TVectorPalette();
  level.palette->addStyleToPage(0, "colors");
  level.palette->addStyle(TPixelRGBM32(10, 20, 30));
  level.palette->addStyle(TColorStyle::create(1131));
  level.palette->addStyle(new TTextureStyle(TFilePath("/some/where/pool.bmp")));
  level.palette->addStyleToPage(10, "sketches");
  for (int f = 1; f <= 3; ++f) {
    TVectorImageP img(new TVectorImage());
    for (int i = 0; i < 12; ++i) {
      if (i % 3 == 0) {
        TStroke *s = ring({pos(rng), pos(rng)}, rad(rng));
        s->setStyle(21 + i % 3);
        img->addStroke(s);
      } else {
        std::vector<TThickPoint> pts;
        for (int k = 0; k < 7; ++k) pts.push_back(TThickPoint(pos(rng), pos(rng), th(rng)));
        img->addStroke(new TStroke(pts));
      }
    }
    img->findRegions();
    int style = 21;
    for (int i = 0; i < img->getRegionCount(); ++i) img->getRegion(i)->setStyle(style++);
    level.frames.push_back({TFrameId(f, f == 2 ? 'a' : 0), img});
  }
  return level;
}

void expectSameImage(const TVectorImage &a, const TVectorImage &b) {
  ASSERT_EQ(a.getStrokeCount(), b.getStrokeCount());
  for (int i = 0; i < a.getStrokeCount(); ++i) {
    EXPECT_EQ(a.getStroke(i)->getId(), b.getStroke(i)->getId());
    EXPECT_EQ(a.getStroke(i)->getStyle(), b.getStroke(i)->getStyle());
    EXPECT_EQ(a.getStroke(i)->isSelfLoop(), b.getStroke(i)->isSelfLoop());
    EXPECT_EQ(a.getStroke(i)->getControlPoints(), b.getStroke(i)->getControlPoints());
  }
  ASSERT_EQ(a.getRegionCount(), b.getRegionCount());
  for (int i = 0; i < a.getRegionCount(); ++i) {
    EXPECT_EQ(a.getRegion(i)->getId(), b.getRegion(i)->getId());
    EXPECT_EQ(a.getRegion(i)->getStyle(), b.getRegion(i)->getStyle());
  }
}
}  // namespace

TEST(TPli, SaveAndLoadAreExact) {
  std::string dir = kovtest::makeTempDir();
  for (int seed = 1; seed <= 4; ++seed) {
    TPliLevel level = randomLevel(seed);
    TFilePath path(dir + "/level" + std::to_string(seed) + ".pli");
    TPli::save(path, level);
    TPliLevel back = TPli::load(path);
    ASSERT_EQ(back.frames.size(), level.frames.size());
    for (size_t f = 0; f < level.frames.size(); ++f) {
      EXPECT_EQ(back.frames[f].first, level.frames[f].first);
      expectSameImage(*level.frames[f].second, *back.frames[f].second);
    }
    ASSERT_TRUE(back.palette);
    ASSERT_EQ(back.palette->getStyleCount(), level.palette->getStyleCount());
    for (int id = 0; id < level.palette->getStyleCount(); ++id)
      EXPECT_TRUE(*back.palette->getStyle(id) == *level.palette->getStyle(id)) << id;
    EXPECT_EQ(back.palette->getPageCount(), 2);
    EXPECT_EQ(back.palette->getStyleId("colors", 2), 22);
    EXPECT_EQ(back.palette->getStyleId("sketches", 0), 10);
    // Saving what was read gives the same bytes.
    EXPECT_EQ(TPli::encode(back), TPli::encode(level));
  }
}

TEST(TPli, DamagedFilesAreRefused) {
  std::string good = TPli::encode(randomLevel(9));
  std::vector<std::string> bad = {
      "", "KOVPLI0", "NOTAPLI1xxxxxxxxx", good.substr(0, good.size() / 2), good + "x",
  };
  std::string hugeCount = good;
  hugeCount[13] = char(0xff), hugeCount[14] = char(0xff), hugeCount[15] = char(0xff);
  bad.push_back(hugeCount);
  for (const std::string &b : bad) EXPECT_THROW(TPli::decode(b), TException) << b.size();
  // Every truncation is refused without a crash.
  for (size_t n = 0; n < good.size(); n += 41) EXPECT_THROW(TPli::decode(good.substr(0, n)), TException);
  EXPECT_THROW(TPli::load(TFilePath("/nonexistent/level.pli")), TException);
}

TEST(TPli, FailedSaveKeepsTheFormerFile) {
  std::string dir = kovtest::makeTempDir();
  TFilePath path(dir + "/a.pli");
  TPliLevel level = randomLevel(3);
  TPli::save(path, level);
  EXPECT_THROW(TPli::save(TFilePath(dir + "/missing/folder/a.pli"), level), TException);
  EXPECT_NO_THROW(TPli::load(path));
}

TEST(TInbetween, TweensMoveLinearlyAndKeepFills) {
  TVectorImageP a(new TVectorImage()), b(new TVectorImage());
  a->addStroke(ring({0, 0}, 50, 4));
  b->addStroke(ring({100, 0}, 50, 8));
  a->addStroke(new TStroke({{0, 0, 1}, {5, 5, 1}, {10, 0, 1}}));  // no partner
  a->findRegions();
  a->fill({0, 0}, 7);
  TInbetween in(a, b);
  struct Case { double t; double x; int strokes; } cases[] = {{0, 0, 2}, {0.25, 25, 2}, {0.5, 50, 1}, {1, 100, 1}};
  for (auto c : cases) {
    TVectorImageP img = in.tween(c.t);
    EXPECT_EQ(img->getStrokeCount(), c.strokes) << c.t;
    TRectD box = img->getStroke(0)->getCenterlineBBox();
    EXPECT_NEAR(0.5 * (box.x0 + box.x1), c.x, 1e-6) << c.t;
    EXPECT_EQ(img->getStroke(0)->getId(), a->getStroke(0)->getId());
    EXPECT_EQ(img->getRegionStyle({c.x, 0}), 7) << c.t;
  }
}
