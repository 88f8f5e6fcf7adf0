#pragma once
// Smoothed edges drawn by a fragment program: each vertex carries its
// signed distance across the shape and the shape's half width, both in
// pixels, in the generic attribute kEdgeAttribute; a fragment's matte is
// multiplied by its coverage, clamp(halfWidth + 0.5 - |distance|, 0, 1).
// So a band one pixel wider than the shape falls from full coverage half a
// pixel inside its edge to none half a pixel outside.
#include <GL/gl.h>

constexpr GLuint kEdgeAttribute = 6;

// A half width that always gives full coverage.
constexpr float kSolidHalfWidth = 1e4f;

// The program for the current context, made on first use there; 0 when
// the context cannot run it (edges are then drawn without smoothing).
GLuint tglEdgeCoverageProgram();
