// The font manager over a private font list: the DejaVu fonts only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "testpaths.h"
#include "tfont.h"
#include "tvectorimage.h"

namespace {

// Points fontconfig at the DejaVu folder alone, before the first listing.
TFontManager *managerWithDejaVu() {
  std::string dir = kovtest::makeTempDir();
  std::ofstream(dir + "/fonts.conf")
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>" << dir
      << "/cache</cachedir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
  TFontManager *manager = TFontManager::instance();
  manager->loadFontNames();
  return manager;
}

// Signed area of a closed chain of quadratics, from its control polygon's
// on-curve points and the parabolic segments (exact for quadratics).
double contourArea(const std::vector<TThickPoint> &c) {
  double area = 0;
  for (size_t i = 0; i + 2 < c.size(); i += 2) {
    TPointD p0(c[i].x, c[i].y), p1(c[i + 1].x, c[i + 1].y), p2(c[i + 2].x, c[i + 2].y);
    area += cross(p0, p2) / 2 + cross(p1 - p0, p2 - p1) / 3;
  }
  return area;
}

}  // namespace

TEST(TFontManager, ListsFamiliesAndTypefacesInOrder) {
  TFontManager *manager = managerWithDejaVu();
  std::vector<std::wstring> families;
  manager->getAllFamilies(families);
  ASSERT_FALSE(families.empty());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  EXPECT_TRUE(std::adjacent_find(families.begin(), families.end()) == families.end());
  for (const wchar_t *name : {L"DejaVu Sans", L"DejaVu Sans Mono", L"DejaVu Serif"})
    EXPECT_NE(std::find(families.begin(), families.end(), name), families.end()) << name;

  // The manager lives as long as the process: earlier tests may have chosen
  // a font. A family without the current typeface, and without "Regular"
  // (none in DejaVu), opens its first.
  manager->setFamily(L"DejaVu Sans");
  manager->setTypeface(L"ExtraLight");
  manager->setFamily(L"DejaVu Sans Mono");
  std::vector<std::wstring> typefaces;
  manager->getAllTypefaces(typefaces);
  EXPECT_NE(std::find(typefaces.begin(), typefaces.end(), L"Bold"), typefaces.end());
  EXPECT_EQ(manager->getCurrentTypeface(), typefaces.front());
  ASSERT_NE(manager->getCurrentFont(), nullptr);
  EXPECT_EQ(manager->getCurrentFont()->getFamily(), L"DejaVu Sans Mono");

  // The typeface stays across families that have it.
  manager->setTypeface(L"Bold");
  manager->setFamily(L"DejaVu Serif");
  EXPECT_EQ(manager->getCurrentTypeface(), L"Bold");
  EXPECT_EQ(manager->getCurrentFont()->getTypeface(), L"Bold");
}

TEST(TFontManager, UnknownNamesLeaveTheCurrentFont) {
  TFontManager *manager = managerWithDejaVu();
  manager->setFamily(L"DejaVu Sans");
  TFont *font = manager->getCurrentFont();
  EXPECT_THROW(manager->setFamily(L"No Such Family"), TFontCreationError);
  EXPECT_THROW(manager->setTypeface(L"Extra Wobbly"), TFontCreationError);
  EXPECT_EQ(manager->getCurrentFont(), font);
  EXPECT_EQ(manager->getCurrentFamily(), L"DejaVu Sans");
  try {
    manager->setFamily(L"No Such Family");
  } catch (const TException &e) {
    EXPECT_NE(e.getMessage().find(L"No Such Family"), std::wstring::npos);
  }
}

TEST(TFontManager, AnEmptyFontListIsALoadingError) {
  std::string dir = kovtest::makeTempDir();
  std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir
                                     << "</dir><cachedir>" << dir
                                     << "/cache</cachedir></fontconfig>\n";
  setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
  EXPECT_THROW(TFontManager::instance()->loadFontNames(), TFontLibraryLoadingError);
}

TEST(TFont, MetricsAreInFontUnits) {
  TFontManager *manager = managerWithDejaVu();
  manager->setFamily(L"DejaVu Sans");
  TFont *font = manager->getCurrentFont();
  EXPECT_GT(font->getMaxHeight(), 0);
  EXPECT_GT(font->getLineAscender(), 0);
  EXPECT_LT(font->getLineDescender(), 0);
  EXPECT_GE(font->getMaxHeight(), font->getLineAscender() - font->getLineDescender());
  EXPECT_FALSE(font->hasVertical());
  // Unscaled: on DejaVu's 2048-unit grid an 'M' is wide, an 'i' narrow.
  TPoint m = font->getDistance('M', 0), i = font->getDistance('i', 0);
  EXPECT_EQ(m.y, 0);
  EXPECT_GT(m.x, 1500);
  EXPECT_LT(m.x, font->getMaxHeight());
  EXPECT_GT(i.x, 300);
  EXPECT_LT(i.x, m.x / 2);
}

TEST(TFont, OutlinesAreClosedQuadraticChainsWithHoles) {
  TFontManager *manager = managerWithDejaVu();
  manager->setFamily(L"DejaVu Sans");
  TFont *font = manager->getCurrentFont();
  struct Case { int code; size_t contours; };
  for (Case c : {Case{'l', 1}, Case{'o', 2}, Case{'i', 2}, Case{'B', 3}, Case{' ', 0},
                 Case{0x4e00, 0}}) {  // DejaVu has no CJK: no contour
    std::vector<std::vector<TThickPoint>> contours;
    TPoint advance = font->getCharOutline(c.code, 0, contours);
    EXPECT_EQ(contours.size(), c.contours) << c.code;
    EXPECT_GT(advance.x, 0) << c.code;
    for (const auto &contour : contours) {
      ASSERT_GE(contour.size(), 3u);
      EXPECT_EQ(contour.size() % 2, 1u);
      EXPECT_EQ(contour.front().x, contour.back().x);
      EXPECT_EQ(contour.front().y, contour.back().y);
      for (const TThickPoint &p : contour) EXPECT_EQ(p.thick, 0);
    }
  }
  // The ring of an 'o': the hole winds against the outer contour and lies
  // within it; both sit on the baseline's side of the ascender.
  std::vector<std::vector<TThickPoint>> o;
  font->getCharOutline('o', 0, o);
  double a0 = contourArea(o[0]), a1 = contourArea(o[1]);
  EXPECT_LT(a0 * a1, 0);
  EXPECT_GT(std::max(std::abs(a0), std::abs(a1)), 100000);
  for (const auto &contour : o)
    for (const TThickPoint &p : contour) {
      EXPECT_GE(p.y, font->getLineDescender());
      EXPECT_LE(p.y, font->getLineAscender());
    }
}

TEST(TFont, KerningAndOddCodes) {
  TFontManager *manager = managerWithDejaVu();
  manager->setFamily(L"DejaVu Sans");
  TFont *font = manager->getCurrentFont();
  TPoint alone = font->getDistance('A', 0);
  TPoint kerned = font->getDistance('A', 'V');
  if (font->hasKerning())
    EXPECT_LT(kerned.x, alone.x);
  else
    EXPECT_EQ(kerned, alone);
  std::vector<std::vector<TThickPoint>> contours;
  EXPECT_EQ(font->getCharOutline('A', 'V', contours), kerned);
  for (int code : {-1, 0x110000, 0x7fffffff}) {
    EXPECT_EQ(font->getCharOutline(code, 'A', contours), TPoint()) << code;
    EXPECT_TRUE(contours.empty());
    EXPECT_EQ(font->getDistance('A', code), alone);
  }
}

TEST(TFont, DrawCharPutsClosedStrokesAndRegionsIntoAnImage) {
  TFontManager *manager = managerWithDejaVu();
  manager->setFamily(L"DejaVu Sans");
  TFont *font = manager->getCurrentFont();
  TVectorImageP glyph;
  TPoint advance = font->drawChar(glyph, 'o', 0);
  ASSERT_TRUE(glyph);
  EXPECT_EQ(advance, font->getDistance('o', 0));
  ASSERT_EQ(glyph->getStrokeCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(glyph->getStroke(i)->isSelfLoop());
    EXPECT_EQ(glyph->getStroke(i)->getStyle(), 0);
  }
  // The ring is a region with the hole as its own region inside.
  ASSERT_GE(glyph->getRegionCount(), 1);
  TRectD box = glyph->getBBox();
  TPointD centre(0.5 * (box.x0 + box.x1), 0.5 * (box.y0 + box.y1));
  TPointD onRing(box.x0 + 0.03 * (box.x1 - box.x0), centre.y);
  glyph->fill(onRing, 1);
  EXPECT_EQ(glyph->getRegionStyle(onRing), 1);
  EXPECT_NE(glyph->getRegionStyle(centre), 1);

  TVectorImageP space(new TVectorImage());
  EXPECT_GT(font->drawChar(space, ' ', 0).x, 0);
  EXPECT_EQ(space->getStrokeCount(), 0);
}
