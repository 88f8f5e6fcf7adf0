/*
 * Draws simple shapes and a line font in immediate mode, measures the size of a pixel and uploads
 * rasters as textures, all through the state of the current OpenGL context. The shapes send their
 * vertices between their own glBegin and glEnd, so a caller must not have a pair open. The pixel
 * size is worked out from the matrices and viewport at each call and kept nowhere.
 */
#include "tgl.h"

#include <algorithm>
#include <cmath>

namespace {

// Segments for a circle of that radius in model-view units: each chord
// strays at most a quarter pixel from the arc.
int circleSegments(double radius) {
  double pixels = radius / std::sqrt(tglGetPixelSize2());
  // The negated test also catches NaN. Below an eighth of a pixel the argument of acos would fall
  // under -1.
  if (!(pixels > 0.25)) return 8;
  // A chord spanning the angle step strays r (1 - cos(step / 2)) from the arc; this solves for a
  // quarter pixel. A radius of 100 pixels gives a step of about 0.1415 and so 45 segments.
  double step = 2.0 * std::acos(1.0 - 0.25 / pixels);
  int n = int(std::ceil(2.0 * M_PI / step));
  return std::clamp(n, 8, 1024);
}

// The point at the full turn is left out, as it equals the first; GL_LINE_LOOP and GL_POLYGON
// close the shape themselves.
void circleVertices(const TPointD &c, double r, int n) {
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * i / n;
    glVertex2d(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
}

}  // namespace

void tglDrawSegment(const TPointD &p0, const TPointD &p1) {
  glBegin(GL_LINES);
  glVertex2d(p0.x, p0.y);
  glVertex2d(p1.x, p1.y);
  glEnd();
}

void tglDrawCircle(const TPointD &center, double radius) {
  if (!(radius > 0)) return;
  glBegin(GL_LINE_LOOP);
  circleVertices(center, radius, circleSegments(radius));
  glEnd();
}

void tglDrawDisk(const TPointD &center, double radius) {
  if (!(radius > 0)) return;
  glBegin(GL_POLYGON);
  circleVertices(center, radius, circleSegments(radius));
  glEnd();
}

void tglDrawRect(const TRectD &rect) {
  glBegin(GL_LINE_LOOP);
  glVertex2d(rect.x0, rect.y0);
  glVertex2d(rect.x1, rect.y0);
  glVertex2d(rect.x1, rect.y1);
  glVertex2d(rect.x0, rect.y1);
  glEnd();
}

void tglFillRect(const TRectD &rect) {
  glBegin(GL_QUADS);
  glVertex2d(rect.x0, rect.y0);
  glVertex2d(rect.x1, rect.y0);
  glVertex2d(rect.x1, rect.y1);
  glVertex2d(rect.x0, rect.y1);
  glEnd();
}

double tglGetPixelSize2() {
  GLdouble modelView[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // m = projection * modelView, column-major.
  double m[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * modelView[col * 4 + k];
      m[col * 4 + row] = sum;
    }
  // The origin in clip coordinates, then the derivatives of window x and y
  // along model x and y (perspective included).
  double cx = m[12], cy = m[13], cw = m[15];
  if (std::abs(cw) < 1e-12) return 1.0;
  // The quotient rule on c / w, scaled by half the viewport. The viewport's corner is a constant
  // offset and drops out.
  auto windowDerivative = [&](int axis, int column, double c, double half) {
    return half * (m[column * 4 + axis] * cw - c * m[column * 4 + 3]) / (cw * cw);
  };
  double halfW = viewport[2] * 0.5, halfH = viewport[3] * 0.5;
  double a = windowDerivative(0, 0, cx, halfW), b = windowDerivative(0, 1, cx, halfW);
  double c = windowDerivative(1, 0, cy, halfH), d = windowDerivative(1, 1, cy, halfH);
  // The determinant is the area in pixels of one square unit, negative in a mirrored view, hence
  // the absolute value. With 200 units across 400 pixels on both axes it is 4, and the result
  // 0.25.
  double det = std::abs(a * d - b * c);
  if (!(det > 1e-300) || !std::isfinite(det)) return 1.0;
  return 1.0 / det;
}

void tglEnableBlending(GLenum source, GLenum destination) {
  glEnable(GL_BLEND);
  glBlendFunc(source, destination);
}

namespace {

// Segments of a seven-segment cell 4 units wide and 8 high:
// a top, b upper right, c lower right, d bottom, e lower left, f upper
// left, g middle.
const double kSegments[7][4] = {{0, 8, 4, 8}, {4, 8, 4, 4}, {4, 4, 4, 0}, {0, 0, 4, 0},
                                {0, 0, 0, 4}, {0, 4, 0, 8}, {0, 4, 4, 4}};
// Each letter is an index into kSegments, counted from 'a': the digit 1 is "bc", the two halves of
// the right edge.
const char *const kDigitSegments[10] = {"abcdef", "bc",     "abged", "abgcd",   "fgbc",
                                        "afgcd",  "afgedc", "abc",   "abcdefg", "abcdfg"};

}  // namespace

void tglDrawText(const TPointD &origin, const std::string &text) {
  glBegin(GL_LINES);
  double x = origin.x;
  const double y = origin.y;
  auto line = [&](double x0, double y0, double x1, double y1) {
    glVertex2d(x + x0, y + y0);
    glVertex2d(x + x1, y + y1);
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      for (const char *s = kDigitSegments[c - '0']; *s; ++s) {
        const double *seg = kSegments[*s - 'a'];
        line(seg[0], seg[1], seg[2], seg[3]);
      }
    } else if (c == '-' || c == '+') {
      line(0, 4, 4, 4);
      if (c == '+') line(2, 2, 2, 6);
    } else if (c == '.') {
      line(2, 0, 2, 1);
    } else if (c == ':') {
      line(2, 1, 2, 2);
      line(2, 5, 2, 6);
    }
    // Unknown characters advance too, so columns stay aligned; a cell 4 wide leaves a gap of 2.
    x += 6;
  }
  glEnd();
}

GLuint tglMakeTexture(const TRaster32P &raster, GLint wrap, GLint filter) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Saves the caller's pixel store, which the matching pop restores; the texture binding is not
  // restored.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The row length counts pixels, not bytes, so rows longer than the visible width are stepped
  // over correctly.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, raster->getWrap());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // The pixels are copied during the call, so the texture does not depend on the raster
  // afterwards. Only level 0 is filled, so the filter must not be one that needs mipmaps.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, raster->getLx(), raster->getLy(), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, raster->getRawData());
  glPopClientAttrib();
  return id;
}
