// A reference scene painted offscreen and compared with the stored picture
// tests/data/stage/reference_scene.png (KOV_UPDATE_REFERENCES=1 rewrites
// it): a raster background, a drawing with filled regions and thick
// strokes over its onion skin, and stripes seen through a round mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <list>

#include "drawings.h"
#include "stagepainter.h"
#include "stagetestutil.h"
#include "testpaths.h"
#include "tgl.h"
#include "timagereader.h"
#include "timagewriter.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tundo.h"
#include "txshcolumn.h"

using namespace stagetest;

namespace {

const TDimension kSize(160, 120);

// Sky fading to pale blue over a green ground, 100 dpi: one unit a pixel.
TImageP background() {
  TRaster32P ras(kSize.lx, kSize.ly);
  for (int y = 0; y < kSize.ly; ++y)
    for (int x = 0; x < kSize.lx; ++x)
      ras->pixels(y)[x] = y < 36 ? TPixelRGBM32(90, 150 + y, 70)
                                 : TPixelRGBM32(150 + y / 2, 190 + y / 3, 250);
  return new TRasterImage(ras);
}

// A house: a yellow body and a red roof, filled, outlined thick, with a
// path of changing thickness leading to it.
TImageP house(TVectorPalette *palette, double dx) {
  Drawing d(palette);
  const int yellow = 22, red = 23, brown = 24, black = 25;
  d.fillPolygon({{dx - 30, -30}, {dx, -30}, {dx, 0}, {dx - 30, 0}}, yellow, brown, 2.5);
  d.fillPolygon({{dx - 36, 0}, {dx + 6, 0}, {dx - 15, 22}}, red, brown, 2.5);
  TStroke *path = new TStroke({TThickPoint(dx - 70, -55, 1), TThickPoint(dx - 40, -20, 5),
                               TThickPoint(dx - 20, -50, 3), TThickPoint(dx - 10, -32, 1.5)});
  path->setStyle(black);
  d.image->addStroke(path);
  return d.image.getPointer();
}

TImageP disk(TVectorPalette *palette) {
  Drawing d(palette);
  d.fillDisk(TPointD(45, 20), 25, 25, 25, 0);
  return d.image.getPointer();
}

TImageP stripes(TVectorPalette *palette) {
  Drawing d(palette);
  for (int i = 0; i < 12; ++i) {
    const double x = 5 + i * 8;
    d.line({{x, -15}, {x + 30, 60}}, i % 2 ? 26 : 27, 2.5);
  }
  return d.image.getPointer();
}

// Renders row 1 with column 1 current and its previous frame as an onion
// skin.
TRaster32P renderScene() {
  TVectorPaletteP palette = new TVectorPalette();
  palette->setStyle(21, TPixelRGBM32::White);
  palette->setStyle(22, TPixelRGBM32(250, 210, 60));
  palette->setStyle(23, TPixelRGBM32(200, 40, 40));
  palette->setStyle(24, TPixelRGBM32(90, 50, 20));
  palette->setStyle(25, TPixelRGBM32(0, 0, 0));
  palette->setStyle(26, TPixelRGBM32(130, 40, 170));
  palette->setStyle(27, TPixelRGBM32(250, 140, 0));

  TXsheetP sheet = new TXsheet();
  std::list<Level> levels;
  auto expose = [&](int row, int col, const TImageP &image) {
    levels.emplace_back(L"L" + std::to_wstring(levels.size()));
    levels.back().add(1, image.getPointer());
    sheet->setCell(row, col, levels.back().cell(1));
  };
  expose(1, 0, background());
  expose(0, 1, house(palette.getPointer(), -40));
  expose(1, 1, house(palette.getPointer(), 0));
  expose(1, 2, disk(palette.getPointer()));
  sheet->setColumnStatus(2, TXshColumn::MaskMode);
  expose(1, 3, stripes(palette.getPointer()));

  OnionSkinMask mask;
  mask.toggleRelativeOffset(-1, true);
  mask.enable(true);
  TOfflineGL gl(kSize);
  gl.clear(TPixelRGBM32::White);
  gl.initMatrix();
  glTranslated(kSize.lx / 2, kSize.ly / 2, 0);
  Stage::OpenGlPainter painter{TAffine(), TRect()};
  visitStage(painter, sheet.getPointer(), 1, 1, mask, false);
  TRaster32P result = gl.getRaster()->clone();
  TUndoManager::manager()->reset();
  return result;
}

TPixelRGBM32 at(const TRaster32P &ras, int x, int y) {
  return ras->pixels(y + kSize.ly / 2)[x + kSize.lx / 2];
}

}  // namespace

TEST(StageReference, SceneMatchesTheStoredPicture) {
  const TRaster32P ras = renderScene();
  const TFilePath expectedPath(kovtest::dataDir() + "/stage/reference_scene.png");
  if (std::getenv("KOV_UPDATE_REFERENCES")) TImageWriter::save(expectedPath, TRasterP(ras));

  // What the picture shows, whatever the renderer.
  EXPECT_EQ(at(ras, -15, -15), TPixelRGBM32(250, 210, 60));  // the house's body
  EXPECT_EQ(at(ras, -15, 8), TPixelRGBM32(200, 40, 40));     // its roof
  const TPixelRGBM32 ghost = at(ras, -55, -15);              // the onion skin's body
  EXPECT_GT(ghost.b, 150);
  EXPECT_GT(ghost.r, 250);
  EXPECT_EQ(at(ras, 70, 50), TPixelRGBM32(150 + 110 / 2, 190 + 110 / 3, 250));  // sky, no stripe
  EXPECT_EQ(at(ras, 70, -50), TPixelRGBM32(90, 150 + 10, 70));                  // ground

  TRasterP stored;
  TImageReader::load(expectedPath, stored);
  const TRaster32P expected(stored);
  ASSERT_TRUE(expected) << "no reference picture " << expectedPath.getString();
  ASSERT_EQ(expected->getSize(), ras->getSize());
  int off = 0, worst = 0;
  for (int y = 0; y < kSize.ly; ++y)
    for (int x = 0; x < kSize.lx; ++x) {
      const TPixelRGBM32 &p = ras->pixels(y)[x], &e = expected->pixels(y)[x];
      const int d = std::max({std::abs(p.r - e.r), std::abs(p.g - e.g), std::abs(p.b - e.b),
                              std::abs(p.m - e.m)});
      worst = std::max(worst, d);
      off += d > 16;
    }
  // Smoothed edges may differ a little between renderers; shapes may not.
  if (off > kSize.lx * kSize.ly / 200) {
    const std::string actual =
        (std::filesystem::temp_directory_path() / "kov_reference_scene_actual.png").string();
    TImageWriter::save(TFilePath(actual), TRasterP(ras));
    ADD_FAILURE() << off << " pixels differ (worst by " << worst << "); rendered picture kept in "
                  << actual;
  }
}
