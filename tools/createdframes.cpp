#include "createdframes.h"

#include <algorithm>

#include "levelset.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "ttool.h"
#include "tvectorimage.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"

namespace ToolUtils {

struct PegbarKeys {
  std::shared_ptr<TPegbarParams> before, after;  // none: no keys
};

namespace {

TApplication *app() { return TApplication::instance(); }

std::vector<TFrameId> framesOf(const TXshLevelP &level) {
  return level && level->getLevel() ? level->getLevel()->getFrameIds() : std::vector<TFrameId>();
}

// Rows from 0 to a level column's last cell; 0 for any other column.
int rowsOf(TXshColumn *column) {
  int r0 = 0, r1 = -1;
  if (column && column->getLevelColumn()) column->getRange(r0, r1);
  return r1 + 1;
}

TXshCell cellOf(TXshColumn *column, int row) {
  const TXshLevelColumn *cells = column ? column->getLevelColumn() : nullptr;
  return cells ? cells->getCell(row) : TXshCell();
}

// The sheet and the cast follow cells and frames put back; on an undo the
// levels of the cast before the edit come back to it, under their names
// where levels kept for a later redo hold them.
void notifyPutBack(const std::vector<CreatedFrame> &created, bool undo) {
  app()->getXsheet()->updateFrameCount();
  // The cells are those of one side of the edit: no layout rebuild, only
  // the counts, and the levels of the cells put back (those of the frames
  // made, those the cells showed before, on an undo those they showed
  // after) that no sheet uses any more leave the cast, unless the undo
  // keeps them there; it keeps the others as they are. On a redo so do
  // the levels the edit's update let go of.
  TSceneModel &scene = app()->getScene();
  scene.updateFrameCounts();
  std::vector<TXshLevel *> used;
  scene.getParentXsheet()->getUsedLevels(used);
  LevelSet *cast = scene.getLevelSet();
  // The level edited in level-frame mode stays, as at a recount.
  const TXshLevel *edited = app()->isLevelMode() ? app()->getCurrentLevel() : nullptr;
  auto keptByUndo = [&](const TXshLevel *level) {
    return undo && std::any_of(created.begin(), created.end(), [&](const CreatedFrame &made) {
             return made.m_row < 0 && !made.m_made && made.m_level.getPointer() == level;
           });
  };
  for (const CreatedFrame &made : created) {
    const bool shown = made.m_made || (undo ? made.m_row >= 0 : made.m_row < 0);
    for (TXshLevel *level : {shown ? made.m_level.getPointer() : nullptr, made.m_before.getLevel()})
      if (level && level != edited && std::find(used.begin(), used.end(), level) == used.end() &&
          cast->getLevelByName(level->getName()) == level && !keptByUndo(level))
        cast->removeLevel(level);
  }
  if (undo)
    for (const CreatedFrame &made : created)
      if (made.m_row < 0 && !made.m_made && made.m_level) cast->insertOverEmptyLevel(made.m_level.getPointer());
  scene.keepShownLevels();
  app()->updateCurrentImage();
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TXsheetChange());
  registry->notify(TLevelChange());
  notifyStageChange();
}

}  // namespace

// The root as its layout rebuild may change it, by value.
struct RootLayout {
  TSceneModel::Slots slots;
  TSceneModel::SheetColumns columns;
  ColumnKeys keys;
  // The slots alone: at the root the making's columns and keys are kept
  // column by column.
  bool slotsOnly = false;

  static std::shared_ptr<const RootLayout> read(bool slotsOnly = false) {
    TSceneModel &scene = TApplication::instance()->getScene();
    auto root = std::make_shared<RootLayout>();
    root->slots = scene.getSlots();
    root->slotsOnly = slotsOnly;
    if (slotsOnly) return root;
    root->columns = scene.copyRoot();
    root->keys = ColumnKeys::read();
    return root;
  }
  bool sameSlots(const RootLayout &other) const {
    return slots == other.slots;
  }
  void putBack() const {
    TSceneModel &scene = TApplication::instance()->getScene();
    if (slotsOnly) {
      scene.putBackLayout(slots, {});
      return;
    }
    scene.putBackLayout(slots,
                        {columns});
    keys.restore();
  }
  long long cellBytes() const {
    long long bytes = 0;
    for (const TXshColumnP &column : columns.columns)
      bytes += (long long)rowsOf(column.getPointer()) * (long long)sizeof(TXshCell);
    return bytes;
  }
};

struct RootLayouts {
  std::shared_ptr<const RootLayout> before, after;
};

CreationRecorder::CreationRecorder() {
  if (app()->getCurrentImage()) return;
  m_active = true;
  TSceneModel &scene = app()->getScene();
  LevelSet *cast = scene.getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i) m_cast.push_back(TXshLevelP(cast->getLevel(i)));
  std::vector<TXshLevelP> levels;
  if (app()->isCellMode()) {
    m_row = app()->getCurrentRow();
    m_column = app()->getCurrentColumn();
    if (m_column < 0) return;
    // The root from a sub-sheet; at the root its slots, which the layout
    // update may fill.
    m_root = RootLayout::read(scene.getChildDepth() == 0);
    TXsheet *sheet = app()->getXsheet();
    // The making writes the drawn column; at the root the layout update
    // rebuilds the first three and moves others whole, with their pegbars.
    const int rebuilt = scene.getChildDepth() == 0 ? 3 : 0;
    if (rebuilt) m_keyed = ColumnKeys::read();
    m_columns.resize(size_t(std::max(sheet->getColumnCount(), m_column + 1)));
    for (int c = 0; c < int(m_columns.size()); ++c) {
      Column &kept = m_columns[size_t(c)];
      kept.column = sheet->getColumn(c);
      kept.copied = c == m_column || c < rebuilt;
      if (kept.copied) {
        kept.cells.resize(size_t(rowsOf(kept.column.getPointer())));
        if (!kept.cells.empty()) sheet->getCells(0, c, int(kept.cells.size()), kept.cells.data());
        for (const TXshCell &cell : kept.cells)
          if (cell.m_level && (levels.empty() || levels.back() != cell.m_level)) levels.push_back(cell.m_level);
      } else if (!scene.getMainLevel() && rowsOf(kept.column.getPointer()) > 0) {
        // A column's first level may take the empty main slot.
        int r0 = 0, r1 = -1;
        kept.column->getRange(r0, r1);
        if (TXshLevel *level = cellOf(kept.column.getPointer(), r0).getLevel()) levels.push_back(level);
      }
    }
    const std::vector<TXshCell> &current = m_columns[size_t(m_column)].cells;
    m_emptyColumn = std::all_of(current.begin(), current.end(), [](const TXshCell &cell) { return cell.isEmpty(); });
    levels.push_back(scene.getMainLevel());
    levels.push_back(scene.getBackgroundLevel());
  } else if (TXshLevel *level = app()->getCurrentLevel()) {
    m_level = level;
    levels.push_back(m_level);
  }
  std::sort(levels.begin(), levels.end(),
            [](const TXshLevelP &a, const TXshLevelP &b) { return a.getPointer() < b.getPointer(); });
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  for (const TXshLevelP &level : levels)
    if (level) m_frames.push_back({level, framesOf(level)});
}

bool CreationRecorder::inCast(const TXshLevel *level) const {
  return std::any_of(m_cast.begin(), m_cast.end(), [&](const TXshLevelP &known) { return known.getPointer() == level; });
}

std::vector<CreatedFrame> CreationRecorder::created() const {
  std::vector<CreatedFrame> out;
  if (!m_active) return out;
  // A frame is new when its level did not have it; a level of the cast
  // whose frames were not kept had no frame made.
  auto isNew = [&](const TXshLevelP &level, const TFrameId &fid) {
    for (const auto &[known, fids] : m_frames)
      if (known == level) return std::find(fids.begin(), fids.end(), fid) == fids.end();
    return !inCast(level.getPointer());
  };
  auto imageOf = [](const TXshLevelP &level, const TFrameId &fid) {
    return level && level->getLevel() ? level->getLevel()->frame(fid) : TImageP();
  };
  if (m_column >= 0) {
    // A new level's first drawing in an empty column stays, holding the
    // level's place in the scene's layout for a redo; an undo before it
    // that gives the column other cells takes its cell, which the redo
    // puts back. A drawing of a level the cast had (the main level's, the
    // new one let go by the layout update) or of the main slot's is counted
    // as any other.
    TXsheet *sheet = app()->getXsheet();
    const TXshLevelP drawn = sheet->getCell(m_row, m_column).m_level;
    const bool known =
        std::any_of(m_frames.begin(), m_frames.end(), [&](const auto &frames) { return frames.first == drawn; });
    const bool keptOnly = m_emptyColumn && drawn && !inCast(drawn.getPointer()) && !known;
    if (keptOnly) {
      TXshColumn *column = sheet->getColumn(m_column);
      for (int r = 0, rows = rowsOf(column); r < rows; ++r) {
        const TXshCell cell = cellOf(column, r);
        if (!cell.isEmpty() && isNew(cell.m_level, cell.getFrameId()))
          out.push_back({r, m_column, cell.m_level, cell.getFrameId(), TXshCell(), true,
                         imageOf(cell.m_level, cell.getFrameId()), true});
      }
    }
    // Nothing else then but the levels of the cast below.
    const int columns = keptOnly ? 0 : std::max(sheet->getColumnCount(), int(m_columns.size()));
    for (int c = 0; c < columns; ++c) {
      TXshColumn *now = c < sheet->getColumnCount() ? sheet->getColumn(c) : nullptr;
      const Column *was = c < int(m_columns.size()) ? &m_columns[size_t(c)] : nullptr;
      // A column not written stays as it was while it stays in its place.
      if (was && !was->copied && was->column.getPointer() == now) continue;
      auto before = [&](int r) {
        if (!was) return TXshCell();
        if (!was->copied) return cellOf(was->column.getPointer(), r);
        return r < int(was->cells.size()) ? was->cells[size_t(r)] : TXshCell();
      };
      const int wasRows = !was ? 0 : was->copied ? int(was->cells.size()) : rowsOf(was->column.getPointer());
      const int rows = std::max(wasRows, rowsOf(now));
      for (int r = 0; r < rows; ++r) {
        const TXshCell old = before(r);
        const TXshCell cell = cellOf(now, r);
        if (cell == old) continue;
        // A cell of a frame its level lacks shows no frame made.
        const TImageP image = cell.isEmpty() ? TImageP() : imageOf(cell.m_level, cell.getFrameId());
        const bool made = image && isNew(cell.m_level, cell.getFrameId());
        out.push_back({r, c, cell.m_level, cell.getFrameId(), old, made, made ? image : TImageP()});
      }
    }
    // Frames made whose cells the layout update let go of.
    const size_t cells = out.size();
    for (const auto &known : m_frames) {
      const TXshLevelP &level = known.first;
      if (keptOnly) break;
      if (!level->getLevel()) continue;
      for (const auto &frame : *level->getLevel()) {
        if (std::binary_search(known.second.begin(), known.second.end(), frame.first)) continue;
        auto shows = [&](const CreatedFrame &made) { return made.m_level == level && made.m_frameId == frame.first; };
        if (std::none_of(out.begin(), out.begin() + long(cells), shows))
          out.push_back({-1, -1, level, frame.first, TXshCell(), true, frame.second});
      }
    }
  } else if (m_level && m_level->getLevel()) {
    for (const TFrameId &fid : m_level->getLevel()->getFrameIds())
      if (isNew(m_level, fid)) out.push_back({-1, -1, m_level, fid, TXshCell(), true, imageOf(m_level, fid)});
  }
  // Keys of the root's column pegbars the layout update changed.
  if (m_column >= 0 && app()->getScene().getChildDepth() == 0) {
    const ColumnKeys after = ColumnKeys::read();
    for (const int c : m_keyed.changedColumns(after)) {
      auto keys = std::make_shared<PegbarKeys>();
      keys->before = m_keyed.params(c);
      keys->after = after.params(c);
      out.push_back({-1, c, TXshLevelP(), TFrameId(), TXshCell(), false, TImageP(), false, keys});
    }
  }
  // The root its rebuild changed from a sub-sheet: a drawing made in a
  // slot's level rebuilds it.
  if (m_column >= 0 && m_root) {
    std::shared_ptr<const RootLayout> after = RootLayout::read(m_root->slotsOnly);
    if (m_root->slotsOnly ? !m_root->sameSlots(*after)
                          : app()->getScene().isSlotLevel(app()->getXsheet()->getCell(m_row, m_column).getLevel())) {
      CreatedFrame root{-1, -1, TXshLevelP(), TFrameId(), TXshCell(), false, TImageP()};
      root.m_root = std::make_shared<RootLayouts>(RootLayouts{m_root, after});
      out.push_back(root);
    }
  }
  // Levels of the cast an undo would let go of: those the making's update
  // let go of, and those only the cells it changed may show.
  LevelSet *cast = app()->getScene().getLevelSet();
  const size_t changes = out.size();
  for (const TXshLevelP &level : m_cast) {
    bool kept = false;
    for (int i = 0; i < cast->getLevelCount() && !kept; ++i) kept = cast->getLevel(i) == level.getPointer();
    for (size_t k = 0; k < changes && kept; ++k) kept = out[k].m_row < 0 || out[k].m_level != level;
    if (!kept) out.push_back({-1, -1, level, TFrameId(), TXshCell(), false, TImageP()});
  }
  return out;
}

int heldBytes(const std::vector<CreatedFrame> &created) {
  long long bytes = (long long)(created.capacity() * sizeof(CreatedFrame));
  for (const CreatedFrame &made : created)
    if (made.m_root) bytes += made.m_root->before->cellBytes() + made.m_root->after->cellBytes();
  return int(std::min<long long>(bytes, 1 << 30));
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
    if (made.m_kept || (made.m_made && (!level || !isEmptyDrawing(level->frame(made.m_frameId))))) continue;
    if (made.m_keys) ColumnKeys::putParams(made.m_column, made.m_keys->before);
    if (made.m_root) made.m_root->before->putBack();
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
  if (changed) notifyPutBack(created, true);
}

void restoreCreatedFrames(const std::vector<CreatedFrame> &created) {
  TXsheet *sheet = app()->getXsheet();
  TSceneModel &scene = app()->getScene();
  bool changed = false;
  for (const CreatedFrame &made : created) {
    TLevelP level = made.m_level ? made.m_level->getLevel() : TLevelP();
    if (made.m_keys) ColumnKeys::putParams(made.m_column, made.m_keys->after);
    if (made.m_root) made.m_root->after->putBack();
    if (made.m_made) {
      if (!level || !made.m_image) continue;
      const TLevel::Table &frames = level->getTable();
      auto at = frames.find(made.m_frameId);
      if (at == frames.end())
        level->setFrame(made.m_frameId, made.m_image);
      else if (at->second != made.m_image)
        continue;
    }
    if (made.m_row >= 0) {
      if (sheet->getCell(made.m_row, made.m_column) != made.m_before) continue;
      if (made.m_level) {
        scene.insertLevel(made.m_level.getPointer());
        sheet->setCell(made.m_row, made.m_column, TXshCell(made.m_level, made.m_frameId));
      } else {
        sheet->clearCells(made.m_row, made.m_column, 1);
      }
    }
    changed = true;
  }
  // The levels the redo lets go of leave first. The making may let go of a
  // level before it makes one under that level's name: that level leaves
  // under its own name, where giving it up for another here would have the
  // undo put it back under that other.
  if (changed) notifyPutBack(created, false);
  // A kept drawing's level whose name one kept for a later redo took
  // meanwhile takes it back.
  for (const CreatedFrame &made : created)
    if (made.m_kept && scene.getLevelSet()->reclaimName(made.m_level.getPointer()))
      TObserverRegistry::instance()->notify(TCastChange());
}

}  // namespace ToolUtils
