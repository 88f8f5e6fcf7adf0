// Paths that are no readable regular file, dropped from a file manager on
// the running program's viewer and sheet: refused at once with the reason,
// before any question; the program goes on answering.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

// Drops the path on a window point from another X client, answers the
// error box the drop shows (the drag ends once it is closed) and gives how
// the drag went; `key` gets the key of the box, "" when none came.
kovtest::XdndSourceRun dropRefused(Program &p, Window w, int x, int y, const std::string &path, std::string &key) {
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(p.d, w, DefaultRootWindow(p.d), x, y, &sx, &sy, &child);
  const size_t before = p.messageKeys().size();
  kovtest::XdndSourceRun run;
  std::thread source([&] { run = kovtest::runXdndSource("file://" + path + "\r\n", "", sx, sy, false); });
  key.clear();
  if (p.waitUntil([&] { return p.messageKeys().size() > before; }, 8000)) {
    key = p.messageKeys()[before];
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
  };
  // The drawing room's viewer.
  ASSERT_TRUE(p.showDrawingRoom(w));
  for (const auto &c : cases) {
    std::string key;
    const kovtest::XdndSourceRun run = dropRefused(p, w, 300, 250, dir + "/" + c.name, key);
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
