// The seeds of the image and sound file fuzz targets are files the writers
// make: KOV_MAKE_FUZZ_SEEDS=1 writes them into the corpus; every run checks
// that each seed still loads, so the fuzzers start from valid files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "testpaths.h"
#include "texception.h"
#include "timagereader.h"
#include "timagewriter.h"
#include "tiio.h"
#include "tproperty.h"
#include "trasterimage.h"
#include "tsoundtrack.h"
#include "tsoundtrackreader.h"
#include "tsoundtrackwriter.h"

namespace fs = std::filesystem;

namespace {

// The target's input: the type's index, then the file.
void writeSeed(const std::string &target, const std::string &name, char type, const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  // The leading byte is the raw index, not a digit: the test below takes it modulo the number of
  // types to choose the reader, then drops it before loading.
  std::string bytes(1, type);
  bytes.append(std::istreambuf_iterator<char>(in), {});
  std::ofstream(kovtest::fuzzCorpusDir() + "/" + target + "/" + name, std::ios::binary) << bytes;
}

void makeSeeds() {
  std::string dir = kovtest::makeTempDir();
  TRaster32P ras(23, 9);
  // The factors keep channels within a byte: x reaches 22, giving 242, and y reaches 8, giving
  // 224. Columns 0 to 2 get alpha 0, so the image holds both transparent and opaque pixels.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 23; ++x) ras->pixels(y)[x] = TPixelRGBM32(x * 11, y * 28, 90, x < 3 ? 0 : 255);
  TImageP image(new TRasterImage(ras));
  // Each index must equal the type's position in imageTypes of the test below (png 0, jpg 1, tif
  // 2), or the seed is read back with the wrong extension. A null option keeps the writer's
  // default properties.
  struct Image {
    const char *name, *type;
    char index;
    const char *option;
    std::wstring value;
  } images[] = {{"rgba.png", "png", 0, nullptr, L""},       {"rgb.png", "png", 0, "Alpha Channel", L"0"},
                {"q90.jpg", "jpg", 1, nullptr, L""},        {"lzw.tif", "tif", 2, nullptr, L""},
                {"none24.tif", "tif", 2, "Compression", L"None"}};
  for (const Image &seed : images) {
    TImageWriterP writer(new TImageWriter(TFilePath(dir + "/" + seed.name)));
    std::unique_ptr<TPropertyGroup> props(Tiio::makeWriterProperties(seed.type));
    if (seed.option && props) {
      TProperty *p = props->getProperty(seed.option);
      // The value is text for both kinds of property: a flag is on only for "1", so "0" turns
      // "Alpha Channel" off, while a choice takes the text itself.
      if (auto *flag = dynamic_cast<TBoolProperty *>(p)) flag->setValue(seed.value == L"1");
      if (auto *choice = dynamic_cast<TEnumProperty *>(p)) choice->setValue(seed.value);
    }
    writer->setProperties(props.get());
    writer->save(image);
    writeSeed("imagefile", seed.name, seed.index, dir + "/" + seed.name);
  }
  struct Sound {
    const char *name;
    char index;
    int bits, channels;
  } sounds[] = {{"mono16.wav", 0, 16, 1}, {"stereo8.wav", 0, 8, 2}, {"stereo16.aiff", 1, 16, 2}};
  for (const Sound &seed : sounds) {
    TSoundTrackP track = TSoundTrack::create(TSoundTrackFormat(22050, seed.bits, seed.channels), 64);
    // Samples run from -50 to 49, which fits 8 bits as well as 16. For i = 3 and c = 1, 122 % 100
    // - 50 gives -28, so the channels differ.
    for (int i = 0; i < 64; ++i)
      for (int c = 0; c < seed.channels; ++c) track->setSample(i, c, (i * 37 + c * 11) % 100 - 50);
    TSoundTrackWriter::save(TFilePath(dir + "/" + seed.name), track);
    writeSeed("soundfile", seed.name, seed.index, dir + "/" + seed.name);
  }
}

}  // namespace

TEST(FuzzSeeds, EverySeedLoadsAsTheProgramReadsIt) {
  if (std::getenv("KOV_MAKE_FUZZ_SEEDS")) makeSeeds();
  static const char *const imageTypes[] = {"png", "jpg", "tif"};
  static const char *const soundTypes[] = {"wav", "aiff"};
  std::string dir = kovtest::makeTempDir();
  int count = 0;
  for (const char *target : {"imagefile", "soundfile"}) {
    for (auto &entry : fs::directory_iterator(kovtest::fuzzCorpusDir() + "/" + target)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      ASSERT_FALSE(bytes.empty());
      bool image = std::string(target) == "imagefile";
      // The cast keeps bytes above 127 from giving a negative index, and the modulo lets any byte
      // name a type: 4 % 3 is 1, a jpg.
      std::string file = dir + "/seed." +
                         (image ? imageTypes[(unsigned char)bytes[0] % 3] : soundTypes[(unsigned char)bytes[0] % 2]);
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the reader opens it.
      std::ofstream(file, std::ios::binary) << bytes.substr(1);
      if (image)
        EXPECT_NO_THROW(EXPECT_TRUE(TImageReader::load(TFilePath(file)))) << entry.path();
      else
        EXPECT_NO_THROW(EXPECT_TRUE(TSoundTrackReader::load(TFilePath(file)))) << entry.path();
      ++count;
    }
  }
  // makeSeeds writes five images and three sounds. Without this count, empty corpus folders would
  // pass with nothing loaded.
  EXPECT_GE(count, 8);
}
