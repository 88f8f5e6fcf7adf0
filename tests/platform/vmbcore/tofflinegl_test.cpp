// Offscreen buffers, stencil masks and drawing aids, without any display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "texception.h"
#include "tgl.h"
#include "tofflinegl.h"
#include "tstencilcontrol.h"

namespace {

// Field order is the byte order readPixels writes. Four single bytes leave no padding, so a vector
// of these can be handed over as one raw byte buffer.
struct Pixel {
  uint8_t b, g, r, m;
};

// The second argument of readPixels is a row length in pixels, not bytes. Passing the buffer's own
// width packs the rows without gaps, which the indexing in at relies on.
std::vector<Pixel> pixelsOf(TOfflineGL &gl) {
  std::vector<Pixel> pixels(size_t(gl.getLx()) * gl.getLy());
  gl.readPixels(reinterpret_cast<uint8_t *>(pixels.data()), gl.getLx());
  return pixels;
}

// Row 0 is the bottom row, and nothing checks the range. In a buffer 8 wide, (5, 3) is element 3 *
// 8 + 5 = 29.
Pixel at(TOfflineGL &gl, const std::vector<Pixel> &pixels, int x, int y) {
  return pixels[size_t(y) * gl.getLx() + x];
}

// Draws into whichever buffer is current, so initMatrix or makeCurrent has to come first.
// glColor3f sets alpha to 1, so filled pixels read back with m = 255.
void fill(const TRectD &r, float red, float green, float blue) {
  glColor3f(red, green, blue);
  tglFillRect(r);
}

}  // namespace

TEST(TOfflineGL, WorksWithoutAnXDisplay) {
  // Must come before the buffer is made. The variable stays unset for the rest of the process.
  unsetenv("DISPLAY");
  TOfflineGL gl(TDimension(4, 3));
  gl.clear(10, 20, 30, 255);
  auto pixels = pixelsOf(gl);
  for (const Pixel &p : pixels) {
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 20);
    EXPECT_EQ(p.b, 30);
    EXPECT_EQ(p.m, 255);
  }
}

TEST(TOfflineGL, ReadsBottomRowFirstInBgrmOrder) {
  TOfflineGL gl(TDimension(8, 4));
  gl.clear(0, 0, 0, 0);
  gl.initMatrix();
  fill(TRectD(0, 3, 8, 4), 1, 0, 0);  // the top row, y up
  auto pixels = pixelsOf(gl);
  EXPECT_EQ(at(gl, pixels, 5, 3).r, 255);
  EXPECT_EQ(at(gl, pixels, 5, 3).b, 0);
  EXPECT_EQ(at(gl, pixels, 5, 3).m, 255);
  // The bottom row still holds the clear's zeros, matte included, so a flipped read would fail
  // here.
  EXPECT_EQ(at(gl, pixels, 5, 0).r, 0);
  EXPECT_EQ(at(gl, pixels, 5, 0).m, 0);
}

TEST(TOfflineGL, ReadsIntoWiderRows) {
  TOfflineGL gl(TDimension(3, 2));
  gl.clear(1, 2, 3, 4);
  // Rows of 10 pixels for a buffer only 3 wide; the value 9 marks what the read must leave alone.
  std::vector<Pixel> pixels(10 * 2, Pixel{9, 9, 9, 9});
  gl.readPixels(reinterpret_cast<uint8_t *>(pixels.data()), 10);
  EXPECT_EQ(pixels[10 + 2].b, 3);
  EXPECT_EQ(pixels[10 + 3].b, 9);  // beyond the buffer's width: untouched
  // A row length of 2 cannot hold the 3 pixels of a row, so the call throws.
  EXPECT_THROW(gl.readPixels(reinterpret_cast<uint8_t *>(pixels.data()), 2), TException);
}

TEST(TOfflineGL, GetRasterGivesTheSameRasterUpdated) {
  TOfflineGL gl(TDimension(5, 3));
  gl.clear(TPixelRGBM32::Red);
  TRaster32P raster = gl.getRaster();
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->getSize(), TDimension(5, 3));
  EXPECT_EQ(raster->pixels(2)[4], TPixelRGBM32::Red);
  gl.clear(TPixelRGBM32::Transparent);
  // This call refills the raster already held, so the pointer taken earlier shows the new clear
  // below.
  EXPECT_EQ(gl.getRaster(), raster);
  EXPECT_EQ(raster->pixels(0)[0], TPixelRGBM32::Transparent);
}

TEST(TOfflineGL, BuffersKeepTheirOwnPixels) {
  TOfflineGL a(TDimension(2, 2)), b(TDimension(2, 2));
  a.clear(255, 0, 0, 255);
  // Both buffers are cleared before either is read: with shared storage, a would come back green.
  b.clear(0, 255, 0, 255);
  EXPECT_EQ(pixelsOf(a)[0].r, 255);
  EXPECT_EQ(pixelsOf(b)[0].g, 255);
}

TEST(TOfflineGL, StockIsSharedPerSize) {
  TOfflineGL *a = TOfflineGL::getStock(TDimension(26, 26));
  EXPECT_EQ(TOfflineGL::getStock(TDimension(26, 26)), a);
  TOfflineGL *b = TOfflineGL::getStock(TDimension(59, 47));
  EXPECT_NE(a, b);
  EXPECT_EQ(b->getLx(), 59);
  EXPECT_EQ(b->getLy(), 47);
}

TEST(TOfflineGL, RefusesSizesWithoutPixels) {
  for (TDimension size : {TDimension(0, 5), TDimension(5, 0), TDimension(-3, 4)}) {
    EXPECT_THROW(TOfflineGL gl(size), TException) << size.lx << "x" << size.ly;
    EXPECT_THROW(TOfflineGL::getStock(size), TException);
  }
  // Only about 4.2 million pixels in all, but one side is 1048576 long.
  EXPECT_THROW(TOfflineGL gl(TDimension(1 << 20, 4)), TException);
}

// Masks: the left half of a 16x16 buffer, then the top half.
namespace {
// With y up, kTop is rows 8 to 15. It overlaps kLeft in the top-left quadrant alone, which is what
// the nesting tests look for.
const TRectD kLeft(0, 0, 8, 16), kTop(0, 8, 16, 16), kAll(0, 0, 16, 16);

struct Quadrants {
  Pixel topLeft, topRight, bottomLeft, bottomRight;
};

// Samples near the middle of each 8 x 8 quadrant, well away from the mask edges, so edge rounding
// cannot affect the result.
Quadrants quadrants(TOfflineGL &gl) {
  auto p = pixelsOf(gl);
  return {at(gl, p, 4, 12), at(gl, p, 12, 12), at(gl, p, 4, 4), at(gl, p, 12, 4)};
}

// The stock buffer is shared between the tests that use this size, so each use starts by wiping it
// to opaque black. initMatrix then prepares it for the fills that follow.
TOfflineGL &maskBuffer() {
  TOfflineGL *gl = TOfflineGL::getStock(TDimension(16, 16));
  gl->clear(0, 0, 0, 255);
  gl->initMatrix();
  return *gl;
}
}  // namespace

TEST(TStencilControl, ShowsDrawingOnlyInsideOrOutsideTheMask) {
  TStencilControl *stencil = TStencilControl::instance();
  for (int type : {TStencilControl::SHOW_INSIDE, TStencilControl::SHOW_OUTSIDE}) {
    TOfflineGL &gl = maskBuffer();
    stencil->beginMask(TStencilControl::DRAW_ONLY_MASK);
    fill(kLeft, 1, 0, 0);  // the mask's shape: not drawn in colour
    stencil->endMask();
    stencil->enableMask(type);
    fill(kAll, 0, 1, 0);
    stencil->disableMask();
    EXPECT_EQ(stencil->getMaskCount(), 0);
    Quadrants q = quadrants(gl);
    bool inside = type == TStencilControl::SHOW_INSIDE;
    // The green fill covers the whole buffer, so the mask alone decides which half shows it.
    EXPECT_EQ(q.topLeft.g, inside ? 255 : 0) << type;
    EXPECT_EQ(q.topRight.g, inside ? 0 : 255) << type;
    EXPECT_EQ(q.topLeft.r, 0) << type;
    // Once the mask is dropped everything is drawn.
    gl.makeCurrent();
    fill(kAll, 0, 0, 1);
    q = quadrants(gl);
    EXPECT_EQ(q.topLeft.b, 255);
    EXPECT_EQ(q.topRight.b, 255);
  }
}

TEST(TStencilControl, NestedMasksClipEachOther) {
  TStencilControl *stencil = TStencilControl::instance();
  TOfflineGL &gl = maskBuffer();
  stencil->beginMask();
  fill(kLeft, 1, 1, 1);
  stencil->endMask();
  stencil->enableMask(TStencilControl::SHOW_INSIDE);
  stencil->beginMask();
  fill(kTop, 1, 1, 1);  // recorded only where the left mask lets it
  stencil->endMask();
  stencil->enableMask(TStencilControl::SHOW_INSIDE);
  fill(kAll, 1, 0, 0);
  // Drops the inner mask only; the red fill so far has reached just the top-left quadrant.
  stencil->disableMask();
  fill(kTop, 0, 1, 0);  // only the left mask is in force now
  stencil->disableMask();
  Quadrants q = quadrants(gl);
  EXPECT_EQ(q.topLeft.g, 255);
  // Adding red and green checks that neither fill leaked here: the two are never negative, so a
  // sum of 0 means both are 0.
  EXPECT_EQ(q.topRight.r + q.topRight.g, 0);
  EXPECT_EQ(q.bottomLeft.r + q.bottomLeft.g, 0);
  EXPECT_EQ(q.bottomRight.r + q.bottomRight.g, 0);

  // The inner mask alone, recorded inside the left one, covers the top-left
  // quadrant only.
  maskBuffer();
  stencil->beginMask();
  fill(kLeft, 1, 1, 1);
  stencil->endMask();
  stencil->enableMask();
  stencil->beginMask();
  fill(kTop, 1, 1, 1);
  stencil->endMask();
  stencil->enableMask();
  fill(kAll, 1, 0, 0);
  stencil->disableMask();
  stencil->disableMask();
  // gl still refers to the right buffer, since maskBuffer returns the same stock object each time.
  q = quadrants(gl);
  EXPECT_EQ(q.topLeft.r, 255);
  EXPECT_EQ(q.bottomLeft.r, 0);
}

TEST(TStencilControl, DrawModeOneAlsoPaintsTheMask) {
  TStencilControl *stencil = TStencilControl::instance();
  TOfflineGL &gl = maskBuffer();
  stencil->beginMask(TStencilControl::DRAW_ALSO_ON_SCREEN);
  fill(kLeft, 0, 0, 1);
  stencil->endMask();
  stencil->enableMask();
  fill(kTop, 1, 0, 0);
  stencil->disableMask();
  Quadrants q = quadrants(gl);
  // The blue painted while recording the mask survives where the later red fill, limited to the
  // top half, does not reach.
  EXPECT_EQ(q.bottomLeft.b, 255);
  EXPECT_EQ(q.topLeft.r, 255);
  EXPECT_EQ(q.topRight.r, 0);
}

TEST(TStencilControl, MasksDeeperThanTheStencilAreIgnored) {
  TStencilControl *stencil = TStencilControl::instance();
  TOfflineGL &gl = maskBuffer();
  // All eight levels record the same shape, so together they still let through exactly the left
  // half.
  for (int i = 0; i < 8; ++i) {
    stencil->beginMask();
    fill(kLeft, 1, 1, 1);
    stencil->endMask();
    stencil->enableMask();
  }
  stencil->beginMask();  // a ninth level: ignored
  fill(kTop, 1, 1, 1);
  stencil->endMask();
  stencil->enableMask();
  fill(kAll, 1, 0, 0);
  // One disable for each enable, the ignored level's among them.
  for (int i = 0; i < 9; ++i) stencil->disableMask();
  EXPECT_EQ(stencil->getMaskCount(), 0);
  stencil->disableMask();  // one too many: harmless
  Quadrants q = quadrants(gl);
  // Had the ninth mask counted, its top-half shape would have kept red out of this quadrant.
  EXPECT_EQ(q.bottomLeft.r, 255);
  EXPECT_EQ(q.topLeft.r, 255);
  EXPECT_EQ(q.topRight.r, 0);
}

TEST(TglDrawingAids, PixelSizeFollowsTheMatrices) {
  TOfflineGL gl(TDimension(20, 10));
  gl.initMatrix();
  EXPECT_NEAR(tglGetPixelSize2(), 1.0, 1e-6);
  glScaled(2, 2, 1);
  // The result is a squared size: at scale 2 a pixel spans 0.5 units, and 0.5 * 0.5 = 0.25.
  // Rotating and translating below leave it unchanged.
  EXPECT_NEAR(tglGetPixelSize2(), 0.25, 1e-6);
  glRotated(30, 0, 0, 1);
  glTranslated(100, -7, 0);
  EXPECT_NEAR(tglGetPixelSize2(), 0.25, 1e-6);
  glLoadIdentity();
  // A zero scale flattens the matrix, so no pixel size can be derived from it; the expected answer
  // is then 1.
  glScaled(0, 1, 1);
  EXPECT_EQ(tglGetPixelSize2(), 1.0);
  // initMatrix left the buffer current for the raw GL calls, so it is released here before gl is
  // destroyed.
  TOfflineGL::doneCurrent();
}

TEST(TglDrawingAids, DrawTheirShapes) {
  TOfflineGL gl(TDimension(40, 40));
  gl.clear(0, 0, 0, 255);
  gl.initMatrix();
  glColor3f(1, 1, 1);
  tglDrawDisk(TPointD(10, 10), 6);
  tglDrawCircle(TPointD(30, 30), 6);
  // Half coordinates run the lines through pixel centres: x = 22.5 is the middle of column 22, and
  // the segment at y = 30.5 lights row 30 but not 31.
  tglDrawRect(TRectD(22.5, 2.5, 37.5, 17.5));
  tglDrawSegment(TPointD(0.5, 30.5), TPointD(15.5, 30.5));
  auto p = pixelsOf(gl);
  EXPECT_EQ(at(gl, p, 10, 10).r, 255);  // disk centre: filled
  // This pixel's centre (14.5, 10.5) is about 4.5 from the disk's centre, inside the radius of 6;
  // the next one checked is about 7.5 away.
  EXPECT_EQ(at(gl, p, 14, 10).r, 255);
  EXPECT_EQ(at(gl, p, 17, 10).r, 0);
  EXPECT_EQ(at(gl, p, 30, 30).r, 0);  // circle: outline only
  // The outline's rightmost point, x = 36, lies on the border between columns 35 and 36, so either
  // may be lit.
  EXPECT_TRUE(at(gl, p, 36, 30).r == 255 || at(gl, p, 35, 30).r == 255);
  EXPECT_EQ(at(gl, p, 22, 10).r, 255);  // rectangle outline
  EXPECT_EQ(at(gl, p, 30, 10).r, 0);
  EXPECT_EQ(at(gl, p, 8, 30).r, 255);  // segment
  EXPECT_EQ(at(gl, p, 8, 31).r, 0);
}

TEST(TglDrawingAids, TextDrawsDigitsInLines) {
  TOfflineGL gl(TDimension(40, 12));
  gl.clear(0, 0, 0, 255);
  gl.initMatrix();
  glColor3f(1, 1, 1);
  // The cells start at x = 2.5, 8.5 and 14.5, so the unknown character still takes up its width
  // and the 7 begins at 14.5.
  tglDrawText(TPointD(2.5, 2.5), "1?7");  // each cell 6 units wide from x = 2.5
  auto p = pixelsOf(gl);
  EXPECT_EQ(at(gl, p, 6, 4).r, 255);   // the 1: right side, lower half
  EXPECT_EQ(at(gl, p, 4, 6).r, 0);     // no middle bar in a 1
  for (int x = 8; x < 14; ++x)         // '?': an empty place
    for (int y = 0; y < 12; ++y) EXPECT_EQ(at(gl, p, x, y).r, 0) << x << "," << y;
  EXPECT_EQ(at(gl, p, 16, 10).r, 255);  // the 7's top bar
  // Column 14 is the left edge of the 7's cell, where its lower half has no stroke.
  EXPECT_EQ(at(gl, p, 14, 3).r, 0);
}
