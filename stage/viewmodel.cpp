/*
 * Keeps the pan, zoom, rotation and tilt of the view and maps points between world and window.
 * m_state is the live view, and setViewMode swaps it with the entries of m_saved. Changes to pan,
 * zoom or rotation rebuild the state's own affine, while m_currentAffine waits for
 * updateViewAffine to be called with the camera.
 */
#include "viewmodel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The inverse, or the identity for a map that has none: a pegbar or camera
// scaled to nothing must not end a paint or a mouse event.
TAffine inverseOrIdentity(const TAffine &a) {
  const double d = a.det();
  if (d == 0 || !std::isfinite(d)) return TAffine();
  return a.inv();
}

}  // namespace

void TViewState::updateViewAffine() {
  viewAffine = TTranslation(pan) * TRotation(rotation) * TScale(zoom);
}

void TViewState::fit(const TDimension &window, const TDimension &camera, bool is3D) {
  // A squeezed window must not give zoom 0: every inverse divides by it.
  const int m = std::max(1, std::min(window.lx, window.ly));
  double side;
  if (is3D) {
    tiltX = 20;
    tiltY = 30;
    side = 3000;
  } else {
    tiltX = tiltY = 0;
    side = std::max(1, std::max(camera.lx, camera.ly));
  }
  pan = TPointD();
  rotation = 0;
  // side is a double, so this is no integer division: a window of 800 x 600 and a camera of 1920 x
  // 1080 give 600 / 1920 = 0.3125.
  zoom = m / side;
  updateViewAffine();
  initialized = true;
}

TViewModel::TViewModel() { m_state.updateViewAffine(); }

TAffine TViewModel::getViewAffine(const TAffine &camera) const {
  if (is3DView()) return TAffine();
  // Scale and rotation stand in the other order than in TViewState::updateViewAffine; the result
  // is the same because a uniform scale commutes with a rotation.
  TAffine v = TTranslation(m_state.pan) * TScale(m_state.zoom) * TRotation(m_state.rotation);
  if (isCameraView()) v = v * inverseOrIdentity(camera);
  return v;
}

void TViewModel::updateViewAffine(const TAffine &camera) {
  m_currentAffine = m_state.viewAffine;
  if (isCameraView()) m_currentAffine = m_currentAffine * inverseOrIdentity(camera);
}

TPoint TViewModel::worldToWin(const TPointD &p, const TAffine &camera,
                              const TAffine &object) const {
  const TPointD q = TTranslation(m_size.lx / 2, m_size.ly / 2) * getViewAffine(camera) * object * p;
  const int x = int(q.x + 0.5), y = int(q.y + 0.5);
  // The returned y counts down from the top: in a window 100 high, y = 50 becomes 49. winToWorld
  // takes y without this flip, counted from the bottom.
  return {x, m_size.ly - y - 1};
}

TPointD TViewModel::winToWorld(const TPoint &w, const TAffine &camera, const TAffine &object,
                               double z) const {
  const TAffine objectInverse = inverseOrIdentity(object);
  const TPointD c(w.x - m_size.lx / 2, w.y - m_size.ly / 2);
  if (!is3DView()) return objectInverse * inverseOrIdentity(getViewAffine(camera)) * c;

  const double qx = (c.x - m_state.pan.x) / m_state.zoom;
  const double qy = (c.y - m_state.pan.y) / m_state.zoom;
  const double a = radians(m_state.tiltY), b = radians(m_state.tiltX);
  const double cosA = std::cos(a), sinA = std::sin(a), cosB = std::cos(b), sinB = std::sin(b);
  // A plane seen nearly edge-on has no usable intersection, and the divisions below would blow up.
  // The negated test also catches NaN.
  if (!(std::fabs(cosA * cosB) > 0.001)) return objectInverse * TPointD();
  // Solves qx = u * cosA + z * sinA for u, then the matching equation of qy for v, giving the
  // point at height z under the pixel.
  const double u = (qx - z * sinA) / cosA;
  const double v = (qy + z * cosA * sinB - u * sinA * sinB) / cosB;
  return objectInverse * TPointD(u, v);
}

TPoint TViewModel::getViewCenter() const {
  return {m_size.lx / 2 + int(std::round(m_state.pan.x)),
          m_size.ly / 2 + int(std::round(m_state.pan.y))};
}

double TViewModel::windowDeltaToZ(const TPointD &delta) const {
  const double a = radians(m_state.tiltY), b = radians(m_state.tiltX);
  // (cz, bz) is the window movement of one unit along z, and the result is delta projected onto
  // it. With tiltY 30, tiltX 0 and zoom 2 it is (1, 0), so a drag of (5, 0) gives 5. Without tilt
  // its length is 0 and so is the result.
  const double bz = -(std::sin(b) * std::cos(a)) * m_state.zoom;
  const double cz = m_state.zoom * std::sin(a);
  const double n = bz * bz + cz * cz;
  if (!(n >= 1e-6)) return 0;
  return (bz * delta.y + cz * delta.x) / n;
}

void TViewModel::zoom(const TPoint &center, double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  double z = m_state.zoom * factor;
  if (!(z > MinZoom))
    z = MinZoom;
  else if (!(z < MaxZoom))
    z = MaxZoom;
  const TPointD c(center.x - m_size.lx / 2, center.y - m_size.ly / 2);
  // Keeps the world point under center in place, using the zoom after clamping. From pan 0 and
  // zoom 1 to 2 with c.x = 100, pan.x becomes -100, and world x 100 still lands on 2 * 100 - 100 =
  // 100.
  m_state.pan = c - (z / m_state.zoom) * (c - m_state.pan);
  m_state.zoom = z;
  m_state.updateViewAffine();
}

void TViewModel::pan(const TPoint &delta) {
  m_state.pan = m_state.pan + convert(delta);
  m_state.updateViewAffine();
}

void TViewModel::rotate(double degrees) {
  m_state.rotation += degrees;
  m_state.updateViewAffine();
}

void TViewModel::tilt(double dTiltY, double dTiltX) {
  double y = m_state.tiltY + dTiltY, x = m_state.tiltX + dTiltX;
  if (!(y > -90))
    y = -90;
  else if (!(y < 90))
    y = 90;
  if (!(x > 0))
    x = 0;
  else if (!(x < 90))
    x = 90;
  // No affine is rebuilt, since viewAffine contains no tilt.
  m_state.tiltY = float(y);
  m_state.tiltX = float(x);
}

void TViewModel::resetView(const TDimension &camera) { m_state.fit(m_size, camera, is3DView()); }

void TViewModel::resetAllViews(const TDimension &camera) {
  for (TViewState &s : m_saved) s = TViewState();
  for (TViewState &s : m_saved) s.updateViewAffine();
  // Refits only the live view, in the current mode.
  resetView(camera);
}

bool TViewModel::setViewMode(int mode, const TDimension &camera) {
  const int scene = mode & ~LevelViewBit;
  if (mode == m_mode || scene < 0 || scene > 3) return false;
  // The live view is stored under the old mode before m_mode changes; afterwards entryOf(m_mode)
  // would name the new entry and the old view would be lost.
  m_saved[entryOf(m_mode)] = m_state;
  m_mode = mode;
  TViewState &entry = m_saved[entryOf(mode)];
  if (!entry.initialized) entry.fit(m_size, camera, mode == View3D);
  m_state = entry;
  return true;
}
