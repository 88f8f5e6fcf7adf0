/*
 * Turns the pointer positions of a drag into steps from cell to cell for the virtual hooks, which
 * do nothing here.
 */
#include "xshdragtool.h"

#include <algorithm>

TXshCellViewer22::DragTool::DragTool(TXshCellViewer22 *area, int row, int column)
    : m_area(area), m_row(row), m_column(column), m_lastRow(row), m_lastColumn(column) {}

TXshCellViewer22::DragTool::~DragTool() = default;

void TXshCellViewer22::DragTool::dragTo(int, int) {}

void TXshCellViewer22::DragTool::releaseAt(int, int) {}

void TXshCellViewer22::DragTool::drag(const TPoint &p) {
  int row = std::max(0, m_area->rowAt(p.y)), column = std::max(0, TXshCellViewer::columnAt(p.x));
  if (row == m_lastRow && column == m_lastColumn) return;
  dragTo(row, column);
  // Set after dragTo, so during that call the remembered cell is still the previous one.
  m_lastRow = row, m_lastColumn = column;
}

void TXshCellViewer22::DragTool::release(const TPoint &p) {
  drag(p);
  releaseAt(m_area->rowAt(p.y), TXshCellViewer::columnAt(p.x));
}
