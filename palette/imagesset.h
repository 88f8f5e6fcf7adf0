#pragma once
// The clipboard payload of film-strip frames: the level they were copied
// from and, in selection order, each frame's id with a copy of its image
// (which may be empty). A cut also lists the frames without a drawing it
// took out: only putting the cut back reads them.
#include <utility>
#include <vector>

#include "tdata.h"
#include "tfilepath.h"
#include "timage.h"
#include "txshlevel.h"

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

  // The same level without frames.
  TData *clone() const override { return new ImagesSet(m_level); }

private:
  TXshLevelP m_level;
  std::vector<std::pair<TFrameId, TImageP>> m_frames;
  std::vector<TFrameId> m_blankFrames;
};
