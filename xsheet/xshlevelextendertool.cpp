/*
 * Grows or trims the selected block from cells copied at the press, so a block trimmed short and
 * pulled out again gets its full pattern back. Each move edits only the rows between the old end
 * and the new one, and release compares the columns with their state at the press to decide on an
 * undo record.
 */
#include "xshlevelextendertool.h"

#include <algorithm>

#include "tapplication.h"
#include "txsheet.h"

LevelExtenderTool::LevelExtenderTool(TXshCellViewer22 *area, int row, int column) : DragTool(area, row, column) {
  area->getSelectedCells(m_r0, m_c0, m_r1, m_c1);
  // Leaves m_cells empty, which is what makes dragTo and releaseAt do nothing.
  if (m_r1 < m_r0 || m_c1 < m_c0) return;
  m_lastRow = m_r1;
  m_before = ColumnTails::read(m_r0, m_c0, m_c1);
  m_placed = PlacedColumns::read();
  TXsheet *sheet = getCurrentXsheet();
  for (int c = m_c0; c <= m_c1; ++c) {
    std::vector<TXshCell> cells;
    for (int r = m_r0; r <= m_r1; ++r) cells.push_back(sheet->getCell(r, c));
    m_cells.push_back(std::move(cells));
  }
}

void LevelExtenderTool::dragTo(int row, int) {
  if (m_cells.empty()) return;
  int lastRow = std::max(row - 1, m_r0);
  if (lastRow == m_lastRow) return;
  TXsheet *sheet = getCurrentXsheet();
  int rows = m_r1 - m_r0 + 1;
  for (int c = m_c0; c <= m_c1; ++c) {
    if (lastRow > m_lastRow) {
      sheet->insertCells(m_lastRow + 1, c, lastRow - m_lastRow);
      // The copied rows repeat modulo the block's height: for a block on rows 4 to 6, row 7 takes
      // the cell of row 4 and row 9 that of row 6.
      for (int j = m_lastRow + 1; j <= lastRow; ++j)
        sheet->setCell(j, c, m_cells[size_t(c - m_c0)][size_t((j - m_r0) % rows)]);
    } else {
      sheet->removeCells(lastRow + 1, c, m_lastRow - lastRow);
    }
  }
  m_lastRow = lastRow;
  getArea()->selectCells(m_r0, m_c0, lastRow, m_c1);
  notifyCellsEdited();
}

void LevelExtenderTool::releaseAt(int, int) {
  if (m_cells.empty()) return;
  ColumnTails after = ColumnTails::read(m_r0, m_c0, m_c1);
  if (after == m_before) return;
  const int selBefore[4] = {m_r0, m_c0, m_r1, m_c1}, selAfter[4] = {m_r0, m_c0, m_lastRow, m_c1};
  m_placed.add(new CellTimingUndo(std::move(m_before), std::move(after), &getArea()->getCellSelection(), selBefore,
                                  selAfter));
}
