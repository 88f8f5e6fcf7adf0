#pragma once
// Reading soundtracks from sound files ("wav", "aiff", "aif", "au", "flac",
// "ogg" and whatever else libsndfile recognises by content).
#include "tsoundtrack.h"

class TFilePath;

class TSoundTrackReader {
public:
  // The file's samples in the file's own rate and channels. 8, 16, 24 and
  // 32-bit integer files keep their sample size (8-bit "wav" is unsigned,
  // other 8-bit files signed); floating-point and compressed files become
  // 16-bit signed. Throws TException when the file is missing, unreadable or
  // not a sound libsndfile knows, or has more than 8 channels. A file cut
  // short gives the samples it holds.
  static TSoundTrackP load(const TFilePath &path);
  // Throws what load would of a file missing, unreadable, not a sound or of
  // too many channels, reading only its header.
  static void checkHeader(const TFilePath &path);
};
