#pragma once
// Runs frame-writing jobs on worker threads: with one thread in the order
// given (a movie container), with several in any order (separate files).
// At most a few jobs wait, so the caller, which makes the frames, is held
// back when the writers fall behind. The first failing job's TException is
// kept, later jobs are dropped, and the failure is thrown on the caller's
// thread by push, check or finish.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FramePipeline {
public:
  FramePipeline(int threadCount, int maxWaiting);
  // Waits for the jobs given; never throws.
  ~FramePipeline();
  FramePipeline(const FramePipeline &) = delete;
  FramePipeline &operator=(const FramePipeline &) = delete;

  // Queues a job (waiting while too many wait); throws a kept failure.
  void push(std::function<void()> job);
  // Throws a kept failure.
  void check();
  // Waits until every job has run, then throws a kept failure.
  void finish();

private:
  void run();
  void rethrow();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_jobs;
  std::vector<std::thread> m_threads;
  int m_maxWaiting;
  int m_running = 0;
  bool m_stopping = false;
  bool m_failed = false;
  std::wstring m_failure;
};
