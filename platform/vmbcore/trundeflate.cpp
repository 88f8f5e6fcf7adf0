/*
 * Writes a complete zlib stream as a single fixed-code deflate block, in one greedy pass over the
 * input. At each position the longer match at one of two set distances is taken, or else a literal
 * is written. Codes are reversed and joined with their extra bits beforehand, so the main loop
 * only looks them up and hands them to the bit writer. The checksum of the unpacked bytes closes
 * the stream.
 */
#include "trundeflate.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstring>

namespace Tiio::detail {

namespace {

// A code of deflate's fixed Huffman table, bits already reversed for the
// least-significant-first stream, with its extra bits after it.
struct Code {
  std::uint32_t bits;
  unsigned count;
};

// Huffman codes go out from their top bit while the stream fills from the lowest, so byte 0's code
// 00110000 becomes 00001100.
unsigned reversed(unsigned code, unsigned count) {
  unsigned r = 0;
  for (unsigned i = 0; i < count; ++i) r |= ((code >> i) & 1u) << (count - 1 - i);
  return r;
}

Code literalCode(unsigned symbol) {
  if (symbol < 144) return {reversed(0x30 + symbol, 8), 8};
  if (symbol < 256) return {reversed(0x190 + symbol - 144, 9), 9};
  if (symbol < 280) return {reversed(symbol - 256, 7), 7};
  return {reversed(0xC0 + symbol - 280, 8), 8};
}

const unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

struct Tables {
  Code literal[257];  // the bytes, and the end of the block
  Code length[259];   // by match length, 3 to 258, extra bits included
  Tables() {
    for (unsigned s = 0; s < 257; ++s) literal[s] = literalCode(s);
    for (unsigned i = 0; i < 29; ++i) {
      // Length 258 has a code of its own, so the range before it ends at 257 although its extra
      // bits could reach one further.
      unsigned last = i == 28 ? 258 : kLengthBase[i + 1] - 1;
      for (unsigned len = kLengthBase[i]; len <= last && len <= 258; ++len) {
        Code c = literalCode(257 + i);
        // The extra bits sit right above the code: length 14 is symbol 266 (7 bits) plus offset 1
        // from base 13, stored as 8 bits.
        length[len] = {c.bits | (len - kLengthBase[i]) << c.count, c.count + kLengthExtra[i]};
      }
    }
  }
};

// The distance must be 1 to 32768, since the search for its base has no other stop. Distance 1000
// falls under base 769 at index 19, giving 5 code bits and 8 extra bits that hold 231.
Code distanceCode(unsigned distance) {
  unsigned i = 29;
  while (kDistanceBase[i] > distance) --i;
  unsigned extra = i < 4 ? 0 : i / 2 - 1;
  return {reversed(i, 5) | (distance - kDistanceBase[i]) << 5, 5 + extra};
}

// Bytes from `at` that equal those `distance` before, at most `limit`.
inline size_t matchLength(const unsigned char *at, size_t distance, size_t limit) {
  const unsigned char *from = at - distance;
  size_t n = 0;
  while (n + 8 <= limit) {
    std::uint64_t a, b;
    std::memcpy(&a, at + n, 8);
    std::memcpy(&b, from + n, 8);
    // The lowest set bit of the difference marks the first unequal byte, which relies on a
    // little-endian load.
    if (a != b) return n + size_t(__builtin_ctzll(a ^ b) / 8);
    n += 8;
  }
  while (n < limit && at[n] == from[n]) ++n;
  return n;
}

class BitWriter {
public:
  explicit BitWriter(unsigned char *out) : m_out(out) {}
  void put(std::uint32_t bits, unsigned count) {
    // Fewer than 32 bits wait between calls and a code adds at most 18, so the 64-bit buffer can't
    // overflow. Bits above `count` must be zero or they would spoil the next code.
    m_buffer |= std::uint64_t(bits) << m_count;
    m_count += count;
    if (m_count >= 32) {
      std::uint32_t word = std::uint32_t(m_buffer);
      unsigned char bytes[4] = {(unsigned char)word, (unsigned char)(word >> 8), (unsigned char)(word >> 16),
                                (unsigned char)(word >> 24)};
      std::memcpy(m_out, bytes, 4);
      m_out += 4;
      m_buffer >>= 32;
      m_count -= 32;
    }
  }
  unsigned char *finish() {
    // The last byte is filled up with zero bits, so the checksum can start on a whole byte.
    while (m_count > 0) {
      *m_out++ = (unsigned char)m_buffer;
      m_buffer >>= 8;
      m_count = m_count > 8 ? m_count - 8 : 0;
    }
    return m_out;
  }

private:
  unsigned char *m_out;
  std::uint64_t m_buffer = 0;
  unsigned m_count = 0;
};

}  // namespace

// A literal costs at most 9 bits, hence the eighth. The dearest short match, 3 bytes in 25 bits,
// stays below three such literals; the 16 covers header, block marks, padding and checksum.
size_t zlibRunsBound(size_t size) { return size + size / 8 + 16; }

size_t zlibRuns(const unsigned char *data, size_t size, unsigned near, unsigned far,
                unsigned char *out) {
  static const Tables tables;
  out[0] = 0x78, out[1] = 0x01;  // deflate, 32 KB window, fastest
  BitWriter bits(out + 2);
  bits.put(1 | 1 << 1, 3);  // the last block, fixed codes
  // Deflate can't refer further back than its window, so a longer row is packed with `near` alone.
  if (far > 32768) far = 0;
  const Code nearCode = distanceCode(near), farCode = far ? distanceCode(far) : Code{0, 0};
  size_t i = 0;
  while (i < size) {
    size_t limit = size - i < 258 ? size - i : 258;
    size_t best = 0;
    Code distance{0, 0};
    // Before `near` bytes have passed, the comparison would read ahead of `data`.
    if (i >= near) best = matchLength(data + i, near, limit), distance = nearCode;
    if (far && i >= far && best < limit) {
      size_t up = matchLength(data + i, far, limit);
      // On a tie the near match stays.
      if (up > best) best = up, distance = farCode;
    }
    if (best >= 3) {
      const Code &length = tables.length[best];
      bits.put(length.bits, length.count);
      bits.put(distance.bits, distance.count);
      i += best;
    } else {
      const Code &literal = tables.literal[data[i]];
      bits.put(literal.bits, literal.count);
      ++i;
    }
  }
  bits.put(tables.literal[256].bits, tables.literal[256].count);
  unsigned char *end = bits.finish();
  // The checksum covers the input, not the packed bytes, and is stored highest byte first, unlike
  // the bit stream.
  std::uint32_t adler = libdeflate_adler32(1, data, size);
  end[0] = (unsigned char)(adler >> 24), end[1] = (unsigned char)(adler >> 16);
  end[2] = (unsigned char)(adler >> 8), end[3] = (unsigned char)adler;
  return size_t(end + 4 - out);
}

}  // namespace Tiio::detail
