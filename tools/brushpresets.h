#pragma once
// The pen's presets, read from the hand-written file root/env/brush.txt:
//
//   <brushes>
//     <brush> "fine" 0 1.5 60 </brush>   name, thickness min, max, accuracy
//   </brushes>
//
// Values outside the pen's ranges are clamped to them (thickness 0 to 30,
// accuracy 1 to 100); a preset with a value that is not a number (NaN), an
// empty name or the name "<custom>" is skipped. A name given twice keeps
// its last values.
#include <map>
#include <string>

class TIStream;

struct BrushPreset {
  double m_minThickness = 0, m_maxThickness = 0, m_accuracy = 1;
};
using BrushPresetTable = std::map<std::string, BrushPreset>;

enum class BrushPresetsResult {
  // The list is complete (possibly empty): the root tag was not "brushes",
  // the brushes ran out, or the reading stopped at an error in the values.
  Finished,
  // A child other than "brush", or a "brush" with more than its four
  // values: the file must be fixed; nothing is to be listed, read it again
  // at the next request.
  Unfinished,
};

// Reads the presets into `table` (which receives entries only when the
// answer is Finished). Never throws.
BrushPresetsResult readBrushPresets(TIStream &is, BrushPresetTable &table);
