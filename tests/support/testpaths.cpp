/*
 * Gives tests their compile-time source paths, temporary folders kept on one shared list for
 * deletion, and the process's read count from /proc.
 */
#include "testpaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace kovtest {

std::string dataDir() { return KOV_TEST_DATA_DIR; }
std::string sourceRootDir() { return KOV_SOURCE_ROOT_DIR; }
std::string fuzzCorpusDir() { return KOV_FUZZ_CORPUS_DIR; }

namespace {
struct TempDirs {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
  ~TempDirs() {
    for (auto &p : paths) {
      // With ec, a failed removal doesn't throw; an exception leaving this destructor would end
      // the process.
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
  }
};
TempDirs &tempDirs() {
  // Destroyed at normal exit; a forked child ending with _exit skips that and leaves its parent's
  // folders alone.
  static TempDirs dirs;
  return dirs;
}
}  // namespace

std::string makeTempDir(const std::string &prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) std::abort();
  std::filesystem::path path(buffer.data());
  auto &dirs = tempDirs();
  std::lock_guard<std::mutex> lock(dirs.mutex);
  dirs.paths.push_back(path);
  return path.string();
}

long long bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  // A line such as "rchar: 1234" splits at the space, so the key keeps its colon.
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

}  // namespace kovtest
