/*
 * Snapshots the keyframes of the root sheet's column pegbars and puts back those that changed.
 * Each entry pairs the keyframe map, which is compared, with the pegbar's settings, which are
 * written back. To restore, it takes a fresh snapshot and touches just the columns that differ.
 */
#include "columnkeys.h"

#include <algorithm>

#include "tapplication.h"
#include "tpegbarimp.h"
#include "tpegbartree.h"
#include "tscenemodel.h"
#include "txsheet.h"

ColumnKeys ColumnKeys::read() {
  ColumnKeys keys;
  TApplication::instance()->getScene().getParentXsheet()->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
    std::map<int, PegbarKeyframe> frames;
    pegbar->getKeyframes(frames);
    if (pegbar->getId().isColumn() && !frames.empty())
      keys.m_keyed[pegbar->getId().getIndex()] = {
          frames, std::shared_ptr<TPegbarParams>(pegbar->getParams(), deletePegbarParams)};
  });
  return keys;
}

// Looks both ways: columns 1 and 2 here against 2 and 3 there give 1 and 3, plus 2 if its
// keyframes differ. A difference in other settings does not count.
std::vector<int> ColumnKeys::changedColumns(const ColumnKeys &other) const {
  std::vector<int> changed;
  for (const auto &[column, entry] : m_keyed) {
    const auto there = other.m_keyed.find(column);
    if (there == other.m_keyed.end() || there->second.first != entry.first) changed.push_back(column);
  }
  for (const auto &entry : other.m_keyed)
    if (!m_keyed.count(entry.first)) changed.push_back(entry.first);
  std::sort(changed.begin(), changed.end());
  return changed;
}

std::shared_ptr<TPegbarParams> ColumnKeys::params(int column) const {
  const auto at = m_keyed.find(column);
  return at == m_keyed.end() ? nullptr : at->second.second;
}

void ColumnKeys::putParams(int column, const std::shared_ptr<TPegbarParams> &params) {
  TXsheet *root = TApplication::instance()->getScene().getParentXsheet();
  if (params) {
    root->getPegbar(TPegbarId::getColumnId(column))->setParams(params.get());
  } else if (TPegbarImp *pegbar = root->findPegbar(TPegbarId::getColumnId(column))) {
    // Walks a copy, since removing keys changes the pegbar's own.
    std::map<int, PegbarKeyframe> frames;
    pegbar->getKeyframes(frames);
    for (const auto &key : frames) pegbar->removeKeyframe(key.first);
  }
}

void ColumnKeys::restore() const {
  // A column keyed now but absent here gets null settings and so loses its keys.
  for (int column : changedColumns(read())) putParams(column, params(column));
}
