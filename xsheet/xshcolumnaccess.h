#pragma once
// The current sheet's columns as the header area reads them.
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshsoundcolumn.h"

namespace xshcolumns {

inline TXshColumn *columnOf(int c) { return c >= 0 ? getCurrentXsheet()->getColumn(c) : nullptr; }
inline TXshSoundColumn *soundOf(int c) {
  TXshColumn *column = columnOf(c);
  return column ? column->getSoundColumn() : nullptr;
}

}  // namespace xshcolumns
