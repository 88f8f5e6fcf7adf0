/*
 * Tests an image that keeps two rasters: colour-mapped pixels holding ink, paint and tone, and a
 * 32-bit preview computed from them. Writing to the first raster does not touch the preview;
 * updateRas32 must be called afterwards, for a rectangle or for the whole image. The conversion of
 * a single pixel is previewColor with a colour map, which the larger tests use as their reference.
 */
#include "tvembaimage.h"

#include <gtest/gtest.h>

namespace {

const TPixelRGBM32 transparent(0, 0, 0, 0);

TEST(TVembaImage, NewImageIsPaperWithATransparentPreview) {
  TVembaImage image(4, 3);
  EXPECT_EQ(image.getType(), TImage::COLORMAPPED);
  ASSERT_TRUE(image.getRaster());
  ASSERT_TRUE(image.getRas32());
  EXPECT_EQ(image.getRas32()->getSize(), TDimension(4, 3));
  // Row 2, column 3 is the last pixel of a 4 by 3 image.
  EXPECT_EQ(image.getRaster()->pixels(2)[3], TPixelCM16());
  EXPECT_EQ(image.getRas32()->pixels(2)[3], transparent);
}

TEST(TVembaImage, PreviewColourTable) {
  const std::vector<TPixelRGBM32> map = {TPixelRGBM32(0, 0, 0), TPixelRGBM32(255, 0, 0),
                                         TPixelRGBM32(0, 0, 255)};
  // The pixel arguments are ink, paint and tone, where tone 0 is full ink and 15 is none. Tone 10
  // leaves (15 - 10) / 15 = 1/3 ink: red 255 / 3 = 85 and blue 255 * 2 / 3 = 170. Paint 0 counts
  // as bare paper and adds no colour, whereas ink 0 is a real entry of the map.
  struct Case {
    TPixelCM16 pixel;
    TPixelRGBM32 expected;
  } cases[] = {
      {TPixelCM16(0, 0, 15), transparent},                    // bare paper
      {TPixelCM16(0, 0, 0), TPixelRGBM32(0, 0, 0, 255)},      // full ink 0
      {TPixelCM16(1, 0, 0), TPixelRGBM32(255, 0, 0, 255)},    // full ink 1
      {TPixelCM16(0, 2, 15), TPixelRGBM32(0, 0, 255, 255)},   // paint alone
      {TPixelCM16(0, 0, 5), TPixelRGBM32(0, 0, 0, 170)},      // 2/3 ink on paper
      {TPixelCM16(1, 2, 10), TPixelRGBM32(85, 0, 170, 255)},  // 1/3 ink over paint
      {TPixelCM16(50, 0, 0), TPixelRGBM32(0, 0, 0, 255)},     // ink past the map: black
  };
  for (const Case &c : cases)
    EXPECT_EQ(TVembaImage::previewColor(c.pixel, map), c.expected) << c.pixel.value;
}

TEST(TVembaImage, UpdateRefreshesOnlyTheGivenRectangle) {
  TVembaImage image(8, 8);
  image.setColorMap({TPixelRGBM32(0, 0, 0), TPixelRGBM32(255, 0, 0)});
  const TRasterCM16P &ras = image.getRaster();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ras->pixels(y)[x] = TPixelCM16(1, 0, 0);
  image.updateRas32(TRect(2, 3, 4, 5));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Both corners of a TRect belong to it, so this one covers 3 by 3 pixels.
      bool inside = x >= 2 && x <= 4 && y >= 3 && y <= 5;
      EXPECT_EQ(image.getRas32()->pixels(y)[x], inside ? TPixelRGBM32(255, 0, 0) : transparent)
          << x << "," << y;
    }
  image.updateRas32(TRect(-10, -10, 100, 100));  // clipped, no overrun
  image.updateRas32(TRect(5, 5, 4, 4));          // empty: nothing
  EXPECT_EQ(image.getRas32()->pixels(0)[0], TPixelRGBM32(255, 0, 0));
}

TEST(TVembaImage, LargeUpdateMatchesPixelByPixelColours) {
  // The 90000 pixels outnumber the 65536 possible 16-bit values. The cast below wraps x * 300 + y,
  // so every value occurs at least once.
  TVembaImage image(300, 300);  // past the size where a table is used
  const TRasterCM16P &ras = image.getRaster();
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) ras->pixels(y)[x] = TPixelCM16(std::uint16_t(x * 300 + y));
  // The second map has a single entry, which puts most inks past its end. Colours remembered from
  // the first map would show up as mismatches.
  for (auto map : {image.getColorMap(), std::vector<TPixelRGBM32>{TPixelRGBM32(9, 8, 7, 200)}}) {
    image.setColorMap(map);  // a new map gives new colours
    image.updateRas32();
    for (int y = 0; y < 300; y += 7)
      for (int x = 0; x < 300; x += 11)
        ASSERT_EQ(image.getRas32()->pixels(y)[x], TVembaImage::previewColor(ras->pixels(y)[x], map));
  }
}

TEST(TVembaImage, BoundingBoxFollowsDpiAndClonesAreDeep) {
  TVembaImageP image(new TVembaImage(200, 100));
  image->setDpi(200, 50);
  TRectD box = image->getBBox();
  // The box is centred on the origin and each axis uses its own dpi: 200 pixels at 200 dpi span
  // 100 units, 100 pixels at 50 dpi span 200.
  EXPECT_DOUBLE_EQ(box.x0, -50);
  EXPECT_DOUBLE_EQ(box.x1, 50);
  EXPECT_DOUBLE_EQ(box.y0, -100);
  EXPECT_DOUBLE_EQ(box.y1, 100);

  TImageP copy(image->cloneImage());
  TVembaImageP vcopy(copy);
  ASSERT_TRUE(vcopy);
  // Drawn on the clone only; the original must still be paper.
  vcopy->getRaster()->pixels(0)[0] = TPixelCM16(0, 0, 0);
  EXPECT_EQ(image->getRaster()->pixels(0)[0], TPixelCM16());
  EXPECT_EQ(vcopy->getDpi(), TPointD(200, 50));
  EXPECT_EQ(TVembaImage().getBBox(), TRectD());
}

}  // namespace
