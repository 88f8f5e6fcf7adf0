/*
 * Runs queued jobs on worker threads, with one mutex and one condition serving workers and callers
 * alike. push waits while the queue is full, and finish waits until no job is queued or running.
 * The first failure is kept and thrown in the caller's thread by push, check or finish. The
 * destructor lets the workers empty the queue before joining them.
 */
#include "framepipeline.h"

#include "texception.h"

// Both values are at least 1: with no room in the queue push would wait for ever, and with no
// thread finish would.
FramePipeline::FramePipeline(int threadCount, int maxWaiting) : m_maxWaiting(std::max(1, maxWaiting)) {
  for (int i = 0; i < std::max(1, threadCount); ++i) m_threads.emplace_back([this] { run(); });
}

FramePipeline::~FramePipeline() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  for (std::thread &t : m_threads) t.join();
}

void FramePipeline::run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
    if (m_jobs.empty()) return;
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    ++m_running;
    // After a failure the remaining jobs are taken off the queue but not run.
    bool skip = m_failed;
    lock.unlock();
    std::wstring failure;
    bool failed = false;
    if (!skip) {
      try {
        job();
      } catch (const TException &e) {
        failed = true, failure = e.getMessage();
      } catch (const std::exception &e) {
        failed = true, failure = TException(std::string(e.what())).getMessage();
      }
    }
    // Frees what the job captured outside the lock, and before m_running falls, so finish returns
    // only after that.
    job = nullptr;
    lock.lock();
    --m_running;
    if (failed && !m_failed) m_failed = true, m_failure = failure;
    m_changed.notify_all();
  }
}

void FramePipeline::rethrow() {
  if (m_failed) throw TException(m_failure);
}

void FramePipeline::push(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_failed || int(m_jobs.size()) < m_maxWaiting; });
  rethrow();
  m_jobs.push_back(std::move(job));
  m_changed.notify_all();
}

void FramePipeline::check() {
  std::lock_guard<std::mutex> lock(m_mutex);
  rethrow();
}

void FramePipeline::finish() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_jobs.empty() && m_running == 0; });
  rethrow();
}
