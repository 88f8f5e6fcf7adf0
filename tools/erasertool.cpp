/*
 * Erases with a disk during a drag and collects the gesture in one undo record. A press calls
 * begin, drag steps that go far enough call erase, and the release calls finish, which hands the
 * record over. m_indexMap ties these together: it has one entry per stroke now in the image,
 * holding the stroke's index at the start of the record, or -1 once it was reshaped or split.
 * erase must keep it in step with its removals and splits, because it decides which strokes are
 * copied as they were and which as they are at the end.
 */
#include "erasertool.h"

#include <GL/gl.h>

#include <algorithm>
#include <map>
#include <memory>

#include "editposition.h"
#include "tapplication.h"
#include "tcurves.h"
#include "tgl.h"
#include "toolutils.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tstrokeutil.h"
#include "tundo.h"

// Linear in the size: 1 gives 5, 4 gives about 7.9 and 30 about 32.8.
double EraserMath::radius(double size) { return (size - 1) * 0.9595959595959597 + 5; }

// --- UndoEraser

class UndoEraser final : public TUndo {
public:
  using Strokes = std::map<int, std::unique_ptr<TStroke>>;

  explicit UndoEraser(const TVectorImageP &image) : m_image(image) {
    TApplication::instance()->getEditPosition(m_position);
    ToolUtils::saveAllRegionStyles(image, &m_before);
  }
  // The key is the stroke's index when the record began, and the first copy for a key stays. Call
  // it before the stroke is changed.
  void keepPrior(int key, const TStroke &stroke) {
    if (!m_prior.count(key)) m_prior[key].reset(new TStroke(stroke));
  }
  // The index here is the stroke's place at the end of the record, not at its start as in
  // keepPrior.
  void keepFinal(int index, const TStroke &stroke) { m_final[index].reset(new TStroke(stroke)); }

  int getSize() const override {
    return int(sizeof(*this) + (m_before.capacity() + m_after.capacity()) * sizeof(ToolUtils::RegionStyle));
  }
  // The fills after the gesture, of the drawing it worked on: handing the
  // record over mid-drag (another frame became current) keeps the frame.
  void onAdd() override {
    ToolUtils::saveAllRegionStyles(m_image, &m_after);
    m_image = TVectorImageP();
  }
  void undo() const override { put(m_final, m_prior, m_before); }
  void redo() const override { put(m_prior, m_final, m_after); }

private:
  // Replaces the strokes `out` lists (when they are still there, by id) by
  // copies of the strokes `in` lists.
  void put(const Strokes &out, const Strokes &in, const ToolUtils::RegionStyles &styles) const {
    TVectorImageP image = ToolUtils::imageAt(m_position);
    if (!image) return;
    std::vector<int> indices;
    // All listed strokes are checked before the first change, so a mismatch leaves the drawing as
    // it is.
    for (const auto &[index, stroke] : out) {
      TStroke *present = image->getStroke(index);
      if (!present || present->getId() != stroke->getId()) return;  // another drawing
      indices.push_back(index);
    }
    image->removeStrokes(indices, true, false);
    // The map runs in rising index order, so the strokes below an index are in place before it is
    // used. If stroke 1 was cut in two, undo removes 1 and 2 and inserts the old stroke at 1.
    for (const auto &[index, stroke] : in) image->insertStrokeAt(new TStroke(*stroke), index, false);
    if (image->isComputedRegionAlmostOnce()) {
      // The fills belong to regions, so these are found again after the strokes are in and before
      // the fills are restored.
      image->findRegions(false);
      ToolUtils::restoreRegionStyles(image, styles);
    }
    ToolUtils::commitEditAndShow();
  }

  EditPosition m_position;
  TVectorImageP m_image;
  ToolUtils::RegionStyles m_before, m_after;
  Strokes m_prior, m_final;
};

// --- EraserTool

namespace {
EraserTool g_eraserTool;

// Rectangles that just touch count as meeting.
bool meets(const TRectD &a, const TRectD &b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}
}  // namespace

EraserTool::EraserTool() : TTool("T_Eraser"), m_size("W_ToolOptions_EraserTool", 0, 30, 4) {
  m_properties.bind(m_size);
  bind(-1);
}

// A record still held here was not handed to the undo manager, so it is the tool's to delete.
EraserTool::~EraserTool() { delete m_undo; }

TPropertyGroup *EraserTool::getProperties(int) { return &m_properties; }

void EraserTool::onEnter() {
  m_radius = EraserMath::radius(m_size.getValue());
  TApplication::instance()->leavePegbarModes();
}

void EraserTool::onActivate() { onEnter(); }

// -1 hides the disk in draw; a drag that goes on then takes its radius from the size option.
void EraserTool::onLeave() { m_radius = -1; }

void EraserTool::mouseMove(const TPointD &pos, const TMouseEvent &) {
  m_pos = m_lastPoint = pos;
  notifyStageChange();
}

void EraserTool::draw() {
  if (m_radius <= 0) return;
  m_pixelSize2 = tglGetPixelSize2();
  TPixelRGBM32 bg = TApplication::instance()->getScene().getBackgroundColor();
  glColor4ub(bg.r, bg.g, bg.b, bg.m);
  tglDrawDisk(m_pos, m_radius);
  glColor4ub(0, 0, 0, 255);
  tglDrawCircle(m_pos, m_radius);
}

void EraserTool::begin(const TVectorImageP &image) {
  // Hands over a record still open, so a change of drawing during a drag ends one undo step and
  // starts another.
  finish();
  m_image = image;
  m_indexMap.resize(image->getStrokeCount());
  for (int i = 0; i < int(m_indexMap.size()); ++i) m_indexMap[i] = i;
  m_undo = new UndoEraser(image);
}

// Hands the record over with the final copies of the changed strokes.
void EraserTool::finish() {
  if (m_undo && m_image) {
    // The final copies must be in the record before add, after which the tool no longer owns it.
    for (int i = 0; i < int(m_indexMap.size()); ++i)
      if (m_indexMap[i] == -1)
        if (TStroke *s = m_image->getStroke(i)) m_undo->keepFinal(i, *s);
    TUndoManager::manager()->add(m_undo);
    ToolUtils::commitEdit();
  } else {
    delete m_undo;
  }
  m_undo = nullptr;
  m_image = TVectorImageP();
  m_indexMap.clear();
}

void EraserTool::leftButtonDown(const TPointD &pos, const TMouseEvent &e) {
  m_pressed = true;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  begin(image);
  m_lastPoint = pos;
  // Starts the sum at the threshold, so the press itself erases without any movement.
  m_accumulator = 16 * m_pixelSize2;
  leftButtonDrag(pos, e);
}

void EraserTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &) {
  m_pos = pos;
  if (!m_pressed) return;
  TVectorImageP image = TVectorImageP(getCurrentImage());
  if (!image) return;
  // The first vector step of a gesture begun elsewhere, or another drawing
  // became current (frame keys, playback): a record of its own.
  if (!m_undo || image.getPointer() != m_image.getPointer()) {
    begin(image);
    m_lastPoint = pos;
    m_accumulator = 16 * m_pixelSize2;
  }
  // Adds the squared distance from the last erased point, so small moves add up. With m_pixelSize2
  // at 1 the threshold is 16: two events 3 units from that point add 9 each, and the second one
  // erases.
  m_accumulator += tdistance2(m_lastPoint, pos);
  if (m_accumulator < 16 * m_pixelSize2) return;
  m_accumulator = 0;
  m_lastPoint = pos;
  erase(image, pos, m_radius > 0 ? m_radius : EraserMath::radius(m_size.getValue()));
}

void EraserTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  // A record is handed over at any release, so none lingers with the tool.
  finish();
  if (!m_pressed || !TVectorImageP(getCurrentImage())) return;
  notifyStageChange();
  m_pressed = false;
}

void EraserTool::erase(const TVectorImageP &image, const TPointD &c, double r) {
  TRectD square(c.x - r, c.y - r, c.x + r, c.y + r);
  if (image->getStrokeCount() == 0 || !meets(square, image->getBBox())) {
    notifyStageChange();
    return;
  }
  // g is half the side of the square inscribed in the disk, about 7.07 for r = 10. A stroke whose
  // box fits in that square is removed without looking for crossings.
  double g = r * 0.7071067811865476, r2 = r * r;
  TRectD inner(c.x - g, c.y - g, c.x + g, c.y + g);
  auto inside = [&](const TThickPoint &p) { return tdistance2(TPointD(p.x, p.y), c) < r2; };
  auto keepPrior = [&](int m, TStroke *s) {
    // An entry of -1 is a result of this same record, so there is no earlier form of it to save.
    if (m_indexMap[m] != -1) m_undo->keepPrior(m_indexMap[m], *s);
  };
  auto remove = [&](int m, TStroke *s) {
    keepPrior(m, s);
    image->removeStrokes({m}, true, true);
    // The next stroke moves into place m, so the loop does not advance m after a removal.
    m_indexMap.erase(m_indexMap.begin() + m);
  };
  std::vector<double> ws;
  for (int m = 0; m < image->getStrokeCount();) {
    TStroke *s = image->getStroke(m);
    TRectD box = s->getBBox(0, 1);
    if (!meets(box, square)) {
      ++m;
      continue;
    }
    if (inner.contains(box)) {
      remove(m, s);
      continue;
    }
    ws.clear();
    int n = intersect(s, c, r, ws);
    if (n == 0) {
      // With no crossing the stroke does not pass the disk's edge, so its ends tell which side it
      // is on.
      if (inside(s->getThickPoint(0)) && inside(s->getThickPoint(1)))
        remove(m, s);
      else
        ++m;
      continue;
    }
    if (n == 1) {
      int chunk;
      double t;
      if (s->isSelfLoop() || s->getChunkCount() == 0 || !s->getChunkAndT(ws[0], chunk, t)) {
        ++m;
        continue;
      }
      // One crossing of an open stroke leaves one end under the disk; the stroke is shortened in
      // place, so the number of strokes and map entries stays the same.
      keepPrior(m, s);
      TThickQuadratic first, second;
      s->getChunk(chunk).split(t, first, second);
      TThickPoint at = s->getThickPoint(ws[0]);
      std::vector<TThickPoint> points;
      if (inside(s->getThickPoint(0))) {
        // Neighbouring chunks share an end point, so later chunks add just p1 and p2. Three chunks
        // crossed in the middle one give 3 + 2 = 5 points, which is two chunks.
        points = {at, second.p1, second.p2};
        for (int j = chunk + 1; j < s->getChunkCount(); ++j) {
          TThickQuadratic q = s->getChunk(j);
          points.push_back(q.p1);
          points.push_back(q.p2);
        }
      } else {
        for (int j = 0; j < chunk; ++j) {
          TThickQuadratic q = s->getChunk(j);
          points.push_back(q.p0);
          points.push_back(q.p1);
        }
        points.push_back(first.p0);
        points.push_back(first.p1);
        points.push_back(at);
      }
      s->reshape(points);
      image->notifyChangedStrokes(m, nullptr, false);
      m_indexMap[m] = -1;
      ++m;
      continue;
    }
    // Two or more crossings; a closed stroke crossed an odd number of
    // times, or only touched, stays whole.
    if ((s->isSelfLoop() && n % 2) || (n == 2 && ws[0] == ws[1])) {
      ++m;
      continue;
    }
    keepPrior(m, s);
    std::vector<double> list(ws);
    TThickPoint start = s->getThickPoint(0);
    // Values are paired from the front as kept parts. With crossings 0.3 and 0.7, a start outside
    // gives 0, 0.3, 0.7, 1 and keeps (0, 0.3) and (0.7, 1); a start inside gives 0.3, 0.7, 1 and
    // keeps (0.3, 0.7), the lone 1 being left over. A crossing at 0 is dropped because a second 0
    // would add an empty part.
    if (tdistance2(TPointD(start.x, start.y), c) > r2) {
      if (list.front() == 0)
        list.erase(list.begin());
      else
        list.insert(list.begin(), 0);
    }
    if (list.empty() || list.back() != 1) list.push_back(1);
    std::vector<std::pair<double, double>> kept;
    for (size_t i = 0; i + 1 < list.size(); i += 2) kept.push_back({list[i], list[i + 1]});
    int before = image->getStrokeCount();
    image->splitStroke(m, kept);
    // The pieces are counted from the image, not from the size of kept. They are marked -1 and
    // stepped over, since this disk has already cut them.
    int pieces = image->getStrokeCount() - before + 1;
    m_indexMap.erase(m_indexMap.begin() + m);
    m_indexMap.insert(m_indexMap.begin() + m, pieces, -1);
    m += pieces;
  }
  notifyStageChange();
}
