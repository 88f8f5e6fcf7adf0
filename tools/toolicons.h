#pragma once
// The built-in pictures of the tool palette: a 24 x 24 icon per palette
// tool, a 20 x 20 options icon for the tools with options, and the VCR
// buttons' 49 x 20 icons (released and pressed). Rasters over constant
// pixel arrays (read-only: never draw into them), made on first use.
#include <string>

#include "traster.h"

namespace ToolIcons {
// Empty for a name without that icon.
TRaster32P toolIcon(const std::string &toolId);
TRaster32P optionsIcon(const std::string &toolId);
// By command id ("T_VCR_Play").
TRaster32P vcrIcon(const std::string &commandId, bool pressed);
}  // namespace ToolIcons
