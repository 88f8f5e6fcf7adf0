#pragma once
// One cell of a level column: a level and a frame of it. A cell without
// level is empty; the default cell is empty with frame -1 and no letter.
#include "timage.h"
#include "tfilepath.h"
#include "txshlevel.h"

class TXshCell {
public:
  TXshCell() = default;
  TXshCell(const TXshLevelP &level, const TFrameId &frameId) : m_level(level), m_frameId(frameId) {}

  bool isEmpty() const { return !m_level; }
  TXshLevel *getLevel() const { return m_level.getPointer(); }
  const TFrameId &getFrameId() const { return m_frameId; }
  // The image the level holds under the frame id; empty for an empty cell
  // or a missing frame.
  TImageP getImage() const;

  friend bool operator==(const TXshCell &a, const TXshCell &b) {
    return a.m_level == b.m_level && a.m_frameId == b.m_frameId;
  }
  friend bool operator!=(const TXshCell &a, const TXshCell &b) { return !(a == b); }

  TXshLevelP m_level;
  TFrameId m_frameId;
};
