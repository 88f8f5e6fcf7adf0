#pragma once
// Regions of a vector image: the faces of the arrangement of its strokes'
// centre lines (crossings, self-crossings and stroke ends lying on strokes
// all split strokes into edges). Regions nest: a group of strokes lying
// inside a region gives that region sub-regions.
//
// Regions are owned by their TVectorImage and live until its next region
// computation; hold a TRegionId to find a region again afterwards.
#include <cstdint>
#include <vector>

#include "tgeometry.h"

class TStroke;

// Names a region by one point of its boundary: a stroke id, a parameter of
// that stroke, and the side (the direction the boundary runs along the
// stroke). The same region is found again after a recomputation as long as
// that piece of boundary survives. Three 32-bit words, comparable.
class TRegionId {
public:
  int strokeId = -1;
  float w = 0;
  int direction = 0;  // 0: the boundary follows the stroke, 1: against it

  TRegionId() = default;
  TRegionId(int id, float w_, int dir) : strokeId(id), w(w_), direction(dir) {}

  bool isValid() const { return strokeId >= 0; }
  friend bool operator==(const TRegionId &a, const TRegionId &b) {
    return a.strokeId == b.strokeId && a.w == b.w && a.direction == b.direction;
  }
  friend bool operator!=(const TRegionId &a, const TRegionId &b) { return !(a == b); }
  friend bool operator<(const TRegionId &a, const TRegionId &b) {
    if (a.strokeId != b.strokeId) return a.strokeId < b.strokeId;
    if (a.w != b.w) return a.w < b.w;
    return a.direction < b.direction;
  }
};

// A piece of region boundary: the stroke from w0 to w1 (w0 > w1 when the
// boundary runs against the stroke), with the region's style.
struct TEdge {
  TStroke *stroke = nullptr;
  int strokeId = -1;
  double w0 = 0, w1 = 0;
  int styleId = 0;
};

class TRegion {
public:
  TRegion();
  ~TRegion();
  TRegion(const TRegion &) = delete;
  TRegion &operator=(const TRegion &) = delete;

  TRegionId getId() const { return m_id; }
  // The id's parameter at full precision.
  double getIdParameter() const { return m_idW; }
  // The fill style; 0 is unfilled.
  int getStyle() const { return m_style; }
  // Sets the fill style of the region and the style of all its edges.
  void setStyle(int style);

  TRectD getBBox() const { return m_bbox; }
  // Area inside the outline (sub-regions not subtracted).
  double getArea() const { return m_area; }
  // The outline, counter-clockwise, as a closed polygon (last != first).
  // Set when the region is made and never changed after.
  const std::vector<TPointD> &getOutline() const { return m_outline; }
  // Distinct for every region made in the process (never reused), so it
  // stands for the outline.
  uint64_t getSerial() const { return m_serial; }

  int getEdgeCount() const { return int(m_edges.size()); }
  const TEdge &getEdge(int i) const { return m_edges[i]; }

  // Regions of the stroke groups lying inside this one, with their own
  // sub-regions (not owned).
  int getSubregionCount() const { return int(m_subregions.size()); }
  TRegion *getSubregion(int i) const { return m_subregions[i]; }

  // Outlines (counter-clockwise) of the stroke groups lying directly inside
  // the region: the holes of its fill. Each covers the sub-regions of one
  // group.
  int getHoleCount() const { return int(m_holes.size()); }
  const std::vector<TPointD> &getHole(int i) const { return *m_holes[i]; }

  // For a region bounded by a piece of a stroke that only its thickness
  // closes on its own path (its end lies beyond the snap distance of it):
  // the regions on the other side of such pieces, null standing for the
  // region holding this one's group (or nothing at the top level). Without
  // those closings they were one region with this one. Empty for others.
  const std::vector<TRegion *> &getClosingNeighbours() const { return m_closingNeighbours; }

  // True when p lies inside the outline.
  bool contains(const TPointD &p) const;
  // The innermost region of this tree holding p (this one or a
  // sub-region), or null when p is outside.
  TRegion *getRegion(const TPointD &p);
  // A point inside the region and outside its sub-regions.
  TPointD getSamplePoint() const;

  // Drops cached fill geometry (kept for drawing code).
  void invalidateProp() {}

private:
  friend class TRegionComputer;
  const uint64_t m_serial;
  TRegionId m_id;
  double m_idW = 0;
  int m_style = 0;
  double m_area = 0;
  TRectD m_bbox;
  std::vector<TPointD> m_outline;
  std::vector<TEdge> m_edges;
  std::vector<TRegion *> m_subregions;
  // Outlines of the groups nested directly inside (holes of the fill).
  std::vector<const std::vector<TPointD> *> m_holes;
  std::vector<TRegion *> m_closingNeighbours;
};

// Told of the regions the computations of an image's regions drop and
// make while it watches them (TVectorImage::watchRegions).
class TRegionWatcher {
public:
  virtual ~TRegionWatcher() = default;
  // A region about to go, still whole.
  virtual void regionDropped(const TRegion &region) = 0;
  // A region just made, its fill given.
  virtual void regionMade(TRegion &region) = 0;
};

// Whether p lies inside the closed polygon (even-odd rule).
bool tPointInPolygon(const std::vector<TPointD> &polygon, const TPointD &p);
