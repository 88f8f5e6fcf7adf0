#pragma once
// What the exposure sheet's cells take from a drag: any text (the scene's
// thumbnails and the film strip send text), and file lists whose every
// file can be loaded.
#include <string>

#include "tdata.h"
#include "tfilepath.h"

namespace XshCellDrop {

// A scene ("kov", "dlt") or a file kind the core library knows.
bool isLoadableFile(const TFilePath &path);

// True for text and for a file list (an empty one too) of loadable files
// only; false for any other payload.
bool acceptsDrag(const TData *data);

// The sound column id named after "__soundtrack__\": "-" is 0, else
// decimal digits only, within int; false for anything else.
bool parseSoundtrackId(const std::wstring &name, int &id);

}  // namespace XshCellDrop
