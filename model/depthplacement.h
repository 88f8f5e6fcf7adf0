#pragma once
// Perspective of the stage's depth: an image placed at depth z, seen by a
// camera at depth cameraZ, is scaled about the camera's origin by 1 / c
// with c = 1 + (cameraZ - z) * 0.001. Images above the camera's depth grow,
// those below shrink.
#include "tgeometry.h"

// Sets out = camera x S(1 / c) x camera^-1 x placement and answers true;
// when c < 0.1 (the image about 900 units or more above the camera) sets
// out to the identity and answers false: the image is not drawn. A
// singular camera is fine: the scaling only needs the camera's origin.
bool computeDepthPlacement(TAffine &out, const TAffine &camera, double cameraZ,
                           const TAffine &placement, double z);
