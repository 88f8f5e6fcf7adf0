#include <gtest/gtest.h>

#include <libdeflate.h>

#include <string>
#include <vector>

#include "trundeflate.h"

using namespace Tiio::detail;

namespace {

std::vector<unsigned char> unpacked(const std::vector<unsigned char> &packed, size_t size) {
  libdeflate_decompressor *d = libdeflate_alloc_decompressor();
  std::vector<unsigned char> out(size + 1);
  size_t got = 0;
  libdeflate_result r = libdeflate_zlib_decompress(d, packed.data(), packed.size(), out.data(), out.size(), &got);
  libdeflate_free_decompressor(d);
  EXPECT_EQ(r, LIBDEFLATE_SUCCESS);
  out.resize(got);
  return out;
}

}  // namespace

// What the run packer writes is a zlib stream any inflater reads back
// exactly: empty and tiny inputs, runs shorter and longer than a deflate
// match, repeats of the row above near and beyond the window, and bytes of
// every value (literal codes of 8 and 9 bits).
TEST(RunDeflate, EveryKindOfInputInflatesBackExactly) {
  struct Case {
    const char *name;
    size_t size;
    unsigned near, far;
    unsigned char (*byte)(size_t i);
  };
  const Case cases[] = {
      {"empty", 0, 4, 0, [](size_t) -> unsigned char { return 0; }},
      {"one byte", 1, 4, 9, [](size_t) -> unsigned char { return 200; }},
      {"every value", 4096, 3, 0, [](size_t i) { return (unsigned char)(i * 7 + i / 256); }},
      {"flat", 100000, 4, 2561, [](size_t) -> unsigned char { return 255; }},
      {"runs of every length", 70000, 4, 0, [](size_t i) {
         size_t k = 0, start = 0;
         while (start + k + 1 <= i) start += ++k;  // runs 1, 2, 3, ... long
         return (unsigned char)(k % 2 ? 30 : 160);
       }},
      {"rows repeating", 60000, 4, 601, [](size_t i) { return (unsigned char)((i % 601) * 13 / 7); }},
      {"rows beyond the window", 100000, 4, 40001, [](size_t i) { return (unsigned char)((i % 40001) * 5); }},
      {"pixels repeating", 50000, 3, 0, [](size_t i) { return (unsigned char)(i % 3 == 0 ? 250 : i / 3000); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> data(c.size);
    for (size_t i = 0; i < c.size; ++i) data[i] = c.byte(i);
    std::vector<unsigned char> packed(zlibRunsBound(c.size));
    packed.resize(zlibRuns(data.data(), data.size(), c.near, c.far, packed.data()));
    EXPECT_EQ(unpacked(packed, c.size), data);
  }
}
