// Feeds arbitrary bytes to the decoder of dropped file lists.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wsdrop.h"

// Traps unless the decoded list stays within the file limit and every path in it is absolute,
// within the byte limit and free of NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  auto paths = ws::decodeUriList(text, "thishost");
  if (paths.size() > ws::kMaxDropFiles) __builtin_trap();
  for (const std::string &p : paths)
    if (p.empty() || p[0] != '/' || p.size() > ws::kMaxDropPathBytes || p.find('\0') != std::string::npos)
      __builtin_trap();
  return 0;
}
