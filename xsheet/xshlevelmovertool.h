#pragma once
// Dragging the selected block of cells by its band: level cells move with
// the rows below following; a block holding a child or sound column shifts
// whole columns up and down instead.
#include <vector>

#include "xshcelledits.h"
#include "xshdragtool.h"

class LevelMoverTool final : public TXshCellViewer22::DragTool {
public:
  // Takes the area's cell selection as the block. Locked, empty and missing
  // columns of it are skipped; with none left it moves nothing.
  LevelMoverTool(TXshCellViewer22 *area, int row, int column);

  // The block follows the press cell, its top row and left column kept at
  // 0 or more. Target columns that are locked or of another kind make the
  // move walk back towards the last place.
  void dragTo(int row, int column) override;
  // One undo record when the block ended elsewhere.
  void releaseAt(int row, int column) override;

  // The columns of a block and how it moves, kept by the undo record too.
  struct Block {
    int rowCount = 0, columnCount = 0;
    std::vector<bool> skip;      // per column
    bool columnShift = false;    // whole columns shift, vertically only

    // Moves the block at (a, b) to (c, d).
    void move(int a, int b, int c, int d) const;
  };

private:
  Block m_block;
  int m_r0 = 0, m_c0 = 0;            // where the block started
  int m_rowOffset = 0, m_columnOffset = 0;  // block origin minus the press cell
  int m_lastRow, m_lastColumn;
  bool m_movable = false;
  PlacedColumns m_placed = PlacedColumns::read();
};
