/*
 * Checks the level file functions on real files in a temporary folder: the fixture writes small
 * files, a test asks about, copies, renames or deletes levels, and the sorted folder listing is
 * compared with the names expected. A path with an empty frame part, such as "walk..png", stands
 * for a whole numbered sequence, while "walk.0002.png" names one frame. File contents matter only
 * where a copy is read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "levelfiles.h"
#include "testpaths.h"
#include "texception.h"

namespace fs = std::filesystem;

namespace {

struct LevelFilesTest : ::testing::Test {
  TFilePath dir{kovtest::makeTempDir("levelfiles")};
  // The stream is a temporary that closes at the end of the statement, so the text is written out
  // before the next call looks at the folder.
  void touch(const std::string &name, const std::string &text = "x") {
    std::ofstream((dir + name).getString()) << text;
  }
  // Sorted because directory_iterator promises no order, while the tests compare whole lists.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto &entry : fs::directory_iterator(dir.getString())) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

TEST_F(LevelFilesTest, ExistsByLevelOrByFrame) {
  touch("walk.0001.png");
  touch("walk.0002.png");
  touch("run.pli");
  EXPECT_TRUE(levelExists(dir + "walk..png"));
  EXPECT_TRUE(levelExists(dir + "walk.0002.png"));
  EXPECT_FALSE(levelExists(dir + "walk.0003.png"));
  EXPECT_FALSE(levelExists(dir + "jump..png"));
  EXPECT_TRUE(levelExists(dir + "run.pli"));
  EXPECT_FALSE(levelExists(dir + "missing" + "walk..png"));
}

TEST_F(LevelFilesTest, CopyRenameAndDeleteSequences) {
  touch("walk.0001.png", "1");
  touch("walk.0002.png", "2");
  touch("walk.0010.png", "10");
  // Shares the prefix "walk" but is another level, so copying and deleting "walk..png" must leave
  // it alone.
  touch("walker.0001.png");
  touch("run.pli");
  copyLevelFiles(dir + "copy..png", dir + "walk..png");
  EXPECT_EQ(names(), (std::vector<std::string>{"copy.0001.png", "copy.0002.png", "copy.0010.png", "run.pli",
                                               "walk.0001.png", "walk.0002.png", "walk.0010.png",
                                               "walker.0001.png"}));
  std::ifstream in((dir + "copy.0010.png").getString());
  std::string text;
  in >> text;
  EXPECT_EQ(text, "10");

  renameLevelFiles(dir + "moved.pli", dir + "run.pli");
  renameLevelFiles(dir + "single.0002.png", dir + "copy.0002.png");
  deleteLevelFiles(dir + "walk..png");
  deleteLevelFiles(dir + "copy.0001.png");
  EXPECT_EQ(names(), (std::vector<std::string>{"copy.0010.png", "moved.pli", "single.0002.png", "walker.0001.png"}));

  // A failing rename passes the failure on.
  touch("a.0001.png");
  touch("b.0001.png");
  EXPECT_THROW(renameLevelFiles(dir + "b..png", dir + "a..png"), TException);
  // Nothing to do when the folder cannot be listed.
  deleteLevelFiles(dir + "nowhere" + "x..png");
  copyLevelFiles(dir + "y..png", dir + "nowhere" + "x..png");
}

// A numbered level renamed is never left split over two names: a taken frame
// name is refused before any frame moves, and a move failing half way puts
// the frames moved back.
TEST_F(LevelFilesTest, RenamingALevelIsAllOrNothing) {
  // 246 characters and the 9 of ".0001.png" make 255, the usual limit for a file name; with the 10
  // of ".10000.png" they make 256, so only that frame's move fails.
  std::string longName(246, 'n');  // "n...n.0001.png" fits, "n...n.10000.png" is too long
  struct Case {
    std::vector<std::string> files;
    std::string from, to;
  } cases[] = {
      {{"a.0001.png", "a.0002.png", "a.0003.png", "b.0002.png"}, "a..png", "b..png"},
      {{"c.0001.png", "c.10000.png"}, "c..png", longName + "..png"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    fs::remove_all(dir.getString());
    fs::create_directories(dir.getString());
    for (const std::string &f : c.files) touch(f);
    EXPECT_THROW(renameLevelFiles(dir + c.to, dir + c.from), TException);
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
  }
}
