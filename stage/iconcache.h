#pragma once
// Icons of images, rendered once per image and size and shared by every
// view that shows them. A view holds an IconRef; the process-wide
// IconCache keeps one entry per (image, size) while handles on it live,
// renders it on first use and again when told that the image or its
// palette changed, then tells the handles' listeners. GUI thread only:
// vector icons are drawn in the shared offscreen context of their size.
#include <map>

#include "timage.h"
#include "traster.h"

class IconRef;

// Told after the icon held through a handle was rendered again.
class TDrawingViewObserver {
public:
  virtual void onIconUpdated() = 0;

protected:
  ~TDrawingViewObserver() = default;
};

class IconCache {
public:
  struct Key {
    const TImage *m_image;
    int m_lx, m_ly;
    friend bool operator<(const Key &a, const Key &b) {
      if (a.m_image != b.m_image) return std::less<const TImage *>()(a.m_image, b.m_image);
      if (a.m_lx != b.m_lx) return a.m_lx < b.m_lx;
      return a.m_ly < b.m_ly;
    }
  };

  // One rendered icon. The entry keeps its image alive.
  class Entry {
  public:
    Entry(const TImageP &image, const TDimension &size);

    const TImageP &getImage() const { return m_image; }
    TDimension getSize() const { return m_size; }
    // The same raster for the entry's whole life: holders see re-renders.
    // Null for a size that is not positive.
    const TRaster32P &getIcon() const { return m_icon; }
    bool isRendered() const { return m_rendered; }
    int getHandleCount() const { return int(m_handles.size()); }

    // Draws the image into the icon: raster images over a checkerboard,
    // vector images centred on their paper filling 90 % of the tighter side
    // (an empty or flat drawing gives a white icon), no image light red,
    // other kinds light yellow.
    void render();

  private:
    friend class IconCache;
    friend class IconRef;
    TImageP m_image;
    TDimension m_size;
    TRaster32P m_icon;
    bool m_rendered = false;
    std::map<IconRef *, int> m_handles;
  };

  // Renders every icon of that image (any size) again at once and tells the
  // listeners of their handles; nothing when the image has no icon.
  static void invalidate(const TImageP &image);
  // The same for every icon, in key order.
  static void invalidateAll();
  // Every icon of that image is drawn again when next asked for (a handle's
  // getRaster); the listeners are told at once, so their views repaint.
  static void markStale(const TImageP &image);
  // The number of entries (icons held by at least one handle).
  static int getEntryCount();

  ~IconCache();

private:
  friend class IconRef;
  IconCache() = default;
  // Made on first use, destroyed at exit; null once destroyed.
  static IconCache *instance();
  void rerender(const Key &key);

  std::map<Key, Entry *> m_table;
};

// A view's handle on the icon of an image at a size. Nothing is rendered
// until getRaster. Not copyable.
class IconRef {
public:
  // Finds or makes the entry (a white icon, not rendered yet) and registers
  // the handle in it. The listener is not owned and may be null.
  IconRef(const TImageP &image, const TDimension &size, TDrawingViewObserver *listener = nullptr);
  // The last handle of an entry deletes it.
  ~IconRef();
  IconRef(const IconRef &) = delete;
  IconRef &operator=(const IconRef &) = delete;

  // The icon, rendered first when it never was; an empty raster once the
  // cache is gone.
  const TRaster32P &getRaster() const;
  // Null once the cache is gone.
  IconCache::Entry *getEntry() const { return m_entry; }
  TDrawingViewObserver *getListener() const { return m_listener; }

private:
  friend class IconCache;
  IconCache::Entry *m_entry = nullptr;
  TDrawingViewObserver *m_listener = nullptr;
};
