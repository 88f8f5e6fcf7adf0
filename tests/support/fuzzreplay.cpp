// Replays a fuzz target's corpus of damaged inputs as an ordinary test, so the
// g++ build checks every saved input without libFuzzer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "testpaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(FuzzReplay, EveryCorpusInputIsHandled) {
  std::filesystem::path dir =
      std::filesystem::path(kovtest::fuzzCorpusDir()) / KOV_FUZZ_NAME;
  int count = 0;
  if (std::filesystem::exists(dir)) {
    for (auto &entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
      SCOPED_TRACE(entry.path().string());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++count;
    }
  }
  // An empty input is always part of the replay.
  LLVMFuzzerTestOneInput(nullptr, 0);
  RecordProperty("inputs", count);
}
