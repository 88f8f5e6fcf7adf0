// A movie file (and a "nol" level, also one file of many frames) loaded as
// the scene's raster level, saved with the scene and read back.
#include <gtest/gtest.h>

#include <vector>

#include "flatmovie.h"
#include "testpaths.h"
#include "tlevel.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "txshlevel.h"

using kovtest::kFlatFrameColours;

// Every type in the table takes the same path, and the ASSERT checks return from the whole test,
// so a failure in one type also skips the types after it.
TEST(MovieLevel, SavedWithTheSceneAndReadBack) {
  struct Case {
    const char *type, *codec;
  };
  for (Case c : {Case{"avi", "MPEG-4"}, Case{"mov", "Animation (RLE)"}, Case{"3gp", nullptr},
                 Case{"nol", nullptr}}) {
    SCOPED_TRACE(c.type);
    std::string dir = kovtest::makeTempDir("movielevel");
    TFilePath movie(dir + "/movie." + c.type);
    kovtest::writeFlatMovie(movie, c.codec);
    TSceneModel scene;
    scene.loadBackgroundLevel(0, 1, movie);
    ASSERT_TRUE(scene.getBackgroundLevel());
    ASSERT_EQ(scene.getBackgroundLevel()->getLevel()->getFrameCount(), 3);
    scene.save(TFilePath(dir + "/s.kov"));
    TSceneModel loaded;
    ASSERT_NO_THROW(loaded.load(TFilePath(dir + "/s.kov")));
    // The level made from "movie" is found in the loaded scene under the four letters "movi", not
    // the file's whole base name.
    TXshLevel *level = loaded.getLevelByName(L"movi");
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->isRaster());
    EXPECT_EQ(level->getPath().getType(), c.type);
    ASSERT_EQ(level->getLevel()->getFrameCount(), 3);
    for (int k = 0; k < 3; ++k) {
      // Frame ids count from 1 while the colour table counts from 0, so k = 0 pairs frame 1 with
      // the first colour.
      TRasterImageP image(level->getLevel()->frame(TFrameId(k + 1)));
      ASSERT_TRUE(image) << k;
      TRaster32P raster = image->getRaster();
      TPixelRGBM32 centre = raster->pixels(raster->getLy() / 2)[raster->getLx() / 2];
      // Lossy codecs such as MPEG-4 don't return exact colours, so a channel may be off by up to
      // 12 either way.
      EXPECT_NEAR(centre.r, kFlatFrameColours[size_t(k)].r, 12) << k;
      EXPECT_NEAR(centre.g, kFlatFrameColours[size_t(k)].g, 12) << k;
      EXPECT_NEAR(centre.b, kFlatFrameColours[size_t(k)].b, 12) << k;
    }
  }
}
