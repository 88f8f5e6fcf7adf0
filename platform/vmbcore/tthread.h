#pragma once
// Threads: work on other threads (Executor, Runnable), messages run on the
// GUI thread (Msg), and locks (Mutex, ScopedLock).
//
// Delivery on the GUI thread goes through the toolkit's message loop: the
// toolkit installs a post function with setPostFunction, and every sent Msg
// is handed to it (from the sending thread); the loop then calls the
// message's onDeliver on the GUI thread and deletes it. Messages sent before
// a post function is installed wait in a queue, in order, and go to the post
// function when it arrives (or run in deliverQueuedMessages).
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "tsmartpointer.h"

namespace TThread {

// The GUI thread and its main window.
struct MainThreadInfo {
  std::thread::id thread;       // an empty id stands for the calling thread
  std::uintptr_t window = 0;    // the main window's native handle
  std::uintptr_t reserved = 0;
};
void setMainThreadId(const MainThreadInfo &info = MainThreadInfo());
MainThreadInfo getMainThreadInfo();
// True on the recorded main thread (false while none is recorded).
bool isMainThread();

// A message for the GUI thread. Made with new on any thread and sent once;
// the receiver owns it.
class Msg {
public:
  // The message number under which the toolkit posts messages to its thread
  // queue (a thread message carrying the Msg pointer as its parameter).
  static constexpr unsigned int MsgId = 0xC0DE;

  Msg() = default;
  virtual ~Msg() = default;
  Msg(const Msg &) = delete;
  Msg &operator=(const Msg &) = delete;

  // Runs on the GUI thread; the message is deleted right after.
  virtual void onDeliver() = 0;

  // Hands the message to the GUI thread; from now on it belongs to the
  // receiver. Any thread may send.
  void send();
};

// How the toolkit posts a message to its loop: called on the sending thread;
// it must not block on the GUI thread nor send messages itself. Null puts
// back the queue.
using PostFunction = void (*)(Msg *msg);
void setPostFunction(PostFunction post);
// Runs and deletes, on the calling thread, the messages queued while no post
// function was installed; answers how many ran. For programs and tests
// without a toolkit loop.
int deliverQueuedMessages();

// Work for an Executor. Reference counted: the executor holds the task
// until it has run, also after the executor itself is gone.
class Runnable : public TSmartObject {
public:
  // Runs on a worker thread. An exception is caught and reported as a
  // debug message.
  virtual void run() = 0;
};
using RunnableP = TSmartPointerT<Runnable>;

// Runs tasks on up to maxThreadCount worker threads, in the order added.
class Executor {
public:
  // With waitForTasks false the destructor returns at once and the tasks
  // added so far still run to their end on their threads; with true it waits
  // for them.
  explicit Executor(int maxThreadCount = 1, bool waitForTasks = false);
  ~Executor();
  Executor(const Executor &) = delete;
  Executor &operator=(const Executor &) = delete;

  void addTask(const RunnableP &task);

private:
  struct Imp;
  std::shared_ptr<Imp> m_imp;
  bool m_waitForTasks;
};

// A lock that the thread holding it may take again (it is released when
// every lock was unlocked).
class Mutex {
public:
  void lock() { m_mutex.lock(); }
  bool tryLock() { return m_mutex.try_lock(); }
  void unlock() { m_mutex.unlock(); }

private:
  std::recursive_mutex m_mutex;
};

// Holds a Mutex for its lifetime.
class ScopedLock {
public:
  explicit ScopedLock(Mutex &mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~ScopedLock() { m_mutex.unlock(); }
  ScopedLock(const ScopedLock &) = delete;
  ScopedLock &operator=(const ScopedLock &) = delete;

private:
  Mutex &m_mutex;
};

}  // namespace TThread
