// The message loop at rest gives the free pages of the heap back to the
// system. These tests read the pages of glibc's heap, so they run where the
// program's own allocator does: the sanitizer's build, whose allocator keeps
// a heap of its own, skips them, and scripts/test runs them in a build
// without sanitizers.
#include "wswindow.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

intptr_t procedure(const ws::Message &m) { return ws::defWindowProcedure(m); }

using Blocks = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;

// The whole pages inside each block, as the system sees them: how many are
// resident, and how many there are.
std::pair<std::size_t, std::size_t> residentPages(const Blocks &blocks) {
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  std::size_t resident = 0, all = 0;
  for (auto [begin, end] : blocks) {
    const std::uintptr_t from = (begin + page - 1) & ~(page - 1), to = end & ~(page - 1);
    std::vector<unsigned char> in((to - from) / page);
    if (in.empty() || mincore(reinterpret_cast<void *>(from), to - from, in.data()) != 0) continue;
    for (unsigned char c : in) resident += c & 1, ++all;
  }
  return {resident, all};
}

long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

class RestGiveBack : public ::testing::Test {
protected:
  void SetUp() override {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#endif
#endif
    ASSERT_TRUE(ws::registerWindowProcedure(procedure)) << "no X display";
  }
  void TearDown() override {
    ws::setRestWork(nullptr);
    for (ws::WinId w : m_windows) ws::destroyWindow(w);
  }
  ws::WinId make(unsigned style, int x, int y, int w, int h) {
    ws::CreateParams p;
    p.style = style | ws::StyleVisible, p.x = x, p.y = y, p.width = w, p.height = h;
    p.title = "rest test";
    m_windows.push_back(ws::createWindow(p));
    return m_windows.back();
  }
  // A message, then the loop until the rest after it is over (its rest
  // work done, which posts a message to end the wait) or 5 s have passed;
  // true when it rested.
  bool rest() {
    int rests = 0;
    ws::WinId w = make(ws::StylePopup, -50, -50, 1, 1);
    ws::setRestWork([&] { ++rests, ws::postMessage(w, ws::MsgNull); });
    ws::Message m;
    ws::postMessage(w, ws::MsgNull);
    ws::setTimer(w, 1, 5000);
    while (rests == 0 && !(m.kind == ws::MsgTimer && m.wParam == 1) && ws::getMessage(m)) ws::dispatchMessage(m);
    ws::killTimer(w, 1);
    ws::setRestWork(nullptr);
    return rests == 1;
  }
  std::vector<ws::WinId> m_windows;
};

}  // namespace

// At rest the free pages between blocks in use go back to the system,
// a step at a time: a message that comes meanwhile ends the rest at once,
// with nothing of the heap held, and the next rest finishes. The blocks in
// use keep what they hold.
TEST_F(RestGiveBack, RestGivesFreePagesBackStopsAtAMessageAndKeepsTheBlocksInUse) {
  int rests = 0;
  ws::setRestWork([&] { ++rests; });
  ws::WinId w = make(ws::StylePopup, -50, -50, 1, 1);
  ws::Message m;
  auto dispatchUntil = [&](const std::function<bool()> &done) {
    while (!done() && ws::getMessage(m)) ws::dispatchMessage(m);
  };
  // 9,000 blocks of 12 KB (the heap's, far below the size of blocks with
  // pages of their own), each after a small one that stays; two of three
  // freed, 72 MB.
  constexpr std::size_t kBlock = 12 << 10, kCount = 9000;
  std::vector<std::unique_ptr<char[]>> pins, kept;
  Blocks freed;
  std::size_t residentBefore = 0, pages = 0, inUse = 0;
  // A rest that a message from another thread ends, posted once the
  // process holds a megabyte less. Tried again when the rest was over
  // first (the thread came too late).
  bool interrupted = false;
  for (int attempt = 0; attempt < 3 && !interrupted; ++attempt) {
    pins.clear(), kept.clear(), freed.clear();
    rests = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
      pins.emplace_back(new char[64]);
      std::memset(pins.back().get(), 0x5a, 64);
      kept.emplace_back(new char[kBlock]);
      std::memset(kept.back().get(), 0x3c, kBlock);
    }
    for (std::size_t i = 0; i < kCount; ++i)
      if (i % 3) {
        freed.emplace_back(std::uintptr_t(kept[i].get()), std::uintptr_t(kept[i].get()) + kBlock);
        kept[i].reset();
      }
    std::tie(residentBefore, pages) = residentPages(freed);
    ASSERT_GT(pages, kCount);
    ASSERT_GT(residentBefore, pages * 3 / 4);
    ws::postMessage(w, ws::MsgNull);
    dispatchUntil([&] { return m.kind == ws::MsgNull && m.window == w; });
    inUse = mallinfo2().uordblks;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      const long start = residentBytes();
      while (watching && residentBytes() > start - (1 << 20))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (watching) ws::postMessage(w, ws::MsgNull, 1);
    });
    m = ws::Message();
    ws::setTimer(w, 1, 5000);
    dispatchUntil([&] { return m.kind == ws::MsgNull ? m.wParam == 1 : m.kind == ws::MsgTimer && m.wParam == 1; });
    ws::killTimer(w, 1);
    watching = false;
    watcher.join();
    interrupted = m.kind == ws::MsgNull && rests == 0;
  }
  ASSERT_TRUE(interrupted) << "each rest was over before the message, or gave nothing back";
  // What the rest gave back stays given back, and it holds nothing.
  const std::size_t inUseAfter = mallinfo2().uordblks;
  EXPECT_LT(std::max(inUse, inUseAfter) - std::min(inUse, inUseAfter), std::size_t(512) << 10);
  const std::size_t residentBetween = residentPages(freed).first;
  EXPECT_LT(residentBetween, residentBefore);
  EXPECT_GT(residentBetween, pages / 4);
  // The next rest, before a timer 3 s on.
  m = ws::Message();
  ws::setTimer(w, 2, 3000);
  dispatchUntil([&] { return rests == 1 || (m.kind == ws::MsgTimer && m.wParam == 2); });
  ws::killTimer(w, 2);
  EXPECT_EQ(rests, 1);
  EXPECT_LT(residentPages(freed).first, pages / 4);
  for (auto &pin : pins)
    ASSERT_TRUE(std::all_of(pin.get(), pin.get() + 64, [](char c) { return c == 0x5a; }));
  for (auto &block : kept)
    if (block) ASSERT_TRUE(std::all_of(block.get(), block.get() + kBlock, [](char c) { return c == 0x3c; }));
}

// The free memory at the heap's top keeps its pages through a rest that
// gives the others back: the blocks the GL driver takes and frees at every
// repaint come from there, and would be fresh pages each time.
TEST_F(RestGiveBack, RestKeepsThePagesOfTheHeapsTop) {
  // 72 MB free in holes of 12 KB between blocks in use, as above.
  constexpr std::size_t kBlock = 12 << 10, kCount = 9000;
  std::vector<std::unique_ptr<char[]>> pins, kept;
  Blocks freed;
  for (std::size_t i = 0; i < kCount; ++i) {
    pins.emplace_back(new char[64]);
    kept.emplace_back(new char[kBlock]);
    std::memset(kept.back().get(), 0x3c, kBlock);
  }
  for (std::size_t i = 0; i < kCount; i += 3)
    for (std::size_t j = i + 1; j < std::min(i + 3, kCount); ++j) {
      freed.emplace_back(std::uintptr_t(kept[j].get()), std::uintptr_t(kept[j].get()) + kBlock);
      kept[j].reset();
    }
  // Blocks of 32 KB, which no hole holds, written and freed: they go back
  // to the top, which the allocator trims to its pad of some megabytes,
  // pages and all.
  {
    std::vector<std::unique_ptr<char[]>> top;
    for (int i = 0; i < 256; ++i) {
      top.emplace_back(new char[32 << 10]);
      std::memset(top.back().get(), 0x7e, 32 << 10);
    }
    while (!top.empty()) top.pop_back();
  }
  const std::uintptr_t end = std::uintptr_t(sbrk(0));
  const Blocks topPages = {{end - (3 << 20), end}};
  const auto [topBefore, topAll] = residentPages(topPages);
  ASSERT_GT(topBefore, topAll * 9 / 10) << "the heap's last 3 MB lie free and written";
  ASSERT_GT(mallinfo2().fordblks, std::size_t(64) << 20);
  ASSERT_TRUE(rest());
  const auto [holesResident, holes] = residentPages(freed);
  EXPECT_LT(holesResident, holes / 4) << "the holes' pages are given back";
  EXPECT_GT(residentPages(topPages).first, topAll * 9 / 10) << "the top's pages are kept";
}

// Free memory in holes of a megabyte and a little more goes back nearly
// whole: each hole is taken as one block, whose header alone keeps a page,
// rather than as many smaller blocks, each keeping one.
TEST_F(RestGiveBack, RestGivesBackNearlyAllOfLargeHoles) {
  // 40 holes of 86 blocks of 12 KB (1,032 KB) side by side, each closed by
  // a block in use. A group whose blocks do not lie side by side (some came
  // from memory freed before) stays in use.
  constexpr std::size_t kBlock = 12 << 10, kRun = 86, kHoles = 40;
  std::vector<std::unique_ptr<char[]>> inUse, runs;
  Blocks holes;
  inUse.reserve(100 * (kRun + 1) + 700), runs.reserve(kHoles * kRun), holes.reserve(kHoles);
  for (int group = 0; group < 100 && holes.size() < kHoles; ++group) {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kRun + 1);
    for (std::size_t j = 0; j <= kRun; ++j) {
      blocks.emplace_back(new char[kBlock]);
      std::memset(blocks.back().get(), 0x3c, kBlock);
    }
    const std::uintptr_t first = std::uintptr_t(blocks.front().get());
    const bool sideBySide = std::uintptr_t(blocks.back().get()) - first < kRun * (kBlock + 64);
    if (sideBySide) holes.emplace_back(first, std::uintptr_t(blocks[kRun - 1].get()) + kBlock);
    for (std::size_t j = 0; j <= kRun; ++j)
      (sideBySide && j < kRun ? runs : inUse).push_back(std::move(blocks[j]));
  }
  ASSERT_EQ(holes.size(), kHoles);
  // 8 MB in use after them: the heap's top, whose pages are kept, lies
  // beyond the holes.
  for (int i = 0; i < 700; ++i) inUse.emplace_back(new char[kBlock]);
  runs.clear();
  const auto [before, pages] = residentPages(holes);
  ASSERT_GT(before, pages * 9 / 10);
  ASSERT_TRUE(rest());
  EXPECT_LT(residentPages(holes).first, pages * 3 / 100);
}
