/*
 * Runs one benchmark of this executable in a forked copy of itself and brings its figures back as
 * a map. The parent builds a temporary root folder, forks, waits, then parses the results file and
 * deletes the folder. The child recognises its role by an environment variable that names that
 * file. RestWatch is polled separately, after start(), to tell when the process's work has died
 * down.
 */
#include "programchild.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "appmainshell.h"
#include "twidgetimp.h"

namespace programchild {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr const char *ResultsVariable = "KOVBENCH_PROGRAM_RESULTS";
}

Driver::Driver(TWidget *shell) : TWidget(shell, "benchDriver") { hide(); }

void Driver::create() {
  TWidget::create();
  startTimer(15);
}

const char *resultFile() { return std::getenv(ResultsVariable); }

// The driver is constructed before the program's main function is entered, so its timer waits for
// create().
void run(Driver *(*makeDriver)(TWidget *shell)) {
  static TAppMainshell shell;
  makeDriver(&shell);
  static char emptyCommandLine[] = "";
  _exit(TWidgetImp::QeskWinMain(nullptr, nullptr, emptyCommandLine, 1));
}

std::map<std::string, double> runInChild(const std::string &name) {
  const fs::path base = fs::temp_directory_path() / ("kovbench-program-" + std::to_string(getpid()));
  // Leftovers under a reused process id must go, since copy_file throws when its target exists.
  fs::remove_all(base);
  const fs::path source(KOV_BENCH_ROOT_DIR);
  for (const char *folder : {"languages", "layouts", "env", "work", "output", "doc"})
    fs::create_directories(base / "root" / folder);
  fs::copy_file(source / "languages" / "current.txt", base / "root" / "languages" / "current.txt");
  for (const auto &entry : fs::directory_iterator(source / "layouts"))
    fs::copy_file(entry.path(), base / "root" / "layouts" / entry.path().filename());
  const std::string results = (base / "results.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("KOVSTUDIO_ROOT", (base / "root").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    // Set after the fork, so resultFile() stays null in the parent.
    setenv(ResultsVariable, results.c_str(), 1);
    // The child's own benchmark report would mix with this one's.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    std::string filter = "--benchmark_filter=^" + name;
    char program[] = "kovbench";
    char *argv[] = {program, filter.data(), nullptr};
    execv("/proc/self/exe", argv);
    // Reached only if execv fails; _exit skips the exit handlers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::map<std::string, double> values;
  std::ifstream in(results);
  std::string key;
  double value;
  while (in >> key >> value) values[key] = value;
  fs::remove_all(base);
  return values;
}

double processorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double residentMiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void RestWatch::start() {
  m_start = m_restStart = Clock::now();
  m_startCpu = m_restCpu = processorMs();
}

bool RestWatch::atRest() {
  const double now = processorMs();
  // Compared with the last reset, not the last poll, so slow use adds up: from 100 ms, 101.5 keeps
  // the rest going and 102.5 restarts it.
  if (now - m_restCpu > 2) {
    m_restStart = Clock::now();
    m_restCpu = now;
    return false;
  }
  if (std::chrono::duration<double, std::milli>(Clock::now() - m_restStart).count() < 150) return false;
  m_busyCpu = m_restCpu - m_startCpu;
  // Ends where the rest began: last reset at 90 ms, true at 240 ms, gives 90.
  m_busyMs = std::chrono::duration<double, std::milli>(m_restStart - m_start).count();
  return true;
}

}  // namespace programchild
