#pragma once
// The clipboard payload of film-strip frames: the level they were copied
// from and, in selection order, each frame's id with a copy of its image
// (which may be empty). A cut also lists the frames without a drawing it
// took out. A cut, delete or paste keeps the level's frames and cells from
// before and after it (and the frames selected after it): only its undo and
// redo read them.
#include <memory>
#include <utility>
#include <vector>

#include "tdata.h"
#include "tfilepath.h"
#include "timage.h"
#include "txshlevel.h"

class FramesState;

class ImagesSet final : public TData {
public:
  explicit ImagesSet(const TXshLevelP &level) : m_level(level) {}

  void add(const TFrameId &fid, const TImageP &image) { m_frames.emplace_back(fid, image); }
  int getFrameCount() const { return int(m_frames.size()); }
  const TFrameId &getFrameId(int index) const { return m_frames[size_t(index)].first; }
  TImageP getImage(int index) const { return m_frames[size_t(index)].second; }
  TXshLevel *getLevel() const { return m_level.getPointer(); }
  void addBlankFrame(const TFrameId &fid) { m_blankFrames.push_back(fid); }
  const std::vector<TFrameId> &getBlankFrames() const { return m_blankFrames; }
  void setFormer(std::shared_ptr<const FramesState> former) { m_former = std::move(former); }
  const FramesState *getFormer() const { return m_former.get(); }
  void setLatter(std::shared_ptr<const FramesState> latter, const std::vector<TFrameId> &selected = {}) {
    m_latter = std::move(latter);
    m_selected = selected;
  }
  const FramesState *getLatter() const { return m_latter.get(); }
  const std::vector<TFrameId> &getSelectedAfter() const { return m_selected; }

  // The same level without frames.
  TData *clone() const override { return new ImagesSet(m_level); }
  // The copies of the frames' images, both frames states, and the drawings
  // and levels the state before reaches and the one after does not.
  std::size_t getMemorySize() const override;

private:
  TXshLevelP m_level;
  std::vector<std::pair<TFrameId, TImageP>> m_frames;
  std::vector<TFrameId> m_blankFrames;
  std::shared_ptr<const FramesState> m_former, m_latter;
  std::vector<TFrameId> m_selected;
};
