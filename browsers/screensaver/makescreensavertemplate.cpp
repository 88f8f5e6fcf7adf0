// Writes the screen-saver template "screensaver.dat" (the path given as
// argument): a minimal Windows program that exits at once, with an icon and
// a version resource. Screen-saver files are copies of it with the movie
// added as resource "FLASHFILE" 101.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "texception.h"
#include "tresourceupdater.h"

namespace {

void put16(std::vector<uint8_t> &b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t> &b, uint32_t v) { put16(b, v & 0xffff), put16(b, v >> 16); }
void putText(std::vector<uint8_t> &b, const std::string &text) {
  for (char c : text) put16(b, uint8_t(c));
  put16(b, 0);
}
void pad32(std::vector<uint8_t> &b) {
  while (b.size() % 4) b.push_back(0);
}

// A 32 x 32 icon image (bitmap header, 32-bit pixels bottom up, AND mask): a
// night screen with a moon and stars.
std::vector<uint8_t> iconImage() {
  const int n = 32;
  std::vector<uint8_t> b;
  put32(b, 40), put32(b, n), put32(b, 2 * n), put16(b, 1), put16(b, 32);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  for (int y = 0; y < n; ++y)  // y from the bottom
    for (int x = 0; x < n; ++x) {
      bool frame = x < 2 || x > 29 || y < 6 || y > 29;
      bool stand = y < 6 && x > 11 && x < 20;
      double moon = std::hypot(x - 20.5, y - 20.5), bite = std::hypot(x - 23.5, y - 22.5);
      bool star = (x == 8 && y == 22) || (x == 12 && y == 12) || (x == 6 && y == 14) || (x == 25 && y == 10);
      uint8_t r = 20, g = 30, bl = 80, a = 255;
      if (frame) r = g = bl = 90;
      if (y < 6 && !stand) a = 0;
      if (moon < 6 && bite > 5) r = 250, g = 230, bl = 120;
      if (star) r = g = bl = 255;
      b.push_back(bl), b.push_back(g), b.push_back(r), b.push_back(a);
    }
  for (int y = 0; y < n; ++y) put32(b, 0);  // the alpha channel decides
  return b;
}

std::vector<uint8_t> groupIcon(uint32_t imageSize) {
  std::vector<uint8_t> b;
  put16(b, 0), put16(b, 1), put16(b, 1);
  b.push_back(32), b.push_back(32), b.push_back(0), b.push_back(0);
  put16(b, 1), put16(b, 32), put32(b, imageSize), put16(b, 1);
  return b;
}

// One version block: length, value length, type, key, value, children.
std::vector<uint8_t> block(const std::string &key, const std::vector<uint8_t> &value, bool text,
                           const std::vector<std::vector<uint8_t>> &children = {}) {
  std::vector<uint8_t> b;
  put16(b, 0), put16(b, uint32_t(text ? value.size() / 2 : value.size())), put16(b, text ? 1 : 0);
  putText(b, key);
  pad32(b);
  b.insert(b.end(), value.begin(), value.end());
  for (auto &c : children) {
    pad32(b);
    b.insert(b.end(), c.begin(), c.end());
  }
  b[0] = uint8_t(b.size()), b[1] = uint8_t(b.size() >> 8);
  return b;
}

std::vector<uint8_t> textValue(const std::string &text) {
  std::vector<uint8_t> b;
  putText(b, text);
  return b;
}

std::vector<uint8_t> versionInfo() {
  std::vector<uint8_t> fixed;
  put32(fixed, 0xfeef04bd), put32(fixed, 0x00010000);
  put32(fixed, 0x00010000), put32(fixed, 0);  // file version 1.0.0.0
  put32(fixed, 0x00010000), put32(fixed, 0);  // product version
  put32(fixed, 0x3f), put32(fixed, 0);
  put32(fixed, 0x00040004), put32(fixed, 1), put32(fixed, 0);  // 32-bit Windows program
  put32(fixed, 0), put32(fixed, 0);
  auto strings = block("040904B0", {}, true,
                       {block("FileDescription", textValue("kovstudio screen saver"), true),
                        block("FileVersion", textValue("1.0"), true),
                        block("ProductName", textValue("kovstudio"), true)});
  std::vector<uint8_t> translation;
  put16(translation, 0x0409), put16(translation, 0x04b0);
  return block("VS_VERSION_INFO", fixed, false,
               {block("StringFileInfo", {}, true, {strings}),
                block("VarFileInfo", {}, true, {block("Translation", translation, false)})});
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <screensaver.dat>\n", argv[0]);
    return 2;
  }
  try {
    TResourceUpdater updater(TResourceUpdater::makeProgram());
    std::vector<uint8_t> icon = iconImage();
    updater.update(TResourceUpdater::Icon, 1, 0x0409, icon);
    updater.update(TResourceUpdater::GroupIcon, 1, 0x0409, groupIcon(uint32_t(icon.size())));
    updater.update(TResourceUpdater::Version, 1, 0x0409, versionInfo());
    updater.end(TFilePath(argv[1]));
  } catch (const TException &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
