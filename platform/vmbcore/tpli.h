#pragma once
// The "pli" vector level file: the frames of a vector level (strokes with
// their ids, styles and control points, and the fill styles of their
// regions) and the level's palette, stored exactly. The layout is described
// in docs/formats/pli.md.
#include <string>
#include <utility>
#include <vector>

#include "tfilepath.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

struct TPliLevel {
  TVectorPaletteP palette;  // may be null
  std::vector<std::pair<TFrameId, TVectorImageP>> frames;  // in file order
};

namespace TPli {
// The file's bytes for a level. Frames with no image are stored empty.
std::string encode(const TPliLevel &level);
// A level from a file's bytes; throws TException on any damage (bad magic,
// a count beyond the data, values that are not numbers).
TPliLevel decode(const std::string &bytes);

// Writes the file through a temporary beside it, then renames it; a failure
// throws TException and leaves a former file intact.
void save(const TFilePath &path, const TPliLevel &level);
// Reads a file; throws TException when it cannot be read or is damaged.
TPliLevel load(const TFilePath &path);
}  // namespace TPli
