// A Flash movie exported by the movie generator, played in the web player:
// the 24-frame scene with the camera moving, looping off, so the player
// stops on the last frame, which must show that row as the scene renders it.
#include <gtest/gtest.h>

#include "exportpopups.h"
#include "flashscene.h"
#include "levelset.h"
#include "moviegenerator.h"
#include "movieoptions.h"
#include "playertest.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "timagewriter.h"
#include "tofflinegl.h"
#include "testpaths.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tscenemodel.h"
#include "txsheet.h"

using namespace playertest;

namespace {

const int kRows = 24, kLx = 240, kLy = 180;

// The application's scene: the red region and green stroke in every row,
// the camera moving 40 units to the left over the rows.
TSceneModel &movingScene() {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TSceneModel &scene = app->getScene();
  scene.getProperties()->setFps(12);
  scene.getProperties()->setCameraSize({kLx, kLy});
  TLevelP level(new TLevel());
  for (int i = 1; i <= kRows; ++i) level->setFrame(TFrameId(i), TImageP(kovtest::flashDrawing().getPointer()));
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", level));
  TPegbar *camera = app->getXsheet()->getPegbar(TPegbarId::CameraId);
  PegbarKeyframe first, last;
  first.m_values[PegbarKeyframe::SX] = first.m_values[PegbarKeyframe::SY] = 1;
  last.m_values[PegbarKeyframe::SX] = last.m_values[PegbarKeyframe::SY] = 1;
  last.m_values[PegbarKeyframe::X] = -40;
  camera->setKeyframe(0, first);
  camera->setKeyframe(kRows - 1, last);
  scene.updateLayout();
  return scene;
}

TRaster32P renderRow(TSceneModel &scene, int row) {
  TOfflineGL gl(TDimension(kLx, kLy));
  scene.renderFrame(&gl, row);
  return TRaster32P(gl.getRaster()->clone());
}

}  // namespace

TEST(FlashPlayer, PlaysAnExportedMovieToItsLastRow) {
  ASSERT_TRUE(playerInstalled()) << "the web player is missing: run scripts/setup";
  TSceneModel &scene = movingScene();
  std::string dir = kovtest::makeTempDir("exportedmovie");
  {
    MovieGenerator generator(TFilePath(dir + "/scene.swf"), *scene.getProperties());
    // Playing at once, stopping on the last frame.
    FlashMovieOptions *options = getFlashMovieOptions(false);
    ASSERT_TRUE(options);
    options->flags = FlashMovieOptions::AutoPlay;
    ASSERT_TRUE(generator.askOptions(false));
    generator.setBackgroundColor(scene.getBackgroundColor());
    generator.addSoundtrack(&scene, 0, kRows - 1);
    ASSERT_TRUE(generator.generate(&scene, 0, kRows - 1));
    generator.close();
  }
  TRaster32P first = renderRow(scene, 0), want = renderRow(scene, kRows - 1);
  TImageWriter::save(TFilePath(dir + "/row24.png"), TRasterP(want));

  // Points whose colour changes as the camera moves: the last row differs
  // from the first there, so a player stopped early fails.
  std::vector<Probe> probes = {{"region", 40, 0, 12},         {"region", 0, 30, 12},
                               {"paper left of it", -50, 0, 12}, {"stroke", 112, 10, 14},
                               {"paper", -100, -70, 4},      {"paper", 100, 70, 4}};
  int moved = 0;
  for (const Probe &p : probes) {
    TPixelRGBM32 a = first->pixels(int(kLy / 2 + p.y))[int(kLx / 2 + p.x)],
                 b = want->pixels(int(kLy / 2 + p.y))[int(kLx / 2 + p.x)];
    moved += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
  }
  EXPECT_GE(moved, 3) << "the probes do not tell the last row from the first";

  PlayerServer server(dir);
  ASSERT_GT(server.port(), 0) << "the player's server did not start (node)";
  // Two seconds of movie: played for four, it must have stopped on its end.
  TRaster32P got = screenshot(server, dir, "scene.swf", kLx, kLy, "webgl", 4000);
  expectSamples(got, want, probes);
}
