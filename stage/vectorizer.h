#pragma once
// Raster to vector conversion of line drawings: every drawn line becomes a
// stroke along its centre, as thick as the line.
#include "timage.h"
#include "tvectorimage.h"

// Traces a 32-bit RGBM raster image. The result holds one stroke (style 22)
// per centre line, in the raster's pixel coordinates (x the column, y the
// row, one unit per pixel); the caller scales and places it. The source is
// left untouched: pixels within five of the edge read as paper, and every
// pixel is graded as it shows over white paper.
//
// Throws TException for an image without a 32-bit RGBM raster, or one too
// large to convert.
TVectorImageP vectorize(const TImageP &image);

// Makes vectorize the scene model's raster to vector conversion.
void installVectorizer();
