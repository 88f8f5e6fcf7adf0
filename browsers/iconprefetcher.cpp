/*
 * Runs queued jobs on a fixed set of worker threads. submit queues a job and wakes one worker,
 * which takes it out under the mutex, runs it unlocked and then tells waitIdle if nothing is left.
 * Destruction drops the waiting jobs but waits for the running ones.
 */
#include "iconprefetcher.h"

IconPrefetcher *IconPrefetcher::instance() {
  static IconPrefetcher prefetcher(2);
  return &prefetcher;
}

IconPrefetcher::IconPrefetcher(int workers) {
  for (int i = 0; i < workers; ++i) m_threads.emplace_back([this] { work(); });
}

IconPrefetcher::~IconPrefetcher() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_jobs.clear();
  }
  m_wake.notify_all();
  for (std::thread &t : m_threads) t.join();
}

void IconPrefetcher::submit(std::function<void()> job) {
  if (!job) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void IconPrefetcher::waitIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait(lock, [this] { return m_jobs.empty() && m_running == 0; });
}

void IconPrefetcher::work() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
    if (m_stop) return;
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // Counted before the lock is released, so waitIdle cannot see an empty queue while a job just
    // taken is still to run.
    ++m_running;
    lock.unlock();
    try {
      job();
    } catch (...) {
      // a job records its own failure; nothing may leave the worker
    }
    lock.lock();
    --m_running;
    if (m_jobs.empty() && m_running == 0) m_idle.notify_all();
  }
}
