#pragma once
// What the cell selection's commands and the cell area's drag tools share
// when they edit cells: the notices after an edit, the columns that take
// level cells, and the undo of an edit as the columns' tails before and
// after.
#include <vector>

#include "tundo.h"
#include "txshcell.h"

class TSelectionOwner;
class XshCellSelection;

// After cells were inserted, moved, retimed or replaced: the current image,
// the stage, the headers and the sheet are refreshed, so the viewer shows
// what the current row now holds.
void notifyCellsEdited();

// A column takes level cells when it is missing, or an unlocked empty or
// level column.
bool acceptsCells(int column);

// The cells of columns c0..c1 from row r0 to each column's end (trailing
// empty cells dropped; columns that are not level columns read as empty).
struct ColumnTails {
  int r0 = 0, c0 = 0;
  std::vector<std::vector<TXshCell>> cells;

  static ColumnTails read(int r0, int c0, int c1);
  bool operator==(const ColumnTails &o) const { return r0 == o.r0 && c0 == o.c0 && cells == o.cells; }
  // Writes the tails back, clearing what another tail of the column covered.
  void write(const ColumnTails &other) const;
};

// Undo of a timing edit: the columns' tails and the selection (r0, c0, r1,
// c1) before and after, given back to the selection's owner.
class CellTimingUndo final : public TUndo {
public:
  CellTimingUndo(ColumnTails before, ColumnTails after, XshCellSelection *owner, const int before4[4],
                 const int after4[4]);
  int getSize() const override;
  void undo() const override;
  void redo() const override;

private:
  ColumnTails m_before, m_after;
  TSelectionOwner *m_owner;
  int m_selBefore[4], m_selAfter[4];
};
