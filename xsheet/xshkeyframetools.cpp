/*
 * Edits the sheet live while the pointer moves and adds a single undo record at release. Moving
 * keys works through the area's own selection object, with a clone from the press as the
 * reference; dragging an ease rewrites one key of a pegbar that is looked up by id at each step.
 * The undo records repeat the same edits and send the same notifications as the drags.
 */
#include "xshkeyframetools.h"

#include <algorithm>

#include "tobserverregistry.h"
#include "tpegbarimp.h"
#include "tapplication.h"
#include "tundo.h"
#include "txsheet.h"
#include "xshkeyframeselection.h"

void notifyKeyframesEdited() {
  TObserverRegistry::instance()->notify(TKeyFrameChange());
  TObserverRegistry::instance()->notify(TStageChange());
}

void notifyEasesEdited() { TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false)); }

namespace {

// Selected keyframes moved in time: before and after, and the shift.
class UndoMoveKeyFrame final : public TUndo {
public:
  UndoMoveKeyFrame(TSelectionOwner *owner, XshKeyFrameSelection *before, XshKeyFrameSelection *after, int shift)
      : m_owner(owner), m_before(before), m_after(after), m_shift(shift) {}
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override { go(*m_after, -m_shift, *m_before); }
  void redo() const override { go(*m_before, m_shift, *m_after); }

private:
  // Undo and redo are the same step with the roles swapped. The shift runs on a clone because
  // shiftKeyframes changes the frames its selection holds, and the stored selections must stay as
  // they are for the next undo or redo.
  void go(const XshKeyFrameSelection &from, int shift, XshKeyFrameSelection &to) const {
    std::unique_ptr<XshKeyFrameSelection> moving(static_cast<XshKeyFrameSelection *>(from.clone()));
    moving->shiftKeyframes(shift);
    notifyKeyframesEdited();
    if (m_owner) m_owner->restoreSelection(&to);
  }
  TSelectionOwner *m_owner;
  std::unique_ptr<XshKeyFrameSelection> m_before, m_after;
  int m_shift;
};

// An ease of one keyframe changed by dragging its handle.
class KeyFrameHandleUndo final : public TUndo {
public:
  KeyFrameHandleUndo(const TPegbarId &id, int frame, const PegbarKeyframe &before, const PegbarKeyframe &after)
      : m_id(id), m_frame(frame), m_before(before), m_after(after) {}
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override { set(m_before); }
  void redo() const override { set(m_after); }

private:
  // Writes the whole key, not just the ease. If the sheet no longer has the pegbar, only the
  // notification goes out.
  void set(const PegbarKeyframe &k) const {
    if (TPegbar *pegbar = getCurrentXsheet()->findPegbar(m_id)) pegbar->setKeyframe(m_frame, k);
    notifyEasesEdited();
  }
  TPegbarId m_id;
  int m_frame;
  PegbarKeyframe m_before, m_after;
};

}  // namespace

KeyFrameMoverTool::KeyFrameMoverTool(TXshCellViewer22 *area, int row, int column)
    : DragTool(area, row, column), m_selection(area->getKeyFrameSelection()),
      m_atPress(static_cast<XshKeyFrameSelection *>(m_selection.clone())),
      m_offset(row - m_selection.getFirstFrame()) {}

KeyFrameMoverTool::~KeyFrameMoverTool() = default;

void KeyFrameMoverTool::dragTo(int row, int) {
  // The shift is measured from where the keys are now, so a later step makes up for a refused one.
  // Pressed on row 7 with the first key at 5, the offset is 2; pointer row 10 then wants 8, a
  // shift of 3.
  int wanted = row - m_offset, current = m_selection.getFirstFrame();
  if (wanted != current && m_selection.shiftKeyframes(wanted - current)) {
    notifyKeyframesEdited();
    getArea()->invalidate();
  }
}

void KeyFrameMoverTool::releaseAt(int, int) {
  int shift = m_selection.getFirstFrame() - m_atPress->getFirstFrame();
  if (shift == 0) return;
  auto *after = static_cast<XshKeyFrameSelection *>(m_selection.clone());
  // The record takes over the press clone, which leaves m_atPress null, so this has to be the
  // tool's last step.
  TUndoManager::manager()->add(new UndoMoveKeyFrame(getArea(), m_atPress.release(), after, shift));
}

KeyFrameHandleMoverTool::KeyFrameHandleMoverTool(TXshCellViewer22 *area, int row, int column,
                                                 const TPegbarId &pegbar, int keyRow, bool firstHandle)
    : DragTool(area, row, column), m_keyRow(keyRow), m_pegbar(pegbar), m_firstHandle(firstHandle) {
  if (TPegbar *p = getCurrentXsheet()->findPegbar(pegbar)) m_atPress = p->getKeyframe(keyRow);
  m_key = m_atPress;
}

void KeyFrameHandleMoverTool::dragTo(int row, int) {
  // With the key on row 10, pointer row 14 gives the first handle an ease of 4 and the second 0;
  // row 7 gives them 0 and 3.
  int d = row - m_keyRow;
  double value = m_firstHandle ? std::max(d, 0) : std::max(-d, 0);
  TPegbar *pegbar = getCurrentXsheet()->findPegbar(m_pegbar);
  if (!pegbar) return;
  double &ease = m_firstHandle ? m_key.m_easeOut : m_key.m_easeIn;
  if (ease == value) return;
  ease = value;
  pegbar->setKeyframe(m_keyRow, m_key);
  notifyEasesEdited();
  getArea()->invalidate();
}

void KeyFrameHandleMoverTool::releaseAt(int, int) {
  TPegbar *pegbar = getCurrentXsheet()->findPegbar(m_pegbar);
  // A pegbar that is gone counts as unchanged and leaves no record.
  PegbarKeyframe now = pegbar ? pegbar->getKeyframe(m_keyRow) : m_atPress;
  if (!(now == m_atPress)) TUndoManager::manager()->add(new KeyFrameHandleUndo(m_pegbar, m_keyRow, m_atPress, now));
}
