/*
 * Scales raster pictures to one power-of-two texture size, fixed by the constructor. The first
 * make call also settles whether later textures are premultiplied, so the first frame must come
 * first.
 */
#include "leveltextures.h"

#include <algorithm>

#include "imageutils.h"
#include "trop.h"

LevelTextures::LevelTextures(int lx, int ly)
    : m_lx(std::max(lx, 1)), m_ly(std::max(ly, 1)), m_texW(textureSide(lx)), m_texH(textureSide(ly)) {}

int LevelTextures::textureSide(int side) {
  // Doubling stops at 1024: a side of 700 gives 512, one of 10 stays 16.
  int t = 16;
  while (2 * t <= side && t <= 512) t *= 2;
  return t;
}

TRaster32P LevelTextures::toRaster32(const TRasterP &raster) {
  if (!raster) return TRaster32P();
  TRaster32P ras32(raster);
  if (ras32) return ras32;
  TRasterGR8P gray(raster);
  if (!gray) return TRaster32P();
  TRaster32P result(gray->getLx(), gray->getLy());
  result->fill(TPixelRGBM32::Transparent);
  TRop::over(result, gray);
  return result;
}

TRaster32P LevelTextures::make(const TRaster32P &source) {
  TRaster32P texture(m_texW, m_texH);
  // The scale comes from the constructor's size, not from the source's own.
  TRop::resample(texture, source, TScale(double(m_texW) / m_lx, double(m_texH) / m_ly), 1);
  if (std::exchange(m_first, false)) m_premultiply = isNotPremultiplied(texture);
  if (m_premultiply) premultiply(texture);
  return texture;
}
