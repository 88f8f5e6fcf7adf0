#pragma once
// The option records the export popups fill and the movie generators read.
#include <string>

class TPropertyGroup;

// Options of a Flash movie or screen saver.
struct FlashMovieOptions {
  enum Flag : unsigned char {
    CurveQualityMask = 0x03,  // 0 low, 1 medium, 2 high
    InsertPreloader = 0x10,
    FileCompression = 0x20,
    Looping = 0x40,
    AutoPlay = 0x80,
  };
  unsigned char flags = 0;
  int jpegQuality = 99;  // 0 .. 100
  std::string url;
};

// Options of a numbered image sequence: the file type and the writer
// properties of its options panel (not owned; null for the defaults).
struct FramesMovieOptions {
  std::string format = "tif";
  TPropertyGroup *properties = nullptr;
};
