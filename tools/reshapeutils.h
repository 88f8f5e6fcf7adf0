#pragma once
// What the tools that reshape one stretch of a stroke share: finding the
// stroke under the pointer, cutting a stroke around an arc-length window
// (also across the start of a closed stroke), putting the pieces back,
// the reach of the pinch and pump options, and the red preview of the
// stretch that a press would change.
#include <memory>
#include <vector>

#include "tgeometry.h"
#include "tthickpoint.h"
#include "tvectorimage.h"

class TStroke;

namespace ReshapeUtils {

using StrokeList = std::vector<std::unique_ptr<TStroke>>;

// Nearest stroke of the image (sketches skipped when `skipSketches`).
bool nearestStroke(const TVectorImageP &image, const TPointD &p, bool skipSketches, double &w, int &index);

// Whether `image` is still the current image and still holds stroke
// `index`: a gesture goes on only on the image it began on.
bool sameImage(const TVectorImageP &image, int index);

// 0, the chunks where the stroke turns by more than `angle` degrees, and
// the chunk count: the chunk boundaries that simplification keeps.
std::vector<int> corners(const TStroke *stroke, double angle);

// TStroke::reduceControlPoints within `error`, keeping the chunk
// boundaries in `corners`; the stroke is left as it was when the fewer
// control points would change its thickness by more than the error.
void simplify(TStroke &stroke, double error, const std::vector<int> &corners = {});

// Both end points at their average (position and thickness), closed.
void closeAgain(TStroke *stroke);

// Arc-length offsets of the control points from `centre`; measured the
// shorter way round a loop of length `loopLength` when it is above 0.
std::vector<double> offsets(const TStroke &stroke, double centre, double loopLength = 0);

// Half-length of the stretch shown before a press, for an option value v
// on a stroke of length `length`: about 5 v, the whole stroke at 100.
double previewReach(double v, double length);

// A stroke cut around the window [centre - reach, centre + reach].
struct Cut {
  StrokeList pieces;      // in order; empty when the whole stroke is taken
  std::unique_ptr<TStroke> whole;  // copy of the stroke (its id) when not cut
  TStroke *first = nullptr;   // the changed piece (or the whole copy)
  TStroke *second = nullptr;  // the second changed piece across a loop's start
  double centreFirst = 0, centreSecond = 0;  // the centre on each, in arc length
  double split[2] = {-1, -1};  // the cut parameters; split[0] == -1: not cut
  bool startSide = false;      // across the start: the window began before it
  bool isWhole() const { return split[0] == -1; }
  std::vector<TStroke *> pieceList() const;
};

// Cuts a stroke of length above 0. The whole stroke is taken when the
// window covers it (a loop: when it is longer than the loop); an open
// stroke, or a window inside a loop, gives the piece in the window (end
// pieces of no length dropped); a window across the start of a loop gives
// the pieces before and after the start, `first` holding the centre when
// `startSide`.
Cut cutAround(const TStroke &stroke, double centre, double reach);

// Joins the pieces (ToolUtils::mergeStrokes), simplifies the result within
// `tolerance` when it is above 0, closes it again when `target` is closed
// and swaps the new shape into `target`, which keeps its id and style.
void putBack(TStroke *target, const std::vector<TStroke *> &pieces, double tolerance = 0);

// Swaps a shape into `target`, keeping its id and style.
void putShape(TStroke *target, const TStroke &shape);

// The two magenta circles around the point of the stroke under the pointer.
void drawMark(const TThickPoint &mark, double pixelSize);

// The red centre line of the stretch [l0 - reach, l0 + reach] (arc length)
// of the stroke: the whole of it when the stretch covers it, else clamped
// to the ends (open) or wrapped across the start (closed), sampled with
// computeStep.
void drawStretch(const TStroke &stroke, double l0, double reach, double pixelSize);
// The sampled points of that stretch, as drawStretch draws them.
std::vector<TPointD> stretchPoints(const TStroke &stroke, double l0, double reach, double pixelSize);

}  // namespace ReshapeUtils
