#pragma once
// A column of cells that expose frames of levels, row by row. Only the rows
// from the first to the last used cell are stored, so long empty stretches
// cost nothing. Stored under the tag "levelColumn" as runs of cells.
#include <memory>

#include "txshcell.h"
#include "txshcolumn.h"

class TXshLevelColumn final : public TXshColumn {
public:
  // The icon size of level columns.
  static constexpr int IconWidth = 59, IconHeight = 47;
  // Rows a stored column may reach: runs beyond it are refused on reading.
  static constexpr int MaxStoredRow = 1000000;

  TXshLevelColumn();
  ~TXshLevelColumn() override;

  // The stored cell, or a shared empty cell for a negative row or a row
  // outside the stored range.
  const TXshCell &getCell(int row) const;
  void getCells(int row, int count, TXshCell cells[]) const;
  // Writes cells; the storage never begins or ends with an empty cell.
  // Negative rows are ignored.
  void setCell(int row, const TXshCell &cell);
  void setCells(int row, int count, const TXshCell cells[]);
  // Inserts count empty rows at row (later cells move down).
  void insertCells(int row, int count);
  // Removes count rows at row (later cells move up).
  void removeCells(int row, int count);
  // Empties count rows at row (later cells stay).
  void clearCells(int row, int count);
  // Last used row + 1; 0 when no cell is used.
  int getRowCount() const;
  // Remakes the icon from the image of the first used cell when it changed.
  void updateIcon();
  // The icon of the first used cell's image as it is now (white when no
  // cell is used).
  TRaster32P getIcon() const override;
  // The row of the first stored cell (0 when empty).
  int getFirstRow() const;

  TXshLevelColumn *getLevelColumn() override { return this; }
  int getMaxFrame() const override;
  TXshColumn *clone() const override;
  bool isEmpty() const override { return getRowCount() == 0; }
  bool isCellEmpty(int row) const override { return getCell(row).isEmpty(); }
  // Moves the cells by delta rows; the first row never goes below 0.
  void shift(int delta) override;
  bool getLevelRange(int row, int &r0, int &r1) const override;
  int getRange(int &r0, int &r1) const override;

  // "status", then "cells" with one "cell" per run: first row, count,
  // level, first frame number, step, and the run's frame letter when its
  // frames have one ("4b 5b 6b" is one run). The column's name is not
  // stored.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
