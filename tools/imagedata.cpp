/*
 * Copies a stroke payload and adds up its memory; a payload without an image clones to an empty
 * one and counts zero for it.
 */
#include "imagedata.h"

#include "tmemorysize.h"

TData *ImageData::clone() const {
  auto *data = new ImageData();
  if (m_image) data->m_image = TVectorImageP(m_image->clone());
  return data;
}

std::size_t ImageData::getMemorySize() const {
  return TMemorySize::block(sizeof(*this)) + (m_image ? m_image->getMemorySize() : 0) + TMemorySize::of(m_indices) +
         TMemorySize::of(m_pastedIds) + TMemorySize::of(m_regionStyles) + TMemorySize::of(m_createdFrames);
}
