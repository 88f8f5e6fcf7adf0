#pragma once
// Computes the regions of a list of strokes and keeps what it learnt
// (flattened strokes, crossings, the faces of each group of crossing
// strokes) so that the next computation after a local edit only redoes the
// groups of strokes that changed. Used by TVectorImage.
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

#include "tregion.h"

class TStroke;

class TRegionComputer {
public:
  TRegionComputer();
  ~TRegionComputer();
  TRegionComputer(const TRegionComputer &) = delete;
  TRegionComputer &operator=(const TRegionComputer &) = delete;

  // Recomputes the regions of `strokes` (in image order). Regions of groups
  // that changed take the fill style of the former region they continue:
  // the one sharing a piece of boundary on the same side (the side is
  // mirrored for the strokes in `flippedStrokeIds`), else the innermost
  // former region holding their sample point.
  void compute(const std::vector<TStroke *> &strokes, const std::set<int> &flippedStrokeIds = {});
  // Forgets everything (regions included).
  void clear();
  // With false, stroke ends close their own stroke only within the snap
  // distance, as files written before closings by the thickness assumed
  // (true by default; a change forgets everything).
  void setClosingsByThickness(bool on);
  // The heap it holds: the regions and what it keeps of the strokes and of
  // its work (not itself).
  std::size_t getMemorySize() const;

  // Top-level regions, in a stable order (by group, then by face).
  const std::vector<TRegion *> &getRegions() const { return m_topLevel; }
  // Every region, top-level and nested.
  const std::vector<TRegion *> &getAllRegions() const { return m_all; }
  // The region whose boundary holds the id's point on the id's side.
  TRegion *getRegion(const TRegionId &id) const;
  // The region bounded by stroke `strokeId` at parameter w on the given
  // side (the edge nearest to w, within 1e-6).
  TRegion *getRegion(int strokeId, double w, int direction) const;
  // The innermost region holding p, or null.
  TRegion *getRegion(const TPointD &p) const;

  // The watcher is told of the regions computations and clear() drop and
  // make from now on, until it is removed.
  void addWatcher(TRegionWatcher *watcher);
  void removeWatcher(TRegionWatcher *watcher);

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
  std::vector<TRegion *> m_topLevel, m_all;
  std::vector<TRegionWatcher *> m_watchers;
};
