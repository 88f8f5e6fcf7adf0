#pragma once
// Whole-window pictures of the level viewer's stage layer, kept in
// framebuffer textures (with a depth and stencil buffer to draw them) and
// found again by their fingerprint (viewerfingerprint.h). A picture found
// is copied to the window pixel for pixel; a missing one is drawn into a
// new texture first. The memory is bounded: the least recently used
// picture makes room. Every call needs the viewer's OpenGL context
// current. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>

#include "tgeometry.h"

class TViewerPaintCache {
public:
  explicit TViewerPaintCache(std::size_t budgetBytes = std::size_t(192) << 20);
  ~TViewerPaintCache();
  TViewerPaintCache(const TViewerPaintCache &) = delete;
  TViewerPaintCache &operator=(const TViewerPaintCache &) = delete;

  // Copies the picture of `fingerprint` into the framebuffer bound for
  // drawing, drawing it first with `render` (into a framebuffer of `size`,
  // with the current matrices and viewport) when it is missing. False,
  // drawing nothing, when framebuffers are not available.
  bool draw(std::uint64_t fingerprint, const TDimension &size, const std::function<void()> &render);
  // Draws a missing picture without showing it. False when it cannot be kept.
  bool prepare(std::uint64_t fingerprint, const TDimension &size,
               const std::function<void()> &render);
  bool contains(std::uint64_t fingerprint, const TDimension &size) const;

  // Deletes every picture and its GL objects.
  void release();
  // Forgets the pictures without touching GL (their context is gone).
  void forget();

  int getCount() const { return int(m_entries.size()); }
  std::size_t getBytes() const;
  std::size_t getBudget() const { return m_budget; }
  void setBudget(std::size_t bytes) { m_budget = bytes; }
  // Pictures found and pictures drawn since the start.
  long getHits() const { return m_hits; }
  long getMisses() const { return m_misses; }
  // Milliseconds spent issuing the drawing of missing pictures.
  double getBuildMilliseconds() const { return m_buildMs; }

private:
  struct Entry {
    std::uint64_t fingerprint;
    TDimension size;
    unsigned framebuffer = 0, texture = 0;
  };
  // The picture, moved to the front of the use order; null when missing.
  Entry *find(std::uint64_t fingerprint, const TDimension &size);
  Entry *build(std::uint64_t fingerprint, const TDimension &size, const std::function<void()> &render);
  bool ensureDepthStencil(const TDimension &size);
  void destroy(Entry &entry);

  std::list<Entry> m_entries;  // most recently used first
  std::size_t m_budget;
  unsigned m_depthStencil = 0;
  TDimension m_depthStencilSize;
  bool m_unsupported = false;
  long m_hits = 0, m_misses = 0;
  double m_buildMs = 0;
};
