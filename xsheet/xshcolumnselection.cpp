/*
 * Moves whole columns between the current sheet, a paste buffer and the selection's index set.
 * Copying clones the columns and snapshots their pegbars; deleting copies first and then removes.
 * Paste and restore share one path: the circular check over all entries, one insertion per entry,
 * then a refresh that tells the application. Inserting empty columns sends its own notices and
 * adds its own undo record. Each insertion or removal shifts the indices to its right, so the
 * loops depend on their direction.
 */
#include "xshcolumnselection.h"

#include "tapplication.h"
#include "tmemorysize.h"
#include "texception.h"
#include "tobserverregistry.h"
#include "tpegbar.h"
#include "tpegbarimp.h"
#include "tpegbarparams.h"
#include "tscenemodel.h"
#include "txshchildcolumn.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshsoundcolumn.h"
#include "tundo.h"

namespace {

// After columns were taken out or put in: the scene changed.
void refresh(TXsheet *sheet) {
  // Comes first, so that the observers notified below already find the new frame count.
  sheet->updateFrameCount();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry::instance()->setSceneModified(true);
}

// Runs over the whole buffer before the callers touch the sheet or the selection, so a throw
// leaves both as they were.
void checkCircular(const XshColumnPasteBuffer *buffer) {
  TSceneModel &scene = TApplication::instance()->getScene();
  for (const XshColumnPasteBuffer::Entry &e : buffer->m_entries) {
    if (!e.column) continue;
    TXshChildColumn *child = e.column->getChildColumn();
    if (child && child->getXsheet() && scene.isOpenXsheet(child->getXsheet()))
      throw TException("circular reference");
  }
}

// Inserts a clone, so the same buffer can be pasted again. An entry without column still takes up
// a place, which keeps the later entries at their distance.
void insertEntry(TXsheet *sheet, int index, const XshColumnPasteBuffer::Entry &e) {
  if (e.column)
    sheet->insertColumn(index, e.column->clone());
  else
    sheet->insertEmptyColumn(index);
  // Only after the insertion does this index name the new column's pegbar; before, it belonged to
  // the column now shifted right.
  if (e.params) sheet->getPegbar(TPegbarId::getColumnId(index))->setParams(e.params.get());
}

// Keeps the indices from before the insertion. For {2, 5} redo inserts at 2 and 6, as the first
// new column shifts the second place. Undo removes 2, which brings the other new column from 6
// down to 5, and then removes 5. Both loops need the increasing order of the set.
class InsertEmptyColumnsUndo final : public TUndo {
public:
  explicit InsertEmptyColumnsUndo(const std::set<int> &indices) : m_indices(indices) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override {
    TXsheet *sheet = getCurrentXsheet();
    for (int index : m_indices) sheet->removeColumn(index);
    finish();
  }
  void redo() const override {
    TXsheet *sheet = getCurrentXsheet();
    int k = 0;
    for (int index : m_indices) sheet->insertEmptyColumn(index + k++);
    finish();
  }

private:
  static void finish() {
    // The selected indices may no longer stand for the same columns, so the selection is dropped.
    TSelection::makeCurrent(nullptr);
    TApplication::instance()->updateCurrentImage();
    TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
    TObserverRegistry::instance()->setSceneModified(true);
  }
  std::set<int> m_indices;
};

}  // namespace

TData *XshColumnPasteBuffer::clone() const {
  auto *copy = new XshColumnPasteBuffer();
  for (const Entry &e : m_entries)
    copy->m_entries.push_back({e.column ? TXshColumnP(e.column->clone()) : TXshColumnP(), e.params});
  return copy;
}

std::size_t XshColumnPasteBuffer::getMemorySize() const {
  std::size_t bytes = TMemorySize::block(sizeof(*this)) + TMemorySize::of(m_entries);
  for (const Entry &e : m_entries) {
    int r0 = 0, r1 = -1;
    // Counts cells from row 0 through the last used one: a column filled from row 5 to 9 counts as
    // 10 cells.
    if (e.column && e.column->getRange(r0, r1) > 0) bytes += TMemorySize::block(std::size_t(r1 + 1) * sizeof(TXshCell));
    if (TXshSoundColumn *sound = e.column ? e.column->getSoundColumn() : nullptr)
      bytes += TMemorySize::sound(sound->getSoundTrack().getPointer());
  }
  return bytes;
}

TSelection *XshColumnSelection::clone() const {
  auto *copy = new XshColumnSelection();
  copy->m_indices = m_indices;
  return copy;
}

TDataP XshColumnSelection::copy() {
  TXsheet *sheet = getCurrentXsheet();
  auto *buffer = new XshColumnPasteBuffer();
  TDataP held(buffer);
  for (int index : m_indices) {
    if (index < 0) continue;
    XshColumnPasteBuffer::Entry e;
    if (TXshColumn *column = sheet->getColumn(index)) e.column = TXshColumnP(column->clone());
    // The shared pointer owns the snapshot and frees it with deletePegbarParams once the last
    // buffer sharing it is gone.
    if (TPegbar *pegbar = sheet->findPegbar(TPegbarId::getColumnId(index))) e.params = std::shared_ptr<TPegbarParams>(pegbar->getParams(), deletePegbarParams);
    buffer->m_entries.push_back(e);
  }
  return held;
}

TDataP XshColumnSelection::deleteContent() {
  std::set<int> indices = m_indices;
  indices.erase(-1);
  if (indices.empty()) return TDataP();
  TDataP payload = copy();
  TXsheet *sheet = getCurrentXsheet();
  // From the highest down, the indices still to come stay valid; removing 1 before 3 would turn 3
  // into 2.
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) sheet->removeColumn(*it);
  m_indices = {*indices.begin()};
  refresh(sheet);
  return payload;
}

TDataP XshColumnSelection::paste(const TDataP &data) {
  auto *buffer = dynamic_cast<XshColumnPasteBuffer *>(data.getPointer());
  if (!buffer || !isPastable()) return TDataP();
  checkCircular(buffer);
  TXsheet *sheet = getCurrentXsheet();
  int first = *m_indices.begin();
  m_indices.clear();
  for (int i = 0; i < int(buffer->m_entries.size()); ++i) {
    insertEntry(sheet, first + i, buffer->m_entries[i]);
    m_indices.insert(first + i);
  }
  // An empty buffer inserts nothing, so the old insertion point is selected again instead of
  // leaving no selection.
  if (buffer->m_entries.empty()) m_indices = {first};
  refresh(sheet);
  return TDataP();
}

void XshColumnSelection::restoreContent(const TDataP &data, bool) {
  auto *buffer = dynamic_cast<XshColumnPasteBuffer *>(data.getPointer());
  if (!buffer || !isPastable()) return;
  checkCircular(buffer);
  TXsheet *sheet = getCurrentXsheet();
  auto it = m_indices.begin();
  int index = -1;
  for (const XshColumnPasteBuffer::Entry &e : buffer->m_entries) {
    // Takes the places from this selection, which must hold the indices from before the deletion.
    // With {2} and three entries the columns go to 2, 3 and 4. The selection is not empty here, so
    // the start value -1 is never counted on from.
    index = it != m_indices.end() ? *it++ : index + 1;
    insertEntry(sheet, index, e);
  }
  refresh(sheet);
}

void XshColumnSelection::insertColumns() {
  std::set<int> indices = m_indices;
  indices.erase(-1);
  if (indices.empty()) return;
  TXsheet *sheet = getCurrentXsheet();
  m_indices.clear();
  int k = 0;
  for (int index : indices) {
    sheet->insertEmptyColumn(index + k);
    m_indices.insert(index + k);
    ++k;
  }
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  TObserverRegistry::instance()->setSceneModified(true);
  // Hands over the old indices and not m_indices, because redo adds the shifts itself.
  TUndoManager::manager()->add(new InsertEmptyColumnsUndo(indices));
}
