// Feeds arbitrary files to TSoundTrackReader::load as the program calls it:
// the first byte picks the type (wav, aiff), the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "texception.h"
#include "tfilepath.h"
#include "tsoundtrack.h"
#include "tsoundtrackreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *const types[] = {"wav", "aiff"};
  if (size < 1) return 0;
  std::string path = "/tmp/kovfuzz-sound-" + std::to_string(getpid()) + "." + types[data[0] % 2];
  if (FILE *file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
  }
  try {
    TSoundTrackReader::load(TFilePath(path));
  } catch (const TException &) {
  }
  std::remove(path.c_str());
  return 0;
}
