#pragma once
// Which dragged payloads the level viewer takes: file lists whose every
// file it can load (a scene, or a kind the core library reads). The same
// test decides at drag-enter and at the drop, so an accepted drop always
// loads something.
#include <vector>

#include "tdata.h"
#include "tfilepath.h"

namespace ViewerDrop {

// A scene ("kov") or a file kind the core library knows.
bool isLoadableFile(const TFilePath &path);

// True for a non-empty file list of loadable files only; false for any
// other payload (text, a null one).
bool acceptsDrag(const TData *data);

// The loadable files of a file list, in order; empty for other payloads.
std::vector<TFilePath> filesToLoad(const TData *data);

}  // namespace ViewerDrop
