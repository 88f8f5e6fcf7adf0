#include "framesstate.h"

#include <algorithm>
#include <climits>
#include <map>

#include "filmstripcommands.h"
#include "levelset.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"

namespace {

// Calls f with the index and the cells of each level column of the sheet.
template <class F>
void forEachLevelColumn(TXsheet *sheet, F f) {
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (TXshLevelColumn *cells = column ? column->getLevelColumn() : nullptr) f(c, cells);
  }
}

// The column's cells from row 0 to its last.
std::vector<TXshCell> cellsOf(TXshLevelColumn *column) {
  int r0 = 0, r1 = -1;
  column->getRange(r0, r1);
  std::vector<TXshCell> cells(size_t(r1 + 1));
  if (r1 >= 0) column->getCells(0, r1 + 1, cells.data());
  return cells;
}

}  // namespace

FramesState::FramesState(const TXshLevelP &level) : m_level(level), m_keys(ColumnKeys::read()) {
  TApplication *app = TApplication::instance();
  const TSceneModel &scene = app->getScene();
  m_slots = scene.getSlots();
  m_row = app->getCurrentRow();
  m_levelMode = level && app->isLevelMode() && app->getCurrentLevel() == level.getPointer();
  if (m_levelMode) m_levelFrame = app->getCurrentLevelFrame();
  if (level && level->getLevel()) m_frames = level->getLevel()->getTable();
  LevelSet *cast = app->getScene().getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i) m_cast.push_back(TXshLevelP(cast->getLevel(i)));
  for (TXsheet *sheet : sheetsOf(&app->getScene())) {
    Sheet kept{TXsheetP(sheet), {}};
    forEachLevelColumn(sheet, [&](int c, TXshLevelColumn *cells) { kept.columns.push_back({c, cellsOf(cells)}); });
    m_sheets.push_back(std::move(kept));
  }
}

void FramesState::restore(bool row) const {
  if (!m_level) return;
  TApplication *app = TApplication::instance();
  if (TLevelP level = m_level->getLevel()) replaceFrames(level.getPointer(), m_frames);
  LevelSet *cast = app->getScene().getLevelSet();
  // The cells go back as they were, locked columns too, in every sheet.
  for (const Sheet &kept : m_sheets) {
    TXsheet *sheet = kept.sheet.getPointer();
    forEachLevelColumn(sheet, [](int, TXshLevelColumn *cells) {
      int r0 = 0, r1 = -1;
      if (cells->getRange(r0, r1) > 0) cells->clearCells(0, r1 + 1);
    });
    for (const Column &column : kept.columns) {
      if (column.cells.empty()) continue;
      TXshColumn *now = column.index < sheet->getColumnCount() ? sheet->getColumn(column.index) : nullptr;
      if (now && now->getLevelColumn())
        now->getLevelColumn()->setCells(0, int(column.cells.size()), column.cells.data());
      else if (!now)
        sheet->setCells(0, column.index, int(column.cells.size()), column.cells.data());
    }
  }
  // The slots as they were: a rebuild the command ran may have filled or
  // emptied one.
  app->getScene().putBackLayout(m_slots, {});
  m_keys.restore();
  // The cast as it was: levels a rebuild let go of come back (the strip's
  // own level with its cells), those that left it since or were made since
  // and no cell shows go.
  for (const TXshLevelP &level : m_cast) {
    // A level made since, kept empty for a redo, gives up the name for now.
    if (cast->getLevelByName(level->getName()) != level.getPointer()) cast->insertOverEmptyLevel(level.getPointer());
  }
  std::vector<TXshLevel *> used;
  app->getScene().getParentXsheet()->getUsedLevels(used);
  std::vector<TXshLevelP> gone;
  for (int i = 0; i < cast->getLevelCount(); ++i) {
    TXshLevel *level = cast->getLevel(i);
    if (std::find(m_cast.begin(), m_cast.end(), TXshLevelP(level)) == m_cast.end() &&
        std::find(used.begin(), used.end(), level) == used.end())
      gone.push_back(TXshLevelP(level));
  }
  for (const TXshLevelP &level : gone) cast->removeLevel(level.getPointer());
  if (m_levelMode)
    app->setCurrentLevelFrame(m_level.getPointer(), m_levelFrame);
  else if (row)
    app->setCurrentRow(m_row);
  else if (app->isLevelMode() && app->getCurrentLevel() == m_level.getPointer())
    app->setCurrentCellNoFrameNotify(app->getCurrentRow(), 1);
  app->updateCurrentImage();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TXsheetChange());
  registry->notify(TLevelChange());
  registry->setSceneModified(true);
  registry->notify(TStageChange());
}

void FramesState::followFrames() const {
  TLevelP level = m_level ? m_level->getLevel() : TLevelP();
  if (!level) return;
  const TLevel::Table &now = level->getTable();
  auto sameIds = [&] {
    if (now.size() != m_frames.size()) return false;
    for (auto a = now.begin(), b = m_frames.begin(); a != now.end(); ++a, ++b)
      if (a->first != b->first) return false;
    return true;
  };
  if (sameIds()) return;
  std::map<const TImage *, TFrameId> idOf;
  for (const auto &[fid, image] : now)
    if (image) idOf.emplace(image.getPointer(), fid);
  // The cell that shows the drawing this one showed.
  auto followed = [&](const TXshCell &cell) {
    auto was = m_frames.find(cell.getFrameId());
    if (was == m_frames.end() || !was->second) return cell;
    auto is = idOf.find(was->second.getPointer());
    return is == idOf.end() ? TXshCell() : TXshCell(m_level, is->second);
  };
  TApplication *app = TApplication::instance();
  TSceneModel &scene = app->getScene();
  TXsheet *root = scene.getParentXsheet();
  const int slot = m_level.getPointer() == scene.getMainLevel()         ? 1
                   : m_level.getPointer() == scene.getBackgroundLevel() ? 0
                                                                        : -1;
  const std::vector<TFrameId> ids = level->getFrameIds();
  // The slot column becomes the layout's again, whatever cells the user
  // placed there.
  const bool placed = slot >= 0 && scene.isPlaced(slot);
  if (placed) scene.setPlaced(slot, false);
  bool changed = placed, rebuild = placed, rootChanged = false;
  for (TXsheet *sheet : sheetsOf(&scene))
    forEachLevelColumn(sheet, [&](int c, TXshLevelColumn *cells) {
      const bool slotColumn = sheet == root && c == slot;
      const std::vector<TXshCell> was = cellsOf(cells);
      std::vector<TXshCell> is;
      bool shows = false, others = false;
      for (const TXshCell &cell : was) (cell.m_level == m_level ? shows : others) |= !cell.isEmpty();
      if (!shows) return;
      if (slotColumn && !others) {
        rebuild = true;
        return;
      }
      size_t next = 0;
      for (size_t r = 0; r < was.size() || (slotColumn && next < ids.size()); ++r) {
        const TXshCell cell = r < was.size() ? was[r] : TXshCell();
        if (cell.m_level != m_level && !cell.isEmpty())
          is.push_back(cell);
        else if (!slotColumn)
          is.push_back(cell.isEmpty() ? cell : followed(cell));
        else
          is.push_back(next < ids.size() ? TXshCell(m_level, ids[next++]) : TXshCell());
      }
      if (is == was) return;
      cells->clearCells(0, int(was.size()));
      cells->setCells(0, int(is.size()), is.data());
      changed = true;
      rootChanged |= sheet == root;
    });
  // The slot column of the level alone is the rebuild's, whichever sheet
  // is open (at the root the command's own rebuild did it already); from a
  // sub-sheet a slot level's change rebuilds the root in any case: the
  // background column is laid out to the main level's count. Cells of
  // another level emptied in a slot column may leave it showing its slot's
  // level alone, which is the rebuild's too.
  if (rebuild || rootChanged || (slot >= 0 && changed && scene.getChildDepth() > 0)) {
    scene.updateRootLayout();
    changed = true;
  }
  if (app->isLevelMode() && app->getCurrentLevel() == m_level.getPointer()) {
    const TXshCell shown = followed(TXshCell(m_level, app->getCurrentLevelFrame()));
    if (shown.isEmpty())
      app->setCurrentCellNoFrameNotify(app->getCurrentRow(), 1);
    else
      app->setCurrentLevelFrame(m_level.getPointer(), shown.getFrameId());
    changed = true;
  }
  if (!changed) return;
  scene.updateCountsAndLevels();
  app->updateCurrentImage();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TXsheetChange());
  registry->setSceneModified(true);
  registry->notify(TStageChange());
}

int FramesState::heldBytes() const {
  size_t cells = 0;
  for (const Sheet &sheet : m_sheets)
    for (const Column &column : sheet.columns) cells += column.cells.size();
  return int(std::min<size_t>(cells * sizeof(TXshCell) + 64 * m_frames.size(), 1 << 30));
}

THeldObjects FramesState::reached() const {
  THeldObjects held;
  for (const TXshLevelP &level : m_cast) held.addLevel(level->getLevel().getPointer());
  if (m_level) held.addLevel(m_level->getLevel().getPointer());
  for (const TXshLevelP &slot : {m_slots.background, m_slots.main})
    if (slot) held.addLevel(slot->getLevel().getPointer());
  if (m_slots.soundtrack) held.addSound(m_slots.soundtrack.getPointer());
  for (const auto &frame : m_frames) held.addImage(frame.second.getPointer());
  return held;
}

FramesUndo::FramesUndo(FramesChange change, bool row) : m_change(std::move(change)), m_row(row) {
  const FramesState &before = *m_change.before, &after = *m_change.after;
  const long long bytes = (long long)sizeof *this + before.heldBytes() + after.heldBytes() +
                          (long long)before.reached().bytesBeyond(after.reached());
  m_size = int(std::min<long long>(bytes, INT_MAX));
}

int UndoInbeteween::getSize() const {
  const int strokes = !m_drawings.empty() && m_drawings.front() ? m_drawings.front()->getStrokeCount() : 0;
  return 100 * strokes * int(m_drawings.size());
}
