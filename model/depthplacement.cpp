#include "depthplacement.h"

bool computeDepthPlacement(TAffine &out, const TAffine &camera, double cameraZ,
                           const TAffine &placement, double z) {
  double c = 1 + (cameraZ - z) * 0.001;
  if (c < 0.1) {
    out = TAffine();
    return false;
  }
  // camera x S(s) x camera^-1 is the scale by s about the camera's origin:
  // S commutes with the camera's linear part.
  const double s = 1 / c;
  const TPointD o = camera.getTranslation();
  out = TAffine(s, 0, (1 - s) * o.x, 0, s, (1 - s) * o.y) * placement;
  return true;
}
