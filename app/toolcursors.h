#pragma once
// The cursors of the drawing and view tools: ids 6 to 30 from the ".cur"
// files of the folder "cursors" beside the program. A missing or broken
// file leaves its id showing the arrow.
#include <string>

#include "tfilepath.h"

struct CursorTableEntry {
  unsigned id;
  const char *fileName;
};

// The 25 rows, in loading order.
extern const CursorTableEntry CursorTable[25];

// The folder is TSystem::getBinDir() + "cursors" unless one is given.
void loadToolCursors();
void loadToolCursors(const TFilePath &folder);
void defineToolCursor(unsigned id, const TFilePath &file);
