// Files made to hurt the readers: huge declared sizes, odd samples, paths
// that lead elsewhere, and valid files of rarer kinds.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "testpaths.h"
#include "tcolorstyle.h"
#include "texception.h"
#include "timagereader.h"
#include "timagewriter.h"
#include "tpli.h"
#include "trasterimage.h"
#include "tsoundtrack.h"
#include "tsoundtrackreader.h"
#include "tvectorpalette.h"

namespace fs = std::filesystem;

namespace {

void writeBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each character adds 6 bits at the low end of value, and a byte is taken from the top of the
// waiting bits once there are 8. For "TW", 19 and 22 make 1238 with 12 bits waiting; shifted right
// by 4 that is 77, 'M', and 4 bits stay for the next byte.
std::string base64(const std::string &text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    size_t d = digits.find(c);
    // Characters outside the alphabet, the '=' padding among them, add no bits; fewer than 8 bits
    // left at the end are dropped.
    if (d == std::string::npos) continue;
    value = (value << 6) | int(d), bits += 6;
    if (bits >= 8) out += char((value >> (bits - 8)) & 0xff), bits -= 8;
  }
  return out;
}

// The message of `action` run in a child process that may allocate only
// 200 MB more than it holds: "(no failure)" when it works.
std::string failureWithLittleMemory(const std::function<void()> &action) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe)";
  // The limit is set in a forked child because it could not be raised again afterwards, and the
  // test process has to go on allocating freely.
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
      // The first number in statm is the process's total size in pages, the same measure RLIMIT_AS
      // restricts. If it can't be read, pages is 0 and the limit is a flat 200 MB.
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * sysconf(_SC_PAGESIZE) + (200u << 20);
    setrlimit(RLIMIT_AS, &limit);
    std::string message = "(no failure)";
    try {
      action();
    } catch (const std::exception &e) {
      message = e.what();
    }
    if (write(fds[1], message.data(), message.size()) < 0) _exit(2);
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, so the
    // child neither prints test output twice nor runs the rest of the tests.
    _exit(0);
  }
  // The parent has to close its own writing end, or the read loop below would never see the end of
  // the pipe. Reading comes before waitpid so that a child with a long message can't block on a
  // full pipe while the parent waits for it. A child that dies before writing gives an empty
  // message.
  close(fds[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, size_t(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return message;
}

TRaster32P picture(int lx, int ly) {
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) ras->pixels(y)[x] = TPixelRGBM32(x * 9 % 256, y * 13 % 256, 77, 255);
  return ras;
}

}  // namespace

TEST(HostileFiles, FloatWaveNaNIsSilenceAndInfinitiesAreClamped) {
  std::string dir = kovtest::makeTempDir();
  // One float sample, NaN (all bits set).
  writeBytes(dir + "/nan.wav", base64("UklGRqQAAABXQVZFZm10IBAAAAADAAEAOgAAAP///2oGACAAZGF0Yf//////////"));
  TSoundTrackP track = TSoundTrackReader::load(TFilePath(dir + "/nan.wav"));
  ASSERT_TRUE(track);
  ASSERT_EQ(track->getSampleCount(), 1);
  EXPECT_EQ(track->getSamples()[0], 0);

  // +inf and -inf.
  std::string wav = base64("UklGRqQAAABXQVZFZm10IBAAAAADAAEAOgAAAP///2oGACAAZGF0YQ==");
  // The length is passed because the literal holds zero bytes, where a plain C string would end.
  // These four bytes are a little-endian 8, the size of the two 4-byte floats appended next.
  wav += std::string("\x08\0\0\0", 4);
  wav += std::string("\0\0\x80\x7f\0\0\x80\xff", 8);
  writeBytes(dir + "/inf.wav", wav);
  track = TSoundTrackReader::load(TFilePath(dir + "/inf.wav"));
  ASSERT_EQ(track->getSampleCount(), 2);
  // Infinity has to stop at the ends of the 16-bit range, which are not symmetric: 32767 above,
  // -32768 below.
  EXPECT_EQ(track->getSamples()[0], 32767);
  EXPECT_EQ(track->getSamples()[1], -32768);
}

TEST(HostileFiles, APliIsCheckedBeforeItIsReadWhole) {
  std::string dir = kovtest::makeTempDir();
  // Sparse: nothing is stored on disk, but reading it whole would take GBs.
  struct Case {
    // The first start fails on its signature. The second passes that check, so it has to be
    // refused for its size instead.
    const char *start, *message;
  } cases[] = {{"not a pli", "Not a pli file"}, {"KOVPLI01", "too large"}};
  for (const Case &c : cases) {
    std::string path = dir + "/big.pli";
    writeBytes(path, c.start);
    // Growing the file to 2 GiB puts it far over the child's 200 MB allowance, so a loader that
    // read it whole would fail on memory and give some other message than the one expected.
    fs::resize_file(path, 2ull << 30);
    std::string message = failureWithLittleMemory([&] { TPli::load(TFilePath(path)); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  // A plain open of a pipe for reading waits for a writer, and none ever comes here. A loader that
  // didn't check the kind of file first would hang the test rather than fail it.
  ASSERT_EQ(mkfifo((dir + "/pipe.pli").c_str(), 0600), 0);
  EXPECT_THROW(TPli::load(TFilePath(dir + "/pipe.pli")), TException);
}

TEST(HostileFiles, ImagesDeclaringMoreThanTheyHoldAreRefused) {
  std::string dir = kovtest::makeTempDir();
  // A small JPEG whose frame header is changed to 3072 x 65296.
  TImageWriter::save(TFilePath(dir + "/small.jpg"), TRasterP(picture(16, 16)));
  std::string jpeg = readBytes(dir + "/small.jpg");
  // After the two marker bytes come a 2-byte segment length and a 1-byte precision, so the height
  // starts at offset 5 and the width at 7, high byte first: 0xff10 is 65296 and 0x0c00 is 3072.
  size_t sof = jpeg.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = char(0xff), jpeg[sof + 6] = char(0x10);  // height 65296
  jpeg[sof + 7] = char(0x0c), jpeg[sof + 8] = char(0x00);  // width 3072
  writeBytes(dir + "/huge.jpg", jpeg);
  // Refused for what it holds, before the 800 MB picture is allocated.
  std::string message = failureWithLittleMemory([&] { TImageReader::load(TFilePath(dir + "/huge.jpg")); });
  EXPECT_NE(message.find("Truncated file"), std::string::npos) << message;

  // A TIFF with one line of the 16000 x 16000 it claims (1 GB of pixels).
  TIFF *tif = TIFFOpen((dir + "/huge.tif").c_str(), "w");
  ASSERT_TRUE(tif);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16000u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16000u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // One strip covers the whole height, so the file has a strip that is present but decodes to a
  // single line, not a list of missing strips.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16000u);
  std::vector<unsigned char> line(16000);
  TIFFWriteScanline(tif, line.data(), 0, 0);
  TIFFClose(tif);
  // Makes sure the file really is tiny beside what it declares; otherwise the refusal below would
  // prove nothing.
  ASSERT_LT(fs::file_size(dir + "/huge.tif"), 4096u);
  message = failureWithLittleMemory([&] { TImageReader::load(TFilePath(dir + "/huge.tif")); });
  EXPECT_NE(message.find("Truncated file"), std::string::npos) << message;
}

namespace {

// A 40 x 24 TIFF of the given layout; pixel (x, y) from the top is
// (x * 6, y * 10, 200) in RGB. CMYK files are 8- or 16-bit, their samples in
// one plane or in one plane each.
void writeTiff(const std::string &path, bool tiled, bool cmyk, int bits = 8, bool separate = false) {
  const int w = 40, h = 24;
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  // In a helper this assertion leaves only writeTiff, and the calling test goes on to the load.
  ASSERT_TRUE(tif);
  int spp = cmyk ? 4 : 3, bytes = bits / 8;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
  if (cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  // Sample s of pixel (x, y).
  auto sample = [&](int x, int y, int s) {
    // The largest values are 39 * 6 = 234 and 23 * 10 = 230, so no channel overflows a byte. CMYK
    // stores the complement with black at 0: pixel (17, 20) is RGB 102, 200, 200 and is written as
    // 153, 55, 55, 0, which converts back exactly.
    int rgb[3] = {x * 6, y * 10, 200};
    return cmyk ? (s < 3 ? 255 - rgb[s] : 0) : rgb[s];
  };
  auto put = [&](unsigned char *at, int value) {
    if (bytes == 2) {
      // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 153 becomes
      // 0x9999. Reducing to 8 bits by taking the high byte returns the original value.
      uint16_t v = uint16_t(value * 257);
      std::memcpy(at, &v, 2);
    } else {
      *at = (unsigned char)value;
    }
  };
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<unsigned char> tile(16 * 16 * spp * bytes);
    // The picture is no multiple of 16 either way, so it takes three columns and two rows of
    // tiles. The last column spans x 32 to 47, of which only 32 to 39 hold picture.
    for (int ty = 0; ty < h; ty += 16)
      for (int tx = 0; tx < w; tx += 16) {
        // The buffer is reused for each tile, so it is cleared to keep the previous tile's pixels
        // out of the part beyond the picture's edge.
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x)
            for (int s = 0; s < spp; ++s)
              if (tx + x < w && ty + y < h) put(&tile[((y * 16 + x) * spp + s) * bytes], sample(tx + x, ty + y, s));
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<unsigned char> row(w * spp * bytes);
    // Separate planes are written one whole plane after another, each row holding one sample per
    // pixel and using only the front of the buffer. Interleaved files make a single pass with all
    // samples side by side.
    for (int plane = 0; plane < (separate ? spp : 1); ++plane)
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          for (int s = 0; s < (separate ? 1 : spp); ++s)
            put(&row[(x * (separate ? 1 : spp) + s) * bytes], sample(x, y, separate ? plane : s));
        TIFFWriteScanline(tif, row.data(), y, uint16_t(plane));
      }
  }
  TIFFClose(tif);
}

}  // namespace

TEST(HostileFiles, TiledAndCmykTiffsAreRead) {
  std::string dir = kovtest::makeTempDir();
  struct Case {
    const char *name;
    bool tiled, cmyk;
    int bits;
    bool separate;
  } cases[] = {{"tiled", true, false, 8, false},       {"cmyk", false, true, 8, false},
               {"tiled cmyk", true, true, 8, false},   {"cmyk 16", false, true, 16, false},
               {"cmyk planes", false, true, 8, true}, {"cmyk 16 planes", false, true, 16, true}};
  for (const Case &c : cases) {
    std::string path = dir + "/" + c.name + ".tif";
    writeTiff(path, c.tiled, c.cmyk, c.bits, c.separate);
    TRasterP raster;
    try {
      TImageReader::load(TFilePath(path), raster);
    } catch (const TException &e) {
      // A layout that can't be read is reported by name and skipped, so the remaining ones are
      // still tried.
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    TRaster32P ras(raster);
    ASSERT_TRUE(ras) << c.name;
    ASSERT_EQ(ras->getLx(), 40);
    ASSERT_EQ(ras->getLy(), 24);
    // Besides three corners, (17, 20) falls in the second column and second row of tiles, and x =
    // 39 lies in the partly filled last column, so a misplaced tile shows up.
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {17, 20}, {39, 23}}) {
      TPixelRGBM32 p = ras->pixels(23 - y)[x];  // bottom row first
      EXPECT_EQ(p, TPixelRGBM32(x * 6, y * 10, 200, 255)) << c.name << " at " << x << "," << y;
    }
  }
}

TEST(HostileFiles, StoredTexturePathsReadOnlyInsideTheTrustedPlaces) {
  std::string places = kovtest::makeTempDir("places"), elsewhere = kovtest::makeTempDir("elsewhere");
  fs::create_directories(places + "/textures");
  TImageWriter::save(TFilePath(places + "/textures/in.bmp"), TRasterP(picture(4, 4)));
  TImageWriter::save(TFilePath(elsewhere + "/out.bmp"), TRasterP(picture(4, 4)));
  // This link's own path lies inside the permitted folder and only its target is outside, so the
  // check has to follow links.
  fs::create_symlink(elsewhere + "/out.bmp", places + "/textures/link.bmp");
  // The places are shared by all texture styles, so they are set before any style loads and
  // emptied at the end for the tests that follow in this process.
  TTextureStyle::setStoredPlaces({TFilePath(places + "/textures")});
  // The fourth path begins with the permitted folder and then climbs out with "..", so comparing
  // the beginning of the text would wrongly accept it. The bare "in.bmp" has to be looked up
  // within the permitted folder.
  struct Case {
    std::string stored;
    bool read;
  } cases[] = {
      {places + "/textures/in.bmp", true},
      {"in.bmp", true},
      {elsewhere + "/out.bmp", false},
      {places + "/textures/../../" + fs::path(elsewhere).filename().string() + "/out.bmp", false},
      {"../" + fs::path(elsewhere).filename().string() + "/out.bmp", false},
      {places + "/textures/link.bmp", false},
  };
  for (const Case &c : cases) {
    TTextureStyle style;
    style.setStoredStringParam(toWideString(c.stored));
    EXPECT_EQ(bool(style.getTexture()), c.read) << c.stored;
    EXPECT_EQ(style.getStringParam(), toWideString(c.stored));  // kept for the next save
  }
  // A palette read from a file goes the same way.
  TVectorPaletteP palette = new TVectorPalette();
  palette->addStyle(new TTextureStyle(TFilePath(elsewhere + "/out.bmp")));
  TPliLevel level;
  level.palette = palette;
  // The drawing is saved in the same folder as the texture it names, which shows that lying beside
  // the drawing doesn't make a texture readable.
  TPli::save(TFilePath(elsewhere + "/p.pli"), level);
  TPliLevel back = TPli::load(TFilePath(elsewhere + "/p.pli"));
  // Without this flag, a palette that lost its texture style on the way would pass, since the loop
  // would check nothing.
  bool found = false;
  for (int i = 0; i < back.palette->getStyleCount(); ++i)
    if (auto *texture = dynamic_cast<TTextureStyle *>(back.palette->getStyle(i))) {
      found = true;
      EXPECT_FALSE(texture->getTexture());
    }
  EXPECT_TRUE(found);
  TTextureStyle::setStoredPlaces({});
}
