#pragma once
// OpenGL drawing: small aids and whole images, drawn in the current
// context with the current colour, under the current matrices (legacy
// pipeline). Coordinates are those of the model-view matrix, y up. GUI
// thread only.
#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

#include "tgeometry.h"
#include "tpixel.h"
#include "traster.h"

class TRasterImage;
class TStroke;
class TVectorImage;
class TVectorRenderData;

// A line from p0 to p1.
void tglDrawSegment(const TPointD &p0, const TPointD &p1);
// The outline of a circle; enough segments that it looks round at the
// current scale. A radius of 0 or less draws nothing.
void tglDrawCircle(const TPointD &center, double radius);
// A filled disk, likewise.
void tglDrawDisk(const TPointD &center, double radius);
// The outline of a rectangle through its four corners.
void tglDrawRect(const TRectD &rect);
// The rectangle filled.
void tglFillRect(const TRectD &rect);

// Text in a plain line font, its first character's bottom-left corner at
// `origin`: characters are 8 units high and 6 apart. Digits, '-', '+', '.'
// and ':' are drawn; other characters leave their place empty.
void tglDrawText(const TPointD &origin, const std::string &text);

// A new texture object of the raster's pixels (bytes blue, green, red,
// matte; rows read with their wrap), bound to GL_TEXTURE_2D with this wrap
// mode and filter on both axes. The pixel store is left as it was. The
// caller deletes it.
GLuint tglMakeTexture(const TRaster32P &raster, GLint wrap, GLint filter);

// The squared size of one window pixel in model-view units, measured at the
// model-view origin from the model-view and projection matrices and the
// viewport (an area: 4 when a unit is half a pixel wide). 1 when the
// matrices are degenerate.
double tglGetPixelSize2();

// Enables blending with the given factors.
void tglEnableBlending(GLenum source = GL_SRC_ALPHA, GLenum destination = GL_ONE_MINUS_SRC_ALPHA);

// The current colour: straight (not premultiplied) red, green, blue, matte.
void tglColor(const TPixelRGBM32 &color);

// Draws a vector image under rd's placement: the region fills first (in
// their styles: plain colours, textures tiled one texel per unit), then
// the strokes in order, each as its thick outline (at least a pixel wide)
// in its style's colour, or for a pattern style as copies of the pattern's
// drawings along it. Sketch strokes only when rd says so. Colours blend
// over what is there with their coverage added to the matte, so a buffer
// cleared transparent ends up premultiplied. The special styles, and
// pattern styles whose file cannot be read, use their main colour. GL
// state is left as it was.
void tglDraw(const TVectorRenderData &rd, const TVectorImage *image);
// Brackets the drawing of one picture (a frame of the stage): the
// triangles tglDraw keeps of the images drawn in it stay kept until the
// picture ends, whatever the memory cap, so that repainting the picture
// finds them all. Pictures may nest; the outermost counts.
void tglBeginPicture();
void tglEndPicture();
// Drops the triangles kept of every image: they are made afresh when next
// drawn.
void tglReleaseKeptTriangles();
// Drops the triangles kept of an image (it is being destroyed).
void tglForgetKeptTriangles(const TVectorImage *image);
// The triangle sets kept: one per image and scale drawn (at most a few
// scales of each image).
int tglKeptTriangleSets();
// The bytes they take: the least recently drawn go first past the cap,
// except those of the picture being painted.
size_t tglKeptTriangleBytes();
constexpr size_t tglKeptTrianglesCap = size_t(64) << 20;
// One stroke, as tglDraw draws it.
void tglDraw(const TVectorRenderData &rd, const TStroke *stroke);
// The shape of an image (filled regions and strokes) in the current colour
// state, for recording stencil masks.
void tglDrawMask(const TVectorRenderData &rd, const TVectorImage *image);
// The centre line of a stroke as a line strip, fine enough for a pixel of
// `pixelSize` units.
void drawStrokeCenterline(const TStroke &stroke, double pixelSize);
// The centre lines of many strokes, each a line strip as above, drawn in
// `passes` draw calls of all the strips; `beforePass` (pass index) sets the
// colour and stipple of each. For overlays over thousands of strokes.
void drawStrokeCenterlines(const std::vector<const TStroke *> &strokes, double pixelSize, int passes,
                           const std::function<void(int)> &beforePass);
// A raster image of 32-bit pixels as one textured quad, centred on the
// origin and 100 / dpi units a pixel, under `aff`; premultiplied pixels
// blend over what is there. Other pixel kinds draw nothing.
void tglDraw(const TAffine &aff, const TRasterImage *image);
