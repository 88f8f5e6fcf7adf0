#pragma once
// Worker threads that read and decode the files of thumbnails ahead of the
// viewers' icon ticks. Jobs run in the order submitted; a job must not
// touch GUI objects.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class IconPrefetcher {
public:
  // Made on first use with two workers; joined at exit.
  static IconPrefetcher *instance();
  ~IconPrefetcher();

  void submit(std::function<void()> job);
  // Waits until every submitted job has run (tests and benchmarks).
  void waitIdle();

private:
  explicit IconPrefetcher(int workers);
  void work();

  std::mutex m_mutex;
  std::condition_variable m_wake, m_idle;
  std::deque<std::function<void()>> m_jobs;
  int m_running = 0;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};
