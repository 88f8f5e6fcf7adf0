/*
 * Turns a press and the drag after it into a cell selection, holding one corner fixed while the
 * other follows the pointer.
 */
#include "xshselectiontool.h"

#include <cstdlib>

#include "tapplication.h"

SelectionTool::SelectionTool(TXshCellViewer22 *area, int row, int column, bool shift)
    : DragTool(area, row, column), m_anchorRow(row), m_anchorColumn(column) {
  int r0, c0, r1, c1;
  area->getSelectedCells(r0, c0, r1, c1);
  // With rows 2 to 6 selected, a press at 5 keeps row 2.
  if (shift && r0 <= r1 && c0 <= c1) {
    // Extends from the corner away from the click.
    m_anchorRow = std::abs(row - r0) <= std::abs(row - r1) ? r1 : r0;
    // On a tie the left edge moves.
    m_anchorColumn = std::abs(column - c0) <= std::abs(column - c1) ? c1 : c0;
  }
  area->selectCells(m_anchorRow, m_anchorColumn, row, column);
  TApplication::instance()->setCurrentRow(row);
}

void SelectionTool::dragTo(int row, int column) {
  getArea()->selectCells(m_anchorRow, m_anchorColumn, row, column);
}
