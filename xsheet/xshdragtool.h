#pragma once
// The drag of the left button in the cell area: a press makes one tool,
// which follows the pointer cell by cell and ends at the release. The area
// owns the tool from the press to the release.
#include "tgeometry.h"
#include "xshcellarea.h"

class TXshCellViewer22::DragTool {
public:
  // The press cell is the first last cell.
  DragTool(TXshCellViewer22 *area, int row, int column);
  virtual ~DragTool();
  DragTool(const DragTool &) = delete;
  DragTool &operator=(const DragTool &) = delete;

  // The pointer entered another cell.
  virtual void dragTo(int row, int column);
  // The button was released over the cell (row and column may be negative).
  virtual void releaseAt(int row, int column);

  // A content point: its cell, row and column clamped at 0, goes to dragTo
  // when it differs from the last one.
  virtual void drag(const TPoint &p);
  // The release point is a last drag step; then releaseAt with its cell,
  // not clamped.
  virtual void release(const TPoint &p);

protected:
  TXshCellViewer22 *getArea() const { return m_area; }
  int getPressRow() const { return m_row; }
  int getPressColumn() const { return m_column; }

private:
  TXshCellViewer22 *m_area;
  int m_row, m_column;
  int m_lastRow, m_lastColumn;
};
