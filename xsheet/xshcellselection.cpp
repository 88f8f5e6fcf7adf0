#include "xshcellselection.h"

#include <algorithm>
#include <vector>

#include "imagedata.h"
#include "imagesset.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tobserverregistry.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"
#include "xshkeyframeselection.h"
#include "xshpastebuffer.h"

namespace {

// After cells were inserted, moved, retimed or replaced: the current image,
// the stage, the headers and the sheet are refreshed, so the viewer shows
// what the current row now holds.
void notifyCellsEdited() {
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TStageChange());
  registry->notify(TColumnHeadChange(-2));
  registry->notify(TXsheetChange());
}

// A column takes level cells when it is missing, or an unlocked empty or
// level column.
bool acceptsCells(int c) {
  TXshColumn *column = getCurrentXsheet()->getColumn(c);
  return !column || (!column->isLocked() && (column->isEmpty() || column->getLevelColumn()));
}

void restoreCells(TSelectionOwner *owner, const int s[4]) {
  if (!owner) return;
  XshCellSelection saved;
  saved.selectCells(s[0], s[1], s[2], s[3]);
  if (s[2] < s[0]) saved.selectNone();
  owner->restoreSelection(&saved);
}

// The cells of columns c0..c1 from row r0 to each column's end.
struct ColumnTails {
  int r0 = 0, c0 = 0;
  std::vector<std::vector<TXshCell>> cells;

  static ColumnTails read(int r0, int c0, int c1) {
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
  bool operator==(const ColumnTails &o) const { return r0 == o.r0 && c0 == o.c0 && cells == o.cells; }
  // Writes the tails back, clearing what another tail of the column covered.
  void write(const ColumnTails &other) const {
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
};

// Undo of a timing command: the columns' tails and the selection before
// and after.
class CellTimingUndo final : public TUndo {
public:
  CellTimingUndo(ColumnTails before, ColumnTails after, XshCellSelection *owner, int before4[4], int after4[4])
      : m_before(std::move(before)), m_after(std::move(after)), m_owner(owner->getOwner()) {
    std::copy(before4, before4 + 4, m_selBefore);
    std::copy(after4, after4 + 4, m_selAfter);
  }
  int getSize() const override {
    size_t n = 0;
    for (auto &v : m_before.cells) n += v.size();
    for (auto &v : m_after.cells) n += v.size();
    return int(sizeof(*this) + n * sizeof(TXshCell));
  }
  void undo() const override {
    m_before.write(m_after);
    restore(m_selBefore);
  }
  void redo() const override {
    m_after.write(m_before);
    restore(m_selAfter);
  }

private:
  void restore(const int s[4]) const { restoreCells(m_owner, s); }
  ColumnTails m_before, m_after;
  TSelectionOwner *m_owner;
  int m_selBefore[4], m_selAfter[4];
};

}  // namespace

void XshCellSelection::selectCells(int r0, int c0, int r1, int c1) {
  m_r0 = std::min(r0, r1), m_r1 = std::max(r0, r1);
  m_c0 = std::min(c0, c1), m_c1 = std::max(c0, c1);
}

TSelection *XshCellSelection::clone() const {
  auto *s = new XshCellSelection();
  s->m_r0 = m_r0, s->m_c0 = m_c0, s->m_r1 = m_r1, s->m_c1 = m_c1;
  return s;
}

TSelection *XshCellSelection::cloneWithOwner(const TDataP &data) const {
  if (!XshKeyFrameSelection::isKeyFrameData(data)) return TSelection::cloneWithOwner(data);
  auto *keys = new XshKeyFrameSelection();
  keys->init(getOwner(), getCommands());
  if (isEmpty()) {
    TApplication *app = TApplication::instance();
    keys->select(app->getCurrentRow(), app->getCurrentColumn());
  } else {
    keys->select(m_r0, m_c0);
  }
  return keys;
}

bool XshCellSelection::assign(TSelection *other) {
  auto *cells = dynamic_cast<XshCellSelection *>(other);
  if (!cells) return false;
  if (cells != this) m_r0 = cells->m_r0, m_c0 = cells->m_c0, m_r1 = cells->m_r1, m_c1 = cells->m_c1;
  makeCurrent(this);
  notifyOwner();
  return true;
}

// Runs a timing edit; one undo record when it changed the sheet.
template <class Edit>
static void timingCommand(XshCellSelection *s, int newR1, Edit edit) {
  if (s->isEmpty()) return;
  int r0, c0, r1, c1;
  s->getSelectedCells(r0, c0, r1, c1);
  ColumnTails before = ColumnTails::read(r0, c0, c1);
  edit(r0, c0, r1, c1);
  ColumnTails after = ColumnTails::read(r0, c0, c1);
  if (before == after) return;
  int selBefore[4] = {r0, c0, r1, c1}, selAfter[4] = {r0, c0, newR1, c1};
  s->selectCells(r0, c0, newR1, c1);
  notifyCellsEdited();
  s->notifyOwner();
  TUndoManager::manager()->add(new CellTimingUndo(std::move(before), std::move(after), s, selBefore, selAfter));
}

void XshCellSelection::reverseCells() {
  timingCommand(this, m_r1, [](int r0, int c0, int r1, int c1) { getCurrentXsheet()->reverseCells(r0, c0, r1, c1); });
}

void XshCellSelection::swingCells() {
  timingCommand(this, m_r1 + (m_r1 - m_r0),
                [](int r0, int c0, int r1, int c1) { getCurrentXsheet()->swingCells(r0, c0, r1, c1); });
}

void XshCellSelection::stepCells(int n) {
  timingCommand(this, m_r0 + n * getRowCount() - 1,
                [n](int r0, int c0, int r1, int c1) { getCurrentXsheet()->stepCells(r0, c0, r1, c1, n); });
}

void XshCellSelection::eachCells(int n) {
  int rows = getRowCount();
  if (rows < n) return;
  int kept = (rows + n - 1) / n;
  timingCommand(this, m_r0 + kept - 1,
                [n](int r0, int c0, int r1, int c1) { getCurrentXsheet()->eachCells(r0, c0, r1, c1, n); });
}

namespace {

// The soundtracks of the sound columns among c0..c1, for undo.
struct SoundStates {
  struct Entry {
    int column, firstRow;
    TSoundTrackP track;
  };
  std::vector<Entry> entries;

  static SoundStates read(int c0, int c1) {
    SoundStates s;
    for (int c = c0; c <= c1; ++c) {
      TXshColumn *column = getCurrentXsheet()->getColumn(c);
      if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
        s.entries.push_back({c, sound->getFirstRow(), sound->getSoundTrack()});
    }
    return s;
  }
  bool operator==(const SoundStates &o) const {
    if (entries.size() != o.entries.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].column != o.entries[i].column || entries[i].firstRow != o.entries[i].firstRow ||
          entries[i].track != o.entries[i].track)
        return false;
    return true;
  }
  void write() const {
    for (const Entry &e : entries) {
      TXshColumn *column = getCurrentXsheet()->getColumn(e.column);
      if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
        sound->setSoundTrack(e.firstRow, e.track, sound->getVolume());
    }
  }
};

// Empty rows inserted at the top of a block: level cells and sound.
class InsertEmptyCellUndo final : public TUndo {
public:
  InsertEmptyCellUndo(ColumnTails before, ColumnTails after, SoundStates soundBefore, SoundStates soundAfter)
      : m_before(std::move(before)), m_after(std::move(after)), m_soundBefore(std::move(soundBefore)),
        m_soundAfter(std::move(soundAfter)) {}
  int getSize() const override {
    size_t n = 0;
    for (auto &v : m_before.cells) n += v.size();
    for (auto &v : m_after.cells) n += v.size();
    return int(sizeof(*this) + n * sizeof(TXshCell));
  }
  void undo() const override {
    m_before.write(m_after);
    m_soundBefore.write();
    notifyCellsEdited();
  }
  void redo() const override {
    m_after.write(m_before);
    m_soundAfter.write();
    notifyCellsEdited();
  }

private:
  ColumnTails m_before, m_after;
  SoundStates m_soundBefore, m_soundAfter;
};

// Silence for `count` rows at `row`: above the sound it moves down.
void insertSoundRows(TXshSoundColumn *sound, int row, int count) {
  if (sound->isLocked()) return;
  int first = sound->getFirstRow();
  if (row <= first)
    sound->shiftFirstRow(count);
  else if (row < first + sound->getRowCount())
    sound->insertBlankRows(row, count);
}

}  // namespace

void XshCellSelection::insertCells() {
  int r0 = m_r0, c0 = m_c0, c1 = m_c1, rows = getRowCount();
  if (isEmpty() || m_c0 < 0) {
    TApplication *app = TApplication::instance();
    c0 = c1 = app->getCurrentColumn();
    r0 = app->getCurrentRow();
    rows = std::max(rows, 1);
  }
  if (c0 < 0 || r0 < 0) return;
  TXsheet *sheet = getCurrentXsheet();
  ColumnTails before = ColumnTails::read(r0, c0, c1);
  SoundStates soundBefore = SoundStates::read(c0, c1);
  for (int c = c0; c <= c1; ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
      insertSoundRows(sound, r0, rows);
    else
      sheet->insertCells(r0, c, rows);
  }
  ColumnTails after = ColumnTails::read(r0, c0, c1);
  SoundStates soundAfter = SoundStates::read(c0, c1);
  if (before == after && soundBefore == soundAfter) return;
  sheet->updateFrameCount();
  notifyCellsEdited();
  TUndoManager::manager()->add(
      new InsertEmptyCellUndo(std::move(before), std::move(after), std::move(soundBefore), std::move(soundAfter)));
}

// ---- clone level ----

namespace {

struct CellChange {
  int row, col;
  TXshCell before, after;
};

class CloneLevelUndo final : public TUndo {
public:
  CloneLevelUndo(std::vector<TXshLevelP> levels, std::vector<CellChange> changes)
      : m_levels(std::move(levels)), m_changes(std::move(changes)) {}
  int getSize() const override {
    return int(sizeof(*this) + m_changes.size() * sizeof(CellChange) + m_levels.size() * sizeof(TXshLevel));
  }
  void undo() const override {
    TXsheet *sheet = getCurrentXsheet();
    for (const CellChange &c : m_changes) sheet->setCell(c.row, c.col, c.before);
    TSceneModel &scene = TApplication::instance()->getScene();
    for (const TXshLevelP &level : m_levels) scene.removeLevel(level.getPointer());
    changed();
  }
  void redo() const override {
    TSceneModel &scene = TApplication::instance()->getScene();
    for (const TXshLevelP &level : m_levels) scene.insertLevel(level.getPointer());
    TXsheet *sheet = getCurrentXsheet();
    for (const CellChange &c : m_changes) sheet->setCell(c.row, c.col, c.after);
    changed();
  }

private:
  static void changed() {
    TApplication::instance()->updateCurrentImage();
    TObserverRegistry::instance()->notify(TCastChange());
    TObserverRegistry::instance()->notify(TXsheetChange());
  }
  // Held: the set lets go of them while they are undone.
  std::vector<TXshLevelP> m_levels;
  std::vector<CellChange> m_changes;
};

}  // namespace

void XshCellSelection::cloneLevel() {
  if (isEmpty()) return;
  TXsheet *sheet = getCurrentXsheet();
  TSceneModel &scene = TApplication::instance()->getScene();
  std::vector<TXshLevelP> levels;
  std::vector<CellChange> changes;
  for (int c = std::max(m_c0, 0); c <= m_c1; ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (!column || column->isLocked() || !column->getLevelColumn()) continue;
    TXshLevelP level;
    int next = 1;
    for (int r = m_r0; r <= m_r1; ++r) {
      TXshCell cell = sheet->getCell(r, c);
      TVectorImageP image(cell.getImage());
      if (!image) continue;
      if (!level) {
        level = TXshLevelP(scene.createLevel());
        levels.push_back(level);
      }
      TFrameId fid(next++);
      level->getLevel()->setFrame(fid, TImageP(image->clone()));
      TXshCell cloned(level, fid);
      sheet->setCell(r, c, cloned);
      changes.push_back({r, c, cell, cloned});
    }
  }
  if (changes.empty()) return;
  notifyCellsEdited();
  TObserverRegistry::instance()->notify(TCastChange());
  TUndoManager::manager()->add(new CloneLevelUndo(std::move(levels), std::move(changes)));
}

void XshCellSelection::setKeyframes() {
  if (isEmpty()) return;
  TXsheet *sheet = getCurrentXsheet();
  TPegbarId id = m_c0 < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(m_c0);
  toggleKeyframe(sheet->getPegbar(id), m_r0);
}

// ---- extension ----

struct XshCellSelection::Extension {
  ColumnTails before;
  int r0, c0, r1, c1, last;
  std::vector<std::vector<TXshCell>> block;  // per column, rows r0..r1
};

void XshCellSelection::beginExtension() {
  if (isEmpty()) return;
  auto e = std::make_shared<Extension>();
  e->r0 = m_r0, e->c0 = m_c0, e->r1 = m_r1, e->c1 = m_c1, e->last = m_r1;
  e->before = ColumnTails::read(m_r0, m_c0, m_c1);
  TXsheet *sheet = getCurrentXsheet();
  for (int c = m_c0; c <= m_c1; ++c) {
    std::vector<TXshCell> cells;
    for (int r = m_r0; r <= m_r1; ++r) cells.push_back(sheet->getCell(r, c));
    e->block.push_back(std::move(cells));
  }
  m_extension = e;
}

void XshCellSelection::extendTo(int lastRow) {
  Extension *e = m_extension.get();
  if (!e) return;
  lastRow = std::max(lastRow, e->r0);
  if (lastRow == e->last) return;
  TXsheet *sheet = getCurrentXsheet();
  int rows = e->r1 - e->r0 + 1;
  for (int c = e->c0; c <= e->c1; ++c) {
    if (lastRow > e->last) {
      sheet->insertCells(e->last + 1, c, lastRow - e->last);
      for (int j = e->last + 1; j <= lastRow; ++j)
        sheet->setCell(j, c, e->block[size_t(c - e->c0)][size_t((j - e->r0) % rows)]);
    } else {
      sheet->removeCells(lastRow + 1, c, e->last - lastRow);
    }
  }
  e->last = lastRow;
  selectCells(e->r0, e->c0, lastRow, e->c1);
  notifyCellsEdited();
  notifyOwner();
}

void XshCellSelection::endExtension() {
  std::shared_ptr<Extension> e = std::move(m_extension);
  if (!e) return;
  ColumnTails after = ColumnTails::read(e->r0, e->c0, e->c1);
  if (after == e->before) return;
  int selBefore[4] = {e->r0, e->c0, e->r1, e->c1}, selAfter[4] = {e->r0, e->c0, e->last, e->c1};
  TUndoManager::manager()->add(new CellTimingUndo(std::move(e->before), std::move(after), this, selBefore, selAfter));
}

// ---- moving ----

namespace {

struct MoveBlock {
  int rows = 0, cols = 0;
  std::vector<bool> skip;
  bool shift = false;

  // Moves the block at (a, b) to (c, d).
  void move(int a, int b, int c, int d) const {
    TXsheet *sheet = getCurrentXsheet();
    if (shift) {
      for (int i = 0; i < cols; ++i)
        if (!skip[size_t(i)])
          if (TXshColumn *column = sheet->getColumn(b + i)) column->shift(c - a);
    } else {
      std::vector<std::vector<TXshCell>> cells;
      cells.resize(size_t(cols));
      for (int i = 0; i < cols; ++i) {
        if (skip[size_t(i)]) continue;
        cells[size_t(i)].resize(size_t(rows));
        sheet->getCells(a, b + i, rows, cells[size_t(i)].data());
        sheet->removeCells(a, b + i, rows);
      }
      for (int i = 0; i < cols; ++i) {
        if (skip[size_t(i)]) continue;
        sheet->insertCells(c, d + i, rows);
        sheet->setCells(c, d + i, rows, cells[size_t(i)].data());
      }
    }
    sheet->updateFrameCount();
    notifyCellsEdited();
  }
};

class CellMovementUndo final : public TUndo {
public:
  CellMovementUndo(MoveBlock block, int a, int b, int c, int d, TSelectionOwner *owner)
      : m_block(std::move(block)), m_a(a), m_b(b), m_c(c), m_d(d), m_owner(owner) {}
  int getSize() const override { return int(sizeof(*this) + m_block.skip.size() / 8); }
  void undo() const override { go(m_c, m_d, m_a, m_b); }
  void redo() const override { go(m_a, m_b, m_c, m_d); }

private:
  void go(int a, int b, int c, int d) const {
    m_block.move(a, b, c, d);
    if (!m_owner) return;
    XshCellSelection saved;
    saved.selectCells(c, d, c + m_block.rows - 1, d + m_block.cols - 1);
    m_owner->restoreSelection(&saved);
  }
  MoveBlock m_block;
  int m_a, m_b, m_c, m_d;
  TSelectionOwner *m_owner;
};

}  // namespace

struct XshCellSelection::Move {
  MoveBlock block;
  int r0, c0;          // where the block started
  int offR, offC;      // block origin minus the press cell
  int lastRow, lastCol;
  bool movable = false;
};

void XshCellSelection::beginMove(int pressRow, int pressCol) {
  if (isEmpty()) return;
  auto m = std::make_shared<Move>();
  m->block.rows = getRowCount(), m->block.cols = m_c1 - m_c0 + 1;
  for (int c = m_c0; c <= m_c1; ++c) {
    TXshColumn *column = getCurrentXsheet()->getColumn(c);
    bool skip = !column || column->isLocked() || column->isEmpty();
    if (!skip && !column->getLevelColumn()) m->block.shift = true;
    m->movable = m->movable || !skip;
    m->block.skip.push_back(skip);
  }
  m->r0 = m_r0, m->c0 = m_c0, m->offR = m_r0 - pressRow, m->offC = m_c0 - pressCol;
  m->lastRow = pressRow, m->lastCol = pressCol;
  m_move = m;
}

void XshCellSelection::moveTo(int row, int col) {
  Move *m = m_move.get();
  if (!m || !m->movable) return;
  row = std::max(row, -m->offR), col = std::max(col, -m->offC);
  if (m->block.shift) col = m->lastCol;
  if (row == m->lastRow && col == m->lastCol) return;
  int from = m->lastCol + m->offC, to = col + m->offC;
  auto fits = [m](int left) {
    for (int i = 0; i < m->block.cols; ++i)
      if (!m->block.skip[size_t(i)] && !acceptsCells(left + i)) return false;
    return true;
  };
  while (to != from && !fits(to)) to += to > from ? -1 : 1;
  int newR = row + m->offR;
  if (to == from && newR == m->lastRow + m->offR) return;
  m->block.move(m->lastRow + m->offR, from, newR, to);
  m->lastRow = row, m->lastCol = to - m->offC;
  selectCells(newR, to, newR + m->block.rows - 1, to + m->block.cols - 1);
  notifyOwner();
}

void XshCellSelection::endMove() {
  std::shared_ptr<Move> m = std::move(m_move);
  if (!m || !m->movable) return;
  int r = m->lastRow + m->offR, c = m->lastCol + m->offC;
  if (r == m->r0 && c == m->c0) return;
  TUndoManager::manager()->add(new CellMovementUndo(m->block, m->r0, m->c0, r, c, getOwner()));
}

// ---- clipboard ----

TDataP XshCellSelection::copy() {
  if (isEmpty()) return TDataP();
  TXsheet *sheet = getCurrentXsheet();
  int rows = getRowCount(), cols = m_c1 - m_c0 + 1;
  auto *buffer = new XshPasteBuffer(cols, rows);
  for (int k = 0; k < cols; ++k) {
    for (int i = 0; i < rows; ++i) buffer->setCell(i, k, sheet->getCell(m_r0 + i, m_c0 + k));
    TXshColumn *column = sheet->getColumn(m_c0 + k);
    if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
      buffer->setSoundTrack(k, sound->extractSoundTrack(m_r0, rows));
  }
  return TDataP(buffer);
}

TDataP XshCellSelection::cut() {
  TDataP data = copy();
  if (!data) return data;
  TXsheet *sheet = getCurrentXsheet();
  int rows = getRowCount();
  for (int c = m_c0; c <= m_c1; ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
      sound->cutSoundTrack(m_r0, rows);
    else
      sheet->removeCells(m_r0, c, rows);
  }
  sheet->updateFrameCount();
  notifyCellsEdited();
  return data;
}

TDataP XshCellSelection::deleteContent() {
  TDataP data = copy();
  if (!data) return data;
  TXsheet *sheet = getCurrentXsheet();
  int rows = getRowCount();
  for (int c = m_c0; c <= m_c1; ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
      sound->removeRows(m_r0, rows);
    else
      sheet->clearCells(m_r0, c, rows);
  }
  notifyCellsEdited();
  return data;
}

TDataP XshCellSelection::paste(const TDataP &data) {
  int row = m_r0, col = m_c0;
  if (isEmpty()) {
    TApplication *app = TApplication::instance();
    row = app->getCurrentRow(), col = app->getCurrentColumn();
  }
  // A paste that changes nothing leaves nothing selected, so that its undo
  // (which cuts the selection) takes nothing away either.
  auto nothing = [this] {
    selectNone();
    return TDataP();
  };
  if (col < 0 || row < 0) return nothing();
  TXsheet *sheet = getCurrentXsheet();
  if (auto *buffer = dynamic_cast<XshPasteBuffer *>(data.getPointer())) {
    int rows = buffer->getRowCount(), cols = buffer->getColumnCount();
    if (rows <= 0 || cols <= 0) return nothing();
    selectCell(row, col);
    restoreContent(data, true);
    selectCells(row, col, row + rows - 1, col + cols - 1);
  } else if (auto *frames = dynamic_cast<ImagesSet *>(data.getPointer())) {
    int m = frames->getFrameCount();
    if (m <= 0 || !frames->getLevel() || !acceptsCells(col)) return nothing();
    TXshLevelP level(frames->getLevel());
    sheet->insertCells(row, col, m);
    for (int i = 0; i < m; ++i) sheet->setCell(row + i, col, TXshCell(level, frames->getFrameId(i)));
    selectCells(row, col, row + m - 1, col);
  } else if (auto *strokes = dynamic_cast<ImageData *>(data.getPointer())) {
    if (!strokes->getImage() || !acceptsCells(col)) return nothing();
    TVectorImageP image(strokes->getImage()->clone());
    std::vector<int> all(size_t(image->getStrokeCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    image->notifyChangedStrokes(all);
    TXshLevelP level(TApplication::instance()->getScene().createLevel());
    level->getLevel()->setFrame(TFrameId(1), TImageP(image.getPointer()));
    sheet->insertCells(row, col, 1);
    sheet->setCell(row, col, TXshCell(level, TFrameId(1)));
    TObserverRegistry::instance()->notify(TCastChange());
    // The undo of the paste cuts the selection: it must be the new cell.
    selectCell(row, col);
  } else {
    return nothing();
  }
  sheet->updateFrameCount();
  notifyCellsEdited();
  notifyOwner();
  return TDataP();
}

void XshCellSelection::restoreContent(const TDataP &data, bool insert) {
  auto *buffer = dynamic_cast<XshPasteBuffer *>(data.getPointer());
  if (!buffer || isEmpty()) return;
  TXsheet *sheet = getCurrentXsheet();
  int rows = buffer->getRowCount();
  for (int k = 0; k < buffer->getColumnCount(); ++k) {
    TXshColumn *column = sheet->getColumn(m_c0 + k);
    TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr;
    if (sound && buffer->getSoundTrack(k)) {
      if (!insert) sound->removeRows(m_r0, rows);
      sound->insertSoundTrack(m_r0, buffer->getSoundTrack(k), rows);
      continue;
    }
    if (insert) sheet->insertCells(m_r0, m_c0 + k, rows);
    for (int i = 0; i < rows; ++i) sheet->setCell(m_r0 + i, m_c0 + k, buffer->getCell(i, k));
  }
  notifyCellsEdited();
}
