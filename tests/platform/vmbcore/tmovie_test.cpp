// Movie files (avi, mov, 3gp) written through the level writers, checked
// with ffprobe and ffmpeg, and read back by the level readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testpaths.h"
#include "tffmpegmovie.h"
#include "tlevel.h"
#include "timageexception.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "trasterimage.h"
#include "tsoundtrack.h"
#include "tvectorimage.h"
#include "twriterinfo.h"

namespace {

// Frame k: smooth colours moving with k; with `alpha`, the left third
// half transparent and a corner fully transparent (premultiplied).
TRaster32P frame(int k, int lx, int ly, bool alpha) {
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) {
      int r = x * 200 / lx + 3 * k, g = y * 255 / ly, b = 100 + 2 * k + x / 4, m = 255;
      if (alpha && x < lx / 3) m = 128;
      if (alpha && x < 8 && y < 8) m = 0;
      auto mul = [&](int c) { return (c * m + 127) / 255; };
      ras->pixels(y)[x] = TPixelRGBM32(mul(r), mul(g), mul(b), m);
    }
  return ras;
}

double psnr(const TRaster32P &a, const TRaster32P &b, bool withAlpha) {
  double sum = 0;
  long long n = 0;
  for (int y = 0; y < a->getLy(); ++y)
    for (int x = 0; x < a->getLx(); ++x) {
      TPixelRGBM32 p = a->pixels(y)[x], q = b->pixels(y)[x];
      int d[4] = {p.r - q.r, p.g - q.g, p.b - q.b, withAlpha ? p.m - q.m : 0};
      for (int v : d) sum += v * v;
      n += 4;
    }
  if (sum == 0) return 1000;
  return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

// The picture over black: what formats without alpha keep.
TRaster32P overBlack(const TRaster32P &ras) {
  TRaster32P out(ras->getLx(), ras->getLy());
  for (int y = 0; y < ras->getLy(); ++y)
    for (int x = 0; x < ras->getLx(); ++x) {
      TPixelRGBM32 p = ras->pixels(y)[x];
      p.m = 255;
      out->pixels(y)[x] = p;
    }
  return out;
}

std::string run(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The value of "key" in the ffprobe JSON block of the stream of a type.
std::string probe(const std::string &json, const std::string &type, const std::string &key) {
  size_t at = json.find("\"codec_type\": \"" + type + "\"");
  if (at == std::string::npos) return "";
  size_t start = json.rfind('{', at), end = json.find("\n        }", at);
  std::string block = json.substr(start, end - start);
  std::smatch m;
  if (std::regex_search(block, m, std::regex("\"" + key + "\": \"?([^\",\n]*)\"?"))) return m[1];
  return "";
}

TSoundTrackP tone(int rate, int samples) {
  TSoundTrackP t = TSoundTrack::create(TSoundTrackFormat(rate, 16, 1), samples);
  for (int i = 0; i < samples; ++i) t->setSample(i, 0, int(8000 * std::sin(i * 0.05)) + (i % 7) * 10);
  return t;
}

struct Case {
  const char *type;
  const char *codec;  // the choice's label; null for 3gp
  int lx, ly;
  const char *expectCodec;
  bool exact, alpha;
  const char *audioCodec;
};

void setCodec(const std::string &type, const char *label) {
  TWriterInfo *info = TWriterInfo::getWriterInfo(type);
  if (!info || !label) return;
  auto choices = boost::any_cast<TWriterInfo::Choices>(info->getProperty("Codec"));
  for (auto &c : choices)
    if (c.first == label) info->setPropertyValue("Codec", boost::any(c.second));
}

void writeMovie(const TFilePath &path, int lx, int ly, bool alpha, int frames, const TSoundTrackP &sound) {
  TLevelWriterP writer(path, TWriterInfo::getWriterInfo(path.getType()));
  ASSERT_TRUE(writer);
  writer->setFrameRate(12);
  if (sound) writer->saveSoundTrack(sound.getPointer());
  for (int k = 0; k < frames; ++k)
    writer->getFrameWriter(k + 1)->save(TImageP(new TRasterImage(frame(k, lx, ly, alpha))));
  writer->close();
}

// In a child process: a file size limit makes the disk full, among the
// frames, or once they are written, where the close writes the sound that
// runs on past them. 0 when each write failed with an exception and left
// only the folder's first file.
int writeOnFullDisk(const std::string &dir) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{20000, 20000};
  setrlimit(RLIMIT_FSIZE, &limit);
  setCodec("avi", "Uncompressed");
  int thrown = 0;
  for (TSoundTrackP sound : {TSoundTrackP(), tone(8000, 8000 * 30)}) {
    try {
      writeMovie(TFilePath(dir + "/full.avi"), 64, 64, false, sound ? 1 : 5, sound);
    } catch (const TImageException &) {
      ++thrown;
    }
    limit = {100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  return thrown == 2 && std::distance(std::filesystem::directory_iterator(dir), {}) == 1 ? 0 : 1;
}

}  // namespace

TEST(TMovieWriter, EveryCodecRoundTrips) {
  const Case cases[] = {
      {"avi", "MPEG-4", 160, 120, "mpeg4", false, false, "pcm_s16le"},
      {"avi", "Motion JPEG", 160, 120, "mjpeg", false, false, "pcm_s16le"},
      {"avi", "PNG", 160, 120, "png", true, true, "pcm_s16le"},
      {"avi", "Uncompressed", 161, 121, "rawvideo", true, false, "pcm_s16le"},
      {"avi", "MPEG-4", 161, 119, "mpeg4", false, false, "pcm_s16le"},  // odd sides
      {"mov", "Animation (RLE)", 160, 120, "qtrle", true, true, "pcm_s16be"},
      {"mov", "PNG", 160, 120, "png", true, true, "pcm_s16be"},
      {"mov", "Motion JPEG", 160, 120, "mjpeg", false, false, "pcm_s16be"},
      {"mov", "MPEG-4", 160, 120, "mpeg4", false, false, "pcm_s16be"},
      {"3gp", nullptr, 176, 144, "h263", false, false, "aac"},
      {"3gp", nullptr, 160, 120, "mpeg4", false, false, "aac"},
  };
  std::string dir = kovtest::makeTempDir("movies");
  const int frames = 10;
  TSoundTrackP sound = tone(11025, 11025);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + (c.codec ? c.codec : "") + " " + std::to_string(c.lx));
    setCodec(c.type, c.codec);
    TFilePath path(dir + "/m" + std::to_string(c.lx) + c.expectCodec + "." + c.type);
    writeMovie(path, c.lx, c.ly, c.alpha, frames, sound);
    ASSERT_TRUE(std::filesystem::exists(path.getString()));

    std::string json = run("ffprobe -v error -count_frames -show_streams -show_format -of json '" +
                           path.getString() + "'");
    EXPECT_EQ(probe(json, "video", "codec_name"), c.expectCodec);
    EXPECT_EQ(probe(json, "video", "width"), std::to_string(c.lx + (c.exact ? 0 : c.lx % 2)));
    EXPECT_EQ(probe(json, "video", "height"), std::to_string(c.ly + (c.exact ? 0 : c.ly % 2)));
    EXPECT_EQ(probe(json, "video", "r_frame_rate"), "12/1");
    EXPECT_EQ(probe(json, "video", "nb_read_frames"), std::to_string(frames));
    EXPECT_EQ(probe(json, "audio", "codec_name"), c.audioCodec);
    EXPECT_EQ(probe(json, "audio", "channels"), "1");
    EXPECT_EQ(probe(json, "audio", "sample_rate"), "11025");
    std::smatch duration;
    ASSERT_TRUE(std::regex_search(json, duration, std::regex("\"format\": \\{[^}]*\"duration\": \"([0-9.]+)\"")));
    double seconds = std::atof(duration[1].str().c_str());
    EXPECT_TRUE(seconds > 0.8 && seconds < 1.1) << seconds;  // the frames or the longer sound

    TLevelReaderP reader(path);
    ASSERT_TRUE(reader);
    TLevelP level = reader->loadInfo();
    EXPECT_EQ(level->getFrameCount(), frames) << "our reader agrees with ffprobe";
    for (int k : {0, 7, 3, 4, 9}) {
      TRasterImageP image = reader->getFrameReader(TFrameId(k + 1))->load();
      ASSERT_TRUE(image);
      TRaster32P got = image->getRaster();
      TRaster32P want = frame(k, c.lx, c.ly, c.alpha);
      if (!c.alpha) want = overBlack(want);
      ASSERT_GE(got->getLx(), c.lx);
      ASSERT_GE(got->getLy(), c.ly);
      TRaster32P top = TRaster32P(got->getLx() == c.lx && got->getLy() == c.ly ? got : TRaster32P());
      if (!top) {
        // Padded pictures: compare the top-left lx x ly.
        top = TRaster32P(c.lx, c.ly);
        for (int y = 0; y < c.ly; ++y)
          for (int x = 0; x < c.lx; ++x)
            top->pixels(c.ly - 1 - y)[x] = got->pixels(got->getLy() - 1 - y)[x];
      }
      double p = psnr(top, want, c.alpha);
      if (c.exact) {
        EXPECT_EQ(p, 1000) << "frame " << k;
      } else {
        EXPECT_GE(p, 35) << "frame " << k;
      }
    }

    if (std::string(c.audioCodec).rfind("pcm", 0) == 0) {
      std::string pcm = run("ffmpeg -v error -i '" + path.getString() + "' -map 0:a -f s16le -");
      ASSERT_EQ(pcm.size(), 11025u * 2);
      for (int i = 0; i < 11025; i += 101) {
        int16_t v = int16_t((unsigned char)pcm[2 * i] | ((unsigned char)pcm[2 * i + 1] << 8));
        EXPECT_EQ(v, sound->getSample(i, 0)) << i;
      }
    }
  }
  setCodec("avi", "MPEG-4");
  setCodec("mov", "Animation (RLE)");
}

TEST(TMovieWriter, OffersOnlyPresentEncoders) {
  for (const char *type : {"avi", "mov"}) {
    TWriterInfo *info = TWriterInfo::getWriterInfo(type);
    ASSERT_TRUE(info);
    auto choices = boost::any_cast<TWriterInfo::Choices>(info->getProperty("Codec"));
    std::string encoders = run("ffmpeg -hide_banner -encoders 2>/dev/null");
    for (auto &c : choices) EXPECT_FALSE(c.first.empty());
    EXPECT_EQ(choices.size(), 4u) << encoders.size();
  }
  EXPECT_TRUE(TWriterInfo::getWriterInfo("mov")->getProperty("Quality").type() ==
              typeid(TWriterInfo::Choices));
  EXPECT_EQ(TWriterInfo::getWriterInfo("3gp"), nullptr);
}

TEST(TMovieWriter, UnwritableTargetsLeaveNothing) {
  std::string dir = kovtest::makeTempDir("moviebad");
  std::ofstream(dir + "/plain") << "x";
  TFilePath path(dir + "/plain/a.avi");
  try {
    writeMovie(path, 32, 24, false, 2, TSoundTrackP());
    FAIL() << "no exception";
  } catch (const TImageException &e) {
    EXPECT_NE(e.getMessage().find(L"a.avi"), std::wstring::npos);
  }
  // A full disk: the file size limit stops the writes. The child starts
  // afresh: a forked copy of this process would lack the threads that
  // earlier tests started, and could wait on them for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(writeOnFullDisk(dir)), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(dir + "/full.avi"));
}

TEST(TMovieWriter, SavingALevelWritesOneMovieOfItsFrames) {
  std::string dir = kovtest::makeTempDir("movielevel");
  setCodec("avi", "Uncompressed");
  for (int frames : {1, 3}) {
    SCOPED_TRACE(frames);
    TLevelP level(new TLevel());
    for (int k = 0; k < frames; ++k)
      level->setFrame(TFrameId(k + 1), TImageP(new TRasterImage(frame(k, 32, 24, false))));
    TFilePath path(dir + "/level" + std::to_string(frames) + ".avi");
    TLevelWriterP(path)->save(level);
    ASSERT_TRUE(std::filesystem::exists(path.getString()));
    TLevelReaderP reader(path);
    TLevelP read = reader->loadInfo();
    ASSERT_EQ(read->getFrameCount(), frames);
    for (int k = 0; k < frames; ++k) {
      TRasterImageP image = reader->getFrameReader(TFrameId(k + 1))->load();
      ASSERT_TRUE(image);
      EXPECT_GT(psnr(image->getRaster(), frame(k, 32, 24, false), false), 100) << k;
    }
  }
  // A frame that is not a picture: nothing under the target name.
  TLevelP mixed(new TLevel());
  mixed->setFrame(TFrameId(1), TImageP(new TRasterImage(frame(0, 32, 24, false))));
  mixed->setFrame(TFrameId(2), TImageP(new TVectorImage()));
  TFilePath path(dir + "/mixed.avi");
  EXPECT_THROW(TLevelWriterP(path)->save(mixed), TImageException);
  EXPECT_FALSE(std::filesystem::exists(path.getString()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "no temporaries";
  setCodec("avi", "MPEG-4");
}

// A FIFO in place of a movie is refused, not waited on; junk is refused
// after reading a small part of it.
TEST(TMovieReader, SpecialAndJunkFilesAreRefusedWithBoundedWork) {
  std::string dir = kovtest::makeTempDir("moviespecial");
  const std::string fifo = dir + "/pipe.avi";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto refused = std::async(std::launch::async, [&] {
    try {
      TLevelReaderP(TFilePath(fifo))->loadInfo();
    } catch (const TImageException &) {
      return true;
    }
    return false;
  });
  if (refused.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let the reader go: a writer that closes at once.
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    ADD_FAILURE() << "the reader waits on the FIFO";
  }
  EXPECT_TRUE(refused.get());

  const std::string junk = dir + "/junk.avi";
  {
    std::ofstream out(junk, std::ios::binary);
    std::string block(1 << 20, '\0');
    uint32_t x = 12345;
    for (int k = 0; k < 64; ++k) {
      for (char &c : block) x = x * 1664525u + 1013904223u, c = char(x >> 24);
      out << block;
    }
  }
  long long before = kovtest::bytesReadSoFar();
  EXPECT_THROW(TLevelReaderP(TFilePath(junk))->loadInfo(), TImageException);
  EXPECT_LT(kovtest::bytesReadSoFar() - before, 20ll << 20) << "the junk was read far";
}

// A movie's headers followed by a gigabyte of junk (random, then a sparse
// run of zeros) are refused after reading a small part, whatever the clock
// allows, and the reading stops with them.
TEST(TMovieReader, HeadersFollowedByAGigabyteOfJunkAreRefusedAfterReadingLittle) {
  std::string dir = kovtest::makeTempDir("moviejunk");
  setCodec("avi", "MPEG-4");
  for (const char *type : {"avi", "mov"}) {
    TFilePath good(dir + "/good." + type);
    writeMovie(good, 64, 48, false, 12, TSoundTrackP());
    std::string bytes;
    {
      std::ifstream in(good.getString(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The movie's first bytes, then MiBs of noise.
    for (auto [keep, noiseMiB] : {std::pair{size_t(512), 1}, std::pair{size_t(4096), 1}, std::pair{size_t(512), 64}}) {
      std::string what = std::string(type) + " after " + std::to_string(keep) + " bytes, " +
                         std::to_string(noiseMiB) + " MiB of noise";
      const std::string junk = dir + "/junk." + type;
      {
        std::ofstream out(junk, std::ios::binary | std::ios::trunc);
        out << bytes.substr(0, std::min(keep, bytes.size()));
        std::string block(1 << 20, '\0');
        uint32_t x = 777;
        for (int k = 0; k < noiseMiB; ++k) {
          for (char &c : block) x = x * 1664525u + 1013904223u, c = char(x >> 24);
          out << block;
        }
      }
      std::filesystem::resize_file(junk, 1ull << 30);
      long long before = kovtest::bytesReadSoFar();
      auto refused = std::async(std::launch::async, [&] {
        try {
          TLevelReaderP reader{TFilePath(junk)};
          TLevelP level = reader->loadInfo();
          reader->getFrameReader(TFrameId(1))->load();
        } catch (const TImageException &) {
          return true;
        }
        return false;
      });
      ASSERT_EQ(refused.wait_for(std::chrono::seconds(60)), std::future_status::ready) << what << ": no answer";
      EXPECT_TRUE(refused.get()) << what;
      // The headers' 32 MiB and 16 MiB that bring no picture.
      EXPECT_LT(kovtest::bytesReadSoFar() - before, 49ll << 20) << what << ": the junk was read far";
    }
  }
  setCodec("avi", "MPEG-4");
}

// Packets of the movie's video stream that hold no picture: the reading
// stops after as many bytes as any other junk, however many such packets
// the clock lets through.
TEST(TMovieReader, PacketsOfJunkAreReadNoFurtherThanOtherJunk) {
  std::string dir = kovtest::makeTempDir("moviepackets");
  setCodec("avi", "MPEG-4");
  TFilePath good(dir + "/good.avi");
  writeMovie(good, 64, 48, false, 12, TSoundTrackP());
  std::string bytes;
  {
    std::ifstream in(good.getString(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t movi = bytes.find("movi");
  ASSERT_NE(movi, std::string::npos);
  auto putSize = [](std::string &b, size_t at, uint32_t size) {
    for (int k = 0; k < 4; ++k) b[at + k] = char(size >> (8 * k));
  };
  // The headers up to the packets' list, which now runs for 200 MiB of
  // 1 MiB video packets of zeros.
  std::string junk = bytes.substr(0, movi + 4);
  const uint32_t total = 200u << 20;
  putSize(junk, 4, total + uint32_t(movi));
  putSize(junk, movi - 4, total + 4);
  const std::string path = dir + "/packets.avi";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << junk;
    std::string chunk(8 + (1 << 20), '\0');
    chunk.replace(0, 4, "00dc");
    putSize(chunk, 4, 1u << 20);
    for (uint32_t written = 0; written < total; written += uint32_t(chunk.size())) out << chunk;
  }
  long long before = kovtest::bytesReadSoFar();
  auto refused = std::async(std::launch::async, [&] {
    try {
      TLevelReaderP(TFilePath(path))->loadInfo();
    } catch (const TImageException &) {
      return true;
    }
    return false;
  });
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "no answer";
  EXPECT_TRUE(refused.get());
  EXPECT_LT(kovtest::bytesReadSoFar() - before, 49ll << 20) << "the junk was read far";
}

namespace {

std::string bytesOf(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An MPEG-4 movie of 64 x 48 and `frames` frames.
std::string mpeg4Movie(const std::string &dir, int frames) {
  setCodec("avi", "MPEG-4");
  TFilePath path(dir + "/good.avi");
  writeMovie(path, 64, 48, false, frames, TSoundTrackP());
  return bytesOf(path);
}

// An uncompressed movie whose header claims a picture of 60,000 x 60,000.
std::string hugePictureMovie(const std::string &dir) {
  setCodec("avi", "Uncompressed");
  TFilePath raw(dir + "/raw.avi");
  writeMovie(raw, 64, 48, false, 2, TSoundTrackP());
  setCodec("avi", "MPEG-4");
  std::string wide = bytesOf(raw);
  size_t at = wide.find("strf");
  if (at == std::string::npos) return std::string();
  for (int i = 0; i < 4; ++i) wide[at + 12 + i] = wide[at + 16 + i] = char((60000 >> (8 * i)) & 0xff);
  return wide;
}

}  // namespace

// A movie's headers followed by noise on a file served slowly (a network
// share at 160 KB/s): it is refused within seconds, as it would take
// minutes to read to its end; a good movie served so opens.
TEST(TMovieReader, HeadersFollowedByNoiseOnASlowShareAreRefusedWithinSeconds) {
  std::string dir = kovtest::makeTempDir("movieslow");
  const std::string good = mpeg4Movie(dir, 12);
  const size_t movi = good.find("movi");
  ASSERT_NE(movi, std::string::npos);
  const std::string junk = dir + "/junk.avi";
  {
    std::ofstream out(junk, std::ios::binary);
    out << good.substr(0, movi + 4);
    std::string block(1 << 20, '\0');
    uint32_t x = 4242;
    for (int k = 0; k < 8; ++k) {
      for (char &c : block) x = x * 1664525u + 1013904223u, c = char(x >> 24);
      out << block;
    }
  }
  struct SlowShare {
    SlowShare() { TFfmpegMovie::setReadRate(160'000); }
    ~SlowShare() { TFfmpegMovie::setReadRate(0); }
  } slow;
  for (const std::string &path : {junk, dir + "/good.avi"}) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    auto frames = std::async(std::launch::async, [&] {
      try {
        TLevelReaderP reader{TFilePath(path)};
        int count = reader->loadInfo()->getFrameCount();
        return reader->getFrameReader(TFrameId(1))->load() ? count : -2;
      } catch (const TImageException &) {
        return -1;
      }
    });
    // The 8 MiB take 52 s to read: the reading runs out at full speed
    // once the test has waited long enough.
    const bool answered = frames.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!answered) TFfmpegMovie::setReadRate(0);
    const int count = frames.get();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    TFfmpegMovie::setReadRate(160'000);
    EXPECT_TRUE(answered) << "no answer within 20 s";
    EXPECT_EQ(count, path == junk ? -1 : 12);
    EXPECT_LT(seconds, 10);
  }
}

// A movie opened by a thread that gets next to none of its processor
// (threads of this process keep that processor busy) reads as it does
// alone: seconds go by on the clock while the opening does little work.
TEST(TMovieReader, AMovieOpensOnABusyProcessor) {
  std::string dir = kovtest::makeTempDir("moviebusy");
  setCodec("avi", "PNG");
  TFilePath path(dir + "/busy.avi");
  writeMovie(path, 800, 600, false, 2, TSoundTrackP());
  setCodec("avi", "MPEG-4");
  // The processor time of an opening alone (the second, warm).
  auto openingTime = [&] {
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    TLevelReaderP(path)->loadInfo();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    return double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
  };
  openingTime();
  const double needed = openingTime();
  TLevelReaderP reader(path);
  ASSERT_TRUE(reader);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  std::atomic<bool> done{false};
  // The reading thread, of the idle policy, weighs 3 with the scheduler;
  // the spinners so much more that in the 1.5 s a wall clock would give the
  // probe the reading gets a sixth of the time it needs. A spinner weighs
  // 1024 at niceness 0, 1.25 times less each step up: it takes this
  // thread's niceness, under `nice` too.
  errno = 0;
  const int niceness = getpriority(PRIO_PROCESS, 0);
  const double spinnerWeight = 1024 / std::pow(1.25, errno ? 0 : niceness);
  const double weight = 3 * (6 * 1.5 / std::max(needed, 1e-4) - 1);
  const int spinners = std::clamp(int(std::ceil(weight / spinnerWeight)), 1, 256);
  std::vector<std::thread> busy;
  for (int k = 0; k < spinners; ++k)
    busy.emplace_back([&] {
      pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      while (!done) {
      }
    });
  auto frames = std::async(std::launch::async, [&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
    try {
      return reader->loadInfo()->getFrameCount();
    } catch (const TImageException &) {
      return -1;
    }
  });
  const bool answered = frames.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  done = true;
  for (std::thread &spinner : busy) spinner.join();
  ASSERT_TRUE(answered) << "no answer";
  EXPECT_EQ(frames.get(), 2) << spinners << " spinners, an opening alone takes " << needed * 1000 << " ms";
  EXPECT_TRUE(reader->getFrameReader(TFrameId(1))->load());
}

// Opening a movie decodes its first picture (a movie shows one, junk does
// not); that picture is the first frame's, given without a second
// decoding, and the frames after it read as they were written.
TEST(TMovieReader, OpeningAndReadingTheFirstFrameDecodesOnePicture) {
  std::string dir = kovtest::makeTempDir("moviefirst");
  for (const char *codec : {"Uncompressed", "MPEG-4"}) {
    SCOPED_TRACE(codec);
    const bool exact = std::string(codec) == "Uncompressed";
    setCodec("avi", codec);
    TFilePath path(dir + "/first" + (exact ? "raw" : "mpeg4") + ".avi");
    writeMovie(path, 64, 48, false, 6, TSoundTrackP());
    auto read = [&](TLevelReaderP &reader, int k) {
      TRasterImageP image = reader->getFrameReader(TFrameId(k + 1))->load();
      ASSERT_TRUE(image) << k;
      double p = psnr(image->getRaster(), overBlack(frame(k, 64, 48, false)), false);
      EXPECT_GE(p, exact ? 1000 : 35) << "frame " << k;
    };
    const long before = TFfmpegMovie::decodedPictures();
    TLevelReaderP reader(path);
    ASSERT_EQ(reader->loadInfo()->getFrameCount(), 6);
    read(reader, 0);
    EXPECT_EQ(TFfmpegMovie::decodedPictures() - before, 1);
    for (int k : {1, 2, 0, 5}) read(reader, k);
  }
  setCodec("avi", "MPEG-4");
}

// A movie's headers and packets, which the probe of the streams reads and
// keeps, then noise: a picture decodes from the kept packets, but none
// once the probe time is up, as after 64 MiB of noise on a slow machine;
// the file is then refused.
TEST(TMovieReader, PacketsTheProbeKeptAreNotDecodedOnceItsTimeIsUp) {
  std::string dir = kovtest::makeTempDir("movieprobed");
  const std::string bytes = mpeg4Movie(dir, 12);
  const size_t index = bytes.find("idx1");
  ASSERT_NE(index, std::string::npos);
  const std::string path = dir + "/probed.avi";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes.substr(0, index);
    std::string block(1 << 20, '\0');
    uint32_t x = 777;
    for (char &c : block) x = x * 1664525u + 1013904223u, c = char(x >> 24);
    out << block;
  }
  struct TimeUp {
    explicit TimeUp(bool up) { TFfmpegMovie::setProbeTimeUpAfterStreams(up); }
    ~TimeUp() { TFfmpegMovie::setProbeTimeUpAfterStreams(false); }
  };
  for (bool up : {false, true}) {
    SCOPED_TRACE(up ? "time up" : "in time");
    TimeUp timeUp(up);
    const long before = TFfmpegMovie::decodedPictures();
    std::wstring refused;
    try {
      TLevelReaderP(TFilePath(path))->loadInfo();
    } catch (const TImageException &e) {
      refused = e.getText();
    }
    EXPECT_EQ(refused, up ? L"Bad file format" : L"");
    EXPECT_EQ(TFfmpegMovie::decodedPictures() - before, up ? 0 : 1);
  }
}

TEST(TMovieReader, DamagedFilesThrow) {
  std::string dir = kovtest::makeTempDir("moviedamaged");
  std::string bytes = mpeg4Movie(dir, 12);
  std::string wide = hugePictureMovie(dir);
  ASSERT_FALSE(wide.empty());
  std::string sound;
  {
    // A wave file: sound and no picture.
    TSoundTrackP t = tone(8000, 800);
    sound = "RIFF";
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) sound += char(v >> (8 * i)); };
    auto put16 = [&](uint16_t v) { sound += char(v), sound += char(v >> 8); };
    put32(36 + 1600);
    sound += "WAVEfmt ";
    put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
    sound += "data";
    put32(1600);
    for (int i = 0; i < 800; ++i) put16(uint16_t(t->getSample(i, 0)));
  }
  struct Damaged {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"garbage", std::string(5000, '\x5a')},
      {"truncated to its header", bytes.substr(0, 600)},
      {"huge picture", wide},
      {"no video stream", sound},
  };
  for (const Damaged &d : cases) {
    SCOPED_TRACE(d.name);
    TFilePath path(dir + "/bad.avi");
    std::ofstream(path.getString(), std::ios::binary | std::ios::trunc) << d.bytes;
    TLevelReaderP reader(path);
    ASSERT_TRUE(reader);
    EXPECT_THROW(
        {
          TLevelP level = reader->loadInfo();
          for (int i = 1; i <= level->getFrameCount(); ++i) reader->getFrameReader(TFrameId(i))->load();
        },
        TImageException);
  }
}

// The reader's own guards, each with a file that FFmpeg opens and reads: a
// header claiming a picture too large is refused when the movie is opened,
// before a frame is decoded; packets that decode to no picture are a frame
// that can't be read, and a frame past the last is not found.
TEST(TMovieReader, AHugePictureIsRefusedAtOpenAndAFrameWithoutPictureCantBeRead) {
  std::string dir = kovtest::makeTempDir("movieguards");
  TFilePath path(dir + "/guarded.avi");
  std::ofstream(path.getString(), std::ios::binary) << hugePictureMovie(dir);
  EXPECT_THROW(TLevelReaderP(path)->loadInfo(), TImageException);

  // Every video packet's bytes zeroed, their sizes and the index kept.
  std::string blank = mpeg4Movie(dir, 12);
  int packets = 0;
  size_t at = blank.find("movi"), end = blank.rfind("idx1");
  ASSERT_LT(at, end);
  for (at += 4; at + 8 <= end;) {
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= uint32_t(uint8_t(blank[at + 4 + i])) << (8 * i);
    ASSERT_LE(at + 8 + size, end);
    if (blank.compare(at, 4, "00dc") == 0) {
      std::fill(blank.begin() + long(at + 8), blank.begin() + long(at + 8 + size), '\0');
      ++packets;
    }
    at += 8 + size + (size & 1);
  }
  ASSERT_EQ(packets, 12);
  std::ofstream(path.getString(), std::ios::binary | std::ios::trunc) << blank;
  TLevelReaderP reader(path);
  ASSERT_EQ(reader->loadInfo()->getFrameCount(), 12);
  for (int frame : {1, 7, 13}) {
    SCOPED_TRACE(frame);
    try {
      reader->getFrameReader(TFrameId(frame))->load();
      ADD_FAILURE() << "no failure";
    } catch (const TImageException &e) {
      EXPECT_NE(toString(e.getMessage()).find(frame == 13 ? "Frame not found" : "Can't read frame"), std::string::npos)
          << toString(e.getMessage());
    }
  }
}
