// Settings are read once per process, so every case runs in fresh child
// processes of this test program (the test TEnvChild.Run, which skips itself
// unless a scenario is given).
#include "tenv.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "texception.h"
#include "tsystem.h"
#include "testpaths.h"

// POSIX has the program declare this itself.
extern char **environ;

namespace {

// One string in two roles: the path given to RootSystemVar and getSystemValue, and the plain
// variable name that store-root writes under. The stored root is found only while both agree.
const char *const rootName = "SOFTWARE\\Corvane\\The Kov\\2.2 Kelm\\KovRoot";

// Runs this program's TEnvChild.Run with the scenario and environment
// changes (an empty value unsets the variable); true when it passed.
bool runChild(const std::string &scenario, std::map<std::string, std::string> env) {
  // Set through the map so that it replaces an inherited scenario, as when the merge child starts
  // a child of its own.
  env["KOV_TENV_SCENARIO"] = scenario;
  std::vector<std::string> entries;
  for (char **e = environ; *e; ++e) {
    std::string entry(*e);
    // Inherited entries that the map names are left out. That avoids duplicates, and a name mapped
    // to an empty value disappears altogether.
    if (!env.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
  }
  for (const auto &[name, value] : env)
    if (!value.empty()) entries.push_back(name + "=" + value);
  // These pointers lead into the strings in entries, which must not change until the spawn is
  // done.
  std::vector<char *> envp;
  for (std::string &entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The link gives the real path of the running program on Linux, whatever name it was started
  // under.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=TEnvChild.Run";
  // argv takes non-const characters, hence the named strings, and must end in null.
  char *argv[] = {exe.data(), filter.data(), nullptr};
  // The child's output is shown only when it fails.
  std::string log = kovtest::makeTempDir("tenvlog") + "/out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Order matters: standard output is opened on the log first, then standard error is made a copy
  // of it.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error code directly, and pid holds nothing usable after a failure.
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // Death by a signal counts as failure too, not just a non-zero exit code.
  bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!passed) {
    std::ifstream in(log);
    std::cerr << "child scenario " << scenario << " failed:\n" << in.rdbuf();
  }
  return passed;
}

// Unset and empty look the same to callers.
std::string env(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}

TEST(TEnvChild, Run) {
  const std::string scenario = env("KOV_TENV_SCENARIO");
  if (scenario.empty()) GTEST_SKIP() << "runs only as a child of the TEnv tests";

  // Both variables are made with these defaults before the scenario is chosen, so each branch can
  // tell a stored value from the default.
  TEnv::StringVar layout("CurrentLayoutName", "xsheet");
  TEnv::RectVar window("TheKovMainWindow", TRect(0, 0, 1023, 767));
  if (scenario == "write") {
    EXPECT_EQ(layout.getValue(), "xsheet");
    EXPECT_EQ(window.getValue(), TRect(0, 0, 1023, 767));
    // Assigning is what stores a value. The negative coordinate, and the tab, newline and
    // backslashes below, check that such values come back unchanged in the read scenario.
    layout = "drawing";
    window = TRect(-10, 20, 500, 400);
    // The variable is a temporary: the value belongs to the name and must outlast the object that
    // set it.
    TEnv::StringVar("Odd name\twith\\ escapes\n", "") = "multi\nline\tvalue\\";
    TEnv::StringVar sameName("CurrentLayoutName", "other");
    EXPECT_EQ(sameName.getValue(), "drawing");  // one value per name
  } else if (scenario == "read") {
    // Goes through the conversions to string and rectangle, where other branches use getValue.
    EXPECT_EQ(std::string(layout), "drawing");
    EXPECT_EQ(TRect(window), TRect(-10, 20, 500, 400));
    EXPECT_EQ(TEnv::StringVar("Odd name\twith\\ escapes\n", "").getValue(), "multi\nline\tvalue\\");
    EXPECT_EQ(TEnv::StringVar("NeverStored", "fallback").getValue(), "fallback");
    EXPECT_EQ(TEnv::getSettingsFile().getString(), env("XDG_CONFIG_HOME") + "/kovstudio/settings");
  } else if (scenario == "merge") {
    EXPECT_EQ(layout.getValue(), "xsheet");  // loaded before the other process writes
    // The nested child inherits the same settings folder and stores a font after this process has
    // loaded its values. The assignment that follows must not wipe out that font, which this
    // process has not seen.
    EXPECT_TRUE(runChild("write-font", {}));
    layout = "browser";
  } else if (scenario == "write-font") {
    TEnv::StringVar("CurrentFont", "MS UI Gothic") = "DejaVu Sans";
  } else if (scenario == "read-merged") {
    EXPECT_EQ(layout.getValue(), "browser");
    EXPECT_EQ(TEnv::StringVar("CurrentFont", "").getValue(), "DejaVu Sans");
  } else if (scenario == "bad-rect") {
    // Stores text under the rectangle's name. "three" is no number, so the whole rectangle falls
    // back to its default instead of keeping the 1 and 2.
    TEnv::StringVar("TheKovMainWindow", "") = "1 2 three 4";
    EXPECT_EQ(window.getValue(), TRect(0, 0, 1023, 767));
  } else if (scenario == "damaged") {
    EXPECT_EQ(layout.getValue(), "drawing");  // read before the damage
    EXPECT_EQ(window.getValue(), TRect(0, 0, 1023, 767));
    // Writes the file anew after the damage; after-damage then expects both this rectangle and the
    // layout that was still readable.
    window = TRect(1, 2, 3, 4);
  } else if (scenario == "after-damage") {
    EXPECT_EQ(layout.getValue(), "drawing");
    EXPECT_EQ(window.getValue(), TRect(1, 2, 3, 4));
  } else if (scenario == "unreadable") {
    layout = "drawing";
    window = TRect(1, 2, 3, 4);
    EXPECT_EQ(layout.getValue(), "drawing");  // holds for this run
    EXPECT_EQ(window.getValue(), TRect(1, 2, 3, 4));
  } else if (scenario == "unwritable") {
    layout = "drawing";  // no exception; holds for this run
    EXPECT_EQ(layout.getValue(), "drawing");
  } else if (scenario == "root-unset") {
    EXPECT_THROW(TEnv::RootSystemVar(TFilePath(rootName)), TException);
    try {
      TEnv::getRootDir();
      ADD_FAILURE() << "no exception";
    } catch (const TException &e) {
      // The message must name the variable to set.
      EXPECT_NE(e.getMessage().find(L"KOVSTUDIO_ROOT"), std::wstring::npos);
    }
  } else if (scenario == "root-missing") {
    EXPECT_THROW(TEnv::RootSystemVar(TFilePath(rootName)), TException);
    try {
      TEnv::getRootDir();
      ADD_FAILURE() << "no exception";
    } catch (const TException &e) {
      // The message must quote the rejected path, whether that is missing or is a plain file.
      EXPECT_NE(e.getMessage().find(toWideString(env("KOVSTUDIO_ROOT"))), std::wstring::npos);
    }
  } else if (scenario == "root-env") {
    // Braces, because with parentheses this line would declare a function.
    TEnv::RootSystemVar root{TFilePath(rootName)};
    EXPECT_EQ(TEnv::getRootDir().getString(), env("EXPECTED_ROOT"));
  } else if (scenario == "store-root") {
    TEnv::StringVar(rootName, "") = env("EXPECTED_ROOT");
  } else if (scenario == "system-value") {
    // The start-up reads the stored root without TEnv.
    EXPECT_EQ(TSystem::getSystemValue(TFilePath(rootName)), env("EXPECTED_ROOT"));
  } else {
    // A misspelt scenario name fails instead of passing with nothing checked.
    FAIL() << "unknown scenario " << scenario;
  }
}

// Two processes share one folder, so the second can get the values only from disk.
TEST(TEnv, SettingsAreKeptBetweenRuns) {
  std::string config = kovtest::makeTempDir("tenv");
  EXPECT_TRUE(runChild("write", {{"XDG_CONFIG_HOME", config}}));
  EXPECT_TRUE(runChild("read", {{"XDG_CONFIG_HOME", config}}));
}

TEST(TEnv, OtherInstancesValuesSurviveAWrite) {
  std::string config = kovtest::makeTempDir("tenv");
  EXPECT_TRUE(runChild("merge", {{"XDG_CONFIG_HOME", config}}));
  EXPECT_TRUE(runChild("read-merged", {{"XDG_CONFIG_HOME", config}}));
}

TEST(TEnv, DamagedSettingsFileKeepsWhatIsReadableAndIsRepaired) {
  std::string config = kovtest::makeTempDir("tenv");
  std::filesystem::create_directories(config + "/kovstudio");
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // child starts. The first variable is complete; the second breaks off inside its value.
  std::ofstream(config + "/kovstudio/settings")
      << "<settings><variable name=\"CurrentLayoutName\">drawing</variable>\n"
         "<variable name=\"TheKovMainWindow\">\"1 2 3";  // cut short
  EXPECT_TRUE(runChild("damaged", {{"XDG_CONFIG_HOME", config}}));
  EXPECT_TRUE(runChild("after-damage", {{"XDG_CONFIG_HOME", config}}));
}

TEST(TEnv, UnreadableSettingsFileIsLeftAsItIs) {
  std::string config = kovtest::makeTempDir("tenv");
  std::filesystem::create_directories(config + "/kovstudio");
  std::string file = config + "/kovstudio/settings";
  std::ofstream(file) << "<settings><variable name=\"CurrentFont\">DejaVu Sans</variable></settings>\n";
  // Unreadable: no permission, or (for root) larger than any settings file.
  if (geteuid() != 0)
    std::filesystem::permissions(file, std::filesystem::perms::none);
  else
    std::filesystem::resize_file(file, (1ull << 30) + 1);
  // Taking the size needs no read permission on the file itself. An unchanged size afterwards
  // shows that the child did not replace the file with its own values.
  auto size = std::filesystem::file_size(file);
  EXPECT_TRUE(runChild("unreadable", {{"XDG_CONFIG_HOME", config}}));
  EXPECT_EQ(std::filesystem::file_size(file), size);
  // Access has to be restored before this process can read the text. Enlarging the file leaves its
  // beginning in place, so the first line is checked in both cases.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  std::ifstream in(file);
  std::string start;
  std::getline(in, start);
  EXPECT_NE(start.find("DejaVu Sans"), std::string::npos);
}

TEST(TEnv, DamagedRectangleReadsAsDefault) {
  EXPECT_TRUE(runChild("bad-rect", {{"XDG_CONFIG_HOME", kovtest::makeTempDir("tenv")}}));
}

TEST(TEnv, UnwritableSettingsFolderDoesNotStopTheProgram) {
  // The settings folder's parent is a plain file, so no folder can be created beneath it, whatever
  // the user's permissions.
  std::string config = kovtest::makeTempDir("tenv") + "/not-a-folder";
  std::ofstream(config) << "x";
  EXPECT_TRUE(runChild("unwritable", {{"XDG_CONFIG_HOME", config}}));
}

TEST(TEnv, MissingRootFolderThrows) {
  std::string config = kovtest::makeTempDir("tenv");
  // The empty value unsets the variable, and the new settings folder holds no stored root to fall
  // back on.
  EXPECT_TRUE(runChild("root-unset", {{"XDG_CONFIG_HOME", config}, {"KOVSTUDIO_ROOT", ""}}));
  EXPECT_TRUE(runChild("root-missing", {{"XDG_CONFIG_HOME", config},
                                        {"KOVSTUDIO_ROOT", config + "/no/such/root"}}));
  std::string file = config + "/plain-file";
  std::ofstream(file) << "x";
  // A path that exists but is not a folder must be refused in the same way.
  EXPECT_TRUE(runChild("root-missing", {{"XDG_CONFIG_HOME", config}, {"KOVSTUDIO_ROOT", file}}));
}

TEST(TEnv, RootFolderComesFromTheEnvironmentOrTheStore) {
  std::string config = kovtest::makeTempDir("tenv");
  std::string root = kovtest::makeTempDir("root");
  EXPECT_TRUE(runChild("root-env", {{"XDG_CONFIG_HOME", config},
                                    {"KOVSTUDIO_ROOT", root},
                                    {"EXPECTED_ROOT", root}}));
  // The order counts: this run stores the root, and the next two find it in the same settings
  // folder, first through TSystem and then through TEnv with the variable unset.
  EXPECT_TRUE(runChild("store-root", {{"XDG_CONFIG_HOME", config}, {"EXPECTED_ROOT", root}}));
  EXPECT_TRUE(runChild("system-value", {{"XDG_CONFIG_HOME", config}, {"EXPECTED_ROOT", root}}));
  EXPECT_TRUE(runChild("root-env", {{"XDG_CONFIG_HOME", config},
                                    {"KOVSTUDIO_ROOT", ""},
                                    {"EXPECTED_ROOT", root}}));
  // The environment wins over the store; relative paths become absolute.
  std::filesystem::path parent = std::filesystem::path(root).parent_path();
  // The store still holds root, so getting this second folder back proves that the environment
  // comes first.
  std::string other = kovtest::makeTempDir("root");
  // Relative to this process's working directory, which the spawned child inherits, so both
  // resolve it to the same folder.
  std::string relative = std::filesystem::relative(other, std::filesystem::current_path()).string();
  EXPECT_TRUE(runChild("root-env", {{"XDG_CONFIG_HOME", config},
                                    {"KOVSTUDIO_ROOT", relative},
                                    {"EXPECTED_ROOT", other}}));
}

}  // namespace
