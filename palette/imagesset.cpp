/*
 * Adds up the bytes a payload holds, passing over empty images and frames states that were not
 * set.
 */
#include "imagesset.h"

#include "framesstate.h"
#include "tmemorysize.h"

std::size_t ImagesSet::getMemorySize() const {
  std::size_t bytes = TMemorySize::block(sizeof(*this)) + TMemorySize::of(m_frames) + TMemorySize::of(m_blankFrames) +
                      TMemorySize::of(m_selected);
  for (const auto &frame : m_frames)
    if (frame.second) bytes += frame.second->getMemorySize();
  if (m_former) bytes += std::size_t(m_former->heldBytes());
  if (m_latter) bytes += std::size_t(m_latter->heldBytes());
  // With only one state set there is no difference to count.
  if (m_former && m_latter) bytes += m_former->reached().bytesBeyond(m_latter->reached());
  return bytes;
}
