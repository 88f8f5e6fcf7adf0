// Feeds arbitrary bytes to the program-file resource updater as a screen-saver
// template: adding the movie resource either throws TException or gives a
// file that reads back with the resource and every resource read before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "texception.h"
#include "tresourceupdater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> movie = {'F', 'W', 'S', 8, 1, 2, 3};
  try {
    TResourceUpdater updater(std::vector<uint8_t>(data, data + size));
    auto before = updater.getResources();
    updater.update("FLASHFILE", 101, 0, movie);
    TResourceUpdater again(updater.end());
    if (again.getResource("FLASHFILE", 101, 0) != movie) std::abort();
    before["FLASHFILE"][101][0].bytes = movie;
    const auto &after = again.getResources();
    if (after.size() != before.size()) std::abort();
    for (auto &[type, names] : before)
      for (auto &[name, languages] : names)
        for (auto &[language, d] : languages)
          if (again.getResource(type, name, language) != d.bytes) std::abort();
  } catch (const TException &) {
  }
  return 0;
}
