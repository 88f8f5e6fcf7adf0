/*
 * Builds and takes apart the byte layout of SWF records in memory. The writer grows its own byte
 * vector, and a finished body can then go through putTag, which sets the header in front once the
 * length is known. The reader walks a buffer it does not own, so that buffer must outlive it. Both
 * keep a bit position within the current byte, and their whole-byte calls first drop the rest of a
 * begun byte. Data therefore reads back correctly only when the reader makes the same sequence of
 * calls as the writer.
 */
#pragma once
// Bit-level writing and reading of SWF records (private to vmbcore): byte
// values are little-endian, bit fields are packed from the most significant
// bit of each byte.
#include <cstdint>
#include <string>
#include <vector>

#include "texception.h"

namespace Swf {

enum Tag {
  End = 0,
  ShowFrame = 1,
  SetBackgroundColor = 9,
  DoAction = 12,
  SoundStreamBlock = 19,
  DefineBitsJPEG2 = 21,
  PlaceObject2 = 26,
  RemoveObject2 = 28,
  DefineShape3 = 32,
  DefineButton2 = 34,
  DefineBitsJPEG3 = 35,
  DefineBitsLossless2 = 36,
  DefineSprite = 39,
  SoundStreamHead2 = 45,
  FileAttributes = 69,
};

enum Action {
  ActionEnd = 0x00,
  ActionPlay = 0x06,
  ActionStop = 0x07,
  ActionGotoFrame = 0x81,
  ActionGetURL = 0x83,
  ActionWaitForFrame = 0x8a,
  ActionJump = 0x99,
};

// Twips per pixel (and per world unit).
constexpr int kTwips = 20;

// The bits a signed value needs (at least 1).
inline int signedBits(std::int64_t v) {
  // A negative value needs as many bits as its complement, plus the sign bit that n starts with: 5
  // (101) and -8 (complement 111) both need 4.
  if (v < 0) v = ~v;
  int n = 1;
  while (v) ++n, v >>= 1;
  return n;
}
inline int unsignedBits(std::uint64_t v) {
  // There is no sign bit to count here, so 0 needs no bits at all.
  int n = 0;
  while (v) ++n, v >>= 1;
  return n;
}

class BitWriter {
public:
  std::vector<unsigned char> bytes;

  void align() { m_bit = 0; }
  // Writes the low `count` bits (at most 32), highest first, and ignores the others, which lets
  // sbits pass a negative number in two's complement. A new byte starts as 0, so align() leaves
  // zero padding. On a fresh writer bits(5, 3) gives the byte 0xa0.
  void bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (m_bit == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= (unsigned char)(0x80 >> m_bit);
      m_bit = (m_bit + 1) & 7;
    }
  }
  void sbits(std::int32_t value, int count) { bits(std::uint32_t(value), count); }
  void u8(unsigned v) { align(), bytes.push_back((unsigned char)v); }
  void u16(unsigned v) { u8(v & 0xff), u8((v >> 8) & 0xff); }
  void u32(std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
  void append(const std::vector<unsigned char> &data) {
    align();
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  void string(const std::string &s) {
    align();
    // Zero bytes inside the text are left out, since the first one would end the string for a
    // reader.
    for (char c : s)
      if (c) bytes.push_back((unsigned char)c);
    bytes.push_back(0);
  }
  void rect(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    align();
    // The four coordinates share the width of the widest. That width goes into a 5-bit field, so
    // each coordinate must fit in 31 signed bits.
    int n = std::max(std::max(signedBits(x0), signedBits(x1)), std::max(signedBits(y0), signedBits(y1)));
    bits(n, 5), sbits(x0, n), sbits(x1, n), sbits(y0, n), sbits(y1, n);
    align();
  }
  void rgba(unsigned r, unsigned g, unsigned b, unsigned a) { u8(r), u8(g), u8(b), u8(a); }

private:
  int m_bit = 0;
};

// A tag: its code and length header, then the body.
inline void putTag(std::vector<unsigned char> &out, int code, const std::vector<unsigned char> &body,
                   bool longForm = false) {
  size_t n = body.size();
  // A length field of 0x3f marks the long form, so 62 bytes is the longest short body. Code 9 with
  // a 3-byte body gives 0x243, stored as 43 02.
  if (n < 0x3f && !longForm) {
    unsigned h = unsigned(code << 6) | unsigned(n);
    out.push_back((unsigned char)h), out.push_back((unsigned char)(h >> 8));
  } else {
    unsigned h = unsigned(code << 6) | 0x3f;
    out.push_back((unsigned char)h), out.push_back((unsigned char)(h >> 8));
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(std::uint32_t(n) >> (8 * i)));
  }
  out.insert(out.end(), body.begin(), body.end());
}

// Reads within [data, data + size); any read past the end throws
// "Bad file format".
class BitReader {
public:
  BitReader(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}
  size_t pos() const { return m_pos; }
  // A begun byte still counts as remaining and here() points at it, so align before using either
  // after bit fields.
  size_t remaining() const { return m_size - m_pos; }
  const unsigned char *here() const { return m_data + m_pos; }
  void align() { finishByte(); }
  std::uint32_t bits(int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
      // The bound is checked only when a byte is begun, as the later bits come from that same
      // byte.
      if (m_bit == 0 && m_pos >= m_size) fail();
      unsigned byte = m_data[m_pos];
      v = (v << 1) | ((byte >> (7 - m_bit)) & 1);
      if (++m_bit == 8) m_bit = 0, ++m_pos;
    }
    return v;
  }
  std::int32_t sbits(int count) {
    if (count == 0) return 0;
    std::uint32_t v = bits(count);
    // Copies the sign bit into all higher bits: 1000 read with count 4 becomes -8. A shift by 32
    // would be undefined, hence the test on count.
    if (count < 32 && (v >> (count - 1)) & 1) v |= ~0u << count;
    return std::int32_t(v);
  }
  unsigned u8() {
    finishByte();
    if (m_pos >= m_size) fail();
    return m_data[m_pos++];
  }
  unsigned u16() {
    // The low byte is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    unsigned a = u8();
    return a | (u8() << 8);
  }
  std::uint32_t u32() {
    std::uint32_t a = u16();
    return a | (std::uint32_t(u16()) << 16);
  }
  void skip(size_t n) {
    finishByte();
    // Comparing with remaining() avoids the overflow that m_pos + n could have.
    if (n > remaining()) fail();
    m_pos += n;
  }
  std::string string() {
    finishByte();
    std::string s;
    while (true) {
      if (m_pos >= m_size) fail();
      char c = char(m_data[m_pos++]);
      if (!c) break;
      s += c;
    }
    return s;
  }
  void rect(std::int32_t &x0, std::int32_t &x1, std::int32_t &y0, std::int32_t &y1) {
    align();
    int n = int(bits(5));
    x0 = sbits(n), x1 = sbits(n), y0 = sbits(n), y1 = sbits(n);
    finishByte();
  }
  // Moves to the next whole byte when a bit field left one begun.
  void finishByte() {
    if (m_bit) m_bit = 0, ++m_pos;
  }
  [[noreturn]] static void fail() { throw TException("Bad file format"); }

private:
  const unsigned char *m_data;
  size_t m_size;
  size_t m_pos = 0;
  int m_bit = 0;
};

}  // namespace Swf
