#pragma once
// The drags of the keyframe strip: the selected keys moved in time, and an
// ease handle between two keys.
#include <memory>

#include "tpegbar.h"
#include "tpegbarid.h"
#include "xshdragtool.h"

class XshKeyFrameSelection;

// Keys were added, moved or removed: the strips and the stage are told.
void notifyKeyframesEdited();
// An ease changed: every view reads the eases, so all of them are told.
void notifyEasesEdited();

class KeyFrameMoverTool final : public TXshCellViewer22::DragTool {
public:
  // Keeps a copy of the area's keyframe selection as it is at the press.
  KeyFrameMoverTool(TXshCellViewer22 *area, int row, int column);
  ~KeyFrameMoverTool() override;

  // The selected keys move so that the first one keeps its distance from
  // the press row; a move some pegbar refuses leaves them in place.
  void dragTo(int row, int column) override;
  // One undo record when the keys ended elsewhere.
  void releaseAt(int row, int column) override;

private:
  XshKeyFrameSelection &m_selection;
  std::unique_ptr<XshKeyFrameSelection> m_atPress;
  int m_offset;  // press row minus the first selected frame
};

class KeyFrameHandleMoverTool final : public TXshCellViewer22::DragTool {
public:
  // The first handle sets the ease-out of the key at keyRow, the second
  // the ease-in.
  KeyFrameHandleMoverTool(TXshCellViewer22 *area, int row, int column, const TPegbarId &pegbar, int keyRow,
                          bool firstHandle);

  // The ease becomes the rows from the key to the pointer, 0 on the key's
  // other side; it is not limited by the other key or handle.
  void dragTo(int row, int column) override;
  // One undo record when the key changed.
  void releaseAt(int row, int column) override;

private:
  int m_keyRow;
  TPegbarId m_pegbar;
  PegbarKeyframe m_atPress, m_key;
  bool m_firstHandle;
};
