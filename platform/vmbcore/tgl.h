#pragma once
// Small OpenGL drawing aids, drawn in the current context with the current
// colour, under the current matrices (legacy pipeline). Coordinates are
// those of the model-view matrix, y up.
#include <GL/gl.h>

#include "tgeometry.h"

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

// The squared size of one window pixel in model-view units, measured at the
// model-view origin from the model-view and projection matrices and the
// viewport (an area: 4 when a unit is half a pixel wide). 1 when the
// matrices are degenerate.
double tglGetPixelSize2();

// Enables blending with the given factors.
void tglEnableBlending(GLenum source = GL_SRC_ALPHA, GLenum destination = GL_ONE_MINUS_SRC_ALPHA);
