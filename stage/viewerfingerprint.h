#pragma once
// The fingerprint of the level viewer's stage picture: a 64-bit hash of
// everything the picture shows, so a kept picture can be reused exactly
// when nothing it shows changed. Change notifications cannot tell: moving
// to another row sends the same change as an edit does.
//
// It covers the players of the stage (image identity and content: strokes
// by identity and version, regions by serial and style, the content
// version of raster and colour-mapped images), their placement, depth,
// onion-skin fade and masks, the colours of the palettes they use, the
// background, the view placement, the window size, the clip rectangle and
// the sketch flag. GUI thread only.
#include <cstdint>

#include "onionskinmask.h"
#include "tfilepath.h"
#include "tgeometry.h"
#include "tpixel.h"

class TXsheet;
class TXshLevel;

struct TStagePictureInputs {
  // The scene's row, or with `level` set the frame of that level alone.
  TXsheet *xsheet = nullptr;
  int row = 0;
  int currentColumn = -1;
  OnionSkinMask mask;
  TXshLevel *level = nullptr;
  TFrameId levelFrame;
  TAffine view;
  TDimension size;
  TRect clip;
  TPixelRGBM32 background;
  bool showSketches = false;
};

std::uint64_t stagePictureFingerprint(const TStagePictureInputs &inputs);
// What the picture shows, whatever the view, size and clip: the players,
// the background and the sketch flag.
std::uint64_t stagePictureContent(const TStagePictureInputs &inputs);
// The fingerprint from the content found by stagePictureContent.
std::uint64_t stagePictureFingerprint(const TStagePictureInputs &inputs, std::uint64_t content);
