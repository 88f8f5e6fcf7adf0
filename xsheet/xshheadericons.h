#pragma once
// The fixed icons of the column headers, built once from pixel tables.
#include "traster.h"

namespace XshHeaderIcons {

enum Id {
  Eye,             // 9 x 9
  Lock,            // 9 x 9
  Speaker,         // 9 x 9
  NormalBadge,     // 34 x 12
  NormalBadgeSel,  // 34 x 12
  MaskBadge,       // 34 x 12
  MaskBadgeSel,    // 34 x 12
  LinkStrip,       // 26 x 7: master mark x 0..13, link mark 13..25, "not linked" end 21..25
  Path,            // 39 x 10
  PathAim,         // 39 x 10
  NoPath,          // 39 x 10
  Playback,        // 21 x 25
  Playing,         // 12 x 24
  Camera,          // 25 x 21
  Count
};

const TRaster32P &get(Id id);
// The part x0..x1 (all rows) of an icon, sharing its pixels.
TRaster32P part(Id id, int x0, int x1);

}  // namespace XshHeaderIcons
