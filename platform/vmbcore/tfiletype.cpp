/*
 * Sorts a path into a kind by its lower-cased extension. The frame part matters just for
 * still-picture extensions: "walk.png" is an image, while "walk..png" and "walk.0001.png" are
 * levels.
 */
#include "tfiletype.h"
#include "texception.h"

#include <algorithm>
#include <cctype>

namespace {

bool isOneOf(const std::string &type, std::initializer_list<const char *> names) {
  for (const char *name : names)
    if (type == name) return true;
  return false;
}

}  // namespace

TFileType::Type TFileType::getInfo(const TFilePath &path) {
  std::string type = toLowerAscii(path.getType());
  if (isOneOf(type, {"png", "jpg", "jpeg", "bmp", "tif", "tiff", "tga"}))
    return path.getFrame().isNoFrame() ? RASTER_IMAGE : RASTER_LEVEL;
  if (isOneOf(type, {"nol", "avi", "mov", "3gp"})) return RASTER_LEVEL;
  if (type == "pli") return VECTOR_LEVEL;
  if (isOneOf(type, {"wav", "aiff", "aif", "au", "flac", "ogg"})) return AUDIO_LEVEL;
  return UNKNOWN_FILE;
}
