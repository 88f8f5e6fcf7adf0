#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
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

#include "timageexception.h"
#include "tistream.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "tostream.h"

TEST(TPli, LevelReaderAndWriterHandlePli) {
  std::string dir = kovtest::makeTempDir();
  TFilePath path(dir + "/walk.pli");
  TPliLevel source = randomLevel(5);
  TLevelP level(new TLevel);
  level->setPalette(source.palette.getPointer());
  for (auto &[fid, image] : source.frames) level->setFrame(fid, image);
  {
    TLevelWriterP writer(path);
    ASSERT_TRUE(writer);
    writer->save(level);
  }
  TLevelReaderP reader(path);
  ASSERT_TRUE(reader);
  TLevelP info = reader->loadInfo();
  EXPECT_EQ(info->getFrameCount(), 3);
  EXPECT_TRUE(dynamic_cast<TVectorPalette *>(info->getPalette()));
  for (auto &[fid, image] : source.frames) {
    TVectorImageP back(reader->getFrameReader(fid)->load());
    ASSERT_TRUE(back);
    expectSameImage(*image, *back);
  }
  EXPECT_THROW(reader->getFrameReader(TFrameId(77))->load(), TImageException);
  std::string badPath = dir + "/bad.pli";
  { std::ofstream(badPath) << "garbage"; }
  TLevelReaderP bad{TFilePath(badPath)};
  EXPECT_THROW(bad->loadInfo(), TImageException);
}

TEST(TVectorPalette, StoresInTaggedText) {
  std::string dir = kovtest::makeTempDir();
  TFilePath path(dir + "/palette.txt");
  TVectorPaletteP palette = randomLevel(2).palette;
  palette->setStyle(30, TColorStyle::create(113));
  palette->getStyle(30)->setParamValue(0, 2.5);
  {
    TOStream os(path);
    os.openChild("palette");
    os << *palette;
    os.closeChild();
  }
  TIStream is(path);
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  TVectorPaletteP back(new TVectorPalette());
  is >> *back;
  is.closeChild();
  ASSERT_EQ(back->getStyleCount(), palette->getStyleCount());
  for (int id = 0; id < palette->getStyleCount(); ++id) EXPECT_TRUE(*back->getStyle(id) == *palette->getStyle(id));
  EXPECT_EQ(back->getPageCount(), palette->getPageCount());
  EXPECT_EQ(back->getStyleId("colors", 1), palette->getStyleId("colors", 1));
  const char *broken[] = {
      "<p><styles><style id=\"0\" tag=\"99999\">1 0 0 0 255 0 \"\"</style></styles></p>",
      "<p><styles><style id=\"3\" tag=\"3\">1 0 0 0 255 0 \"\"</style></styles></p>",
      "<p><pages><page name=\"a\">5</page></pages></p>",
      "<p><colors/></p>",
  };
  for (const char *text : broken) {
    TIStream bad = TIStream::fromText(text);
    ASSERT_TRUE(bad.matchTag(tag));
    TVectorPalette p;
    EXPECT_THROW(bad >> p, TException) << text;
  }
}

TEST(TImagePatternStrokeStyle, ReadsItsPatternFromTheFolder) {
  std::string dir = kovtest::makeTempDir();
  TImagePatternStrokeStyle::m_rootDir = TFilePath(dir);
  TPli::save(TFilePath(dir + "/leaf.pli"), randomLevel(4));
  TPli::save(TFilePath(dir + "/empty.pli"), TPliLevel());
  TImagePatternStrokeStyle leaf("leaf");
  EXPECT_EQ(leaf.getPatterns().size(), 3u);
  std::unique_ptr<TColorStyle> copy(leaf.clone());
  EXPECT_EQ(static_cast<TImagePatternStrokeStyle *>(copy.get())->getPatterns().size(), 3u);
  EXPECT_THROW(TImagePatternStrokeStyle("empty"), TException);
  EXPECT_THROW(TImagePatternStrokeStyle("missing"), TException);
  { std::ofstream(dir + "/broken.pli") << "KOVPLI01 broken"; }
  EXPECT_THROW(TImagePatternStrokeStyle("broken"), TException);
  TImagePatternStrokeStyle lazy;
  lazy.setStringParam(L"missing");
  EXPECT_TRUE(lazy.getPatterns().empty());
}

#include "timagewriter.h"

TEST(TTextureStyle, ReadsItsPicture) {
  std::string dir = kovtest::makeTempDir();
  TFilePath path(dir + "/tiles.png");
  TRaster32P picture(2, 2);
  picture->pixels(0)[0] = picture->pixels(1)[1] = TPixelRGBM32(255, 0, 0);
  picture->pixels(0)[1] = picture->pixels(1)[0] = TPixelRGBM32(0, 0, 255);
  TImageWriter::save(path, TRasterP(picture));
  TTextureStyle style(path);
  ASSERT_TRUE(style.getTexture());
  EXPECT_EQ(style.getTexture()->getLx(), 2);
  EXPECT_EQ(style.getAverageColor(), TPixelRGBM32(128, 0, 128));
  TRaster32P icon = style.getIcon({5, 3});
  EXPECT_EQ(icon->pixels(2)[4], style.getTexture()->pixels(0)[0]);
  std::unique_ptr<TColorStyle> copy(style.clone());
  EXPECT_TRUE(static_cast<TTextureStyle *>(copy.get())->getTexture());
  TTextureStyle missing(TFilePath(dir + "/none.png"));
  EXPECT_FALSE(missing.getTexture());
  EXPECT_EQ(missing.getAverageColor(), TPixelRGBM32(128, 128, 128));
}

namespace {
// An open arc from angle 0 to `degrees` about c, as quadratic chunks.
TStroke *arc(TPointD c, double r, double degrees, double thick) {
  const int chunks = 16;
  const double h = degrees * M_PI / 180 / (2 * chunks);
  std::vector<TThickPoint> cps;
  for (int i = 0; i <= 2 * chunks; ++i) {
    double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(i * h), c.y + k * std::sin(i * h), thick));
  }
  return new TStroke(cps);
}

// A frame as files were written when an end closed its stroke only within
// the snap distance: the strokes, and fills for the regions of that time.
struct OldFill {
  int strokeId;
  double w;
  int direction, style;
};
std::string oldFile(const std::vector<TStroke *> &strokes, const std::vector<OldFill> &fills) {
  std::string out("KOVPLI01");
  auto u8 = [&](int v) { out.push_back(char(v)); };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
  };
  auto f64 = [&](double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(char((bits >> (8 * i)) & 0xff));
  };
  u32(1), u8(0), u32(1);   // version, no palette, one frame
  u32(1), u8(0), u32(std::uint32_t(strokes.size()));
  for (TStroke *s : strokes) {
    u32(std::uint32_t(s->getId())), u32(std::uint32_t(s->getStyle())), u8(s->isSelfLoop() ? 1 : 0);
    u32(std::uint32_t(s->getControlPointCount()));
    for (const TThickPoint &p : s->getControlPoints()) f64(p.x), f64(p.y), f64(p.thick);
    delete s;
  }
  u8(1), u32(std::uint32_t(fills.size()));
  for (const OldFill &f : fills) u32(std::uint32_t(f.strokeId)), f64(f.w), u8(f.direction), u32(std::uint32_t(f.style));
  return out;
}

// A filled ring (radius 80) and a pen circle drawn round to 5 degrees short
// of its start, its ends 1.7 apart and 2 thick: it bounds a region now, not
// when the file was written. The circle lies inside the ring, or across its
// outline at the left (then dividing the ring's inside in two).
std::vector<TStroke *> ringAndCircle(bool across) {
  TStroke *background = ring({0, 0}, 80, 16);
  background->setId(1);
  TStroke *circle = arc(across ? TPointD(-80, 0) : TPointD(0, 0), 20, 355, 2);
  circle->setId(2);
  return {background, circle};
}
}  // namespace

// Regions a stroke closing on its own path made keep the fill they showed
// in files written before such strokes bounded regions: the fill of the
// region they were part of, whichever piece of it the file names.
TEST(TPli, RegionsOfStrokesClosingOnThemselvesKeepTheFillsOfFormerFiles) {
  struct Case {
    bool across;
    double namedW;  // where the fill names the ring's inside
    std::vector<TPointD> filled, unfilled;
  } cases[] = {
      {false, 0.25, {{0, 0}, {50, 0}, {0, -70}}, {{100, 0}}},
      {true, 0.0625, {{-70, 0}, {0, 0}, {50, 0}}, {{-90, 0}, {100, 0}}},
      {true, 0.5, {{-70, 0}, {0, 0}, {50, 0}}, {{-90, 0}, {100, 0}}},
  };
  for (const Case &c : cases) {
    const std::string bytes = oldFile(ringAndCircle(c.across), {{1, c.namedW, 0, 7}});
    TPliLevel level = TPli::decode(bytes);
    const TVectorImage &img = *level.frames.at(0).second;
    const std::string what = std::string(c.across ? "across" : "inside") + ", fill named at " + std::to_string(c.namedW);
    // The circle bounds a region of its own.
    EXPECT_NE(img.getRegion(TPointD(c.filled[0])), img.getRegion(TPointD(c.filled[1]))) << what;
    for (TPointD p : c.filled) EXPECT_EQ(img.getRegionStyle(p), 7) << what << " at " << p.x << ", " << p.y;
    for (TPointD p : c.unfilled) EXPECT_EQ(img.getRegionStyle(p), 0) << what << " at " << p.x << ", " << p.y;
    // Saved again, the fills stay and the bytes no longer change.
    const std::string again = TPli::encode(level);
    TPliLevel back = TPli::decode(again);
    for (TPointD p : c.filled) EXPECT_EQ(back.frames.at(0).second->getRegionStyle(p), 7) << what;
    EXPECT_TRUE(TPli::encode(back) == again) << what;
  }
}

// A stroke drawn round a square and back along its first side, its end
// touching that side and its start beside the way back by its thickness
// alone, drawn twice there: the square was a region of its own, and files
// of that time left it unfilled inside a filled ring. It stays unfilled.
TEST(TPli, ASquareDrawnBackOverItsStartKeepsTheFillItShowed) {
  const std::vector<TPointD> corners = {{0, 0.1}, {10, 0.1}, {10, 10}, {-1, 10}, {-1, 0}, {5, 0.06}};
  std::vector<TThickPoint> cps;
  for (size_t i = 0; i < corners.size(); ++i) {
    if (i > 0) cps.push_back(TThickPoint(0.5 * (corners[i - 1] + corners[i]), 1));
    cps.push_back(TThickPoint(corners[i], 1));
  }
  TStroke *background = ring({0, 0}, 80, 16), *square = new TStroke(cps);
  background->setId(1), square->setId(2);
  const std::string bytes = oldFile({background, square}, {{1, 0.25, 0, 7}});
  const TPliLevel level = TPli::decode(bytes);
  const TPliLevel again = TPli::decode(TPli::encode(level));
  for (const TPliLevel *l : {&level, &again}) {
    const TVectorImage &img = *l->frames.at(0).second;
    ASSERT_TRUE(img.getRegion(TPointD(5, 5)));
    EXPECT_EQ(img.getRegionStyle({5, 5}), 0) << (l == &level ? "loaded" : "saved again");
    EXPECT_EQ(img.getRegionStyle({40, 0}), 7) << (l == &level ? "loaded" : "saved again");
  }
}

// A region a closing stroke made, left unfilled inside a filled region on
// purpose, stays unfilled through saving and loading: the file lists it
// with style 0. Filled ones keep their own fill; the bytes round trip. A
// region around a filled closing stroke, left unfilled, stays unfilled: only
// the regions a closing divided take a fill no file names.
TEST(TPli, UnfilledRegionsOfStrokesClosingOnThemselvesStayUnfilled) {
  struct Case {
    bool across;
    TPointD emptied;  // the region unfilled on purpose
    std::vector<TPointD> filled, unfilled;
  } cases[] = {
      {false, {0, 0}, {{50, 0}}, {{0, 0}, {100, 0}}},
      {true, {-70, 0}, {{0, 0}, {50, 0}}, {{-70, 0}, {-90, 0}, {100, 0}}},
      {true, {0, 0}, {{-70, 0}}, {{0, 0}, {50, 0}, {-90, 0}}},
      {false, {50, 0}, {{0, 0}}, {{50, 0}, {100, 0}}},
  };
  for (const Case &c : cases) {
    TPliLevel level;
    TVectorImageP img(new TVectorImage());
    std::vector<TStroke *> strokes = ringAndCircle(c.across);
    img->addStroke(strokes[0]);
    img->findRegions();
    ASSERT_TRUE(img->fill({50, 0}, 7));
    img->addStroke(strokes[1]);  // the circle's regions take the ring's fill
    img->findRegions();
    ASSERT_TRUE(img->fill(c.emptied, 0));
    level.frames.push_back({TFrameId(1), img});
    const std::string bytes = TPli::encode(level);
    TPliLevel back = TPli::decode(bytes);
    const TVectorImage &loaded = *back.frames.at(0).second;
    const std::string what = std::string(c.across ? "across" : "inside") + ", emptied " + std::to_string(c.emptied.x);
    for (TPointD p : c.filled) EXPECT_EQ(loaded.getRegionStyle(p), 7) << what << " at " << p.x << ", " << p.y;
    for (TPointD p : c.unfilled) EXPECT_EQ(loaded.getRegionStyle(p), 0) << what << " at " << p.x << ", " << p.y;
    EXPECT_TRUE(TPli::encode(back) == bytes) << what;
  }
}

// Overlapping rings and circles closing on themselves, filled at random
// (many left unfilled inside filled ones): every region comes back with its
// fill, and the bytes round trip.
TEST(TPli, DrawingsWithStrokesClosingOnThemselvesKeepEveryFill) {
  auto allRegions = [](const TVectorImage &img) {
    std::vector<TRegion *> out;
    for (int i = 0; i < img.getRegionCount(); ++i) out.push_back(img.getRegion(i));
    for (size_t k = 0; k < out.size(); ++k)
      for (int i = 0; i < out[k]->getSubregionCount(); ++i) out.push_back(out[k]->getSubregion(i));
    return out;
  };
  int closingRegions = 0;
  for (int seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(-100, 100), rad(10, 60), end(345, 400), th(0.5, 4);
    TPliLevel level;
    TVectorImageP img(new TVectorImage());
    for (int i = 0; i < 8; ++i)
      img->addStroke(i % 3 == 0 ? ring({pos(rng), pos(rng)}, rad(rng)) : arc({pos(rng), pos(rng)}, rad(rng), end(rng), th(rng)));
    img->findRegions();
    std::vector<TRegion *> regions = allRegions(*img);
    for (TRegion *r : regions) {
      r->setStyle(std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? 0 : 7 + int(rng() % 2));
      closingRegions += !r->getClosingNeighbours().empty();
    }
    level.frames.push_back({TFrameId(1), img});
    const std::string bytes = TPli::encode(level);
    TPliLevel back = TPli::decode(bytes);
    std::vector<TRegion *> loaded = allRegions(*back.frames.at(0).second);
    ASSERT_EQ(loaded.size(), regions.size()) << "seed " << seed;
    for (size_t k = 0; k < regions.size(); ++k) {
      EXPECT_EQ(loaded[k]->getId(), regions[k]->getId()) << "seed " << seed;
      EXPECT_EQ(loaded[k]->getStyle(), regions[k]->getStyle()) << "seed " << seed << ", region " << k;
    }
    EXPECT_TRUE(TPli::encode(back) == bytes) << "seed " << seed;
  }
  EXPECT_GT(closingRegions, 20);
}

// A file of a version whose pieces were ordered or shaped otherwise names a
// region by a piece a neighbour holds now, or by a part of its own piece: the
// fill naming it by its own id wins, else the one naming about its own piece
// (its middle near the region's id), whichever comes first in the file.
TEST(TPli, AFillNamingARegionByItsOwnPieceOutweighsOthersLandingOnIt) {
  TVectorImage probe;
  TStroke *shape = ring({0, 0}, 40, 8);
  shape->setId(1);
  probe.addStroke(new TStroke(*shape));
  probe.findRegions();
  ASSERT_EQ(probe.getRegionCount(), 1);
  const TRegion &inside = *probe.getRegion(0);
  const double own = inside.getIdParameter(), far = own < 0.5 ? own + 0.25 : own - 0.25;
  const int side = inside.getId().direction;
  struct Case {
    const char *what;
    std::vector<OldFill> fills;
  } cases[] = {
      {"its own id first", {{1, own, side, 7}, {1, far, side, 8}}},
      {"its own id last", {{1, far, side, 8}, {1, own, side, 7}}},
      {"about its own piece first", {{1, own + 0.03, side, 7}, {1, far, side, 8}}},
      {"about its own piece last", {{1, far, side, 8}, {1, own - 0.03, side, 7}}},
  };
  for (const Case &c : cases) {
    const TPliLevel level = TPli::decode(oldFile({new TStroke(*shape)}, c.fills));
    const TPliLevel again = TPli::decode(TPli::encode(level));
    for (const TPliLevel *l : {&level, &again})
      EXPECT_EQ(l->frames.at(0).second->getRegionStyle({0, 0}), 7) << c.what << (l == &level ? ", loaded" : ", saved again");
  }
  delete shape;
}

// A ring drawn twice counts once: a file naming the region inside by the
// copy no region holds a piece of now keeps its fill, on either copy.
TEST(TPli, AFillNamingACurveDrawnTwiceByTheCopyThatDoesNotCountStays) {
  for (int named : {1, 2}) {
    TStroke *first = ring({0, 0}, 40, 8), *copy = ring({0, 0}, 40, 8);
    first->setId(1), copy->setId(2);
    const TPliLevel level = TPli::decode(oldFile({first, copy}, {{named, 0.3, 0, 7}}));
    const TPliLevel again = TPli::decode(TPli::encode(level));
    for (const TPliLevel *l : {&level, &again}) {
      const TVectorImage &img = *l->frames.at(0).second;
      EXPECT_EQ(img.getRegionStyle({0, 0}), 7) << "named by stroke " << named << (l == &level ? ", loaded" : ", saved again");
      EXPECT_EQ(img.getRegionStyle({60, 0}), 0) << "named by stroke " << named;
    }
  }
}
