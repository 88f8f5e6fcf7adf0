/*
 * Implements the exposure sheet: a vector of linked columns, a pegbar tree whose column pegbars
 * are numbered like the columns, and a cached frame count. Cell edits work on an unlocked level
 * column, then bring the count up to date and tell the observers. Inserting, removing and moving
 * columns must change the vector, the links and the pegbar numbers together. Child sheets can be
 * shared or nested, so the walks over them remember the sheets they have met.
 */
#include "txsheet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "columnicon.h"
#include "modelpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tobserverregistry.h"
#include "tostream.h"
#include "tpegbarimp.h"
#include "tpegbartree.h"
#include "tsoundtrack.h"
#include "tstroke.h"
#include "tundo.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"
#include "undoxsheethooks.h"
#include "xshpastebuffer.h"

namespace {

TPersistDeclarationT<TXsheet> xsheetDeclaration("xsheet");

const TXshCell &emptyCell() {
  // Shared by the whole program, so that getCell can answer a reference even where there is no
  // level column.
  static const TXshCell cell;
  return cell;
}

class UndoMovementType final : public TUndo {
public:
  // The stroke is copied, so the record does not depend on the pegbar's own spline staying alive.
  UndoMovementType(const TPegbarId &id, int oldType, int newType, const TStroke *stroke)
      : m_id(id), m_oldType(oldType), m_newType(newType),
        m_stroke(stroke ? std::make_unique<TStroke>(*stroke) : nullptr) {}

  void undo() const override {
    // The sheet is looked up when the record runs, not stored in it; without a sheet nothing
    // happens.
    TXsheet *xsh = getUndoXsheet();
    if (!xsh) return;
    TPegbar *pegbar = xsh->getPegbar(m_id);
    pegbar->setMovementType(m_oldType);
    if (m_stroke) pegbar->setSpline(m_stroke.get());
    if (m_oldType == 0) leaveSplineMode();
  }
  void redo() const override {
    TXsheet *xsh = getUndoXsheet();
    if (!xsh) return;
    xsh->getPegbar(m_id)->setMovementType(m_newType);
    if (m_newType == 0) leaveSplineMode();
  }
  int getSize() const override { return int(sizeof(*this)); }

private:
  static void leaveSplineMode() {
    const UndoXsheetHooks &hooks = getUndoXsheetHooks();
    // The hooks are optional: both must be set, and spline mode active, before the modes are left.
    if (hooks.isSplineMode && hooks.isSplineMode() && hooks.leavePegbarModes) hooks.leavePegbarModes();
  }
  TPegbarId m_id;
  int m_oldType, m_newType;
  std::unique_ptr<TStroke> m_stroke;
};

// The pegbars an edit of a missing pegbar made: undone after the edit's own
// records, it takes them away again.
class UndoMakePegbars final : public TUndo {
public:
  explicit UndoMakePegbars(std::vector<TPegbarId> ids) : m_ids(std::move(ids)) {}
  void undo() const override {
    if (TXsheet *xsh = getUndoXsheet())
      for (auto it = m_ids.rbegin(); it != m_ids.rend(); ++it) xsh->getPegbarTree()->erasePegbar(*it);
  }
  void redo() const override {
    if (TXsheet *xsh = getUndoXsheet())
      for (const TPegbarId &id : m_ids) xsh->getPegbarTree()->getPegbarAlone(id);
  }
  int getSize() const override { return int(sizeof(*this) + m_ids.size() * sizeof(TPegbarId)); }

private:
  std::vector<TPegbarId> m_ids;
};

}  // namespace

struct TXsheet::Imp {
  std::vector<TXshColumnP> columns;
  std::unique_ptr<TPegbarTree> pegbars = std::make_unique<TPegbarTree>();
  // Observers are not owned. They are raw pointers, so each must be removed before it is
  // destroyed.
  std::set<TXshCellObserver *> cellObservers;
  std::set<TXshKeyframeObserver *> keyframeObservers;
  // One watched row for each observer: adding the same observer again replaces its row.
  std::map<TXshFrameObserver *, int> frameObservers;
  // One past the last used row, child columns left out. Edits that lengthen a column raise it
  // directly; those that may shorten the sheet call updateFrameCount.
  int frameCount = 0;
  // Column indices that last got FirstMark and SecondMark through setColumnStatus, -1 for none.
  int mark2 = -1, mark4 = -1;
  bool loading = false;  // inside loadData
  // The last result of mixSoundtrack, held until the next mix or clear().
  TSoundTrackP soundMix;
  TRaster32P icon = makeWhiteIcon(TDimension(IconWidth, IconHeight));

  // Null for an index out of range as well as for a column of another kind, so callers need a
  // single test.
  TXshLevelColumn *levelColumn(int col) const {
    if (col < 0 || col >= int(columns.size())) return nullptr;
    return columns[col]->getLevelColumn();
  }
  // An unlocked level column, or null.
  TXshLevelColumn *editableLevelColumn(int col) const {
    TXshLevelColumn *column = levelColumn(col);
    return column && !column->isLocked() ? column : nullptr;
  }
};

TXsheet::TXsheet() : m_imp(std::make_unique<Imp>()) {}

TXsheet::~TXsheet() {
  // Unlink the columns so that shared ones keep no pointer into this sheet.
  for (TXshColumnP &column : m_imp->columns) TColumnHeader::link(nullptr, column.getPointer());
  for (TXshColumnP &column : m_imp->columns) TColumnHeader::link(column.getPointer(), nullptr);
}

// ---------------------------------------------------------------- cells

void TXsheet::extendTo(int col) {
  // With 2 columns, col 4 adds columns 2, 3 and 4; a col already present, or -1, adds nothing. The
  // pegbar tree is not renumbered here.
  while (int(m_imp->columns.size()) <= col) {
    TXshColumnP column(new TXshLevelColumn());
    // Taken before the push, while back() is still the old last column.
    TColumnHeader *prev = m_imp->columns.empty() ? nullptr : m_imp->columns.back().getPointer();
    TColumnHeader::link(prev, column.getPointer());
    column->update();
    m_imp->columns.push_back(column);
  }
}

void TXsheet::notifyCells(int r0, int r1, int col) {
  // The loop runs over a copy, so an observer can add or remove observers during the call without
  // invalidating the iteration.
  for (TXshCellObserver *o : std::vector<TXshCellObserver *>(m_imp->cellObservers.begin(),
                                                               m_imp->cellObservers.end()))
    o->onCellsChanged(r0, col, r1, col);
  if (m_imp->frameObservers.empty()) return;
  for (int r = r0; r <= r1; ++r) {
    // getCellBox has to fetch the image and its placement, so it is called just for rows that some
    // observer watches.
    bool watched = false;
    for (auto &entry : m_imp->frameObservers) watched = watched || entry.second == r;
    if (!watched) continue;
    TRect box = getCellBox(r, col);
    auto observers = m_imp->frameObservers;
    for (auto &entry : observers)
      if (entry.second == r) entry.first->onFrameChanged(box, r);
  }
}

TRect TXsheet::getCellBox(int row, int col) const {
  TXshLevelColumn *column = m_imp->levelColumn(col);
  if (!column) return TRect();
  TImageP image = column->getCell(row).getImage();
  if (!image) return TRect();
  TRectD box = getPlacement(TPegbarId::getColumnId(col), row) * image->getBBox();
  if (box.isEmpty()) return TRect();
  // Adding 0.5 before the cut to int rounds positive coordinates to the nearest pixel: 10.4 gives
  // 10, 10.6 gives 11.
  return TRect(int(box.x0 + 0.5), int(box.y0 + 0.5), int(box.x1 + 0.5), int(box.y1 + 0.5));
}

const TXshCell &TXsheet::getCell(int row, int col) const {
  TXshLevelColumn *column = m_imp->levelColumn(col);
  return column ? column->getCell(row) : emptyCell();
}

void TXsheet::setCell(int row, int col, const TXshCell &newCell) {
  if (row < 0 || col < 0) return;
  const TXshCell cell = newCell;  // the caller's cell may live in the column
  // Runs before the lock and kind tests, so the columns up to col exist afterwards even when the
  // cell is empty or refused.
  extendTo(col);
  TXshLevelColumn *column = m_imp->editableLevelColumn(col);
  if (!column) return;
  column->setCell(row, cell);
  // A filled cell can only lengthen the sheet, so the count is raised directly. An emptied cell
  // may have been the last used one, which takes a recount over the columns.
  if (!cell.isEmpty()) {
    if (row >= m_imp->frameCount) m_imp->frameCount = row + 1;
  } else {
    updateFrameCount();
  }
  notifyCells(row, row, col);
  // The registry is told by setCell alone among the cell edits; setCells, insertCells, removeCells
  // and clearCells tell just the observers of this sheet.
  TObserverRegistry::instance()->notify(TXsheetChange());
}

// The array must have room for count cells; without a level column it is filled with empty ones.
void TXsheet::getCells(int row, int col, int count, TXshCell cells[]) const {
  TXshLevelColumn *column = m_imp->levelColumn(col);
  if (column) column->getCells(row, count, cells);
  else
    for (int i = 0; i < count; ++i) cells[i] = TXshCell();
}

void TXsheet::setCells(int row, int col, int count, const TXshCell cells[]) {
  if (col < 0 || count <= 0) return;
  extendTo(col);
  TXshLevelColumn *column = m_imp->editableLevelColumn(col);
  if (!column) return;
  int before = column->getMaxFrame();
  column->setCells(row, count, cells);
  int after = column->getMaxFrame();
  // A recount is needed just when this column reached the end of the sheet and now stops earlier.
  // With 20 frames, a last row going from 19 to 14 passes both tests (20 == 20, 15 < 20), and
  // another column may still hold the count at 20.
  if (m_imp->frameCount < after + 1) m_imp->frameCount = after + 1;
  else if (before + 1 == m_imp->frameCount && after + 1 < m_imp->frameCount) updateFrameCount();
  notifyCells(row, row + count - 1, col);
}

// Each cell goes through setCell, so missing columns are created, locked ones stay as they are and
// observers are told cell by cell.
void TXsheet::setCellBlock(int row, int col, const XshPasteBuffer *block) {
  if (!block || row < 0 || col < 0 || block->getRowCount() <= 0) return;
  for (int i = 0; i < block->getRowCount(); ++i)
    for (int j = 0; j < block->getColumnCount(); ++j) setCell(row + i, col + j, block->getCell(i, j));
}

void TXsheet::insertCellBlock(int row, int col, const XshPasteBuffer *block) {
  if (!block || row < 0 || col < 0) return;
  // Room is made in the existing columns first. insertCells skips a column that does not exist
  // yet; setCellBlock then creates it when it writes there.
  for (int j = 0; j < block->getColumnCount(); ++j) insertCells(row, col + j, block->getRowCount());
  setCellBlock(row, col, block);
}

// Unlike setCells this creates no column: a missing, locked or non-level column is left alone. The
// same holds for removeCells and clearCells.
void TXsheet::insertCells(int row, int col, int count) {
  TXshLevelColumn *column = m_imp->editableLevelColumn(col);
  if (!column) return;
  column->insertCells(row, count);
  // Inserting does not shorten a column, so taking the larger value is enough and no recount is
  // needed.
  m_imp->frameCount = std::max(m_imp->frameCount, column->getMaxFrame() + 1);
  notifyCells(row, row + count - 1, col);
}

void TXsheet::removeCells(int row, int col, int count) {
  TXshLevelColumn *column = m_imp->editableLevelColumn(col);
  if (!column) return;
  int before = column->getMaxFrame();
  column->removeCells(row, count);
  // Only a column that reached the last frame of the sheet can shorten it, so for others the
  // recount is skipped.
  if (before + 1 == m_imp->frameCount) updateFrameCount();
  notifyCells(row, row + count - 1, col);
}

void TXsheet::clearCells(int row, int col, int count) {
  TXshLevelColumn *column = m_imp->editableLevelColumn(col);
  if (!column) return;
  int before = column->getMaxFrame();
  column->clearCells(row, count);
  if (before + 1 == m_imp->frameCount) updateFrameCount();
  notifyCells(row, row + count - 1, col);
}

// Appends the rows of the range in reverse below it without repeating the last one: A B C D
// becomes A B C D C B A. For these 4 rows, 3 are inserted, so the cells that followed move down
// instead of being overwritten.
void TXsheet::swingCells(int r0, int c0, int r1, int c1) {
  if (r1 < r0 || c1 < c0) return;
  for (int c = c0; c <= c1; ++c) {
    insertCells(r1 + 1, c, r1 - r0);
    int target = r1 + 1;
    for (int r = r1 - 1; r >= r0; --r) setCell(target++, c, TXshCell(getCell(r, c)));
  }
}

void TXsheet::reverseCells(int r0, int c0, int r1, int c1) {
  if (r1 < r0 || c1 < c0) return;
  // The two indices meet in the middle, so with an odd number of rows the middle cell stays: A B C
  // becomes C B A.
  for (int c = c0; c <= c1; ++c)
    for (int j = r0, i = r1; j < i; ++j, --i) {
      // Copied by value: getCell answers a reference, and the first setCell could change the cell
      // behind it before the second one uses it.
      TXshCell a = getCell(j, c), b = getCell(i, c);
      setCell(j, c, b);
      setCell(i, c, a);
    }
}

// Repeats each row n times: A B with n = 3 becomes A A A B B B. The (3 - 1) * 2 = 4 extra rows are
// inserted below the range first, which keeps the cells after it. With n = 1 the cells stay the
// same.
void TXsheet::stepCells(int r0, int c0, int r1, int c1, int n) {
  int rows = r1 - r0 + 1, cols = c1 - c0 + 1;
  if (rows <= 0 || c1 < c0 || n < 1) return;
  // All cells are read before the first write, because writing the repeats of A would overwrite B.
  // The cell of row k and column c is stored at k * cols + c.
  std::vector<TXshCell> copied(size_t(rows) * cols);
  for (int k = 0; k < rows; ++k)
    for (int c = 0; c < cols; ++c) copied[size_t(k) * cols + c] = getCell(r0 + k, c0 + c);
  for (int c = c0; c <= c1; ++c) insertCells(r1 + 1, c, (n - 1) * rows);
  for (int c = 0; c < cols; ++c)
    for (int k = 0; k < rows; ++k)
      for (int i = 0; i < n; ++i) setCell(r0 + k * n + i, c0 + c, copied[size_t(k) * cols + c]);
}

// Keeps the first of every n rows and closes the gap. A range with fewer than n rows is left
// unchanged.
void TXsheet::eachCells(int r0, int c0, int r1, int c1, int n) {
  int rows = r1 - r0 + 1, cols = c1 - c0 + 1;
  if (n < 1 || rows < n || c1 < c0) return;
  // Rounded up, so a last incomplete group also keeps its first row: 7 rows with n = 3 give 2 + 1
  // = 3, taken from rows 0, 3 and 6 of the range.
  int kept = rows / n + (rows % n ? 1 : 0);
  std::vector<TXshCell> copied(size_t(kept) * cols);
  for (int k = 0; k < kept; ++k)
    for (int c = 0; c < cols; ++c) copied[size_t(k) * cols + c] = getCell(r0 + k * n, c0 + c);
  // The surplus is removed from the end of the range; the copied cells are then written over the
  // rows that remain.
  for (int c = c0; c <= c1; ++c) removeCells(r0 + kept, c, rows - kept);
  for (int c = 0; c < cols; ++c)
    for (int k = 0; k < kept; ++k) setCell(r0 + k, c0 + c, copied[size_t(k) * cols + c]);
}

int TXsheet::getFrameCount() const {
  // The child sheets as they are now: one edited while open, growing or
  // shrinking, tells its parents nothing.
  int count = m_imp->frameCount;
  // With 10 frames of its own and a child of 5 frames at offset 8, the sheet has 8 + 5 - 1 + 1 =
  // 13. getMaxFrame asks the child sheet's getFrameCount in turn, so this recursion relies on no
  // sheet containing itself.
  for (const TXshColumnP &column : m_imp->columns)
    if (TXshChildColumn *child = column->getChildColumn()) count = std::max(count, child->getMaxFrame() + 1);
  return count;
}

void TXsheet::updateFrameCount() {
  // The sheet's own cells and sounds: getFrameCount adds its child sheets.
  int count = 0;
  for (const TXshColumnP &column : m_imp->columns)
    if (!column->isEmpty() && !column->getChildColumn()) count = std::max(count, column->getMaxFrame() + 1);
  m_imp->frameCount = count;
}

// Walks this sheet and its nested child sheets with an explicit stack; visited keeps a shared
// child from being scanned twice. Levels are appended in the order they are met, and what the
// caller's vector already holds is not compared.
void TXsheet::getUsedLevels(std::vector<TXshLevel *> &levels) const {
  std::set<const TXsheet *> visited{this};
  std::vector<const TXsheet *> stack{this};
  std::set<TXshLevel *> seen;
  while (!stack.empty()) {
    const TXsheet *sheet = stack.back();
    stack.pop_back();
    for (const TXshColumnP &column : sheet->m_imp->columns) {
      if (TXshChildColumn *child = column->getChildColumn()) {
        TXsheet *childSheet = child->getXsheet();
        if (childSheet && visited.insert(childSheet).second) stack.push_back(childSheet);
      } else if (TXshLevelColumn *levelColumn = column->getLevelColumn()) {
        int r0, r1;
        if (!levelColumn->getRange(r0, r1)) continue;
        // A level usually covers a run of rows; remembering the last one saves a set lookup for
        // each of them.
        TXshLevel *previous = nullptr;
        for (int r = r0; r <= r1; ++r) {
          TXshLevel *level = levelColumn->getCell(r).getLevel();
          if (!level || level == previous) continue;
          previous = level;
          if (seen.insert(level).second) levels.push_back(level);
        }
      }
    }
  }
}

// Also true when other is this sheet itself, so insertColumn refuses a sheet placed directly in
// itself as well as one nested deeper.
bool TXsheet::contains(const TXsheet *other) const {
  if (!other) return false;
  std::set<const TXsheet *> visited{this};
  std::vector<const TXsheet *> stack{this};
  while (!stack.empty()) {
    const TXsheet *sheet = stack.back();
    stack.pop_back();
    if (sheet == other) return true;
    for (const TXshColumnP &column : sheet->m_imp->columns)
      if (TXshChildColumn *child = column->getChildColumn())
        if (TXsheet *s = child->getXsheet(); s && visited.insert(s).second) stack.push_back(s);
  }
  return false;
}

// ---------------------------------------------------------------- columns

int TXsheet::getColumnCount() const { return int(m_imp->columns.size()); }

TXshColumn *TXsheet::getColumn(int index) const {
  if (index < 0 || index >= int(m_imp->columns.size())) return nullptr;
  return m_imp->columns[index].getPointer();
}

bool TXsheet::isColumnEmpty(int index) const {
  TXshColumn *column = getColumn(index);
  return !column || column->isEmpty();
}

TRaster32P TXsheet::getColumnIcon(int index) const {
  TXshColumn *column = getColumn(index);
  return column ? column->getIcon() : TRaster32P();
}

int TXsheet::getColumnStatus(int index) const {
  TXshColumn *column = getColumn(index);
  return column ? column->getStatus() : 0;
}

void TXsheet::setColumnStatus(int index, int status) {
  TXshColumn *column = getColumn(index);
  if (!column) return;
  // The bits that differ: going from 2 to 10 leaves 8, so a mark that was already set is not
  // handled again. It must be computed before the new status is stored.
  int changed = status ^ column->getStatus();
  auto keepExclusive = [&](int bit, int &holder) {
    if (!(changed & bit)) return;
    if (status & bit) {
      // The holder is an index and may be stale after column edits.
      TXshColumn *previous = getColumn(holder);
      if (previous && previous != column) previous->setStatus(previous->getStatus() & ~bit);
      holder = index;
    } else {
      holder = -1;
    }
  };
  keepExclusive(TXshColumn::FirstMark, m_imp->mark2);
  keepExclusive(TXshColumn::SecondMark, m_imp->mark4);
  column->setStatus(status);
}

// After a rotation the headers still know their old neighbours, so the links are rebuilt from the
// vector order. The last column may have had a successor before, which is why its next link is cut
// separately.
void TXsheet::relinkAll() {
  TColumnHeader *prev = nullptr;
  for (TXshColumnP &column : m_imp->columns) {
    TColumnHeader::link(prev, column.getPointer());
    prev = column.getPointer();
  }
  if (prev) TColumnHeader::link(prev, nullptr);
  if (!m_imp->columns.empty()) m_imp->columns.front()->update();
}

void TXsheet::insertEmptyColumn(int index) {
  if (index < 0) return;
  // Fills any gap, so that index is not beyond the end when insertColumnAt uses it. Index 0 passes
  // -1, which adds nothing.
  extendTo(index - 1);
  insertColumnAt(index, new TXshLevelColumn());
}

void TXsheet::insertChildColumn(int index, TXshChildColumn *column) {
  // Held before the index is tested, so a newly made column is released when the index is refused.
  TXshColumnP held(column ? column : new TXshChildColumn());
  if (index < 0) return;
  extendTo(index - 1);
  insertColumnAt(index, held.getPointer());
}

void TXsheet::insertColumn(int index, TXshColumn *column) {
  // Held from the start, so a new column that nobody else holds is released on the early return
  // and on the throw too.
  TXshColumnP held(column);
  if (!column || index < 0) return;
  if (TXshChildColumn *child = column->getChildColumn())
    if (child->getXsheet() && child->getXsheet()->contains(this))
      throw TException("A child sheet cannot contain its own parent sheet");
  // Here the columns that fill the gap get their pegbars renumbered too.
  while (int(m_imp->columns.size()) < index) {
    extendTo(int(m_imp->columns.size()));
    m_imp->pegbars->insertColumn(int(m_imp->columns.size()) - 1);
  }
  insertColumnAt(index, column);
}

// The last step of the three insert methods. The index must lie in 0..column count, which they
// ensure by extending first. The neighbours are looked up after the insertion, so they sit at
// index - 1 and index + 1.
void TXsheet::insertColumnAt(int index, TXshColumn *column) {
  // insertEmptyColumn passes a bare new column; this is the first reference to it.
  TXshColumnP held(column);
  m_imp->columns.insert(m_imp->columns.begin() + index, held);
  TColumnHeader *prev = index > 0 ? m_imp->columns[index - 1].getPointer() : nullptr;
  TColumnHeader::link(prev, column);
  TColumnHeader *next =
      index + 1 < int(m_imp->columns.size()) ? m_imp->columns[index + 1].getPointer() : nullptr;
  TColumnHeader::link(column, next);
  column->update();
  m_imp->pegbars->insertColumn(index);
}

void TXsheet::removeColumn(int index) {
  if (index < 0) return;
  if (index < int(m_imp->columns.size())) {
    TXshColumnP column = m_imp->columns[index];
    // Read before the column is unlinked, since that cuts both links; the two neighbours are
    // joined once it is gone.
    TColumnHeader *prev = column->getPrev(), *next = column->getNext();
    TColumnHeader::link(nullptr, column.getPointer());
    TColumnHeader::link(column.getPointer(), nullptr);
    m_imp->columns.erase(m_imp->columns.begin() + index);
    TColumnHeader::link(prev, next);
    if (next) next->update();
  }
  // Also runs for an index past the last column, where the pegbar tree is the only thing that
  // changes.
  m_imp->pegbars->removeColumn(index);
}

// Drops empty level columns from the end until columnCount remain, stopping at the first column
// that is used or of another kind. With 8 columns, column 5 used and columnCount 3, columns 7 and
// 6 go and 6 columns stay. The pegbar tree is not changed.
void TXsheet::trimEmptyColumns(int columnCount) {
  auto &columns = m_imp->columns;
  while (int(columns.size()) > std::max(columnCount, 0)) {
    TXshColumnP last = columns.back();
    if (!last->getLevelColumn() || !last->isEmpty()) break;
    TColumnHeader *prev = last->getPrev();
    TColumnHeader::link(nullptr, last.getPointer());
    columns.pop_back();
    if (prev) TColumnHeader::link(prev, nullptr);
  }
}

void TXsheet::moveColumn(int from, int to) {
  if (from == to || from < 0 || to < 0) return;
  extendTo(std::max(from, to));
  auto &columns = m_imp->columns;
  if (from > to) {
    // Moving 3 to 1 turns A B C D into A D B C: the columns between shift by one and keep their
    // order.
    std::rotate(columns.begin() + to, columns.begin() + from, columns.begin() + from + 1);
    relinkAll();
    // Swapping neighbours repeats the rotation in the tree: for 3 to 1 the pairs (2, 3) and (1, 2)
    // carry pegbar 3 down to 1. The other branch runs upwards for the same reason.
    for (int k = from - 1; k >= to; --k) m_imp->pegbars->swapColumns(k, k + 1);
  } else {
    std::rotate(columns.begin() + from, columns.begin() + from + 1, columns.begin() + to + 1);
    relinkAll();
    for (int k = from; k < to; ++k) m_imp->pegbars->swapColumns(k, k + 1);
  }
}

void TXsheet::clear() {
  // Read before anything is emptied, because the observers are told the old extent at the end.
  int oldFrames = getFrameCount(), oldColumns = int(m_imp->columns.size());
  for (TXshColumnP &column : m_imp->columns) {
    TColumnHeader::link(nullptr, column.getPointer());
    TColumnHeader::link(column.getPointer(), nullptr);
  }
  m_imp->columns.clear();
  // The tree is replaced, not emptied, so a pointer taken earlier from getPegbarTree must not be
  // used after clear().
  m_imp->pegbars = std::make_unique<TPegbarTree>();
  m_imp->frameCount = 0;
  for (TXshCellObserver *o : std::vector<TXshCellObserver *>(m_imp->cellObservers.begin(),
                                                               m_imp->cellObservers.end()))
    o->onCellsChanged(0, 0, oldFrames - 1, oldColumns - 1);
  m_imp->soundMix = TSoundTrackP();
}

TRaster32P &TXsheet::getIcon() { return m_imp->icon; }

// ---------------------------------------------------------------- pegbars

TPegbar *TXsheet::getPegbar(const TPegbarId &id) const { return m_imp->pegbars->getPegbar(id); }
TPegbarTree *TXsheet::getPegbarTree() const { return m_imp->pegbars.get(); }

// Reading a pegbar never makes it: a missing one answers as the pegbar
// getPegbar would make (default channels, no path, the table as parent of
// free and column pegbars), so reading leaves the stored scene as it was.
namespace {
bool madeWithTableParent(const TPegbarId &id) { return id.isPegbar() || id.isColumn(); }
}  // namespace

TPegbarImp *TXsheet::findPegbar(const TPegbarId &id) const { return m_imp->pegbars->findPegbar(id); }

TAffine TXsheet::getPlacement(const TPegbarId &id, int frame) const {
  if (TPegbarImp *pegbar = findPegbar(id)) return pegbar->getPlacement(frame);
  // A missing pegbar has default channels and adds no movement of its own, so its placement is
  // that of its parent.
  return getParentPlacement(id, frame);
}
TAffine TXsheet::getParentPlacement(const TPegbarId &id, int frame) const {
  if (TPegbarImp *pegbar = findPegbar(id)) return pegbar->getParentPlacement(frame);
  return madeWithTableParent(id) ? getPlacement(TPegbarId::TableId, frame) : TAffine();
}
double TXsheet::getZ(const TPegbarId &id, int frame) const {
  if (TPegbarImp *pegbar = findPegbar(id)) return pegbar->getZ(frame);
  return madeWithTableParent(id) ? getZ(TPegbarId::TableId, frame) : 0.0;
}
double TXsheet::getPegbarValue(const TPegbarId &id, int channel, int frame) const {
  if (TPegbarImp *pegbar = findPegbar(id)) return pegbar->getValue(channel, frame);
  // A temporary pegbar outside the tree supplies the default value of the channel.
  return TPegbarImp(nullptr, id).getValue(channel, frame);
}

TPegbar *TXsheet::makePegbarWithUndo(const TPegbarId &id) {
  if (TPegbarImp *existing = findPegbar(id)) return existing;
  // The ids before and after getPegbar are compared, so the record covers each pegbar the call
  // added, not just the one asked for.
  std::set<TPegbarId> before;
  m_imp->pegbars->forEach([&](TPegbarImp *p) { before.insert(p->getId()); });
  TPegbar *pegbar = getPegbar(id);
  std::vector<TPegbarId> made;
  m_imp->pegbars->forEach([&](TPegbarImp *p) {
    if (!before.count(p->getId())) made.push_back(p->getId());
  });
  // Callers must call this before they add their own records, so that undoing in reverse order
  // takes the pegbar away last.
  TUndoManager::manager()->add(new UndoMakePegbars(std::move(made)));
  return pegbar;
}

void TXsheet::setPegbarValue(const TPegbarId &id, int channel, int frame, double value) {
  // The block joins the making of the pegbar and the change of its value into one undo step.
  TUndoManager::manager()->beginBlock();
  TPegbar *pegbar = makePegbarWithUndo(id);
  // Asked before setValue, which can turn the frame into a keyframe. The observers are told just
  // when the frame was not one before, not for a changed value.
  bool wasKeyframe = pegbar->isKeyframe(frame);
  pegbar->setValue(channel, frame, value);
  TUndoManager::manager()->endBlock();
  if (!wasKeyframe)
    for (TXshKeyframeObserver *o : std::vector<TXshKeyframeObserver *>(
             m_imp->keyframeObservers.begin(), m_imp->keyframeObservers.end()))
      o->onKeyframesChanged();
}

int TXsheet::getMovementType(const TPegbarId &id) const {
  TPegbarImp *pegbar = findPegbar(id);
  return pegbar ? pegbar->getMovementType() : int(TPegbar::NoPath);
}

void TXsheet::setMovementType(const TPegbarId &id, int type) {
  // One undo step for the new pegbar, the two Pos keys and the change of type.
  TUndoManager::manager()->beginBlock();
  TPegbar *pegbar = makePegbarWithUndo(id);
  int old = pegbar->getMovementType();
  auto isPath = [](int t) { return t == TPegbar::AlongPath || t == TPegbar::AimAlongPath; };
  // The spline is kept when a path is given up for NoPath, so that undo can set it again. The
  // record copies it, which has to happen before the type is changed below.
  const TStroke *kept = nullptr;
  if (isPath(old) && type == TPegbar::NoPath) kept = pegbar->getSpline();
  if (old == TPegbar::NoPath && isPath(type)) {
    // Entering a path sets Pos to 0 at the first row and 1 at the last: a column used on rows
    // 5..20 gets keys at 5 and 20. A camera takes the length of the sheet. Other pegbars keep the
    // empty range 0, -1 and get no keys, nor does a range of a single row.
    int r0 = 0, r1 = -1;
    if (id.isCamera()) {
      r1 = getFrameCount() - 1;
    } else if (id.isColumn() && getColumn(id.getIndex())) {
      getColumn(id.getIndex())->getRange(r0, r1);
    }
    if (r0 < r1) {
      setPegbarValue(id, PegbarKeyframe::Pos, r0, 0.0);
      setPegbarValue(id, PegbarKeyframe::Pos, r1, 1.0);
    }
  }
  TUndoManager::manager()->add(new UndoMovementType(id, old, type, kept));
  TUndoManager::manager()->endBlock();
  pegbar->setMovementType(type);
}

TStroke *TXsheet::getPegbarSpline(const TPegbarId &id) const {
  TPegbarImp *pegbar = findPegbar(id);
  return pegbar ? pegbar->getSpline() : nullptr;
}
// Makes a missing pegbar, as setPegbarParent and setPegbarCenter do; the record that takes a new
// pegbar away again comes from makePegbarWithUndo alone.
void TXsheet::setPegbarSpline(const TPegbarId &id, const TStroke *stroke) {
  getPegbar(id)->setSpline(stroke);
}
TPegbarId TXsheet::getPegbarParent(const TPegbarId &id) const {
  if (TPegbarImp *pegbar = findPegbar(id)) return pegbar->getParent();
  return madeWithTableParent(id) ? TPegbarId::TableId : TPegbarId();
}
void TXsheet::setPegbarParent(const TPegbarId &id, const TPegbarId &parentId) {
  getPegbar(id)->setParent(parentId);
}
bool TXsheet::pegbarHasChildren(const TPegbarId &id) const {
  TPegbarImp *pegbar = findPegbar(id);
  return pegbar && pegbar->hasChildren();
}
TPointD TXsheet::getPegbarCenter(const TPegbarId &id) const {
  TPegbarImp *pegbar = findPegbar(id);
  return pegbar ? pegbar->getCenter() : TPointD();
}
void TXsheet::setPegbarCenter(const TPegbarId &id, int frame, const TPointD &center) {
  getPegbar(id)->setCenter(frame, center);
}

// ---------------------------------------------------------------- sound

namespace {
// Collects the sounds of a sheet depth first. path holds the sheets from the root down to this
// one, not all those seen so far.
void gather(const TXsheet *sheet, int offset, TXsheet::SoundColumnList &list,
            std::set<const TXsheet *> &path) {
  if (!path.insert(sheet).second) return;  // a sheet inside itself
  for (int i = 0; i < sheet->getColumnCount(); ++i) {
    TXshColumn *column = sheet->getColumn(i);
    if (TXshSoundColumn *sound = column->getSoundColumn()) {
      if (sound->getSoundTrack() && !(sound->getStatus() & TXshColumn::Off)) list.push_back({sound, offset});
    } else if (TXshChildColumn *child = column->getChildColumn()) {
      // Offsets add up on the way down: a child at offset 10 in a sheet gathered at 5 places its
      // sounds from row 15.
      if (child->getXsheet()) gather(child->getXsheet(), offset + child->getOffset(), list, path);
    }
  }
  // Removed on the way out, so a child sheet shown by two columns is gathered for both, each time
  // with its own offset.
  path.erase(sheet);
}
}  // namespace

// Appends the sounds to list but answers the column count of the sheet, 0 without a sheet; test
// the list to learn whether there is any sound.
int TXsheet::gatherSoundColumns(const TXsheet *sheet, int rowOffset, SoundColumnList &list) {
  if (!sheet) return 0;
  std::set<const TXsheet *> path;
  gather(sheet, rowOffset, list, path);
  return sheet->getColumnCount();
}

TSoundTrackP TXsheet::mixSoundtrack(int frameRate) {
  SoundColumnList list;
  gatherSoundColumns(this, 0, list);
  if (list.empty()) {
    m_imp->soundMix = TSoundTrackP();
    return TSoundTrackP();
  }
  // Sets the rate on the columns themselves, those in child sheets included, so that the mix finds
  // the same rate in all of them.
  for (auto &entry : list) entry.first->setFrameRate(frameRate);
  m_imp->soundMix = TXshSoundColumn::mix(list);
  return m_imp->soundMix;
}

// ---------------------------------------------------------------- observers

void TXsheet::addCellObserver(TXshCellObserver *o) { m_imp->cellObservers.insert(o); }
void TXsheet::removeCellObserver(TXshCellObserver *o) { m_imp->cellObservers.erase(o); }
void TXsheet::addKeyframeObserver(TXshKeyframeObserver *o) { m_imp->keyframeObservers.insert(o); }
void TXsheet::removeKeyframeObserver(TXshKeyframeObserver *o) { m_imp->keyframeObservers.erase(o); }
void TXsheet::addFrameObserver(TXshFrameObserver *o, int row) { m_imp->frameObservers[o] = row; }
void TXsheet::removeFrameObserver(TXshFrameObserver *o) { m_imp->frameObservers.erase(o); }

// ---------------------------------------------------------------- storage

void TXsheet::saveData(TOStream &os) {
  // The frame count is not stored; loadData recounts it.
  os.openChild("columns");
  for (TXshColumnP &column : m_imp->columns) os << static_cast<TPersist *>(column.getPointer());
  os.closeChild();
  os.openChild("pegbars");
  os << *m_imp->pegbars;
  os.closeChild();
}

bool TXsheet::isLoading() const { return m_imp->loading; }

void TXsheet::loadData(TIStream &is) {
  // A guard object, so the flag is also cleared when reading throws. While it is set,
  // TXshChildColumn::loadData refuses this sheet as its child.
  struct LoadingFlag {
    bool &flag;
    explicit LoadingFlag(bool &f) : flag(f) { flag = true; }
    ~LoadingFlag() { flag = false; }
  } loading(m_imp->loading);
  clear();
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag == "columns") {
      while (!is.eos()) {
        TPersist *object = nullptr;
        is >> object;
        auto *column = dynamic_cast<TXshColumn *>(object);
        if (!column) {
          discardStoredObject(object);
          throw readError(is, "expected xsheet column");
        }
        // Held at once, so the column has an owner before it is linked and added.
        TXshColumnP held(column);
        TColumnHeader *prev = m_imp->columns.empty() ? nullptr : m_imp->columns.back().getPointer();
        m_imp->columns.push_back(held);
        TColumnHeader::link(prev, column);
        column->update();
      }
    } else if (tag == "pegbars") {
      is >> *m_imp->pegbars;
    } else {
      throw readError(is, "xsheet, unknown tag: " + tag);
    }
    is.closeChild();
  }
  // clear() set the count to 0 and the columns were added without counting, so it is computed once
  // both parts are read.
  updateFrameCount();
}

const TPersistDeclaration *TXsheet::getDeclaration() const { return &xsheetDeclaration; }
