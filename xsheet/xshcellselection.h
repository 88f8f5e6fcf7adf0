#pragma once
// A block of cells of the exposure sheet, rows r0..r1 of columns c0..c1,
// and the timing commands that act on it. Empty is (0, 0, -1, -1).
#include "tselection.h"

class XshPasteBuffer;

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
  // Copied keyframes paste into a keyframe selection at the top-left cell
  // (the current cell when empty); anything else into a copy of this one.
  TSelection *cloneWithOwner(const TDataP &data) const override;
  void selectNone() override { m_r0 = m_c0 = 0, m_r1 = m_c1 = -1; }
  bool assign(TSelection *other) override;
  TDataP copy() override;
  TDataP cut() override;
  TDataP deleteContent() override;
  // Pastes at the top-left cell (the current cell when empty): copied
  // cells, film-strip frames (cells of their level) or strokes (a new level
  // of one drawing); the selection becomes what was inserted. Strokes
  // answer the level made, which their redo puts back.
  TDataP paste(const TDataP &data) override;
  void pasteAgain(const TDataP &data, const TDataP &replaced) override;
  void restoreContent(const TDataP &data, bool insert) override;

  // "MI_Reverse", "MI_Swing", "MI_Step2/3", "MI_Each2/3": each one undo
  // record when the sheet changed.
  void reverseCells();
  void swingCells();
  void stepCells(int n);
  void eachCells(int n);
  // "MI_Insert": as many empty rows as the selection has at its top, in its
  // level columns and silence in its sound columns; with an empty selection
  // one row at the current cell.
  void insertCells();
  // "MI_CloneLevel": each selected column gets a new level of its own whose
  // frames 1, 2, ... are copies of the vector drawings its selected cells
  // show; other cells stay. One undo step that also takes the levels away.
  void cloneLevel();
  // "MI_SetKeyframes": toggles the key of the top-left cell's pegbar at the
  // top row.
  void setKeyframes();
  void step2() { stepCells(2); }
  void step3() { stepCells(3); }
  void each2() { eachCells(2); }
  void each3() { eachCells(3); }

private:
  // A paste, or its redo (`again`, with what the paste answered).
  TDataP pasteCells(const TDataP &data, bool again, const TDataP &done = TDataP());
  // Copied cells written or inserted at the top-left cell; an undo gives
  // the sound columns their sound before the cut or clear.
  void putBlock(const XshPasteBuffer *buffer, bool insert, bool undo);

  int m_r0 = 0, m_c0 = 0, m_r1 = -1, m_c1 = -1;
};
