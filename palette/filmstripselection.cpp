/*
 * Keeps the set of selected frame ids of one level and carries out the strip's edits on it. The
 * edits run inside changeFrames, which yields the state before and after, and both are stored in
 * the ImagesSet handed back to the caller. restoreContent returns to the former state, while
 * deleteAgain, cutAgain and pasteAgain return to the latter. The inbetween range is derived from
 * the ids and has to be recomputed whenever they change. The free functions tie the strip to the
 * drawing shown by the application and tell observers about changes.
 */
#include "filmstripselection.h"

#include <algorithm>
#include <memory>

#include "filmstripcommands.h"
#include "framesstate.h"
#include "imagedata.h"
#include "imagesset.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "traster.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "xshpastebuffer.h"

namespace {

TObserverRegistry *registry() { return TObserverRegistry::instance(); }

// Fills a raster drawing with the scene's background colour (clears it when
// it is not 32-bit RGBM).
void blankRaster(TRasterImage *image) {
  TRasterP raster = image->getRaster();
  if (!raster) return;
  if (TRaster32P rgbm = raster)
    rgbm->fill(TApplication::instance()->getScene().getBackgroundColor());
  else
    raster->clear();
  // The pixels were changed in place, so the image itself has to be told.
  image->contentChanged();
}

TImageP newVectorDrawing(const TLevel *level) {
  TVectorImageP image(new TVectorImage());
  // A level palette of another kind is not handed over; the cast then gives null.
  if (auto *palette = dynamic_cast<TVectorPalette *>(level->getPalette())) image->setPalette(palette);
  return image;
}

}  // namespace

// The layout and the current image are brought up to date first, so observers notified afterwards
// find the new state.
void notifyFramesChanged() {
  TApplication *app = TApplication::instance();
  app->getScene().updateLayout();
  app->updateCurrentImage();
  registry()->notify(TLevelChange());
  registry()->setSceneModified(true);
  registry()->notify(TStageChange());
}

bool goToDrawing(const TXshLevel *level, const TFrameId &fid) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  TXshColumn *column = sheet->getColumn(1);
  // Searches column 1 from the top and stops at the first cell that holds the drawing. Without a
  // column the last row is -1 and the loop does not run.
  for (int r = 0, last = column ? column->getMaxFrame() : -1; r <= last; ++r) {
    const TXshCell &cell = sheet->getCell(r, 1);
    if (cell.getLevel() != level || cell.getFrameId() != fid) continue;
    // Out of a pegbar, spline or level-frame mode into the cell: the
    // viewer, the sheet and the strip are told, the row the same or not.
    if (!app->isCellMode()) {
      app->setCurrentCellNoFrameNotify(r, 1);
      registry()->notify(TStageChange());
      registry()->notify(TFrameChange(r));
      return true;
    }
    app->setCurrentRow(r);
    return true;
  }
  return false;
}

void showDrawing(TXshLevel *level, const TFrameId &fid) {
  TLevel *frames = level ? level->getLevel().getPointer() : nullptr;
  // goToDrawing does its work inside this condition: if a cell holds the drawing, the application
  // is already there. A drawing in the level but not in that column is shown in level mode
  // instead. Ids that the level lacks are ignored.
  if (!frames || !frames->getTable().count(fid) || goToDrawing(level, fid)) return;
  TApplication::instance()->setCurrentLevelFrame(level, fid);
}

// Gives -1 when the viewer shows something else than this level. As strip positions start at 0,
// callers can compare with the result directly.
int shownPosition(const FilmStripSelection &strip) {
  TApplication *app = TApplication::instance();
  if (!strip.getLevel()) return -1;
  if (app->isLevelMode())
    return app->getCurrentLevel() == strip.getLevel() ? strip.positionOf(app->getCurrentLevelFrame()) : -1;
  if (!app->isCellMode() || app->getCurrentColumn() < 0) return -1;
  const TXshCell &cell = app->getXsheet()->getCell(app->getCurrentRow(), app->getCurrentColumn());
  return cell.getLevel() == strip.getLevel() ? strip.positionOf(cell.getFrameId()) : -1;
}

// The first frame that has a drawing decides for the whole level. A level without drawings counts
// as not raster.
bool hasRasterFrames(const TLevel *level) {
  if (!level) return false;
  for (const auto &[fid, image] : *level)
    if (image) return image->getType() == TImage::RASTER;
  return false;
}

// The copy is allocated here and belongs to the caller. It takes over the level, the ids and the
// range.
TSelection *FilmStripSelection::clone() const {
  auto *copy = new FilmStripSelection();
  copy->m_frames = m_frames;
  copy->m_inbetweenFirst = m_inbetweenFirst;
  copy->m_inbetweenLast = m_inbetweenLast;
  copy->m_level = m_level;
  return copy;
}

void FilmStripSelection::selectNone() {
  m_frames.clear();
  // First above last stands for an empty range. The owner is not notified here.
  m_inbetweenFirst = 0, m_inbetweenLast = -1;
}

bool FilmStripSelection::assign(TSelection *other) {
  auto *s = dynamic_cast<FilmStripSelection *>(other);
  if (!s) return false;
  m_level = s->m_level;
  m_frames = s->m_frames;
  // Recomputed instead of copied, since the range holds positions, and these depend on the frames
  // the level has now.
  updateInbetweenRange();
  TSelection::makeCurrent(this);
  return true;
}

void FilmStripSelection::setLevel(TXshLevel *level) {
  // Setting the same level again keeps the selection, so a refresh of the strip does not lose it.
  if (m_level.getPointer() == level) return;
  selectNone();
  m_level = level;
}

void FilmStripSelection::select(const TFrameId &fid, bool on) {
  TLevel *level = frames();
  if (!level || level->getFrameCount() == 0) return;
  // Only the ends of the level are checked. With frames 1, 2 and 5, id 3 is accepted although no
  // such frame exists, while 6 is ignored. Code that walks m_frames must therefore cope with ids
  // the level lacks.
  if (level->begin()->first <= fid && fid <= std::prev(level->end())->first) {
    if (on)
      m_frames.insert(fid);
    else
      m_frames.erase(fid);
  }
  updateInbetweenRange();
}

void FilmStripSelection::selectAll() {
  TLevel *level = frames();
  if (!level) return;
  for (const auto &entry : *level) m_frames.insert(entry.first);
  // The range follows the same contiguity rule as select: a level with
  // gaps has none.
  updateInbetweenRange();
  notifyOwner();
}

void FilmStripSelection::updateInbetweenRange() {
  m_inbetweenFirst = 0, m_inbetweenLast = -1;
  // An inbetween needs two end frames and at least one between them.
  if (m_frames.size() < 3) return;
  // The probe counts up beside the sorted ids, and the first gap ends the search with the range
  // empty. In a level numbered from 1 without gaps, selecting 3, 4, 5 and 6 (positions 2 to 5)
  // gives the range 3 to 4, without the two end frames.
  TFrameId probe = *m_frames.begin();
  for (auto it = std::next(m_frames.begin()); it != m_frames.end(); ++it)
    if (*it != ++probe) return;
  m_inbetweenFirst = positionOf(*m_frames.begin()) + 1;
  m_inbetweenLast = positionOf(*m_frames.rbegin()) - 1;
}

// The position must not be negative. Past the end the numbering goes on from the last frame: with
// 5 frames, the last numbered 8, position 5 gives 8 + 5 - 5 + 1 = 9. In an empty level position 0
// gives 1.
TFrameId FilmStripSelection::frameAt(int position) const {
  TLevel *level = frames();
  if (!level || level->getFrameCount() == 0) return TFrameId(position + 1);
  if (position < level->getFrameCount()) return std::next(level->begin(), position)->first;
  return TFrameId(std::prev(level->end())->first.getNumber() + position - level->getFrameCount() + 1);
}

int FilmStripSelection::positionOf(const TFrameId &fid) const {
  TLevel *level = frames();
  if (!level) return -1;
  auto it = level->getTable().find(fid);
  return it == level->end() ? -1 : int(std::distance(level->begin(), it));
}

// Selected ids without a drawing are left out, so the result can be shorter than the selection.
void FilmStripSelection::getDrawnFrames(std::vector<TFrameId> &out) const {
  out.clear();
  TLevel *level = frames();
  if (!level) return;
  for (const TFrameId &fid : m_frames)
    if (level->frame(fid)) out.push_back(fid);
}

TDataP FilmStripSelection::copy() {
  TLevel *level = frames();
  if (!level || m_frames.empty()) return TDataP();
  // The drawings are cloned, so later edits in the level do not reach the copy. If none of the
  // selected frames has a drawing, the result is an empty set and not null.
  auto *set = new ImagesSet(m_level);
  for (const TFrameId &fid : m_frames)
    if (TImageP image = level->frame(fid)) set->add(fid, TImageP(image->cloneImage()));
  return TDataP(set);
}

TDataP FilmStripSelection::cut() {
  TLevel *level = frames();
  if (!level || m_frames.empty()) return TDataP();
  TDataP data = copy();
  // Undo puts the frames back as they were, those without a drawing too.
  auto *set = static_cast<ImagesSet *>(data.getPointer());
  for (const TFrameId &fid : m_frames) {
    auto it = level->getTable().find(fid);
    if (it != level->end() && !it->second) set->addBlankFrame(fid);
  }
  // Both are taken before the change, as selectNone empties m_frames while it runs.
  TFrameId first = *m_frames.begin();
  std::vector<TFrameId> removed(m_frames.begin(), m_frames.end());
  const FramesChange change = changeFrames(
      m_level,
      [&] {
        // Frames without a drawing keep their place among the others.
        removeFramesAndRenumber(m_level->getLevel(), removed, false);
        selectNone();
        // Selects what now stands where the cut began. After cutting 4 and 5 from frames 1 to 5,
        // id 4 lies past the end, so select ignores it and nothing is selected.
        select(first, true);
        notifyFramesChanged();
      },
      [] {
        registry()->notify(TXsheetChange());
        registry()->setSceneModified(true);
      });
  set->setFormer(change.before);
  set->setLatter(change.after, {first});
  return data;
}

// The frames keep their ids and places; only their drawings are replaced by blank ones. A frame
// without a drawing stays as it is.
TDataP FilmStripSelection::deleteContent() {
  TLevel *level = frames();
  if (!level) return TDataP();
  TDataP data = copy();
  const FramesChange change = changeFrames(m_level, [&] {
    for (const TFrameId &fid : m_frames) {
      TImageP image = level->frame(fid);
      if (!image) continue;
      // A raster is blanked in place: undo needs the drawing as it was.
      if (image->getType() == TImage::VECTOR)
        level->setFrame(fid, newVectorDrawing(level));
      else if (TRasterImageP raster = image) {
        TRasterImageP blank(raster->cloneImage());
        blankRaster(blank.getPointer());
        level->setFrame(fid, blank);
      }
    }
    notifyFramesChanged();
  });
  // copy gives null for an empty selection, and then there is no set to hold the two states.
  if (auto *set = static_cast<ImagesSet *>(data.getPointer())) {
    set->setFormer(change.before);
    set->setLatter(change.after);
  }
  return data;
}

// Redo puts back the recorded result instead of repeating the work. A null payload, or one without
// a latter state, falls back to deleting the content of the present selection.
void FilmStripSelection::deleteAgain(const TDataP &deleted) {
  auto *set = dynamic_cast<ImagesSet *>(deleted.getPointer());
  if (set && set->getLatter())
    set->getLatter()->restore();
  else
    deleteContent();
}

TDataP FilmStripSelection::cutAgain(const TDataP &cut) {
  auto *set = dynamic_cast<ImagesSet *>(cut.getPointer());
  // The parameter hides the method of the same name, hence this->cut().
  if (!set || !set->getLatter()) return this->cut();
  set->getLatter()->restore();
  selectAfter(*set);
  // The same payload goes back to the caller, as it still holds both states for the next undo.
  return cut;
}

// Here data is what was pasted and replaced is the payload that paste returned. Only the second
// holds the latter state; the first serves for pasting anew when that state is absent.
void FilmStripSelection::pasteAgain(const TDataP &data, const TDataP &replaced) {
  auto *set = dynamic_cast<ImagesSet *>(replaced.getPointer());
  if (!set || !set->getLatter()) {
    paste(data);
    return;
  }
  set->getLatter()->restore();
  selectAfter(*set);
}

void FilmStripSelection::selectAfter(const ImagesSet &set) {
  // The strip may have followed the current cell to another level.
  if (m_level.getPointer() != set.getLevel()) return;
  // The ids are selected after the restore, because select accepts only ids within the level's
  // present range.
  selectNone();
  for (const TFrameId &fid : set.getSelectedAfter()) select(fid, true);
}

// Puts count blank frames before the first selected one and moves the later frames down. Nothing
// happens without a selection, and paste counts on that to append after the last frame.
void FilmStripSelection::insertBlankFrames(int count) {
  TLevel *level = frames();
  if (!level || m_frames.empty() || count <= 0) return;
  // Blank rasters are made from the first existing drawing, cloned and then blanked, so the
  // level's own drawing is untouched.
  TImageP rasterTemplate;
  if (hasRasterFrames(level)) {
    for (const auto &entry : *level)
      if (entry.second) {
        rasterTemplate = TImageP(entry.second->cloneImage());
        break;
      }
    if (TRasterImageP raster = rasterTemplate) blankRaster(raster.getPointer());
  }
  auto blank = [&]() -> TImageP {
    // A new clone each time, so that no two inserted frames share one image.
    if (rasterTemplate) return TImageP(rasterTemplate->cloneImage());
    return newVectorDrawing(level);
  };
  // Frames before f keep their ids, and from f on the numbers run without gaps. With frames 1, 2
  // and 3, f = 2 and count = 2, the blanks become 2 and 3, the old 2 becomes 4 and the old 3
  // becomes 5. With frames 1, 2 and 5 and a count of 1, the old 5 becomes 4.
  const TFrameId f = *m_frames.begin();
  TLevel::Table table;
  auto it = level->begin();
  for (; it != level->end() && it->first < f; ++it) table[it->first] = it->second;
  int number = f.getNumber();
  table[f] = blank();
  for (int i = 1; i < count; ++i) table[TFrameId(++number)] = blank();
  for (; it != level->end(); ++it) table[TFrameId(++number)] = it->second;
  replaceFrames(level, table);
  TApplication::instance()->getScene().updateLayout();
  registry()->notify(TLevelChange());
  registry()->setSceneModified(true);
  registry()->notify(TStageChange());
  registry()->notify(TXsheetChange());
  registry()->setSceneModified(true);
}

// The first selected frame, or else the number after the last one: 9 when the level ends at 8.
TFrameId FilmStripSelection::insertionId() const {
  if (!m_frames.empty()) return *m_frames.begin();
  TLevel *level = frames();
  if (!level || level->getFrameCount() == 0) return TFrameId(1);
  return TFrameId(std::prev(level->end())->first.getNumber() + 1);
}

// Returns the payload for undo and not the pasted data. It is null only without a level or data; a
// paste that changed nothing still returns one.
TDataP FilmStripSelection::paste(const TDataP &data) {
  TLevel *level = frames();
  if (!level || !data) return TDataP();
  // Kept apart because m_level can change when the strip follows the current cell, while the
  // payload must name the level that was edited.
  const TXshLevelP pastedInto = m_level;
  // Fixed before the selection is cleared, since it depends on the selection.
  TFrameId f = insertionId();
  // Also taken before the insertion, so the blank frames have no say in it.
  const bool raster = hasRasterFrames(level);
  auto place = [&](const TImageP &image) {
    // The frame must exist before it is selected: when appending, f lies past the last id, and
    // select would refuse it.
    level->setFrame(f, image);
    select(f, true);
    f = TFrameId(f.getNumber() + 1);
  };
  // Payloads of another kind paste nothing; undo and redo still put back
  // the frames as they were.
  auto pasted = [&]() -> bool {
    if (auto *set = dynamic_cast<ImagesSet *>(data.getPointer())) {
      int n = set->getFrameCount();
      if (n == 0) return false;
      // insertBlankFrames reads the selection to find its place, so selectNone has to come after
      // it. place then selects the pasted frames one by one.
      insertBlankFrames(n);
      selectNone();
      for (int i = 0; i < n; ++i) {
        TImageP image = set->getImage(i);
        if (TVectorImageP vector = image) {
          if (!raster) place(TImageP(vector->clone()));
        } else if (image) {
          if (raster) place(TImageP(image->cloneImage()));
        } else if (!raster) {
          // An entry without a drawing becomes an empty vector drawing.
          place(newVectorDrawing(level));
        }
      }
    } else if (auto *strokes = dynamic_cast<ImageData *>(data.getPointer())) {
      if (raster || !strokes->getImage()) return false;
      insertBlankFrames(1);
      selectNone();
      TVectorImageP image(strokes->getImage()->clone());
      // Lists the indices 0 to n - 1, so the clone is told that each of its strokes changed.
      std::vector<int> indices(size_t(image->getStrokeCount()));
      for (size_t i = 0; i < indices.size(); ++i) indices[i] = int(i);
      image->notifyChangedStrokes(indices);
      place(image);
    } else if (auto *cells = dynamic_cast<XshPasteBuffer *>(data.getPointer())) {
      if (raster) return false;
      // Each row with at least one vector drawing makes one frame, and a drawing found in several
      // columns of the row counts once. Three rows, the middle one empty, give two frames.
      std::vector<std::vector<TVectorImageP>> rows;
      for (int r = 0; r < cells->getRowCount(); ++r) {
        std::vector<TVectorImageP> drawings;
        for (int c = 0; c < cells->getColumnCount(); ++c) {
          TVectorImageP image = cells->getCell(r, c).getImage();
          if (image && std::find(drawings.begin(), drawings.end(), image) == drawings.end())
            drawings.push_back(image);
        }
        if (!drawings.empty()) rows.push_back(std::move(drawings));
      }
      insertBlankFrames(int(rows.size()));
      selectNone();
      for (const auto &drawings : rows) {
        // The merge changes its target, so it works on a clone and leaves the buffer's drawing
        // alone.
        TVectorImageP merged(drawings.front()->clone());
        std::vector<const TVectorImage *> others;
        for (size_t i = 1; i < drawings.size(); ++i) others.push_back(drawings[i].getPointer());
        if (!others.empty()) merged->mergeImage(others);
        place(merged);
      }
    } else {
      return false;
    }
    return true;
  };
  // Set by the first callback and read by the second, so observers hear nothing when no frames
  // were pasted.
  bool changed = false;
  const FramesChange change = changeFrames(
      pastedInto, [&] { changed = pasted(); },
      [&] {
        if (changed) notifyFramesChanged();
      });
  // Undo and redo put back the frames and cells from before and after.
  auto *replaced = new ImagesSet(pastedInto);
  replaced->setFormer(change.before);
  // After a paste m_frames holds the new frames, which pasteAgain selects again. If nothing was
  // pasted, it is still the old selection.
  replaced->setLatter(change.after, {m_frames.begin(), m_frames.end()});
  return TDataP(replaced);
}

void FilmStripSelection::restoreContent(const TDataP &data, bool insert) {
  auto *set = dynamic_cast<ImagesSet *>(data.getPointer());
  if (!set || !set->getFormer()) return;
  // The restore comes first, as select checks ids against the frames the level has at that moment.
  set->getFormer()->restore();
  // The frames put back are selected, those without a drawing too.
  std::vector<TFrameId> ids;
  for (int i = 0; i < set->getFrameCount(); ++i)
    if (insert || set->getImage(i)) ids.push_back(set->getFrameId(i));
  if (insert) ids.insert(ids.end(), set->getBlankFrames().begin(), set->getBlankFrames().end());
  // With insert the restored frames replace the selection; otherwise the frames with a drawing are
  // added to it. When the payload lists no frames the selection stays as it is.
  if (insert && !ids.empty()) selectNone();
  for (const TFrameId &fid : ids) select(fid, true);
}
