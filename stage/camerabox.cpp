/*
 * Cuts the visible rectangle around the camera, with min and max keeping each strip inside it.
 */
#include "camerabox.h"

#include <algorithm>

std::vector<TRectD> cameraBoxStrips(const TRectD &visible, const TRectD &camera) {
  std::vector<TRectD> strips;
  if (visible.x0 < camera.x0)
    strips.emplace_back(visible.x0, visible.y0, std::min(camera.x0, visible.x1), visible.y1);
  if (visible.x1 > camera.x1)
    strips.emplace_back(std::max(camera.x1, visible.x0), visible.y0, visible.x1, visible.y1);
  const double x0 = std::max(visible.x0, camera.x0), x1 = std::min(visible.x1, camera.x1);
  // Fails when the camera lies wholly to one side, whose strip then covers everything: visible
  // 0..10 and camera 20..30 give 20 < 10.
  if (x0 < x1) {
    if (visible.y0 < camera.y0)
      strips.emplace_back(x0, visible.y0, x1, std::min(camera.y0, visible.y1));
    if (visible.y1 > camera.y1)
      strips.emplace_back(x0, std::max(camera.y1, visible.y0), x1, visible.y1);
  }
  return strips;
}
