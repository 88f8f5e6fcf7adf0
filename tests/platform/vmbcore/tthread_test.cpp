// Threads, GUI-thread messages, locks, stop watches, payloads and debug messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "tdata.h"
#include "tdebugmessage.h"
#include "tstopwatch.h"
#include "tthread.h"

namespace {

// Filled by onDeliver without a lock, so deliveries must not run on two threads at once.
std::vector<int> delivered;
std::vector<std::thread::id> deliveredOn;

struct Numbered : TThread::Msg {
  int n;
  static inline std::atomic<int> alive{0};
  explicit Numbered(int value) : n(value) { ++alive; }
  ~Numbered() override { --alive; }
  void onDeliver() override {
    delivered.push_back(n);
    deliveredOn.push_back(std::this_thread::get_id());
  }
};

// A toolkit stand-in: posted messages wait here for the "GUI loop".
std::mutex loopMutex;
// Holds raw pointers and owns what they point to until runLoop deletes them; loopMutex guards each
// access.
std::vector<TThread::Msg *> loopQueue;
void postToLoop(TThread::Msg *msg) {
  std::lock_guard<std::mutex> lock(loopMutex);
  loopQueue.push_back(msg);
}
void runLoop() {
  std::vector<TThread::Msg *> messages;
  {
    std::lock_guard<std::mutex> lock(loopMutex);
    // Swapping the queue out lets the lock go before delivery. An onDeliver that sent another
    // message would otherwise come back into postToLoop and lock loopMutex twice on one thread.
    messages.swap(loopQueue);
  }
  for (TThread::Msg *msg : messages) {
    msg->onDeliver();
    delete msg;
  }
}

}  // namespace

TEST(TThreadMsg, QueuesUntilThePostFunctionComesThenGoesThroughIt) {
  delivered.clear();
  TThread::setMainThreadId();
  EXPECT_TRUE(TThread::isMainThread());
  std::thread worker([] {
    EXPECT_FALSE(TThread::isMainThread());
    for (int i = 0; i < 50; ++i) (new Numbered(i))->send();
  });
  // The join comes before the check, so an empty list means the messages are being held, not that
  // the worker has yet to send them.
  worker.join();
  EXPECT_TRUE(delivered.empty());
  // The fifty messages already waiting have to reach postToLoop before the second thread's 50 to
  // 99, since the check below wants 0 to 99 in order.
  TThread::setPostFunction(postToLoop);
  std::thread second([] {
    for (int i = 50; i < 100; ++i) (new Numbered(i))->send();
  });
  second.join();
  runLoop();
  // With no post function the next message is queued again, so it takes deliverQueuedMessages to
  // run it: 1 delivered, then 0 because the queue is empty.
  TThread::setPostFunction(nullptr);
  ASSERT_EQ(delivered.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(delivered[i], i);
  for (auto id : deliveredOn) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(Numbered::alive, 0);

  (new Numbered(7))->send();
  EXPECT_EQ(TThread::deliverQueuedMessages(), 1);
  EXPECT_EQ(delivered.back(), 7);
  EXPECT_EQ(TThread::deliverQueuedMessages(), 0);
}

namespace {
struct Task : TThread::Runnable {
  static inline std::atomic<int> alive{0};
  std::atomic<int> *counter;
  std::mutex *gate;
  Task(std::atomic<int> *c, std::mutex *g = nullptr) : counter(c), gate(g) { ++alive; }
  ~Task() override { --alive; }
  void run() override {
    // The guard lives for this one statement only: the task waits until the gate opens, releases
    // it at once and counts without holding it.
    if (gate) std::lock_guard<std::mutex> wait(*gate);
    ++*counter;
  }
};
struct Thrower : TThread::Runnable {
  void run() override { throw std::runtime_error("task broke"); }
};
}  // namespace

TEST(TThreadExecutor, RunsEveryTaskEvenAfterTheExecutorIsReleased) {
  std::atomic<int> counter{0};
  std::mutex gate;
  gate.lock();
  {
    // The scope ends while the first task is still stuck at the gate, so a destructor that waited
    // for its tasks would hang here. The ungated third task must not overtake it either, as the
    // counter is still 0 afterwards.
    TThread::Executor executor(1, false);
    executor.addTask(new Task(&counter, &gate));
    // The exception must stay inside the executor: if it left the thread the program would
    // terminate, and if it stopped the worker the third task would never count.
    executor.addTask(new Thrower);
    executor.addTask(new Task(&counter));
  }
  EXPECT_EQ(counter, 0);
  gate.unlock();
  // Polls for at most 500 times 10 ms, about 5 seconds. Both conditions are needed because a task
  // raises the counter before it is deleted.
  for (int i = 0; i < 500 && (counter < 2 || Task::alive > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(Task::alive, 0);

  {
    TThread::Executor executor(4, true);
    for (int i = 0; i < 100; ++i) executor.addTask(new Task(&counter));
  }
  // 2 from before plus 100. There is no polling here, so the executor made with true must finish
  // its tasks before its destructor returns.
  EXPECT_EQ(counter, 102);
}

TEST(TThreadMutex, IsReentrantAndExcludesOtherThreads) {
  TThread::Mutex mutex;
  int shared = 0;
  {
    TThread::ScopedLock outer(mutex);
    TThread::ScopedLock inner(mutex);  // the same thread again
    // Joined inside the scope, so that both locks are still held when the other thread tries.
    std::thread other([&] { EXPECT_FALSE(mutex.tryLock()); });
    other.join();
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        TThread::ScopedLock lock(mutex);
        // A plain int, so the 4 times 10000 increments add up to 40000 only if the mutex keeps the
        // threads apart.
        ++shared;
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(shared, 40000);
}

TEST(TStopWatch, AddsUpRunsInMilliseconds) {
  TStopWatch watch;
  EXPECT_EQ(watch.getTotalTime(), 0);
  watch.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  watch.stop();
  long long first = watch.getTotalTime();
  EXPECT_GE(first, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(watch.getTotalTime(), first);
  watch.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(watch.isRunning());
  // Read while running, the total is the earlier runs plus the current one so far.
  EXPECT_GE(watch.getTotalTime(), first + 5);
  watch.start(true);
  EXPECT_LT(watch.getTotalTime(), first);
}

TEST(TData, PayloadsCloneTheirContent) {
  TDataP text = new TTextData(std::string("__level__\\A caf\xc3\xa9"));
  TDataP copy = text->clone();
  auto *textCopy = dynamic_cast<TTextData *>(copy.getPointer());
  ASSERT_TRUE(textCopy);
  EXPECT_EQ(textCopy->getText(), L"__level__\\A caf\u00e9");
  EXPECT_NE(copy, text);

  TDataP files = new TFilePathListData({TFilePath("/a/b.png"), TFilePath("/c.kov")});
  TDataP filesCopy = files->clone();
  auto *list = dynamic_cast<TFilePathListData *>(filesCopy.getPointer());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->getFilePathCount(), 2);
  EXPECT_EQ(list->getFilePath(1), TFilePath("/c.kov"));
  // The index is one past the last of two paths; the answer is an empty path.
  EXPECT_EQ(list->getFilePath(2), TFilePath());
  EXPECT_FALSE(dynamic_cast<TTextData *>(filesCopy.getPointer()));
}

namespace {
struct Keeper : TDebugMessage::Manager {
  std::ostringstream stream;
  std::vector<std::pair<int, std::string>> messages;
  std::ostream &getStream() override { return stream; }
  void flush(int type) override {
    messages.emplace_back(type, stream.str());
    // Without emptying the stream the next flush would store "frame 3" again instead of an empty
    // text.
    stream.str("");
  }
};
}  // namespace

TEST(TDebugMessage, GoesToTheInstalledManager) {
  Keeper keeper;
  TDebugMessage::setManager(&keeper);
  TDebugMessage::getStream() << "frame " << 3;
  TDebugMessage::flush(2);
  TDebugMessage::flush();
  TDebugMessage::message("whole", 1);
  // The keeper is a local object, so it is uninstalled before it goes out of scope.
  TDebugMessage::setManager(nullptr);
  EXPECT_EQ(keeper.messages, (std::vector<std::pair<int, std::string>>{
                                 {2, "frame 3"}, {0, ""}, {1, "whole"}}));
  EXPECT_NE(TDebugMessage::getManager(), &keeper);
}
