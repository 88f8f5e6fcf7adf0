// File system and desktop services, on a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "testpaths.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tsystem.h"
#include "tthread.h"

namespace {

// A file that is missing or cannot be opened reads as an empty string, which lets the polling
// tests below ask for a file before a started program has written it.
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
  // Tells a variable that was unset from one set to an empty value, so the destructor restores the
  // right state.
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
  // Frames that differ just in number or in a letter after it become one name with an empty frame,
  // so the three walk files give walk..png. run..tif already has that form and takes in
  // run.0003.tif. A folder keeps its name even when it looks like a frame.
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
  // Removing a tree that is already gone is accepted, unlike deleteFile on a missing file above.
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
  // The empty destination folder matters: rename() by itself would replace an empty folder, so the
  // refusal needs a check of its own.
  EXPECT_THROW(TSystem::renameFile(dir + "other_files", dir + "run_files"), TException);
  // What remains is b.txt, c.txt, renamed.txt, run_files and other_files; a partial or temporary
  // file left by a failed copy would raise the count.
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
    // Seeking past the end before writing leaves holes. The last 4 bytes start at size - 4, so the
    // file is exactly 64 MiB with three small pieces of data; the stream closes with the block,
    // which gets them written before stat looks.
    out.seekp(size / 2);
    out << "middle";
    out.seekp(size - 4);
    out << "tail";
  }
  struct stat source;
  ASSERT_EQ(::stat(sparse.getString().c_str(), &source), 0);
  // st_blocks counts units of 512 bytes. Taking less than a quarter of the size on disk is the
  // sign of holes; without them the comparison below would show nothing, so the test stops here.
  ASSERT_LT(source.st_blocks * 512, size / 4) << "no holes on this file system";
  unsigned long long lastDone = 0, total = 0;
  // The progress counts the holes too: it never goes back and finishes at the full 64 MiB, not at
  // the few bytes of data.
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
  // Two entries, the source and the old copy: the stopped attempt leaves no partial file beside
  // them.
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
    // Grows the file without writing, so what follows the data is a hole. A copy that moved just
    // the data would end after 4 bytes, or at 0 for the second case, instead of at 4 MiB.
    std::filesystem::resize_file(file.getString(), size);
    TSystem::copyFile(copy, file, {});
    struct stat copied;
    ASSERT_EQ(::stat(copy.getString().c_str(), &copied), 0);
    EXPECT_EQ(copied.st_size, size);
    // Compared inside EXPECT_TRUE so that a failure does not print both 4 MiB strings.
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
  // rfind with position 0 tests for a prefix, as the date at the end varies. The path in the info
  // file is percent-encoded, so the space becomes %20, while the name under files keeps it.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir.getString() + "/out%20put.avi\nDeletionDate=", 0), 0u)
      << info;

  writeFile(first, "2");
  TSystem::moveFileToRecycleBin(first);
  // The first file already holds this name in the trash, so the second gets the suffix .2, and its
  // info file takes the same name so that the pair still belongs together.
  EXPECT_EQ(readFile(trash + "files" + "out put.avi.2"), "2");
  EXPECT_TRUE(TFileStatus(trash + "info" + "out put.avi.2.trashinfo").doesExist());

  TSystem::mkDir(dir + "scene_files");
  TSystem::moveFileToRecycleBin(dir + "scene_files");
  EXPECT_TRUE(TFileStatus(trash + "files" + "scene_files").isDirectory());
  EXPECT_THROW(TSystem::moveFileToRecycleBin(dir + "missing"), TException);
}

namespace {

// Whether the test passes before the deadline, with the messages sent to
// the GUI thread delivered on this one meanwhile.
bool deliverUntil(const std::function<bool()> &test, int ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Messages are delivered before the test runs, as a condition may depend on what a callback
    // has stored. The test comes before the deadline check, so it gets at least one try and a
    // success on the last round still counts.
    TThread::deliverQueuedMessages();
    if (test()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The late failures told, with whether each came on this thread; kept by
// the callbacks too, for one that comes after the test.
struct Failures {
  struct Told {
    std::vector<std::string> messages;
    bool onThisThread = true;
  };
  // Shared with each callback from tell(), so a report that arrives after this object is gone
  // still has somewhere to write. It must be declared before messages, which is a reference into
  // it and is initialised after it.
  std::shared_ptr<Told> told = std::make_shared<Told>();
  std::vector<std::string> &messages = told->messages;
  TSystem::LateFailure tell() const {
    // The thread is noted when tell() is called, so call it on the thread that is to receive the
    // reports.
    return [told = told, thread = std::this_thread::get_id()](const TException &e) {
      told->messages.push_back(toUtf8String(e.getMessage()));
      told->onThisThread = told->onThisThread && std::this_thread::get_id() == thread;
    };
  }
  bool onThisThread() const { return told->onThisThread; }
};

// Whether a started program has ended and was waited for.
bool reaped(const TFilePath &pidFile) {
  std::string pid = readFile(pidFile);
  // Signal 0 sends nothing and just checks that the process exists. A program that has ended still
  // counts as existing until it is waited for, so ESRCH means both have happened. An empty file
  // means that the pid has not been written yet, and stoi would throw on it.
  return !pid.empty() && ::kill(std::stoi(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

TEST(TSystem, ShowsDocumentsThroughXdgOpen) {
  TFilePath dir(kovtest::makeTempDir());
  // The name has characters a shell would act on, and the log must hold it unchanged, which shows
  // that the path arrives as one argument.
  TFilePath bin = dir + "bin", log = dir + "opened.txt", doc = dir + "a b;$(x).html";
  TSystem::mkDir(bin);
  writeFile(bin + "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + log.getString() + "'\n");
  ::chmod((bin + "xdg-open").getString().c_str(), 0755);
  writeFile(doc, "<html/>");
  ScopedEnv path("PATH", bin.getString() + ":/usr/bin:/bin");
  Failures failures;
  TSystem::showDocument(doc, failures.tell());
  EXPECT_TRUE(deliverUntil([&] { return readFile(log) == doc.getString(); })) << readFile(log);
  EXPECT_THROW(TSystem::showDocument(dir + "missing.html", failures.tell()), TException);
  ScopedEnv noPath("PATH", (dir + "nothing").getString());
  EXPECT_THROW(TSystem::showDocument(doc, failures.tell()), TException);
  EXPECT_TRUE(failures.messages.empty());
}

// The viewer's verdict, however late, is told on the GUI thread, and the
// caller does not wait for it: an opener of our own fails or succeeds at
// once or after longer than a wait for its verdict would last.
TEST(TSystem, AViewersFailureIsToldHoweverLateAndNotWaitedFor) {
  TFilePath dir(kovtest::makeTempDir());
  TFilePath bin = dir + "bin";
  TSystem::mkDir(bin);
  // Runs the file's ".how" beside it: how long it takes and how it ends.
  writeFile(bin + "xdg-open", "#!/bin/sh\necho $$ > \"$1.pid\"\n. \"$1.how\"\n");
  ::chmod((bin + "xdg-open").getString().c_str(), 0755);
  ScopedEnv path("PATH", bin.getString() + ":/usr/bin:/bin");
  constexpr double Late = 3.5;  // seconds: beyond the 3 s a caller once waited
  struct Case {
    const char *name;
    double seconds;
    int status;
  };
  const Case cases[] = {
      {"late fail;$(touch x).html", Late, 1},
      {"late fine.html", Late - 0.5, 0},
      {"quick fail.html", 0, 3},
      {"quick fine.html", 0, 0},
  };
  Failures failures;
  std::vector<std::string> expected;
  for (const Case &c : cases) {
    const TFilePath file = dir + c.name;
    writeFile(file, "<html/>");
    writeFile(TFilePath(file.getString() + ".how"), "sleep " + std::to_string(c.seconds) + "\nexit " + std::to_string(c.status) + "\n");
    const auto start = std::chrono::steady_clock::now();
    TSystem::showDocument(file, failures.tell());
    // The late openers run for 3 seconds or more, so a return within one second shows that the
    // call did not wait for them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << c.name;
    if (c.status) expected.push_back("No program could show " + file.getString());
  }
  auto allReaped = [&] {
    for (const Case &c : cases)
      if (!reaped(TFilePath((dir + c.name).getString() + ".pid"))) return false;
    return true;
  };
  // Also waits for the openers that succeed to be reaped; they send no message, so their pid files
  // are the sign to go by.
  EXPECT_TRUE(deliverUntil([&] { return failures.messages.size() >= expected.size() && allReaped(); }));
  std::sort(failures.messages.begin(), failures.messages.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(failures.messages, expected);
  EXPECT_TRUE(failures.onThisThread());
  EXPECT_FALSE(TFileStatus(dir + "x").doesExist());
}

// The program ignores SIGPIPE and SIGXFSZ; what it starts must not inherit
// that (a pipeline in a started script would run on past its reader).
TEST(TSystem, StartedProgramsTakeTheSignalsThisOneIgnores) {
  struct Ignored {
    // Each initialiser ignores the signal and keeps the former handler for the destructor. An
    // ignored signal stays ignored across exec, unlike a handled one, so it has to be reset on the
    // way to the started program.
    void (*pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    void (*size)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ~Ignored() { std::signal(SIGPIPE, pipe), std::signal(SIGXFSZ, size); }
  } ignored;
  TFilePath dir(kovtest::makeTempDir());
  // Fails when the shell finds SIGPIPE (bit 13) or SIGXFSZ (bit 25) ignored.
  const std::string check =
      "mask=0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status); echo $$ > " + (dir + "check").getString() +
      "; [ $(( mask & 0x1001000 )) -eq 0 ]";
  Failures failures;
  // Signal n is bit n - 1 of the mask, counted from 0: 13 gives 0x1000 and 25 gives 0x1000000,
  // together 0x1001000. The check exits with 0, and so causes no message, when neither is set.
  TSystem::runProgram({"sh", "-c", check}, failures.tell());
  // Fails on purpose: the one message expected below shows that failures do get through, which
  // gives meaning to the silence of the check.
  TSystem::runProgram({"sh", "-c", "echo $$ > " + (dir + "fail").getString() + "; exit 3"}, failures.tell());
  EXPECT_TRUE(deliverUntil([&] { return !failures.messages.empty() && reaped(dir + "check") && reaped(dir + "fail"); }));
  EXPECT_EQ(failures.messages, std::vector<std::string>{"A failure was reported by sh"});
}

TEST(TSystem, ReadsTheSettingsStoreAndKnowsTheUser) {
  TFilePath dir(kovtest::makeTempDir());
  ScopedEnv config("XDG_CONFIG_HOME", dir.getString());
  const std::string rootName = "SOFTWARE\\Corvane\\The Kov\\2.2 Kelm\\KovRoot";
  EXPECT_EQ(TSystem::getSystemValue(TFilePath(rootName)), "");
  TSystem::mkDir(dir + "kovstudio");
  // The file has its own escapes on top of those of C++: a doubled backslash in the name stands
  // for one, and the backslash and t in the quoted value for a tab.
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
  // 2026 is not a leap year, so the day before March 1 is February 28. Further down, month 13
  // carries over into January 2027.
  TTime yesterday = t - TDeltaTime::day;
  EXPECT_EQ(yesterday.getMonth(), 2);
  EXPECT_EQ(yesterday.getDay(), 28);
  EXPECT_EQ(yesterday.getHour(), 10);
  EXPECT_LT(yesterday, t);
  EXPECT_EQ(TTime(2026, 13, 1).getYear(), 2027);
  TTime now = TSystem::getCurrentTime();
  EXPECT_GE(now.getYear(), 2024);
}
