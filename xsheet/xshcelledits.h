#pragma once
// What the cell selection's commands and the cell area's drag tools share
// when they edit cells: the notices after an edit, the columns that take
// level cells, and the undo of an edit as the columns' tails before and
// after.
#include <functional>
#include <string>
#include <vector>

#include "tguicommandtarget.h"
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

// The cells of the root's columns 0 and 1 before an edit at the root (none
// in a sub-sheet). An edit that changes them places them: the columns
// become the user's, which later rebuilds of the layout keep as they are
// (TSceneModel::isPlaced). The mark goes in the edit's own undo step.
class PlacedColumns {
public:
  static PlacedColumns read();
  // Adds the edit's record, and the marks it gave, as one step.
  void add(TUndo *edit) const;
  // Runs an edit that adds its own records, as one step with the marks.
  static void run(const std::function<void()> &edit);

private:
  bool m_atRoot = false;
  std::vector<std::vector<TXshCell>> m_cells;
  void mark() const;
};

// A command of the sheet's cells: runs as one step with the marks of the
// slot columns it placed.
class CellCommandTarget final : public TGuiCommandGenericTarget {
public:
  CellCommandTarget(const std::string &commandId, std::function<void()> run)
      : TGuiCommandGenericTarget(commandId), m_run(std::move(run)) {}
  void enable() override;
  void execute() { PlacedColumns::run(m_run); }

private:
  std::function<void()> m_run;
};
