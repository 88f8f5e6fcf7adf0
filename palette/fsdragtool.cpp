#include "fsdragtool.h"

#include <algorithm>

#include "filmstripselection.h"
#include "tapplication.h"
#include "tobserverregistry.h"

namespace {
TApplication *app() { return TApplication::instance(); }
void notifyStage() { TObserverRegistry::instance()->notify(TStageChange()); }

// Past the level's frames the frame head's position k is row k. Moving the
// level frame alone sends no frame change: the sheet and the other panes
// that show the current row are told here.
void setCurrentFrame(int position) {
  int before = app()->getCurrentRow();
  app()->setCurrentLevelFrameAndRow(TFrameId(position + 1));
  if (app()->getCurrentRow() != before)
    TObserverRegistry::instance()->notify(TFrameChange(app()->getCurrentRow()));
}
}  // namespace

void FrameHeadDragTool::drag(int position) {
  // On a frame of the level the head shows its drawing, as a click does.
  TXshLevel *level = m_selection.getLevel();
  const TFrameId fid = m_selection.frameAt(position);
  if (level && level->getLevel() && level->getLevel()->getTable().count(fid))
    showDrawing(level, fid);
  else
    setCurrentFrame(position);
  notifyStage();
}

OnionSkinkDragTool::OnionSkinkDragTool(bool fixed)
    : m_modifier(app()->getOnionSkinMask(false), app()->getCurrentRow()), m_fixed(fixed) {}

void OnionSkinkDragTool::store() { app()->setOnionSkinMask(m_modifier.getMask(), false); }

void OnionSkinkDragTool::click(int position) {
  m_modifier.click(position, m_fixed);
  store();
}

void OnionSkinkDragTool::drag(int position) {
  m_modifier.drag(position);
  store();
}

void OnionSkinkDragTool::release(int position) {
  m_modifier.release(position);
  store();
}

void SelectionDragTool::selectSpan(int a, int b) {
  for (int p = std::min(a, b); p <= std::max(a, b); ++p) m_selection.select(m_selection.frameAt(p), true);
}

void SelectionDragTool::toggle(int position) {
  const TFrameId fid = m_selection.frameAt(position);
  m_selection.select(fid, !m_selection.isSelected(fid));
}

void SelectionDragTool::click(int a) {
  m_moved = false;
  if (!m_shift) {
    if (!m_ctrl) {
      m_selection.selectNone();
      m_anchor = a;
      m_selection.select(m_selection.frameAt(a), true);
    } else {
      toggle(a);
    }
  } else if (!m_selection.isEmpty()) {
    int f = m_selection.positionOf(*m_selection.getFrames().begin());
    int l = m_selection.positionOf(*m_selection.getFrames().rbegin());
    // The end of the selection farther from the click.
    m_anchor = a < (l + f) / 2 ? l : f;
    selectSpan(a, m_anchor);
  } else {
    m_anchor = a;
  }
  TSelection::makeCurrent(&m_selection);
  m_last = a;
}

void SelectionDragTool::drag(int b) {
  if (b == m_last) return;
  m_moved = true;
  if (m_ctrl && !m_shift) {
    if (b > m_last)
      for (int p = m_last + 1; p <= b; ++p) toggle(p);
    else
      for (int p = b; p <= m_last - 1; ++p) toggle(p);
  } else {
    m_selection.selectNone();
    selectSpan(m_anchor, b);
  }
  m_last = b;
}

void SelectionDragTool::release(int a) {
  if (a == m_anchor && !m_moved) showDrawing(m_selection.getLevel(), m_selection.frameAt(a));
  notifyStage();
}
