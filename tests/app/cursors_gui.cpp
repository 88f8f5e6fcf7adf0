// The tool cursors from their files: all present, one broken, the folder
// missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "apptest.h"
#include "tcursor.h"
#include "toolcursors.h"
#include "wswindow.h"

namespace {

namespace fs = std::filesystem;

// Loads the tool cursors three times into the same factory, first from a complete folder, then
// with one file damaged, then from a missing folder. Cursor 1 is the arrow that stands in for what
// fails, so each pass compares table ids with it and checks the logged messages.
TEST(ToolCursors, LoadEveryFileAndShowTheArrowForABrokenOneOrAMissingFolder) {
  apptest::makeRoot(false);
  ws::registerWindowProcedure([](const ws::Message &m) { return ws::defWindowProcedure(m); });
  TCursorFactory::init();
  std::string generated = (fs::read_symlink("/proc/self/exe").parent_path() / "cursors").string();
  // A private copy, so that damaging a file below leaves the generated cursors intact.
  std::string folder = kovtest::makeTempDir("cursors");
  for (const CursorTableEntry &entry : CursorTable)
    fs::copy_file(generated + "/" + entry.fileName, folder + "/" + entry.fileName);
  // Empties the log, so that the next check sees only this load's messages.
  apptest::takeMessages();
  loadToolCursors(TFilePath(folder));
  EXPECT_TRUE(apptest::takeMessages().empty());
  for (const CursorTableEntry &entry : CursorTable) {
    ASSERT_NE(TCursorFactory::getCursor(entry.id), nullptr) << entry.fileName;
    EXPECT_NE(TCursorFactory::getCursor(entry.id), TCursorFactory::getCursor(1)) << entry.fileName;
  }

  // The explicit length, 6 bytes plus 7 letters, is needed because the text starts with a zero
  // byte and would otherwise end there.
  apptest::writeText(TFilePath(folder + "/zoom.cur"), std::string("\0\0\2\0\1\0garbage", 13));
  loadToolCursors(TFilePath(folder));
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>{"E_LoadingCursors_%1"});
  EXPECT_EQ(TCursorFactory::getCursor(30), TCursorFactory::getCursor(1));
  EXPECT_NE(TCursorFactory::getCursor(6), TCursorFactory::getCursor(1));

  loadToolCursors(TFilePath(folder + "/missing"));
  // One message for the whole folder, not one per cursor.
  std::vector<std::string> messages = apptest::takeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "E_FileNotFound_%1\t" + folder + "/missing");
  for (const CursorTableEntry &entry : CursorTable)
    EXPECT_EQ(TCursorFactory::getCursor(entry.id), TCursorFactory::getCursor(1)) << entry.fileName;
}

}  // namespace
