// The film strip panel's mouse: presses by cell area, the gestures, the
// autoscroll outside the panel, dragging frames out and the context menu.
#include <algorithm>
#include <utility>

#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "fsdragtool.h"
#include "onionskincommands.h"
#include "tapplication.h"
#include "tcommandsource.h"
#include "tcontextmenu.h"
#include "tdragdrop.h"
#include "tmouseevent.h"

namespace {
// The timer interval and the pixels scrolled at each tick.
constexpr int AutoscrollPeriod = 10, AutoscrollStep = 5;
}

void FilmStripPanel::stopAutoscroll() {
  if (!m_autoscroll) return;
  m_autoscroll = false;
  stopTimer();
}

// Picks the tool for the pressed area and clicks it at once, except on a selected frame, where the
// click waits for the release. m_lastPosition is set here so that a drag reaches the tool only
// after the pointer enters another cell.
void FilmStripPanel::leftButtonDown(const TMouseEvent &event) {
  m_dragArmed = false;
  m_lastX = event.m_pos.x, m_lastY = event.m_pos.y;
  if (!m_level) return;
  int k = positionAt(event.m_pos.y);
  m_lastPosition = k;
  m_dragTool.reset();
  switch (areaAt(event.m_pos.x, event.m_pos.y)) {
  case RelativeOnionMark: m_dragTool = std::make_unique<OnionSkinkDragTool>(false); break;
  case FixedOnionMark: m_dragTool = std::make_unique<OnionSkinkDragTool>(true); break;
  case CurrentFrameHead: m_dragTool = std::make_unique<FrameHeadDragTool>(m_selection); break;
  // Acts on the press itself. No tool is kept, so the drag and the release that follow find
  // nothing to do.
  case InbetweenMarker:
    m_selection.inbetweenFrames();
    invalidate();
    return;
  case Frame:
    m_dragTool = std::make_unique<SelectionDragTool>(m_selection, (event.m_buttons & TMouseEvent::ShiftKey) != 0,
                                                     (event.m_buttons & TMouseEvent::CtrlKey) != 0);
    // A drag from a selected frame carries the selection out; released
    // without a drag, the press is a click (leftButtonUp).
    if (m_selection.isSelected(m_selection.frameAt(k))) {
      m_dragArmed = true;
      return;
    }
    break;
  }
  // A tool exists here: the inbetween case has returned, and the other four areas each made one.
  m_dragTool->click(k);
  invalidate();
}

void FilmStripPanel::leftButtonDrag(const TMouseEvent &event) {
  // The first move after an armed press becomes a drag and drop. The tool goes first, so a later
  // release neither clicks nor changes the selection; a drag that fails to start just ends the
  // gesture.
  if (m_dragArmed) {
    m_dragArmed = false;
    m_dragTool.reset();
    try {
      TDropSource source;
      source.doDragDrop(TDataObject(std::string("filmStripData")));
    } catch (const TInitFailed &) {
    } catch (const TDragDropExpt &) {
    }
    return;
  }
  m_lastX = event.m_pos.x, m_lastY = event.m_pos.y;
  if (!m_level) return;
  // Outside the panel the timer takes over, steered by the m_lastY stored above, since a pointer
  // held still sends no moves.
  if (0 <= event.m_pos.y && event.m_pos.y <= getLy() - 1) {
    stopAutoscroll();
    int k = positionAt(event.m_pos.y);
    if (k == m_lastPosition) return;
    m_lastPosition = k;
    if (m_dragTool) {
      m_dragTool->drag(k);
      invalidate();
    }
  } else if (!m_autoscroll) {
    m_autoscroll = true;
    startTimer(AutoscrollPeriod);
  }
}

void FilmStripPanel::onTimer(int) {
  if (!m_autoscroll) {
    stopTimer();
    return;
  }
  if (0 <= m_lastY && m_lastY <= getLy() - 1) {
    stopAutoscroll();
    return;
  }
  // A pointer below the panel (y under 0) scrolls towards later frames, one above it towards
  // earlier ones. With the end at 320, 318 goes to 320, while an offset already past the end stays
  // put instead of jumping back.
  int s = getScrollPosition().y;
  int end = std::max(0, getContentSize().ly - getLy());
  if (m_lastY < 0)
    s = std::min(s + AutoscrollStep, std::max(end, s));
  else
    s -= AutoscrollStep;
  scrollTo(TPoint(0, std::max(s, 0)));
  // The content moved under a resting pointer, so the same y can now mean another cell, and the
  // gesture has to be extended to it.
  int k = positionAt(m_lastY);
  if (k != m_lastPosition) {
    m_lastPosition = k;
    if (m_dragTool) m_dragTool->drag(k);
    invalidate();
  }
}

void FilmStripPanel::leftButtonUp(const TMouseEvent &event) {
  stopAutoscroll();
  // Still armed means that no drag came, so the delayed click runs now, at the pressed position
  // and before the release below.
  if (std::exchange(m_dragArmed, false) && m_level && m_dragTool) m_dragTool->click(m_lastPosition);
  if (m_level && m_dragTool) {
    m_dragTool->release(positionAt(event.m_pos.y));
    m_dragTool.reset();
    invalidate();
  }
}

void FilmStripPanel::mouseMove(const TMouseEvent &event) {
  int k = 0, hover = -1;
  // The hover covers columns 10 to 14 of the mark rows; -1 stands for no cell.
  if (isMarkRow(event.m_pos.y, k) && 10 <= event.m_pos.x && event.m_pos.x <= 14) hover = k;
  if (hover == m_hover) return;
  m_hover = hover;
  invalidate();
}

void FilmStripPanel::leave(const TMouseEvent &) {
  if (m_hover < 0) return;
  m_hover = -1;
  invalidate();
}

std::vector<std::string> FilmStripPanel::frameMenuCommands(bool rasterLevel) {
  std::vector<std::string> names = {"MI_SelectAll", "-", "MI_Cut", "MI_Copy", "MI_Paste", "MI_Clear"};
  if (!rasterLevel) names.push_back("MI_Insert");
  for (const char *name : {"-", "MI_Reverse", "MI_Swing", "MI_Step2", "MI_Step3", "MI_Each2", "MI_Each3", "-", "MI_Duplicate"})
    names.push_back(name);
  return names;
}

void FilmStripPanel::rightButtonUp(const TMouseEvent &event) {
  TLevel *frames = m_level ? m_level->getLevel().getPointer() : nullptr;
  if (!frames) return;
  int k = positionAt(event.m_pos.y);
  // The position just after the last frame still gets a menu: with 5 frames, positions 0 to 5
  // pass.
  if (k > frames->getFrameCount()) return;
  auto *menu = new TContextMenu(this);
  if (event.m_pos.x < 14) {
    addOnionSkinCommands(menu);
    TContextMenu::open(menu, event.m_pos);
    return;
  }
  TFrameId fid = m_selection.frameAt(k);
  // A frame outside the selection is shown and replaces the selection, so the commands act on what
  // was clicked. A click on a selected frame keeps the whole selection. Just past the last frame,
  // select refuses the id and the selection ends up empty.
  if (!m_selection.isSelected(fid)) {
    showDrawing(m_level.getPointer(), fid);
    m_selection.selectNone();
    m_selection.select(fid, true);
    TSelection::makeCurrent(&m_selection);
    invalidate();
  }
  for (const std::string &name : frameMenuCommands(m_level->isRaster())) {
    if (name == "-")
      menu->addSeparator();
    else if (name == "MI_SelectAll")
      menu->addCommand(name, new TCommandAction<FilmStripSelection>(&m_selection, &FilmStripSelection::selectAll));
    else
      menu->addCommand(name);
  }
  TContextMenu::open(menu, event.m_pos);
}
