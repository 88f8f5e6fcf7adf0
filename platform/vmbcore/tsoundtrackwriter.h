#pragma once
// Writing soundtracks to sound files, the kind chosen by the path's type:
// "wav", "aiff" or "aif", "au", "flac", "ogg" (Ogg Vorbis, lossy).
#include "tsoundtrack.h"

class TFilePath;

class TSoundTrackWriter {
public:
  // Writes the whole track in its own rate, channels and sample size ("flac"
  // holds at most 24 bits and "ogg" none: their samples are converted).
  // The file is written beside the target and renamed over it, so a failed
  // save leaves an existing file as it was. Throws TException for a null
  // track, an unknown type or a write failure.
  static void save(const TFilePath &path, const TSoundTrackP &track);
};
