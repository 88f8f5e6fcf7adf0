#pragma once
// A zlib stream made fast for rendered pictures: every byte is either a
// literal or part of a repeat of the pixel to its left or of the row above,
// coded with deflate's fixed Huffman codes. Many times faster than a general
// deflater; flat areas pack about as well, busy ones worse.
#include <cstddef>

namespace Tiio::detail {

// The most bytes zlibRuns writes for `size` bytes of input.
size_t zlibRunsBound(size_t size);

// Packs `size` bytes of `data` into `out` (zlibRunsBound(size) bytes long),
// looking for repeats `near` bytes back (the pixel to the left) and `far`
// bytes back (the row above; 0 for none, at most 32768). Returns the bytes
// written.
size_t zlibRuns(const unsigned char *data, size_t size, unsigned near, unsigned far, unsigned char *out);

}  // namespace Tiio::detail
