#pragma once
// What objects take in the heap, as undo records count what they keep for
// the undo list's memory limit: levels, drawings, rasters and sounds, each
// with the blocks it holds (a block of n bytes takes its header and the
// allocator's rounding too).
#include <cstddef>
#include <unordered_set>
#include <vector>

class TImage;
class TLevel;
class TRaster;
class TSoundTrack;

namespace TMemorySize {

// The heap a block of `bytes` takes: 8 bytes of header, rounded up to 16, at
// least 32; none for 0.
std::size_t block(std::size_t bytes);
// A vector's storage (its capacity).
template <class T>
std::size_t of(const std::vector<T> &v) {
  return block(v.capacity() * sizeof(T));
}
// A raster and its pixels (all of its rows, wrap included); a raster over
// another's pixels counts them too.
std::size_t raster(const TRaster *raster);
// The samples of a sound and the track.
std::size_t sound(const TSoundTrack *track);
// A level, its frame table and every image it holds.
std::size_t level(const TLevel *level);

}  // namespace TMemorySize

// The levels, drawings and sounds one state kept by an undo record reaches,
// each once. Comparing two states tells what one keeps that the other does
// not: what dropping the record gives back, when the state after it is the
// scene's or the next step's.
class THeldObjects {
public:
  void addImage(const TImage *image);
  // The level and the images it holds now.
  void addLevel(const TLevel *level);
  void addSound(const TSoundTrack *track);

  // The heap bytes of what this reaches and `other` does not: each level
  // with its frame table, each image and each sound.
  std::size_t bytesBeyond(const THeldObjects &other) const;

private:
  std::unordered_set<const TImage *> m_images;
  std::unordered_set<const TLevel *> m_levels;
  std::unordered_set<const TSoundTrack *> m_sounds;
};
