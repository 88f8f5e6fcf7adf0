// File system and desktop services, on a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testpaths.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tsystem.h"

namespace {

std::string readFile(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const TFilePath &path, const std::string &text) {
  std::ofstream(path.getString(), std::ios::binary) << text;
}

std::vector<std::string> names(const std::vector<TFilePath> &paths) {
  std::vector<std::string> out;
  for (const TFilePath &path : paths) out.push_back(path.withoutParentDir().getString());
  return out;
}

// Sets an environment variable for one scope.
struct ScopedEnv {
  std::string name;
  std::string old;
  bool had;
  ScopedEnv(const char *n, const std::string &value) : name(n) {
    const char *o = std::getenv(n);
    had = o != nullptr;
    if (had) old = o;
    setenv(n, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

}  // namespace

TEST(TSystem, ReadsFoldersSortedWithFramesGroupedOnRequest) {
  TFilePath dir(kovtest::makeTempDir());
  for (const char *name : {"walk.0002.png", "b.txt", "walk.0001.png", "walk.0001a.png", "A.kov",
                           "run..tif", "run.0003.tif", ".hidden", "zz.0001.pli"})
    writeFile(dir + name, "x");
  TSystem::mkDir(dir + "sub.0001.dir");
  EXPECT_EQ(names(TSystem::readDirectory(dir)),
            (std::vector<std::string>{"A.kov", "b.txt", "run..tif", "run.0003.tif",
                                      "sub.0001.dir", "walk.0001.png", "walk.0001a.png",
                                      "walk.0002.png", "zz.0001.pli"}));
  EXPECT_EQ(names(TSystem::readDirectory(dir, true)),
            (std::vector<std::string>{"A.kov", "b.txt", "run..tif", "sub.0001.dir", "walk..png",
                                      "zz..pli"}));
  std::vector<TFilePath> list{TFilePath("kept")};
  TSystem::readDirectory(list, dir + "sub.0001.dir", false);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(TSystem::readDirectory(dir)[0], dir + "A.kov");
  EXPECT_THROW(TSystem::readDirectory(dir + "missing"), TException);
  EXPECT_THROW(TSystem::readDirectory(dir + "b.txt"), TException);
}

TEST(TSystem, MakesTouchesAndDeletes) {
  TFilePath dir(kovtest::makeTempDir());
  TFilePath deep = dir + "a" + "b" + "c";
  TSystem::mkDir(deep);
  TSystem::mkDir(deep);
  EXPECT_TRUE(TFileStatus(deep).isDirectory());

  TFilePath file = deep + "scene.kov";
  TSystem::touchFile(file);
  EXPECT_TRUE(TFileStatus(file).doesExist());
  writeFile(file, "content");
  TSystem::touchFile(file);
  EXPECT_EQ(readFile(file), "content");
  EXPECT_THROW(TSystem::mkDir(file), TException);
  EXPECT_THROW(TSystem::touchFile(dir + "none" + "x"), TException);

  EXPECT_THROW(TSystem::deleteFile(deep), TException);
  TSystem::deleteFile(file);
  EXPECT_FALSE(TFileStatus(file).doesExist());
  EXPECT_THROW(TSystem::deleteFile(file), TException);

  // A link inside the tree goes, its target stays.
  TFilePath outside = dir + "outside.txt";
  writeFile(outside, "keep");
  ASSERT_EQ(::symlink(outside.getString().c_str(), (deep + "link").getString().c_str()), 0);
  TSystem::rmDirTree(dir + "a");
  EXPECT_FALSE(TFileStatus(dir + "a").doesExist());
  EXPECT_EQ(readFile(outside), "keep");
  TSystem::rmDirTree(dir + "a");
  EXPECT_THROW(TSystem::rmDirTree(TFilePath("/")), TException);
  EXPECT_THROW(TSystem::rmDirTree(TFilePath()), TException);
}

TEST(TSystem, CopiesAndRenamesDestinationFirst) {
  TFilePath dir(kovtest::makeTempDir());
  TFilePath a = dir + "a.txt", b = dir + "b.txt", c = dir + "c.txt";
  writeFile(a, "alpha");
  writeFile(b, "beta");
  TSystem::copyFile(c, a);
  EXPECT_EQ(readFile(c), "alpha");
  TSystem::copyFile(b, a);
  EXPECT_EQ(readFile(b), "alpha");
  EXPECT_THROW(TSystem::copyFile(dir + "d.txt", dir + "none.txt"), TException);
  EXPECT_THROW(TSystem::copyFile(dir + "no" + "d.txt", a), TException);
  EXPECT_THROW(TSystem::copyFile(dir + "d.txt", dir), TException);

  writeFile(b, "beta");
  // An existing destination is refused and left as it was.
  EXPECT_THROW(TSystem::renameFile(b, a), TException);
  EXPECT_EQ(readFile(b), "beta");
  EXPECT_EQ(readFile(a), "alpha");
  TSystem::renameFile(dir + "renamed.txt", a);
  EXPECT_FALSE(TFileStatus(a).doesExist());
  EXPECT_EQ(readFile(dir + "renamed.txt"), "alpha");
  EXPECT_THROW(TSystem::renameFile(dir + "x.txt", a), TException);

  // Folders move too (a scene's data folder).
  TSystem::mkDir(dir + "walk_files");
  writeFile(dir + "walk_files" + "A.pli", "level");
  TSystem::renameFile(dir + "run_files", dir + "walk_files");
  EXPECT_EQ(readFile(dir + "run_files" + "A.pli"), "level");
  TSystem::mkDir(dir + "other_files");
  EXPECT_THROW(TSystem::renameFile(dir + "other_files", dir + "run_files"), TException);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.getString()),
                          std::filesystem::directory_iterator()),
            5);
}

// A sparse file's copy keeps its holes (it takes no more disk than the file)
// and reads the same; a copy stopped through its progress leaves the
// destination as it was.
TEST(TSystem, CopiesKeepHolesAndAStoppedCopyChangesNothing) {
  TFilePath dir(kovtest::makeTempDir("tsystem-sparse"));
  TFilePath sparse = dir + "sparse.bin", copy = dir + "copy.bin";
  const off_t size = 64 << 20;
  {
    std::ofstream out(sparse.getString(), std::ios::binary);
    out << "head";
    out.seekp(size / 2);
    out << "middle";
    out.seekp(size - 4);
    out << "tail";
  }
  struct stat source;
  ASSERT_EQ(::stat(sparse.getString().c_str(), &source), 0);
  ASSERT_LT(source.st_blocks * 512, size / 4) << "no holes on this file system";
  unsigned long long lastDone = 0, total = 0;
  TSystem::copyFile(copy, sparse, [&](unsigned long long done, unsigned long long all) {
    EXPECT_GE(done, lastDone);
    lastDone = done, total = all;
    return true;
  });
  struct stat copied;
  ASSERT_EQ(::stat(copy.getString().c_str(), &copied), 0);
  EXPECT_EQ(copied.st_size, size);
  EXPECT_LE(copied.st_blocks, source.st_blocks + 64);
  EXPECT_EQ(readFile(copy), readFile(sparse));
  EXPECT_EQ(total, (unsigned long long)size);
  EXPECT_EQ(lastDone, (unsigned long long)size);

  writeFile(copy, "before");
  EXPECT_THROW(TSystem::copyFile(copy, sparse, [](unsigned long long, unsigned long long) { return false; }),
               TException);
  EXPECT_EQ(readFile(copy), "before");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.getString()), std::filesystem::directory_iterator()),
            2);
}

// A file whose last extent is a hole, and one that is all hole: the copy
// has the whole size and the same bytes, the hole read as zeros.
TEST(TSystem, ACopyOfAFileEndingInAHoleKeepsItsSize) {
  TFilePath dir(kovtest::makeTempDir("tsystem-hole"));
  const off_t size = 4 << 20;
  const struct {
    const char *name, *data;
  } cases[] = {{"tail.bin", "head"}, {"empty.bin", ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TFilePath file = dir + c.name, copy = dir + (std::string("copy-") + c.name);
    writeFile(file, c.data);
    std::filesystem::resize_file(file.getString(), size);
    TSystem::copyFile(copy, file, {});
    struct stat copied;
    ASSERT_EQ(::stat(copy.getString().c_str(), &copied), 0);
    EXPECT_EQ(copied.st_size, size);
    EXPECT_TRUE(readFile(copy) == readFile(file)) << "the copies differ";
  }
}

TEST(TSystem, MovesFilesToTheFreedesktopTrash) {
  TFilePath dir(kovtest::makeTempDir());
  ScopedEnv dataHome("XDG_DATA_HOME", (dir + "data").getString());
  TFilePath trash = dir + "data" + "Trash";
  TFilePath first = dir + "out put.avi";
  writeFile(first, "1");
  TSystem::moveFileToRecycleBin(first);
  EXPECT_FALSE(TFileStatus(first).doesExist());
  EXPECT_EQ(readFile(trash + "files" + "out put.avi"), "1");
  std::string info = readFile(trash + "info" + "out put.avi.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir.getString() + "/out%20put.avi\nDeletionDate=", 0), 0u)
      << info;

  writeFile(first, "2");
  TSystem::moveFileToRecycleBin(first);
  EXPECT_EQ(readFile(trash + "files" + "out put.avi.2"), "2");
  EXPECT_TRUE(TFileStatus(trash + "info" + "out put.avi.2.trashinfo").doesExist());

  TSystem::mkDir(dir + "scene_files");
  TSystem::moveFileToRecycleBin(dir + "scene_files");
  EXPECT_TRUE(TFileStatus(trash + "files" + "scene_files").isDirectory());
  EXPECT_THROW(TSystem::moveFileToRecycleBin(dir + "missing"), TException);
}

TEST(TSystem, ShowsDocumentsThroughXdgOpen) {
  TFilePath dir(kovtest::makeTempDir());
  TFilePath bin = dir + "bin", log = dir + "opened.txt", doc = dir + "a b;$(x).html";
  TSystem::mkDir(bin);
  writeFile(bin + "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + log.getString() +
                                  "'\n[ \"$1\" != \"" + (dir + "bad.html").getString() +
                                  "\" ]\n");
  ::chmod((bin + "xdg-open").getString().c_str(), 0755);
  writeFile(doc, "<html/>");
  writeFile(dir + "bad.html", "<html/>");
  ScopedEnv path("PATH", bin.getString() + ":/usr/bin:/bin");
  TSystem::showDocument(doc);
  EXPECT_EQ(readFile(log), doc.getString());
  EXPECT_THROW(TSystem::showDocument(dir + "bad.html"), TException);
  EXPECT_THROW(TSystem::showDocument(dir + "missing.html"), TException);
  ScopedEnv noPath("PATH", (dir + "nothing").getString());
  EXPECT_THROW(TSystem::showDocument(doc), TException);
}

// The program ignores SIGPIPE and SIGXFSZ; what it starts must not inherit
// that (a pipeline in a started script would run on past its reader).
TEST(TSystem, StartedProgramsTakeTheSignalsThisOneIgnores) {
  struct Ignored {
    void (*pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    void (*size)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ~Ignored() { std::signal(SIGPIPE, pipe), std::signal(SIGXFSZ, size); }
  } ignored;
  // Fails when the shell finds SIGPIPE (bit 13) or SIGXFSZ (bit 25) ignored.
  const std::string check =
      "mask=0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status); [ $(( mask & 0x1001000 )) -eq 0 ]";
  EXPECT_NO_THROW(TSystem::runProgram({"sh", "-c", check}));
  EXPECT_THROW(TSystem::runProgram({"sh", "-c", "exit 3"}), TException);
}

TEST(TSystem, ReadsTheSettingsStoreAndKnowsTheUser) {
  TFilePath dir(kovtest::makeTempDir());
  ScopedEnv config("XDG_CONFIG_HOME", dir.getString());
  const std::string rootName = "SOFTWARE\\Corvane\\The Kov\\2.2 Kelm\\KovRoot";
  EXPECT_EQ(TSystem::getSystemValue(TFilePath(rootName)), "");
  TSystem::mkDir(dir + "kovstudio");
  writeFile(dir + "kovstudio" + "settings",
            "<settings>\n"
            "  <variable name=\"SOFTWARE\\\\Corvane\\\\The Kov\\\\2.2 Kelm\\\\KovRoot\">\"/opt/kov\\troot\"</variable>\n"
            "  <variable name=\"Other\">x</variable>\n"
            "</settings>\n");
  EXPECT_EQ(TSystem::getSystemValue(TFilePath(rootName)), "/opt/kov\troot");
  EXPECT_EQ(TSystem::getSystemValue(TFilePath("Missing")), "");

  EXPECT_FALSE(TSystem::getUserName().empty());
  EXPECT_TRUE(TFileStatus(TSystem::getBinDir() + "test_vmbcore").doesExist());
  EXPECT_EQ(TSystem::getDisks(), std::vector<TFilePath>{TFilePath("/")});
  TSystem::loadStandardPlugins();
}

TEST(TTime, GivesCalendarFieldsAndSteps) {
  TTime t(2026, 3, 1, 10, 30, 5);
  EXPECT_EQ(t.getYear(), 2026);
  EXPECT_EQ(t.getMonth(), 3);
  EXPECT_EQ(t.getDay(), 1);
  EXPECT_EQ(t.getHour(), 10);
  EXPECT_EQ(t.getFormattedString("%b %d"), "Mar 01");
  TTime yesterday = t - TDeltaTime::day;
  EXPECT_EQ(yesterday.getMonth(), 2);
  EXPECT_EQ(yesterday.getDay(), 28);
  EXPECT_EQ(yesterday.getHour(), 10);
  EXPECT_LT(yesterday, t);
  EXPECT_EQ(TTime(2026, 13, 1).getYear(), 2027);
  TTime now = TSystem::getCurrentTime();
  EXPECT_GE(now.getYear(), 2024);
}
