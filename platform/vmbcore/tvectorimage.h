#pragma once
// A vector image: an ordered list of strokes (the image owns them) and the
// regions their centre lines enclose, each filled with a style.
//
// World coordinates, y up. Regions are computed on demand and kept up to
// date after each edit that asks for it; a recomputation after a local edit
// only redoes the groups of strokes that changed, and every new region
// takes the fill of the region it continues (see TRegionComputer).
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "timage.h"
#include "tregion.h"
#include "tstroke.h"

class TVectorPalette;

class TVectorImage : public TImage {
public:
  TVectorImage();
  ~TVectorImage() override;

  Type getType() const override { return VECTOR; }
  // Bounding box of the strokes, thickness included; empty without strokes.
  TRectD getBBox() const override;
  TImage *cloneImage() const override { return clone(); }
  // The image, its strokes, and its regions with what finding them keeps.
  std::size_t getMemorySize() const override;
  // A deep copy: strokes (with their ids) and region fills.
  TVectorImage *clone() const;

  // The palette the styles refer to (shared, may be null).
  TVectorPalette *getPalette() const;
  void setPalette(TVectorPalette *palette);

  // --- strokes ---------------------------------------------------------------
  int getStrokeCount() const;
  TStroke *getStroke(int index) const;  // null outside the range
  TStroke *getStrokeById(int id) const;
  int getStrokeIndexById(int id) const;  // -1 when absent
  int getStrokeIndex(const TStroke *stroke) const;

  // Appends a stroke (the image takes it); with `updateRegions` the
  // regions are brought up to date. Returns its index.
  int addStroke(TStroke *stroke, bool updateRegions = true);
  // Inserts a stroke at `index` (clamped).
  void insertStrokeAt(TStroke *stroke, int index, bool updateRegions = true);
  // Removes the strokes at the given indices (any order); with
  // `deleteThem` false the caller owns them from now on (listed in image
  // order in `removed` when given).
  void removeStrokes(const std::vector<int> &indices, bool deleteThem, bool updateRegions,
                     std::vector<TStroke *> *removed = nullptr);
  // Removes and deletes one stroke (nothing when it is not in the image).
  void deleteStroke(TStroke *stroke);
  void deleteStroke(int index);
  // Removes a stroke and returns it to the caller.
  TStroke *removeStroke(int index, bool updateRegions = true);

  // Replaces stroke `index` by one stroke per parameter interval (in
  // order, at the stroke's place, each with a new id and its style). For a
  // closed stroke the pair (w1, 1) followed by (0, w0) as first and last
  // interval make one stroke running across the start.
  void splitStroke(int index, const std::vector<std::pair<double, double>> &intervals);
  // Joins the end `cp1` of stroke i1 to the end `cp2` of stroke i2 (ends
  // given as control-point indices: 0 or the last); ends apart are bridged
  // by a straight chunk. With i1 == i2 the stroke is closed on itself (a
  // straight chunk from its end back to its start). The joined stroke takes the lower index and
  // a new id, the other stroke is removed. Returns the joined stroke.
  TStroke *joinStroke(int i1, int i2, int cp1, int cp2);

  // Applies `aff` to every stroke; fills follow (a mirror keeps them).
  void transform(const TAffine &aff, bool doChangeThickness = false);

  // Tells the image that strokes changed in place (moved, reshaped):
  // regions are recomputed and keep their fills. `flip` says the change
  // mirrored the strokes. Old copies, when given, are not needed by this
  // implementation but accepted for callers that keep them.
  void notifyChangedStrokes(int index, TStroke *oldStroke = nullptr, bool flip = false);
  void notifyChangedStrokes(const std::vector<int> &indices, const std::vector<TStroke *> &oldStrokes = {},
                            bool flip = false);

  // Nearest stroke centre line to p: parameter, index and squared distance.
  // Sketch strokes are skipped with `onlyNonSketch`. False without strokes.
  bool getNearestStroke(const TPointD &p, double &w, int &index, double &distance2,
                        bool onlyNonSketch = false) const;

  // --- regions -----------------------------------------------------------------
  // Brings the regions up to date with the strokes, also after strokes
  // were edited in place or given other ids; only what changed is redone,
  // so `force` makes no difference.
  void findRegions(bool force = false);
  // True once the regions were computed.
  bool isComputedRegionAlmostOnce() const { return m_computedOnce; }
  // Switches the automatic update after edits (on by default).
  void enableRegionComputing(bool on) { m_regionComputing = on; }
  // The watcher is told of every region the updates drop and make from now
  // on, until unwatchRegions.
  void watchRegions(TRegionWatcher *watcher);
  void unwatchRegions(TRegionWatcher *watcher);

  int getRegionCount() const;
  TRegion *getRegion(int index) const;  // top-level regions
  TRegion *getRegion(const TRegionId &id) const;
  // The region bounded by a stroke at parameter w on one side (see
  // TRegion::getIdParameter): the full-precision form of an id.
  TRegion *getRegion(int strokeId, double w, int direction) const;
  // Innermost region holding p, or null.
  TRegion *getRegion(const TPointD &p) const;
  // Fill style of the innermost region holding p, 0 outside all regions.
  int getRegionStyle(const TPointD &p) const;
  // Fills the innermost region under p; false when p is in no region.
  bool fill(const TPointD &p, int styleId);
  // Fills every region whose box lies inside `rect`, looking into the
  // sub-regions of regions whose box meets it. True when a fill changed.
  bool selectFill(const TRectD &rect, int styleId);

  // --- styles and images -----------------------------------------------------
  // Style ids used by strokes and region fills.
  void getUsedStyles(std::set<int> &styles) const;
  // Renumbers strokes and fills through the map (ids not in it stay).
  void reassignStyles(const std::map<int, int> &table);

  // A new image with copies of the strokes at `indices` (ascending image
  // order), keeping their ids and the fills of the regions they make; with
  // `remove` the strokes leave this image.
  TVectorImage *splitImage(const std::vector<int> &indices, bool remove);
  // Puts the strokes of `image` (copies) back at `indices` (the strokes
  // beyond the list are appended).
  void insertImage(const TVectorImage *image, const std::vector<int> &indices);
  // Appends copies of the strokes of `image`, transformed, keeping the
  // image's fills. The copies take new ids; with `ids`, those listed there
  // first, in order (new ones past its end), and `ids` becomes the list of
  // the ids the copies took.
  void mergeImage(const TVectorImage *image, const TAffine &aff = TAffine(), std::vector<int> *ids = nullptr);
  void mergeImage(const std::vector<const TVectorImage *> &images, std::vector<int> *ids = nullptr);

private:
  void strokesChanged(bool updateRegions, const std::set<int> &flipped = {});
  void recompute(const std::set<int> &flipped = {});
  void ensureRegions() const;
  void copyFills(const TVectorImage &from, const std::map<int, int> &strokeIdMap, bool mirrored = false);

  struct Imp;
  std::unique_ptr<Imp> m_imp;
  bool m_computedOnce = false;
  bool m_regionComputing = true;
  mutable bool m_dirty = false;
};

using TVectorImageP = TDerivedSmartPointerT<TVectorImage, TImage>;
