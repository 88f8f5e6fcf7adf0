#pragma once
// The toolkit's named colours.
#include "tguicolor.h"

class QkConsts {
public:
  static const TGuiColor VembaBgColor;
  static const TGuiColor VembaHighlightColor;
  static const TGuiColor Red, Green, Blue, Yellow, Magenta, Cyan, Pink;
  // GrayN holds N * 257 in every channel.
  static const TGuiColor Gray30, Gray60, Gray120, Gray127, Gray128, Gray150, Gray180, Gray210,
      Gray240;
  static const TGuiColor KovKelmColors[3];
};
