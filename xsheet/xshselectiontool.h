#pragma once
// Selecting cells by a press and a drag: the rectangle from the anchor to
// the cell under the pointer.
#include "xshdragtool.h"

class SelectionTool final : public TXshCellViewer22::DragTool {
public:
  // Without Shift, or with an empty selection, the press cell is the anchor
  // and is selected. With Shift the corner of the selection nearest to the
  // press cell moves there and the opposite corner becomes the anchor. The
  // press row becomes the current row.
  SelectionTool(TXshCellViewer22 *area, int row, int column, bool shift);

  void dragTo(int row, int column) override;

private:
  int m_anchorRow, m_anchorColumn;
};
