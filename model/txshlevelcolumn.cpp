/*
 * Keeps a column's cells in one vector plus the row of its first element, so a row maps to index
 * row minus first. The editing methods change the vector or just that offset, then trim empty
 * cells off the ends so both ends stay used. The icon depends on the first used cell, so edits
 * that can change that cell end by refreshing it. Saving walks the range and packs evenly stepped
 * frames into runs; loading checks each run and replays it through setCell.
 */
#include "txshlevelcolumn.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "columnicon.h"
#include "modelpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tostream.h"
#include "trasterimage.h"

namespace {
TPersistDeclarationT<TXshLevelColumn> levelColumnDeclaration("levelColumn");

// One shared static cell, so getCell can return a reference even for rows that have no storage.
const TXshCell &emptyCell() {
  static const TXshCell cell;
  return cell;
}
}  // namespace

// Between calls, cells is either empty with first at 0, or begins and ends with a used cell. Empty
// cells in the middle are kept as holes.
struct TXshLevelColumn::Imp {
  std::vector<TXshCell> cells;
  int first = 0;
  std::unique_ptr<ColumnIconHandle> icon;
  TRaster32P white;

  // The icon of the first used cell's image as it is now: the cell may show
  // another image since it was set (the level's frames were edited), and
  // the image may have been drawn on (its icon is then drawn again).
  TRaster32P currentIcon();

  // With no cells this is first - 1, so range tests against it fail for every row and setCells can
  // size an empty vector with the same formula.
  int last() const { return first + int(cells.size()) - 1; }
  void trimEnd() {
    while (!cells.empty() && cells.back().isEmpty()) cells.pop_back();
    if (cells.empty()) first = 0;
  }
  // Dropped cells move the offset by the same number, so the others keep their rows: first 4 with
  // two leading holes becomes first 6.
  void trimStart() {
    auto firstUsed = std::find_if(cells.begin(), cells.end(), [](const TXshCell &c) { return !c.isEmpty(); });
    int dropped = int(firstUsed - cells.begin());
    cells.erase(cells.begin(), firstUsed);
    first += dropped;
    if (cells.empty()) first = 0;
  }
};

TXshLevelColumn::TXshLevelColumn() : m_imp(std::make_unique<Imp>()) { updateIcon(); }

TXshLevelColumn::~TXshLevelColumn() = default;

// The reference points into the vector; an edit of the column can invalidate it.
const TXshCell &TXshLevelColumn::getCell(int row) const {
  if (row < m_imp->first || row > m_imp->last()) return emptyCell();
  return m_imp->cells[row - m_imp->first];
}

void TXshLevelColumn::getCells(int row, int count, TXshCell cells[]) const {
  for (int i = 0; i < count; ++i) cells[i] = getCell(row + i);
}

int TXshLevelColumn::getFirstRow() const { return m_imp->first; }

void TXshLevelColumn::setCell(int row, const TXshCell &newCell) {
  if (row < 0) return;
  const TXshCell cell = newCell;  // the caller's cell may live in this column
  Imp &m = *m_imp;
  if (m.cells.empty()) {
    if (cell.isEmpty()) return;
    m.cells.assign(1, cell);
    m.first = row;
    updateIcon();
    return;
  }
  if (row < m.first) {
    if (cell.isEmpty()) return;
    // Covers the rows from row up to the old first: with first 5 and row 2, three cells are added,
    // the new one and holes at 3 and 4.
    std::vector<TXshCell> front(size_t(m.first - row));
    front[0] = cell;
    m.cells.insert(m.cells.begin(), front.begin(), front.end());
    m.first = row;
    updateIcon();
    return;
  }
  int last = m.last();
  if (row > last) {
    if (cell.isEmpty()) return;
    // Fills the gap with holes before appending: last 5 and row 8 adds rows 6 and 7. The first
    // cell is untouched, so the icon needs no refresh.
    m.cells.resize(m.cells.size() + size_t(row - last - 1));
    m.cells.push_back(cell);
    return;
  }
  int oldFirst = m.first;
  m.cells[size_t(row - m.first)] = cell;
  if (cell.isEmpty()) {
    // When the column's only cell is emptied, row is both last and first; trimEnd then clears the
    // storage and resets first.
    if (row == last) m.trimEnd();
    else if (row == m.first) m.trimStart();
  }
  // Compared with the saved value because trimStart may already have moved first.
  if (row == oldFirst) updateIcon();
}

void TXshLevelColumn::setCells(int row, int count, const TXshCell cells[]) {
  if (count <= 0) return;
  if (row < 0) {
    if (row + count <= 0) return;
    // Skips the part above row 0: row -2 with count 5 writes the last three cells at rows 0 to 2.
    cells += -row;
    count += row;
    row = 0;
  }
  // The caller's cells may live in this column, which is about to grow.
  const std::vector<TXshCell> copy(cells, cells + count);
  cells = copy.data();
  Imp &m = *m_imp;
  if (m.cells.empty()) m.first = row;
  if (row < m.first) {
    m.cells.insert(m.cells.begin(), size_t(m.first - row), TXshCell());
    m.first = row;
  }
  int end = row + count - 1;
  if (end > m.last()) m.cells.resize(m.cells.size() + size_t(end - m.last()));
  std::copy(cells, cells + count, m.cells.begin() + (row - m.first));
  // The written block may itself begin or end with empty cells, or erase the old ends, so both
  // sides are trimmed.
  m.trimEnd();
  m.trimStart();
  updateIcon();
}

void TXshLevelColumn::insertCells(int row, int count) {
  Imp &m = *m_imp;
  if (count <= 0 || m.cells.empty() || row > m.last()) return;
  // Inserting at or above the first cell only moves the offset; no holes are stored.
  if (row <= m.first) {
    m.first += count;
    return;
  }
  m.cells.insert(m.cells.begin() + (row - m.first), size_t(count), TXshCell());
}

void TXshLevelColumn::clearCells(int row, int count) {
  Imp &m = *m_imp;
  if (count <= 0 || m.cells.empty()) return;
  // Clips the request to the stored rows; r0 > r1 means they don't meet.
  int r0 = std::max(row, m.first), r1 = std::min(row + count - 1, m.last());
  if (r0 > r1) return;
  if (r0 == m.first && r1 == m.last()) {
    m.cells.clear();
    m.first = 0;
  } else {
    std::fill(m.cells.begin() + (r0 - m.first), m.cells.begin() + (r1 - m.first + 1), TXshCell());
    m.trimEnd();
    m.trimStart();
  }
  updateIcon();
}

void TXshLevelColumn::removeCells(int row, int count) {
  Imp &m = *m_imp;
  if (count <= 0 || m.cells.empty() || row > m.last()) return;
  int removed = count;
  if (row < m.first) {
    if (row + count <= m.first) {
      m.first -= count;
      return;
    }
    // Only the part that overlaps stored cells is erased: with first 5, row 3 and count 4, two
    // cells go and the old row 7 lands on row 3.
    removed = row + count - m.first;
    m.first = row;
  }
  int offset = row - m.first;
  removed = std::min(removed, int(m.cells.size()) - offset);
  if (removed <= 0) return;
  if (offset == 0) {
    m.cells.erase(m.cells.begin(), m.cells.begin() + removed);
    // Erasing at the start can leave a hole in front, which must be trimmed before the icon is
    // taken.
    m.trimStart();
  } else {
    bool reachedEnd = offset + removed == int(m.cells.size());
    m.cells.erase(m.cells.begin() + offset, m.cells.begin() + offset + removed);
    if (reachedEnd) m.trimEnd();
  }
  if (m.cells.empty()) m.first = 0;
  updateIcon();
}

int TXshLevelColumn::getRowCount() const { return m_imp->cells.empty() ? 0 : m_imp->last() + 1; }

int TXshLevelColumn::getMaxFrame() const {
  int r0, r1;
  getRange(r0, r1);
  return r1;
}

int TXshLevelColumn::getRange(int &r0, int &r1) const {
  if (m_imp->cells.empty()) {
    // This pair keeps r1 - r0 + 1 equal to 0 and makes getMaxFrame return -1.
    r0 = 0, r1 = -1;
    return 0;
  }
  r0 = m_imp->first;
  r1 = m_imp->last();
  return r1 - r0 + 1;
}

// Grows both ways from row while the neighbours show the same level, whatever their frames; a hole
// or another level ends the range.
bool TXshLevelColumn::getLevelRange(int row, int &r0, int &r1) const {
  r0 = r1 = row;
  const TXshCell &cell = getCell(row);
  if (cell.isEmpty()) return false;
  TXshLevel *level = cell.getLevel();
  while (r0 > m_imp->first && getCell(r0 - 1).getLevel() == level) --r0;
  while (r1 < m_imp->last() && getCell(r1 + 1).getLevel() == level) ++r1;
  return true;
}

void TXshLevelColumn::shift(int delta) {
  if (m_imp->cells.empty()) return;  // an empty column keeps first row 0
  // Added in 64 bits so a large delta can't overflow before the clamp.
  long long first = (long long)m_imp->first + delta;
  m_imp->first = first < 0 ? 0 : int(std::min<long long>(first, MaxStoredRow));
}

TRaster32P TXshLevelColumn::Imp::currentIcon() {
  const TDimension size(IconWidth, IconHeight);
  if (cells.empty()) {
    icon.reset();
    if (!white) white = makeWhiteIcon(size);
    return white;
  }
  white = TRaster32P();
  TImageP image = cells.front().getImage();
  // The handle is remade only when the first cell shows a different image object.
  if (!icon || icon->getImage() != image) icon = makeColumnIcon(image, size);
  return icon->getRaster();
}

void TXshLevelColumn::updateIcon() { m_icon = m_imp->currentIcon(); }

TRaster32P TXshLevelColumn::getIcon() const { return m_imp->currentIcon(); }

TXshColumn *TXshLevelColumn::clone() const {
  auto *column = new TXshLevelColumn();
  column->m_name = m_name;
  column->m_status = m_status;
  column->m_imp->cells = m_imp->cells;
  column->m_imp->first = m_imp->first;
  column->updateIcon();
  return column;
}

void TXshLevelColumn::saveData(TOStream &os) {
  os.child("status") << m_status;
  int r0, r1;
  if (getRange(r0, r1) == 0) return;
  os.openChild("cells");
  for (int row = r0; row <= r1;) {
    const TXshCell &cell = getCell(row);
    if (cell.isEmpty()) {
      ++row;
      continue;
    }
    TXshLevel *level = cell.getLevel();
    int firstFrame = cell.getFrameId().getNumber();
    // A run keeps one frame letter ("4b", "6b"), written after the step.
    char letter = cell.getFrameId().getLetter();
    auto continues = [&](const TXshCell &next) {
      return next.getLevel() == level && next.getFrameId().getLetter() == letter;
    };
    // The first two cells set the step and later ones must fit it: frames 1 2 3 5 7 become a run
    // of three with step 1, then a run of two with step 2. A lone cell has step 0.
    int count = 1, step = 0;
    if (row < r1 && continues(getCell(row + 1))) {
      step = getCell(row + 1).getFrameId().getNumber() - firstFrame;
      count = 2;
      while (row + count <= r1) {
        const TXshCell &next = getCell(row + count);
        if (!continues(next) ||
            (long long)next.getFrameId().getNumber() != (long long)firstFrame + (long long)count * step)
          break;
        ++count;
      }
    }
    os.openChild("cell");
    os << row << count;
    os << static_cast<TPersist *>(level);
    os << firstFrame << step;
    if (letter) os << std::string(1, letter);
    os.closeChild();
    row += count;
  }
  os.closeChild();
}

void TXshLevelColumn::loadData(TIStream &is) {
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag == "status") {
      is >> m_status;
    } else if (tag == "cells") {
      while (is.matchTag(tag)) {
        if (tag != "cell") throw readError(is, "TXshLevelColumn, unknown tag(2): " + tag);
        int row = 1, count = 1, firstFrame = 1, step = 0;
        TPersist *object = nullptr;
        is >> row >> count >> object;
        TXshLevelP level(dynamic_cast<TXshLevel *>(object));
        // A null object is accepted and its run skipped below; an object of another type is an
        // error.
        if (object && !level) {
          discardStoredObject(object);
          throw readError(is, "TXshLevelColumn, expected a level in the cell run");
        }
        is >> firstFrame >> step;
        char letter = 0;
        // The letter is optional, so it is read only if the element has something left.
        if (!is.eos()) {
          std::string word;
          is >> word;
          if (word.size() != 1 || !std::isalpha((unsigned char)word[0]))
            throw readError(is, "TXshLevelColumn, bad frame letter in the cell run");
          letter = word[0];
        }
        // Checked before the loop below, so a bad count can't make the column grow without limit.
        if (row < 0 || count < 1 || (long long)row + count > MaxStoredRow)
          throw readError(is, "TXshLevelColumn, bad cell run at row " + std::to_string(row));
        // Frame numbers change evenly, so checking the last one, in 64 bits, bounds the whole run.
        long long lastFrame = (long long)firstFrame + (long long)(count - 1) * step;
        if (lastFrame < -2147483647LL || lastFrame > 2147483647LL)
          throw readError(is, "TXshLevelColumn, bad cell run at row " + std::to_string(row));
        if (level)
          for (int i = 0; i < count; ++i)
            setCell(row + i, TXshCell(level, TFrameId(firstFrame + i * step, letter)));
        is.closeChild();
      }
    } else {
      throw readError(is, "TXshLevelColumn, unknown tag: " + tag);
    }
    is.closeChild();
  }
}

const TPersistDeclaration *TXshLevelColumn::getDeclaration() const { return &levelColumnDeclaration; }
