#include "filmstripcommands.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "editposition.h"
#include "filmstripselection.h"
#include "tapplication.h"
#include "tinbetween.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tundo.h"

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

TImageP copyOf(const TImageP &image) { return image ? TImageP(image->cloneImage()) : TImageP(); }

class UndoDuplicateDrawing final : public TUndo {
public:
  UndoDuplicateDrawing(const TLevelP &level, const TFrameId &fid) : m_level(level), m_fid(fid) {}
  void undo() const override {
    removeFramesAndRenumber(m_level, {TFrameId(m_fid.getNumber() + 1)});
    TApplication::instance()->setCurrentLevelFrameNumber(m_fid);
    notifyLevelEdited();
  }
  void redo() const override {
    duplicateLevelFrame(m_level, m_fid);
    notifyLevelEdited();
  }
  int getSize() const override { return int(sizeof *this); }

private:
  TLevelP m_level;
  TFrameId m_fid;
};

class UndoInsertFrame final : public TUndo {
public:
  UndoInsertFrame(const TLevelP &level, const TFrameId &fid, TSelection *selection)
      : m_level(level), m_fid(fid), m_selection(selection) {}
  void undo() const override {
    removeFramesAndRenumber(m_level, {m_fid});
    TSelection::makeCurrent(nullptr);
  }
  void redo() const override {
    static_cast<FilmStripSelection *>(m_selection.get())->insertBlankFrames(1);
    TApplication::instance()->getScene().updateLayout();
    TApplication::instance()->updateCurrentImage();
  }
  int getSize() const override { return int(sizeof *this); }

private:
  TLevelP m_level;
  TFrameId m_fid;
  std::unique_ptr<TSelection> m_selection;
};

class FilmstripReverseUndo final : public TUndo {
public:
  FilmstripReverseUndo(const TLevelP &level, const std::vector<TFrameId> &ids) : m_level(level), m_ids(ids) {}
  void undo() const override { reverseLevelFrames(m_level, m_ids); }
  void redo() const override { reverseLevelFrames(m_level, m_ids); }
  int getSize() const override { return int(sizeof *this); }

private:
  TLevelP m_level;
  std::vector<TFrameId> m_ids;
};

class FilmstripSwingUndo final : public TUndo {
public:
  FilmstripSwingUndo(const TLevelP &level, const std::vector<TFrameId> &ids) : m_level(level), m_ids(ids) {
    // The copies go right after the last id.
    TFrameId next = ids.back();
    for (size_t i = 1; i < ids.size(); ++i) m_added.push_back(++next);
  }
  void undo() const override { removeFramesAndRenumber(m_level, m_added); }
  void redo() const override { swingLevelFrames(m_level, m_ids); }
  int getSize() const override { return int(sizeof *this); }
  const std::vector<TFrameId> &getAdded() const { return m_added; }

private:
  TLevelP m_level;
  std::vector<TFrameId> m_ids, m_added;
};

class EachFilmstripUndo final : public TUndo {
public:
  EachFilmstripUndo(const TLevelP &level, const std::vector<TFrameId> &ids, int n)
      : m_level(level), m_ids(ids), m_n(n) {
    for (size_t i = 0; i < ids.size(); ++i)
      if (i % size_t(n) > 0) m_removed.emplace_back(ids[i], copyOf(level->frame(ids[i])));
  }
  void undo() const override { insertFramesShifting(m_level, m_removed); }
  void redo() const override { removeAllButEveryNth(m_level, m_ids, m_n); }
  int getSize() const override { return int(sizeof *this); }

private:
  TLevelP m_level;
  std::vector<TFrameId> m_ids;
  FramePairs m_removed;
  int m_n;
};

class StepFilmstripUndo final : public TUndo {
public:
  StepFilmstripUndo(const TLevelP &level, const std::vector<TFrameId> &ids, int n)
      : m_level(level), m_ids(ids), m_n(n) {
    int offset = 0;
    for (const TFrameId &x : ids) {
      m_predicted.emplace_back(x.getNumber() + offset, x.getLetter());
      for (int i = 1; i < n; ++i) m_predicted.emplace_back(x.getNumber() + ++offset, x.getLetter());
    }
  }
  void undo() const override { removeAllButEveryNth(m_level, m_predicted, m_n); }
  void redo() const override { stepLevelFrames(m_level, m_ids, m_n); }
  int getSize() const override { return int(sizeof *this); }

private:
  TLevelP m_level;
  std::vector<TFrameId> m_ids, m_predicted;
  int m_n;
};

// Keeps the drawings the first run made, so that redo puts back the same
// strokes under the same ids, and the former drawings as they were (an
// empty frame stays empty).
class UndoInbeteween final : public TUndo {
public:
  struct Inner {
    TFrameId fid;
    TImageP former;
  };
  UndoInbeteween(const TLevelP &level, const std::vector<Inner> &inner, const std::vector<TImageP> &made,
                 const EditPosition &first, const EditPosition &last)
      : m_level(level), m_inner(inner), m_made(made), m_first(first), m_last(last) {}
  void undo() const override {
    for (const Inner &i : m_inner) m_level->setFrame(i.fid, copyOf(i.former));
    TApplication::instance()->updateCurrentImage();
  }
  void redo() const override {
    TApplication *app = TApplication::instance();
    app->setEditPosition(m_first);
    app->setEditPosition(m_last);
    for (size_t i = 0; i < m_inner.size(); ++i) m_level->setFrame(m_inner[i].fid, copyOf(m_made[i]));
    app->updateCurrentImage();
  }
  int getSize() const override {
    TVectorImageP first = m_inner.empty() ? TVectorImageP() : TVectorImageP(m_inner.front().former);
    int strokes = first ? first->getStrokeCount() : 0;
    return int(sizeof *this) + 100 * strokes * int(m_inner.size());
  }

private:
  TLevelP m_level;
  std::vector<Inner> m_inner;
  std::vector<TImageP> m_made;
  EditPosition m_first, m_last;
};

void addUndo(TUndo *undo) { TUndoManager::manager()->add(undo); }

}  // namespace

void replaceFrames(TLevel *level, const TLevel::Table &table) {
  for (const TFrameId &fid : level->getFrameIds()) level->removeFrame(fid);
  for (const auto &[fid, image] : table) level->setFrame(fid, image);
}

void removeFramesAndRenumber(const TLevelP &level, const std::vector<TFrameId> &ids, bool notify) {
  if (!level || ids.empty()) return;
  TLevel::Table table;
  int number = 0;
  for (const auto &[fid, image] : *level)
    if (!listed(ids, fid)) table[TFrameId(++number)] = image;
  replaceFrames(level.getPointer(), table);
  if (notify) notifyFramesChanged();
}

void insertFramesShifting(const TLevelP &level, const FramePairs &pairs, bool notify) {
  if (!level || pairs.empty()) return;
  TLevel::Table table;
  size_t next = 0;
  for (const auto &[fid, image] : *level) {
    while (next < pairs.size() &&
           pairs[next].first <= TFrameId(fid.getNumber() + int(next), fid.getLetter())) {
      table[pairs[next].first] = copyOf(pairs[next].second);
      ++next;
    }
    table[TFrameId(fid.getNumber() + int(next), fid.getLetter())] = image;
  }
  for (; next < pairs.size(); ++next) table[pairs[next].first] = copyOf(pairs[next].second);
  replaceFrames(level.getPointer(), table);
  if (notify) notifyFramesChanged();
}

void duplicateLevelFrame(const TLevelP &level, const TFrameId &fid) {
  if (!level) return;
  std::vector<TFrameId> ids = level->getFrameIds();
  auto at = std::find(ids.begin(), ids.end(), fid);
  if (at == ids.end()) return;
  size_t d = size_t(at - ids.begin());
  ids.emplace_back(ids.back().getNumber() + 1);
  for (size_t j = ids.size() - 2; j > d; --j) level->setFrame(ids[j + 1], level->frame(ids[j]));
  level->setFrame(ids[d + 1], copyOf(level->frame(fid)));
  TApplication *app = TApplication::instance();
  app->getScene().updateLayout();
  app->setCurrentLevelFrameNumber(ids[d + 1]);
  notifyLevelEdited();
}

void reverseLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids) {
  if (!level || ids.empty()) return;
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
  for (auto it = later.rbegin(); it != later.rend(); ++it) {
    TImageP image = level->frame(*it);
    level->removeFrame(*it);
    level->setFrame(TFrameId(it->getNumber() + n - 1), image);
  }
  for (int i = 0; i <= n - 2; ++i)
    level->setFrame(TFrameId(next.getNumber() + i), copyOf(level->frame(ids[size_t(n - 2 - i)])));
  notifyFramesChanged();
}

void removeAllButEveryNth(const TLevelP &level, const std::vector<TFrameId> &ids, int n) {
  std::vector<TFrameId> removed;
  for (size_t i = 0; i < ids.size(); ++i)
    if (i % size_t(n) > 0) removed.push_back(ids[i]);
  removeFramesAndRenumber(level, removed);
}

void stepLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids, int n) {
  if (!level || ids.empty()) return;
  TLevel::Table table;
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
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < ts.size(); i = next++) out[i] = inbetween.tween(ts[i]);
  };
  size_t workers = std::min<size_t>(ts.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread &t : threads) t.join();
  return out;
}

// The frame commands of the selection.

void FilmStripSelection::duplicateCurrentFrame() {
  TLevel *level = frames();
  if (!level) return;
  TFrameId d = TApplication::instance()->getCurrentLevelFrame();
  if (!level->frame(d)) return;
  duplicateLevelFrame(m_level->getLevel(), d);
  addUndo(new UndoDuplicateDrawing(m_level->getLevel(), d));
}

void FilmStripSelection::insertFrame() {
  if (m_frames.empty() || !m_level || m_level->isRaster() || !frames()) return;
  TSelection *copy = clone();
  copy->init(getOwner(), getCommands());
  addUndo(new UndoInsertFrame(m_level->getLevel(), *m_frames.begin(), copy));
  insertBlankFrames(1);
  TApplication::instance()->getScene().updateLayout();
  TApplication::instance()->updateCurrentImage();
}

void FilmStripSelection::reverseFrames() {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  reverseLevelFrames(m_level->getLevel(), ids);
  addUndo(new FilmstripReverseUndo(m_level->getLevel(), ids));
}

void FilmStripSelection::swingFrames() {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  swingLevelFrames(m_level->getLevel(), ids);
  addUndo(new FilmstripSwingUndo(m_level->getLevel(), ids));
}

void FilmStripSelection::eachFrames(int n) {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  auto *undo = new EachFilmstripUndo(m_level->getLevel(), ids, n);
  removeAllButEveryNth(m_level->getLevel(), ids, n);
  addUndo(undo);
  selectNone();
}

void FilmStripSelection::stepFrames(int n) {
  std::vector<TFrameId> ids;
  getDrawnFrames(ids);
  if (ids.empty()) return;
  stepLevelFrames(m_level->getLevel(), ids, n);
  addUndo(new StepFilmstripUndo(m_level->getLevel(), ids, n));
  selectNone();
}

void FilmStripSelection::inbetweenFrames() {
  TLevel *level = frames();
  if (!level || m_frames.size() < 3) return;
  const TFrameId first = *m_frames.begin(), last = *m_frames.rbegin();
  TVectorImageP a = level->frame(first), b = level->frame(last);
  if (!a || !b || first.getNumber() == last.getNumber()) return;
  std::vector<UndoInbeteween::Inner> inner;
  std::vector<double> ts;
  for (const TFrameId &x : m_frames) {
    if (x == first || x == last) continue;
    double t = double(x.getNumber() - first.getNumber()) / double(last.getNumber() - first.getNumber());
    inner.push_back({x, level->frame(x)});
    ts.push_back(t);
  }
  std::wstring name = m_level->getName();
  std::vector<TVectorImageP> tweens = makeTweens(a, b, ts);
  std::vector<TImageP> made;
  for (const TVectorImageP &tween : tweens) made.push_back(copyOf(tween));
  addUndo(new UndoInbeteween(m_level->getLevel(), inner, made, EditPosition(name, first), EditPosition(name, last)));
  for (size_t i = 0; i < inner.size(); ++i) level->setFrame(inner[i].fid, tweens[i]);
  TApplication::instance()->getScene().updateLayout();
  TApplication::instance()->updateCurrentImage();
  notifyLevelEdited();
}
