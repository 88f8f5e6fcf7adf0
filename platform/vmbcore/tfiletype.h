#pragma once
// The kind of file a path names, judged by its type (extension, any case)
// and its frame part.
#include "tfilepath.h"

class TFileType {
public:
  enum Type {
    UNKNOWN_FILE = 0,
    RASTER_IMAGE = 2,   // one picture: "png", "jpg", "bmp", "tif", "tga" ...
    RASTER_LEVEL = 3,   // many pictures: a numbered sequence ("walk..png",
                        // "walk.0001.png"), a "nol" level or a movie
    VECTOR_LEVEL = 5,   // "pli"
    AUDIO_LEVEL = 9,    // "wav", "aiff", "aif", "au", "flac", "ogg"
  };

  // 0 for a type the library does not know (also for scenes, "kov").
  static Type getInfo(const TFilePath &path);
};
