// The shared raster and image functions: checkerboard, premultiplying,
// tinted icons, strokes found by their box, and the image quads.
#include <gtest/gtest.h>

#include <memory>

#include "drawings.h"
#include "imageutils.h"
#include "tgl.h"
#include "tofflinegl.h"
#include "twidget.h"

using namespace stagetest;

namespace {

// The tests feed small rasters and strokes with known values to the shared image functions and
// compare exact results, mostly from tables of input and output. Pixel functions work in place, so
// each case builds a fresh raster; the tinted write is observed through a widget that keeps the
// raster it is handed. The quads are drawn into one offscreen GL picture, read back once after all
// drawing, so their positions are chosen not to overlap.
TRaster32P oneColour(int lx, int ly, const TPixelRGBM32 &p) {
  TRaster32P ras(lx, ly);
  ras->fill(p);
  return ras;
}

// Keeps what is written into it.
class CapturingWidget final : public TWidget {
public:
  // Keeps the handle itself, not a copy of the pixels, so a test can tell whether it was given the
  // icon or another raster.
  void rectwrite(const TRasterPT<TPixelRGBM32> &raster, const TPoint &pos) override {
    written = raster;
    where = pos;
  }
  TRaster32P written;
  TPoint where;
};

}  // namespace

TEST(OverCheckerboard, CompositesOverFourPixelGreySquares) {
  struct Case {
    int x, y;
    TPixelRGBM32 in, out;
  } cases[] = {
      {0, 0, TPixelRGBM32(0, 0, 0, 0), TPixelRGBM32(230, 230, 230)},
      {4, 0, TPixelRGBM32(0, 0, 0, 0), TPixelRGBM32(180, 180, 180)},
      {0, 4, TPixelRGBM32(0, 0, 0, 0), TPixelRGBM32(180, 180, 180)},
      {4, 4, TPixelRGBM32(0, 0, 0, 0), TPixelRGBM32(230, 230, 230)},
      {3, 3, TPixelRGBM32(0, 0, 0, 0), TPixelRGBM32(230, 230, 230)},
      {1, 2, TPixelRGBM32(100, 100, 100, 128), TPixelRGBM32(215, 215, 215)},
      {5, 2, TPixelRGBM32(100, 100, 100, 128), TPixelRGBM32(190, 190, 190)},
      {6, 1, TPixelRGBM32(250, 10, 0, 255), TPixelRGBM32(250, 10, 0)},   // opaque: kept
      {6, 1, TPixelRGBM32(200, 0, 0, 20), TPixelRGBM32(255, 166, 166)},  // clamped at 255
  };
  for (const Case &c : cases) {
    TRaster32P ras = oneColour(8, 8, TPixelRGBM32::Transparent);
    ras->pixels(c.y)[c.x] = c.in;
    overCheckerboard(ras);
    EXPECT_EQ(ras->pixels(c.y)[c.x], c.out) << c.x << "," << c.y;
  }
  overCheckerboard(TRaster32P());  // nothing to do
}

// Each channel becomes c * m / 255, rounded to nearest: 200 * 128 / 255 = 100.4 gives 100, and
// with matte 127 the channels 1, 2 and 3 become 0.498, 0.996 and 1.49, so 0, 1 and 1.
TEST(Premultiply, MultipliesByTheMatteRounded) {
  struct Case {
    TPixelRGBM32 in, out;
  } cases[] = {
      {TPixelRGBM32(200, 100, 50, 128), TPixelRGBM32(100, 50, 25, 128)},
      {TPixelRGBM32(255, 255, 255, 0), TPixelRGBM32(0, 0, 0, 0)},
      {TPixelRGBM32(255, 1, 3, 255), TPixelRGBM32(255, 1, 3, 255)},
      {TPixelRGBM32(255, 255, 255, 254), TPixelRGBM32(254, 254, 254, 254)},
      {TPixelRGBM32(1, 2, 3, 127), TPixelRGBM32(0, 1, 1, 127)},
  };
  for (const Case &c : cases) {
    TRaster32P ras = oneColour(3, 2, c.in);
    // The test for unmultiplied pixels is only a channel above its matte, so (1, 2, 3, 127) passes
    // as premultiplied although it has not been multiplied yet.
    EXPECT_EQ(isNotPremultiplied(ras), c.in.r > c.in.m || c.in.g > c.in.m || c.in.b > c.in.m);
    premultiply(ras);
    // The last pixel of the last row, so the whole raster has to have been walked.
    EXPECT_EQ(ras->pixels(1)[2], c.out) << int(c.in.r) << " " << int(c.in.m);
    EXPECT_FALSE(isNotPremultiplied(ras));
  }
}

TEST(Premultiply, FindsAnyColourAboveItsMatte) {
  TRaster32P ras = oneColour(5, 5, TPixelRGBM32(255, 255, 255));
  EXPECT_FALSE(isNotPremultiplied(ras));
  // One pixel among 25 is enough, and red or blue alone suffices. A channel equal to its matte, as
  // in (5, 5, 5, 5), is still allowed.
  ras->pixels(0)[4] = TPixelRGBM32(10, 0, 0, 5);
  EXPECT_TRUE(isNotPremultiplied(ras));
  ras->pixels(0)[4] = TPixelRGBM32(0, 0, 6, 5);
  EXPECT_TRUE(isNotPremultiplied(ras));
  ras->pixels(0)[4] = TPixelRGBM32(5, 5, 5, 5);
  EXPECT_FALSE(isNotPremultiplied(ras));
  EXPECT_FALSE(isNotPremultiplied(TRaster32P()));
}

TEST(RectwriteTinted, TintsACopyOfTheNearWhitePixels) {
  TRaster32P icon(3, 1);
  icon->pixels(0)[0] = TPixelRGBM32(201, 201, 201);
  icon->pixels(0)[1] = TPixelRGBM32(201, 201, 200);  // blue not above 200
  icon->pixels(0)[2] = TPixelRGBM32(10, 20, 30);
  const TPixelRGBM32 tint(255, 0, 0, 128);
  CapturingWidget w;
  // Without the tint flag the icon itself is written, with no copy made.
  rectwriteTinted(&w, icon, TPoint(4, 5), false, tint);
  EXPECT_EQ(w.written.getPointer(), icon.getPointer());
  rectwriteTinted(&w, icon, TPoint(6, 7), true, tint);
  ASSERT_TRUE(w.written);
  EXPECT_NE(w.written.getPointer(), icon.getPointer());
  EXPECT_EQ(w.where, TPoint(6, 7));
  // The tint replaces the pixel whole, matte included; it is not blended with the white.
  EXPECT_EQ(w.written->pixels(0)[0], tint);
  EXPECT_EQ(w.written->pixels(0)[1], TPixelRGBM32(201, 201, 200));
  EXPECT_EQ(w.written->pixels(0)[2], TPixelRGBM32(10, 20, 30));
  EXPECT_EQ(icon->pixels(0)[0], TPixelRGBM32(201, 201, 201));  // the icon is kept
}

TEST(FindStrokeByBBox, FindsTheTransformedCopyByItsBox) {
  Drawing d;
  const int black = d.style(TPixelRGBM32::Black);
  d.line({{0, 0}, {10, 5}}, black, 1);
  d.line({{-30, -30}, {-20, -10}}, black, 2);
  d.line({{-30, -30}, {-20, -10}}, black, 2);  // same box as stroke 1
  // Moved by (3, 2), its ends (-3, -2) and (7, 3) land on (0, 0) and (10, 5), the ends of stroke
  // 0.
  const std::unique_ptr<TStroke> original(polyline({{-3, -2}, {7, 3}}, 1));
  const TAffine move = TTranslation(3, 2);
  EXPECT_EQ(findStrokeByBBox(d.image, original.get(), move), 0);
  EXPECT_EQ(findStrokeByBBox(d.image, d.image->getStroke(2), TAffine()), 1);  // lower index wins
  // A shift of 0.1 is already too far for a match; -1 means no stroke found.
  EXPECT_EQ(findStrokeByBBox(d.image, original.get(), TTranslation(3.1, 2)), -1);
  // A rotation: the box of the four mapped corners.
  const std::unique_ptr<TStroke> upright(polyline({{0, 0}, {5, 10}}, 1));
  Drawing r;
  r.line({{-10, 0}, {0, 5}}, r.style(TPixelRGBM32::Black), 1);
  // A quarter turn maps (x, y) to (-y, x), so the span (0, 0) to (5, 10) becomes (-10, 0) to (0,
  // 5), that of the line in r.
  EXPECT_EQ(findStrokeByBBox(r.image, upright.get(), TRotation(90)), 0);
  EXPECT_EQ(findStrokeByBBox(TVectorImageP(new TVectorImage()), upright.get(), TAffine()), -1);
}

TEST(ImageQuads, RasterDpiSetsTheUnitsAndColourMappedPreviewsBlendStraight) {
  TOfflineGL gl(TDimension(16, 16));
  gl.clear(TPixelRGBM32::White);
  gl.initMatrix();
  TRaster32P raster(2, 2);
  raster->fill(TPixelRGBM32(0, 0, 0, 255));
  TRasterImageP ri = new TRasterImage(raster);
  ri->setDpi(0, 0);  // one texel a unit
  // The quad is centred on the given point: two units wide around (4, 4), it covers pixels 3 and 4
  // on both axes and leaves 2 white.
  drawRasterImageQuad(TTranslation(4, 4), ri);
  TRasterImageP grey = new TRasterImage(TRasterP(TRasterGR8P(2, 2)));
  drawRasterImageQuad(TTranslation(12, 12), grey);  // not 32-bit: nothing

  TVembaImageP cm = new TVembaImage(2, 2);
  cm->getRaster()->pixels(1)[1] = TPixelCM16(2, 0, 0);
  // Builds the 32-bit preview from the colour-mapped pixels; the quad is drawn from that preview,
  // so this has to come after the pixel is set.
  cm->updateRas32();
  // Scaled first, then moved: the 2 x 2 preview covers columns 10 to 13 and rows 2 to 5, and its
  // pixel (1, 1) lands on columns 12 to 13, rows 4 to 5.
  drawColorMappedImageQuad(TTranslation(12, 4) * TScale(2), cm);
  drawColorMappedImageQuad(TTranslation(4, 12), TVembaImageP(new TVembaImage()));  // no preview

  TRaster32P ras = gl.getRaster();
  EXPECT_EQ(ras->pixels(3)[3], TPixelRGBM32::Black);
  EXPECT_EQ(ras->pixels(4)[4], TPixelRGBM32::Black);
  EXPECT_EQ(ras->pixels(2)[4], TPixelRGBM32::White);
  EXPECT_EQ(ras->pixels(12)[12], TPixelRGBM32::White);
  EXPECT_EQ(ras->pixels(12)[4], TPixelRGBM32::White);
  // The preview's pixel (1, 1), scaled by 2: pixels 12..13 of both axes.
  const TPixelRGBM32 ink = cm->getColorMap()[2];
  EXPECT_EQ(ras->pixels(5)[13], TPixelRGBM32(ink.r, ink.g, ink.b));
  EXPECT_EQ(ras->pixels(3)[11], TPixelRGBM32::White);  // paper
}
