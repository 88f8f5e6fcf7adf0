#pragma once
// A block of cells of the exposure sheet, rows r0..r1 of columns c0..c1,
// and the timing commands that act on it. Empty is (0, 0, -1, -1).
#include <memory>

#include "tselection.h"

class XshCellSelection final : public TSelection {
public:
  XshCellSelection() = default;

  void selectCells(int r0, int c0, int r1, int c1);
  void selectCell(int row, int col) { selectCells(row, col, row, col); }
  bool isEmpty() const { return m_r1 < m_r0 || m_c1 < m_c0; }
  bool isCellSelected(int row, int col) const {
    return m_r0 <= row && row <= m_r1 && m_c0 <= col && col <= m_c1;
  }
  void getSelectedCells(int &r0, int &c0, int &r1, int &c1) const {
    r0 = m_r0, c0 = m_c0, r1 = m_r1, c1 = m_c1;
  }
  int getRowCount() const { return isEmpty() ? 0 : m_r1 - m_r0 + 1; }

  TSelection *clone() const override;
  void selectNone() override { m_r0 = m_c0 = 0, m_r1 = m_c1 = -1; }
  bool assign(TSelection *other) override;
  TDataP copy() override;
  TDataP cut() override;
  TDataP deleteContent() override;
  TDataP paste(const TDataP &data) override;
  void restoreContent(const TDataP &data, bool insert) override;

  // "MI_Reverse", "MI_Swing", "MI_Step2/3", "MI_Each2/3": each one undo
  // record when the sheet changed.
  void reverseCells();
  void swingCells();
  void stepCells(int n);
  void eachCells(int n);
  // "MI_Insert": empty cells above the selection in its level columns.
  void insertCells();
  // Pulling the grip under the block: from begin to end the block repeats
  // (or is trimmed) to end at the last row given, never above r0; one undo
  // record when the sheet changed.
  void beginExtension();
  void extendTo(int lastRow);
  void endExtension();
  bool isExtending() const { return m_extension != nullptr; }

  // Dragging the block by its band from the press cell: level cells move
  // with the rows below following; a block holding a child or sound column
  // shifts whole columns up and down instead. Targets that are locked or of
  // another kind make the move walk back towards the last place.
  void beginMove(int pressRow, int pressCol);
  void moveTo(int row, int col);
  void endMove();
  bool isMoving() const { return m_move != nullptr; }

  void step2() { stepCells(2); }
  void step3() { stepCells(3); }
  void each2() { eachCells(2); }
  void each3() { eachCells(3); }

private:
  struct Extension;
  struct Move;
  std::shared_ptr<Move> m_move;
  std::shared_ptr<Extension> m_extension;
  int m_r0 = 0, m_c0 = 0, m_r1 = -1, m_c1 = -1;
};
