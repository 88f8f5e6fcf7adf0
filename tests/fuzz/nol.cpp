// Feeds arbitrary bytes to the "nol" level decoder.
#include <cstddef>
#include <cstdint>

#include "texception.h"
#include "tnolfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  try {
    TNolFile::decode(data, size);
  } catch (const TException &) {
  }
  return 0;
}
