// Pixels, rasters, raster operations and raster images.
#include <gtest/gtest.h>

#include "texception.h"
#include "trasterimage.h"
#include "trop.h"

namespace {
// Shortens the expected values below. The arguments run red, green, blue, matte, whatever the
// order of the bytes in memory.
TPixelRGBM32 px(int r, int g, int b, int m) { return TPixelRGBM32(r, g, b, m); }
}  // namespace

TEST(TPixel, Rgbm32LiesInMemoryAsBlueGreenRedMatte) {
  TPixelRGBM32 p(10, 20, 30, 40);
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&p);
  EXPECT_EQ(bytes[0], 30);
  EXPECT_EQ(bytes[1], 20);
  EXPECT_EQ(bytes[2], 10);
  EXPECT_EQ(bytes[3], 40);
  // The conversion scales to 255, rounds and clamps: 0.5 * 255 = 127.5 becomes 128, and a matte of
  // 2 becomes 255.
  EXPECT_EQ(TPixelRGBM32::from(TPixelD(1, 0.5, 0, 2)), px(255, 128, 0, 255));
}

TEST(TPixel, Cm16PacksToneAndIndices) {
  TPixelCM16 paper;
  EXPECT_EQ(paper.getTone(), 15);
  TPixelCM16 p(100, 31, 3);
  EXPECT_EQ(p.getInk(), 100);
  EXPECT_EQ(p.getPaint(), 31);
  EXPECT_EQ(p.getTone(), 3);
  p.setPaint(2);
  // Tone fills the low four bits, paint starts at bit 4 and ink at bit 9: 51200 + 32 + 3 = 51235.
  // Going from paint 31, all five bits set, down to 2 shows that the old bits are cleared without
  // touching the neighbours.
  EXPECT_EQ(p.value, (100 << 9) | (2 << 4) | 3);
}

TEST(TRaster, BottomRowFirstAndZeroedAtCreation) {
  TRaster32P ras(3, 2);
  EXPECT_EQ(ras->getWrap(), 3);
  EXPECT_EQ(ras->pixels(0)[0], TPixelRGBM32::Transparent);
  ras->pixels(1)[2] = TPixelRGBM32::Red;
  const TPixelRGBM32 *raw = reinterpret_cast<const TPixelRGBM32 *>(ras->getRawData());
  // Pixel (x, y) lies at y * wrap + x, here 1 * 3 + 2 = 5, the last of the six.
  EXPECT_EQ(raw[1 * 3 + 2], TPixelRGBM32::Red);
}

TEST(TRaster, SubRasterSharesPixelsAndOutlivesItsParentHandle) {
  // Declared outside the block so that it outlives `ras`; the pixels must then be kept alive by
  // the sub-raster alone.
  TRaster32P sub;
  {
    TRaster32P ras(10, 10);
    // Both corners of the rectangle are included: x 2 to 5 and y 3 to 4 give 4 by 2 pixels. The
    // wrap stays 10, because a step to the next row still crosses the parent's full width.
    sub = ras->extract(TRect(2, 3, 5, 4));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getSize(), TDimension(4, 2));
    EXPECT_EQ(sub->getWrap(), 10);
    sub->fill(TPixelRGBM32::Blue);
    EXPECT_EQ(ras->pixels(3)[2], TPixelRGBM32::Blue);
    EXPECT_EQ(ras->pixels(4)[5], TPixelRGBM32::Blue);
    // Column 6 and row 5 are the first ones past the rectangle, so a fill that runs one pixel too
    // far shows here.
    EXPECT_EQ(ras->pixels(4)[6], TPixelRGBM32::Transparent);
    EXPECT_EQ(ras->pixels(5)[2], TPixelRGBM32::Transparent);
  }
  EXPECT_EQ(sub->pixels(1)[3], TPixelRGBM32::Blue);  // parent still alive
  TRaster32P ras(4, 4);
  // No overlap gives an empty handle. The partial overlap below is clipped to columns 0 and 1 and
  // rows 0 to 3.
  EXPECT_FALSE(ras->extract(TRect(10, 10, 20, 20)));
  EXPECT_EQ(TRasterP(ras->extract(TRect(-5, -5, 1, 100)))->getSize(), TDimension(2, 4));
}

TEST(TRaster, WrapsExternalPixelsWithoutCopying) {
  TPixelRGBM32 pixels[6] = {};
  // Width 2, height 2, wrap 3: each row skips one pixel at its end, so (1, 1) is element 1 * 3 + 1
  // = 4 of the array.
  TRaster32P ras(2, 2, 3, pixels);
  ras->pixels(1)[1] = TPixelRGBM32::Green;
  EXPECT_EQ(pixels[4], TPixelRGBM32::Green);
}

TEST(TRaster, HandleOfAnotherPixelTypeIsEmpty) {
  TRasterP generic = TRasterGR8P(2, 2);
  EXPECT_FALSE(TRaster32P(generic));
  EXPECT_TRUE(TRasterGR8P(generic));
  EXPECT_THROW(TRaster32P(5, 5)->copy(generic), TException);
}

TEST(TRaster, RefusesOversizedAndNegativeSizes) {
  EXPECT_THROW(TRaster32P(-1, 4), TException);
  EXPECT_THROW(TRaster32P(TRaster::maxSide + 1, 1), TException);
  // These are 2^30 pixels of four bytes, 2^32 bytes in all, a count that would wrap to zero in 32
  // bits.
  EXPECT_THROW(TRaster32P(1 << 15, 1 << 15), TException);
  EXPECT_NO_THROW(TRaster32P(0, 0));
}

TEST(TRaster, CopyClipsAndHandlesOverlap) {
  TRaster32P ras(4, 1);
  for (int x = 0; x < 4; ++x) ras->pixels(0)[x] = px(x, 0, 0, 255);
  TRaster32P dst(3, 3);
  // Source pixel (0, 0) lands at (1, 1), so two of the four pixels fit into the row of three and
  // the rest is clipped.
  dst->copy(ras, TPoint(1, 1));
  EXPECT_EQ(dst->pixels(1)[1], px(0, 0, 0, 255));
  EXPECT_EQ(dst->pixels(1)[2], px(1, 0, 0, 255));
  EXPECT_EQ(dst->pixels(0)[1], TPixelRGBM32::Transparent);
  // Shift a raster onto itself by one pixel.
  TRaster32P tall(1, 4);
  for (int y = 0; y < 4; ++y) tall->pixels(y)[0] = px(y, 0, 0, 255);
  // Source rows 0 to 2 and target rows 1 to 3 share memory. Copying from row 0 upwards would
  // spread the first value over all the rows, so each row has to be read before it is overwritten;
  // the result is 0, 1, 2 in rows 1 to 3.
  tall->extract(TRect(0, 1, 0, 3))->copy(tall->extract(TRect(0, 0, 0, 2)));
  for (int y = 1; y < 4; ++y) EXPECT_EQ(tall->pixels(y)[0].r, y - 1);
}

TEST(TRaster, FillOutsideKeepsTheInside) {
  TRaster32P ras(5, 5);
  ras->fill(TPixelRGBM32::Black);
  ras->fillOutside(TRect(1, 1, 3, 3), TPixelRGBM32::White);
  EXPECT_EQ(ras->pixels(0)[0], TPixelRGBM32::White);
  EXPECT_EQ(ras->pixels(2)[4], TPixelRGBM32::White);
  EXPECT_EQ(ras->pixels(1)[1], TPixelRGBM32::Black);
  EXPECT_EQ(ras->pixels(3)[3], TPixelRGBM32::Black);
}

TEST(TRop, OverMatchesHandComputedPixels) {
  struct Case { TPixelRGBM32 dst, src, expected; };
  const Case cases[] = {
      {px(255, 255, 255, 255), px(0, 0, 0, 0), px(255, 255, 255, 255)},
      {px(255, 255, 255, 255), px(10, 20, 30, 255), px(10, 20, 30, 255)},
      // 100 + 200 * 127 / 255 = 199.6
      {px(200, 200, 200, 255), px(100, 0, 50, 128), px(200, 100, 150, 255)},
      // transparent background: the source stays
      {px(0, 0, 0, 0), px(64, 32, 0, 128), px(64, 32, 0, 128)},
      // 50% over 50%: matte 128 + 128 * 127 / 255 = 191.7
      {px(0, 0, 128, 128), px(128, 0, 0, 128), px(128, 0, 64, 192)},
  };
  // The destination comes first, and colours are premultiplied, so the source is added without
  // scaling by its matte. In the last case blue is 0 + 128 * 127 / 255 = 63.7, rounded to 64, and
  // red stays 128.
  for (const Case &c : cases) EXPECT_EQ(TRop::over(c.dst, c.src), c.expected);

  TRaster32P dst(3, 3), src(2, 2);
  dst->fill(px(200, 200, 200, 255));
  src->fill(px(100, 0, 50, 128));
  TRop::over(dst, src, TPoint(2, -1));  // only pixel (2, 0) is covered
  EXPECT_EQ(dst->pixels(0)[2], px(200, 100, 150, 255));
  EXPECT_EQ(dst->pixels(1)[2], px(200, 200, 200, 255));
  EXPECT_EQ(dst->pixels(0)[1], px(200, 200, 200, 255));
}

TEST(TRop, PremultiplyRoundsAndDepremultiplyUndoesIt) {
  TRaster32P ras(3, 1);
  ras->pixels(0)[0] = px(200, 100, 50, 128);
  ras->pixels(0)[1] = px(200, 100, 50, 0);
  ras->pixels(0)[2] = px(200, 100, 50, 255);
  TRop::premultiply(ras);
  // 200 * 128 / 255 = 100.4, 50.2 and 25.1 round to 100, 50 and 25. With matte 0 the colour is
  // lost for good.
  EXPECT_EQ(ras->pixels(0)[0], px(100, 50, 25, 128));
  EXPECT_EQ(ras->pixels(0)[1], px(0, 0, 0, 0));
  EXPECT_EQ(ras->pixels(0)[2], px(200, 100, 50, 255));
  TRop::depremultiply(ras);
  // Rounding costs one level on the way back: 100 * 255 / 128 = 199.2 gives 199, while 99.6 and
  // 49.8 round up to the old 100 and 50.
  EXPECT_EQ(ras->pixels(0)[0], px(199, 100, 50, 128));
}

TEST(TRop, CheckBoardAlternatesFromTheOffset) {
  TRaster32P ras(6, 4);
  TRop::checkBoard(ras, TPixelRGBM32::Blue, TPixelRGBM32::Black, TDimension(2, 2));
  EXPECT_EQ(ras->pixels(0)[0], TPixelRGBM32::Blue);
  EXPECT_EQ(ras->pixels(1)[1], TPixelRGBM32::Blue);
  EXPECT_EQ(ras->pixels(0)[2], TPixelRGBM32::Black);
  EXPECT_EQ(ras->pixels(2)[0], TPixelRGBM32::Black);
  EXPECT_EQ(ras->pixels(2)[2], TPixelRGBM32::Blue);
  // The offset moves the start of the first colour's square to x = 1, so pixel 0 now belongs to
  // the black square on its left.
  TRop::checkBoard(ras, TPixelRGBM32::Blue, TPixelRGBM32::Black, TDimension(2, 2), TPointD(1, 0));
  EXPECT_EQ(ras->pixels(0)[0], TPixelRGBM32::Black);
  EXPECT_EQ(ras->pixels(0)[1], TPixelRGBM32::Blue);
}

TEST(TRop, ResampleScalesCentreOntoCentre) {
  // A 2x2 source doubled: each source pixel covers a 2x2 block, and the
  // bilinear blend between blocks stays within the two colours.
  TRaster32P src(2, 2), dst(4, 4);
  src->pixels(0)[0] = TPixelRGBM32::Red;
  src->pixels(0)[1] = TPixelRGBM32::Blue;
  src->pixels(1)[0] = TPixelRGBM32::Blue;
  src->pixels(1)[1] = TPixelRGBM32::Red;
  TRop::resample(dst, src, TScale(2), 1);
  // The centre of this pixel, 0.5, maps to (0.5 - 2) / 2 + 1 = 0.25 in the source. That is outside
  // the first source centre at 0.5, so exact red is expected, with no blend from beyond the edge.
  EXPECT_EQ(dst->pixels(0)[0], TPixelRGBM32::Red);
  EXPECT_EQ(dst->pixels(3)[3], TPixelRGBM32::Red);
  EXPECT_EQ(dst->pixels(0)[3], TPixelRGBM32::Blue);
  // Nearest filter copies blocks exactly.
  TRop::resample(dst, src, TScale(2), 0);
  EXPECT_EQ(dst->pixels(1)[1], TPixelRGBM32::Red);
  EXPECT_EQ(dst->pixels(1)[2], TPixelRGBM32::Blue);
  // A shrink averages: 8x8 checker of 1-pixel squares to 1x1 gives grey.
  TRaster32P checker(8, 8), one(1, 1);
  TRop::checkBoard(checker, TPixelRGBM32::White, TPixelRGBM32::Black, TDimension(1, 1));
  TRop::resample(one, checker, TScale(1.0 / 8), 1);
  // Half the pixels are white, so the mean is 127.5; picking one nearest pixel would give 0 or
  // 255.
  EXPECT_NEAR(one->pixels(0)[0].r, 128, 2);
  // Outside the source the result is transparent.
  TRaster32P wide(4, 1);
  wide->fill(TPixelRGBM32::White);
  // With centres aligned, the source two pixels wide covers columns 1 and 2 of the four. Column 3
  // was white before, so the check also shows that uncovered pixels are overwritten.
  TRop::resample(wide, src, TAffine(), 1);
  EXPECT_EQ(wide->pixels(0)[3], TPixelRGBM32::Transparent);
}

TEST(TRasterImage, BoxFollowsDpiAndCloneCopiesPixels) {
  TRaster32P ras(200, 100);
  TRasterImageP image(new TRasterImage(ras));
  EXPECT_EQ(image->getType(), TImage::RASTER);
  EXPECT_EQ(image->getBBox(), TRectD(-100, -50, 100, 50));
  image->setDpi(200, 50);
  // At 200 by 50 dpi the 200 pixels across become 100 units and the 100 pixels up become 200,
  // still centred on the origin.
  EXPECT_EQ(image->getBBox(), TRectD(-50, -100, 50, 100));
  TImageP copy(image->cloneImage());
  TRasterImageP rcopy(copy);
  ASSERT_TRUE(rcopy);
  EXPECT_NE(rcopy->getRaster(), image->getRaster());
  EXPECT_EQ(rcopy->getDpi(), TPointD(200, 50));
}

TEST(TRasterImage, IconFitsTheImageInsideKeepingProportions) {
  TRaster32P ras(40, 20);
  ras->fill(TPixelRGBM32::Red);
  TRasterImage image(ras);
  TRaster32P icon(10, 10);
  icon->fill(TPixelRGBM32::White);
  image.makeIcon(icon);
  EXPECT_EQ(icon->pixels(5)[5], TPixelRGBM32::Red);
  // The largest fit of 40x20 is a quarter of its size, 10x5, centred on rows 2.5 to 7.5. Rows 0
  // and 9 lie outside it and must lose the white they were filled with.
  EXPECT_EQ(icon->pixels(0)[5], TPixelRGBM32::Transparent);
  EXPECT_EQ(icon->pixels(9)[5], TPixelRGBM32::Transparent);
}
