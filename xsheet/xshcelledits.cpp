#include "xshcelledits.h"

#include <algorithm>

#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"
#include "xshcellselection.h"

void notifyCellsEdited() {
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TStageChange());
  registry->notify(TColumnHeadChange(-2));
  registry->notify(TXsheetChange());
}

bool acceptsCells(int c) {
  TXshColumn *column = getCurrentXsheet()->getColumn(c);
  return !column || (!column->isLocked() && (column->isEmpty() || column->getLevelColumn()));
}

ColumnTails ColumnTails::read(int r0, int c0, int c1) {
  ColumnTails t;
  t.r0 = r0, t.c0 = c0;
  TXsheet *sheet = getCurrentXsheet();
  for (int c = c0; c <= c1; ++c) {
    std::vector<TXshCell> tail;
    TXshColumn *column = sheet->getColumn(c);
    TXshLevelColumn *lc = column ? column->getLevelColumn() : nullptr;
    if (lc && !lc->isEmpty())
      for (int r = r0; r <= lc->getMaxFrame(); ++r) tail.push_back(lc->getCell(r));
    while (!tail.empty() && tail.back().isEmpty()) tail.pop_back();
    t.cells.push_back(std::move(tail));
  }
  return t;
}

void ColumnTails::write(const ColumnTails &other) const {
  TXsheet *sheet = getCurrentXsheet();
  for (size_t k = 0; k < cells.size(); ++k) {
    int c = c0 + int(k);
    if (cells[k] == other.cells[k]) continue;
    int n = int(std::max(cells[k].size(), other.cells[k].size()));
    sheet->clearCells(r0, c, n);
    if (!cells[k].empty()) sheet->setCells(r0, c, int(cells[k].size()), cells[k].data());
  }
  sheet->updateFrameCount();
  notifyCellsEdited();
}

namespace {

void restoreCells(TSelectionOwner *owner, const int s[4]) {
  if (!owner) return;
  XshCellSelection saved;
  saved.selectCells(s[0], s[1], s[2], s[3]);
  if (s[2] < s[0]) saved.selectNone();
  owner->restoreSelection(&saved);
}

}  // namespace

CellTimingUndo::CellTimingUndo(ColumnTails before, ColumnTails after, XshCellSelection *owner,
                               const int before4[4], const int after4[4])
    : m_before(std::move(before)), m_after(std::move(after)), m_owner(owner->getOwner()) {
  std::copy(before4, before4 + 4, m_selBefore);
  std::copy(after4, after4 + 4, m_selAfter);
}

int CellTimingUndo::getSize() const {
  size_t n = 0;
  for (auto &v : m_before.cells) n += v.size();
  for (auto &v : m_after.cells) n += v.size();
  return int(sizeof(*this) + n * sizeof(TXshCell));
}

void CellTimingUndo::undo() const {
  m_before.write(m_after);
  restoreCells(m_owner, m_selBefore);
}

void CellTimingUndo::redo() const {
  m_after.write(m_before);
  restoreCells(m_owner, m_selAfter);
}
