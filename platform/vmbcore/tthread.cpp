/*
 * Keeps the recorded main thread, the hand-over of messages to it and each executor's task queue,
 * each behind its own mutex. A sent Msg goes straight to the post function, or waits until
 * setPostFunction or deliverQueuedMessages empties the queue. addTask starts detached workers as
 * needed; a worker takes tasks until the queue is empty and then ends, so an idle executor keeps
 * no threads.
 */
#include "tthread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <vector>

#include "tdebugmessage.h"
#include "texception.h"

namespace TThread {

namespace {

struct MainThread {
  std::mutex mutex;
  MainThreadInfo info;
  bool set = false;
};

MainThread &mainThread() {
  static MainThread instance;
  return instance;
}

struct Delivery {
  std::mutex mutex;
  PostFunction post = nullptr;
  std::deque<Msg *> queued;
};

Delivery &delivery() {
  static Delivery instance;
  return instance;
}

}  // namespace

void setMainThreadId(const MainThreadInfo &info) {
  MainThread &m = mainThread();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.info = info;
  if (m.info.thread == std::thread::id()) m.info.thread = std::this_thread::get_id();
  m.set = true;
}

MainThreadInfo getMainThreadInfo() {
  MainThread &m = mainThread();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.info;
}

bool isMainThread() {
  MainThread &m = mainThread();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.set && m.info.thread == std::this_thread::get_id();
}

void Msg::send() {
  Delivery &d = delivery();
  // Held across the post call, so a message sent while setPostFunction empties the queue cannot
  // overtake older ones. The mutex is not recursive: a post function that sends would deadlock.
  std::lock_guard<std::mutex> lock(d.mutex);
  if (d.post)
    d.post(this);
  else
    d.queued.push_back(this);
}

void setPostFunction(PostFunction post) {
  Delivery &d = delivery();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.post = post;
  if (!post) return;
  while (!d.queued.empty()) {
    Msg *msg = d.queued.front();
    d.queued.pop_front();
    post(msg);
  }
}

int deliverQueuedMessages() {
  Delivery &d = delivery();
  int count = 0;
  for (;;) {
    Msg *msg;
    {
      // Held only to take one message, so onDeliver may itself send.
      std::lock_guard<std::mutex> lock(d.mutex);
      if (d.queued.empty()) return count;
      msg = d.queued.front();
      d.queued.pop_front();
    }
    std::unique_ptr<Msg> owned(msg);
    owned->onDeliver();
    ++count;
  }
}

// The queue and workers of an executor; workers keep it alive.
struct Executor::Imp : std::enable_shared_from_this<Executor::Imp> {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<RunnableP> tasks;
  int maxThreads = 1;
  int threads = 0;  // workers alive
  int busy = 0;     // workers running a task

  void work() {
    std::unique_lock<std::mutex> lock(mutex);
    // Emptiness is checked and the worker count lowered under one lock, so a new task is either
    // seen here or meets the lower count in addTask.
    while (!tasks.empty()) {
      RunnableP task = tasks.front();
      tasks.pop_front();
      ++busy;
      lock.unlock();
      try {
        task->run();
      } catch (const std::exception &e) {
        TDebugMessage::message(std::string("A task failed: ") + e.what(), 1);
      } catch (...) {
        TDebugMessage::message("A task failed", 1);
      }
      // Drops the reference before locking: the task's destructor may run here and could call
      // addTask, which needs the same mutex.
      task = RunnableP();
      lock.lock();
      --busy;
    }
    --threads;
    changed.notify_all();
  }
};

Executor::Executor(int maxThreadCount, bool waitForTasks)
    : m_imp(std::make_shared<Imp>()), m_waitForTasks(waitForTasks) {
  m_imp->maxThreads = maxThreadCount < 1 ? 1 : maxThreadCount;
}

Executor::~Executor() {
  if (!m_waitForTasks) return;
  std::unique_lock<std::mutex> lock(m_imp->mutex);
  m_imp->changed.wait(lock, [this] { return m_imp->threads == 0; });
}

void Executor::addTask(const RunnableP &task) {
  if (!task) return;
  std::lock_guard<std::mutex> lock(m_imp->mutex);
  m_imp->tasks.push_back(task);
  // Enough idle workers, or the limit reached. With 2 workers of at most 4, both busy, and 1 task
  // queued, 0 >= 1 fails and a third starts.
  if (m_imp->threads - m_imp->busy >= (int)m_imp->tasks.size() || m_imp->threads >= m_imp->maxThreads)
    return;
  ++m_imp->threads;
  std::shared_ptr<Imp> imp = m_imp;
  std::thread([imp] { imp->work(); }).detach();
}

}  // namespace TThread
