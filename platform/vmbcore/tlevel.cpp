/*
 * Implements the frame table of a level: frame() searches without inserting, so asking for an
 * absent id leaves getFrameIds() and the frame count unchanged.
 */
#include "tlevel.h"

TLevel::TLevel() = default;
TLevel::~TLevel() = default;

std::vector<TFrameId> TLevel::getFrameIds() const {
  std::vector<TFrameId> ids;
  ids.reserve(m_table.size());
  for (const auto &entry : m_table) ids.push_back(entry.first);
  return ids;
}

TImageP TLevel::frame(const TFrameId &fid) const {
  auto it = m_table.find(fid);
  return it == m_table.end() ? TImageP() : it->second;
}

void TLevel::setFrame(const TFrameId &fid, const TImageP &image) { m_table[fid] = image; }
