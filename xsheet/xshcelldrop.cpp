// Drops on the cells: levels and soundtracks of the scene, frames of the
// film strip, and the queue of dropped files.
#include "xshcelldrop.h"

#include <algorithm>
#include <climits>

#include "iomanager.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tselection.h"
#include "tundo.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshsoundcolumn.h"
#include "viewerdrop.h"
#include "xshcellarea.h"
#include "xshcelledits.h"
#include "xshcellselection.h"

namespace XshCellDrop {

bool isLoadableFile(const TFilePath &path) { return path.getType() == "dlt" || ViewerDrop::isLoadableFile(path); }

bool acceptsDrag(const TData *data) {
  if (dynamic_cast<const TTextData *>(data)) return true;
  const auto *list = dynamic_cast<const TFilePathListData *>(data);
  if (!list) return false;
  const std::vector<TFilePath> &paths = list->getFilePaths();
  return std::all_of(paths.begin(), paths.end(), isLoadableFile);
}

bool parseSoundtrackId(const std::wstring &name, int &id) {
  if (name == L"-") {
    id = 0;
    return true;
  }
  if (name.empty() || name.size() > 10) return false;
  long long value = 0;
  for (wchar_t c : name) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  if (value > INT_MAX) return false;
  id = int(value);
  return true;
}

}  // namespace XshCellDrop

namespace {

void sheetChanged() {
  getCurrentXsheet()->updateFrameCount();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TXsheetChange());
  registry->setSceneModified(true);
}

// A copy of a sound column dropped on the cells: a new column there.
class UndoDropSoundtrack final : public TUndo {
public:
  UndoDropSoundtrack(int index, const TXshColumnP &column) : m_index(index), m_column(column) {}
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override {
    getCurrentXsheet()->removeColumn(m_index);
    sheetChanged();
  }
  void redo() const override {
    getCurrentXsheet()->insertColumn(m_index, m_column.getPointer());
    sheetChanged();
  }

private:
  int m_index;
  TXshColumnP m_column;
};

// Whether the sheet was told of a change while the watch lived.
class SheetChangeWatch final : public TChangeObserver, public TChangeObserverT<TXsheetChange> {
public:
  SheetChangeWatch() { TObserverRegistry::instance()->attach(this); }
  ~SheetChangeWatch() override { TObserverRegistry::instance()->detach(this); }
  void onChange(const TXsheetChange &) override { m_changed = true; }
  bool changed() const { return m_changed; }

private:
  bool m_changed = false;
};

// Film-strip frames pasted at the drop cell: the cell selection before and
// after the paste, what the paste replaced and what was dropped.
class UndoDragFilmStrip final : public TUndo {
public:
  UndoDragFilmStrip(TSelection *before, TSelection *after, const TDataP &replaced, const TDataP &dropped)
      : m_before(before), m_after(after), m_replaced(replaced), m_dropped(dropped) {
    std::size_t bytes = sizeof(*this);
    for (const TDataP &data : {m_replaced, m_dropped})
      if (data) bytes += data->getMemorySize();
    m_size = int(std::min<std::size_t>(bytes, INT_MAX));
  }
  // The two payloads its drop made.
  int getSize() const override { return m_size; }
  void undo() const override {
    if (!restore(m_after.get())) return;
    TSelection::getCurrent()->cut();
    if (!restore(m_before.get())) return;
    TSelection *current = TSelection::getCurrent();
    current->restoreContent(m_replaced, true);
    current->notifyOwner();
  }
  void redo() const override {
    if (!restore(m_before.get())) return;
    TSelection *current = TSelection::getCurrent();
    current->paste(m_dropped);
    current->notifyOwner();
  }

private:
  // The view takes the saved selection back as current; false when it no
  // longer shows one of that kind.
  static bool restore(TSelection *saved) {
    TSelectionOwner *owner = saved->getOwner();
    return owner && owner->restoreSelection(saved) && TSelection::getCurrent();
  }
  std::unique_ptr<TSelection> m_before, m_after;
  TDataP m_replaced, m_dropped;
  int m_size;
};

}  // namespace

namespace {

// A copy of the scene's sound column of that id, moved down to the drop
// row, as a new column at the drop column.
bool dropSoundtrack(const std::wstring &name, int row, int col) {
  int id = 0;
  if (col < 0 || !XshCellDrop::parseSoundtrackId(name, id)) return false;
  TXshSoundColumn *found = findSoundColumn(&TApplication::instance()->getScene(), id);
  if (!found) return true;
  TXshColumnP copy(found->clone());
  copy->getSoundColumn()->shiftFirstRow(row);
  auto *undo = new UndoDropSoundtrack(col, copy);
  undo->redo();
  TUndoManager::manager()->add(undo);
  return true;
}

// The current selection's content (the film strip's frames) pasted at the
// drop cell, inserting.
bool dropFilmStrip(TXshCellViewer22 *area, int row, int col) {
  TSelection *current = TSelection::getCurrent();
  if (!current) return true;
  if (col < 0) return false;
  TDataP dropped = current->copy();
  // A column that takes no cells (a sound column refuses the paste) is left
  // as it is.
  if (!dropped || !acceptsCells(col)) return true;
  XshCellSelection &cells = area->getCellSelection();
  cells.selectCell(row, col);
  std::unique_ptr<TSelection> before(cells.clone());
  before->init(area, cells.getCommands());
  TSelection::makeCurrent(&cells);
  TDataP replaced;
  {
    SheetChangeWatch watch;
    replaced = cells.paste(dropped);
    // Nothing pasted: no undo step, whose undo would cut the drop cell.
    if (!watch.changed()) {
      area->invalidate();
      return true;
    }
  }
  std::unique_ptr<TSelection> after(cells.clone());
  after->init(area, cells.getCommands());
  TUndoManager::manager()->add(new UndoDragFilmStrip(before.release(), after.release(), replaced, dropped));
  area->invalidate();
  return true;
}

}  // namespace

bool XshCellDrop::dropText(TXshCellViewer22 *area, const std::wstring &text, int row, int col) {
  if (text.compare(0, 2, L"__") == 0) {
    size_t slash = text.find(L'\\');
    std::wstring kind = slash == std::wstring::npos ? std::wstring() : text.substr(0, slash);
    std::wstring name = slash == std::wstring::npos ? std::wstring() : text.substr(slash + 1);
    if (kind == L"__level__") {
      if (col < 0) return false;
      IoManager::instance()->loadLevelByName(row, col, name);
    } else if (kind == L"__soundtrack__") {
      return dropSoundtrack(name, row, col);
    }
    return true;
  }
  if (text == L"filmStripData") return dropFilmStrip(area, row, col);
  return false;
}

int XshDropQueue::add(const std::vector<TFilePath> &paths) {
  int added = 0;
  for (const TFilePath &path : paths)
    if (XshCellDrop::isLoadableFile(path)) m_files.push_back(path), ++added;
  if (!m_files.empty()) m_loading = true;
  return added;
}

bool XshDropQueue::loadNext() {
  if (m_inLoad) return true;
  if (m_files.empty()) {
    m_loading = false;
    return false;
  }
  if (IoManager::isQuestionOpen()) return true;
  TFilePath path = m_files.front();
  m_files.erase(m_files.begin());
  m_inLoad = true;
  IoManager::instance()->loadLevel(path);
  m_inLoad = false;
  return true;
}
