#pragma once
// Edges drawn by a fragment program: each vertex carries its offset from
// the shape's spine (a centre line or a centre point), in pixels, and the
// shape's half width there, in the generic attribute kEdgeAttribute. A
// fragment farther from the spine than the half width is dropped; smoothed,
// its matte is instead multiplied by clamp(halfWidth + 0.5 - distance, 0, 1),
// which falls from full half a pixel inside the edge to none half a pixel
// outside it.
//
// Across a band the offset is (distance, 0); around a round end it is the
// offset from the centre, so triangles that merely enclose a disc draw it
// round.
#include <GL/gl.h>

constexpr GLuint kEdgeAttribute = 6;

// A half width that always gives full coverage.
constexpr float kSolidHalfWidth = 1e4f;

// Makes the program current for the current context (made there on first
// use) with smoothing on or off; returns the program that was current
// before, for tglEndEdgeCoverage. False when the context cannot run it:
// shapes are then drawn whole, without smoothing.
bool tglBeginEdgeCoverage(bool smooth, GLint &previous);
void tglEndEdgeCoverage(GLint previous);
