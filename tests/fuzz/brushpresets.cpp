// Feeds arbitrary text to the pen presets reader: it must never throw, and
// a finished list holds only values inside the pen's ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "brushpresets.h"
#include "tistream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TIStream is = TIStream::fromText(std::string(reinterpret_cast<const char *>(data), size), "brush.txt");
  BrushPresetTable table;
  if (readBrushPresets(is, table) != BrushPresetsResult::Finished && !table.empty()) std::abort();
  for (const auto &entry : table) {
    const BrushPreset &p = entry.second;
    if (entry.first.empty() || !(p.m_minThickness >= 0 && p.m_minThickness <= 30) ||
        !(p.m_maxThickness >= 0 && p.m_maxThickness <= 30) || !(p.m_accuracy >= 1 && p.m_accuracy <= 100))
      std::abort();
  }
  return 0;
}
