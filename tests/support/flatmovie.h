#pragma once
// A movie of three frames of flat colours far apart, written with our level
// writer, for tests that load movie files.
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <vector>

#include "tlevelwriter.h"
#include "trasterimage.h"
#include "twriterinfo.h"

namespace kovtest {

inline const std::vector<TPixelRGBM32> kFlatFrameColours = {
    TPixelRGBM32(220, 40, 40), TPixelRGBM32(40, 190, 60), TPixelRGBM32(40, 60, 220)};

// A 160 x 120 movie at 12 frames a second; `codec` is the label of the
// type's "Codec" choice, or null for a type without one.
inline void writeFlatMovie(const TFilePath &path, const char *codec) {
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
  for (size_t k = 0; k < kFlatFrameColours.size(); ++k) {
    TRaster32P raster(160, 120);
    raster->fill(kFlatFrameColours[k]);
    writer->getFrameWriter(int(k) + 1)->save(TImageP(new TRasterImage(raster)));
  }
  writer->close();
}

}  // namespace kovtest
