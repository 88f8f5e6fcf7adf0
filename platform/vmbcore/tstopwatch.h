#pragma once
// Measures elapsed wall-clock time (steady clock) over one or more runs.
#include <chrono>

class TStopWatch {
public:
  // Starts (or goes on) timing; with `reset` the total starts again from 0.
  void start(bool reset = false);
  // Adds the running interval to the total.
  void stop();
  // Total 0, not running.
  void reset();
  bool isRunning() const { return m_running; }
  // Milliseconds timed so far, the running interval included.
  long long getTotalTime() const;
  // The same in seconds, with the clock's resolution.
  double getTotalSeconds() const;

private:
  using Clock = std::chrono::steady_clock;
  Clock::duration total() const;

  Clock::duration m_total{0};
  Clock::time_point m_startedAt;
  bool m_running = false;
};
