// Feeds arbitrary bytes to the string table's cache reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tstringtableimp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TStringTableImp table;
  table.loadCacheBytes(std::vector<unsigned char>(data, data + size));
  return 0;
}
