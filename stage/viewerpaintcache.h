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
#include <vector>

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
  // Keeps what was just drawn into the framebuffer bound for drawing (the
  // whole of it, of `size`) as the picture of `fingerprint`. False when it
  // cannot be kept.
  bool keepDrawn(std::uint64_t fingerprint, const TDimension &size);
  // A picture drawn in parts, one at a time: started (dropping one still
  // open), drawn into by `render` at each part (as for prepare), then kept
  // by finishPicture or dropped. Until kept it is neither found nor shown.
  bool startPicture(std::uint64_t fingerprint, const TDimension &size);
  void drawPicturePart(const std::function<void()> &render);
  void finishPicture();
  void dropPicture();
  bool hasOpenPicture() const { return m_open.framebuffer != 0; }
  // The fingerprint and size of the open picture.
  std::uint64_t getOpenFingerprint() const { return m_open.fingerprint; }
  TDimension getOpenSize() const { return m_open.size; }
  bool contains(std::uint64_t fingerprint, const TDimension &size) const;
  // Makes the picture of `to` from the kept picture of `from` of the same
  // size: moved by `offset` window pixels (y up; what leaves the window is
  // lost), then `render` runs once for each of `rects` (window pixels, y
  // up, inclusive) with the scissor box on it. Moved by nothing, the
  // picture of `from` becomes that of `to`. A picture made with `exact`
  // false answers false to isExact, as does one made from it. False,
  // changing nothing, when `from` is not kept or `to` already is.
  bool derive(std::uint64_t from, std::uint64_t to, const TDimension &size, const TPoint &offset,
              const std::vector<TRect> &rects, bool exact, const std::function<void()> &render);
  // False for a kept picture patched by derive with `exact` false: it may
  // differ from a drawing of the whole picture outside the patched part.
  bool isExact(std::uint64_t fingerprint, const TDimension &size) const;
  // Deletes the picture when kept.
  void remove(std::uint64_t fingerprint, const TDimension &size);

  // Deletes every picture and its GL objects.
  void release();
  // Forgets the pictures without touching GL (their context is gone).
  void forget();

  int getCount() const { return int(m_entries.size()); }
  std::size_t getBytes() const;
  std::size_t getBudget() const { return m_budget; }
  // Deletes the least recently used pictures that no longer fit.
  void setBudget(std::size_t bytes);
  // Pictures found and pictures drawn since the start.
  long getHits() const { return m_hits; }
  long getMisses() const { return m_misses; }
  // Pictures made by derive since the start.
  long getDerived() const { return m_derived; }
  // Milliseconds spent issuing the drawing of missing pictures.
  double getBuildMilliseconds() const { return m_buildMs; }

private:
  struct Entry {
    std::uint64_t fingerprint = 0;
    TDimension size;
    unsigned framebuffer = 0, texture = 0;
    bool exact = true;
  };
  // The picture, moved to the front of the use order; null when missing.
  Entry *find(std::uint64_t fingerprint, const TDimension &size);
  Entry *build(std::uint64_t fingerprint, const TDimension &size, const std::function<void()> &render);
  // A picture to draw into for `fingerprint` (see acquire).
  bool open(std::uint64_t fingerprint, const TDimension &size, Entry &entry);
  // Runs render into the picture's framebuffer, timed.
  void renderInto(const Entry &entry, const std::function<void()> &render);
  // A picture of `size` to draw into, from a new framebuffer or, past the
  // budget (the open picture counted), the least recently used one (never
  // `keep`); false when framebuffers are not available.
  bool acquire(const TDimension &size, Entry &entry, const Entry *keep);
  bool ensureDepthStencil(const TDimension &size);
  void destroy(Entry &entry);

  std::list<Entry> m_entries;  // most recently used first
  Entry m_open;                 // the picture drawn in parts, if any
  std::size_t m_budget;
  unsigned m_depthStencil = 0;
  TDimension m_depthStencilSize;
  bool m_unsupported = false;
  long m_hits = 0, m_misses = 0, m_derived = 0;
  double m_buildMs = 0;
};
