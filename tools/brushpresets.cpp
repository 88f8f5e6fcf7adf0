/*
 * Parses the preset list into a local table, one filtered and clamped entry at a time, and merges
 * it into the caller's table only when no malformed entry cut the parse short.
 */
#include "brushpresets.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "tistream.h"

namespace {

double clampValue(double v, double lower, double upper) { return std::min(std::max(v, lower), upper); }

void store(BrushPresetTable &table, const std::string &name, double minT, double maxT, double accuracy) {
  if (name.empty() || name == "<custom>") return;
  // Must come before the clamping: NaN compares false with both bounds, so clampValue would return
  // it unchanged.
  if (std::isnan(minT) || std::isnan(maxT) || std::isnan(accuracy)) return;
  table[name] = {clampValue(minT, 0, 30), clampValue(maxT, 0, 30), clampValue(accuracy, 1, 100)};
}

}  // namespace

BrushPresetsResult readBrushPresets(TIStream &is, BrushPresetTable &table) {
  BrushPresetTable read;
  try {
    std::string tag;
    if (!is.matchTag(tag) || tag != "brushes") return BrushPresetsResult::Finished;
    while (is.matchTag(tag)) {
      if (tag != "brush") return BrushPresetsResult::Unfinished;
      std::string name;
      double minT = 0, maxT = 0, accuracy = 0;
      is >> name >> minT >> maxT >> accuracy;
      if (!is.matchEndTag()) return BrushPresetsResult::Unfinished;
      // Reached only after the end tag matched, so a brush whose values throw midway leaves no
      // partial entry.
      store(read, name, minT, maxT, accuracy);
    }
  } catch (const std::exception &) {
    // The list ends with the presets read so far.
  } catch (...) {
  }
  // Also runs after a caught exception; same-named entries in the caller's table are overwritten,
  // others stay.
  for (auto &entry : read) table[entry.first] = entry.second;
  return BrushPresetsResult::Finished;
}
