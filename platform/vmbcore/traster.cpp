/*
 * Allocates pixel buffers, makes views into them, and fills and copies pixels as raw bytes without
 * knowing their type. A raster either owns its buffer or points into another's, holding a
 * reference on the parent if it has one. Since a view's rows lie a full parent row apart, the
 * pixel operations go row by row through getRawData(x, y).
 */
#include "traster.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include "texception.h"

TRaster::TRaster(int lx, int ly, int pixelSize)
    : m_lx(lx), m_ly(ly), m_wrap(lx), m_pixelSize(pixelSize), m_buffer(nullptr),
      m_ownsBuffer(true), m_parent(nullptr) {
  // The product is taken in long long because two sides of 65536 would overflow int. 65536 x 4096
  // is exactly the limit and passes; 65536 x 4097 throws.
  if (lx < 0 || ly < 0 || lx > maxSide || ly > maxSide ||
      (long long)lx * ly > maxPixelCount)
    throw TException("Raster size out of range: " + std::to_string(lx) + " x " +
                     std::to_string(ly));
  size_t bytes = size_t(lx) * size_t(ly) * size_t(pixelSize);
  // calloc(0) may return null, which would look like exhausted memory, so an empty raster still
  // gets one byte.
  m_buffer = static_cast<unsigned char *>(std::calloc(bytes ? bytes : 1, 1));
  if (!m_buffer) throw TException("Out of memory");
}

TRaster::TRaster(int lx, int ly, int wrap, int pixelSize, unsigned char *buffer,
                 const TRaster *parent)
    : m_lx(lx), m_ly(ly), m_wrap(wrap), m_pixelSize(pixelSize), m_buffer(buffer),
      m_ownsBuffer(false), m_parent(parent) {
  if (lx < 0 || ly < 0 || wrap < lx || (!buffer && lx * ly > 0))
    throw TException("Bad raster layout");
  // Taken after the check: a constructor that throws runs no destructor, so an earlier reference
  // would never be released.
  if (m_parent) m_parent->addRef();
}

TRaster::~TRaster() {
  if (m_ownsBuffer) std::free(m_buffer);
  if (m_parent) m_parent->release();
}

TRasterP TRaster::extract(const TRect &rect) const {
  TRect r = rect * getBounds();
  if (r.isEmpty()) return TRasterP();
  return TRasterP(makeView(r.getLx(), r.getLy(), getRawData(r.x0, r.y0)));
}

TRasterP TRaster::clone() const {
  TRasterP copy = create(m_lx, m_ly);
  for (int y = 0; y < m_ly; ++y)
    std::memcpy(copy->getRawData(0, y), getRawData(0, y), size_t(getRowSize()));
  return copy;
}

void TRaster::clear() {
  // One memset over the whole block would also wipe the parent's pixels between the rows of a
  // view.
  for (int y = 0; y < m_ly; ++y) std::memset(getRawData(0, y), 0, size_t(getRowSize()));
}

void TRaster::fillRawData(const unsigned char *pixel) {
  if (m_lx <= 0 || m_ly <= 0) return;
  unsigned char *row0 = getRawData(0, 0);
  for (int x = 0; x < m_lx; ++x) std::memcpy(row0 + x * m_pixelSize, pixel, size_t(m_pixelSize));
  for (int y = 1; y < m_ly; ++y) std::memcpy(getRawData(0, y), row0, size_t(getRowSize()));
}

void TRaster::fillRawDataOutside(const TRect &rect, const unsigned char *pixel) {
  TRect inside = rect * getBounds();
  if (inside.isEmpty()) {
    fillRawData(pixel);
    return;
  }
  // Both ends are included. In a row 10 wide with 3 .. 6 inside, the spans filled are 0 .. 2 and 7
  // .. 9.
  auto fillSpan = [&](int y, int x0, int x1) {
    unsigned char *p = getRawData(x0, y);
    for (int x = x0; x <= x1; ++x, p += m_pixelSize) std::memcpy(p, pixel, size_t(m_pixelSize));
  };
  for (int y = 0; y < m_ly; ++y) {
    if (y < inside.y0 || y > inside.y1) {
      fillSpan(y, 0, m_lx - 1);
    } else {
      if (inside.x0 > 0) fillSpan(y, 0, inside.x0 - 1);
      if (inside.x1 < m_lx - 1) fillSpan(y, inside.x1 + 1, m_lx - 1);
    }
  }
}

void TRaster::copy(const TRasterP &src, const TPoint &offset) {
  if (!src) return;
  const TRaster &source = *src;
  // Different pixel types can have the same byte size, so the size alone does not settle it.
  if (source.getPixelSize() != m_pixelSize || typeid(source) != typeid(*this))
    throw TException("Raster copy between different pixel types");
  // Clipping happens in this raster's coordinates; subtracting the offset gives the source pixel.
  // With offset.x = -3, target column 0 reads source column 3.
  TRect target = (src->getBounds() + offset) * getBounds();
  if (target.isEmpty()) return;
  size_t bytes = size_t(target.getLx()) * size_t(m_pixelSize);
  // A sub-raster may overlap its parent: memmove each row, and walk the rows
  // from the top when the target lies above the source in memory.
  auto copyRow = [&](int y) {
    std::memmove(getRawData(target.x0, y), src->getRawData(target.x0 - offset.x, y - offset.y),
                 bytes);
  };
  if (getRawData(target.x0, target.y0) > src->getRawData(target.x0 - offset.x, target.y0 - offset.y))
    for (int y = target.y1; y >= target.y0; --y) copyRow(y);
  else
    for (int y = target.y0; y <= target.y1; ++y) copyRow(y);
}
