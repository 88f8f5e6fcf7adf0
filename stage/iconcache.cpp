/*
 * Keeps a table of rendered icons keyed by image address and size, with the handles registered on
 * each entry. An IconRef finds or adds its entry when constructed, and the last one to go erases
 * and deletes it; getRaster() draws on demand through Entry::render(). The invalidation calls
 * collect keys or handles first, then render or mark the entries and tell the listeners, checking
 * before each call that the handle is still registered. At exit the holder deletes the cache,
 * which detaches the surviving handles, and instance() returns null from then on.
 */
#include "iconcache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "columnicon.h"
#include "imageutils.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

// Kept outside the holder as a plain bool, so that it can still be read after the holder's
// destructor has run, by handles that outlive it.
bool cacheDestroyed = false;

// Frees the table at exit.
struct CacheHolder {
  IconCache *cache = nullptr;
  ~CacheHolder() {
    delete cache;
    cache = nullptr;
    cacheDestroyed = true;
  }
};

CacheHolder &holder() {
  static CacheHolder h;
  return h;
}

// Column header icons through the cache.
class CachedColumnIcon final : public ColumnIconHandle {
public:
  CachedColumnIcon(const TImageP &image, const TDimension &size) : m_ref(image, size) {}
  TImageP getImage() const override {
    return m_ref.getEntry() ? m_ref.getEntry()->getImage() : TImageP();
  }
  TRaster32P getRaster() override { return m_ref.getRaster(); }

private:
  IconRef m_ref;
};

std::unique_ptr<ColumnIconHandle> makeCachedColumnIcon(const TImageP &image, const TDimension &size) {
  return std::make_unique<CachedColumnIcon>(image, size);
}

// The comma expression installs the factory during static initialisation and leaves a value for
// the constant to hold.
const bool columnIconsInstalled = (setColumnIconFactory(makeCachedColumnIcon), true);

}  // namespace

// --- IconCache::Entry ----------------------------------------------------------

IconCache::Entry::Entry(const TImageP &image, const TDimension &size)
    : m_image(image), m_size(size) {
  if (size.lx <= 0 || size.ly <= 0) return;  // no icon to draw into
  m_icon = TRaster32P(size.lx, size.ly);
  m_icon->fill(TPixelRGBM32::White);
}

void IconCache::Entry::render() {
  // Set even when there is no raster to draw into, so that getRaster() does not come back here on
  // each call.
  m_rendered = true;
  if (!m_icon) return;
  const int lx = m_size.lx, ly = m_size.ly;
  if (!m_image) {
    m_icon->fill(TPixelRGBM32(255, 100, 100, TPixelRGBM32::maxChannelValue));
    return;
  }
  if (TRasterImageP ri = m_image) {
    ri->makeIcon(m_icon);
    overCheckerboard(m_icon);
    return;
  }
  if (TVectorImageP vi = m_image) {
    const TRectD box = vi->getBBox();
    const double w = std::max(0.0, box.x1 - box.x0), h = std::max(0.0, box.y1 - box.y0);
    if (std::abs(w * h) <= 1e-8) {
      // Nothing to show; the icon of a drawing that was emptied must not
      // keep the old picture.
      m_icon->fill(TPixelRGBM32::White);
      return;
    }
    TOfflineGL *gl = TOfflineGL::getStock(m_size);
    TVectorPalette *palette = vi->getPalette();
    gl->clear(palette ? palette->getBackgroundColor() : TPixelRGBM32::White);
    // For an 80 x 60 icon and a 200 x 100 box, min(0.4, 0.6) gives s = 0.36 and a picture of 72 x
    // 36.
    const double s = 0.9 * std::min(lx / w, ly / h);
    const TPointD centre((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    // Applied from right to left: the box centre goes to the origin, is scaled there, then moves
    // to the middle of the icon.
    const TAffine aff = TTranslation(lx / 2.0, ly / 2.0) * TScale(s) * TTranslation(-centre.x, -centre.y);
    TVectorRenderData rd(nullptr, palette, aff, TRect(0, 0, -1, -1), false, false, false, true);
    gl->draw(m_image, rd, false);
    m_icon->copy(TRasterP(gl->getRaster()), TPoint(0, 0));
    return;
  }
  m_icon->fill(TPixelRGBM32(255, 255, 100, TPixelRGBM32::maxChannelValue));
}

// --- IconCache -----------------------------------------------------------------

IconCache *IconCache::instance() {
  if (cacheDestroyed) return nullptr;
  CacheHolder &h = holder();
  if (!h.cache) h.cache = new IconCache();
  return h.cache;
}

IconCache::~IconCache() {
  for (auto &item : m_table) {
    // Handles may outlive the cache; with a null entry their destructors return at once instead of
    // touching freed memory.
    for (auto &handle : item.second->m_handles) handle.first->m_entry = nullptr;
    delete item.second;
  }
  m_table.clear();
}

int IconCache::getEntryCount() {
  IconCache *cache = instance();
  return cache ? int(cache->m_table.size()) : 0;
}

void IconCache::rerender(const Key &key) {
  auto it = m_table.find(key);
  if (it == m_table.end()) return;
  it->second->render();
  // A listener may drop handles (or whole entries) while it is told: look
  // them up again before each call.
  std::vector<IconRef *> handles;
  for (auto &handle : it->second->m_handles) handles.push_back(handle.first);
  for (IconRef *ref : handles) {
    auto current = m_table.find(key);
    if (current == m_table.end()) return;
    // The handle may be destroyed by now, so ref is only compared as an address until the entry
    // shows that it is still registered.
    if (!current->second->m_handles.count(ref)) continue;
    if (ref->m_listener) ref->m_listener->onIconUpdated();
  }
}

void IconCache::invalidate(const TImageP &image) {
  IconCache *cache = instance();
  if (!cache || !image) return;
  std::vector<Key> keys;
  const TImage *address = image.getPointer();
  // Keys sort by address first, so all sizes of an image are adjacent and INT_MIN starts before
  // the smallest. The keys are copied because listeners may change the table during rerender().
  for (auto it = cache->m_table.lower_bound(Key{address, INT_MIN, INT_MIN});
       it != cache->m_table.end() && it->first.m_image == address; ++it)
    keys.push_back(it->first);
  for (const Key &key : keys) cache->rerender(key);
}

void IconCache::markStale(const TImageP &image) {
  IconCache *cache = instance();
  if (!cache || !image) return;
  const TImage *address = image.getPointer();
  std::vector<IconRef *> handles;
  for (auto it = cache->m_table.lower_bound(Key{address, INT_MIN, INT_MIN});
       it != cache->m_table.end() && it->first.m_image == address; ++it) {
    // All sizes are marked before the first listener is told, so a listener that calls getRaster()
    // at once gets a new drawing.
    it->second->m_rendered = false;
    for (auto &handle : it->second->m_handles) handles.push_back(handle.first);
  }
  // A listener may drop handles while it is told: only those still held.
  for (IconRef *ref : handles) {
    bool held = false;
    for (auto e = cache->m_table.lower_bound(Key{address, INT_MIN, INT_MIN});
         e != cache->m_table.end() && e->first.m_image == address && !held; ++e)
      held = e->second->m_handles.count(ref) > 0;
    if (held && ref->m_listener) ref->m_listener->onIconUpdated();
  }
}

void IconCache::invalidateAll() {
  IconCache *cache = instance();
  if (!cache) return;
  std::vector<Key> keys;
  for (auto &item : cache->m_table) keys.push_back(item.first);
  // Entries without an image are drawn again here too, whereas invalidate() returns early for a
  // null image.
  for (const Key &key : keys) cache->rerender(key);
}

// --- IconRef -------------------------------------------------------------------

IconRef::IconRef(const TImageP &image, const TDimension &size, TDrawingViewObserver *listener)
    : m_listener(listener) {
  (void)columnIconsInstalled;
  IconCache *cache = IconCache::instance();
  if (!cache) return;
  // The raw address can serve as a key because the entry holds the image: it cannot be reused for
  // another one while the entry lives.
  const IconCache::Key key{image.getPointer(), size.lx, size.ly};
  auto it = cache->m_table.find(key);
  if (it == cache->m_table.end())
    it = cache->m_table.emplace(key, new IconCache::Entry(image, size)).first;
  m_entry = it->second;
  ++m_entry->m_handles[this];
}

IconRef::~IconRef() {
  if (!m_entry) return;
  auto handle = m_entry->m_handles.find(this);
  if (handle != m_entry->m_handles.end() && --handle->second <= 0) m_entry->m_handles.erase(handle);
  if (!m_entry->m_handles.empty()) return;
  IconCache *cache = IconCache::instance();
  if (cache) {
    // The key is rebuilt from the entry, so this must come before the delete; it also leaves no
    // dangling pointer in the table.
    cache->m_table.erase(IconCache::Key{m_entry->m_image.getPointer(), m_entry->m_size.lx,
                                        m_entry->m_size.ly});
  }
  delete m_entry;
}

const TRaster32P &IconRef::getRaster() const {
  static const TRaster32P empty;
  if (!m_entry) return empty;
  if (!m_entry->m_rendered) m_entry->render();
  return m_entry->m_icon;
}
