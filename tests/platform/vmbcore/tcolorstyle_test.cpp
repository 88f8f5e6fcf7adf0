// Colour styles as the style editor uses them: which kinds have a main
// colour, chips that follow a change, and textures made from a raster.
#include "tcolorstyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The tags come from the class's own list, so a newly registered kind is checked here too and
// fails unless it has a main colour or is named among the exceptions.
TEST(ColorStyleMainColor, OnlyKindsWithColourParametersHaveOne) {
  std::vector<int> tags;
  TColorStyle::getAllTags(tags);
  for (int tag : tags) {
    std::unique_ptr<TColorStyle> style(TColorStyle::create(tag));
    bool expected = tag != TTextureStyle::tag && tag != TImagePatternStrokeStyle::tag;
    EXPECT_EQ(style->hasMainColor(), expected) << "tag " << tag;
    // Kinds without a main colour stop here, as the set-and-read-back check below holds only for
    // the others.
    if (!style->hasMainColor()) continue;
    style->setMainColor(TPixelRGBM32(10, 20, 30));
    EXPECT_EQ(style->getMainColor(), TPixelRGBM32(10, 20, 30)) << "tag " << tag;
  }
}

TEST(ColorStyleIcon, FollowsAChangedColourAfterInvalidation) {
  TSolidColorStyle style(TPixelRGBM32(255, 0, 0));
  EXPECT_EQ(style.getIcon(TDimension(4, 4))->pixels(0)[0], TPixelRGBM32(255, 0, 0));
  style.setColorParamValue(0, TPixelRGBM32(0, 0, 255));
  // Both icons are asked for at the same size, so one kept from the first call would still be red;
  // the invalidation has to come between the colour change and the second call.
  style.invalidateIcon();
  TRasterPT<TPixelRGBM32> icon = style.getIcon(TDimension(4, 4));
  EXPECT_EQ(icon->pixels(3)[3], TPixelRGBM32(0, 0, 255));
}

TEST(TextureStyleFromRaster, TilesTheRasterAndAveragesIt) {
  TRasterPT<TPixelRGBM32> picture(2, 2);
  picture->pixels(0)[0] = TPixelRGBM32(255, 0, 0);
  picture->pixels(0)[1] = TPixelRGBM32(0, 0, 255);
  picture->pixels(1)[0] = TPixelRGBM32(0, 0, 255);
  picture->pixels(1)[1] = TPixelRGBM32(255, 0, 0);
  TTextureStyle style(picture, TTextureStyle::TEXTURE_FUNCTION);
  EXPECT_EQ(style.getTexture().getPointer(), picture.getPointer()) << "shared, not copied";
  EXPECT_TRUE(style.getPath().isEmpty());
  EXPECT_FALSE(style.hasMainColor());
  // Two red and two blue pixels give 510 / 4 = 127.5 in red and in blue, so the expected 128 also
  // fixes that the average rounds up.
  EXPECT_EQ(style.getAverageColor(), TPixelRGBM32(128, 0, 128));
  TRasterPT<TPixelRGBM32> icon = style.getIcon(TDimension(5, 3));
  EXPECT_EQ(icon->pixels(2)[4], TPixelRGBM32(255, 0, 0)) << "(4, 2) tiles onto (0, 0)";
  // Column 3 wraps to 3 mod 2 = 1 in row 0, which is the blue pixel.
  EXPECT_EQ(icon->pixels(0)[3], TPixelRGBM32(0, 0, 255));

  std::unique_ptr<TColorStyle> copy(style.clone());
  EXPECT_TRUE(*copy == style);
  EXPECT_EQ(static_cast<TTextureStyle *>(copy.get())->getTexture().getPointer(), picture.getPointer());
}

// A null raster pointer must neither crash the constructor nor the icon: the average and the
// icon's pixels both fall back to 128 in each channel.
TEST(TextureStyleFromRaster, AnEmptyRasterGivesTheNeutralGrey) {
  TTextureStyle style(TRasterPT<TPixelRGBM32>(), 0);
  EXPECT_FALSE(style.getTexture());
  EXPECT_EQ(style.getAverageColor(), TPixelRGBM32(128, 128, 128));
  EXPECT_EQ(style.getIcon(TDimension(2, 2))->pixels(1)[1], TPixelRGBM32(128, 128, 128));
}

}  // namespace
