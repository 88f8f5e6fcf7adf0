/*
 * Checks the palette built for a new scene and the merging of a level's own palette into it. The
 * default palette holds fixed styles up to id 140, followed by styles that depend on the library
 * folders under a root, which useRoot selects for the whole process. A merge appends the styles
 * the scene lacks, renumbers the level's strokes, notes old and new ids in the caller's map and
 * hands the level the scene's palette.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "defaultpalette.h"
#include "testpaths.h"
#include "tcolorstyle.h"
#include "tlevel.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshlevel.h"

// Looks only at ids below 141, which do not depend on the libraries found, so no root is chosen
// here.
TEST(DefaultPalette, StartsWithTheFixedStyles) {
  TVectorPaletteP palette(createDefaultPalette());
  EXPECT_EQ(palette->getPageName(0), "colors");
  EXPECT_EQ(palette->getStyleId("colors", 0), 0);
  EXPECT_EQ(palette->getStyle(20)->getMainColor(), TPixelRGBM32::Transparent);
  EXPECT_EQ(palette->getStyle(21)->getMainColor(), TPixelRGBM32(255, 255, 255));
  EXPECT_EQ(palette->getStyle(22)->getMainColor(), TPixelRGBM32::Black);
  EXPECT_EQ(palette->getStyle(140)->getMainColor(), TPixelRGBM32(122, 0, 38));
  EXPECT_EQ(palette->getStyleCount("sketches"), 3);
  EXPECT_EQ(palette->getStyle(11)->getMainColor(), TPixelRGBM32(128, 175, 255));
}

// Both levels use style 30 with the same colour and share one map. The first merge appends the
// style and records 30 -> count; the second reuses that entry, so the scene grows by one style,
// not two. The map is keyed by id alone, so sharing it suits levels whose palettes agree on their
// ids.
TEST(DefaultPalette, MergeCopiesTheUsedStylesOnce) {
  TVectorPaletteP scene(createDefaultPalette());
  int count = scene->getStyleCount();
  auto makeLevel = [](int style) {
    TVectorPalette *own = new TVectorPalette();
    own->setStyle(30, TPixelRGBM32(1, 2, 3));
    TLevelP level(new TLevel());
    level->setPalette(own);
    TVectorImage *image = new TVectorImage();
    // Stroke 0 gets the style under test and stroke 1 a sketch style; the checks below rely on
    // this order.
    for (int s : {style, 12}) {
      TStroke *stroke = new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {5, 5, 1}, {10, 0, 1}});
      stroke->setStyle(s);
      image->addStroke(stroke, false);
    }
    level->setFrame(TFrameId(1), TImageP(image));
    return TXshLevelP(new TXshLevel(L"l", level));
  };
  std::map<int, int> map;
  TXshLevelP a = makeLevel(30), b = makeLevel(30);
  mergeLevelPalette(a.getPointer(), scene.getPointer(), map);
  mergeLevelPalette(b.getPointer(), scene.getPointer(), map);
  EXPECT_EQ(scene->getStyleCount(), count + 1);
  // Ids run from 0 without gaps, so the old style count is the id of the appended style.
  EXPECT_EQ(map.at(30), count);
  EXPECT_EQ(scene->getStyle(count)->getMainColor(), TPixelRGBM32(1, 2, 3));
  EXPECT_EQ(a->getLevel()->getPalette(), scene.getPointer());
  TVectorImageP image(b->getLevel()->frame(TFrameId(1)));
  EXPECT_EQ(image->getStroke(0)->getStyle(), count);
  EXPECT_EQ(image->getStroke(1)->getStyle(), 12);  // sketch styles keep their id

  // A level without a palette of its own is left alone.
  TXshLevelP bare(new TXshLevel(L"bare", TLevelP(new TLevel())));
  mergeLevelPalette(bare.getPointer(), scene.getPointer(), map);
  EXPECT_EQ(bare->getLevel()->getPalette(), nullptr);
}

namespace {

// A root folder whose library folders are there but empty, or the bundled
// root with its textures and patterns.
void useRoot(const std::string &root) {
  // The variable and the static pattern folder are separate settings and have to change together,
  // or textures and patterns would come from different roots. The last argument makes setenv
  // replace a value already present.
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  TImagePatternStrokeStyle::m_rootDir = TFilePath(root + "/library/custom styles");
}

// Builds a one-frame level with one stroke per entry of `styles`, so stroke i carries styles[i]
// until a merge renumbers it.
TXshLevelP levelUsing(TVectorPalette *own, const std::vector<int> &styles) {
  TLevelP level(new TLevel());
  level->setPalette(own);
  auto *image = new TVectorImage();
  for (int s : styles) {
    auto *stroke = new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {5, 5, 1}, {10, 0, 1}});
    stroke->setStyle(s);
    image->addStroke(stroke, false);
  }
  level->setFrame(TFrameId(1), TImageP(image));
  return TXshLevelP(new TXshLevel(L"l", level));
}

}  // namespace

TEST(DefaultPalette, EmptyLibraryFoldersGiveTheColoursAndSpecialStylesInOrder) {
  std::string root = kovtest::makeTempDir("emptylibrary");
  std::filesystem::create_directories(root + "/textures");
  std::filesystem::create_directories(root + "/library/custom styles");
  useRoot(root);
  TVectorPaletteP palette(createDefaultPalette());
  const int specials = 18;
  // Ids 0 to 140 are fixed and the 18 special styles follow as 141 to 158.
  EXPECT_EQ(palette->getStyleCount(), 141 + specials);
  EXPECT_EQ(palette->getStyleCount("colors"), 1 + 120 + specials);
  // The page starts with style 0 and then jumps to 21: k = 1 gives 21, k = 120 gives 140 and k =
  // 138 gives 158, the last special style. Style 20 exists but is not on the page.
  for (int k = 0; k < palette->getStyleCount("colors"); ++k)
    EXPECT_EQ(palette->getStyleId("colors", k), k == 0 ? 0 : 20 + k) << k;
  EXPECT_EQ(palette->getStyle(141)->getTagId(), 113);
  EXPECT_EQ(palette->getStyle(140 + specials)->getTagId(), 1142);
  EXPECT_EQ(palette->getStyleId("sketches", 0), 10);
  EXPECT_EQ(palette->getStyleId("sketches", 2), 12);
  EXPECT_EQ(palette->getPageCount(), 2);
}

TEST(DefaultPalette, TheBundledLibrariesAddFourTexturesAndTenPatterns) {
  useRoot(kovtest::sourceRootDir());
  TVectorPaletteP palette(createDefaultPalette());
  // Textures come before the special styles and patterns after them: 141 to 144, 145 to 162, then
  // 163 to 172. Adding a texture therefore shifts the ids of what follows.
  const int textures = 141, patterns = 141 + 4 + 18;
  EXPECT_EQ(palette->getStyleCount(), patterns + 10);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(palette->getStyle(textures + i)->getTagId(), TTextureStyle::tag) << i;
  // The order matters, since each name is compared with the pattern at the matching id.
  const char *names[] = {"big_leaf", "fish", "flower", "orme", "grain", "footprint", "plume2", "stain", "star", "halfmoon"};
  for (int i = 0; i < 10; ++i) {
    auto *pattern = dynamic_cast<TImagePatternStrokeStyle *>(palette->getStyle(patterns + i));
    ASSERT_TRUE(pattern) << i;
    EXPECT_EQ(pattern->getName(), names[i]);
  }
  // The root outlives the test, so it is moved to a fresh folder to keep the bundled libraries out
  // of later tests.
  useRoot(kovtest::makeTempDir("noroot"));
}

TEST(DefaultPalette, MergeCopiesOnlyWhatTheScenePaletteLacks) {
  TVectorPaletteP scene(createDefaultPalette());
  // This reference keeps the palette alive across the cases, while each merge gives its level the
  // scene's palette instead.
  TVectorPaletteP own(new TVectorPalette());
  own->setStyle(4, TPixelRGBM32(4, 4, 4));
  own->setStyle(22, TPixelRGBM32(9, 9, 9));
  struct Case {
    std::vector<int> used;
    int added;
    // Here -1 stands for the id of the newly added style, known only when the case runs.
    std::vector<int> after;  // the strokes' styles
    TPixelRGBM32 copied;     // the colour of the last added style
  } cases[] = {
      {{0, 10, 15, 20}, 0, {0, 10, 15, 20}, TPixelRGBM32()},
      {{22}, 1, {-1}, TPixelRGBM32(9, 9, 9)},
      {{500}, 1, {-1}, TPixelRGBM32(4, 4, 4)},  // not in the level's palette: its style 4
  };
  for (const Case &c : cases) {
    // The scene palette is shared by the cases and keeps growing, so both counts are taken anew.
    // The map is new each time, so no case reuses an id recorded by an earlier one.
    int count = scene->getStyleCount(), onPage = scene->getStyleCount("colors");
    std::map<int, int> map;
    TXshLevelP level = levelUsing(own.getPointer(), c.used);
    mergeLevelPalette(level.getPointer(), scene.getPointer(), map);
    EXPECT_EQ(scene->getStyleCount() - count, c.added);
    TVectorImageP image(level->getLevel()->frame(TFrameId(1)));
    for (size_t i = 0; i < c.used.size(); ++i) {
      int expected = c.after[i] < 0 ? count : c.after[i];
      EXPECT_EQ(image->getStroke(int(i))->getStyle(), expected) << c.used[i];
    }
    if (c.added) {
      EXPECT_EQ(scene->getStyle(count)->getMainColor(), c.copied);
      // Page positions start at 0, so the old page count is the index of the entry just added.
      EXPECT_EQ(scene->getStyleId("colors", onPage), count) << "at the end of page colors";
      EXPECT_EQ(scene->getStyle(22)->getMainColor(), TPixelRGBM32::Black) << "22 of the scene is kept";
    }
  }
}
