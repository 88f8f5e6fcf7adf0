#pragma once
// Giving the free pages inside the heap back to the system a step at a
// time, so that the message loop at rest can look at its queue between the
// steps (wswindow.cpp).
#include <cstddef>

namespace ws {

// Blocks of this size and more get pages of their own (open).
constexpr int kOwnPagesFrom = 64 << 10;

// Works on the pass begun (or begins one when four times `keptAtTop` or
// more lie free in the heaps) for about `milliseconds`; true while the pass
// has more to do. It takes blocks from the heap's free memory, which lose
// their pages (but in the heap's last `keptAtTop` bytes, its top, whose
// pages it keeps) and are held until the pass ends.
bool giveBackFreePages(double milliseconds, std::size_t keptAtTop);
// Ends the pass begun, if any, freeing the blocks it holds: what it gave
// back stays given back, and the next pass finds those pages gone already.
void endGivingBack();

}  // namespace ws
