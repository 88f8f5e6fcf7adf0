// Pictures dropped on the running program's viewer by names a file manager
// may hand over: a name with a line break and a byte that is not UTF-8 loads
// and shows on one line in the question; a picture that cannot be read is
// explained without a question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testpaths.h"
#include "timagewriter.h"
#include "traster.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

// A file URI of a path of any bytes.
std::string fileUri(const std::string &path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += char(c);
    } else {
      uri += '%';
      uri += digits[c >> 4];
      uri += digits[c & 15];
    }
  }
  return uri;
}

// Drops the file on the drawing room's viewer.
void drop(Program &p, Window w, const std::string &path) {
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(p.d, w, DefaultRootWindow(p.d), 300, 250, &sx, &sy, &child);
  kovtest::XdndSourceRun run;
  std::thread source([&] { run = kovtest::runXdndSource(fileUri(path) + "\r\n", "", sx, sy, false); });
  source.join();
  EXPECT_TRUE(run.finishedAccepted) << path;
}

// Pixels of the viewer near red (the camera box's dotted lines among them).
int redCount(Program &p, Window w) {
  int n = 0;
  for (uint32_t c : p.pixels(w, 120, 100, 580, 640)) n += (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 80;
  return n;
}

}  // namespace

TEST(DropNamesProgram, ANameWithALineBreakAndAStrayByteLoadsAndShowsOnOneLine) {
  Program p("dropnames");
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("dropnames");
  const std::string plain = dir + "/plain.png", odd = dir + "/two\nlines\xff.png";
  TRaster32P raster(200, 150);
  raster->fill(TPixelRGBM32(230, 30, 30));
  TImageWriter::save(TFilePath(plain), TRasterP(raster));
  ASSERT_EQ(std::rename(plain.c_str(), odd.c_str()), 0);
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showDrawingRoom(w));
  const int before = redCount(p, w);

  drop(p, w, odd);
  ASSERT_TRUE(p.waitUntil([&] { return p.lastMessage() == "Q_Vectorize_%1"; }, 8000)) << readFile(p.log);
  EXPECT_NE(readFile(p.log).find("Q_Vectorize_%1\t" + dir + "/two\\nlines\\xff.png\n"), std::string::npos)
      << readFile(p.log);
  ASSERT_TRUE(p.answer("Question", 1));
  EXPECT_TRUE(p.waitUntil([&] { return redCount(p, w) > before + 10000; }, 8000)) << readFile(p.log);
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"Q_Vectorize_%1"});
}

TEST(DropNamesProgram, APictureThatCannotBeReadIsExplainedWithoutAQuestion) {
  Program p("dropbad");
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("dropbad");
  // A picture cut short, a text named as a movie.
  const std::string cut = dir + "/cut.png", text = dir + "/notes.avi";
  {
    TRaster32P raster(64, 64);
    raster->fill(TPixelRGBM32(10, 200, 10));
    TImageWriter::save(TFilePath(dir + "/whole.png"), TRasterP(raster));
    std::string bytes = readFile(dir + "/whole.png");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(text) << "not a movie\n";
  }
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showDrawingRoom(w));
  // The cut picture's start reads but its pixels do not; the text is no
  // movie from its start: each is explained without a question.
  size_t seen = 0;
  for (const std::string &path : {cut, text}) {
    SCOPED_TRACE(path);
    drop(p, w, path);
    ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == seen + 1; }, 8000)) << readFile(p.log);
    EXPECT_EQ(p.lastMessage(), "E_Loading_%1_%2");
    EXPECT_NE(readFile(p.log).find(path), std::string::npos) << readFile(p.log);
    EXPECT_TRUE(p.answer("Error", 0));
    seen = p.messageKeys().size();
  }
  for (const std::string &k : p.messageKeys()) EXPECT_NE(k.rfind("Q_", 0), 0u) << k;
}
