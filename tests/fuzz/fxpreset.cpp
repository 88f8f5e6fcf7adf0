// Feeds arbitrary text to effect presets (and so to every parameter kind's
// stored form). The first byte picks the effect.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "texception.h"
#include "tfx.h"
#include "tistream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const std::vector<std::string> ids = {"radialGradientFx", "linearGradientFx", "glowFx",
                                               "invertFx", "motionBlurFx"};
  TFxP fx(TFx::create(ids[data[0] % ids.size()]));
  try {
    TIStream is = TIStream::fromText(std::string(reinterpret_cast<const char *>(data + 1), size - 1));
    fx->loadPreset(is);
  } catch (const TException &) {
  }
  return 0;
}
