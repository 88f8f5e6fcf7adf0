#pragma once
// "nol": our own raster level file, every frame of a level in one file
// (the layout is described in docs/formats/nol.md).
#include <cstddef>
#include <utility>
#include <vector>

#include "tfilepath.h"
#include "trasterimage.h"

class TLevelReader;
class TLevelWriter;
class TWriterInfo;

namespace TNolFile {

TLevelReader *makeReader(const TFilePath &path);
TLevelWriter *makeWriter(const TFilePath &path, TWriterInfo *info);

// Every frame of a file held in memory, in frame order. Throws TException
// for damaged data; never reads outside `data`.
std::vector<std::pair<TFrameId, TRasterImageP>> decode(const unsigned char *data, size_t size);

}  // namespace TNolFile
