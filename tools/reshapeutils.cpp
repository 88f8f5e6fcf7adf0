/*
 * Works on strokes by arc length for tools that change one stretch. A caller can pick a stroke,
 * cut it with cutAround, alter the pieces behind first and second, and join the list again with
 * putBack, or swap in a changed whole copy with putShape. Both write by swapping, so the target
 * object itself stays in place. stretchPoints and drawStretch instead read the uncut stroke and
 * trace the same kind of window for display. Nothing is remembered between calls.
 */
#include "reshapeutils.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "tcurves.h"
#include "tgl.h"
#include "toolutils.h"
#include "tstroke.h"
#include "tstrokeutil.h"
#include "ttool.h"

namespace ReshapeUtils {

bool nearestStroke(const TVectorImageP &image, const TPointD &p, bool skipSketches, double &w, int &index) {
  double d2 = 0;
  index = -1;
  if (!image) return false;
  return image->getNearestStroke(p, w, index, d2, skipSketches) && index >= 0;
}

// Identity is compared by pointer, not by content. The index is tested against its upper bound
// alone, so callers pass 0 or more.
bool sameImage(const TVectorImageP &image, int index) {
  if (!image) return false;
  TVectorImageP current = TVectorImageP(TTool::getCurrentImage());
  return current.getPointer() == image.getPointer() && index < image->getStrokeCount();
}

std::vector<int> corners(const TStroke *stroke, double angle) {
  std::vector<int> out{0};
  detectCorners(stroke, angle, out);
  out.push_back(stroke->getChunkCount());
  return out;
}

void simplify(TStroke &stroke, double error, const std::vector<int> &corners) {
  TStroke before(stroke);
  // Sections of at most 4 chunks keep each fit small: linear time on long
  // strokes.
  std::vector<int> bounds(corners);
  // With 10 chunks, corners {0, 6, 10} gain 4 and 8 and sort to {0, 4, 6, 8, 10}.
  for (int c = 4; c < stroke.getChunkCount(); c += 4) bounds.push_back(c);
  std::sort(bounds.begin(), bounds.end());
  stroke.reduceControlPoints(error, bounds);
  if (stroke.getControlPointCount() == before.getControlPointCount()) return;
  // The centre lines stay within the error: points at the same share of
  // the length correspond.
  double limit = std::min(error, 0.05), l0 = before.getLength(0, 1), l1 = stroke.getLength(0, 1);
  // Maps old lengths to new ones: if 100 shrank to 98, the control point at 50 is compared with
  // the new stroke at 49. A single thickness outside the limit brings back the copy, which is why
  // it is taken before the reduction.
  double scale = l0 > 0 ? l1 / l0 : 0;
  for (int i = 0; i < before.getControlPointCount(); ++i) {
    double t = before.getControlPoint(i).thick;
    double w = stroke.getParameterAtLength(before.getLengthAtControlPoint(i) * scale);
    if (std::abs(stroke.getThickPoint(w).thick - t) > limit) {
      stroke = before;
      return;
    }
  }
}

void closeAgain(TStroke *stroke) {
  int n = stroke->getControlPointCount();
  if (n < 2) return;
  TThickPoint m = 0.5 * (stroke->getControlPoint(0) + stroke->getControlPoint(n - 1));
  stroke->setControlPoint(0, m);
  stroke->setControlPoint(n - 1, m);
  stroke->setSelfLoop(true);
}

std::vector<double> offsets(const TStroke &stroke, double centre, double loopLength) {
  std::vector<double> out;
  out.reserve(stroke.getControlPointCount());
  for (int i = 0; i < stroke.getControlPointCount(); ++i) {
    double d = stroke.getLengthAtControlPoint(i) - centre;
    // On a loop of 100 with the centre at 5, a point at 95 gives min(90, 10) = 10. Loop offsets
    // therefore lose their sign, while open strokes keep negative values before the centre.
    if (loopLength > 0) d = std::min(std::abs(d), loopLength - std::abs(d));
    out.push_back(d);
  }
  return out;
}

double previewReach(double v, double length) {
  // The fifth power keeps the length term small until v is near 100. At v = 50, d is 0.03125 and
  // the result is about 242 plus 1.6% of the length; at v = 100, d is 1 and the result is the
  // length itself.
  double b = 0.01 * v, d = std::pow(b, 5);
  return (1 - d) * 5 * v + d * b * length;
}

// The pointers are borrowed, so the Cut must outlive the list.
std::vector<TStroke *> Cut::pieceList() const {
  std::vector<TStroke *> out;
  for (const auto &p : pieces) out.push_back(p.get());
  return out;
}

// When the split does not give three pieces, a default Cut comes back. Its isWhole() is also true,
// so a null first is what marks the failure.
Cut cutAround(const TStroke &stroke, double centre, double reach) {
  Cut cut;
  double length = stroke.getLength(0, 1), a = centre - reach, c = centre + reach;
  bool closed = stroke.isSelfLoop();
  auto split = [&](double l0, double l1) {
    cut.split[0] = stroke.getParameterAtLength(l0);
    cut.split[1] = stroke.getParameterAtLength(l1);
    std::vector<TStroke *> raw;
    splitStroke(stroke, {cut.split[0], cut.split[1]}, raw);
    for (TStroke *p : raw) cut.pieces.emplace_back(p);
  };
  if ((closed && 2 * reach > length) || (a <= 0 && c >= length)) {
    cut.whole = std::make_unique<TStroke>(stroke);
    cut.first = cut.whole.get();
    cut.centreFirst = centre;
  } else if (!closed || (a >= 0 && c <= length)) {
    split(std::max(a, 0.0), std::min(c, length));
    if (cut.pieces.size() != 3) return Cut();
    // Measured while piece 0 is still in the list. The drops below move owners, not strokes, so
    // first stays valid; the back goes before the front so that the indices still hold.
    cut.centreFirst = centre - cut.pieces[0]->getLength(0, 1);
    cut.first = cut.pieces[1].get();
    // Pieces cut at an end have no length.
    if (cut.split[1] >= 1) cut.pieces.pop_back();
    if (cut.split[0] <= 0) cut.pieces.erase(cut.pieces.begin());
  } else {
    // Loop of 100, centre 5, reach 10: the window is -5 to 15, so the cuts fall at 15 and 95. The
    // first piece has its centre at 5; the second, 5 long, has it at 10, which is 5 past its own
    // end.
    cut.startSide = a < 0;
    double shift = cut.startSide ? 0 : length;
    if (cut.startSide)
      split(c, a + length);
    else
      split(c - length, a);
    if (cut.pieces.size() != 3) return Cut();
    cut.first = cut.pieces.front().get();
    cut.second = cut.pieces.back().get();
    cut.centreFirst = centre - shift;
    cut.centreSecond = cut.second->getLength(0, 1) + centre - shift;
  }
  return cut;
}

void putShape(TStroke *target, const TStroke &shape) {
  TStroke copy(shape);
  target->swap(copy);
  target->invalidate();
}

void putBack(TStroke *target, const std::vector<TStroke *> &pieces, double tolerance) {
  std::unique_ptr<TStroke> joined(ToolUtils::mergeStrokes(pieces));
  if (tolerance > 0) {
    joined->enableComputeOfCaches();
    simplify(*joined, tolerance);
  }
  // The closed flag is read from the target while it still has its old shape, and the ends are
  // joined before the swap.
  if (target->isSelfLoop()) closeAgain(joined.get());
  target->invalidate();
  target->swap(*joined);
  target->invalidate();
}

void drawMark(const TThickPoint &mark, double pixelSize) {
  glColor3d(1, 0, 1);
  if (mark.thick > 0) tglDrawCircle(mark, mark.thick);
  tglDrawCircle(mark, mark.thick + 4 * pixelSize);
}

namespace {
// An open stroke shorter than the reach is covered from any centre on it. Longer ones are left to
// the clamping in stretchPoints.
bool coversAll(const TStroke &stroke, double reach) {
  double length = stroke.getLength(0, 1);
  return length < reach || (stroke.isSelfLoop() && 2 * reach > length);
}
}  // namespace

std::vector<TPointD> stretchPoints(const TStroke &stroke, double l0, double reach, double pixelSize) {
  std::vector<TPointD> out;
  int n = stroke.getChunkCount();
  if (n <= 0) return out;
  double length = stroke.getLength(0, 1);
  double w0 = 0, w1 = 1;
  bool wrap = false;
  if (!coversAll(stroke, reach)) {
    double start = l0 - reach, end = l0 + reach;
    if (stroke.isSelfLoop()) {
      if (start < 0) start += length;
      if (end > length) end -= length;
    } else {
      start = std::max(start, 0.0);
      end = std::min(end, length);
    }
    w0 = stroke.getParameterAtLength(start);
    w1 = stroke.getParameterAtLength(end);
    // On a loop of 100, a window of 85 to 105 ends at 5, so its end parameter is below its start.
    wrap = w1 < w0;
  }
  int c0 = 0, c1 = 0;
  double t0 = 0, t1 = 0;
  stroke.getChunkAndT(w0, c0, t0);
  stroke.getChunkAndT(w1, c1, t1);
  int c = c0;
  double t = t0;
  // At most one turn round the stroke.
  for (int guard = 0; guard <= n + 1; ++guard) {
    TThickQuadratic q = stroke.getChunk(c);
    double step = std::max(computeStep(q, pixelSize), 1e-3);
    // While wrap is set, reaching the end chunk does not stop the walk, since start and end may
    // share a chunk with the end lying earlier in it.
    bool last = c == c1 && !wrap;
    double tEnd = last ? t1 : 1.0;
    for (; t < tEnd; t += step) out.push_back(q.getPoint(t));
    if (last) break;
    t = 0;
    if (++c >= n) {
      c = 0;
      wrap = false;
    }
  }
  out.push_back(stroke.getPoint(w1));
  return out;
}

void drawStretch(const TStroke &stroke, double l0, double reach, double pixelSize) {
  glColor3d(1, 0, 0);
  if (coversAll(stroke, reach)) {
    drawStrokeCenterline(stroke, pixelSize);
    return;
  }
  glBegin(GL_LINE_STRIP);
  for (const TPointD &p : stretchPoints(stroke, l0, reach, pixelSize)) glVertex2d(p.x, p.y);
  glEnd();
}

}  // namespace ReshapeUtils
