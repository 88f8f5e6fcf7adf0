// Saving through temporaries, runs of files and folder swaps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "testpaths.h"
#include "texception.h"
#include "timagewriter.h"
#include "tpli.h"
#include "tsafefile.h"
#include "tsettingsfile.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, so a missing file shows up as a wrong
// value and not as an error.
std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::string &path, const std::string &text) {
  // The unnamed stream is destroyed at the end of the statement, so the text is written out and
  // the file closed before the caller goes on.
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> entries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order; sorting allows comparison with an exact list. Dot
  // files are listed too, so leftover temporaries show up.
  std::sort(names.begin(), names.end());
  return names;
}

// Turns an outcome into text: the message of a TException, or a fixed phrase when nothing is
// thrown. Other exceptions pass through to the test.
std::string messageOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const TException &e) {
    return e.what();
  }
  return "(no failure)";
}

// Gives the number of a process that has ended. The wait matters: until it is reaped, a finished
// child still occupies its process number. The child leaves by _exit so that it runs none of the
// test program's exit handlers.
pid_t deadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// Makes a file impossible to delete, even for root (immutable); false when
// this file system can't.
bool makeUndeletable(const std::string &path, bool on) {
  // Deleting a file needs write permission on its folder, not on the file, so an ordinary user
  // locks the parent folder. Root bypasses those permissions and takes the flag route below.
  if (geteuid() != 0) {
    return ::chmod(fs::path(path).parent_path().c_str(), on ? 0555 : 0755) == 0;
  }
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // One bit is changed in the flags just read, so the file's other flags survive. If reading them
  // failed, `ok` is false and nothing is written back.
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TEST(TSafeFile, ReplacesAFileAndLeavesNoTemporary) {
  std::string dir = kovtest::makeTempDir();
  writeText(dir + "/a.txt", "old");
  TSaveFile::save(TFilePath(dir + "/a.txt"), "new", 3);
  EXPECT_EQ(readText(dir + "/a.txt"), "new");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"a.txt"});

  // Not committed: the target stays, the temporary goes.
  {
    TSaveFile file(TFilePath(dir + "/a.txt"));
    file.write("half", 4);
  }
  EXPECT_EQ(readText(dir + "/a.txt"), "new");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"a.txt"});
}

TEST(TSafeFile, NeverWritesThroughAPlantedLink) {
  // The pli writer once used the fixed name "<file>.tmp".
  std::string dir = kovtest::makeTempDir();
  writeText(dir + "/outside", "keep");
  fs::create_symlink(dir + "/outside", dir + "/a.pli.tmp");
  TPliLevel level;
  TPli::save(TFilePath(dir + "/a.pli"), level);
  EXPECT_EQ(readText(dir + "/outside"), "keep");
  // symlink_status looks at the entry itself; a check that follows links would also accept a link
  // to a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/a.pli")));
}

TEST(TSafeFile, RemovesTemporariesOfDeadProcessesOnly) {
  std::string dir = kovtest::makeTempDir();
  std::string dead = dir + "/.settings." + std::to_string(deadPid()) + "-7.part";
  // The parent process is running during the test, so its temporary counts as in use and must
  // stay.
  std::string alive = dir + "/.settings." + std::to_string(getppid()) + "-7.part";
  std::string older = dir + "/.settings." + std::to_string(deadPid()) + ".3.tmp";  // earlier writers
  std::string user = dir + "/.notes.part";
  for (const std::string &name : {dead, older, alive, user}) writeText(name, "x");
  // The clean-up is part of an ordinary save. ".notes.part" carries no process number, so it must
  // not be mistaken for a temporary.
  TSaveFile::save(TFilePath(dir + "/settings"), "v", 1);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(user));
}

TEST(TSafeFile, ErrorsNameTheReason) {
  std::string dir = kovtest::makeTempDir();
  EXPECT_NE(messageOf([&] { TSaveFile::save(TFilePath(dir + "/missing/a.txt"), "x", 1); })
                .find("No such file or directory"),
            std::string::npos);
  // 300 characters exceed the 255 bytes that common Linux file systems allow for one name.
  std::string longName = dir + "/" + std::string(300, 'n');
  EXPECT_NE(messageOf([&] { TSaveFile::save(TFilePath(longName), "x", 1); }).find("File name too long"),
            std::string::npos);
  EXPECT_NE(messageOf([&] {
              TSettingsFile::write(TFilePath(dir + "/" + std::string(300, 's')), {{"a", "b"}});
            }).find("File name too long"),
            std::string::npos);
  TRaster32P ras(2, 2);
  ras->fill(TPixelRGBM32(1, 2, 3));
  EXPECT_NE(messageOf([&] { TImageWriter::save(TFilePath(dir + "/missing/a.png"), TRasterP(ras)); })
                .find("No such file or directory"),
            std::string::npos);
  // A name just short enough for the target still gets a temporary.
  std::string fits = dir + "/" + std::string(250, 'f');
  // A temporary named like those above, with a dot, the target's name, a process number and
  // "-7.part", would need at least 1 + 250 + 1 + 1 + 7 = 260 bytes, so the long name can't be used
  // whole.
  TSaveFile::save(TFilePath(fits), "x", 1);
  EXPECT_EQ(readText(fits), "x");
}

TEST(TSafeFile, ABatchThatFailsLeavesEveryTargetAsItWas) {
  std::string dir = kovtest::makeTempDir();
  writeText(dir + "/f.0001.png", "old1");
  writeText(dir + "/f.0002.png", "old2");
  // The third target's folder does not exist. The whole block is inside the macro, so the failure
  // may come from add or from commit. Unwinding destroys the batch, which has to take the finished
  // temporaries of the first two files with it.
  EXPECT_THROW(
      {
        TSaveBatch batch;
        batch.add(TFilePath(dir + "/f.0001.png"), "new1", 4);
        batch.add(TFilePath(dir + "/f.0002.png"), "new2", 4);
        batch.add(TFilePath(dir + "/gone/f.0003.png"), "new3", 4);
        batch.commit();
      },
      TException);
  EXPECT_EQ(readText(dir + "/f.0001.png"), "old1");
  EXPECT_EQ(readText(dir + "/f.0002.png"), "old2");
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"f.0001.png", "f.0002.png"}));

  TSaveBatch batch;
  batch.add(TFilePath(dir + "/f.0001.png"), "new1", 4);
  batch.add(TFilePath(dir + "/f.0002.png"), "new2", 4);
  batch.commit();
  EXPECT_EQ(readText(dir + "/f.0001.png"), "new1");
  EXPECT_EQ(readText(dir + "/f.0002.png"), "new2");
}

TEST(TSafeFile, OpensOnlyRegularFilesWithoutBlocking) {
  std::string dir = kovtest::makeTempDir();
  // A plain open of a pipe for reading waits until a writer appears, so a blocking open would hang
  // the test here.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(TSafeFile::openRegularFile(TFilePath(dir + "/pipe")), -1);
  // errno has to be read before another call can change it.
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(TSafeFile::openRegularFile(TFilePath(dir)), -1);
  writeText(dir + "/plain", "x");
  int fd = TSafeFile::openRegularFile(TFilePath(dir + "/plain"));
  EXPECT_GE(fd, 0);
  // Opening without blocking must not leak to the caller, who gets a descriptor in normal blocking
  // mode.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close(fd);
}

namespace {

// A group "s" in `dir`: a folder "s_files" holding `version` and a file
// "s.txt" naming the version.
void writeGroup(const std::string &dir, const std::string &version) {
  // Both entries are built in the work folder and reach `dir` through commit, which is given their
  // names. A group that is already being saved makes this function throw.
  TFolderSwap swap(TFilePath(dir), L"s");
  std::string work = swap.getWorkFolder().getString();
  fs::create_directory(work + "/s_files");
  writeText(work + "/s_files/data", version);
  writeText(work + "/s.txt", version);
  swap.commit({L"s_files", L"s.txt"});
}

// These are changed in forked children only, so the parent's copies stay 0 and each child starts
// counting afresh.
int g_renames = 0, g_killAt = 0;
// _exit runs no destructors, so the swap gets no chance to tidy up, as in a real kill. Status 3
// tells the parent that the chosen rename was reached.
void killAtRename() {
  if (++g_renames == g_killAt) _exit(3);
}

}  // namespace

TEST(TFolderSwap, AKillAfterAnyRenameIsCompletedByRecover) {
  // The number of renames is not written down here. The kill point moves on by one until a child
  // finishes with status 0, so that last round also checks an undisturbed save.
  for (int killAt = 1;; ++killAt) {
    std::string dir = kovtest::makeTempDir();
    writeGroup(dir, "one");
    pid_t pid = fork();
    if (pid == 0) {
      g_killAt = killAt;
      TSafeFile::setRenameHook(killAtRename);
      writeGroup(dir, "two");
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    bool killed = WEXITSTATUS(status) == 3;
    // The child has been waited for, so any lock it held is gone before recovery starts.
    TFolderSwap::recover(TFilePath(dir), L"s");
    // Whole: the file and the folder of one version.
    std::string version = readText(dir + "/s.txt");
    // For the first kill point either version will do, as long as the file and the folder agree.
    EXPECT_EQ(readText(dir + "/s_files/data"), version) << "kill after rename " << killAt;
    // The new version is complete before the first rename of the swap.
    if (killAt >= 2) {
      EXPECT_EQ(version, "two") << "kill after rename " << killAt;
    }
    // The next save clears what the killed one left.
    writeGroup(dir, "three");
    // The lock file stays between saves; the work folder and the old data must be gone.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{".s.lock", "s.txt", "s_files"}))
        << "kill after rename " << killAt;
    if (!killed) break;
    // Stops the loop with a failure if the children never get through to the end.
    ASSERT_LT(killAt, 20);
  }
}

TEST(TFolderSwap, ASecondSaverFailsCleanly) {
  std::string dir = kovtest::makeTempDir();
  writeGroup(dir, "one");
  {
    TFolderSwap first(TFilePath(dir), L"s");
    std::string message = messageOf([&] { TFolderSwap second(TFilePath(dir), L"s"); });
    EXPECT_NE(message.find("being saved by another program"), std::string::npos) << message;
  }
  // A lock held by another process the same way.
  int fd = ::open((dir + "/.s.lock").c_str(), O_RDWR);
  // flock belongs to the open file, not to the process, so this lock conflicts with a separate
  // open of the same file even within one program. Closing `fd` releases it, and the save of
  // "three" can then succeed.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_THROW(writeGroup(dir, "two"), TException);
  close(fd);
  EXPECT_EQ(readText(dir + "/s.txt"), "one");
  writeGroup(dir, "three");
  EXPECT_EQ(readText(dir + "/s_files/data"), "three");
  EXPECT_EQ(entries(dir), (std::vector<std::string>{".s.lock", "s.txt", "s_files"}));
}

TEST(TFolderSwap, OldDataThatCannotBeDeletedIsToldOnceAndLaterSavesWork) {
  std::string dir = kovtest::makeTempDir();
  writeGroup(dir, "one");
  std::string stuck = dir + "/s_files/data";
  // The test is skipped where neither the folder permissions nor the flag can be set.
  if (!makeUndeletable(stuck, true)) GTEST_SKIP() << "no way to make an undeletable file here";
  std::wstring note;
  {
    TFolderSwap swap(TFilePath(dir), L"s");
    std::string work = swap.getWorkFolder().getString();
    fs::create_directory(work + "/s_files");
    writeText(work + "/s_files/data", "two");
    writeText(work + "/s.txt", "two");
    // The new version is in place by now, so old data that can't be removed is reported in the
    // returned note and not as an exception.
    note = swap.commit({L"s_files", L"s.txt"});
  }
  EXPECT_NE(note.find(L"could not be deleted"), std::wstring::npos);
  EXPECT_EQ(readText(dir + "/s.txt"), "two");
  EXPECT_EQ(readText(dir + "/s_files/data"), "two");
  // Later saves work and say nothing more.
  TFolderSwap swap(TFilePath(dir), L"s");
  std::string work = swap.getWorkFolder().getString();
  fs::create_directory(work + "/s_files");
  writeText(work + "/s_files/data", "three");
  writeText(work + "/s.txt", "three");
  // An empty note is expected although the first version's data is still locked: the user has been
  // told already.
  EXPECT_EQ(swap.commit({L"s_files", L"s.txt"}), L"");
  EXPECT_EQ(readText(dir + "/s_files/data"), "three");
  // Let the test's folder go.
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename() == "data") makeUndeletable(entry.path(), false);
}

// What a swap killed during its clean-up leaves: every entry is in, and the
// swap folder holds its list, or only what was not listed, or nothing. The
// next load and the next save complete it.
TEST(TFolderSwap, ASwapKilledDuringItsCleanUpIsCompleted) {
  // The rename hook can stop a save at renames only, so states that arise between deletions are
  // laid out by hand.
  struct Leftover {
    const char *name;
    std::vector<std::string> files;  // in the swap folder
    bool oldData;                    // ".s.old.s_files" still there
  } cases[] = {
      {"an empty swap", {}, false},
      {"a swap holding an unlisted file", {"stray"}, false},
      {"a swap holding its list", {".order"}, false},
      {"a swap holding its list, the old data beside it", {".order"}, true},
  };
  for (const Leftover &c : cases) {
    // Each state is tried twice in a fresh folder: with recovery before the save, and with the
    // save alone, which must then clear the leftovers itself.
    for (bool loadFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (loadFirst ? ", loaded" : ", saved"));
      std::string dir = kovtest::makeTempDir();
      // The group is whole at "two" before the leftovers are added, so recovery has nothing to
      // bring in.
      writeGroup(dir, "two");
      fs::create_directory(dir + "/.s.swap");
      for (const std::string &file : c.files)
        writeText(dir + "/.s.swap/" + file, file == ".order" ? "s_files\ns.txt\n" : "x");
      if (c.oldData) {
        fs::create_directory(dir + "/.s.old.s_files");
        // The old data holds "one", so the check for "two" after recovery would show it being
        // wrongly put back.
        writeText(dir + "/.s.old.s_files/data", "one");
      }
      if (loadFirst) {
        EXPECT_EQ(messageOf([&] { TFolderSwap::recover(TFilePath(dir), L"s"); }), "(no failure)");
        EXPECT_EQ(entries(dir), (std::vector<std::string>{".s.lock", "s.txt", "s_files"}));
        EXPECT_EQ(readText(dir + "/s_files/data"), "two");
      }
      EXPECT_EQ(messageOf([&] { writeGroup(dir, "three"); }), "(no failure)");
      EXPECT_EQ(readText(dir + "/s.txt"), "three");
      EXPECT_EQ(readText(dir + "/s_files/data"), "three");
      EXPECT_EQ(entries(dir), (std::vector<std::string>{".s.lock", "s.txt", "s_files"}));
    }
  }
}
