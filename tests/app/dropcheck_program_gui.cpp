// Paths that are no readable regular file, dropped from a file manager on
// the running program's viewer and sheet: refused at once with the reason,
// before any question; files whose start their reader refuses are refused
// naming the file and the reason, before any question too; the program goes
// on answering.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "timagewriter.h"
#include "traster.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

// Drops the path on a window point from another X client, answers the
// error box the drop shows (the drag ends once it is closed) and gives how
// the drag went; `key` gets the key of the box, "" when none came.
kovtest::XdndSourceRun dropRefused(Program &p, Window w, int x, int y, const std::string &path, std::string &key,
                                   const std::string &shot = "") {
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(p.d, w, DefaultRootWindow(p.d), x, y, &sx, &sy, &child);
  const size_t before = p.messageKeys().size();
  kovtest::XdndSourceRun run;
  std::thread source([&] { run = kovtest::runXdndSource("file://" + path + "\r\n", "", sx, sy, false); });
  key.clear();
  if (p.waitUntil([&] { return p.messageKeys().size() > before; }, 8000)) {
    key = p.messageKeys()[before];
    if (const char *dir = std::getenv("KOV_SHOTS"); dir && !shot.empty()) {
      p.waitUntil([&] { Window box = p.find("Error"); return box && boxDrawn(p.d, box); });
      std::string command = "import -window root " + std::string(dir) + "/" + shot + ".png";
      [[maybe_unused]] int rc = std::system(command.c_str());
    }
    p.answer("Error", 0);
  }
  source.join();
  return run;
}

}  // namespace

TEST(DropCheckProgram, AFifoAFolderAndALinkLoopAreRefusedAtOnceWherever) {
  const std::string dir = kovtest::makeTempDir("dropcheck-program");
  ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "/.png").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/folder.png").c_str(), 0700), 0);
  ASSERT_EQ(symlink("loop.png", (dir + "/loop.png").c_str()), 0);
  ASSERT_EQ(symlink("gone.png", (dir + "/dangling.png").c_str()), 0);
  Program p("dropcheck");
  ASSERT_NE(p.d, nullptr);
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);

  const struct {
    const char *name, *key;
  } cases[] = {
      {"pipe.png", "E_DropNotAFile_%1"},
      {".png", "E_DropNotAFile_%1"},
      {"folder.png", "E_DropNotAFile_%1"},
      {"loop.png", "E_DropLinkLoop_%1"},
      {"dangling.png", "E_DropDanglingLink_%1"},
  };
  // The drawing room's viewer.
  ASSERT_TRUE(p.showDrawingRoom(w));
  for (const auto &c : cases) {
    std::string key;
    const kovtest::XdndSourceRun run = dropRefused(p, w, 300, 250, dir + "/" + c.name, key, std::string("refused_") + c.name);
    EXPECT_EQ(key, c.key) << c.name << "\n" << readFile(p.log);
    EXPECT_TRUE(run.finished) << c.name;
    EXPECT_FALSE(run.finishedAccepted) << c.name;
  }
  EXPECT_NE(readFile(p.log).find("E_DropNotAFile_%1\t" + dir + "/pipe.png"), std::string::npos) << readFile(p.log);

  // The sheet's cells.
  ASSERT_TRUE(p.showRoom(w, 3));
  Window rows = p.sheetRows();
  ASSERT_TRUE(rows);
  Window cells = p.sheetCells(rows);
  ASSERT_TRUE(cells);
  for (const auto &c : cases) {
    std::string key;
    const kovtest::XdndSourceRun run = dropRefused(p, cells, 80, 30, dir + "/" + c.name, key);
    EXPECT_EQ(key, c.key) << c.name << "\n" << readFile(p.log);
    EXPECT_FALSE(run.finishedAccepted) << c.name;
  }

  // No question was asked, and the program still answers.
  for (const std::string &k : p.messageKeys()) EXPECT_NE(k.rfind("Q_", 0), 0u) << k;
  EXPECT_EQ(p.quit(w), 0);
}

namespace {

void putLittleEndian(std::string &bytes, size_t at, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = char(v >> (8 * i));
}

// A sound file of 16-bit samples whose header reads: `channels` channels at
// 8000 samples a second, a tenth of a second.
std::string wav(int channels) {
  std::string data(size_t(channels) * 2 * 800, '\0');
  std::string b = "RIFF....WAVEfmt " + std::string(20, '\0') + "data....";
  putLittleEndian(b, 4, std::uint32_t(b.size() - 8 + data.size()), 4);
  putLittleEndian(b, 16, 16, 4);
  putLittleEndian(b, 20, 1, 2);  // PCM
  putLittleEndian(b, 22, std::uint32_t(channels), 2);
  putLittleEndian(b, 24, 8000, 4);
  putLittleEndian(b, 28, 8000 * std::uint32_t(channels) * 2, 4);
  putLittleEndian(b, 32, std::uint32_t(channels) * 2, 2);
  putLittleEndian(b, 34, 16, 2);
  putLittleEndian(b, 40, std::uint32_t(data.size()), 4);
  return b + data;
}

// A noisy picture's PNG bytes (several kilobytes: it packs poorly).
std::string noisePng(const std::string &dir) {
  TRaster32P ras(64, 64);
  std::uint32_t x = 5;
  for (int y = 0; y < 64; ++y)
    for (int i = 0; i < 64; ++i) {
      x = x * 1664525u + 1013904223u;
      ras->pixels(y)[i] = TPixelRGBM32(x >> 24, x >> 16, x >> 8, 255);
    }
  TImageWriter::save(TFilePath(dir + "/noise.png"), TRasterP(ras));
  return readFile(dir + "/noise.png");
}

}  // namespace

// Pictures whose header reads but whose pixels do not (a cut download) are
// refused the same way, their pixels read before the question.
TEST(DropCheckProgram, ADamagedPictureOrSoundIsRefusedByNameWithoutAQuestion) {
  const std::string dir = kovtest::makeTempDir("dropcheck-damaged");
  std::ofstream(dir + "/scan.png") << "not a picture";
  std::ofstream(dir + "/voice.wav") << "RIFF....WAVEjunk";
  const std::string png = noisePng(dir);
  ASSERT_GT(png.size(), 6000u);
  std::ofstream(dir + "/download.png", std::ios::binary) << png.substr(0, 3000);
  std::ofstream(dir + "/header.png", std::ios::binary) << png.substr(0, 40);
  std::ofstream(dir + "/nine.wav", std::ios::binary) << wav(9);
  std::ofstream(dir + "/clicks.wav", std::ios::binary) << wav(1);
  Program p("dropcheck-damaged");
  ASSERT_NE(p.d, nullptr);
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(p.showDrawingRoom(w));
  ASSERT_TRUE(p.showRoom(w, 3));
  Window rows = p.sheetRows();
  ASSERT_TRUE(rows);
  Window cells = p.sheetCells(rows);
  ASSERT_TRUE(cells);
  // A soundtrack first: a sound that would load would be asked about
  // replacing it.
  std::vector<uint32_t> empty = p.pixels(cells, 0, 0, 200, 100);
  ASSERT_TRUE(p.dropFile(cells, 80, 30, dir + "/clicks.wav").finishedAccepted);
  ASSERT_TRUE(p.waitUntil([&] { return p.pixels(cells, 0, 0, 200, 100) != empty; })) << readFile(p.log);
  ASSERT_TRUE(p.waitStill(cells, 0, 0, 200, 100));
  const std::vector<uint32_t> loaded = p.pixels(cells, 0, 0, 200, 100);
  for (const char *name : {"scan.png", "voice.wav", "download.png", "header.png", "nine.wav"}) {
    for (bool onSheet : {false, true}) {
      SCOPED_TRACE(std::string(name) + (onSheet ? " on the sheet" : " on the viewer"));
      if (!onSheet) ASSERT_TRUE(p.showDrawingRoom(w));
      else ASSERT_TRUE(p.showRoom(w, 3));
      std::string key;
      const size_t before = readFile(p.log).size();
      dropRefused(p, onSheet ? cells : w, onSheet ? 80 : 300, onSheet ? 30 : 250, dir + "/" + name, key,
                  std::string("damaged_") + name + (onSheet ? "_sheet" : "_viewer"));
      EXPECT_EQ(key, "E_Loading_%1_%2") << readFile(p.log);
      EXPECT_NE(readFile(p.log).find(dir + "/" + name, before), std::string::npos) << readFile(p.log);
      if (onSheet) {
        ASSERT_TRUE(p.waitStill(cells, 0, 0, 200, 100));
        EXPECT_EQ(p.pixels(cells, 0, 0, 200, 100), loaded) << "the sheet changed";
      }
    }
  }
  for (const std::string &k : p.messageKeys()) EXPECT_NE(k.rfind("Q_", 0), 0u) << k;
  EXPECT_EQ(p.quit(w), 0);
}
