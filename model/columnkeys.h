#pragma once
// The keys of the root sheet's column pegbars, by column. A layout update
// that moves a keyed column away (or makes another the main column) takes
// its pegbar's keys with it: the undo records of the edits that cause it
// take these before and after and give back the keys of the columns whose
// keys changed, nothing else.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "tpegbar.h"

class ColumnKeys {
public:
  // The root's column pegbars that have keys now.
  static ColumnKeys read();
  // The columns whose keys here differ from those in `other`.
  std::vector<int> changedColumns(const ColumnKeys &other) const;
  // A snapshot of the column's pegbar while it has keys here; none without.
  std::shared_ptr<TPegbarParams> params(int column) const;
  // The root's pegbar of the column given the snapshot's settings, or
  // without keys when there is none.
  static void putParams(int column, const std::shared_ptr<TPegbarParams> &params);
  // The columns whose keys now differ from these get them back.
  void restore() const;

private:
  std::map<int, std::pair<std::map<int, PegbarKeyframe>, std::shared_ptr<TPegbarParams>>> m_keyed;
};
