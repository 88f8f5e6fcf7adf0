/*
 * Paints the players of a stage walk with OpenGL, choosing the drawing call by the kind of image.
 * The painter's lifetime brackets one picture: the constructor begins it and the destructor ends
 * it. The mask calls of the walk go to the stencil control, and m_maskDepth tells onImage whether
 * a vector image is to be drawn as a mask or in colour.
 */
#include "stagepainter.h"

#include <memory>

#include "imageutils.h"
#include "tgl.h"
#include "trasterimage.h"
#include "tstencilcontrol.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"
#include "tvembaimage.h"

namespace Stage {

namespace {

TPixelRGBM32 paperColor(const TVectorPalette *palette) {
  return palette ? palette->getBackgroundColor() : TPixelRGBM32::White;
}

}  // namespace

OpenGlPainter::OpenGlPainter(const TAffine &viewAff, const TRect &clipRect)
    : m_clipRect(clipRect), m_viewAff(viewAff) {
  tglBeginPicture();
}

OpenGlPainter::~OpenGlPainter() { tglEndPicture(); }

void OpenGlPainter::onImage(const Player &player) {
  TImageP image(player.m_image);
  // Leaves before any OpenGL state is pushed, so the pushes and pops stay matched.
  if (!image) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (m_is3D) {
    const TAffine &p = player.m_placement;
    // The box carries z in its vertices and must be drawn before the translation, or z would count
    // twice.
    drawBBoxWithZ(p * image->getBBox(), player.m_z, m_sideAngle);
    glTranslated(0, 0, player.m_z);
  }
  const TAffine aff = m_viewAff * player.m_placement;
  if (TVectorImageP vi = image) {
    TVectorPalette *palette = vi->getPalette();
    std::unique_ptr<TColorFaderRGB> fader;
    // An explicit fade wins over the onion-skin fade: with m_fade 0.3 the distance is ignored.
    if (player.m_fade != 0)
      fader = std::make_unique<TColorFaderRGB>(paperColor(palette), player.m_fade);
    else if (player.m_onionSkinDistance != 0)
      fader = std::make_unique<TColorFaderRGB>(paperColor(palette), player.onionSkinFade());
    // The render data gets a bare pointer to the fader, which therefore has to live until the draw
    // call is done.
    TVectorRenderData rd(fader.get(), palette, aff, m_clipRect, m_alphaChannel, false,
                         m_showSketches, m_antiAliasing);
    if (m_maskDepth > 0)
      tglDrawMask(rd, vi.getPointer());
    else
      tglDraw(rd, vi.getPointer());
  } else if (TRasterImageP ri = image) {
    // The state pushed above is given back below: no level of its own (the
    // driver keeps a block of a few MB for every level ever reached).
    tglEnableBlending(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied pixels
    drawRasterImageQuad(aff, ri);
  } else if (TVembaImageP cmi = image) {
    drawColorMappedImageQuad(aff, cmi);
  }
  // The matrix mode is set again so that the pop hits the modelview stack; glPopAttrib then
  // returns the caller's mode.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

void OpenGlPainter::beginMask() {
  // A count rather than a flag, because masks nest: ending an inner one leaves the outer still
  // being drawn.
  ++m_maskDepth;
  TStencilControl::instance()->beginMask(TStencilControl::DRAW_ONLY_MASK);
}

void OpenGlPainter::endMask() {
  --m_maskDepth;
  TStencilControl::instance()->endMask();
}

void OpenGlPainter::enableMask() {
  TStencilControl::instance()->enableMask(TStencilControl::SHOW_INSIDE);
}

void OpenGlPainter::disableMask() { TStencilControl::instance()->disableMask(); }

void OpenGlPainter::drawBBoxWithZ(const TRectD &rect, double z, double sideAngle) {
  const double floorY = -500, wallX = sideAngle < 0 ? -500 : 500;
  const double x0 = rect.x0, y0 = rect.y0, x1 = rect.x1, y1 = rect.y1;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  glColor3d(0.9, 0.9, 0.86);
  glBegin(GL_LINE_STRIP);
  glVertex3d(x0, y0, z);
  glVertex3d(x0, y1, z);
  glVertex3d(x1, y1, z);
  glVertex3d(x1, y0, z);
  glVertex3d(x0, y0, z);
  glEnd();
  glBegin(GL_LINES);
  // A line joins the box to the floor only when the box lies wholly to one side. For y from -300
  // to -100 it runs from -500 up to -300; a box crossing the floor gets none.
  if (y0 > floorY) {
    glVertex3d(cx, floorY, z);
    glVertex3d(cx, y0, z);
  } else if (y1 < floorY) {
    glVertex3d(cx, floorY, z);
    glVertex3d(cx, y1, z);
  }
  if (x0 > wallX) {
    glVertex3d(wallX, cy, z);
    glVertex3d(x0, cy, z);
  } else if (x1 < wallX) {
    glVertex3d(wallX, cy, z);
    glVertex3d(x1, cy, z);
  }
  // The black lines are the box's extents projected on the floor and the wall.
  glColor3d(0, 0, 0);
  glVertex3d(x0, floorY, z);
  glVertex3d(x1, floorY, z);
  glVertex3d(wallX, y0, z);
  glVertex3d(wallX, y1, z);
  glEnd();
}

}  // namespace Stage
