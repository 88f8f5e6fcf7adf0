// Feeds arbitrary bytes to the Flash movie parser and draws its first frames.
#include <cstddef>
#include <cstdint>
#include <new>

#include "texception.h"
#include "tswfmovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  try {
    Swf::Movie movie = Swf::Movie::parse(data, size);
    for (int i = 0; i < int(movie.frames.size()) && i < 3; ++i) movie.render(i);
  } catch (const TException &) {
  } catch (const std::bad_alloc &) {
  }
  return 0;
}
