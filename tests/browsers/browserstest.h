#pragma once
// Files for the browser tests: vector levels drawn with the benchmark
// drawings, a sound file, plain files.
#include <filesystem>
#include <fstream>
#include <string>

#include "../../bench/benchdrawings.h"
#include "../app/apptest.h"
#include "tlevel.h"
#include "tlevelwriter.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"

namespace browserstest {

// A vector level of `frames` frames of a few strokes each.
inline void writePli(const TFilePath &path, int frames, unsigned seed = 1) {
  TLevelP level = new TLevel();
  TVectorPalette *palette = new TVectorPalette();
  level->setPalette(palette);
  int styles[5];
  addFiveStyles(palette, styles);
  for (int f = 1; f <= frames; ++f) level->setFrame(TFrameId(f), manyStrokes(palette, styles, seed + f, 20));
  TLevelWriterP(path)->save(level);
}

// Half a second of a quiet tone in the program's format.
inline void writeWav(const TFilePath &path) {
  TSoundTrackP track = TSoundTrack::create(TSoundTrackFormat(11025, 16, 1, true), 5512);
  TSoundTrackWriter::save(path, track);
}

inline void writeFile(const TFilePath &path, const std::string &bytes) {
  std::ofstream(path.getString(), std::ios::binary) << bytes;
}

inline bool exists(const TFilePath &path) { return std::filesystem::exists(path.getString()); }

}  // namespace browserstest
