/*
 * Edits the frame table of a level for the film strip and computes the drawings between two keys.
 * The level functions change the table directly and record no undo; the selection commands gather
 * the frames, run such a function inside changeFrames and store the result as one undo record. A
 * drawing that only changes its number keeps the same image, while a repeated one is cloned. The
 * tweens are computed on several threads before the level is touched.
 */
#include "filmstripcommands.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "filmstripselection.h"
#include "framesstate.h"
#include "tapplication.h"
#include "tinbetween.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "txshcolumn.h"
#include "txsheet.h"

namespace {

TObserverRegistry *registry() { return TObserverRegistry::instance(); }

void notifyLevelEdited() {
  registry()->notify(TLevelChange());
  registry()->setSceneModified(true);
  registry()->notify(TStageChange());
}

bool listed(const std::vector<TFrameId> &ids, const TFrameId &fid) {
  return std::find(ids.begin(), ids.end(), fid) != ids.end();
}

// Cloning lets the copy be drawn on without changing the original; a frame without a drawing stays
// without one.
TImageP copyOf(const TImageP &image) { return image ? TImageP(image->cloneImage()) : TImageP(); }

// The edit as one record that puts back the frames and cells before and
// after it (changeFrames); `row`: the current row too.
template <class Edit, class Then>
void recorded(TXshLevelP level, bool row, Edit edit, Then then) {
  // The record is added only after changeFrames has returned, so an edit that throws leaves no
  // record behind.
  TUndoManager::manager()->add(new FramesUndo(changeFrames(level, edit, then), row));
}

template <class Edit>
void recorded(TXshLevelP level, bool row, Edit edit) {
  recorded(level, row, edit, [] {});
}

}  // namespace

void replaceFrames(TLevel *level, const TLevel::Table &table) {
  // Removing the old frames first keeps ids that are not in the table from surviving. The table
  // must be separate from the level's own, which this loop empties.
  for (const TFrameId &fid : level->getFrameIds()) level->removeFrame(fid);
  for (const auto &[fid, image] : table) level->setFrame(fid, image);
}

void removeFramesAndRenumber(const TLevelP &level, const std::vector<TFrameId> &ids, bool notify) {
  // With nothing to remove the level is not renumbered either, so gaps in its numbers stay.
  if (!level || ids.empty()) return;
  TLevel::Table table;
  int number = 0;
  // Frames 1, 2, 3, 5 with 2 listed become 1, 2, 3, holding the former drawings 1, 3 and 5.
  for (const auto &[fid, image] : *level)
    if (!listed(ids, fid)) table[TFrameId(++number)] = image;
  replaceFrames(level.getPointer(), table);
  if (notify) notifyFramesChanged();
}

void duplicateLevelFrame(const TLevelP &level, const TFrameId &fid) {
  if (!level) return;
  std::vector<TFrameId> ids = level->getFrameIds();
  auto at = std::find(ids.begin(), ids.end(), fid);
  if (at == ids.end()) return;
  size_t d = size_t(at - ids.begin());
  // Drawings move along the list of ids, not by number, so only one new id is needed, at the end.
  // Duplicating 1 in frames 1, 2, 5 adds 6; then 5 moves to 6, 2 to 5, and the copy of 1 goes to
  // 2. The loop runs backwards so that no drawing is overwritten before it has moved.
  ids.emplace_back(ids.back().getNumber() + 1);
  for (size_t j = ids.size() - 2; j > d; --j) level->setFrame(ids[j + 1], level->frame(ids[j]));
  level->setFrame(ids[d + 1], copyOf(level->frame(fid)));
  TApplication *app = TApplication::instance();
  app->getScene().updateLayout();
  app->updateCurrentImage();
  notifyLevelEdited();
}

void reverseLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids) {
  if (!level || ids.empty()) return;
  // Works by position in the list: for ids 1, 3, 4 the drawings of 1 and 4 change places and 3
  // stays. The unsigned size - 1 relies on the empty list having been turned away above.
  for (size_t i = 0, j = ids.size() - 1; i < j; ++i, --j) {
    TImageP a = level->frame(ids[i]);
    level->setFrame(ids[i], level->frame(ids[j]));
    level->setFrame(ids[j], a);
  }
  notifyFramesChanged();
}

void swingLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids) {
  if (!level || ids.empty()) return;
  const int n = int(ids.size());
  TFrameId next = ids.back();
  ++next;
  std::vector<TFrameId> later;
  for (const TFrameId &fid : level->getFrameIds())
    if (fid >= next) later.push_back(fid);
  // The highest frame moves first, or a moved drawing could land on a later one that has not moved
  // yet. With ids 1, 2, 3 and later frames 4 and 5, n - 1 is 2: 5 goes to 7, then 4 to 6.
  for (auto it = later.rbegin(); it != later.rend(); ++it) {
    TImageP image = level->frame(*it);
    level->removeFrame(*it);
    level->setFrame(TFrameId(it->getNumber() + n - 1), image);
  }
  // In the same example frame 4 gets a copy of 2 and frame 5 a copy of 1, so the strip plays 1, 2,
  // 3, 2, 1. A single id adds nothing.
  for (int i = 0; i <= n - 2; ++i)
    level->setFrame(TFrameId(next.getNumber() + i), copyOf(level->frame(ids[size_t(n - 2 - i)])));
  notifyFramesChanged();
}

void removeAllButEveryNth(const TLevelP &level, const std::vector<TFrameId> &ids, int n) {
  std::vector<TFrameId> removed;
  // n is a divisor here and must not be 0. For ids 1 to 6 and n = 3, positions 0 and 3 are kept,
  // so drawings 1 and 4 become frames 1 and 2.
  for (size_t i = 0; i < ids.size(); ++i)
    if (i % size_t(n) > 0) removed.push_back(ids[i]);
  removeFramesAndRenumber(level, removed);
}

void stepLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids, int n) {
  if (!level || ids.empty()) return;
  // A separate table is filled because writing into the level would overwrite later frames before
  // they are read.
  TLevel::Table table;
  // Counts the copies inserted so far, which is how far the next frame moves. For frames 1, 2, 3
  // with 1 and 2 listed and n = 3, drawing 1 fills 1 to 3, drawing 2 fills 4 to 6, and 3 becomes
  // 7.
  int c = 0;
  for (const auto &[fid, image] : *level) {
    table[TFrameId(fid.getNumber() + c)] = image;
    if (!listed(ids, fid)) continue;
    for (int i = 1; i < n; ++i) table[TFrameId(fid.getNumber() + c + i)] = copyOf(image);
    c += n - 1;
  }
  replaceFrames(level.getPointer(), table);
  notifyFramesChanged();
}

std::vector<TVectorImageP> makeTweens(const TVectorImageP &first, const TVectorImageP &last,
                                      const std::vector<double> &ts) {
  std::vector<TVectorImageP> out(ts.size());
  if (ts.empty()) return out;
  // Regions are found on first use: settle them here, so that the workers
  // only read the keys.
  for (const TVectorImageP &key : {first, last})
    if (key && key->isComputedRegionAlmostOnce()) key->getRegionCount();
  const TInbetween inbetween(first, last);
  // Each index is handed to exactly one worker, which writes only that element of out. No lock is
  // needed, and the results keep the order of ts whichever worker finishes first.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < ts.size(); i = next++) out[i] = inbetween.tween(ts[i]);
  };
  // hardware_concurrency may answer 0, hence the minimum of 1. The calling thread is one of the
  // workers: 3 values on 8 cores start 2 threads.
  size_t workers = std::min<size_t>(ts.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  // The workers use local variables by reference, so all must have ended before the function
  // returns.
  for (std::thread &t : threads) t.join();
  return out;
}

// The frame commands of the selection.

void FilmStripSelection::duplicateCurrentFrame() {
  TLevel *level = frames();
  if (!level) return;
  TFrameId d = TApplication::instance()->getCurrentLevelFrame();
  if (!level->frame(d)) return;
  // The copy becomes current where the main column lays it out around
  // other levels' cells, in level-frame mode where no row shows it.
  const TXshLevelP strip = m_level;
  // After the edit, the first frame beyond d is the copy. There is always one, since duplicating
  // adds a frame at the end.
  recorded(strip, true, [&] { duplicateLevelFrame(strip->getLevel(), d); },
           [&] { showDrawing(strip.getPointer(), level->getTable().upper_bound(d)->first); });
}

void FilmStripSelection::insertFrame() {
  if (m_frames.empty() || !m_level || m_level->isRaster() || !frames()) return;
  recorded(m_level, false, [&] {
    insertBlankFrames(1);
    TApplication::instance()->getScene().updateLayout();
    TApplication::instance()->updateCurrentImage();
  });
}

void FilmStripSelection::reverseFrames() {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  recorded(m_level, false, [&] { reverseLevelFrames(m_level->getLevel(), ids); });
}

void FilmStripSelection::swingFrames() {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  recorded(m_level, false, [&] { swingLevelFrames(m_level->getLevel(), ids); });
}

void FilmStripSelection::eachFrames(int n) {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  recorded(m_level, false, [&] { removeAllButEveryNth(m_level->getLevel(), ids, n); });
  // The remaining frames may have new numbers, so the selected ids could now name other drawings.
  selectNone();
}

void FilmStripSelection::stepFrames(int n) {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  recorded(m_level, false, [&] { stepLevelFrames(m_level->getLevel(), ids, n); });
  selectNone();
}

void FilmStripSelection::inbetweenFrames() {
  TLevel *level = frames();
  // Three frames are the least that leave one between the two keys.
  if (!level || m_frames.size() < 3) return;
  const TFrameId first = *m_frames.begin(), last = *m_frames.rbegin();
  TVectorImageP a = level->frame(first), b = level->frame(last);
  // Different ids can share a number when they differ only by letter; the division below would
  // then be by zero.
  if (!a || !b || first.getNumber() == last.getNumber()) return;
  std::vector<TFrameId> inner;
  std::vector<double> ts;
  for (const TFrameId &x : m_frames) {
    if (x == first || x == last) continue;
    // Spacing follows the frame numbers, not the position in the selection: for 1, 2, 5 the frame
    // 2 gets t = 1/4.
    double t = double(x.getNumber() - first.getNumber()) / double(last.getNumber() - first.getNumber());
    inner.push_back(x);
    ts.push_back(t);
  }
  std::vector<TVectorImageP> tweens = makeTweens(a, b, ts);
  // The former drawings are gathered for the undo record before changeFrames replaces them.
  std::vector<TVectorImageP> former;
  for (const TFrameId &x : inner) former.emplace_back(level->frame(x));
  FramesChange change = changeFrames(m_level, [&] {
    for (size_t i = 0; i < inner.size(); ++i) level->setFrame(inner[i], tweens[i]);
    TApplication::instance()->getScene().updateLayout();
    TApplication::instance()->updateCurrentImage();
    notifyLevelEdited();
  });
  TUndoManager::manager()->add(new UndoInbeteween(std::move(change), inner, std::move(former),
                                                  EditPosition(m_level, first), EditPosition(m_level, last)));
}
