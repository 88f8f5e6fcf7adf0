#pragma once
// The level viewer's view: how world points (stage coordinates, camera
// centred at the origin) map to window pixels and back, with zoom, pan,
// rotation and the two tilts of the 3-D view, one saved state per kind of
// view. No GL and no widget: the viewer owns one TViewModel, tells it its
// size, hands in the camera and object placements it reads from the scene,
// and repaints after each change.
#include <array>

#include "tgeometry.h"

// One view: pan and zoom in window pixels, rotation and tilts in degrees.
struct TViewState {
  float tiltX = 0;  // about the horizontal screen axis, in [0, 90]
  float tiltY = 0;  // about the vertical screen axis, in [-90, 90]
  TPointD pan;      // window offset of the world origin from the centre, y up
  double zoom = 1;  // window pixels per world unit, always above 0
  double rotation = 0;
  TAffine viewAffine;  // T(pan) R(rotation) S(zoom)
  bool initialized = false;

  void updateViewAffine();
  // Fits the camera box (or, in the 3-D view, 3000 units) to the shorter
  // side of the window: pan and rotation 0, tilts 0 (3-D: 20 and 30). A
  // window or camera without area counts as one pixel, so the zoom stays
  // above 0 (it is not clamped to the range of TViewModel::zoom).
  void fit(const TDimension &window, const TDimension &camera, bool is3D);
};

class TViewModel {
public:
  static constexpr double MinZoom = 0.02, MaxZoom = 50;
  // Mode values: camera view, standard view (2 acts as 1), 3-D view; the
  // level-view bit keeps the scene mode to return to in the low bits.
  enum { CameraView = 0, StandardView = 1, View3D = 3, LevelViewBit = 0x80 };

  TViewModel();

  // The widget's size in pixels.
  void setWindowSize(const TDimension &size) { m_size = size; }
  TDimension getWindowSize() const { return m_size; }

  int getMode() const { return m_mode; }
  bool isCameraView() const { return m_mode == CameraView; }
  bool is3DView() const { return m_mode == View3D; }
  bool isLevelView() const { return (m_mode & LevelViewBit) != 0; }
  const TViewState &getState() const { return m_state; }

  // The view placement V: the identity in the 3-D view, else the state's
  // affine, times the inverse camera placement in the camera view. A
  // singular camera placement leaves that term out.
  TAffine getViewAffine(const TAffine &camera) const;
  // The view of the current frame, as refreshed by updateViewAffine.
  const TAffine &getCurrentAffine() const { return m_currentAffine; }
  void updateViewAffine(const TAffine &camera);

  // World point, mapped by object then V, to native window coordinates
  // (y down), each coordinate rounded by truncating x + 0.5 toward zero.
  TPoint worldToWin(const TPointD &p, const TAffine &camera, const TAffine &object) const;
  // Widget point (y up) to the object's coordinates; in the 3-D view the
  // point at depth z under the pointer, or the object's origin when the
  // tilts make the view edge-on. A singular object placement is left out.
  TPointD winToWorld(const TPoint &w, const TAffine &camera, const TAffine &object,
                     double z) const;
  // Window position of the world origin (y up), the pan rounded half away
  // from zero.
  TPoint getViewCenter() const;
  // The depth change whose 3-D projection best matches a window
  // displacement; 0 when depth does not show on screen.
  double windowDeltaToZ(const TPointD &delta) const;

  // Zooms by factor about a widget point (y up), keeping the world point
  // under it; the zoom stays in [MinZoom, MaxZoom]. A factor that is not a
  // positive finite number is ignored.
  void zoom(const TPoint &center, double factor);
  void pan(const TPoint &delta);
  void rotate(double degrees);
  // Tilts stay in [-90, 90] about the vertical axis, [0, 90] about the
  // horizontal one.
  void tilt(double dTiltY, double dTiltX);

  // Fits the current state to the window.
  void resetView(const TDimension &camera);
  // Makes every saved state fresh, then fits the current one.
  void resetAllViews(const TDimension &camera);
  // Saves the current state under the old mode and restores (fitting it on
  // the first visit) the one of the new mode. Answers false, changing
  // nothing, for the current mode or a value that names no view.
  bool setViewMode(int mode, const TDimension &camera);

private:
  static int entryOf(int mode) { return (mode & LevelViewBit) ? 4 : mode; }

  TDimension m_size;
  int m_mode = StandardView;
  TViewState m_state;
  std::array<TViewState, 5> m_saved;
  TAffine m_currentAffine;
};
