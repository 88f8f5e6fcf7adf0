#include "createdframes.h"

#include <algorithm>

#include "levelset.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "ttool.h"
#include "tvectorimage.h"
#include "txsheet.h"

namespace ToolUtils {

namespace {

TApplication *app() { return TApplication::instance(); }

std::vector<TFrameId> framesOf(const TXshLevelP &level) {
  return level && level->getLevel() ? level->getLevel()->getFrameIds() : std::vector<TFrameId>();
}

}  // namespace

CreationRecorder::CreationRecorder() {
  if (app()->getCurrentImage()) return;
  m_active = true;
  if (app()->isCellMode()) {
    m_column = app()->getCurrentColumn();
    if (m_column < 0) return;
    TXsheet *sheet = app()->getXsheet();
    const int rows = std::max(sheet->getFrameCount(), app()->getCurrentRow() + 1);
    m_cells.resize(size_t(std::max(sheet->getColumnCount(), m_column + 1)));
    std::vector<TXshLevelP> levels;
    for (int c = 0; c < int(m_cells.size()); ++c) {
      std::vector<TXshCell> &column = m_cells[size_t(c)];
      column.reserve(size_t(rows));
      for (int r = 0; r < rows; ++r) {
        column.push_back(sheet->getCell(r, c));
        if (column.back().m_level) levels.push_back(column.back().m_level);
      }
    }
    const std::vector<TXshCell> &current = m_cells[size_t(m_column)];
    m_emptyColumn = std::all_of(current.begin(), current.end(), [](const TXshCell &cell) { return cell.isEmpty(); });
    LevelSet *cast = app()->getScene().getLevelSet();
    for (int i = 0; i < cast->getLevelCount(); ++i) levels.push_back(cast->getLevel(i));
    std::sort(levels.begin(), levels.end(),
              [](const TXshLevelP &a, const TXshLevelP &b) { return a.getPointer() < b.getPointer(); });
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    for (const TXshLevelP &level : levels) m_frames.push_back({level, framesOf(level)});
  } else if (TXshLevel *level = app()->getCurrentLevel()) {
    m_level = level;
    m_frames.push_back({m_level, framesOf(m_level)});
  }
}

std::vector<CreatedFrame> CreationRecorder::created() const {
  std::vector<CreatedFrame> out;
  if (!m_active) return out;
  auto isNew = [&](const TXshLevelP &level, const TFrameId &fid) {
    for (const auto &[known, fids] : m_frames)
      if (known == level) return std::find(fids.begin(), fids.end(), fid) == fids.end();
    return true;
  };
  if (m_column >= 0) {
    // A new level's first drawing in an empty column stays, holding the
    // level's place in the scene's layout for a redo.
    if (m_emptyColumn) return out;
    TXsheet *sheet = app()->getXsheet();
    const int columns = std::max(sheet->getColumnCount(), int(m_cells.size()));
    const int rows = std::max(sheet->getFrameCount(), m_cells.empty() ? 0 : int(m_cells[0].size()));
    for (int c = 0; c < columns; ++c)
      for (int r = 0; r < rows; ++r) {
        const bool known = c < int(m_cells.size()) && r < int(m_cells[size_t(c)].size());
        const TXshCell before = known ? m_cells[size_t(c)][size_t(r)] : TXshCell();
        const TXshCell cell = sheet->getCell(r, c);
        if (cell == before) continue;
        out.push_back({r, c, cell.m_level, cell.getFrameId(), before,
                       !cell.isEmpty() && isNew(cell.m_level, cell.getFrameId())});
      }
  } else if (m_level && m_level->getLevel()) {
    for (const TFrameId &fid : m_level->getLevel()->getFrameIds())
      if (isNew(m_level, fid)) out.push_back({-1, -1, m_level, fid});
  }
  return out;
}

bool isEmptyDrawing(const TImageP &image) {
  auto *vi = dynamic_cast<TVectorImage *>(image.getPointer());
  return !image || (vi && vi->getStrokeCount() == 0);
}

void removeCreatedFrames(const std::vector<CreatedFrame> &created) {
  TXsheet *sheet = app()->getXsheet();
  TSceneModel &scene = app()->getScene();
  bool changed = false;
  for (const CreatedFrame &made : created) {
    TLevelP level = made.m_level ? made.m_level->getLevel() : TLevelP();
    if (made.m_made && (!level || !isEmptyDrawing(level->frame(made.m_frameId)))) continue;
    if (made.m_row >= 0) {
      const TXshCell after = made.m_level ? TXshCell(made.m_level, made.m_frameId) : TXshCell();
      if (sheet->getCell(made.m_row, made.m_column) != after) continue;
      if (made.m_before.isEmpty()) {
        sheet->clearCells(made.m_row, made.m_column, 1);
      } else {
        // A level the edit's layout update let go of comes back with its cell.
        scene.insertLevel(made.m_before.m_level.getPointer());
        sheet->setCell(made.m_row, made.m_column, made.m_before);
      }
    }
    if (made.m_made) level->removeFrame(made.m_frameId);
    changed = true;
  }
  if (!changed) return;
  sheet->updateFrameCount();
  // The cells are those before the edit: no layout rebuild, only the counts
  // and the levels no sheet uses any more.
  scene.updateCountsAndLevels();
  app()->updateCurrentImage();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TXsheetChange());
  registry->notify(TLevelChange());
  notifyStageChange();
}

}  // namespace ToolUtils
