// A movie file (and a "nol" level, also one file of many frames) loaded as
// the scene's raster level, saved with the scene and read back.
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <vector>

#include "testpaths.h"
#include "tlevel.h"
#include "tlevelwriter.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "twriterinfo.h"
#include "txshlevel.h"

namespace {

const std::vector<TPixelRGBM32> kColours = {TPixelRGBM32(220, 40, 40), TPixelRGBM32(40, 190, 60),
                                            TPixelRGBM32(40, 60, 220)};

// codec: the label of the "Codec" choice, or null for a format without one.
void writeMovie(const TFilePath &path, const char *codec) {
  TWriterInfo *info = TWriterInfo::getWriterInfo(path.getType());
  if (codec) {
    ASSERT_NE(info, nullptr);
    auto choices = boost::any_cast<TWriterInfo::Choices>(info->getProperty("Codec"));
    for (auto &c : choices)
      if (c.first == codec) info->setPropertyValue("Codec", boost::any(c.second));
  }
  TLevelWriterP writer(path, info);
  ASSERT_TRUE(writer);
  writer->setFrameRate(12);
  for (size_t k = 0; k < kColours.size(); ++k) {
    TRaster32P raster(160, 120);
    raster->fill(kColours[k]);
    writer->getFrameWriter(int(k) + 1)->save(TImageP(new TRasterImage(raster)));
  }
  writer->close();
}

}  // namespace

TEST(MovieLevel, SavedWithTheSceneAndReadBack) {
  struct Case {
    const char *type, *codec;
  };
  for (Case c : {Case{"avi", "MPEG-4"}, Case{"mov", "Animation (RLE)"}, Case{"3gp", nullptr},
                 Case{"nol", nullptr}}) {
    SCOPED_TRACE(c.type);
    std::string dir = kovtest::makeTempDir("movielevel");
    TFilePath movie(dir + "/movie." + c.type);
    writeMovie(movie, c.codec);
    TSceneModel scene;
    scene.loadBackgroundLevel(0, 1, movie);
    ASSERT_TRUE(scene.getBackgroundLevel());
    ASSERT_EQ(scene.getBackgroundLevel()->getLevel()->getFrameCount(), 3);
    scene.save(TFilePath(dir + "/s.kov"));
    TSceneModel loaded;
    ASSERT_NO_THROW(loaded.load(TFilePath(dir + "/s.kov")));
    TXshLevel *level = loaded.getLevelByName(L"movi");
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->isRaster());
    EXPECT_EQ(level->getPath().getType(), c.type);
    ASSERT_EQ(level->getLevel()->getFrameCount(), 3);
    for (int k = 0; k < 3; ++k) {
      TRasterImageP image(level->getLevel()->frame(TFrameId(k + 1)));
      ASSERT_TRUE(image) << k;
      TRaster32P raster = image->getRaster();
      TPixelRGBM32 centre = raster->pixels(raster->getLy() / 2)[raster->getLx() / 2];
      EXPECT_NEAR(centre.r, kColours[size_t(k)].r, 12) << k;
      EXPECT_NEAR(centre.g, kColours[size_t(k)].g, 12) << k;
      EXPECT_NEAR(centre.b, kColours[size_t(k)].b, 12) << k;
    }
  }
}
