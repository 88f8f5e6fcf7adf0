#pragma once
// Free operations on strokes: splitting, corner detection, intersections.
#include <utility>
#include <vector>

#include "tstroke.h"

// Splits the stroke at the ascending parameters `ws` into ws.size() + 1 new
// strokes (owned by the caller), appended to `pieces` in stroke order. The
// pieces keep the style; pieces at w = 0 or 1 may be reduced to a point.
void splitStroke(const TStroke &stroke, const std::vector<double> &ws, std::vector<TStroke *> &pieces);

// Appends the chunk indices (1 .. chunk count - 1) at which the tangent of
// the stroke turns by more than `angleDegrees`.
void detectCorners(const TStroke *stroke, double angleDegrees, std::vector<int> &corners);

// Parameters w of the points with |P(w) - centre| == radius, ascending. A
// tangency gives the same value twice. Returns the number found.
int intersect(const TStroke *stroke, const TPointD &centre, double radius, std::vector<double> &ws);

// Crossings of the stroke's centre line with the segment: pairs (stroke
// parameter, segment parameter in [0, 1]), ascending in the stroke
// parameter. A segment of zero length, or starting at TConsts::napd, has
// none. Returns the number found.
int intersect(const TStroke *stroke, const TSegment &segment,
              std::vector<std::pair<double, double>> &intersections);

// Parameter step along a chunk that moves about one pixel of size
// `pixelSize`, for drawing centre lines.
double computeStep(const TThickQuadratic &chunk, double pixelSize);
