// What a drop refuses before any target reads its files: paths that exist
// but are no readable regular file, each with the key naming the reason.
#include "tdropcheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tdata.h"
#include "testpaths.h"

TEST(DropCheck, RefusesWhatIsNoReadableRegularFileAndNamesWhy) {
  const std::string dir = kovtest::makeTempDir("dropcheck");
  std::ofstream(dir + "/scan.png") << "x";
  ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "/.png").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/folder.png").c_str(), 0700), 0);
  ASSERT_EQ(symlink("loop.png", (dir + "/loop.png").c_str()), 0);
  ASSERT_EQ(symlink("scan.png", (dir + "/link.png").c_str()), 0);
  ASSERT_EQ(symlink("gone.png", (dir + "/dangling.png").c_str()), 0);
  const struct {
    const char *name, *key;
  } cases[] = {
      {"scan.png", ""},
      {"link.png", ""},                      // a link to a file reads the file
      {"missing.png", ""},                   // the targets report it themselves
      {"walk..png", ""},                     // a numbered level: no file of its own
      {"pipe.png", "E_DropNotAFile_%1"},     // never opened: it would block
      {".png", "E_DropNotAFile_%1"},
      {"folder.png", "E_DropNotAFile_%1"},
      {"loop.png", "E_DropLinkLoop_%1"},
      {"dangling.png", "E_DropDanglingLink_%1"},  // not asked about first
  };
  for (const auto &c : cases)
    EXPECT_EQ(DropCheck::refusal(TFilePath(dir + "/" + c.name)), c.key) << c.name;
  // Permissions bind every user but the superuser.
  std::ofstream(dir + "/locked.png") << "x";
  chmod((dir + "/locked.png").c_str(), 0);
  if (geteuid() != 0) EXPECT_EQ(DropCheck::refusal(TFilePath(dir + "/locked.png")), "E_DropNoPermission_%1");

  // Only file lists are looked at; a list that passes is not refused.
  TTextData text(std::wstring(L"__level__x"));
  EXPECT_FALSE(DropCheck::refuseUnreadable(&text));
  TFilePathListData good({TFilePath(dir + "/scan.png"), TFilePath(dir + "/missing.png")});
  EXPECT_FALSE(DropCheck::refuseUnreadable(&good));
}
