#include "xshcellselection.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "imagedata.h"
#include "imagesset.h"
#include "levelset.h"
#include "tapplication.h"
#include "texception.h"
#include "tlevel.h"
#include "tmemorysize.h"
#include "tmessage.h"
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
#include "xshcelledits.h"
#include "xshkeyframeselection.h"
#include "xshpastebuffer.h"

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
  // The sounds this keeps that `other` does not (an edit gives a column a
  // new sound).
  std::size_t bytesBeyond(const SoundStates &other) const {
    THeldObjects mine, theirs;
    for (const Entry &e : entries) mine.addSound(e.track.getPointer());
    for (const Entry &e : other.entries) theirs.addSound(e.track.getPointer());
    return mine.bytesBeyond(theirs);
  }
  void write() const {
    for (const Entry &e : entries) {
      TXshColumn *column = getCurrentXsheet()->getColumn(e.column);
      if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
        sound->setSoundTrack(e.firstRow, e.track, sound->getVolume());
    }
    // A sound put back changes its rows: the count follows them.
    if (!entries.empty()) getCurrentXsheet()->updateFrameCount();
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
    return int(std::min<size_t>(sizeof(*this) + n * sizeof(TXshCell) + m_soundBefore.bytesBeyond(m_soundAfter), INT_MAX));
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
    TApplication *app = TApplication::instance();
    TSceneModel &scene = app->getScene();
    for (const TXshLevelP &level : m_levels) scene.removeLevel(level.getPointer());
    // Level-frame mode on a clone taken out gives way to the current cell.
    const TXshLevelP shown(app->getCurrentLevel());
    if (app->isLevelMode() && std::find(m_levels.begin(), m_levels.end(), shown) != m_levels.end())
      app->setCurrentCellNoFrameNotify(app->getCurrentRow(), 1);
    changed();
  }
  void redo() const override {
    // A level made since, kept empty for its redo, gives up a clone's name.
    LevelSet *cast = TApplication::instance()->getScene().getLevelSet();
    for (const TXshLevelP &level : m_levels) cast->insertOverEmptyLevel(level.getPointer());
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

namespace {

// Each sound column's whole sound kept in the copy of its rows, for the
// undo of the cut or clear about to change it.
void keepSoundsBefore(const TDataP &data, int c0) {
  auto *buffer = dynamic_cast<XshPasteBuffer *>(data.getPointer());
  if (!buffer) return;
  for (int k = 0; k < buffer->getColumnCount(); ++k) {
    TXshColumn *column = getCurrentXsheet()->getColumn(c0 + k);
    if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
      buffer->setSoundBefore(k, sound->getFirstRow(), sound->getSoundTrack());
  }
}

}  // namespace

TDataP XshCellSelection::cut() {
  TDataP data = copy();
  if (!data) return data;
  keepSoundsBefore(data, m_c0);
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
  keepSoundsBefore(data, m_c0);
  TXsheet *sheet = getCurrentXsheet();
  int rows = getRowCount();
  for (int c = m_c0; c <= m_c1; ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
      sound->removeRows(m_r0, rows);
    else
      sheet->clearCells(m_r0, c, rows);
  }
  // A sound's rows cleared at its end trim its silence.
  sheet->updateFrameCount();
  notifyCellsEdited();
  return data;
}

namespace {

// The level a paste of strokes made, for its redo, and the main slot before
// and after it: made at the root where no level held the slot, the level
// took it.
class PastedLevel final : public TData {
public:
  PastedLevel(const TXshLevelP &level, const TXshLevelP &mainBefore, const TXshLevelP &mainAfter)
      : m_level(level), m_mainBefore(mainBefore), m_mainAfter(mainAfter) {}
  TData *clone() const override { return new PastedLevel(*this); }
  // The main slot as it was before (after) the paste.
  void putBackMain(bool after) const {
    TSceneModel &scene = TApplication::instance()->getScene();
    const TXshLevelP &main = after ? m_mainAfter : m_mainBefore;
    if (scene.getMainLevel() == main.getPointer()) return;
    TSceneModel::Slots slots = scene.getSlots();
    slots.main = main;
    scene.putBackLayout(slots, {});
  }
  TXshLevelP m_level, m_mainBefore, m_mainAfter;
};

// The levels a paste of cells put back in the cast, which had let go of
// them, each with its name before: the paste's undo takes them out again.
// With them the sound columns the paste reached, as they were: its undo
// puts them back whole (the cut of the pasted rows keeps the rows and
// silence the paste added before the sound).
class PutBackLevels final : public TData {
public:
  TData *clone() const override { return new PutBackLevels(*this); }
  // The sounds from before the paste (it gave their columns new ones); the
  // levels are the scene's after it.
  std::size_t getMemorySize() const override {
    std::size_t bytes = TMemorySize::block(sizeof(*this)) + TMemorySize::of(m_levels);
    for (const SoundStates::Entry &e : m_sounds.entries) bytes += TMemorySize::sound(e.track.getPointer());
    return bytes;
  }
  struct Entry {
    TXshLevelP level;
    std::wstring before, after;
  };
  std::vector<Entry> m_levels;
  SoundStates m_sounds;
};

// The levels of pasted cells that the cast let go of come back to it, as a
// layout update would have them (renamed when their name is taken). At the
// paste's redo (`done`, what the paste put back) each one takes the name the
// paste gave it, which a level made since, kept empty for its redo, gives up.
TDataP putBackLevels(const std::vector<TXshLevel *> &levels, bool again, const TDataP &done,
                     SoundStates sounds = {}) {
  LevelSet *cast = TApplication::instance()->getScene().getLevelSet();
  const auto *given = again ? dynamic_cast<const PutBackLevels *>(done.getPointer()) : nullptr;
  auto *putBack = new PutBackLevels();
  TDataP held(putBack);
  putBack->m_sounds = std::move(sounds);
  for (TXshLevel *level : levels) {
    bool inCast = !level;
    for (int i = 0; i < cast->getLevelCount() && !inCast; ++i) inCast = cast->getLevel(i) == level;
    if (inCast) continue;
    const std::wstring before = level->getName();
    if (given)
      for (const PutBackLevels::Entry &entry : given->m_levels)
        if (entry.level.getPointer() == level) level->setName(entry.after);
    if (!(again ? cast->insertOverEmptyLevel(level) : cast->insertLevel(level))) {
      level->setName(cast->getUniqueName(level->getName()));
      cast->insertLevel(level);
    }
    putBack->m_levels.push_back({TXshLevelP(level), before, level->getName()});
  }
  if (putBack->m_levels.empty()) return putBack->m_sounds.entries.empty() ? TDataP() : held;
  TObserverRegistry::instance()->notify(TCastChange());
  return held;
}

// Whether the payload would put level cells, frames or strokes into a sound
// column from `col` on: a sound column takes copied sound only (the undo of
// a paste there, a cut, would take the sound's rows).
bool reachesSound(TXsheet *sheet, int col, const TDataP &data) {
  auto isSound = [sheet](int c) {
    TXshColumn *column = sheet->getColumn(c);
    return column && column->getSoundColumn();
  };
  if (auto *buffer = dynamic_cast<XshPasteBuffer *>(data.getPointer())) {
    for (int k = 0; k < buffer->getColumnCount(); ++k)
      if (isSound(col + k) && !buffer->getSoundTrack(k)) return true;
    return false;
  }
  return (dynamic_cast<ImagesSet *>(data.getPointer()) || dynamic_cast<ImageData *>(data.getPointer())) &&
         isSound(col);
}

}  // namespace

TDataP XshCellSelection::paste(const TDataP &data) { return pasteCells(data, false); }

TDataP XshCellSelection::pasteCells(const TDataP &data, bool again, const TDataP &done) {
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
  // Refused before anything changes, with a word the paste command shows:
  // it then records no step.
  if (reachesSound(sheet, col, data)) {
    if (again) return nothing();
    throw TException(TMessage::makeText("E_SoundColumnTakesSoundOnly", TMessage::ArgList()));
  }
  TDataP made;
  if (auto *buffer = dynamic_cast<XshPasteBuffer *>(data.getPointer())) {
    int rows = buffer->getRowCount(), cols = buffer->getColumnCount();
    if (rows <= 0 || cols <= 0) return nothing();
    SoundStates sounds = SoundStates::read(col, col + cols - 1);
    selectCell(row, col);
    putBlock(buffer, true, false);
    selectCells(row, col, row + rows - 1, col + cols - 1);
    std::vector<TXshLevel *> levels;
    for (int k = 0; k < cols; ++k)
      for (int i = 0; i < rows; ++i) levels.push_back(buffer->getCell(i, k).getLevel());
    made = putBackLevels(levels, again, done, std::move(sounds));
  } else if (auto *frames = dynamic_cast<ImagesSet *>(data.getPointer())) {
    int m = frames->getFrameCount();
    if (m <= 0 || !frames->getLevel() || !acceptsCells(col)) return nothing();
    TXshLevelP level(frames->getLevel());
    sheet->insertCells(row, col, m);
    for (int i = 0; i < m; ++i) sheet->setCell(row + i, col, TXshCell(level, frames->getFrameId(i)));
    selectCells(row, col, row + m - 1, col);
    made = putBackLevels({level.getPointer()}, again, done);
  } else if (auto *strokes = dynamic_cast<ImageData *>(data.getPointer())) {
    if (!strokes->getImage() || !acceptsCells(col)) return nothing();
    TVectorImageP image(strokes->getImage()->clone());
    std::vector<int> all(size_t(image->getStrokeCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    image->notifyChangedStrokes(all);
    TSceneModel &scene = TApplication::instance()->getScene();
    const TXshLevelP mainBefore(scene.getMainLevel());
    TXshLevelP level(scene.createLevel());
    level->getLevel()->setFrame(TFrameId(1), TImageP(image.getPointer()));
    made = TDataP(new PastedLevel(level, mainBefore, TXshLevelP(scene.getMainLevel())));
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
  return made;
}

void XshCellSelection::pasteAgain(const TDataP &data, const TDataP &replaced) {
  auto *made = dynamic_cast<PastedLevel *>(replaced.getPointer());
  int row = m_r0, col = m_c0;
  if (isEmpty()) {
    TApplication *app = TApplication::instance();
    row = app->getCurrentRow(), col = app->getCurrentColumn();
  }
  if (!made || col < 0 || row < 0) {
    pasteCells(data, true, replaced);
    return;
  }
  // The level the paste made, back with its cell; a level made since, kept
  // empty for its redo, gives up its name.
  TApplication::instance()->getScene().getLevelSet()->insertOverEmptyLevel(made->m_level.getPointer());
  made->putBackMain(true);
  TXsheet *sheet = getCurrentXsheet();
  sheet->insertCells(row, col, 1);
  sheet->setCell(row, col, TXshCell(made->m_level, TFrameId(1)));
  selectCell(row, col);
  sheet->updateFrameCount();
  notifyCellsEdited();
  TObserverRegistry::instance()->notify(TCastChange());
  notifyOwner();
}

namespace {

// The rows of a sound column given their copied sound back in place, no
// row moving: the rows cleared, from which the column's silence was
// trimmed, and the sound around them.
void putSoundBack(TXshSoundColumn *sound, int row, int rows, const TSoundTrackP &copied) {
  if (sound->isLocked()) return;
  const int first = sound->getFirstRow(), end = first + sound->getRowCount();
  const int from = std::min(row, first), to = std::max(row + rows, end);
  TSoundTrackP whole = sound->extractSoundTrack(from, to - from);
  whole->copy(copied, (row - from) * sound->getSamplesPerFrame());
  sound->setSoundTrack(from, whole, sound->getVolume());
  sound->trimSilence();
}

}  // namespace

void XshCellSelection::restoreContent(const TDataP &data, bool insert) {
  // The undo of a paste of strokes: the level it made leaves the cast.
  if (auto *made = dynamic_cast<PastedLevel *>(data.getPointer())) {
    std::vector<TXshLevel *> used;
    TSceneModel &scene = TApplication::instance()->getScene();
    scene.getParentXsheet()->getUsedLevels(used);
    if (std::find(used.begin(), used.end(), made->m_level.getPointer()) == used.end()) {
      scene.removeLevel(made->m_level.getPointer());
      TObserverRegistry::instance()->notify(TCastChange());
    }
    made->putBackMain(false);
    return;
  }
  // The undo of a paste of cells: the levels it put back leave the cast.
  if (auto *putBack = dynamic_cast<PutBackLevels *>(data.getPointer())) {
    TSceneModel &scene = TApplication::instance()->getScene();
    LevelSet *cast = scene.getLevelSet();
    std::vector<TXshLevel *> used;
    scene.getParentXsheet()->getUsedLevels(used);
    TApplication *app = TApplication::instance();
    bool shownGoes = false;
    for (const auto &[level, name, after] : putBack->m_levels) {
      if (std::find(used.begin(), used.end(), level.getPointer()) != used.end() ||
          cast->getLevelByName(level->getName()) != level.getPointer())
        continue;
      shownGoes |= level.getPointer() == app->getCurrentLevel();
      cast->removeLevel(level.getPointer());
      level->setName(name);
    }
    // Level-frame mode on a level taken out gives way to the current cell.
    if (shownGoes && app->isLevelMode()) app->setCurrentCellNoFrameNotify(app->getCurrentRow(), 1);
    putBack->m_sounds.write();
    if (!putBack->m_levels.empty()) TObserverRegistry::instance()->notify(TCastChange());
    return;
  }
  if (auto *buffer = dynamic_cast<XshPasteBuffer *>(data.getPointer())) putBlock(buffer, insert, true);
}

void XshCellSelection::putBlock(const XshPasteBuffer *buffer, bool insert, bool undo) {
  if (isEmpty()) return;
  TXsheet *sheet = getCurrentXsheet();
  int rows = buffer->getRowCount();
  for (int k = 0; k < buffer->getColumnCount(); ++k) {
    TXshColumn *column = sheet->getColumn(m_c0 + k);
    TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr;
    int firstRow = 0;
    TSoundTrackP before;
    if (sound && undo && buffer->getSoundBefore(k, firstRow, before)) {
      // Whole, as the row edits trim silence and a cut's copy holds rows
      // beyond the sound.
      if (!sound->isLocked()) sound->setSoundTrack(firstRow, before, sound->getVolume());
      continue;
    }
    if (sound && buffer->getSoundTrack(k)) {
      if (insert || !sound->getSoundTrack())
        sound->insertSoundTrack(m_r0, buffer->getSoundTrack(k), rows);
      else
        putSoundBack(sound, m_r0, rows, buffer->getSoundTrack(k));
      continue;
    }
    if (insert) sheet->insertCells(m_r0, m_c0 + k, rows);
    for (int i = 0; i < rows; ++i) sheet->setCell(m_r0 + i, m_c0 + k, buffer->getCell(i, k));
  }
  // Sounds put back whole or in part change their rows.
  sheet->updateFrameCount();
  notifyCellsEdited();
}
