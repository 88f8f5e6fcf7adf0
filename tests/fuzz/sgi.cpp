// Feeds arbitrary bytes to the SGI decoder.
#include <cstddef>
#include <cstdint>

#include "texception.h"
#include "tiio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  try {
    Tiio::getReader("sgi")->read(data, size);
  } catch (const TException &) {
  }
  return 0;
}
