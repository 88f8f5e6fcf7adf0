// Scene saves that are killed, raced or meet hostile files in the data
// folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "scenetestutil.h"
#include "testpaths.h"
#include "tistream.h"
#include "tlevelwriter.h"
#include "tostream.h"
#include "tsafefile.h"

using namespace scenetest;
namespace fs = std::filesystem;

namespace {

std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TImageP rasterImage(int shade) {
  TRaster32P raster(4, 3);
  raster->fill(TPixelRGBM32(shade, shade, shade, 255));
  return TImageP(new TRasterImage(raster));
}

// Version 1 or 2 of a scene: other properties, drawings and frame files.
void buildVersion(TSceneModel &scene, int version) {
  scene.getProperties()->setFps(version == 1 ? 7 : 9);
  TXshLevel *walk = scene.getLevelSet()->createLevelNamed(L"walk", makeVectorLevel(version + 1));
  scene.setSpecialLevel(0, 1, walk);
  TLevelP frames(new TLevel());
  for (int i = 1; i <= 2 + version; ++i) frames->setFrame(TFrameId(i), rasterImage(40 * version + i));
  TXshLevel *paper = scene.getLevelSet()->createLevelNamed(L"pape", frames);
  paper->setRaster(true);
  paper->setPath(TFilePath("pape..png"));
  scene.setSpecialLevel(0, 0, paper);
}

// Runs this program's test `name` in a fresh process with `env` set;
// returns its exit status (-1 when it did not exit).
int runTest(const std::string &name, const std::vector<std::pair<std::string, std::string>> &env) {
  pid_t child = fork();
  if (child == 0) {
    for (auto &[key, value] : env) setenv(key.c_str(), value.c_str(), 1);
    std::string filter = "--gtest_filter=" + name;
    execl("/proc/self/exe", "test", filter.c_str(), nullptr);
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int g_renames = 0, g_killAt = 0;
void killAtRename() {
  if (++g_renames == g_killAt) _exit(42);
}

}  // namespace

// Run by the crash-point test: saves version 2, ended after rename N.
TEST(SceneSaveChild, SaveVersionTwo) {
  const char *file = std::getenv("KOV_SAVE_FILE");
  if (!file) GTEST_SKIP() << "run by SceneSave.AKillAfterAnyRenameLeavesASceneThatLoads";
  g_killAt = std::atoi(std::getenv("KOV_SAVE_KILL_AT"));
  TSceneModel scene;
  buildVersion(scene, 2);
  TSafeFile::setRenameHook(killAtRename);
  scene.save(TFilePath(file));
}

// Run by the crash-point test: loads the scene and writes what it holds.
TEST(SceneSaveChild, LoadAndDescribe) {
  const char *file = std::getenv("KOV_LOAD_FILE");
  if (!file) GTEST_SKIP() << "run by SceneSave.AKillAfterAnyRenameLeavesASceneThatLoads";
  TSceneModel scene;
  scene.load(TFilePath(file));
  std::ofstream(std::getenv("KOV_LOAD_OUT")) << describe(scene);
}

TEST(SceneSave, AKillAfterAnyRenameLeavesASceneThatLoads) {
  // Each version as a fresh process loads it after a whole save.
  std::string versions[3];
  for (int version : {1, 2}) {
    std::string dir = kovtest::makeTempDir("version");
    TSceneModel scene;
    buildVersion(scene, version);
    scene.save(TFilePath(dir + "/s.kov"));
    ASSERT_EQ(runTest("SceneSaveChild.LoadAndDescribe",
                      {{"KOV_LOAD_FILE", dir + "/s.kov"}, {"KOV_LOAD_OUT", dir + "/loaded.txt"}}),
              0);
    versions[version] = readText(dir + "/loaded.txt");
  }
  ASSERT_NE(versions[1], versions[2]);
  int lastKill = 0;
  for (int killAt = 1; killAt < 100; ++killAt) {
    std::string dir = kovtest::makeTempDir("crash");
    std::string scene = dir + "/s.kov";
    {
      TSceneModel first;
      buildVersion(first, 1);
      first.save(TFilePath(scene));
    }
    int status = runTest("SceneSaveChild.SaveVersionTwo",
                         {{"KOV_SAVE_FILE", scene}, {"KOV_SAVE_KILL_AT", std::to_string(killAt)}});
    ASSERT_TRUE(status == 0 || status == 42) << "kill at " << killAt << ": status " << status;
    std::string out = dir + "/loaded.txt";
    EXPECT_EQ(runTest("SceneSaveChild.LoadAndDescribe", {{"KOV_LOAD_FILE", scene}, {"KOV_LOAD_OUT", out}}),
              0)
        << "the scene killed after rename " << killAt << " does not load";
    std::string loaded = readText(out);
    EXPECT_TRUE(loaded == versions[1] || loaded == versions[2])
        << "the scene killed after rename " << killAt << " mixes versions:\n"
        << loaded;
    if (status == 0) break;
    lastKill = killAt;
  }
  // Each frame file, the drawing, the icon, the scene file and the swap.
  EXPECT_GE(lastKill, 8);
}

// A save killed in its last clean-up, between removing the swap's list and
// the swap folder, leaves the folder empty: the scene opens and saves.
TEST(SceneSave, ASwapLeftEmptyByAKilledCleanUpOpensAndSaves) {
  std::string dir = kovtest::makeTempDir("emptyswap");
  TFilePath path(dir + "/s.kov");
  std::string saved[3];
  for (int version : {1, 2}) {
    TSceneModel scene;
    buildVersion(scene, version);
    scene.save(path);
    TSceneModel reread;
    reread.load(path);
    saved[version] = describe(reread);
  }
  fs::create_directory(dir + "/.s.swap");
  TSceneModel loaded;
  EXPECT_NO_THROW(loaded.load(path));
  EXPECT_EQ(describe(loaded), saved[2]);
  EXPECT_FALSE(fs::exists(dir + "/.s.swap"));

  fs::create_directory(dir + "/.s.swap");
  TSceneModel first;
  buildVersion(first, 1);
  EXPECT_NO_THROW(first.save(path));
  TSceneModel reread;
  reread.load(path);
  EXPECT_EQ(describe(reread), saved[1]);
  EXPECT_FALSE(fs::exists(dir + "/.s.swap"));
}

TEST(SceneSave, ASecondSaveOfTheSameSceneFailsAndTheFirstStands) {
  std::string dir = kovtest::makeTempDir("race");
  TFilePath path(dir + "/s.kov");
  TSceneModel first;
  buildVersion(first, 1);
  first.save(path);
  std::string saved = readText(path.getString());

  // Another program saving holds the scene's lock.
  int fd = ::open((dir + "/.s.lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  TSceneModel second;
  buildVersion(second, 2);
  try {
    second.save(path);
    ADD_FAILURE() << "no failure";
  } catch (const TException &e) {
    EXPECT_NE(std::string(e.what()).find("another program"), std::string::npos) << e.what();
  }
  ::close(fd);
  EXPECT_EQ(readText(path.getString()), saved);
  TSceneModel reread;
  reread.load(path);
  EXPECT_EQ(describe(reread), describe(first));
  second.save(path);
  EXPECT_NE(readText(path.getString()), saved);
}

namespace {

std::vector<std::wstring> g_notes;
void keepNote(const std::wstring &text) { g_notes.push_back(text); }

// Makes a file impossible to delete (immutable for root, a read-only folder
// otherwise); false when this file system can't.
bool makeUndeletable(const std::string &path, bool on) {
  if (geteuid() != 0) return ::chmod(fs::path(path).parent_path().c_str(), on ? 0555 : 0755) == 0;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TEST(SceneSave, OldDataThatCannotBeDeletedIsToldOnceAndLaterSavesWork) {
  std::string dir = kovtest::makeTempDir("leftover");
  TFilePath path(dir + "/s.kov");
  TSceneModel scene;
  buildVersion(scene, 1);
  scene.save(path);
  std::string stuck = dir + "/s_files/icon.bmp";
  if (!makeUndeletable(stuck, true)) GTEST_SKIP() << "no way to make an undeletable file here";
  g_notes.clear();
  TSceneModel::setNotice(keepNote);
  TSceneModel second;
  buildVersion(second, 2);
  second.save(path);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_NE(g_notes[0].find(L"could not be deleted"), std::wstring::npos);
  second.getProperties()->setFps(12);
  second.save(path);
  second.save(path);
  EXPECT_EQ(g_notes.size(), 1u);  // told once
  TSceneModel::setNotice(nullptr);
  TSceneModel reread;
  reread.load(path);
  EXPECT_EQ(reread.getProperties()->getFps(), 12);
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename() == "icon.bmp") makeUndeletable(entry.path(), false);
}

namespace {

// A scene file holding one raster level of `frames` frames ("pape.0001.png"
// ... in "scene_files"); the path of the scene file.
TFilePath storeFrames(const TFilePath &dir, int frames) {
  TLevelP level(new TLevel());
  for (int i = 1; i <= frames; ++i) level->setFrame(TFrameId(i), rasterImage(30 * i));
  TXshLevelP xl(new TXshLevel(L"pape", level));
  xl->setRaster(true);
  xl->setPath(TFilePath("pape..png"));
  TFilePath path = dir + "scene.kov";
  TOStream os(path);
  fs::create_directories(os.getRepositoryPath().getString());
  os << static_cast<TPersist *>(xl.getPointer());
  return path;
}

void readBack(const TFilePath &path) {
  TIStream is(path);
  TPersist *object = nullptr;
  is >> object;
  if (auto *smart = dynamic_cast<TSmartObject *>(object)) TSmartPointerT<TSmartObject> release(smart);
}

}  // namespace

TEST(SceneSave, DataFolderAndFrameFilesMayNotLeadOutOrBlock) {
  struct Case {
    const char *name;
    void (*spoil)(const std::string &data, const std::string &outside);
  } cases[] = {
      {"data folder is a link",
       [](const std::string &data, const std::string &outside) {
         fs::rename(data, outside + "/copy");
         fs::create_directory_symlink(outside + "/copy", data);
       }},
      {"frame file is a link",
       [](const std::string &data, const std::string &outside) {
         fs::rename(data + "/pape.0002.png", outside + "/frame.png");
         fs::create_symlink(outside + "/frame.png", data + "/pape.0002.png");
       }},
  };
  for (const Case &c : cases) {
    TFilePath dir(kovtest::makeTempDir("hostile"));
    TFilePath path = storeFrames(dir, 2);
    ASSERT_NO_THROW(readBack(path)) << c.name;
    std::string outside = kovtest::makeTempDir("outside");
    c.spoil((dir + "scene_files").getString(), outside);
    EXPECT_THROW(readBack(path), TException) << c.name;
  }

  // FIFOs never block the load: a frame is left out, a drawing fails.
  TFilePath dir(kovtest::makeTempDir("hostile"));
  TFilePath path = storeFrames(dir, 2);
  std::string data = (dir + "scene_files").getString();
  fs::remove(data + "/pape.0002.png");
  ASSERT_EQ(mkfifo((data + "/pape.0002.png").c_str(), 0600), 0);
  {
    TIStream is(path);
    TPersist *object = nullptr;
    is >> object;
    TXshLevelP level(dynamic_cast<TXshLevel *>(object));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->getLevel()->getFrameCount(), 1);
  }
  ASSERT_EQ(mkfifo((data + "/walk.pli").c_str(), 0600), 0);
  std::ofstream((dir + "walk.kov").getString()) << "<level id=\"1\">walk</level>";
  fs::rename(data, (dir + "walk_files").getString());
  EXPECT_THROW(readBack(dir + "walk.kov"), TException);
}

TEST(SceneSave, AFrameRunThatFailsLeavesTheOldFramesWhole) {
  TFilePath dir(kovtest::makeTempDir("frames"));
  TFilePath level = dir + "pape..png";
  TLevelP old(new TLevel());
  for (int i = 1; i <= 3; ++i) old->setFrame(TFrameId(i), rasterImage(10 * i));
  TLevelWriterP(level)->save(old);
  std::string before[4];
  for (int i = 1; i <= 3; ++i) before[i] = readText(level.withFrame(TFrameId(i)).getString());

  // The last frame can't be written: it is no picture.
  TLevelP changed(new TLevel());
  for (int i = 1; i <= 3; ++i) changed->setFrame(TFrameId(i), rasterImage(100 + i));
  changed->setFrame(TFrameId(4), TImageP(new TVectorImage()));
  EXPECT_THROW(TLevelWriterP(level)->save(changed), TException);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(readText(level.withFrame(TFrameId(i)).getString()), before[i]);
  size_t files = 0;
  for (auto &entry : fs::directory_iterator(dir.getString())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 3u);  // no temporaries left
}

// A frame file that is a FIFO is left out of the loaded level, and the user
// is told which one.
TEST(SceneSave, AFrameLeftOutIsNamed) {
  std::string dir = kovtest::makeTempDir("leftout");
  TFilePath path(dir + "/s.kov");
  {
    TSceneModel scene;
    buildVersion(scene, 1);
    scene.save(path);
  }
  const std::string frame = dir + "/s_files/pape.0002.png";
  ASSERT_TRUE(fs::remove(frame));
  ASSERT_EQ(mkfifo(frame.c_str(), 0600), 0);
  g_notes.clear();
  TSceneModel::setNotice(keepNote);
  TSceneModel loaded;
  loaded.load(path);
  TSceneModel::setNotice(nullptr);
  EXPECT_EQ(loaded.getBackgroundLevel()->getLevel()->getFrameCount(), 2);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_NE(g_notes[0].find(L"The frame " + TFilePath(frame).getWideString() + L" is left out"), std::wstring::npos)
      << toUtf8String(g_notes[0]);
}

namespace {

// While alive, root checks permission bits as a user does: the powers to
// pass over them leave the thread's effective set. ok() is false where they
// can't be dropped.
class AsAUser {
public:
  AsAUser() {
    if (geteuid() != 0) {
      m_ok = true;
      return;
    }
    if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct data[2] = {m_saved[0], m_saved[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      data[cap / 32].effective &= ~(1u << (cap % 32));
    m_ok = m_dropped = syscall(SYS_capset, &m_header, data) == 0;
  }
  ~AsAUser() {
    if (m_dropped) syscall(SYS_capset, &m_header, m_saved);
  }
  bool ok() const { return m_ok; }

private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2] = {};
  bool m_ok = false, m_dropped = false;
};

// Every entry below the folder with its kind, mode and bytes.
std::map<std::string, std::string> snapshot(const std::string &dir) {
  std::map<std::string, std::string> out;
  for (const auto &entry : fs::recursive_directory_iterator(dir)) {
    struct stat info;
    ::lstat(entry.path().c_str(), &info);
    std::string &text = out[entry.path().string().substr(dir.size())];
    text = std::to_string(info.st_mode);
    if (S_ISREG(info.st_mode)) text += readText(entry.path());
  }
  return out;
}

void setWritable(const std::string &path, bool on) {
  struct stat info;
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  mode_t mode = on ? (info.st_mode | S_IWUSR) : (info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  ASSERT_EQ(::chmod(path.c_str(), mode & 07777), 0);
}

void setTreeWritable(const std::string &dir, bool on) {
  setWritable(dir, on);
  for (const auto &entry : fs::recursive_directory_iterator(dir)) setWritable(entry.path(), on);
}

}  // namespace

// A save killed while it swapped its files in, found in a folder that can't
// be written: the scene opens as the save left it, the user is told the
// save can't be finished there, and nothing on disk changes. Once the
// folder can be written again the next load finishes the save.
TEST(SceneSave, AnInterruptedSaveInAFolderThatCannotBeWrittenOpensAsSaved) {
  AsAUser probe;
  if (!probe.ok()) GTEST_SKIP() << "root can't drop its power over permission bits here";
  std::string saved;
  {
    std::string dir = kovtest::makeTempDir("complete");
    TSceneModel scene;
    buildVersion(scene, 2);
    scene.save(TFilePath(dir + "/s.kov"));
    TSceneModel reread;
    reread.load(TFilePath(dir + "/s.kov"));
    saved = describe(reread);
  }
  struct Case {
    const char *name;
    void (*lock)(const std::string &dir, bool on);
  } cases[] = {
      {"the folder and its files are read-only", setTreeWritable},
      {"the lock file is read-only", [](const std::string &dir, bool on) { setWritable(dir + "/.s.lock", on); }},
  };
  // The renames of a whole save; the last four swap its files in: the work
  // folder becomes the swap, the old data folder moves aside, the new one
  // moves in, the scene file moves in.
  int renames = 0;
  {
    std::string dir = kovtest::makeTempDir("count");
    TSceneModel first, second;
    buildVersion(first, 1);
    first.save(TFilePath(dir + "/s.kov"));
    buildVersion(second, 2);
    g_renames = 0, g_killAt = 0;
    TSafeFile::setRenameHook(killAtRename);
    second.save(TFilePath(dir + "/s.kov"));
    TSafeFile::setRenameHook(nullptr);
    renames = g_renames;
  }
  int interrupted = 0;
  for (int killAt = std::max(1, renames - 3); killAt <= renames; ++killAt) {
    std::string dir = kovtest::makeTempDir("readonly");
    TFilePath path(dir + "/s.kov");
    {
      TSceneModel first;
      buildVersion(first, 1);
      first.save(path);
    }
    int status = runTest("SceneSaveChild.SaveVersionTwo",
                         {{"KOV_SAVE_FILE", path.getString()}, {"KOV_SAVE_KILL_AT", std::to_string(killAt)}});
    ASSERT_EQ(status, 42) << "kill at " << killAt;
    ASSERT_TRUE(fs::exists(dir + "/.s.swap")) << "kill at " << killAt;
    ++interrupted;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", killed after rename " + std::to_string(killAt));
      c.lock(dir, false);
      std::map<std::string, std::string> before = snapshot(dir);
      g_notes.clear();
      TSceneModel::setNotice(keepNote);
      TSceneModel loaded;
      {
        AsAUser user;
        EXPECT_NO_THROW(loaded.load(path));
      }
      TSceneModel::setNotice(nullptr);
      EXPECT_EQ(describe(loaded), saved);
      ASSERT_EQ(g_notes.size(), 1u);
      EXPECT_NE(g_notes[0].find(L"E_InterruptedSave_" + path.getWideString()), std::wstring::npos)
          << toUtf8String(g_notes[0]);
      EXPECT_EQ(snapshot(dir), before);
      c.lock(dir, true);
    }
    TSceneModel finished;
    finished.load(path);
    EXPECT_EQ(describe(finished), saved);
    EXPECT_FALSE(fs::exists(dir + "/.s.swap"));
  }
  EXPECT_EQ(interrupted, 4);
}
