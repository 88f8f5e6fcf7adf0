/*
 * Moves the selected block for real at each step of the drag, so at release the undo record needs
 * only the start and end places. The press sorts the columns into moved and skipped ones and picks
 * one of two ways of moving; Block::move carries out both, for the drag as well as for undo and
 * redo. The offsets from the press cell to the block's corner turn pointer cells into block
 * positions.
 */
#include "xshlevelmovertool.h"

#include <algorithm>

#include "tapplication.h"
#include "tundo.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "xshcelledits.h"

void LevelMoverTool::Block::move(int a, int b, int c, int d) const {
  TXsheet *sheet = getCurrentXsheet();
  if (columnShift) {
    for (int i = 0; i < columnCount; ++i)
      if (!skip[size_t(i)])
        if (TXshColumn *column = sheet->getColumn(b + i)) column->shift(c - a);
  } else {
    // All source cells are taken out before any are put back, because source and target columns
    // may overlap; inserting column by column could disturb cells still to be read.
    std::vector<std::vector<TXshCell>> cells;
    cells.resize(size_t(columnCount));
    for (int i = 0; i < columnCount; ++i) {
      if (skip[size_t(i)]) continue;
      cells[size_t(i)].resize(size_t(rowCount));
      sheet->getCells(a, b + i, rowCount, cells[size_t(i)].data());
      sheet->removeCells(a, b + i, rowCount);
    }
    for (int i = 0; i < columnCount; ++i) {
      if (skip[size_t(i)]) continue;
      sheet->insertCells(c, d + i, rowCount);
      sheet->setCells(c, d + i, rowCount, cells[size_t(i)].data());
    }
  }
  sheet->updateFrameCount();
  notifyCellsEdited();
}

namespace {

class CellMovementUndo final : public TUndo {
public:
  CellMovementUndo(LevelMoverTool::Block block, int a, int b, int c, int d, TSelectionOwner *owner)
      : m_block(std::move(block)), m_a(a), m_b(b), m_c(c), m_d(d), m_owner(owner) {}
  int getSize() const override { return int(sizeof(*this) + m_block.skip.size() / 8); }
  void undo() const override { go(m_c, m_d, m_a, m_b); }
  void redo() const override { go(m_a, m_b, m_c, m_d); }

private:
  void go(int a, int b, int c, int d) const {
    m_block.move(a, b, c, d);
    if (!m_owner) return;
    XshCellSelection saved;
    saved.selectCells(c, d, c + m_block.rowCount - 1, d + m_block.columnCount - 1);
    m_owner->restoreSelection(&saved);
  }
  LevelMoverTool::Block m_block;
  int m_a, m_b, m_c, m_d;
  TSelectionOwner *m_owner;
};

}  // namespace

LevelMoverTool::LevelMoverTool(TXshCellViewer22 *area, int row, int column)
    : DragTool(area, row, column), m_lastRow(row), m_lastColumn(column) {
  int r0, c0, r1, c1;
  area->getSelectedCells(r0, c0, r1, c1);
  if (r1 < r0 || c1 < c0) return;
  m_block.rowCount = r1 - r0 + 1, m_block.columnCount = c1 - c0 + 1;
  TXsheet *sheet = getCurrentXsheet();
  for (int c = c0; c <= c1; ++c) {
    TXshColumn *col = sheet->getColumn(c);
    bool skip = !col || col->isLocked() || col->isEmpty();
    // One movable column without level cells switches the whole block to column shifting.
    if (!skip && !col->getLevelColumn()) m_block.columnShift = true;
    m_movable = m_movable || !skip;
    m_block.skip.push_back(skip);
  }
  m_r0 = r0, m_c0 = c0, m_rowOffset = r0 - row, m_columnOffset = c0 - column;
}

void LevelMoverTool::dragTo(int row, int column) {
  if (!m_movable) return;
  // Pressed on row 7 of a block that starts at 5, the offset is -2, so the row is held at 2 or
  // more and the block's top at 0 or more.
  row = std::max(row, -m_rowOffset), column = std::max(column, -m_columnOffset);
  if (m_block.columnShift) column = m_lastColumn;
  if (row == m_lastRow && column == m_lastColumn) return;
  int from = m_lastColumn + m_columnOffset, to = column + m_columnOffset;
  // Skipped columns need no room. Going from column 2 towards 5, the left edges 5, 4 and 3 are
  // tried in turn; if none fits, the block stays at column 2 but can still change rows.
  auto fits = [this](int left) {
    for (int i = 0; i < m_block.columnCount; ++i)
      if (!m_block.skip[size_t(i)] && !acceptsCells(left + i)) return false;
    return true;
  };
  while (to != from && !fits(to)) to += to > from ? -1 : 1;
  int newR = row + m_rowOffset;
  if (to == from && newR == m_lastRow + m_rowOffset) return;
  m_block.move(m_lastRow + m_rowOffset, from, newR, to);
  // Keeps the column reached, not the one asked for, so the next step starts from where the block
  // really is.
  m_lastRow = row, m_lastColumn = to - m_columnOffset;
  getArea()->selectCells(newR, to, newR + m_block.rowCount - 1, to + m_block.columnCount - 1);
}

void LevelMoverTool::releaseAt(int, int) {
  if (!m_movable) return;
  int r = m_lastRow + m_rowOffset, c = m_lastColumn + m_columnOffset;
  if (r == m_r0 && c == m_c0) return;
  m_placed.add(new CellMovementUndo(m_block, m_r0, m_c0, r, c, getArea()));
}
