// Our Flash movies in a real web Flash player: the page in this folder, served
// by server.js on 127.0.0.1, plays a movie in headless Chromium, and pixels of
// the screenshot are compared with the offscreen drawing of the same scene.
#include <gtest/gtest.h>

#include "flashscene.h"
#include "playertest.h"
#include "tswfmovie.h"
#include "testpaths.h"

using namespace playertest;

// A frame of a filled region, a thick stroke, a texture fill and a raster
// picture over a background colour, written as a movie whose earlier frames
// show the scene elsewhere: the player must have played to the last frame
// and stopped there.
TEST(FlashPlayer, PlaysOurMovieAsTheOffscreenDrawingShowsIt) {
  ASSERT_TRUE(playerInstalled()) << "the web player is missing: run scripts/setup";
  const int lx = 240, ly = 180;
  const TPixelRGBM32 background(200, 220, 240);
  std::string dir = kovtest::makeTempDir("flashplayer");
  kovtest::FlashScene scene = kovtest::flashScene(dir);
  TRaster32P want = kovtest::renderFlashScene(scene, lx, ly, background);

  struct Case {
    const char *renderer;
    int jpegQuality;
    bool compressed;
  };
  for (Case c : {Case{"webgl", 100, false}, Case{"canvas", 90, true}}) {
    TFlash flash(lx, ly, 0, 12);
    TFlash::Properties props;
    props.jpegQuality = c.jpegQuality;
    props.compressed = c.compressed;
    flash.setProperties(props);
    flash.setBackgroundColor(background);
    const int frames = 3;
    for (int i = 0; i < frames; ++i) {
      flash.beginFrame(i + 1);
      flash.pushMatrix();
      flash.multMatrix(TTranslation(30.0 * (frames - 1 - i), 0));
      kovtest::drawFlashScene(flash, scene);
      flash.popMatrix();
      flash.endFrame(i == frames - 1, 0, true);
    }
    std::string name = std::string("movie-") + c.renderer + ".swf";
    flash.writeMovie(TFilePath(dir + "/" + name));
  }

  PlayerServer server(dir);
  ASSERT_GT(server.port(), 0) << "the player's server did not start (node)";
  for (Case c : {Case{"webgl", 100, false}, Case{"canvas", 90, true}}) {
    SCOPED_TRACE(c.renderer);
    std::string name = std::string("movie-") + c.renderer + ".swf";
    TRaster32P got = screenshot(server, dir, name, lx, ly, c.renderer);
    expectSamples(got, want,
                  {{"region", -20, 0, 12}, {"region", 0, -30, 12}, {"thick stroke", 70, 0, 12},
                   {"thick stroke", 55, -30, 12}, {"texture", 52, 28, 12}, {"texture", 60, 44, 12},
                   {"texture", 84, 68, 12}, {"bitmap", -80, 60, 12}, {"bitmap", -60, 60, 12},
                   {"bitmap", -80, 46, 12}, {"bitmap", -60, 46, 12}, {"background", 100, -80, 4},
                   {"background", -100, 80, 4}});
  }
}

// A mask clipping the drawings up to its clip depth, and an onion skin (a
// colour transform) placed after it, as our own reader draws them.
TEST(FlashPlayer, ClipsByMasksAndFadesOnionSkinsAsOurReaderDoes) {
  ASSERT_TRUE(playerInstalled()) << "the web player is missing: run scripts/setup";
  const int lx = 400, ly = 300;
  std::string dir = kovtest::makeTempDir("flashplayermask");
  TVectorImageP drawing = kovtest::flashDrawing();
  // A blue rectangle over the whole frame.
  TVectorImageP cover(new TVectorImage());
  {
    TVectorPaletteP palette(new TVectorPalette());
    int blue = palette->addStyle(kovtest::kFlashBlue);
    cover->setPalette(palette.getPointer());
    TStroke *edge = kovtest::polyline({{-200, -150}, {200, -150}, {200, 150}, {-200, 150}}, 0.5, true);
    edge->setStyle(blue);
    cover->addStroke(edge);
    cover->findRegions();
    ASSERT_TRUE(cover->fill(TPointD(0, 0), blue));
  }
  TColorFaderRGB fader(TPixelRGBM32::White, 0.5);
  TFlash flash(lx, ly, 0, 12);
  flash.setBackgroundColor(TPixelRGBM32(250, 250, 240));
  flash.beginFrame(1);
  flash.pushMatrix();
  flash.multMatrix(TTranslation(-100, 0));
  flash.beginMask();
  flash.draw(drawing);
  flash.endMask();
  flash.popMatrix();
  flash.enableMask();
  flash.draw(cover);
  flash.disableMask();
  flash.pushMatrix();
  flash.multMatrix(TTranslation(100, 0));
  flash.draw(drawing, &fader);
  flash.popMatrix();
  flash.endFrame(true, 0, true);
  flash.writeMovie(TFilePath(dir + "/mask.swf"));
  std::vector<unsigned char> bytes = flash.getMovie();
  TRaster32P want = Swf::Movie::parse(bytes.data(), bytes.size()).render(0);

  PlayerServer server(dir);
  ASSERT_GT(server.port(), 0) << "the player's server did not start (node)";
  // The player's canvas renderer clips by one path of all the mask's
  // layers, so a pixel ring where the outline overlaps the region drops out
  // of the mask there; its WebGL renderer fills the layers as the format
  // says, as our reader does.
  TRaster32P got = screenshot(server, dir, "mask.swf", lx, ly, "webgl");
  expectSamples(got, want,
                {{"inside the mask's region", -120, 0, 12}, {"inside the mask's stroke", -30, 0, 12},
                 {"outside the mask", -180, 100, 4}, {"outside the mask", 0, -120, 4},
                 {"onion skin region", 80, 0, 12}, {"onion skin stroke", 170, 0, 12},
                 {"background", 150, 120, 4}});
}
