// Drag payloads as byte blocks, what a drop target decodes of them, and the
// pen's pressure and position scale.
#include "tdragdrop.h"
#include "ttablet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<unsigned char>;

// The length is given because the blocks contain zeros, at which a C string would end. The count
// decides whether a closing zero belongs to the block.
Bytes bytesOf(const char *text, size_t n) { return Bytes(text, text + n); }

// Checks the bytes themselves, since other programs read these blocks: a header and
// zero-terminated names for files, closing zeros for text, and raw data as given.
TEST(DataObject, BuildsTheBlocksOfTheStandardFormats) {
  TDataObject paths(std::vector<std::string>{"a", "bc"});
  ASSERT_EQ(paths.getFormats(), std::vector<unsigned>{TDataObject::CfHdrop});
  const Bytes &hdrop = *paths.getBlock(TDataObject::CfHdrop);
  ASSERT_EQ(hdrop.size(), 26u) << "20-byte header, \"a\\0\", \"bc\\0\" and the closing zero";
  // The header starts with the offset of the first name, a 32-bit little-endian number: 20, right
  // behind the header. The other bytes stay zero for 8-bit names.
  Bytes header(20, 0);
  header[0] = 20;
  EXPECT_EQ(Bytes(hdrop.begin(), hdrop.begin() + 20), header);
  EXPECT_EQ(Bytes(hdrop.begin() + 20, hdrop.end()), bytesOf("a\0bc\0\0", 6));

  TDataObject wide(std::vector<std::wstring>{L"\u00e9", L"\U0001F600"});
  const Bytes &w = *wide.getBlock(TDataObject::CfHdrop);
  EXPECT_EQ(w[16], 1) << "the wide flag";
  // UTF-16, low byte first: E9 00 and a zero unit, then U+1F600 as the surrogate pair D83D DE00
  // and its zero unit, then the closing zero unit. That makes 12 bytes, whatever the width of
  // wchar_t.
  EXPECT_EQ(Bytes(w.begin() + 20, w.end()),
            (Bytes{0xE9, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0}));

  EXPECT_EQ(*TDataObject(std::string("hi")).getBlock(TDataObject::CfText), bytesOf("hi\0", 3));
  EXPECT_EQ(*TDataObject(std::wstring(L"h\u00e9")).getBlock(TDataObject::CfUnicodeText),
            (Bytes{'h', 0, 0xE9, 0, 0, 0}));
  // Raw data gets no terminator: three bytes go in and three come out.
  const char raw[] = {1, 2, 3};
  TDataObject bitmap(TDataObject::Bitmap, raw, 3);
  EXPECT_EQ(*bitmap.getBlock(TDataObject::CfBitmap), (Bytes{1, 2, 3}));
  EXPECT_THROW(TDataObject(TDataObject::DataType(7), raw, 3), TInitFailed);

  TDataObject replaced(std::string("old"));
  replaced.setBlock(TDataObject::CfText, bytesOf("new\0", 4));
  EXPECT_EQ(replaced.getFormats().size(), 1u) << "a format offered again replaces its block";
}

// Names what decode() produced: a null pointer means that no offered format could be used, while
// "other" would show a kind of data these tests do not expect.
std::string describe(const TDataP &data) {
  if (!data) return "nothing";
  if (auto *files = dynamic_cast<const TFilePathListData *>(data.getPointer())) {
    std::string text = "files";
    for (const TFilePath &p : files->getFilePaths()) text += " " + p.getString();
    return text;
  }
  if (auto *text = dynamic_cast<const TTextData *>(data.getPointer()))
    return "text " + toUtf8String(text->getText());
  return "other";
}

// The order of preference does not depend on the order in which formats were added: text set later
// loses to files, yet wins over wide text set earlier.
TEST(DataObject, DecodesFilesFirstThenTextThenWideText) {
  TDataObject both(std::vector<std::wstring>{L"/tmp/a b", L"/tmp/\u00e9"});
  both.setBlock(TDataObject::CfText, bytesOf("plain\0", 6));
  EXPECT_EQ(describe(both.decode()), "files /tmp/a b /tmp/\xC3\xA9");

  TDataObject texts(std::wstring(L"wide \u00e9"));
  EXPECT_EQ(describe(texts.decode()), "text wide \xC3\xA9");
  texts.setBlock(TDataObject::CfText, bytesOf("eight\0ignored", 13));
  EXPECT_EQ(describe(texts.decode()), "text eight") << "8-bit text before wide text, up to its zero";

  EXPECT_EQ(describe(TDataObject().decode()), "nothing");
  const char raw[] = {1};
  EXPECT_EQ(describe(TDataObject(TDataObject::Bitmap, raw, 1).decode()), "nothing");

  // Paths over 4,095 characters are skipped, not cut; damaged blocks end
  // where their bytes end.
  std::wstring tooLong = L"/" + std::wstring(4095, L'x');
  // The first name has 1 + 4095 = 4096 characters, one over the limit. The short name behind it
  // must still be found, so the reader steps over the whole long name.
  TDataObject longPaths(std::vector<std::wstring>{tooLong, L"/ok"});
  EXPECT_EQ(describe(longPaths.decode()), "files /ok");
  TDataObject broken;
  // Four bytes cannot hold the 20-byte header, so the file list is given up and the text is tried.
  // That text has no closing zero either and ends with its eighth byte.
  broken.setBlock(TDataObject::CfHdrop, Bytes{0xFF, 0xFF, 0, 0});
  broken.setBlock(TDataObject::CfText, bytesOf("fallback", 8));
  EXPECT_EQ(describe(broken.decode()), "text fallback");
  // A header of 20 bytes and 8 characters make 28, which leaves the literal's own zero outside:
  // the name ends with the block.
  TDataObject open(TDataObject::FileList, "\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0/unended", 28);
  EXPECT_EQ(describe(open.decode()), "files /unended");
}

// The reading calls work on a wrapper; called on the object that was built from data, they throw.
TEST(DataObject, ReadsOnlyWhatItWraps) {
  TDataObject made(std::vector<std::string>{"/a", "/b"});
  std::vector<TDataObject::DataType> types;
  EXPECT_THROW(made.getDataTypes(types), TDragDropExpt);
  std::string text;
  EXPECT_THROW(made.getData(text), TDragDropExpt);

  // A byte behind the zero tells the two ways of reading apart: as a string it is "t", as raw
  // bytes all three come back.
  made.setBlock(TDataObject::CfText, bytesOf("t\0x", 3));
  TDataObject wrapper = TDataObject::wrapping(made);
  EXPECT_TRUE(wrapper.getDataTypes(types));
  EXPECT_EQ(types, (std::vector<TDataObject::DataType>{TDataObject::FileList, TDataObject::Text}));
  // Paths are appended to what the vector holds, so a caller who wants only the new ones has to
  // clear it first.
  std::vector<std::string> paths{"kept"};
  EXPECT_TRUE(wrapper.getData(paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"kept", "/a", "/b"}));
  EXPECT_TRUE(wrapper.getData(text));
  EXPECT_EQ(text, "t");
  unsigned char *bytes = nullptr;
  size_t count = 0;
  EXPECT_FALSE(wrapper.getData(TDataObject::Bitmap, bytes, count));
  // The block comes back in an array the caller owns and must free with delete[]. A format that is
  // not offered gives false instead.
  EXPECT_TRUE(wrapper.getData(TDataObject::Text, bytes, count));
  EXPECT_EQ(count, 3u);
  delete[] bytes;
}

TEST(PenTablet, ScalesPressureToZeroTo255AndClampsIt) {
  struct Case {
    bool button;
    // With `button` set, pressure counts from `release` over `buttonRange`: (60 - 10) / 200 * 255
    // = 63.75, so 64. Otherwise it counts from `minimum` over `range`: 512 / 1023 * 255 = 127.6,
    // so 128. A range of zero gives full pressure.
    long pressure, release, buttonRange, minimum, range;
    int expected;
  } cases[] = {
      {false, 512, 0, 0, 0, 1023, 128},     // device range, rounded
      {false, 1023, 0, 0, 0, 1023, 255},
      {false, 10, 0, 0, 10, 100, 0},        // at the device minimum
      {true, 60, 10, 200, 0, 1023, 64},     // on the pressure button's marks
      {true, 5, 10, 200, 0, 1023, 0},       // below the release mark
      {true, 900, 10, 200, 0, 1023, 255},   // beyond the press mark
      {false, 2000, 0, 0, 0, 1023, 255},    // beyond the device's maximum
      {true, 50, 50, 0, 0, 1023, 255},      // a zero range
      {false, 50, 0, 0, 0, 0, 255},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TTablet::pressure(c.button, c.pressure, c.release, c.buttonRange, c.minimum, c.range),
              c.expected)
        << c.pressure;
}

TEST(PenTablet, ScalesPositionsFromTheOutputExtentToTheScreen) {
  struct Case {
    // Each axis scales on its own, by root size over extent: 3840 / 1920 = 2 across and 1080 /
    // 1080 = 1 up. An extent of 0 gives 1, with no division.
    int rootW, rootH, extentW, extentH;
    double sx, sy;
  } cases[] = {
      {3840, 1080, 1920, 1080, 2, 1},  // two monitors side by side
      {1920, 2160, 1920, 1080, 1, 2},  // one above the other
      {1280, 1024, 1280, 1024, 1, 1},
      {1280, 1024, 0, 0, 1, 1},
  };
  for (const Case &c : cases) {
    // Zero is no expected result, so a scale left unwritten would fail.
    double sx = 0, sy = 0;
    TTablet::outputScale(c.rootW, c.rootH, c.extentW, c.extentH, sx, sy);
    EXPECT_DOUBLE_EQ(sx, c.sx);
    EXPECT_DOUBLE_EQ(sy, c.sy);
  }
}

}  // namespace
