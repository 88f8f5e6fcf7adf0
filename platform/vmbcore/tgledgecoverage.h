#pragma once
// Edges drawn by a fragment program. Each vertex carries, in pixels and in
// the generic attribute kEdgeAttribute: its offset from the centre of the
// shape's spine, the shape's half width there, and the spine's radius.
// The spine is a circle of that radius, or with radius 0 a point or (with
// the offset taken across it) a straight centre line. A fragment's distance
// is | |offset| - radius |:
// - plain, a fragment farther than the half width is dropped (on a tie the
//   side towards the centre, or the positive one, keeps it);
// - smoothed, its matte is multiplied by clamp(halfWidth + 0.5 - distance,
//   0, 1), which falls from full half a pixel inside the edge to none half a
//   pixel outside it.
//
// So triangles that merely enclose a disc, or a piece of a band along an
// arc, draw it exactly.
#include <GL/gl.h>

#include <cstddef>

constexpr GLuint kEdgeAttribute = 6;

// A half width that always gives full coverage.
constexpr float kSolidHalfWidth = 1e4f;

// Makes the program current for the current context (made there on first
// use) with smoothing on or off; returns the program that was current
// before, for tglEndEdgeCoverage. False when the context cannot run it:
// shapes are then drawn whole, without smoothing.
bool tglBeginEdgeCoverage(bool smooth, GLint &previous);
void tglEndEdgeCoverage(GLint previous);
// Forgets the program of an EGL or GLX context about to be deleted (its
// objects go with it), so that the programs kept are those of living
// contexts.
void tglForgetEdgeCoverage(void *context);
// How many contexts' programs are kept.
std::size_t tglEdgeCoveragePrograms();
