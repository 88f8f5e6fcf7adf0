#include "wsgiveback.h"

#include "wswindow.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>
#endif

namespace ws {

#ifdef __GLIBC__

namespace {

// The blocks a pass takes, largest first. The heap's free blocks serve them
// (best fit first, its top last), blocks of a megabyte too while a step
// lets them come from the heap. Each holds a whole page wherever it lies,
// and keeps the page where its header lies.
constexpr std::size_t kSizes[] = {1 << 20, 56 << 10, 24 << 10, 12 << 10, 8 << 10};

struct Pass {
  bool running = false;
  std::size_t size = 0;  // in kSizes
  // Where the heap ended as the pass began: a block past it means the heap
  // had to grow, nothing of the size lies free.
  char *heapEnd = nullptr;
  // Blocks past this lie in the heap's top, whose pages are kept.
  char *topBegin = nullptr;
  std::size_t budget = 0;  // bytes still to take
  std::vector<void *> held;
};

Pass &pass() {
  static Pass p;
  return p;
}

// Takes free blocks until `until` (true) or none is left.
bool takeFreeBlocks(Pass &p, double until) {
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  while (p.size < std::size(kSizes)) {
    const std::size_t n = kSizes[p.size];
    void *block = n <= p.budget ? std::malloc(n) : nullptr;
    if (!block || static_cast<char *>(block) + n > p.heapEnd) {
      std::free(block);
      ++p.size;
      continue;
    }
    p.budget -= n;
    if (static_cast<char *>(block) + n <= p.topBegin) {
      const std::uintptr_t from = (std::uintptr_t(block) + page - 1) & ~(page - 1);
      const std::uintptr_t to = (std::uintptr_t(block) + n) & ~(page - 1);
      madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
    }
    p.held.push_back(block);
    if (nowMilliseconds() >= until) return true;
  }
  return false;
}

}  // namespace

bool giveBackFreePages(double milliseconds, std::size_t keptAtTop) {
  Pass &p = pass();
  if (!p.running) {
    const std::size_t free = mallinfo2().fordblks;
    if (free < 4 * keptAtTop) return false;
    p.running = true;
    p.size = 0;
    p.heapEnd = static_cast<char *>(sbrk(0));
    p.topBegin = p.heapEnd - keptAtTop;
    p.budget = free;
  }
  const double until = nowMilliseconds() + milliseconds;
  // Blocks of a megabyte come from the heap while the step lasts.
  mallopt(M_MMAP_THRESHOLD, 2 << 20);
  const bool more = takeFreeBlocks(p, until);
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
  if (!more) endGivingBack();
  return more;
}

void endGivingBack() {
  Pass &p = pass();
  if (!p.running) return;
  for (void *block : p.held) std::free(block);
  p.held = std::vector<void *>();
  p.running = false;
}

#else

bool giveBackFreePages(double, std::size_t) { return false; }
void endGivingBack() {}

#endif

}  // namespace ws
