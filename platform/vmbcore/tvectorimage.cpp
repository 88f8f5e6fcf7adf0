/*
 * Holds the strokes of a drawing in order, and the fill regions computed from them. Edits such as
 * adding, cutting or joining strokes end in strokesChanged, which marks the regions stale and may
 * recompute them at once; region queries pass through ensureRegions, which brings stale ones up to
 * date. Until a first recompute, such as by findRegions, queries compute nothing. Copying,
 * splitting and merging images duplicate the strokes and then carry the fills over with copyFills.
 */
#include "tvectorimage.h"

#include <algorithm>
#include <cmath>

#include "tgl.h"
#include "tmemorysize.h"
#include "tregioncomputer.h"
#include "tvectorpalette.h"

struct TVectorImage::Imp {
  std::vector<std::unique_ptr<TStroke>> strokes;
  TRegionComputer regions;
  TSmartPointerT<TVectorPalette> palette;

  // The strokes, in a list kept for its memory: made anew at every region
  // computation, that of a large drawing would take fresh pages each time.
  const std::vector<TStroke *> &strokeList() {
    // Clearing keeps the capacity, which is the memory being reused. The pointers are borrowed,
    // and the next call refills the same list.
    list.clear();
    for (auto &s : strokes) list.push_back(s.get());
    return list;
  }
  std::vector<TStroke *> list;
};

TVectorImage::TVectorImage() : m_imp(std::make_unique<Imp>()) {}
// Its kept triangles would otherwise stay until they are the least recently drawn.
TVectorImage::~TVectorImage() { tglForgetKeptTriangles(this); }

TRectD TVectorImage::getBBox() const {
  TRectD box;
  for (auto &s : m_imp->strokes) box += s->getBBox();
  return box;
}

TVectorPalette *TVectorImage::getPalette() const { return m_imp->palette.getPointer(); }
void TVectorImage::setPalette(TVectorPalette *palette) { m_imp->palette = palette; }

// --- strokes ---------------------------------------------------------------

int TVectorImage::getStrokeCount() const { return int(m_imp->strokes.size()); }

TStroke *TVectorImage::getStroke(int index) const {
  if (index < 0 || index >= getStrokeCount()) return nullptr;
  return m_imp->strokes[index].get();
}

TStroke *TVectorImage::getStrokeById(int id) const {
  int i = getStrokeIndexById(id);
  return i < 0 ? nullptr : m_imp->strokes[i].get();
}

int TVectorImage::getStrokeIndexById(int id) const {
  for (int i = 0; i < getStrokeCount(); ++i)
    if (m_imp->strokes[i]->getId() == id) return i;
  return -1;
}

int TVectorImage::getStrokeIndex(const TStroke *stroke) const {
  for (int i = 0; i < getStrokeCount(); ++i)
    if (m_imp->strokes[i].get() == stroke) return i;
  return -1;
}

void TVectorImage::strokesChanged(bool updateRegions, const std::set<int> &flipped) {
  m_dirty = true;
  // Recomputes now only when asked, enabled and already computed once. Otherwise the mark stays
  // and, once regions exist, the next query does the work, so several edits with updateRegions
  // false cost one computation.
  if (updateRegions && m_regionComputing && m_computedOnce) recompute(flipped);
}

void TVectorImage::recompute(const std::set<int> &flipped) {
  m_imp->regions.compute(m_imp->strokeList(), flipped);
  m_computedOnce = true;
  m_dirty = false;
}

// The const queries call this, hence the cast: the regions act as a cache of the strokes. It does
// not look at m_regionComputing, so a query can recompute even with that off.
void TVectorImage::ensureRegions() const {
  // Regions refer to strokes: never hand out regions of removed strokes.
  if (m_dirty && m_computedOnce) const_cast<TVectorImage *>(this)->recompute();
}

int TVectorImage::addStroke(TStroke *stroke, bool updateRegions) {
  if (!stroke) return -1;
  m_imp->strokes.emplace_back(stroke);
  strokesChanged(updateRegions);
  return getStrokeCount() - 1;
}

void TVectorImage::insertStrokeAt(TStroke *stroke, int index, bool updateRegions) {
  if (!stroke) return;
  index = std::clamp(index, 0, getStrokeCount());
  m_imp->strokes.emplace(m_imp->strokes.begin() + index, stroke);
  strokesChanged(updateRegions);
}

void TVectorImage::removeStrokes(const std::vector<int> &indicesIn, bool deleteThem, bool updateRegions,
                                 std::vector<TStroke *> *removed) {
  std::vector<int> indices(indicesIn);
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  // Goes from the highest index down so that the lower ones still fit. {3, 1, 3} becomes 1, 3:
  // stroke 3 goes, then 1, and each is put at the front of `removed`, which ends up in ascending
  // order.
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    int i = *it;
    if (i < 0 || i >= getStrokeCount()) continue;
    TStroke *s = m_imp->strokes[i].release();
    m_imp->strokes.erase(m_imp->strokes.begin() + i);
    if (deleteThem) delete s;
    else if (removed) removed->insert(removed->begin(), s);
    // else: the caller keeps the stroke it still points to.
  }
  strokesChanged(updateRegions);
}

void TVectorImage::deleteStroke(TStroke *stroke) {
  int i = getStrokeIndex(stroke);
  if (i >= 0) deleteStroke(i);
}

void TVectorImage::deleteStroke(int index) { removeStrokes({index}, true, true); }

TStroke *TVectorImage::removeStroke(int index, bool updateRegions) {
  if (index < 0 || index >= getStrokeCount()) return nullptr;
  TStroke *s = m_imp->strokes[index].release();
  m_imp->strokes.erase(m_imp->strokes.begin() + index);
  strokesChanged(updateRegions);
  return s;
}

// Replaces a stroke with the pieces cut out by parameter intervals, which are expected in
// ascending order. The pieces take its place in the list, with its style and new ids; with no
// interval the stroke just goes.
void TVectorImage::splitStroke(int index, const std::vector<std::pair<double, double>> &intervals) {
  TStroke *s = getStroke(index);
  if (!s) return;
  std::vector<std::pair<double, double>> parts(intervals);
  std::vector<TStroke *> pieces;
  // A closed stroke cut once: its two intervals touching the start make one
  // stroke across it.
  if (s->isSelfLoop() && parts.size() >= 2 && parts.front().first <= 0 && parts.back().second >= 1) {
    std::unique_ptr<TStroke> tail(s->extract(parts.back().first, 1));
    std::unique_ptr<TStroke> head(s->extract(0, parts.front().second));
    std::vector<TThickPoint> pts(tail->getControlPoints());
    // The head's first point repeats the tail's last one and is skipped. Intervals 0-0.3, 0.3-0.7
    // and 0.7-1 of a loop give one piece from 0.7 over the start to 0.3, then the piece 0.3-0.7.
    pts.insert(pts.end(), head->getControlPoints().begin() + 1, head->getControlPoints().end());
    TStroke *across = new TStroke(pts);
    across->setStyle(s->getStyle());
    pieces.push_back(across);
    for (size_t k = 1; k + 1 < parts.size(); ++k) pieces.push_back(s->extract(parts[k].first, parts[k].second));
  } else {
    for (auto &[w0, w1] : parts) pieces.push_back(s->extract(w0, w1));
  }
  for (TStroke *p : pieces) {
    p->setId(TStroke::newId());
    p->setStyle(s->getStyle());
  }
  m_imp->strokes.erase(m_imp->strokes.begin() + index);
  for (size_t k = 0; k < pieces.size(); ++k)
    m_imp->strokes.emplace(m_imp->strokes.begin() + index + k, pieces[k]);
  strokesChanged(true);
}

// cp1 and cp2 name the ends to join: 0 is the start, any other value the end. The same index twice
// closes the stroke in place; otherwise a new stroke with the style of i1 replaces both.
TStroke *TVectorImage::joinStroke(int i1, int i2, int cp1, int cp2) {
  TStroke *a = getStroke(i1), *b = getStroke(i2);
  if (!a || !b) return nullptr;
  if (i1 == i2) {
    // Close the stroke with a straight chunk from its end to its start.
    std::vector<TThickPoint> pts(a->getControlPoints());
    if (pts.front().point() != pts.back().point()) {
      TThickPoint first = pts.front();
      // The added chunk needs a middle and an end point; the midpoint makes it straight and
      // averages the thickness too.
      pts.push_back(0.5 * (pts.back() + first));
      pts.push_back(first);
      a->reshape(pts);
    }
    a->setSelfLoop(true);
    a->setId(TStroke::newId());
    strokesChanged(true);
    return a;
  }
  std::vector<TThickPoint> pa(a->getControlPoints()), pb(b->getControlPoints());
  // Orient so that a ends at cp1 and b starts at cp2.
  if (cp1 == 0) std::reverse(pa.begin(), pa.end());
  if (cp2 != 0) std::reverse(pb.begin(), pb.end());
  if (pa.back().point() != pb.front().point()) {
    pa.push_back(0.5 * (pa.back() + pb.front()));  // a straight bridge chunk
    pa.push_back(pb.front());
  }
  pa.insert(pa.end(), pb.begin() + 1, pb.end());
  TStroke *joined = new TStroke(pa);
  joined->setStyle(a->getStyle());
  int lo = std::min(i1, i2), hi = std::max(i1, i2);
  // The higher index goes first, so that the lower one still names its stroke. Joining 2 and 5
  // erases 5 and puts the result at 2. Both old strokes are deleted here, so their points and
  // style had to be copied before.
  m_imp->strokes.erase(m_imp->strokes.begin() + hi);
  m_imp->strokes[lo].reset(joined);
  strokesChanged(true);
  return joined;
}

void TVectorImage::transform(const TAffine &aff, bool doChangeThickness) {
  std::set<int> flipped;
  for (auto &s : m_imp->strokes) {
    s->transform(aff, doChangeThickness);
    // A negative determinant mirrors the drawing and so swaps the two sides of a stroke; the
    // region computation gets the ids of the strokes concerned.
    if (aff.det() < 0) flipped.insert(s->getId());
  }
  strokesChanged(true, flipped);
}

void TVectorImage::notifyChangedStrokes(int index, TStroke *, bool flip) {
  notifyChangedStrokes(std::vector<int>{index}, {}, flip);
}

void TVectorImage::notifyChangedStrokes(const std::vector<int> &indices, const std::vector<TStroke *> &, bool flip) {
  std::set<int> flipped;
  if (flip)
    for (int i : indices)
      if (TStroke *s = getStroke(i)) flipped.insert(s->getId());
  strokesChanged(true, flipped);
}

bool TVectorImage::getNearestStroke(const TPointD &p, double &w, int &index, double &distance2,
                                    bool onlyNonSketch) const {
  bool found = false;
  double best = 1e300;
  for (int i = 0; i < getStrokeCount(); ++i) {
    const TStroke *s = m_imp->strokes[i].get();
    if (onlyNonSketch && s->isSketch()) continue;
    TRectD box = s->getCenterlineBBox();
    // Distance to the centre line's box, 0 on an axis where p is within it: for x from 10 to 20,
    // p.x = 4 gives 6 and p.x = 15 gives 0. No point of the line can be nearer, so a box farther
    // than the best needs no exact search.
    double dx = std::max({box.x0 - p.x, 0.0, p.x - box.x1}), dy = std::max({box.y0 - p.y, 0.0, p.y - box.y1});
    if (found && dx * dx + dy * dy > best) continue;
    double sw, d2;
    s->getNearestW(p, sw, d2);
    // Only a strictly nearer stroke replaces the best, so the lowest index wins a tie. With no
    // candidate the outputs stay untouched.
    if (!found || d2 < best) found = true, best = d2, w = sw, index = i;
  }
  if (found) distance2 = best;
  return found;
}

// --- regions -----------------------------------------------------------------

void TVectorImage::findRegions(bool) {
  // The computation itself finds what changed (strokes edited in place,
  // ids given back by undo) and redoes only that, so it always runs.
  recompute();
}

void TVectorImage::watchRegions(TRegionWatcher *watcher) { m_imp->regions.addWatcher(watcher); }

void TVectorImage::unwatchRegions(TRegionWatcher *watcher) { m_imp->regions.removeWatcher(watcher); }

int TVectorImage::getRegionCount() const {
  ensureRegions();
  return int(m_imp->regions.getRegions().size());
}

TRegion *TVectorImage::getRegion(int index) const {
  ensureRegions();
  const std::vector<TRegion *> &list = m_imp->regions.getRegions();
  return index >= 0 && index < int(list.size()) ? list[index] : nullptr;
}

TRegion *TVectorImage::getRegion(const TRegionId &id) const {
  ensureRegions();
  return m_imp->regions.getRegion(id);
}

TRegion *TVectorImage::getRegion(int strokeId, double w, int direction) const {
  ensureRegions();
  return m_imp->regions.getRegion(strokeId, w, direction);
}

TRegion *TVectorImage::getRegion(const TPointD &p) const {
  ensureRegions();
  return m_imp->regions.getRegion(p);
}

int TVectorImage::getRegionStyle(const TPointD &p) const {
  TRegion *r = getRegion(p);
  // 0 stands both for no region at p and for a region without a fill.
  return r ? r->getStyle() : 0;
}

// True when p lies in a region, even if it had the style already. The strokes do not change, so
// the regions are not marked stale.
bool TVectorImage::fill(const TPointD &p, int styleId) {
  TRegion *r = getRegion(p);
  if (!r) return false;
  r->setStyle(styleId);
  return true;
}

// A region takes the style when its whole box lies in rect. One that only overlaps is left alone
// but its subregions are tried, so a rectangle drawn inside a large area can still fill the small
// ones there.
static bool selectFillIn(const std::vector<TRegion *> &list, const TRectD &rect, int styleId) {
  bool changed = false;
  for (TRegion *r : list) {
    TRectD box = r->getBBox();
    if (rect.contains(box) && r->getStyle() != styleId) r->setStyle(styleId), changed = true;
    if (rect.overlaps(box)) {
      std::vector<TRegion *> subs;
      for (int i = 0; i < r->getSubregionCount(); ++i) subs.push_back(r->getSubregion(i));
      changed |= selectFillIn(subs, rect, styleId);
    }
  }
  return changed;
}

bool TVectorImage::selectFill(const TRectD &rect, int styleId) {
  ensureRegions();
  return selectFillIn(m_imp->regions.getRegions(), rect, styleId);
}

// --- styles and images -----------------------------------------------------

void TVectorImage::getUsedStyles(std::set<int> &styles) const {
  for (auto &s : m_imp->strokes) styles.insert(s->getStyle());
  ensureRegions();
  for (TRegion *r : m_imp->regions.getAllRegions())
    if (r->getStyle() != 0) styles.insert(r->getStyle());
}

// Each item is looked up once by its old style, so a table of 1 to 2 and 2 to 1 swaps the two.
// Styles not in the table stay.
void TVectorImage::reassignStyles(const std::map<int, int> &table) {
  for (auto &s : m_imp->strokes) {
    auto it = table.find(s->getStyle());
    if (it != table.end()) s->setStyle(it->second);
  }
  ensureRegions();
  for (TRegion *r : m_imp->regions.getAllRegions()) {
    auto it = table.find(r->getStyle());
    if (it != table.end()) r->setStyle(it->second);
  }
}

void TVectorImage::copyFills(const TVectorImage &from, const std::map<int, int> &strokeIdMap, bool mirrored) {
  if (!from.m_computedOnce) return;
  // Both images need current regions, as those of this one are matched by stroke id, parameter and
  // side against those of `from`.
  from.ensureRegions();
  findRegions();
  // Each region takes the fill of the region of `from` lying on the same
  // side of one of its boundary pieces (the first such filled one), so that
  // a region keeps its fill whether `from` had more strokes around it (a
  // copy of some of them) or fewer (strokes pasted over others).
  std::map<int, int> back;
  // The given map leads from their ids to mine, but an edge supplies my id, so it is turned round.
  // With an empty map the edge's id is used as it is.
  for (const auto &[fromId, myId] : strokeIdMap) back[myId] = fromId;
  for (TRegion *r : m_imp->regions.getAllRegions()) {
    for (int i = 0; i < r->getEdgeCount(); ++i) {
      const TEdge &e = r->getEdge(i);
      int strokeId = e.strokeId;
      if (!strokeIdMap.empty()) {
        auto it = back.find(strokeId);
        if (it == back.end()) continue;
        strokeId = it->second;
      }
      // An edge from 0.2 to 0.6 gives direction 0, one from 0.6 to 0.2 gives 1, and both are
      // looked up at their middle, 0.4, away from the ends where other strokes may meet. Mirroring
      // swaps the sides, hence the flip.
      int direction = e.w0 <= e.w1 ? 0 : 1;
      if (mirrored) direction = 1 - direction;
      TRegion *theirs = from.m_imp->regions.getRegion(strokeId, 0.5 * (e.w0 + e.w1), direction);
      if (theirs && theirs->getStyle() != 0) {
        r->setStyle(theirs->getStyle());
        break;
      }
    }
  }
}

// The caller owns the copy, which has its own strokes but shares the palette. Its regions are
// computed, inside copyFills, only if this image has had its own computed.
TVectorImage *TVectorImage::clone() const {
  TVectorImage *copy = new TVectorImage();
  for (auto &s : m_imp->strokes) copy->m_imp->strokes.emplace_back(new TStroke(*s));
  copy->m_imp->palette = m_imp->palette;
  copy->m_regionComputing = m_regionComputing;
  copy->m_dirty = true;
  if (m_computedOnce) copy->copyFills(*this, {});
  return copy;
}

std::size_t TVectorImage::getMemorySize() const {
  std::size_t bytes = TMemorySize::block(sizeof(*this)) + TMemorySize::block(sizeof(Imp)) +
                      TMemorySize::of(m_imp->strokes) + TMemorySize::of(m_imp->list) + m_imp->regions.getMemorySize();
  for (const auto &stroke : m_imp->strokes) bytes += stroke->getMemorySize();
  return bytes;
}

TVectorImage *TVectorImage::splitImage(const std::vector<int> &indicesIn, bool remove) {
  std::vector<int> indices(indicesIn);
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  TVectorImage *out = new TVectorImage();
  out->m_imp->palette = m_imp->palette;
  for (int i : indices)
    if (TStroke *s = getStroke(i)) out->m_imp->strokes.emplace_back(new TStroke(*s));
  out->m_dirty = true;
  // Must come before the removal below: the fills are read from this image's regions, which change
  // with its strokes.
  if (m_computedOnce) out->copyFills(*this, {});
  if (remove) removeStrokes(indices, true, true);
  return out;
}

void TVectorImage::insertImage(const TVectorImage *image, const std::vector<int> &indices) {
  if (!image) return;
  for (int k = 0; k < image->getStrokeCount(); ++k) {
    TStroke *copy = new TStroke(*image->getStroke(k));
    // The indices apply one after another to the growing list, so ascending ones are the final
    // positions: 0 and 2 put the first copy at 0 and the second at 2. Copies without an index go
    // to the end.
    int at = k < int(indices.size()) ? std::clamp(indices[k], 0, getStrokeCount()) : getStrokeCount();
    m_imp->strokes.emplace(m_imp->strokes.begin() + at, copy);
  }
  m_dirty = true;
  if (m_computedOnce) {
    recompute();
    copyFills(*image, {});
  }
}

void TVectorImage::mergeImage(const TVectorImage *image, const TAffine &aff, std::vector<int> *ids) {
  if (!image) return;
  std::vector<int> given;
  // `ids` works both ways: the ids passed in go to the first strokes, new ones serve the rest, and
  // the list comes back with one id per copied stroke, in order.
  if (ids) given.swap(*ids);
  std::map<int, int> idMap;
  for (int k = 0; k < image->getStrokeCount(); ++k) {
    TStroke *copy = new TStroke(*image->getStroke(k));
    copy->setId(k < int(given.size()) ? given[k] : TStroke::newId());
    idMap[image->getStroke(k)->getId()] = copy->getId();
    if (ids) ids->push_back(copy->getId());
    if (aff != TAffine()) copy->transform(aff);
    m_imp->strokes.emplace_back(copy);
  }
  m_dirty = true;
  if (m_computedOnce || image->m_computedOnce) {
    recompute();
    copyFills(*image, idMap, aff.det() < 0);
  }
}

void TVectorImage::mergeImage(const std::vector<const TVectorImage *> &images, std::vector<int> *ids) {
  std::vector<int> given, taken;
  if (ids) given.swap(*ids);
  size_t next = 0;
  for (const TVectorImage *image : images) {
    if (!image) continue;
    // This image's share of the ids.
    const size_t count = size_t(image->getStrokeCount());
    std::vector<int> part;
    // With images of 3 and 2 strokes and 4 ids, the first image takes three and the second one;
    // mergeImage makes the fifth and returns it in `part`.
    for (size_t k = next; k < next + count && k < given.size(); ++k) part.push_back(given[k]);
    next += count;
    mergeImage(image, TAffine(), ids ? &part : nullptr);
    taken.insert(taken.end(), part.begin(), part.end());
  }
  if (ids) ids->swap(taken);
}
