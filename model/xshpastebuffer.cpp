/*
 * Sizes the block at construction, copies it whole for clone, and adds up its memory from the
 * vectors and then the sounds they point to.
 */
#include "xshpastebuffer.h"

#include <algorithm>

#include "tmemorysize.h"

// The counts are declared before the vectors, so the vectors are sized from the clamped values:
// (-2, 5) gives 0 columns and no cells.
XshPasteBuffer::XshPasteBuffer(int columnCount, int rowCount)
    : m_columnCount(std::max(0, columnCount)), m_rowCount(std::max(0, rowCount)),
      m_cells(size_t(m_columnCount) * size_t(m_rowCount)), m_soundTracks(size_t(m_columnCount)),
      m_soundsBefore(size_t(m_columnCount)) {}

XshPasteBuffer::~XshPasteBuffer() = default;

TData *XshPasteBuffer::clone() const { return new XshPasteBuffer(*this); }

std::size_t XshPasteBuffer::getMemorySize() const {
  std::size_t bytes = TMemorySize::block(sizeof(*this)) + TMemorySize::of(m_cells) + TMemorySize::of(m_soundTracks) +
                      TMemorySize::of(m_soundsBefore);
  for (const TSoundTrackP &track : m_soundTracks) bytes += TMemorySize::sound(track.getPointer());
  for (const SoundBefore &before : m_soundsBefore) bytes += TMemorySize::sound(before.track.getPointer());
  return bytes;
}
