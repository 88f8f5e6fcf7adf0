/*
 * Keeps the bookkeeping around edits to sheet cells, so that an edit can be undone together with
 * its side effects. An edit reads the column tails before and after it changes the sheet, and the
 * undo record writes one set over the other, then restores the matching selection. At the root
 * sheet, a snapshot of columns 0 and 1 taken before the edit is compared with the cells after it,
 * and the resulting marks join the edit in one undo block.
 */
#include "xshcelledits.h"

#include <algorithm>

#include "tapplication.h"
#include "tcommandsource.h"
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

// Each column gets an entry, even an empty one, so entry k always stands for column c0 + k.
// Dropping trailing empty cells lets tails that differ only in blank rows at the end compare
// equal.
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

// Both tails must come from reads with the same r0 and columns, since entries are matched by
// index. With 5 cells here and 9 in the other, 9 rows are cleared and 5 written, so the 4 surplus
// rows don't linger.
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
  // selectCells sorts its ends, so an empty range such as rows 5 to 4 would come back as two
  // selected rows without this.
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

namespace {

// The marks of the user's slot columns before and after an edit.
class PlacedUndo final : public TUndo {
public:
  PlacedUndo(const bool before[2], const bool after[2]) {
    std::copy(before, before + 2, m_before);
    std::copy(after, after + 2, m_after);
  }
  int getSize() const override { return int(sizeof *this); }
  void undo() const override { put(m_before); }
  void redo() const override { put(m_after); }

private:
  static void put(const bool placed[2]) {
    TSceneModel &scene = TApplication::instance()->getScene();
    for (int c = 0; c < 2; ++c) scene.setPlaced(c, placed[c]);
  }
  bool m_before[2], m_after[2];
};

std::vector<std::vector<TXshCell>> slotColumnCells() {
  return ColumnTails::read(0, 0, 1).cells;
}

}  // namespace

PlacedColumns PlacedColumns::read() {
  PlacedColumns placed;
  placed.m_atRoot = TApplication::instance()->getScene().getChildDepth() == 0;
  if (placed.m_atRoot) placed.m_cells = slotColumnCells();
  return placed;
}

void PlacedColumns::mark() const {
  // Away from the root no cells were read, so the comparison below would index an empty vector.
  if (!m_atRoot) return;
  TSceneModel &scene = TApplication::instance()->getScene();
  const std::vector<std::vector<TXshCell>> now = slotColumnCells();
  const bool before[2] = {scene.isPlaced(0), scene.isPlaced(1)};
  bool after[2] = {before[0], before[1]};
  // Marks are only ever switched on here; an already placed column stays placed.
  for (int c = 0; c < 2; ++c)
    if (now[size_t(c)] != m_cells[size_t(c)]) after[c] = true;
  if (after[0] == before[0] && after[1] == before[1]) return;
  for (int c = 0; c < 2; ++c) scene.setPlaced(c, after[c]);
  TUndoManager::manager()->add(new PlacedUndo(before, after));
}

// Call it after the edit has changed the sheet, because the marks come from comparing the current
// cells with the snapshot.
void PlacedColumns::add(TUndo *edit) const {
  TUndoManager *undo = TUndoManager::manager();
  undo->beginBlock();
  undo->add(edit);
  mark();
  undo->endBlock();
}

void PlacedColumns::run(const std::function<void()> &edit) {
  const PlacedColumns placed = read();
  TUndoManager *undo = TUndoManager::manager();
  undo->beginBlock();
  try {
    edit();
  } catch (...) {
    // An edit that throws may already have changed cells, so they are marked and the block is
    // closed before the exception goes on.
    placed.mark();
    undo->endBlock();
    throw;
  }
  placed.mark();
  undo->endBlock();
}

void CellCommandTarget::enable() {
  m_command.setAction(new TCommandAction<CellCommandTarget>(this, &CellCommandTarget::execute));
}
