#pragma once
// Pulling the grip under the cell selection: the selected block repeats
// downwards, or is trimmed, to end one row above the pointer.
#include <vector>

#include "txshcell.h"
#include "xshcelledits.h"
#include "xshdragtool.h"

class LevelExtenderTool final : public TXshCellViewer22::DragTool {
public:
  // Copies the area's selected block; an empty selection extends nothing.
  LevelExtenderTool(TXshCellViewer22 *area, int row, int column);

  // The block ends at row - 1, never above its first row; the rows below
  // move down or up with it.
  void dragTo(int row, int column) override;
  // One undo record when the sheet changed.
  void releaseAt(int row, int column) override;

private:
  int m_r0 = 0, m_c0 = 0, m_r1 = -1, m_c1 = -1;
  int m_lastRow = -1;                            // the block's current last row
  std::vector<std::vector<TXshCell>> m_cells;   // per column, rows r0..r1
  ColumnTails m_before;
  PlacedColumns m_placed;
};
