/*
 * Draws images as textured quads, adjusts 32-bit pixels in place, and looks up strokes by their
 * bounding box. The compositing and premultiplying loops share the fixed-point constants below,
 * which replace a division by 255 with a multiplication and a shift. Null images and rasters are
 * ignored or answered with false or -1.
 */
#include "imageutils.h"

#include <algorithm>
#include <cstdint>

#include "tgl.h"
#include "twidget.h"

namespace {

// (255 - a) / 255 and a / 255 as 24-bit fixed-point fractions:
// 65793 * 255 = 2^24 - 1.
constexpr std::uint32_t kUnit = 65793;
// Half of 2^24, added before the shift so that the result is rounded instead of cut off.
constexpr std::uint32_t kHalf = 1u << 23;

void multMatrix(const TAffine &aff) {
  // OpenGL reads matrices column by column, so the translation goes into the last four values.
  const GLdouble m[16] = {aff.a11, aff.a21, 0, 0, aff.a12, aff.a22, 0, 0,
                          0,       0,       1, 0, aff.a13, aff.a23, 0, 1};
  glMultMatrixd(m);
}

}  // namespace

void drawRasterImageQuad(const TAffine &aff, const TRasterImageP &image) {
  if (!image || !TRaster32P(image->getRaster())) return;
  // The core library's quad: its own texture object (the current binding is
  // left alone), rows read with their wrap, edges clamped so that the far
  // side of the picture does not bleed into the border texels.
  tglDraw(aff, image.getPointer());
}

void drawColorMappedImageQuad(const TAffine &aff, const TVembaImageP &image) {
  if (!image) return;
  const TRaster32P &ras = image->getRas32();
  if (!ras || ras->getLx() <= 0 || ras->getLy() <= 0) return;
  const int lx = ras->getLx(), ly = ras->getLy();
  double hx = lx / 2.0, hy = ly / 2.0;
  double dpiX = 0, dpiY = 0;
  image->getDpi(dpiX, dpiY);
  // Scales pixels to 100 units per inch: 400 pixels at 200 dpi give hx = 100. Without a dpi on
  // both axes a pixel stays one unit.
  if (dpiX != 0 && dpiY != 0) hx *= 100 / dpiX, hy *= 100 / dpiY;

  // Saves the blending, texture binding and colour changed below. The matrix mode is not among
  // these bits and stays GL_MODELVIEW on return.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  multMatrix(aff);
  tglEnableBlending(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // straight alpha
  const GLuint texture = tglMakeTexture(ras, GL_REPEAT, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glColor3d(0, 0, 0);
  glBegin(GL_QUAD_STRIP);
  glTexCoord2d(0, 0), glVertex2d(-hx, -hy);
  glTexCoord2d(1, 0), glVertex2d(hx, -hy);
  glTexCoord2d(0, 1), glVertex2d(-hx, hy);
  glTexCoord2d(1, 1), glVertex2d(hx, hy);
  glEnd();
  // The texture is built for this one draw; glPopAttrib then brings back the caller's binding.
  glDeleteTextures(1, &texture);
  glPopMatrix();
  glPopAttrib();
}

void overCheckerboard(const TRaster32P &ras) {
  if (!ras) return;
  const int lx = ras->getLx(), ly = ras->getLy();
  for (int y = 0; y < ly; ++y) {
    TPixelRGBM32 *row = ras->pixels(y);
    for (int x = 0; x < lx; ++x) {
      TPixelRGBM32 &p = row[x];
      if (p.m == 255) continue;
      // Bit 2 of x ^ y flips every 4 pixels in either direction: (3, 0) is light, (4, 0) dark and
      // (4, 4) light again.
      const std::uint32_t g = ((x ^ y) & 4) == 0 ? 230 : 180;
      const std::uint32_t f = (255u - p.m) * kUnit;
      // With g = 230 and p.m = 155, this is 230 * 100 / 255, rounded to 90. Even at p.m = 0 the
      // product fits in 32 bits.
      const std::uint32_t add = (g * f + kHalf) >> 24;
      // Adding is enough because the colour is taken as already multiplied by its matte; the limit
      // catches pixels where it is not.
      p.r = (unsigned char)std::min<std::uint32_t>(255, p.r + add);
      p.g = (unsigned char)std::min<std::uint32_t>(255, p.g + add);
      p.b = (unsigned char)std::min<std::uint32_t>(255, p.b + add);
      p.m = 255;
    }
  }
}

bool isNotPremultiplied(TRaster32P ras) {
  if (!ras) return false;
  const int lx = ras->getLx();
  for (int y = ras->getLy() - 1; y >= 0; --y) {
    const TPixelRGBM32 *row = ras->pixels(y);
    for (int x = 0; x < lx; ++x) {
      const TPixelRGBM32 &p = row[x];
      // One channel above the matte is proof. The answer false is not: an opaque or dark picture
      // with straight alpha has no such pixel.
      if (p.r > p.m || p.g > p.m || p.b > p.m) return true;
    }
  }
  return false;
}

void premultiply(TRaster32P ras) {
  if (!ras) return;
  const int lx = ras->getLx(), ly = ras->getLy();
  for (int y = 0; y < ly; ++y) {
    TPixelRGBM32 *row = ras->pixels(y);
    for (int x = 0; x < lx; ++x) {
      TPixelRGBM32 &p = row[x];
      if (p.m == 255) continue;
      // Matte 128 turns 200 into 100. A second pass would darken the pixels again.
      const std::uint32_t f = p.m * kUnit;
      p.r = (unsigned char)((p.r * f + kHalf) >> 24);
      p.g = (unsigned char)((p.g * f + kHalf) >> 24);
      p.b = (unsigned char)((p.b * f + kHalf) >> 24);
    }
  }
}

void rectwriteTinted(TWidget *w, const TRaster32P &icon, const TPoint &pos, bool tint,
                     const TPixelRGBM32 &color) {
  if (!w || !icon) return;
  if (!tint) {
    w->rectwrite(icon, pos);
    return;
  }
  // Recolours a copy, so the caller's icon keeps its pixels.
  TRaster32P copy(icon->getLx(), icon->getLy());
  copy->copy(TRasterP(icon));
  for (int y = 0; y < copy->getLy(); ++y) {
    TPixelRGBM32 *row = copy->pixels(y);
    for (int x = 0; x < copy->getLx(); ++x)
      if (row[x].r > 200 && row[x].g > 200 && row[x].b > 200) row[x] = color;
  }
  w->rectwrite(copy, pos);
}

int findStrokeByBBox(const TVectorImageP &image, const TStroke *stroke, const TAffine &aff) {
  if (!image || !stroke) return -1;
  const TRectD r = stroke->getBBox();
  // A rotation can make any corner the extreme one, so all four are transformed before the new box
  // is taken.
  const TPointD corners[4] = {aff * TPointD(r.x0, r.y0), aff * TPointD(r.x1, r.y0),
                              aff * TPointD(r.x0, r.y1), aff * TPointD(r.x1, r.y1)};
  TRectD box(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
  for (const TPointD &c : corners) {
    box.x0 = std::min(box.x0, c.x), box.y0 = std::min(box.y0, c.y);
    box.x1 = std::max(box.x1, c.x), box.y1 = std::max(box.y1, c.y);
  }
  const int count = image->getStrokeCount();
  for (int i = 0; i < count; ++i) {
    const TRectD b = image->getStroke(i)->getBBox();
    // Sums the squared differences of the four box edges, so the limit allows about 0.03 in total.
    // If several strokes share a box, the lowest index wins.
    const double d = (b.x0 - box.x0) * (b.x0 - box.x0) + (b.y0 - box.y0) * (b.y0 - box.y0) +
                     (b.x1 - box.x1) * (b.x1 - box.x1) + (b.y1 - box.y1) * (b.y1 - box.y1);
    if (d <= 0.001) return i;
  }
  return -1;
}
