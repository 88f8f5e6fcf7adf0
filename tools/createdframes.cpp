#include "createdframes.h"

#include <algorithm>

#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "ttool.h"
#include "tvectorimage.h"
#include "txsheet.h"

namespace ToolUtils {

namespace {
TApplication *app() { return TApplication::instance(); }
}  // namespace

CreationRecorder::CreationRecorder() {
  if (app()->getCurrentImage()) return;
  m_active = true;
  if (app()->isCellMode()) {
    m_row = app()->getCurrentRow(), m_column = app()->getCurrentColumn();
    if (m_column < 0) return;
    for (int r = 0; r <= m_row; ++r) m_before.push_back(app()->getXsheet()->getCell(r, m_column));
  } else if (TXshLevel *level = app()->getCurrentLevel()) {
    m_level = level;
    if (level->getLevel()) m_frames = level->getLevel()->getFrameIds();
  }
}

std::vector<CreatedFrame> CreationRecorder::created() const {
  std::vector<CreatedFrame> out;
  if (!m_active) return out;
  if (m_column >= 0) {
    // A column empty above the row got a new level: its first drawing stays,
    // holding the level's place in the scene's layout for a redo.
    if (m_before.empty() ||
        std::all_of(m_before.begin(), m_before.end() - 1, [](const TXshCell &cell) { return cell.isEmpty(); }))
      return out;
    for (int r = 0; r < int(m_before.size()); ++r) {
      TXshCell cell = app()->getXsheet()->getCell(r, m_column);
      if (m_before[size_t(r)].isEmpty() && !cell.isEmpty())
        out.push_back({r, m_column, cell.m_level, cell.getFrameId()});
    }
  } else if (m_level && m_level->getLevel()) {
    for (const TFrameId &fid : m_level->getLevel()->getFrameIds())
      if (std::find(m_frames.begin(), m_frames.end(), fid) == m_frames.end())
        out.push_back({-1, -1, m_level, fid});
  }
  return out;
}

bool isEmptyDrawing(const TImageP &image) {
  auto *vi = dynamic_cast<TVectorImage *>(image.getPointer());
  return !image || (vi && vi->getStrokeCount() == 0);
}

void removeCreatedFrames(const std::vector<CreatedFrame> &created) {
  TXsheet *sheet = app()->getXsheet();
  bool changed = false;
  for (const CreatedFrame &made : created) {
    if (!made.m_level || !made.m_level->getLevel()) continue;
    TLevelP level = made.m_level->getLevel();
    if (!isEmptyDrawing(level->frame(made.m_frameId))) continue;
    if (made.m_row >= 0) {
      if (sheet->getCell(made.m_row, made.m_column) != TXshCell(made.m_level, made.m_frameId)) continue;
      sheet->clearCells(made.m_row, made.m_column, 1);
    }
    level->removeFrame(made.m_frameId);
    changed = true;
  }
  if (!changed) return;
  sheet->updateFrameCount();
  app()->getScene().updateLayout();
  app()->updateCurrentImage();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TXsheetChange());
  registry->notify(TLevelChange());
  notifyStageChange();
}

}  // namespace ToolUtils
