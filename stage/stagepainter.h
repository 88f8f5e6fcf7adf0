#pragma once
// Draws the players of a stage into the OpenGL context that is current,
// under whatever projection the caller set: vector images with their
// palettes (onion skins faded towards the paper colour), raster images as
// textured quads, colour-mapped images through their 32-bit preview, and
// masks through the stencil buffer. GUI thread only.
#include "stage.h"

namespace Stage {

class OpenGlPainter final : public Visitor {
public:
  // viewAff is applied before every player's placement; clipRect (window
  // pixels, y up; empty for none) is handed to the vector renderer. A
  // painter paints one picture (tglBeginPicture to tglEndPicture).
  OpenGlPainter(const TAffine &viewAff, const TRect &clipRect);
  ~OpenGlPainter();
  OpenGlPainter(const OpenGlPainter &) = delete;
  OpenGlPainter &operator=(const OpenGlPainter &) = delete;

  void onImage(const Player &player) override;
  void beginMask() override;
  void endMask() override;
  void enableMask() override;
  void disableMask() override;

  // The 3-D view: each player gets a box with floor and wall shadows and is
  // moved to its depth.
  void enable3D(bool on) { m_is3D = on; }
  bool is3D() const { return m_is3D; }
  // Rotation of the 3-D view about the vertical axis (degrees); only its
  // sign is used (which side the wall is on).
  void setSideAngle(double degrees) { m_sideAngle = degrees; }
  void showSketches(bool on) { m_showSketches = on; }
  // The fourth option of the vector renderer (smoothed edges), on by
  // default.
  void enableAntiAliasing(bool on) { m_antiAliasing = on; }
  // Set when the output keeps an alpha channel over a paper that is not
  // opaque.
  void enableAlphaChannel(bool on) { m_alphaChannel = on; }
  // The number of masks being recorded.
  int getMaskDepth() const { return m_maskDepth; }

  // The 3-D view's box around one player at depth z: the rectangle, lines
  // to the floor (y = -500) and the wall (x = +500, or -500 when sideAngle
  // is negative), and the shadows on them.
  static void drawBBoxWithZ(const TRectD &rect, double z, double sideAngle);

private:
  TRect m_clipRect;
  TAffine m_viewAff;
  bool m_is3D = false;
  bool m_showSketches = false;
  double m_sideAngle = 0;
  int m_maskDepth = 0;
  bool m_antiAliasing = true;
  bool m_alphaChannel = false;
};

}  // namespace Stage
