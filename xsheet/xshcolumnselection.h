#pragma once
// Whole columns of the exposure sheet selected in the column headers, and
// the clipboard payload of copied columns. Index -1 stands for the camera:
// it can be selected but is never copied, deleted or pasted into.
#include <memory>
#include <set>
#include <vector>

#include "tdata.h"
#include "tselection.h"
#include "txshcolumn.h"

struct TPegbarParams;

// Copied columns with a snapshot of each column's pegbar. The columns are
// copies made at copy time, so later edits of the sheet do not reach the
// clipboard; clones copy the columns again and share the snapshots.
class XshColumnPasteBuffer final : public TData {
public:
  struct Entry {
    TXshColumnP column;                     // none for an index without column
    std::shared_ptr<TPegbarParams> params;  // none when there was no pegbar
  };
  TData *clone() const override;
  // The copied columns' cells and the sounds of the sound columns.
  std::size_t getMemorySize() const override;

  std::vector<Entry> m_entries;
};

class XshColumnSelection final : public TSelection {
public:
  XshColumnSelection() = default;

  void select(int column) { m_indices.insert(column); }
  void unselect(int column) { m_indices.erase(column); }
  bool isSelected(int column) const { return m_indices.count(column) > 0; }
  bool isEmpty() const { return m_indices.empty(); }
  const std::set<int> &getIndices() const { return m_indices; }

  TSelection *clone() const override;
  void selectNone() override { m_indices.clear(); }
  // Never restored by assignment.
  bool assign(TSelection *) override { return false; }
  // The selected columns (-1 left out), in increasing order.
  TDataP copy() override;
  // Same as deleteContent.
  TDataP cut() override { return deleteContent(); }
  // Removes the selected columns (highest first) and selects the lowest
  // removed index; their copy, or none when nothing was selected.
  TDataP deleteContent() override;
  // Inserts the copied columns in front of the lowest selected one and
  // selects them. Throws TException("circular reference") before changing
  // anything for a child column whose sheet is open. Always none.
  TDataP paste(const TDataP &data) override;
  // Puts copied columns back at the selected indices in increasing order
  // (then after the last one): deleted columns return to their places.
  void restoreContent(const TDataP &data, bool insert) override;
  // "MI_Insert": an empty column in front of each selected one, with undo;
  // the selection moves to the new columns.
  void insertColumns();

private:
  bool isPastable() const { return !m_indices.empty() && !m_indices.count(-1); }
  std::set<int> m_indices;
};
