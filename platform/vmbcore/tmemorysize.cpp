/*
 * Estimates the heap memory of rasters, sounds and levels, and compares two sets of held objects.
 * THeldObjects splits a level into its own table and its images, so bytesBeyond() can leave out
 * images the other set also holds.
 */
#include "tmemorysize.h"

#include <algorithm>

#include "tlevel.h"
#include "traster.h"
#include "tsoundtrack.h"

namespace {

// A node of the frame table: the id and the image handle beside the tree's
// links and colour.
std::size_t tableBytes(const TLevel *level) {
  return std::size_t(level->getFrameCount()) * TMemorySize::block(sizeof(TLevel::Table::value_type) + 32);
}

std::size_t levelOwnBytes(const TLevel *level) { return TMemorySize::block(sizeof(TLevel)) + tableBytes(level); }

}  // namespace

std::size_t TMemorySize::block(std::size_t bytes) {
  // Adds 8 bytes of overhead and rounds up to a multiple of 16, with a floor of 32: 24 bytes give
  // 32, 25 give 48.
  return bytes == 0 ? 0 : std::max<std::size_t>(32, (bytes + 8 + 15) & ~std::size_t(15));
}

std::size_t TMemorySize::raster(const TRaster *raster) {
  if (!raster) return 0;
  // Rows are counted by wrap, not visible width, and a negative height counts as zero.
  const std::size_t pixels = std::size_t(raster->getWrap()) * std::size_t(std::max(raster->getLy(), 0));
  return block(sizeof(TRaster) + 16) + block(pixels * std::size_t(raster->getPixelSize()));
}

std::size_t TMemorySize::sound(const TSoundTrack *track) {
  if (!track) return 0;
  const std::size_t samples = std::size_t(track->getSampleCount()) * std::size_t(track->getChannelCount());
  return block(sizeof(TSoundTrack)) + block(samples * sizeof(int32_t));
}

std::size_t TMemorySize::level(const TLevel *level) {
  if (!level) return 0;
  std::size_t bytes = levelOwnBytes(level);
  for (const auto &frame : *level)
    if (frame.second) bytes += frame.second->getMemorySize();
  return bytes;
}

void THeldObjects::addImage(const TImage *image) {
  if (image) m_images.insert(image);
}

void THeldObjects::addLevel(const TLevel *level) {
  // A level already added stops here, so its frames are walked once.
  if (!level || !m_levels.insert(level).second) return;
  for (const auto &frame : *level) addImage(frame.second.getPointer());
}

void THeldObjects::addSound(const TSoundTrack *track) {
  if (track) m_sounds.insert(track);
}

std::size_t THeldObjects::bytesBeyond(const THeldObjects &other) const {
  std::size_t bytes = 0;
  // Objects are measured now, not when added, so they must still be alive.
  for (const TLevel *level : m_levels)
    if (!other.m_levels.count(level)) bytes += levelOwnBytes(level);
  for (const TImage *image : m_images)
    if (!other.m_images.count(image)) bytes += image->getMemorySize();
  for (const TSoundTrack *track : m_sounds)
    if (!other.m_sounds.count(track)) bytes += TMemorySize::sound(track);
  return bytes;
}
