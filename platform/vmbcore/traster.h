#pragma once
// Rasters: rectangles of pixels, reference counted.
//
// A raster of lx x ly pixels keeps its rows `wrap` pixels apart, bottom row
// (y = 0) first in memory; y grows upwards. Pixel (x, y) lives at
// pixels(y)[x]. A sub-raster made by extract() shares its parent's pixels
// and keeps the parent alive. New rasters start with every byte 0.
#include <cstddef>

#include "tgeometry.h"
#include "tpixel.h"
#include "tsmartpointer.h"

class TRaster;
using TRasterP = TSmartPointerT<TRaster>;

class TRaster : public TSmartObject {
public:
  ~TRaster() override;
  TRaster(const TRaster &) = delete;
  TRaster &operator=(const TRaster &) = delete;

  int getLx() const { return m_lx; }
  int getLy() const { return m_ly; }
  TDimension getSize() const { return {m_lx, m_ly}; }
  // Row length in pixels (at least lx).
  int getWrap() const { return m_wrap; }
  // Bytes per pixel.
  int getPixelSize() const { return m_pixelSize; }
  // (0, 0) - (lx - 1, ly - 1).
  TRect getBounds() const { return TRect(0, 0, m_lx - 1, m_ly - 1); }
  // Bytes of a row of pixels (lx * pixel size).
  int getRowSize() const { return m_lx * m_pixelSize; }

  // The first byte of the bottom row; rows follow wrap * pixel size apart.
  unsigned char *getRawData() const { return m_buffer; }
  unsigned char *getRawData(int x, int y) const {
    return m_buffer + (std::ptrdiff_t(y) * m_wrap + x) * m_pixelSize;
  }

  // A raster of the same pixel type and the given size.
  virtual TRasterP create(int lx, int ly) const = 0;
  // A raster sharing the pixels of `rect` (clipped to the bounds); null when
  // the clipped rectangle is empty.
  TRasterP extract(const TRect &rect) const;
  // A deep copy with wrap == lx.
  TRasterP clone() const;

  // Every byte of every pixel set to 0.
  void clear();
  // Sets every pixel to the `getPixelSize()` bytes at `pixel`.
  void fillRawData(const unsigned char *pixel);
  // Sets every pixel outside `rect` to the bytes at `pixel`.
  void fillRawDataOutside(const TRect &rect, const unsigned char *pixel);
  // Copies `src` with its pixel (0, 0) at `offset`, clipped to this raster.
  // Throws TException when the pixel types differ.
  void copy(const TRasterP &src, const TPoint &offset = TPoint());

  // The largest side and pixel count the library makes; creating a larger
  // raster throws TException.
  static constexpr int maxSide = 1 << 16;
  static constexpr long long maxPixelCount = 1LL << 28;

protected:
  // Allocates a zeroed buffer; throws TException for a negative or
  // oversized request.
  TRaster(int lx, int ly, int pixelSize);
  // Over pixels owned by someone else: `parent` (may be null) is kept alive;
  // without a parent the caller keeps `buffer` alive longer than the raster.
  TRaster(int lx, int ly, int wrap, int pixelSize, unsigned char *buffer, const TRaster *parent);

  // The kind of this raster over a part of its pixels.
  virtual TRaster *makeView(int lx, int ly, unsigned char *buffer) const = 0;

private:
  int m_lx, m_ly, m_wrap, m_pixelSize;
  unsigned char *m_buffer;
  bool m_ownsBuffer;
  const TRaster *m_parent;
};

template <class T>
class TRasterT final : public TRaster {
public:
  using Pixel = T;

  // A zeroed raster.
  TRasterT(int lx, int ly) : TRaster(lx, ly, sizeof(T)) {}
  // Over pixels the caller keeps alive (not copied, not freed).
  TRasterT(int lx, int ly, int wrap, T *buffer)
      : TRaster(lx, ly, wrap, sizeof(T), reinterpret_cast<unsigned char *>(buffer), nullptr) {}

  T *pixels(int y = 0) const { return reinterpret_cast<T *>(getRawData(0, y)); }
  void fill(const T &value) { fillRawData(reinterpret_cast<const unsigned char *>(&value)); }
  void fillOutside(const TRect &rect, const T &value) {
    fillRawDataOutside(rect, reinterpret_cast<const unsigned char *>(&value));
  }

  TRasterP create(int lx, int ly) const override { return TRasterP(new TRasterT(lx, ly)); }

private:
  TRasterT(int lx, int ly, int wrap, unsigned char *buffer, const TRaster *parent)
      : TRaster(lx, ly, wrap, sizeof(T), buffer, parent) {}
  TRaster *makeView(int lx, int ly, unsigned char *buffer) const override {
    return new TRasterT(lx, ly, getWrap(), buffer, this);
  }
};

// A handle on a raster of one pixel type.
template <class T>
class TRasterPT : public TSmartPointerT<TRasterT<T>> {
  using Base = TSmartPointerT<TRasterT<T>>;

public:
  TRasterPT() = default;
  TRasterPT(std::nullptr_t) {}
  TRasterPT(TRasterT<T> *raster) : Base(raster) {}
  // A new zeroed raster.
  TRasterPT(int lx, int ly) : Base(new TRasterT<T>(lx, ly)) {}
  explicit TRasterPT(const TDimension &size) : TRasterPT(size.lx, size.ly) {}
  // Over pixels the caller keeps alive.
  TRasterPT(int lx, int ly, int wrap, T *buffer) : Base(new TRasterT<T>(lx, ly, wrap, buffer)) {}
  // Empty when the raster is of another pixel type.
  TRasterPT(const TRasterP &raster) : Base(dynamic_cast<TRasterT<T> *>(raster.getPointer())) {}

  // Replaces the handle by a new zeroed raster.
  void create(int lx, int ly) { *this = TRasterPT(lx, ly); }
};

using TRaster32P = TRasterPT<TPixelRGBM32>;
using TRasterGR8P = TRasterPT<TPixelGR8>;
using TRasterCM16P = TRasterPT<TPixelCM16>;
