// Feeds arbitrary bytes to the cursor file decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wscursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ws::CursorImage image;
  if (ws::parseCursorFile(std::vector<uint8_t>(data, data + size), image)) {
    // A decoded image holds exactly its pixels.
    if (image.argb.size() != size_t(image.width) * size_t(image.height)) __builtin_trap();
  }
  return 0;
}
