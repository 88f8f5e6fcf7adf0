// Reads any bytes as a "pli" vector level. Bad input must end in a
// TException, never a crash, a leak or an endless loop; what is read must
// survive writing and reading again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "texception.h"
#include "tpli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  try {
    TPliLevel level = TPli::decode(bytes);
    std::string again = TPli::encode(level);
    TPliLevel second = TPli::decode(again);
    if (TPli::encode(second) != again) std::abort();
  } catch (const TException &) {
  }
  return 0;
}
