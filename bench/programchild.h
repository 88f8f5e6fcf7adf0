#pragma once
// The program's main window with its bundled rooms, run in a fresh kovbench
// that runs one benchmark alone (the main window is made once in a
// process), on a copy of the bundled root folder, driven by a hidden son of
// the main window on a 15 ms timer; the child writes "key value" lines that
// the parent reads back.
#include <chrono>
#include <map>
#include <string>

#include "twidget.h"

namespace programchild {

// The driver: onTimer runs every 15 ms from when the window exists.
class Driver : public TWidget {
public:
  explicit Driver(TWidget *shell);
  void create() override;
};

// In the child: the file the results go to; null in the parent.
const char *resultFile();
// In the child: runs the program with the driver made by makeDriver (a son
// of the main window) until the driver ends the process.
[[noreturn]] void run(Driver *(*makeDriver)(TWidget *shell));
// In the parent: runs the benchmark whose name starts with `name` in a
// child and returns what it wrote, empty when it wrote nothing.
std::map<std::string, double> runInChild(const std::string &name);

// The processor time of the process (every thread) so far, in ms.
double processorMs();
double residentMiB();

// The process at rest: under 2 ms of processor time in 150 ms. What came
// before the rest, since start, is the work's.
class RestWatch {
public:
  void start();
  bool atRest();
  double busyProcessorMs() const { return m_busyCpu; }
  double busyMs() const { return m_busyMs; }

private:
  std::chrono::steady_clock::time_point m_start, m_restStart;
  double m_startCpu = 0, m_restCpu = 0, m_busyCpu = 0, m_busyMs = 0;
};

}  // namespace programchild
