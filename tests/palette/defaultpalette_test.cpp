#include <gtest/gtest.h>

#include "defaultpalette.h"
#include "tcolorstyle.h"
#include "tlevel.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshlevel.h"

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

TEST(DefaultPalette, MergeCopiesTheUsedStylesOnce) {
  TVectorPaletteP scene(createDefaultPalette());
  int count = scene->getStyleCount();
  auto makeLevel = [](int style) {
    TVectorPalette *own = new TVectorPalette();
    own->setStyle(30, TPixelRGBM32(1, 2, 3));
    TLevelP level(new TLevel());
    level->setPalette(own);
    TVectorImage *image = new TVectorImage();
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
