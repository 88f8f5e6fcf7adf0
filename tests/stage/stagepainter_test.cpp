// Drawing the stage offscreen with the OpenGL painter, and picking columns
// under a point.
#include <gtest/gtest.h>

#include <functional>
#include <list>

#include "drawings.h"
#include "stagepainter.h"
#include "stagepicker.h"
#include "stagetestutil.h"
#include "tgl.h"
#include "tofflinegl.h"
#include "tstencilcontrol.h"
#include "trasterimage.h"
#include "tundo.h"
#include "tvectorrenderdata.h"
#include "tvembaimage.h"
#include "txshcolumn.h"

using namespace stagetest;

namespace {

struct StageFixture : ::testing::Test {
  TXsheetP sheet = new TXsheet();
  std::list<Level> levels;
  void TearDown() override { TUndoManager::manager()->reset(); }

  // Exposes the image at `row` of column c (a new level of one frame).
  TImage *expose(int c, TImage *image, int row = 0) {
    levels.emplace_back(L"L" + std::to_wstring(levels.size()));
    Level &l = levels.back();
    l.add(1, image);
    sheet->setCell(row, c, l.cell(1));
    return image;
  }
  TImage *expose(int c, const Drawing &d, int row = 0) {
    return expose(c, d.image.getPointer(), row);
  }

  // The stage of a row painted into a white buffer centred on the origin.
  TRaster32P paint(TDimension size, int row = 0, int current = -1,
                   const OnionSkinMask &mask = OnionSkinMask(), bool is3D = false) {
    TOfflineGL gl(size);
    gl.clear(TPixelRGBM32::White);
    gl.initMatrix();
    // As in the viewer: the origin at the centre of the buffer.
    glTranslated(size.lx / 2, size.ly / 2, 0);
    Stage::OpenGlPainter painter{TAffine(), TRect()};
    painter.enable3D(is3D);
    visitStage(painter, sheet.getPointer(), row, current, mask, is3D);
    EXPECT_EQ(painter.getMaskDepth(), 0);
    return gl.getRaster()->clone();
  }

  int pick(TPointD p, int row = 0) {
    Stage::Picker picker(TAffine(), p);
    visitStage(picker, sheet.getPointer(), row, -1, OnionSkinMask(), false);
    return picker.getColumnIndex();
  }
};

// Pixel (x, y) of a buffer centred on the origin.
TPixelRGBM32 at(const TRaster32P &ras, int x, int y) {
  return ras->pixels(y + ras->getLy() / 2)[x + ras->getLx() / 2];
}

void expectNear(const TPixelRGBM32 &p, int r, int g, int b, int tolerance = 2) {
  EXPECT_NEAR(p.r, r, tolerance);
  EXPECT_NEAR(p.g, g, tolerance);
  EXPECT_NEAR(p.b, b, tolerance);
  EXPECT_EQ(p.m, 255);
}

}  // namespace

using StagePainting = StageFixture;
using StagePicking = StageFixture;

TEST_F(StagePainting, OnionSkinsFadeTowardsThePaperByTheirDistance) {
  TVectorPaletteP palette = new TVectorPalette();
  palette->setStyle(21, TPixelRGBM32::White);
  const int red = palette->addStyle(TPixelRGBM32(220, 30, 30));
  const double xs[] = {-32, 0, 32};
  const int rows[] = {0, 9, 10};
  for (int i = 0; i < 3; ++i) {
    Drawing d(palette.getPointer());
    d.fillPolygon(square(TPointD(xs[i], 0), 10), red, red, 1);
    expose(0, d, rows[i]);
  }
  OnionSkinMask mask;
  mask.toggleRelativeOffset(-1, true);
  mask.toggleRelativeOffset(-10, true);
  mask.enable(true);
  TRaster32P ras = paint(TDimension(96, 32), 10, 0, mask);
  auto faded = [](int c, double amount) { return int(c + (255 - c) * amount + 0.5); };
  const double far = Stage::Player::onionSkinFade(10), near = Stage::Player::onionSkinFade(1);
  EXPECT_NEAR(far, 0.77, 1e-9);
  expectNear(at(ras, -32, 0), faded(220, far), faded(30, far), faded(30, far));
  expectNear(at(ras, 0, 0), faded(220, near), faded(30, near), faded(30, near));
  expectNear(at(ras, 32, 0), 220, 30, 30, 0);
  // No current column: no onion skins.
  ras = paint(TDimension(96, 32), 10, -1, mask);
  EXPECT_EQ(at(ras, 0, 0), TPixelRGBM32::White);
}

TEST_F(StagePainting, MaskShapesClipTheNextColumnAndAreNotDrawn) {
  Drawing disk;
  const int blue = disk.style(TPixelRGBM32(0, 0, 255));
  disk.fillDisk(TPointD(-16, 0), 14, blue, blue, 1);
  expose(0, disk);
  sheet->setColumnStatus(0, TXshColumn::MaskMode);
  Drawing big;
  const int green = big.style(TPixelRGBM32(0, 160, 0));
  big.fillPolygon(square(TPointD(0, 0), 30), green, green, 1);
  expose(1, big);
  Drawing free;
  const int red = free.style(TPixelRGBM32(220, 0, 0));
  free.fillPolygon(square(TPointD(20, 20), 5), red, red, 1);
  expose(2, free);

  TRaster32P ras = paint(TDimension(64, 64));
  expectNear(at(ras, -16, 0), 0, 160, 0, 0);  // inside the mask
  expectNear(at(ras, 16, 0), 255, 255, 255, 0);  // outside it
  expectNear(at(ras, 20, 20), 220, 0, 0, 0);  // the next column is not clipped
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const TPixelRGBM32 &p = ras->pixels(y)[x];
      ASSERT_FALSE(p.b > p.r + 50) << "the mask's blue at " << x << "," << y;
    }
}

TEST_F(StagePainting, RasterAndColourMappedImagesAreDrawnAsQuads) {
  TRaster32P raster(4, 2);
  raster->fill(TPixelRGBM32(0, 0, 128, 128));  // half-transparent blue, premultiplied
  raster->pixels(1)[3] = TPixelRGBM32::Red;
  TRasterImageP ri = new TRasterImage(raster);
  ri->setDpi(50, 50);  // two units a pixel: 8 x 4 units
  expose(0, ri.getPointer());
  place(sheet.getPointer(), TPegbarId::getColumnId(0), 2, 0);

  TVembaImageP cm = new TVembaImage(2, 2);
  cm->getRaster()->pixels(0)[0] = TPixelCM16(1, 0, 0);  // pure ink 1
  cm->updateRas32();
  cm->setDpi(25, 25);  // four units a pixel
  expose(1, cm.getPointer());
  place(sheet.getPointer(), TPegbarId::getColumnId(1), 0, -10);

  TRaster32P ras = paint(TDimension(32, 32));
  expectNear(at(ras, -3 + 2, -1), 127, 127, 255, 1);  // blue over white
  expectNear(at(ras, 3 + 2, 1), 255, 0, 0, 0);
  const TPixelRGBM32 ink = cm->getColorMap()[1];
  expectNear(at(ras, -2, -10 - 2), ink.r, ink.g, ink.b, 0);
  expectNear(at(ras, 2, -10 - 2), 255, 255, 255, 0);  // paper is transparent
}

TEST_F(StagePainting, ThreeDimensionalViewBoxesEachPlayer) {
  Drawing d;
  const int black = d.style(TPixelRGBM32::Black);
  d.line({{-4, 0}, {4, 0}}, black, 1);
  expose(0, d);
  auto boxPixels = [](const TRaster32P &ras) {
    int count = 0;
    for (int y = 0; y < ras->getLy(); ++y)
      for (int x = 0; x < ras->getLx(); ++x) {
        const TPixelRGBM32 &p = ras->pixels(y)[x];
        count += p.r == 230 && p.g == 230 && p.b == 219;
      }
    return count;
  };
  EXPECT_EQ(boxPixels(paint(TDimension(32, 32))), 0);
  // The line down to the floor runs through the bottom half.
  EXPECT_GT(boxPixels(paint(TDimension(32, 32), 0, -1, OnionSkinMask(), true)), 14);
}

// One player painted alone into a white buffer centred on the origin;
// `setUp` runs after the buffer's matrix is set.
TRaster32P paintPlayer(const Stage::Player &player, bool is3D, const std::function<void()> &setUp = [] {}) {
  TOfflineGL gl(TDimension(32, 32));
  gl.clear(TPixelRGBM32::White);
  gl.initMatrix();
  glTranslated(16, 16, 0);
  setUp();
  Stage::OpenGlPainter painter{TAffine(), TRect()};
  painter.enable3D(is3D);
  painter.onImage(player);
  return gl.getRaster()->clone();
}

TEST_F(StagePainting, AFadeTakesPrecedenceOverTheOnionSkinFade) {
  Drawing d;
  const int red = d.style(TPixelRGBM32(220, 30, 30));
  d.fillPolygon(square(TPointD(0, 0), 10), red, red, 1);
  Stage::Player player;
  player.m_image = d.image.getPointer();
  player.m_fade = 0.25;
  player.m_onionSkinDistance = 10;
  const TRaster32P ras = paintPlayer(player, false);
  auto faded = [](int c) { return int(c + (255 - c) * 0.25 + 0.5); };
  expectNear(at(ras, 0, 0), faded(220), faded(30), faded(30));
}

// The driver keeps a block of a few MB for every level of the attribute
// stack ever reached, in each context: a player of any kind takes two, and
// is drawn the same with only two left.
TEST_F(StagePainting, APlayerTakesTwoLevelsOfTheAttributeStack) {
  Drawing d;
  const int red = d.style(TPixelRGBM32(220, 30, 30));
  d.fillPolygon(square(TPointD(0, 0), 6), red, red, 1);
  TRaster32P raster(4, 2);
  raster->fill(TPixelRGBM32(0, 0, 128, 128));
  TVembaImageP cm = new TVembaImage(2, 2);
  cm->getRaster()->pixels(0)[0] = TPixelCM16(1, 0, 0);
  cm->updateRas32();
  const TImageP images[] = {d.image.getPointer(), new TRasterImage(raster), cm.getPointer()};
  for (const TImageP &image : images) {
    Stage::Player player;
    player.m_image = image.getPointer();
    const TRaster32P plain = paintPlayer(player, false);
    GLint most = 0, depth = 0;
    GLenum error = GL_NO_ERROR;
    TOfflineGL gl(TDimension(32, 32));
    gl.clear(TPixelRGBM32::White);
    gl.initMatrix();
    glTranslated(16, 16, 0);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
    for (int i = 2; i < most; ++i) glPushAttrib(GL_CURRENT_BIT);
    {
      Stage::OpenGlPainter painter{TAffine(), TRect()};
      painter.onImage(player);
    }
    error = glGetError();
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(error, GLenum(GL_NO_ERROR));
    EXPECT_EQ(depth, most - 2);
    while (depth-- > 0) glPopAttrib();
    const TRaster32P full = gl.getRaster();
    int differ = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) differ += full->pixels(y)[x] != plain->pixels(y)[x];
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(StagePainting, ThreeDimensionalViewMovesEachImageToItsDepth) {
  Drawing d;
  const int black = d.style(TPixelRGBM32::Black);
  d.fillPolygon(square(TPointD(0, 0), 3), black, black, 1);
  Stage::Player player;
  player.m_image = d.image.getPointer();
  player.m_z = 10;
  // A view where depth shows as a move to the right: x' = x + z.
  auto depthToRight = [] {
    const GLdouble shear[16] = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    glMultMatrixd(shear);
  };
  TRaster32P ras = paintPlayer(player, true, depthToRight);
  expectNear(at(ras, 10, 0), 0, 0, 0, 0);
  expectNear(at(ras, 0, 0), 255, 255, 255, 0);
  ras = paintPlayer(player, false, depthToRight);
  expectNear(at(ras, 0, 0), 0, 0, 0, 0);  // no depth outside the 3-D view
}

// Pixels of a black buffer-wide square shown through the stencil mask that
// `record` records into a white 32 x 32 buffer centred on the origin.
int shownThroughMask(const std::function<void()> &record) {
  TOfflineGL gl(TDimension(32, 32));
  gl.clear(TPixelRGBM32::White);
  gl.initMatrix();
  glTranslated(16, 16, 0);
  TStencilControl *stencil = TStencilControl::instance();
  record();
  stencil->enableMask(TStencilControl::SHOW_INSIDE);
  glColor3d(0, 0, 0);
  glRectd(-16, -16, 16, 16);
  stencil->disableMask();
  const TRaster32P ras = gl.getRaster();
  int count = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) count += ras->pixels(y)[x] != TPixelRGBM32::White;
  return count;
}

TEST_F(StagePainting, MaskShapesAreRecordedWithTheirPlainShape) {
  Drawing d;
  const int blue = d.style(TPixelRGBM32(0, 0, 255));
  d.fillDisk(TPointD(0.3, -0.2), 9.3, blue, blue, 0.4);
  Stage::Player player;
  player.m_image = d.image.getPointer();
  TStencilControl *stencil = TStencilControl::instance();
  const TVectorRenderData rd(nullptr, d.palette.getPointer(), TAffine(), TRect());  // smoothed
  const int plain = shownThroughMask([&] {
    stencil->beginMask(TStencilControl::DRAW_ONLY_MASK);
    tglDrawMask(rd, d.image.getPointer());
    stencil->endMask();
  });
  const int drawn = shownThroughMask([&] {
    stencil->beginMask(TStencilControl::DRAW_ONLY_MASK);
    tglDraw(rd, d.image.getPointer());
    stencil->endMask();
  });
  ASSERT_GT(drawn, plain) << "smoothed edges reach further than the plain shape";
  const int painted = shownThroughMask([&] {
    Stage::OpenGlPainter painter{TAffine(), TRect()};  // smoothed edges by default
    painter.beginMask();
    painter.onImage(player);
    painter.endMask();
  });
  EXPECT_EQ(painted, plain) << "the painter records a mask with the mask drawing";
}

TEST_F(StagePicking, UpperAreasWinAndStrokesOnlyWhenNearer) {
  // Column 0: a filled square. Column 1 (drawn above): a line across it.
  Drawing low;
  const int grey = low.style(TPixelRGBM32(128, 128, 128));
  low.fillPolygon(square(TPointD(0, 0), 20), grey, grey, 1);
  expose(0, low);
  Drawing high;
  high.line({{-10, 0}, {10, 0}}, high.style(TPixelRGBM32::Black), 1);
  high.fillPolygon(square(TPointD(50, 0), 5), grey, grey, 1);
  expose(1, high);

  struct Case {
    TPointD point;
    int column;
  } cases[] = {
      {{0, std::sqrt(3.0)}, 1},  // the stroke at squared distance 3 beats the area's 5
      {{0, std::sqrt(6.0)}, 0},  // at 6 it does not
      {{0, -15}, 0},             // far from the line, inside the square
      {{50, 0}, 1},              // the upper column's own area
      {{-60, 0}, 0},             // outside every area: the square's outline is nearest
      {{42, 0}, 1},              // ... and here the upper square's outline
      {{-200, 0}, -1},           // every stroke farther than the limit
  };
  for (const Case &c : cases)
    EXPECT_EQ(pick(c.point), c.column) << c.point.x << "," << c.point.y;
}

TEST_F(StagePicking, UpperAreaReplacesAnyEarlierHit) {
  Drawing low;
  low.line({{-10, 0}, {10, 0}}, low.style(TPixelRGBM32::Black), 1);
  expose(0, low);
  Drawing high;
  const int grey = high.style(TPixelRGBM32(128, 128, 128));
  high.fillPolygon(square(TPointD(0, 0), 20), grey, grey, 1);
  expose(1, high);
  EXPECT_EQ(pick(TPointD(0, 0.1)), 1);
}

TEST_F(StagePicking, OpaqueRasterPixelsArePlacedHits) {
  TRaster32P raster(4, 4);
  raster->pixels(0)[0] = TPixelRGBM32::Red;  // bottom-left pixel only
  TRasterImageP ri = new TRasterImage(raster);
  expose(0, ri.getPointer());
  place(sheet.getPointer(), TPegbarId::getColumnId(0), 100, 0);
  // At 100 dpi the raster spans (-2, -2) .. (2, 2) around its origin.
  EXPECT_EQ(pick(TPointD(100 - 1.5, -1.5)), 0);
  EXPECT_EQ(pick(TPointD(100 - 1.05, -1.95)), 0);
  EXPECT_EQ(pick(TPointD(100 - 0.95, -1.5)), -1);  // the next pixel, transparent
  EXPECT_EQ(pick(TPointD(100 - 2.05, -1.5)), -1);  // just outside the raster
  EXPECT_EQ(pick(TPointD(100 + 1.5, 1.5)), -1);
  EXPECT_EQ(pick(TPointD(-1.5, -1.5)), -1);      // where the raster is not

  ri->setDpi(0, 100);  // no resolution: never a hit
  EXPECT_EQ(pick(TPointD(100 - 1.5, -1.5)), -1);
  ri->setDpi(100, 100);
  TRasterGR8P grey(4, 4);
  grey->fill(TPixelGR8(0));
  ri->setRaster(grey);  // not 32-bit: never a hit
  EXPECT_EQ(pick(TPointD(100 - 1.5, -1.5)), -1);
}

TEST_F(StagePicking, ColourMappedImagesAreNeverHit) {
  TVembaImageP cm = new TVembaImage(4, 4);
  cm->getRaster()->fill(TPixelCM16(1, 0, 0));
  cm->updateRas32();
  expose(0, cm.getPointer());
  EXPECT_EQ(pick(TPointD(0, 0)), -1);
}
