// Icons rendered once per image and size, shared by handles, rendered
// again on invalidation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "drawings.h"
#include "iconcache.h"
#include "stagetestutil.h"
#include "trasterimage.h"
#include "tundo.h"
#include "tvembaimage.h"
#include "txshcolumn.h"

using namespace stagetest;

namespace {

// The tests reach the cache through IconRef handles, each naming an image, a size and optionally a
// listener, and watch what the handles share. An icon starts white and is rendered by the first
// getRaster(); invalidate() renders it again at once, while markStale() leaves that to the next
// getRaster(). Both redraw into the same raster, so a raster kept from earlier shows the later
// picture. The entry count is global to the cache, so tests compare it with a count they took
// themselves. The listener counts its calls and can run a hook inside one, which lets a test
// change handles in the middle of a notification.
struct CountingListener final : TDrawingViewObserver {
  int calls = 0;
  std::function<void()> onCall;
  void onIconUpdated() override {
    ++calls;
    if (onCall) onCall();
  }
};

int countPixels(const TRaster32P &ras, const TPixelRGBM32 &p) {
  int n = 0;
  for (int y = 0; y < ras->getLy(); ++y)
    for (int x = 0; x < ras->getLx(); ++x) n += ras->pixels(y)[x] == p;
  return n;
}

}  // namespace

TEST(IconCache, HandlesOnOneImageAndSizeShareOneEntry) {
  // Counts are taken relative to this one, since entries held elsewhere in the process would count
  // too.
  const int before = IconCache::getEntryCount();
  TImageP image = new TVectorImage();
  auto a = std::make_unique<IconRef>(image, TDimension(20, 10));
  auto b = std::make_unique<IconRef>(image, TDimension(20, 10));
  // Same area with the sides swapped: width and height both have to tell entries apart.
  IconRef other(image, TDimension(10, 20));
  EXPECT_EQ(a->getEntry(), b->getEntry());
  EXPECT_NE(a->getEntry(), other.getEntry());
  EXPECT_EQ(a->getRaster().getPointer(), b->getRaster().getPointer());
  // Three handles, two entries: a and b share the 20 x 10 one.
  EXPECT_EQ(IconCache::getEntryCount(), before + 2);
  EXPECT_EQ(a->getEntry()->getImage().getPointer(), image.getPointer());
  // An entry lives as long as its last handle: b still holds this one, so the count stays and the
  // raster remains usable.
  a.reset();
  EXPECT_EQ(IconCache::getEntryCount(), before + 2);
  EXPECT_EQ(b->getRaster()->getLx(), 20);
  // The last handle on the 20 x 10 entry goes and takes the entry along; only the one held by
  // other is left.
  b.reset();
  EXPECT_EQ(IconCache::getEntryCount(), before + 1);
}

TEST(IconCache, IconsOfEachImageKind) {
  struct Case {
    const char *kind;
    TImageP image;
    // The colour expected on all 64 pixels. A matte of 0 marks the row whose result is a pattern
    // instead and selects the other check below.
    TPixelRGBM32 everywhere;
  } cases[] = {
      {"none", TImageP(), TPixelRGBM32(255, 100, 100)},
      {"colour-mapped", TImageP(new TVembaImage(4, 4)), TPixelRGBM32(255, 255, 100)},
      {"empty drawing", TImageP(new TVectorImage()), TPixelRGBM32::White},
      {"transparent raster", TImageP(new TRasterImage(TRasterP(TRaster32P(8, 8)))), TPixelRGBM32()},
  };
  for (const Case &c : cases) {
    IconRef ref(c.image, TDimension(8, 8));
    EXPECT_FALSE(ref.getEntry()->isRendered());
    // getIcon() hands out the raster without rendering it, so all 8 x 8 pixels are still white. It
    // has to be looked at before getRaster(), which renders.
    EXPECT_EQ(countPixels(ref.getEntry()->getIcon(), TPixelRGBM32::White), 64) << c.kind;
    const TRaster32P &icon = ref.getRaster();
    EXPECT_TRUE(ref.getEntry()->isRendered());
    // The 8 x 8 icon holds four checkerboard squares of 4 x 4 pixels, two of them light: 2 * 16 =
    // 32.
    if (c.everywhere.m)
      EXPECT_EQ(countPixels(icon, c.everywhere), 64) << c.kind;
    else  // a transparent raster shows the checkerboard
      EXPECT_EQ(countPixels(icon, TPixelRGBM32(230, 230, 230)), 32) << c.kind;
  }
}

TEST(IconCache, WideDrawingFillsNinetyPercentOfTheWidthCentred) {
  Drawing d;
  const int red = d.style(TPixelRGBM32(255, 0, 0));
  // Drawn well away from the origin, so the checks around pixel 30 hold only if the icon is
  // centred on the drawing's box.
  d.fillPolygon({{100, 0}, {140, 0}, {140, 20}, {100, 20}}, red, red, 0);
  IconRef ref(d.image, TDimension(60, 60));
  const TRaster32P &icon = ref.getRaster();
  // The box (about 40 x 20 with the outline) becomes about 54 x 27 pixels
  // around the icon's centre.
  const TRectD box = d.image->getBBox();
  // The box is wider than tall and the icon square, so the width sets the scale: 54 / 40 = 1.35,
  // and half the height is 1.35 * 20 / 2 = 13.5.
  const double s = 0.9 * 60 / (box.x1 - box.x0);
  const double halfHeight = s * (box.y1 - box.y0) / 2;
  EXPECT_NEAR(halfHeight, 13.5, 0.5);
  EXPECT_EQ(icon->pixels(30)[30], TPixelRGBM32(255, 0, 0));
  // Half the width is 27, so red runs from about 3 to 57. Columns 5 and 54 lie inside, 1 and 58
  // outside, each clear of the blended edge.
  EXPECT_EQ(icon->pixels(30)[5], TPixelRGBM32(255, 0, 0));
  EXPECT_EQ(icon->pixels(30)[54], TPixelRGBM32(255, 0, 0));
  EXPECT_EQ(icon->pixels(30)[1], TPixelRGBM32::White);
  EXPECT_EQ(icon->pixels(30)[58], TPixelRGBM32::White);
  // With a half height of 13.5 the rows tested are 41 (red) and 45 (white) above the centre, 17
  // (red) and 14 (white) below it.
  EXPECT_EQ(icon->pixels(int(30 + halfHeight) - 2)[30], TPixelRGBM32(255, 0, 0));
  EXPECT_EQ(icon->pixels(int(30 + halfHeight) + 2)[30], TPixelRGBM32::White);
  EXPECT_EQ(icon->pixels(int(30 - halfHeight) + 1)[30], TPixelRGBM32(255, 0, 0));
  EXPECT_EQ(icon->pixels(int(30 - halfHeight) - 2)[30], TPixelRGBM32::White);
}

TEST(IconCache, InvalidateRendersEverySizeAgainAndTellsEveryListener) {
  Drawing d;
  const int blue = d.style(TPixelRGBM32(0, 0, 255));
  d.fillPolygon(square(TPointD(0, 0), 10), blue, blue, 1);
  // Declared before the handles that point to them, so that they are destroyed after those
  // handles.
  CountingListener l1, l2, l3;
  IconRef small(d.image, TDimension(16, 16), &l1);
  IconRef same(d.image, TDimension(16, 16), &l2);
  IconRef large(d.image, TDimension(32, 32), &l3);
  IconRef silent(d.image, TDimension(32, 32));
  TImageP unrelated = new TVectorImage();
  IconRef otherImage(unrelated, TDimension(16, 16));
  TRaster32P kept = small.getRaster();  // a holder sees later renders
  EXPECT_EQ(kept->pixels(8)[8], TPixelRGBM32(0, 0, 255));
  // Never asked for, so not rendered yet; this is what makes the check after invalidate()
  // meaningful.
  EXPECT_FALSE(large.getEntry()->isRendered());

  IconCache::invalidate(TImageP(new TVectorImage()));  // no icon: nothing
  EXPECT_EQ(l1.calls + l2.calls + l3.calls, 0);

  d.palette->setStyle(blue, TPixelRGBM32(0, 200, 0));
  IconCache::invalidate(d.image);
  EXPECT_EQ(l1.calls, 1);
  EXPECT_EQ(l2.calls, 1);
  EXPECT_EQ(l3.calls, 1);
  EXPECT_TRUE(large.getEntry()->isRendered());  // at once, shown or not
  EXPECT_FALSE(otherImage.getEntry()->isRendered());
  // The raster fetched before the change has the new colour: the render goes into the same pixels,
  // not into a new raster.
  EXPECT_EQ(kept->pixels(8)[8], TPixelRGBM32(0, 200, 0));
  EXPECT_EQ(large.getRaster()->pixels(16)[16], TPixelRGBM32(0, 200, 0));

  // An emptied drawing does not keep its old picture.
  d.image->deleteStroke(0);
  IconCache::invalidate(d.image);
  EXPECT_EQ(countPixels(kept, TPixelRGBM32::White), 16 * 16);

  IconCache::invalidateAll();
  // Two calls from invalidate(d.image) and one from invalidateAll(); the invalidation of an image
  // without icons added none.
  EXPECT_EQ(l1.calls, 3);
  EXPECT_TRUE(otherImage.getEntry()->isRendered());
}

// A stale icon is drawn again when next asked for, not before; the
// listeners of every size are told at once, other images' icons stay.
TEST(IconCache, MarkStaleRendersOnTheNextAskAndTellsEveryListener) {
  Drawing d;
  const int blue = d.style(TPixelRGBM32(0, 0, 255));
  d.fillPolygon(square(TPointD(0, 0), 10), blue, blue, 1);
  CountingListener l1, l2;
  IconRef small(d.image, TDimension(16, 16), &l1);
  IconRef large(d.image, TDimension(32, 32), &l2);
  TImageP unrelated = new TVectorImage();
  IconRef otherImage(unrelated, TDimension(16, 16));
  TRaster32P kept = small.getRaster();
  // Every icon is rendered first, so that a false isRendered() below can only come from
  // markStale().
  large.getRaster();
  otherImage.getRaster();

  d.palette->setStyle(blue, TPixelRGBM32(0, 200, 0));
  IconCache::markStale(d.image);
  EXPECT_EQ(l1.calls, 1);
  EXPECT_EQ(l2.calls, 1);
  EXPECT_FALSE(small.getEntry()->isRendered());
  EXPECT_FALSE(large.getEntry()->isRendered());
  EXPECT_TRUE(otherImage.getEntry()->isRendered());
  EXPECT_EQ(kept->pixels(8)[8], TPixelRGBM32(0, 0, 255));  // not yet
  EXPECT_EQ(small.getRaster()->pixels(8)[8], TPixelRGBM32(0, 200, 0));
  EXPECT_EQ(kept->pixels(8)[8], TPixelRGBM32(0, 200, 0));
  // Asking for the small icon renders that size only; each size keeps its own stale state.
  EXPECT_FALSE(large.getEntry()->isRendered());
  IconCache::markStale(TImageP(new TVectorImage()));  // no icon: nothing
  EXPECT_EQ(l1.calls + l2.calls, 2);
}

TEST(IconCache, ListenersMayDropHandlesWhileTold) {
  TImageP image = new TVectorImage();
  CountingListener first, second;
  auto a = std::make_unique<IconRef>(image, TDimension(8, 8), &first);
  auto b = std::make_unique<IconRef>(image, TDimension(8, 8), &second);
  // Whichever is told first drops both handles, and the entry with them.
  first.onCall = second.onCall = [&] {
    // Runs inside invalidate(), so the cache must not touch the entry, or tell the other listener,
    // once this returns.
    a.reset();
    b.reset();
  };
  // Taken while the shared entry still exists, hence before - 1 at the end.
  const int before = IconCache::getEntryCount();
  IconCache::invalidate(image);
  EXPECT_EQ(first.calls + second.calls, 1);
  EXPECT_EQ(IconCache::getEntryCount(), before - 1);
}

TEST(IconCache, LevelColumnHeadersUseTheCache) {
  TXsheetP sheet = new TXsheet();
  Level l(L"A");
  Drawing d;
  const int red = d.style(TPixelRGBM32(255, 0, 0));
  d.fillPolygon(square(TPointD(0, 0), 10), red, red, 1);
  l.add(1, d.image.getPointer());
  sheet->setCell(0, 0, l.cell(1));
  // Held across the colour change and not fetched again, so the last check sees only what
  // invalidation wrote into this raster.
  TRaster32P icon = sheet->getColumnIcon(0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->getLx(), TXsheet::IconWidth);
  EXPECT_EQ(icon->pixels(TXsheet::IconHeight / 2)[TXsheet::IconWidth / 2], TPixelRGBM32(255, 0, 0));
  // The column's icon is the cached one: invalidation reaches it.
  d.palette->setStyle(red, TPixelRGBM32(0, 0, 255));
  IconCache::invalidate(d.image);
  EXPECT_EQ(icon->pixels(TXsheet::IconHeight / 2)[TXsheet::IconWidth / 2], TPixelRGBM32(0, 0, 255));
  TUndoManager::manager()->reset();
}

// A column's icon is that of its first drawing as it is when asked for: the
// level's frames swapped under the cells (the film strip's Reverse), the
// drawing edited (its icons marked stale after each edit).
TEST(IconCache, LevelColumnIconFollowsTheFirstDrawing) {
  TXsheetP sheet = new TXsheet();
  Level l(L"A");
  Drawing red, blue;
  const int r = red.style(TPixelRGBM32(255, 0, 0)), b = blue.style(TPixelRGBM32(0, 0, 255));
  red.fillPolygon(square(TPointD(0, 0), 10), r, r, 1);
  blue.fillPolygon(square(TPointD(0, 0), 10), b, b, 1);
  l.add(1, red.image.getPointer());
  l.add(2, blue.image.getPointer());
  // Column 4: the layout of a scene leaves columns after the fixed three alone.
  sheet->setCell(0, 4, l.cell(1));
  sheet->setCell(1, 4, l.cell(2));
  // Asks for the column's icon anew on each call, so every check goes through the lookup of the
  // first drawing.
  auto centre = [&] { return sheet->getColumnIcon(4)->pixels(TXsheet::IconHeight / 2)[TXsheet::IconWidth / 2]; };
  EXPECT_EQ(centre(), TPixelRGBM32(255, 0, 0));
  // The cells still name frames 1 and 2; only the images behind them change places. Row 0 now
  // shows the blue drawing, so the icon has to follow the image, not the frame number.
  l.level->setFrame(TFrameId(1), blue.image);
  l.level->setFrame(TFrameId(2), red.image);
  EXPECT_EQ(centre(), TPixelRGBM32(0, 0, 255));
  const int green = blue.style(TPixelRGBM32(0, 200, 0));
  // The point lies inside the blue square, so the fill recolours the area whose centre pixel is
  // read.
  blue.image->fill(TPointD(0, 0), green);
  IconCache::markStale(blue.image);
  EXPECT_EQ(centre(), TPixelRGBM32(0, 200, 0));
  TUndoManager::manager()->reset();
}
