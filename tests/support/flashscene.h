#pragma once
// A small scene for Flash movie tests: a red region outlined in blue and a
// thick green stroke, a square with a texture fill, and a raster picture,
// drawn into a TFlash frame and, for comparison, by the offscreen drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tcolorstyle.h"
#include "tflash.h"
#include "tgl.h"
#include "timagewriter.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace kovtest {

inline const TPixelRGBM32 kFlashRed(220, 30, 20), kFlashBlue(20, 40, 200), kFlashGreen(30, 180, 60);

// A stroke through the points, with control points halfway between them.
inline TStroke *polyline(const std::vector<TPointD> &pts, double thick, bool closed) {
  std::vector<TThickPoint> cps;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) cps.push_back(TThickPoint(0.5 * (pts[i - 1] + pts[i]), thick));
    cps.push_back(TThickPoint(pts[i], thick));
  }
  if (closed) {
    cps.push_back(TThickPoint(0.5 * (pts.back() + pts.front()), thick));
    cps.push_back(TThickPoint(pts.front(), thick));
  }
  TStroke *s = new TStroke(cps);
  s->setSelfLoop(closed);
  return s;
}

// A red square region (-60..20, -40..40) outlined in blue, and a thick green
// diagonal stroke from (40, -60) to (100, 60).
inline TVectorImageP flashDrawing() {
  TVectorPaletteP palette(new TVectorPalette());
  int red = palette->addStyle(kFlashRed), blue = palette->addStyle(kFlashBlue),
      green = palette->addStyle(kFlashGreen);
  TVectorImageP img(new TVectorImage());
  img->setPalette(palette.getPointer());
  TStroke *square = polyline({{-60, -40}, {20, -40}, {20, 40}, {-60, 40}}, 1, true);
  square->setStyle(blue);
  img->addStroke(square);
  TStroke *line = polyline({{40, -60}, {100, 60}}, 6, false);
  line->setStyle(green);
  img->addStroke(line);
  img->findRegions();
  EXPECT_TRUE(img->fill(TPointD(-20, 0), red));
  return img;
}

// A square (40..100, 20..80) filled with a texture of four 8 x 8 coloured
// quarters (red, green above; blue, yellow below, in raster rows), made from
// a picture file in `dir`.
inline TVectorImageP flashTextured(const std::string &dir) {
  TRaster32P tex(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      tex->pixels(y)[x] = x < 8 ? (y < 8 ? TPixelRGBM32(255, 0, 0) : TPixelRGBM32(0, 0, 255))
                                : (y < 8 ? TPixelRGBM32(0, 160, 0) : TPixelRGBM32(250, 250, 0));
  TFilePath file(dir + "/texture.png");
  TImageWriter::save(file, TRasterP(tex));
  TVectorPaletteP palette(new TVectorPalette());
  int style = palette->addStyle(new TTextureStyle(file));
  TVectorImageP img(new TVectorImage());
  img->setPalette(palette.getPointer());
  img->addStroke(polyline({{40, 20}, {100, 20}, {100, 80}, {40, 80}}, 0.5, true));
  img->getStroke(0)->setStyle(palette->addStyle(TPixelRGBM32::Black));
  img->findRegions();
  EXPECT_TRUE(img->fill(TPointD(70, 50), style));
  return img;
}

// A 40 x 30 raster image of four coloured quarters.
inline TRasterImageP flashPicture() {
  TRaster32P ras(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ras->pixels(y)[x] = x < 20 ? (y < 15 ? TPixelRGBM32(250, 200, 0) : TPixelRGBM32(0, 120, 250))
                                 : (y < 15 ? TPixelRGBM32(120, 0, 120) : TPixelRGBM32(0, 0, 0));
  return TRasterImageP(new TRasterImage(ras));
}

struct FlashScene {
  TVectorImageP drawing, texture;
  TRasterImageP picture;
  TPointD pictureAt = TPointD(-70, 50);  // where the picture's centre goes
};

inline FlashScene flashScene(const std::string &dir) {
  return FlashScene{flashDrawing(), flashTextured(dir), flashPicture()};
}

// The scene as one frame of the movie: picture, drawing, texture.
inline void drawFlashScene(TFlash &flash, const FlashScene &scene) {
  flash.pushMatrix();
  flash.multMatrix(TTranslation(scene.pictureAt));
  flash.draw(scene.picture);
  flash.popMatrix();
  flash.draw(scene.drawing);
  flash.draw(scene.texture);
}

// The scene drawn offscreen on a lx x ly raster (world origin at the centre,
// y up) over `background`, as a scene is rendered.
inline TRaster32P renderFlashScene(const FlashScene &scene, int lx, int ly, const TPixelRGBM32 &background) {
  TOfflineGL gl(TDimension(lx, ly));
  gl.clear(background);
  gl.initMatrix();
  TAffine view = TTranslation(lx / 2.0, ly / 2.0);
  gl.makeCurrent();
  tglDraw(view * TTranslation(scene.pictureAt), scene.picture.getPointer());
  TVectorRenderData rd(nullptr, scene.drawing->getPalette(), view, TRect());
  tglDraw(rd, scene.drawing.getPointer());
  TVectorRenderData rdt(nullptr, scene.texture->getPalette(), view, TRect());
  tglDraw(rdt, scene.texture.getPointer());
  TRaster32P out = gl.getRaster();
  return TRaster32P(out->clone());
}

}  // namespace kovtest
