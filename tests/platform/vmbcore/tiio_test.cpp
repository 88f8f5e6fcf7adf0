// Image files: every format round-trips, damaged files fail cleanly, and
// other programs open what we write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testpaths.h"
#include "timageexception.h"
#include "timagereader.h"
#include "timagewriter.h"
#include "tiio.h"
#include "tiio_codecs.h"
#include "tproperty.h"
#include "trasterimage.h"

namespace {

// A premultiplied raster with every kind of pixel: colour ramps, opaque,
// half and fully transparent areas.
TRaster32P makeTestRaster(int lx = 37, int ly = 23, bool opaque = false) {
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) {
      // With the default 37 columns, x below 12 is opaque, 12 to 23 takes a matte from the row (y
      // = 10 gives 110), and the rest has matte 0. The modulo keeps the matte in range for rasters
      // taller than 23 rows.
      int m = opaque ? 255 : (x < lx / 3 ? 255 : x < 2 * lx / 3 ? (y * 11) % 256 : 0);
      TPixelRGBM32 straight((x * 7) % 256, (y * 13) % 256, (x * y) % 256, m);
      // Each channel is scaled by the matte and rounded to nearest, so no channel exceeds m and a
      // pixel of matte 0 is all zeros. Exact comparisons depend on this: colour under a zero matte
      // could not survive a round trip through straight alpha.
      int r = (straight.r * m + 127) / 255, g = (straight.g * m + 127) / 255,
          b = (straight.b * m + 127) / 255;
      ras->pixels(y)[x] = TPixelRGBM32(r, g, b, m);
    }
  return ras;
}

// A smooth opaque picture, for lossy formats.
TRaster32P makeSmoothRaster(int lx = 64, int ly = 48) {
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) ras->pixels(y)[x] = TPixelRGBM32(x * 4, y * 5, 128);
  return ras;
}

// The largest channel difference; a pixel count difference counts as 255.
int maxDifference(const TRaster32P &a, const TRaster32P &b) {
  // A null raster also counts as 255, far above the largest tolerance in kFormats (12), so a
  // failed load can never pass as a match.
  if (!a || !b || a->getSize() != b->getSize()) return 255;
  int worst = 0;
  for (int y = 0; y < a->getLy(); ++y)
    for (int x = 0; x < a->getLx(); ++x) {
      TPixelRGBM32 p = a->pixels(y)[x], q = b->pixels(y)[x];
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                        std::abs(p.m - q.m)});
    }
  return worst;
}

// The raster with every pixel made opaque as the writers do without alpha:
// the premultiplied colour, that is the picture over black.
TRaster32P overBlack(const TRaster32P &ras) {
  // The clone keeps the caller's raster untouched, as tests go on comparing against it. Only the
  // matte changes: the colours are already premultiplied, so a transparent 0, 0, 0, 0 becomes
  // opaque black.
  TRaster32P out = TRaster32P(ras->clone());
  for (int y = 0; y < out->getLy(); ++y)
    for (int x = 0; x < out->getLx(); ++x) out->pixels(y)[x].m = 255;
  return out;
}

// Returns the raster alone, without the image's resolution. Callers either assert that the result
// is set or pass it to maxDifference, which takes null as the worst difference.
TRaster32P loadRaster(const TFilePath &path) {
  TRasterP ras;
  TImageReader::load(path, ras);
  return ras;
}

// The property must exist and be an enumeration, because the cast result is used unchecked. A
// renamed writer option therefore crashes the tests that set it here.
void setEnum(TPropertyGroup &g, const std::string &name, const std::wstring &value) {
  dynamic_cast<TEnumProperty *>(g.getProperty(name))->setValue(value);
}

// Creates the file or replaces its contents; an empty vector leaves an empty file. The stream
// closes on return, so a reader may open the path straight away.
void writeBytes(const TFilePath &path, const std::vector<unsigned char> &bytes) {
  std::ofstream out(path.getString(), std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error, so a caller that needs the
// file has to check for that.
std::vector<unsigned char> readBytes(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One writer set-up and what a round trip through it must preserve. The name doubles as the file
// name in the test folder and goes inside a quoted shell command, so keep it unique and free of
// quotes and slashes.
struct FormatCase {
  const char *name;
  const char *ext;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It receives the
  // writer's default options and changes only what the case needs.
  void (*configure)(TPropertyGroup &);
  // Chooses the reference picture: the source itself when true, otherwise the source passed
  // through overBlack.
  bool keepsAlpha;
  // The largest difference allowed in any channel of any pixel; 0 demands an exact round trip.
  int tolerance;
  bool smooth;  // lossy: compare a smooth opaque picture
};

// An empty lambda means the writer's defaults, so those rows also pin the defaults: png_alpha and
// tga_32_rle fail if their writer stops keeping alpha by default. For tga_16, five bits a channel
// give steps of about 8, so rounding to the nearest level is off by about 4 at most.
const FormatCase kFormats[] = {
    {"png_alpha", "png", [](TPropertyGroup &) {}, true, 0, false},
    {"png_rgb", "png", [](TPropertyGroup &g) { dynamic_cast<TBoolProperty *>(g.getProperty("Alpha Channel"))->setValue(false); }, false, 0, false},
    {"bmp_24", "bmp", [](TPropertyGroup &) {}, false, 0, false},
    {"bmp_32", "bmp", [](TPropertyGroup &g) { setEnum(g, "Resolution", L"32 bits"); }, true, 0, false},
    {"tga_32_rle", "tga", [](TPropertyGroup &) {}, true, 0, false},
    {"tga_32_raw", "tga", [](TPropertyGroup &g) { dynamic_cast<TBoolProperty *>(g.getProperty("Compression"))->setValue(false); }, true, 0, false},
    {"tga_24", "tga", [](TPropertyGroup &g) { setEnum(g, "Resolution", L"24 bits"); }, false, 0, false},
    {"tga_16", "tga", [](TPropertyGroup &g) { setEnum(g, "Resolution", L"16 bits"); }, false, 4, true},
    {"tif_32_lzw", "tif", [](TPropertyGroup &) {}, true, 0, false},
    {"tif_32_none", "tif", [](TPropertyGroup &g) { setEnum(g, "Compression", L"None"); }, true, 0, false},
    {"tif_32_packbits", "tif", [](TPropertyGroup &g) { setEnum(g, "Compression", L"PackBits"); }, true, 0, false},
    {"tif_32_deflate", "tif", [](TPropertyGroup &g) { setEnum(g, "Compression", L"Deflate"); }, true, 0, false},
    {"tif_24", "tif", [](TPropertyGroup &g) { setEnum(g, "Resolution", L"24 bits"); }, false, 0, false},
    {"jpg", "jpg", [](TPropertyGroup &) {}, false, 12, true},
};

}  // namespace

TEST(Tiio, EveryFormatRoundTripsItsPixels) {
  // Registers the standard formats; it has to come before the writer options are asked for by
  // extension.
  Tiio::defineStd();
  TFilePath dir(kovtest::makeTempDir("tiio"));
  for (const FormatCase &c : kFormats) {
    SCOPED_TRACE(c.name);
    TRaster32P source = c.smooth ? makeSmoothRaster() : makeTestRaster();
    // The caller owns the returned options. They are declared before the writer and so outlive it,
    // which keeps the raw pointer given to setProperties valid for as long as the writer exists.
    std::unique_ptr<TPropertyGroup> props(Tiio::makeWriterProperties(c.ext));
    ASSERT_TRUE(props);
    c.configure(*props);
    TFilePath path = (dir + c.name).withType(c.ext);
    TImageWriterP writer(new TImageWriter(path));
    writer->setProperties(props.get());
    writer->save(TImageP(new TRasterImage(source)));
    // The writer is still alive at this point, so save itself must have finished the file; nothing
    // may be left for the writer's destructor.
    TRaster32P back = loadRaster(path);
    ASSERT_TRUE(back);
    EXPECT_LE(maxDifference(back, c.keepsAlpha ? source : overBlack(source)), c.tolerance);
  }
}

// Junk named as a PNG picture, 1.5 GB of it (sparse files), is refused from
// its first bytes or where the junk begins, never read whole; a picture with
// a long tail after its end is read without its tail.
TEST(Tiio, JunkIsRefusedFromItsFirstBytes) {
  const std::string dir = kovtest::makeTempDir("tiiojunk");
  TRaster32P small(12, 8);
  small->fill(TPixelRGBM32(10, 200, 30, 255));
  TImageWriter::save(TFilePath(dir + "/small.png"), TRasterP(small));
  std::string png;
  {
    std::ifstream in(dir + "/small.png", std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), {});
  }
  // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 for the length, 4 for the type,
  // 13 of data and 4 of CRC. The cases below cut the file at exactly these borders.
  ASSERT_GT(png.size(), 33u);
  std::string badCrc = png.substr(0, 33);
  // Index 32 is the last CRC byte; flipping one bit leaves every header field valid, so only a CRC
  // check can refuse this case.
  badCrc[32] = char(badCrc[32] ^ 1);
  struct Case {
    const char *name;
    std::string start;
    bool loads;
  } cases[] = {{"junk", std::string(4096, 'j'), false},
               {"a signature, then nothing", png.substr(0, 8), false},
               {"an image header with a bad CRC", badCrc, false},
               {"an image header, then nothing", png.substr(0, 33), false},
               {"a picture with a long tail", png, true}};
  for (const Case &c : cases) {
    const std::string path = dir + "/big.png";
    {
      // The inner scope closes the stream, so the start is on disk before the file is extended.
      // Truncating matters because each case reuses the same path, still 1.5 GB long from the one
      // before.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c.start;
    }
    // 3 << 29 is 1,610,612,736 bytes. The added part reads as zeros, so "then nothing" in the case
    // names means zeros up to the end, not a short file.
    std::filesystem::resize_file(path, 3ull << 29);
    // The counter is cumulative, so only the difference across the load counts; take the value
    // after the file is prepared.
    long long before = kovtest::bytesReadSoFar();
    if (c.loads) {
      TRasterP raster;
      EXPECT_NO_THROW(TImageReader::load(TFilePath(path), raster)) << c.name;
      EXPECT_TRUE(raster && raster->getLx() == 12 && raster->getLy() == 8) << c.name;
    } else {
      EXPECT_THROW(TImageReader::load(TFilePath(path)), TImageException) << c.name;
    }
    // The limit is 1 MiB out of 1.5 GB, and it holds for the picture that loads as well as for the
    // refused ones.
    EXPECT_LT(kovtest::bytesReadSoFar() - before, 1 << 20) << c.name << ": read far";
  }
}

// The header check passes what every format writes and refuses junk named
// as a picture from its first bytes (TGA, which has no signature, aside).
TEST(TImageReader, TheHeaderCheckTakesWhatWeWriteAndRefusesJunkFromItsStart) {
  Tiio::defineStd();
  TFilePath dir(kovtest::makeTempDir("tiioheader"));
  for (const FormatCase &c : kFormats) {
    SCOPED_TRACE(c.name);
    TFilePath path = (dir + c.name).withType(c.ext);
    // Saved with default options: this test uses only the name and extension of each case, not its
    // configure function.
    TImageWriter::save(path, TRasterP(makeSmoothRaster()));
    EXPECT_NO_THROW(TImageReader::checkHeader(path));
    if (std::string(c.ext) == "tga") continue;
    TFilePath junk = (dir + (std::string("junk_") + c.name)).withType(c.ext);
    // The temporary stream is destroyed at the end of this statement, so all of the 1 MiB of junk
    // is written before the reads are counted.
    std::ofstream(junk.getString(), std::ios::binary) << std::string(1 << 20, 'j');
    long long before = kovtest::bytesReadSoFar();
    EXPECT_THROW(TImageReader::checkHeader(junk), TImageException);
    // The check may read the start block of kStartBytes; the 4096 on top is slack for other small
    // reads.
    EXPECT_LT(kovtest::bytesReadSoFar() - before, (long long)Tiio::Reader::kStartBytes + 4096);
  }
  EXPECT_THROW(TImageReader::checkHeader(dir + "missing.png"), TImageException);
  // This file was never created either, yet nothing is thrown: an extension that is not a
  // picture's passes without the file being looked at.
  EXPECT_NO_THROW(TImageReader::checkHeader(dir + "notes.txt"));
}

// PNG rows are filtered or not by their content: gradient rows (filtered),
// rows of scattered values (as they are) and flat rows, one to a thousand
// pixels wide, with and without alpha, all come back exactly.
TEST(Tiio, PngRowsOfEveryKindRoundTripExactly) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  std::unique_ptr<TPropertyGroup> rgb(Tiio::makeWriterProperties("png"));
  dynamic_cast<TBoolProperty *>(rgb->getProperty("Alpha Channel"))->setValue(false);
  // A fixed seed makes the pixels the same in every run, so a failure can be repeated. The
  // unsigned arithmetic below wraps by definition, so this holds on every platform.
  unsigned seed = 7;
  for (int lx : {1, 2, 5, 1000}) {
    SCOPED_TRACE(lx);
    TRaster32P ras(lx, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < lx; ++x) {
        seed = seed * 1103515245u + 12345u;
        // Rows cycle through four matte patterns: every fourth row is opaque, other odd rows mix 0
        // and 255, and even rows mix 0 with arbitrary values.
        int m = y % 4 == 3 ? 255 : int(seed >> 24) % 3 == 0 ? 0 : y % 2 ? 255 : int((seed >> 16) & 255);
        // Colours cycle through gradient, scattered and flat with period 3. As 3 and 4 share no
        // factor, the 12 rows meet each pairing of colour and matte pattern exactly once; row 7,
        // for one, is scattered and opaque.
        int c = y % 3 == 0 ? (x * 3 + y) % 256 : y % 3 == 1 ? int((seed >> 8) & 255) : 200;
        // Multiplying before dividing keeps every channel at or below m. With c = 200 and m = 128
        // the pixel is 100, 27, 50, 128.
        ras->pixels(y)[x] = TPixelRGBM32(c * m / 255, (255 - c) * m / 255, (c / 2) * m / 255, m);
      }
    TFilePath path = dir + ("rows" + std::to_string(lx) + ".png");
    TImageWriter::save(path, TRasterP(ras));
    EXPECT_EQ(maxDifference(loadRaster(path), ras), 0);
    TImageWriterP writer(new TImageWriter(path));
    writer->setProperties(rgb.get());
    writer->save(TImageP(new TRasterImage(ras)));
    EXPECT_EQ(maxDifference(loadRaster(path), overBlack(ras)), 0);
  }
}

// Frames like rendered drawings (paper, or nothing, with soft-edged discs)
// pack as pixel runs, several times smaller than their pixels, and come back
// exactly, with and without alpha, also with rows wider than deflate's
// window.
TEST(Tiio, DrawingLikeFramesPackSmallAndRoundTripExactly) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  std::unique_ptr<TPropertyGroup> rgb(Tiio::makeWriterProperties("png"));
  dynamic_cast<TBoolProperty *>(rgb->getProperty("Alpha Channel"))->setValue(false);
  // At 4 bytes a pixel, 9000 pixels make a row of 36,000 bytes, beyond deflate's 32,768-byte
  // window, so no match can reach back to the same place in the row above. Without alpha the row
  // is 27,000 bytes and still fits.
  for (int lx : {640, 9000})
    for (bool paper : {true, false}) {
      SCOPED_TRACE(std::to_string(lx) + (paper ? " paper" : " transparent"));
      const int ly = 120;
      TRaster32P ras(lx, ly);
      for (int y = 0; y < ly; ++y)
        for (int x = 0; x < lx; ++x) {
          // The remainders repeat one disc of radius 25 in every tile of 100 by 60 pixels, centred
          // at 50, 30.
          double d = std::hypot(x % 100 - 50, y % 60 - 30);
          // The matte falls from 255 to 0 over the last four pixels: distance 21 gives 256,
          // clamped to 255, distance 23 gives 128 and distance 25 gives 0.
          int m = int(std::clamp((25 - d) * 64, 0.0, 255.0));  // a disc, its edge 4 px soft
          // The ink is premultiplied, and its blue changes from one column of tiles to the next: x
          // = 250 lies in column 2 and gets 74 before scaling.
          TPixelRGBM32 ink(200 * m / 255, 40 * m / 255, (x / 100 * 37 % 256) * m / 255, m);
          // Puts the ink over white by adding the uncovered share, 255 - m. No sum passes 255
          // because each ink channel is at most m: for m = 128 red is 100 + 127 = 227.
          ras->pixels(y)[x] = paper ? TPixelRGBM32(ink.r + 255 - m, ink.g + 255 - m, ink.b + 255 - m, 255) : ink;
        }
      TFilePath path = dir + "drawing.png";
      // Null stands for the writer's defaults, which keep alpha. The cast gives both list elements
      // the same type, without which the loop would not compile.
      for (TPropertyGroup *props : {static_cast<TPropertyGroup *>(nullptr), rgb.get()}) {
        TImageWriterP writer(new TImageWriter(path));
        if (props) writer->setProperties(props);
        writer->save(TImageP(new TRasterImage(ras)));
        // The bound is a quarter of the raw pixel bytes, with 4 bytes a pixel with alpha and 3
        // without. At 640 by 120 that is 76,800 and 57,600 bytes.
        EXPECT_LT(readBytes(path).size(), size_t(lx) * ly * (props ? 3 : 4) / 4);
        EXPECT_EQ(maxDifference(loadRaster(path), props ? overBlack(ras) : ras), 0);
      }
    }
}

TEST(Tiio, GreyRastersAreWrittenAsOpaqueGrey) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  TRasterGR8P grey(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) grey->pixels(y)[x] = TPixelGR8(x * 50 + y);
  for (const char *ext : {"png", "bmp", "tga", "tif"}) {
    SCOPED_TRACE(ext);
    TFilePath path = (dir + "grey").withType(ext);
    TImageWriter::save(path, TRasterP(grey));
    TRaster32P back = loadRaster(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels(2)[4], TPixelRGBM32(202, 202, 202));
  }
}

TEST(Tiio, ResolutionIsKeptWhereTheFormatStoresIt) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  for (const char *ext : {"bmp", "tif", "jpg", "png"}) {
    SCOPED_TRACE(ext);
    TRasterImageP image(new TRasterImage(makeSmoothRaster(8, 8)));
    // The two values differ so that swapped axes are noticed.
    image->setDpi(300, 150);
    TFilePath path = (dir + "dpi").withType(ext);
    TImageWriter::save(path, TImageP(image));
    TRasterImageP back(TImageReader::load(path));
    ASSERT_TRUE(back);
    // The margin covers formats that store whole pixels per metre, such as BMP and PNG: 150 dpi is
    // 5905.5 per metre, and rounding up to 5906 reads back as about 150.01.
    EXPECT_NEAR(back->getDpi().x, 300, 0.1);
    EXPECT_NEAR(back->getDpi().y, 150, 0.1);
  }
}

TEST(Tiio, WriterOptionsHaveTheNamesTheExportPanelsShow) {
  struct Case { const char *ext; std::vector<std::string> names; };
  const Case cases[] = {
      {"bmp", {"Resolution"}},       {"jpg", {"Quality"}},
      {"png", {"Alpha Channel"}},    {"tga", {"Resolution", "Compression"}},
      {"tif", {"Resolution", "Compression"}},
  };
  for (const Case &c : cases) {
    std::unique_ptr<TPropertyGroup> g(Tiio::makeWriterProperties(c.ext));
    ASSERT_TRUE(g) << c.ext;
    ASSERT_EQ(g->getPropertyCount(), int(c.names.size())) << c.ext;
    // Properties are compared by index, so their order is fixed by this test along with their
    // names.
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(g->getProperty(int(i))->getName(), c.names[i]);
  }
  // An extension without writer options gives null, not an empty group, so callers must test the
  // result.
  EXPECT_EQ(Tiio::makeWriterProperties("nol"), nullptr);
  EXPECT_EQ(Tiio::makeWriterProperties("xyz"), nullptr);
  EXPECT_TRUE(Tiio::getReader("PNG"));  // any case
}

TEST(TImageReader, MissingUnknownAndEmptyFilesFailWithThePath) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  struct Case { TFilePath path; std::wstring text; };
  writeBytes(dir + "empty.png", {});
  writeBytes(dir + "thing.xyz", {1, 2, 3});
  const Case cases[] = {
      {dir + "missing.png", L"File not found"},
      {dir + "thing.xyz", L"Unsupported file type"},
  };
  for (const Case &c : cases) {
    // A try block instead of EXPECT_THROW, because the path and text inside the exception are
    // checked too.
    try {
      TImageReader::load(c.path);
      ADD_FAILURE() << c.path.getString();
    } catch (const TImageException &e) {
      EXPECT_EQ(e.getPath(), c.path);
      EXPECT_EQ(e.getText(), c.text);
    }
  }
  // For an empty file only the exception type is fixed; its text is left open.
  EXPECT_THROW(TImageReader::load(dir + "empty.png"), TImageException);
}

TEST(TImageReader, EveryTruncationOfAFileFailsCleanly) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  for (const char *ext : {"bmp", "tga", "png", "jpg", "tif"}) {
    SCOPED_TRACE(ext);
    TFilePath path = (dir + "whole").withType(ext);
    TImageWriter::save(path, TRasterP(makeSmoothRaster(9, 7)));
    std::vector<unsigned char> bytes = readBytes(path);
    TFilePath cut = (dir + "cut").withType(ext);
    // Every length up to 64 is tried, then every 37th (101, 138 and so on), so cuts inside the
    // headers are covered byte by byte while the loop stays short.
    for (size_t n = 0; n < bytes.size(); n += (n < 64 ? 1 : 37)) {
      writeBytes(cut, std::vector<unsigned char>(bytes.begin(), bytes.begin() + n));
      try {
        TImageReader::load(cut);  // some formats tolerate a short tail
      } catch (const TImageException &e) {
        // Loading may succeed or throw TImageException naming the cut file. Any other exception
        // type escapes the handler and fails the test.
        EXPECT_EQ(e.getPath(), cut);
      }
    }
  }
}

TEST(TImageReader, TruncatedPixelDataIsAnErrorNotAGreyPicture) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  for (const char *ext : {"bmp", "tga", "png", "jpg", "tif"}) {
    SCOPED_TRACE(ext);
    TFilePath path = (dir + "whole").withType(ext);
    TImageWriter::save(path, TRasterP(makeTestRaster(64, 64, true)));
    std::vector<unsigned char> bytes = readBytes(path);
    // Half of a 64 by 64 picture leaves far more than a short tail missing, so here, unlike in the
    // test above, every format must throw.
    bytes.resize(bytes.size() / 2);
    writeBytes(path, bytes);
    EXPECT_THROW(TImageReader::load(path), TImageException);
  }
}

TEST(TImageReader, HeadersClaimingHugeImagesAreRefusedBeforeAllocating) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  // BMP: 60000 x 60000 at 24 bits, no pixel data.
  std::vector<unsigned char> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                    0x60, 0xea, 0, 0, 0x60, 0xea, 0, 0, 1, 0, 24, 0};
  // Zeros fill the rest of the 54-byte header, including the compression field (0 is
  // uncompressed), and leave 6 bytes of pixels where the header promises about 10.8 GB.
  bmp.resize(60, 0);
  // TGA: 65535 x 65535 run-length true colour with one packet.
  std::vector<unsigned char> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 32, 8,
                                    0xff, 1, 2, 3, 4};
  // PNG: 16384 x 16384 RGBA (valid header, no data) in a file of a few bytes.
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                    0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0, 0xa9, 0xc8, 0x10, 0x84,
                                    0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  // Decoded at 4 bytes a pixel, the TGA would need about 17 GB and the PNG exactly 1 GiB.
  for (auto [name, bytes] : {std::pair{"huge.bmp", bmp}, std::pair{"huge.tga", tga},
                             std::pair{"huge.png", png}}) {
    TFilePath path = dir + name;
    writeBytes(path, bytes);
    // The type matters: a std::bad_alloc escaping from an attempted allocation would fail this
    // check.
    EXPECT_THROW(TImageReader::load(path), TImageException) << name;
  }
}

TEST(TImageWriter, FailedSaveLeavesTheOldFileAndNoTemporary) {
  TFilePath dir(kovtest::makeTempDir("tiio"));
  TFilePath path = dir + "keep.png";
  TImageWriter::save(path, TRasterP(makeSmoothRaster(4, 4)));
  // The whole contents are kept, so the comparison after the failed save notices any changed byte,
  // not just a missing file.
  std::vector<unsigned char> before = readBytes(path);
  // A colour-mapped raster has no writer: the save fails before touching the file.
  EXPECT_THROW(TImageWriter::save(path, TRasterP(TRasterCM16P(4, 4))), TImageException);
  EXPECT_EQ(readBytes(path), before);
  // The folder does not exist, so the save has to report an error rather than create it or return
  // quietly.
  EXPECT_THROW(TImageWriter::save(dir + "nofolder" + "x.png", TRasterP(makeSmoothRaster(4, 4))),
               TImageException);
}

TEST(TImageWriter, ImageMagickOpensWhatWeWrite) {
  // The shell looks identify up on the PATH; without it the test is skipped, not failed.
  if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "no identify";
  TFilePath dir(kovtest::makeTempDir("tiio"));
  for (const FormatCase &c : kFormats) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TPropertyGroup> props(Tiio::makeWriterProperties(c.ext));
    c.configure(*props);
    TFilePath path = (dir + c.name).withType(c.ext);
    TImageWriterP writer(new TImageWriter(path));
    writer->setProperties(props.get());
    // An odd width makes BMP row padding matter: 37 pixels of 3 bytes are 111 bytes, stored as
    // 112.
    writer->save(TImageP(new TRasterImage(makeTestRaster(37, 23))));
    // The single quotes protect the path from the shell. Error output is merged in, so a warning
    // from identify also breaks the exact comparison below and shows up in the failure message.
    std::string cmd = "identify -format '%w %h' '" + path.getString() + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[256] = {};
    // One byte is held back so the buffer stays terminated; the expected answer needs only five.
    size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    // pclose waits for identify and returns its wait status, which is 0 only after a normal exit
    // with code 0.
    int rc = pclose(p);
    EXPECT_EQ(rc, 0) << std::string(buf, n);
    EXPECT_EQ(std::string(buf, n), "37 23");
  }
}

TEST(Tiio, DecodesTheVariantsOtherProgramsWrite) {
  // Small hand-made files kept as fuzzing seeds: palettes, run lengths, bit
  // fields, 16-bit pixels, top-down rows, colour maps. Row bytes are
  // (7 * byte index + 3 * row) & 255; straight alpha comes back premultiplied.
  struct Case { const char *file; int lx, ly; int x, y; TPixelRGBM32 pixel; };
  // Raster row 0 is the bottom one: the first stored row of rgb24.bmp lands at y = 0, that of
  // topdown24.bmp at y = 1. Its bytes 0, 7, 14 are blue, green, red, hence 14, 7, 0. In rgb32.bmp
  // the fourth byte, 21, is the matte, so red becomes 14 * 21 / 255, rounded to 1.
  const Case cases[] = {
      {"bmp/rgb24.bmp", 3, 2, 0, 0, TPixelRGBM32(14, 7, 0)},
      {"bmp/topdown24.bmp", 2, 2, 0, 1, TPixelRGBM32(14, 7, 0)},
      {"bmp/pal8.bmp", 5, 3, 1, 0, TPixelRGBM32(7 / 2, 255 - 7, 7)},
      {"bmp/pal4.bmp", 5, 3, 0, 0, TPixelRGBM32(0, 255, 0)},
      {"bmp/pal1.bmp", 9, 2, 0, 0, TPixelRGBM32(0, 255, 0)},
      {"bmp/rle8.bmp", 6, 3, 0, 0, TPixelRGBM32(2, 250, 5)},
      {"bmp/rle4.bmp", 7, 2, 1, 0, TPixelRGBM32(1, 253, 2)},
      {"bmp/rgb16.bmp", 3, 2, 0, 0, TPixelRGBM32(8, 197, 0)},
      {"bmp/bitfields32_v4.bmp", 2, 2, 0, 0, TPixelRGBM32(1, 1, 0, 21)},
      {"bmp/rgb32.bmp", 2, 2, 0, 0, TPixelRGBM32(1, 1, 0, 21)},
      {"tga/raw24.tga", 3, 2, 0, 0, TPixelRGBM32(2, 1, 0)},
      {"tga/raw32_topdown.tga", 2, 2, 0, 1, TPixelRGBM32(0, 0, 0, 3)},
      {"tga/rle32.tga", 4, 2, 3, 0, TPixelRGBM32(2, 2, 1, 200)},
      {"tga/mapped.tga", 2, 2, 1, 0, TPixelRGBM32(5, 4, 3)},
      {"tga/grey_rle.tga", 3, 1, 2, 0, TPixelRGBM32(77, 77, 77)},
      {"tga/raw32_no_alpha_bits.tga", 2, 1, 1, 0, TPixelRGBM32(60, 50, 40)},
      {"sgi/rgba_verbatim.rgb", 2, 2, 1, 1, TPixelRGBM32(0, 0, 0, 0)},
      {"sgi/rgba_verbatim.rgb", 2, 2, 1, 0, TPixelRGBM32(20, 60, 100)},
      {"sgi/rgb_rle.rgb", 3, 2, 2, 1, TPixelRGBM32(2, 42, 82)},
      {"sgi/grey16.sgi", 2, 1, 1, 0, TPixelRGBM32(0xab, 0xab, 0xab)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<unsigned char> bytes = readBytes(TFilePath(kovtest::fuzzCorpusDir()) + c.file);
    // A missing seed file reads as empty, so this stops the test with a clear cause instead of a
    // decoding error.
    ASSERT_FALSE(bytes.empty());
    std::string ext = TFilePath(c.file).getType();
    const Tiio::Reader *reader = Tiio::getReader(ext);
    ASSERT_TRUE(reader);
    // The reader decodes straight from memory, without TImageReader, so bytes has to stay alive
    // during the call.
    TRasterImageP image = reader->read(bytes.data(), bytes.size());
    TRaster32P ras = image->getRaster();
    ASSERT_TRUE(ras);
    EXPECT_EQ(ras->getSize(), TDimension(c.lx, c.ly));
    EXPECT_EQ(ras->pixels(c.y)[c.x], c.pixel);
  }
}

// Straight colours come from dividing by the matte through a table of
// reciprocals: it gives the exact rounded quotient for every matte and
// channel value.
TEST(Tiio, StraightColoursAreTheRoundedQuotient) {
  // Matte 0 is left out because it has no quotient, and 255 because there the straight colour
  // equals the stored one.
  for (int m = 1; m < 255; ++m)
    for (int c = 0; c <= 255; ++c) {
      TPixelRGBM32 s = Tiio::detail::straight(TPixelRGBM32(c, c, c, m));
      // Adding m / 2 rounds to nearest: c = 50 and m = 100 give 12800 / 100 = 128. Values of c
      // above m are not valid premultiplied colours but are tested as well, and must clamp to 255.
      int expected = std::min(255, (c * 255 + m / 2) / m);
      ASSERT_EQ(s.r, expected) << "c " << c << " m " << m;
    }
}
