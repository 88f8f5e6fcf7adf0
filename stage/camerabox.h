#pragma once
// The grey paper around the camera in the camera view: the parts of the
// visible rectangle outside the camera rectangle, as at most four strips
// (left and right at full height, then below and above over the shared x
// range), in camera coordinates. Strips never overlap the camera.
#include <vector>

#include "tgeometry.h"

std::vector<TRectD> cameraBoxStrips(const TRectD &visible, const TRectD &camera);
