/*
 * Defaults for a column kind without cells of its own: rows read as empty, shifting does nothing
 * and no range is used.
 */
#include "txshcolumn.h"

TXshColumn::TXshColumn(const TXshColumn &other)
    : TColumnHeader(other), TPersist(), m_name(other.m_name), m_status(other.m_status) {}

TXshColumn::~TXshColumn() = default;

bool TXshColumn::isCellEmpty(int) const { return true; }

void TXshColumn::shift(int) {}

bool TXshColumn::getLevelRange(int row, int &r0, int &r1) const {
  r0 = r1 = row;
  return false;
}

int TXshColumn::getRange(int &r0, int &r1) const {
  r0 = 0, r1 = -1;
  return 0;
}
