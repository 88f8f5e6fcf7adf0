// Sound files: round trips through every writable type, damaged input and
// safe saving.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "texception.h"
#include "testpaths.h"
#include "tfilepath.h"
#include "tsoundtrack.h"
#include "tsoundtrackreader.h"
#include "tsoundtrackwriter.h"

namespace {

// A track with a ramp on each channel covering the format's range.
TSoundTrackP rampTrack(const TSoundTrackFormat &format, int count) {
  TSoundTrackP t = TSoundTrack::create(format, count);
  // The span of 32-bit samples is 4294967295, which overflows an int, so the sum is done in long
  // long.
  long long span = (long long)t->getMaxValue() - t->getMinValue();
  // The remainder runs over 0..count-1, and dividing by count - 1 maps its ends to the lowest and
  // highest sample value; count must therefore be at least 2. Steps of 7 make neighbouring samples
  // differ, and the shift of 3 for each channel makes swapped channels show up.
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < format.m_channelCount; ++c)
      t->setSample(i, c, int(t->getMinValue() + span * ((i * 7 + c * 3) % count) / (count - 1)));
  return t;
}

bool sameSamples(const TSoundTrackP &a, const TSoundTrackP &b) {
  // The shapes are compared first because getSample gives 0 outside a track, which could hide a
  // missing tail. Rate and sample size are not compared here; callers check the format themselves.
  if (a->getSampleCount() != b->getSampleCount() || a->getChannelCount() != b->getChannelCount())
    return false;
  for (int i = 0; i < a->getSampleCount(); ++i)
    for (int c = 0; c < a->getChannelCount(); ++c)
      if (a->getSample(i, c) != b->getSample(i, c)) return false;
  return true;
}

}  // namespace

TEST(TSoundTrackFiles, LosslessTypesRoundTripExactly) {
  TFilePath dir(kovtest::makeTempDir());
  // WAV keeps 8-bit samples unsigned, so both byte files read back as unsigned, even the one saved
  // from a signed track. The 8-bit AIFF file stays signed.
  struct Case { const char *name; TSoundTrackFormat format; bool readsUnsigned; };
  for (const Case &c : {Case{"program.wav", TSoundTrackFormat(11025, 16, 1), false},
                        Case{"stereo.wav", TSoundTrackFormat(44100, 16, 2), false},
                        Case{"byte.wav", TSoundTrackFormat(8000, 8, 1, false), true},
                        Case{"signedbyte.wav", TSoundTrackFormat(8000, 8, 1, true), true},
                        Case{"deep.wav", TSoundTrackFormat(22050, 24, 2), false},
                        Case{"full.wav", TSoundTrackFormat(48000, 32, 1), false},
                        Case{"a.aiff", TSoundTrackFormat(22050, 16, 2), false},
                        Case{"b.AIF", TSoundTrackFormat(11025, 8, 1), false},
                        Case{"c.au", TSoundTrackFormat(8000, 24, 1), false},
                        Case{"d.flac", TSoundTrackFormat(44100, 16, 2), false}}) {
    TSoundTrackP track = rampTrack(c.format, 3000);
    TFilePath path = dir + c.name;
    TSoundTrackWriter::save(path, track);
    TSoundTrackP back = TSoundTrackReader::load(path);
    TSoundTrackFormat expected = c.format;
    expected.m_signedSample = !c.readsUnsigned;
    EXPECT_EQ(back->getFormat(), expected) << c.name;
    // Holds for the signed byte track too: only the flag changes on the way, not the values
    // getSample returns.
    EXPECT_TRUE(sameSamples(track, back)) << c.name;
  }
}

TEST(TSoundTrackFiles, LossyAndWideTypesKeepLengthAndShape) {
  TFilePath dir(kovtest::makeTempDir());
  TSoundTrackP track = TSoundTrack::create(TSoundTrackFormat(44100, 16, 1), 44100);
  // One second of a 440 Hz sine with a peak of 10000.
  for (int i = 0; i < 44100; ++i)
    track->setSample(i, 0, int(10000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
  TSoundTrackWriter::save(dir + "tone.ogg", track);
  TSoundTrackP back = TSoundTrackReader::load(dir + "tone.ogg");
  EXPECT_EQ(back->getFormat(), TSoundTrackFormat(44100, 16, 1));
  EXPECT_EQ(back->getSampleCount(), 44100);
  // Vorbis does not keep exact samples, so only the peak is compared, and loosely. Format and
  // length must still match exactly.
  EXPECT_NEAR(back->getMaxPressure(0), 10000, 1500);

  // flac holds 24 bits at most: 32-bit samples lose their low byte.
  TSoundTrackP wide = TSoundTrack::create(TSoundTrackFormat(8000, 32, 1), 2);
  wide->setSample(0, 0, 0x12345678);
  wide->setSample(1, 0, -0x40000000);
  TSoundTrackWriter::save(dir + "wide.flac", wide);
  back = TSoundTrackReader::load(dir + "wide.flac");
  EXPECT_EQ(back->getBitPerSample(), 24);
  EXPECT_EQ(back->getSample(0, 0), 0x123456);
  EXPECT_EQ(back->getSample(1, 0), -0x400000);
}

TEST(TSoundTrackFiles, FloatingPointFilesReadAs16Bits) {
  std::string path = kovtest::makeTempDir() + "/float.wav";
  SF_INFO info = {};
  info.samplerate = 11025;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // Written with libsndfile directly, so that the file really holds floating point samples.
  SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  float samples[3] = {0.5f, -0.25f, 0.0f};
  sf_writef_float(file, samples, 3);
  sf_close(file);
  TSoundTrackP back = TSoundTrackReader::load(TFilePath(path));
  EXPECT_EQ(back->getFormat(), TSoundTrackFormat(11025, 16, 1));
  // Full scale 1.0 stands for 32768: 0.5 becomes 16384 and -0.25 becomes -8192.
  EXPECT_EQ(back->getSample(0, 0), 16384);
  EXPECT_EQ(back->getSample(1, 0), -8192);
  EXPECT_EQ(back->getSample(2, 0), 0);
}

TEST(TSoundTrackFiles, BadInputIsATExceptionNotACrash) {
  std::string dir = kovtest::makeTempDir();
  EXPECT_THROW(TSoundTrackReader::load(TFilePath(dir + "/missing.wav")), TException);
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the load.
  std::ofstream(dir + "/junk.wav") << "RIFF....WAVEjunk that is not sound";
  EXPECT_THROW(TSoundTrackReader::load(TFilePath(dir + "/junk.wav")), TException);
  std::ofstream(dir + "/empty.wav");
  EXPECT_THROW(TSoundTrackReader::load(TFilePath(dir + "/empty.wav")), TException);

  // A file cut short gives the samples it holds.
  TFilePath whole(dir + "/whole.wav");
  TSoundTrackWriter::save(whole, rampTrack(TSoundTrackFormat(11025, 16, 1), 1000));
  // A 44-byte header, 600 samples of 2 bytes and one stray byte. The header still promises 1000
  // samples; the reader must go by the data present and drop the half sample.
  std::filesystem::resize_file(whole.getString(), 44 + 2 * 600 + 1);
  TSoundTrackP cut = TSoundTrackReader::load(whole);
  EXPECT_EQ(cut->getSampleCount(), 600);
}

TEST(TSoundTrackFiles, SavingFailsCleanly) {
  std::string dir = kovtest::makeTempDir();
  TSoundTrackP track = TSoundTrack::create(TSoundTrackFormat(11025, 16, 1), 10);
  EXPECT_THROW(TSoundTrackWriter::save(TFilePath(dir + "/x.mp9"), track), TException);
  EXPECT_THROW(TSoundTrackWriter::save(TFilePath(dir + "/x.wav"), TSoundTrackP()), TException);
  EXPECT_THROW(TSoundTrackWriter::save(TFilePath(dir + "/no/such/folder/x.wav"), track),
               TException);
  // A target that cannot be replaced: the old one stays, no temporary is left.
  std::filesystem::create_directories(dir + "/taken.wav/inside");
  EXPECT_THROW(TSoundTrackWriter::save(TFilePath(dir + "/taken.wav"), track), TException);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/taken.wav/inside"));
  int entries = 0;
  // Adds one for each entry. Only taken.wav may be there, so this also shows that the three failed
  // saves above left nothing behind.
  for (auto &e : std::filesystem::directory_iterator(dir)) entries += !e.path().empty();
  EXPECT_EQ(entries, 1);

  // A saved file has the permissions of any new file, not a private
  // temporary's.
  TFilePath fresh(dir + "/fresh.wav");
  TSoundTrackWriter::save(fresh, track);
  std::ofstream(dir + "/plain.txt") << "x";
  // plain.txt is made the ordinary way under the same umask, which gives the expected permissions
  // without assuming a particular mask.
  EXPECT_EQ(std::filesystem::status(fresh.getString()).permissions(),
            std::filesystem::status(dir + "/plain.txt").permissions());

  // Saving over an existing file replaces it.
  TFilePath path(dir + "/over.wav");
  TSoundTrackWriter::save(path, TSoundTrack::create(TSoundTrackFormat(11025, 16, 1), 500));
  TSoundTrackWriter::save(path, track);
  // The new sound is shorter than the old one, so a count of 10 shows that nothing of the 500
  // samples remains.
  EXPECT_EQ(TSoundTrackReader::load(path)->getSampleCount(), 10);
}
