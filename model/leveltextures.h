#pragma once
// Raster pictures as a scene holds them: resampled to a power-of-two
// texture, with a resolution that keeps the area of a 100-dpi source.
#include "traster.h"

class LevelTextures {
public:
  // The texture size of pictures of lx x ly pixels (the first frame's).
  LevelTextures(int lx, int ly);

  // Each side: the largest power of two not above it, 16 to 1024.
  static int textureSide(int side);
  // 32-bit pixels of a raster (grey becomes opaque grey); none for others.
  static TRaster32P toRaster32(const TRasterP &raster);

  // The source resampled to the texture; premultiplied when the first
  // frame's texture was not.
  TRaster32P make(const TRaster32P &source);
  int getLx() const { return m_texW; }
  int getLy() const { return m_texH; }
  double getDpiX() const { return 100.0 * m_texW / m_lx; }
  double getDpiY() const { return 100.0 * m_texH / m_ly; }

private:
  int m_lx, m_ly, m_texW, m_texH;
  bool m_first = true, m_premultiply = false;
};
