// Cursor files are decoded into premultiplied ARGB images with their hot
// spot; damaged files are refused without reading past their end.
#include "wscursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void put16(std::vector<uint8_t> &b, unsigned v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// A 32 x 32 one-bit cursor: black where x == y, transparent elsewhere, with
// a white pixel at the top-left corner.
std::vector<uint8_t> makeCursorFile(int hotX, int hotY) {
  std::vector<uint8_t> b;
  put16(b, 0), put16(b, 2), put16(b, 1);
  const uint32_t dibSize = 40 + 8 + 32 * 4 + 32 * 4;
  b.push_back(32), b.push_back(32), b.push_back(2), b.push_back(0);
  put16(b, unsigned(hotX)), put16(b, unsigned(hotY)), put32(b, dibSize), put32(b, 22);
  put32(b, 40), put32(b, 32), put32(b, 64), put16(b, 1), put16(b, 1);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  put32(b, 0x000000), put32(b, 0xFFFFFF);  // palette: black, white
  for (int row = 31; row >= 0; --row) {    // colour rows, bottom-up
    uint32_t bits = (row == 0) ? 0x80000000u : 0;
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(bits >> (8 * i)));
  }
  for (int row = 31; row >= 0; --row) {  // AND mask: opaque on the diagonal and the corner
    uint32_t bits = ~(0x80000000u >> row);
    if (row == 0) bits &= ~0x80000000u;
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(bits >> (8 * i)));
  }
  return b;
}

}  // namespace

TEST(CursorFile, DecodesPixelsMaskAndHotSpot) {
  ws::CursorImage image;
  ASSERT_TRUE(ws::parseCursorFile(makeCursorFile(3, 7), image));
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 32);
  EXPECT_EQ(image.hotX, 3);
  EXPECT_EQ(image.hotY, 7);
  EXPECT_EQ(image.argb[0], 0xFFFFFFFFu);             // top-left: white, opaque
  EXPECT_EQ(image.argb[5 * 32 + 5], 0xFF000000u);    // diagonal: black, opaque
  EXPECT_EQ(image.argb[5 * 32 + 6], 0x00000000u);    // elsewhere: transparent
}

TEST(CursorFile, RefusesDamagedFiles) {
  std::vector<uint8_t> good = makeCursorFile(0, 0);
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back({});
  bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 10));   // cut in the directory
  bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));      // cut in the mask
  std::vector<uint8_t> icon = good;
  icon[2] = 1;  // an icon, not a cursor
  bad.push_back(icon);
  std::vector<uint8_t> farOffset = good;
  farOffset[18] = 0xFF, farOffset[19] = 0xFF, farOffset[20] = 0xFF, farOffset[21] = 0x7F;
  bad.push_back(farOffset);
  std::vector<uint8_t> hugeSize = good;
  hugeSize[14] = 0xFF, hugeSize[15] = 0xFF, hugeSize[16] = 0xFF, hugeSize[17] = 0xFF;
  bad.push_back(hugeSize);
  std::vector<uint8_t> badBits = good;
  badBits[22 + 14] = 3;
  bad.push_back(badBits);
  for (size_t i = 0; i < bad.size(); ++i) {
    ws::CursorImage image;
    EXPECT_FALSE(ws::parseCursorFile(bad[i], image)) << "case " << i;
  }
}
