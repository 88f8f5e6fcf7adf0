/*
 * Draws the frame-number strip and turns presses on it into gestures. A press picks one drag tool
 * from the x zone and the row under the pointer; drags and autopanning feed that tool content
 * points, the base tool reduces them to row changes, and release lets it finish. The tools and the
 * menu write their results to the application or the scene properties, and repaint reads them back
 * from there, so the area itself keeps only the tool and the hovered row.
 */
#include "xshrowarea.h"

#include <algorithm>
#include <vector>

#include "onionskincommands.h"
#include "onionskinmask.h"
#include "qkconsts.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tscenemodel.h"
#include "tstringtable.h"

namespace {

constexpr int KeyUp = 20, KeyDown = 21;

SceneProperties *properties() { return TApplication::instance()->getScene().getProperties(); }

}  // namespace

// ------------------------------------------------------------------ drag tools

void TXshCellViewer21::DragTool::onDrag(const TPoint &p) {
  // Content y grows upwards, so rows are counted from the top edge. Above the content the result
  // can be negative: CurrentFrameModifier raises it to 0 and PlayRangeModifier ignores it.
  // m_lastRow is updated only after onRowChange, which therefore still sees the previous row
  // there.
  int row = (m_area->getLy() - p.y - 1) / rowHeight;
  if (row == m_lastRow) return;
  onRowChange(row);
  m_lastRow = row;
}

void CurrentFrameModifier::onRowChange(int row) {
  TApplication::instance()->setCurrentRow(std::max(row, 0));
  m_area->invalidate();
}

OnionSkinMaskModifierTool::OnionSkinMaskModifierTool(TXshCellViewer21 *area, int row, bool fixed)
    : DragTool(area, row),
      m_modifier(TApplication::instance()->getOnionSkinMask(false), TApplication::instance()->getCurrentRow()) {
  // The press alone already changes the mask, so the result is stored and shown before any drag.
  m_modifier.click(row, fixed);
  store();
}

void OnionSkinMaskModifierTool::store() {
  TApplication::instance()->setOnionSkinMask(m_modifier.getMask(), false);
  m_area->invalidate();
}

void OnionSkinMaskModifierTool::onRowChange(int row) {
  m_modifier.drag(row);
  store();
}

void OnionSkinMaskModifierTool::onRelease(const TPoint &p) {
  // Uses the row of the release point, not the last row dragged over.
  m_modifier.release(m_area->rowAt(p.y));
  store();
}

PlayRangeModifier::PlayRangeModifier(TXshCellViewer21 *area, int row) : DragTool(area, row) {
  SceneProperties *props = properties();
  props->getPlayRange(m_r0, m_r1);
  // When both markers are on the pressed row, the start marker is the one dragged.
  m_movingStart = row == m_r0;
  m_flagAtPress = props->getPlayRangeFlag();
  props->setPlayRangeFlag(true);
  area->invalidate();
}

// With the range 5 to 10 and the start dragged, row 10 gives 9 to 10, and row 12 gives 9 to 12
// with the end marker now in hand. Dragging the end mirrors this: row 5 gives 5 to 6, and row 3
// gives 3 to 6 with the start in hand.
void PlayRangeModifier::step(int b, int &r0, int &r1, bool &movingStart) {
  if (movingStart) {
    if (b < r1)
      r0 = b;
    else if (b == r1)
      r0 = r1 - 1;
    else {
      r0 = r1 - 1;
      r1 = b;
      movingStart = false;
    }
  } else {
    if (b > r0)
      r1 = b;
    else if (b == r0)
      r1 = r0 + 1;
    else {
      r1 = r0 + 1;
      r0 = b;
      movingStart = true;
    }
  }
}

void PlayRangeModifier::onRowChange(int b) {
  if (b < 0) return;
  SceneProperties *props = properties();
  int r0, r1;
  props->getPlayRange(r0, r1);
  step(b, r0, r1, m_movingStart);
  props->setPlayRange(r0, r1);
  m_area->invalidate();
}

void PlayRangeModifier::onRelease(const TPoint &) {
  SceneProperties *props = properties();
  // Ending on the press row counts as a click, even after a drag there and back. The constructor
  // has switched the range on, so a click on a range that was on switches it off, while one that
  // was off stays on.
  if (m_lastRow == m_pressRow && m_flagAtPress) {
    props->setPlayRangeFlag(false);
    m_area->invalidate();
  }
  int r0, r1;
  props->getPlayRange(r0, r1);
  bool flag = props->getPlayRangeFlag();
  if (r0 == m_r0 && r1 == m_r1 && flag == m_flagAtPress) return;
  TUndoManager::manager()->add(new UndoPlayRangeModifier(m_r0, m_r1, r0, r1, m_flagAtPress, flag));
}

void UndoPlayRangeModifier::set(int r0, int r1, bool flag) {
  SceneProperties *props = properties();
  props->setPlayRange(r0, r1);
  props->setPlayRangeFlag(flag);
}

// ------------------------------------------------------------------ context menu

V21ContextMenu::V21ContextMenu(TXshCellViewer21 *area, int row) : TContextMenu(area), m_area(area), m_row(row) {}

void V21ContextMenu::setStartMarker() {
  SceneProperties *props = properties();
  int r0, r1;
  props->getPlayRange(r0, r1);
  r0 = m_row;
  // A start past the stop pulls the stop along: with 5 to 10, a start at 14 gives 14 to 14.
  r1 = std::max(r1, m_row);
  props->setPlayRange(r0, r1);
  props->setPlayRangeFlag(true);
  m_area->invalidate();
}

void V21ContextMenu::setStopMarker() {
  SceneProperties *props = properties();
  int r0, r1;
  props->getPlayRange(r0, r1);
  r1 = m_row;
  // A stop before the start pulls the start back: with 5 to 10, a stop at 3 gives 3 to 3.
  r0 = std::min(r0, m_row);
  props->setPlayRange(r0, r1);
  props->setPlayRangeFlag(true);
  m_area->invalidate();
}

// ------------------------------------------------------------------ the area

TXshCellViewer21::TXshCellViewer21(TWidget *parent, const std::string &name) : TXshCellViewer(parent, name) {
  setBackgroundColor(TWidget::White);
}

TXshCellViewer21::~TXshCellViewer21() = default;

void TXshCellViewer21::repaint() {
  TRect clip = contentClip();
  if (clip.isEmpty()) return;
  TApplication *app = TApplication::instance();
  const OnionSkinMask &mask = app->getOnionSkinMask(false);
  int current = app->getCurrentRow();
  bool levelMode = app->isLevelMode();
  int r0, r1;
  SceneProperties *props = properties();
  props->getPlayRange(r0, r1);
  bool rangeOn = props->getPlayRangeFlag();
  int ly = getLy(), right = getLx() - 1;
  // The clip's upper edge y1 gives the first row and its lower edge y0 the last.
  int first = std::max(0, (ly - 1 - clip.y1) / rowHeight), last = (ly - 1 - clip.y0) / rowHeight;
  auto bottom = [&](int r) { return rowBottom(r); };

  for (int r = first; r <= last; ++r) {
    int b = bottom(r);
    setColor(QkConsts::Gray210);
    drawLine(TPoint(13, b), TPoint(right, b));
    setColor(TWidget::White);
    fillRect(14, b + 1, right, b + 11);
    if (r == r0 || r == r1) {
      // With the range off the markers stay in place but are filled white instead of gray.
      const TGuiColor &fill = rangeOn ? QkConsts::Gray150 : TWidget::White;
      if (r == r0) {
        TPoint t[3] = {TPoint(14, b + 1), TPoint(24, b + 11), TPoint(14, b + 11)};
        fillPolygon(fill, QkConsts::Gray150, t, 3);
      }
      if (r == r1) {
        TPoint t[3] = {TPoint(14, b + 1), TPoint(24, b + 1), TPoint(14, b + 11)};
        fillPolygon(fill, QkConsts::Gray150, t, 3);
      }
    }
    setColor(TWidget::Black);
    drawText(TRect(8, b, right - 2, b + 14), std::to_string(r + 1), Right);
    // Comes after the number and the play markers because it is painted over the left part of the
    // row. This row's piece of the onion strip is drawn here too.
    if (r == current && !levelMode) {
      setColor(TWidget::White);
      fillRect(0, b + 1, 12, b + 11);
      TPoint marker[7] = {TPoint(13, b + 1),  TPoint(23, b + 1), TPoint(26, b + 2), TPoint(30, b + 6),
                          TPoint(26, b + 10), TPoint(23, b + 11), TPoint(13, b + 11)};
      fillPolygon(QkConsts::VembaBgColor, TWidget::Black, marker, 7);
      setColor(QkConsts::Gray150);
      for (int x = 16; x <= 22; x += 2)
        for (int y = b + 3; y <= b + 9; y += 2) fillRect(x, y, x, y);
      setColor(QkConsts::Gray210);
      fillRect(6, b + 2, 12, b + 10);
      drawLine(TPoint(4, b + 6), TPoint(5, b + 6));
      setColor(TWidget::Black);
      drawLine(TPoint(6, b + 1), TPoint(12, b + 1));
      drawLine(TPoint(6, b + 11), TPoint(12, b + 11));
      fillRect(3, b + 6, 3, b + 6);
      drawRect(1, b + 1, 5, b + 5);
      drawRect(1, b + 7, 5, b + 11);
      setColor(QkConsts::VembaBgColor);
      fillRect(2, b + 2, 4, b + 4);
      fillRect(2, b + 8, 4, b + 10);
    }
  }

  // Outside level mode the onion strip is cleared only above and below the current row, whose
  // pixels bc to bc + 11 already hold the handle drawn in the loop.
  int bc = bottom(current);
  setColor(TWidget::White);
  if (levelMode) {
    fillRect(0, clip.y0, 12, clip.y1);
  } else {
    if (clip.y0 <= bc - 1) fillRect(0, clip.y0, 12, std::min(bc - 1, clip.y1));
    if (bc + 12 <= clip.y1) fillRect(0, std::max(bc + 12, clip.y0), 12, clip.y1);
  }

  if (!levelMode && mask.isEnabled()) {
    auto square = [&](int x0, int y, const TGuiColor &inside) {
      setColor(TWidget::Black);
      drawRect(x0, y + 4, x0 + 4, y + 8);
      setColor(inside);
      fillRect(x0 + 1, y + 5, x0 + 3, y + 7);
    };
    for (int f : mask.getFixedFrames())
      if (f != current && f >= first && f <= last) square(7, bottom(f), QkConsts::Gray150);
    // The linking lines rely on ascending offsets. For -3, -1 and 2, the square at -1 is joined up
    // to the one at -3 and, as the nearest negative, down to the current row; the square at 2, as
    // the first positive, is joined up to the current row. No visibility test is made here, since
    // a line can cross the view while both its squares lie outside.
    const std::vector<int> &offsets = mask.getRelativeOffsets();
    for (size_t i = 0; i < offsets.size(); ++i) {
      int d = offsets[i];
      int y = bottom(current + d);
      square(1, y, QkConsts::VembaBgColor);
      setColor(TWidget::Black);
      bool firstPositive = d > 0 && (i == 0 || offsets[i - 1] < 0);
      if (i > 0 && ((d < 0) || (d > 0 && offsets[i - 1] > 0)))
        drawLine(TPoint(3, y + 9), TPoint(3, bottom(current + offsets[i - 1]) + 3));
      if (firstPositive) drawLine(TPoint(3, y + 9), TPoint(3, bc - 1));
      bool nearestNegative = d < 0 && (i + 1 == offsets.size() || offsets[i + 1] > 0);
      if (nearestNegative) drawLine(TPoint(3, y + 3), TPoint(3, bc + 13));
    }
  }

  setColor(QkConsts::Gray150);
  // The divider stops at bc and resumes at bc + 12, so it does not cut through the current-frame
  // marker.
  if (clip.y0 <= bc) drawLine(TPoint(13, clip.y0), TPoint(13, std::min(bc, clip.y1)));
  if (bc + 12 <= clip.y1) drawLine(TPoint(13, std::max(bc + 12, clip.y0)), TPoint(13, clip.y1));
  if (m_hoverRow >= 0) {
    int b = bottom(m_hoverRow);
    setColor(QkConsts::Gray210);
    drawRect(7, b + 4, 11, b + 8);
  }
}

std::string TXshCellViewer21::helpKey(const TPoint &pos) const {
  TApplication *app = TApplication::instance();
  int r = rowAt(toContent(pos).y);
  int current = app->getCurrentRow();
  // The order of the tests decides on shared rows: the current frame comes before the play
  // markers, and the start marker before the stop.
  if (pos.x > 12) {
    int r0, r1;
    properties()->getPlayRange(r0, r1);
    if (r == current) return "W_OnionSkin_CurrentFrame";
    if (r == r0) return "W_Play_StartMarker";
    if (r == r1) return "W_Play_EndMarker";
    return "";
  }
  if (r == current) return "W_OnionSkin_Toggle";
  if (app->getOnionSkinMask(false).isEnabled())
    return pos.x > 6 ? "W_OnionSkin_FixedToggle" : "W_OnionSkin_RelativeToggle";
  return "";
}

std::wstring TXshCellViewer21::getTooltipString(const TPoint &pos) {
  std::string key = helpKey(pos);
  return key.empty() ? std::wstring() : TStringTable::translate(key);
}

std::string TXshCellViewer21::getContextHelpReference(const TPoint &pos) {
  std::string key = helpKey(pos);
  if (!key.empty()) return key;
  return getParent() ? getParent()->getContextHelpReference(TPoint()) : std::string();
}

void TXshCellViewer21::mouseMove(const TMouseEvent &event) {
  int h = -1;
  if (event.m_pos.x >= 7 && event.m_pos.x <= 13) {
    h = rowAt(toContent(event.m_pos).y);
    // The current row has its own handle in the strip, so it gets no hover box; -1 means none.
    if (h == TApplication::instance()->getCurrentRow()) h = -1;
  }
  if (h == m_hoverRow) return;
  m_hoverRow = h;
  invalidate();
}

void TXshCellViewer21::leave(const TMouseEvent &) {
  if (m_hoverRow < 0) return;
  m_hoverRow = -1;
  invalidate();
}

void TXshCellViewer21::leftButtonDown(const TMouseEvent &event) {
  TApplication *app = TApplication::instance();
  if (app->isLevelMode()) {
    app->enterCellMode();
    invalidate();
  }
  m_tool.reset();
  m_hoverRow = -1;
  int x = event.m_pos.x;
  int d = rowAt(toContent(event.m_pos).y);
  int current = app->getCurrentRow();
  int r0, r1;
  properties()->getPlayRange(r0, r1);
  // The current row is tested first, so a play marker lying on it cannot be grabbed. On other rows
  // a marker is grabbed from x 13 to 26, and further right the press moves the current frame.
  if (d == current && x < 13)
    m_tool = std::make_unique<OnionSkinMaskModifierTool>(this, d, false);
  else if (d == current)
    m_tool = std::make_unique<CurrentFrameModifier>(this, d);
  else if (x < 7)
    m_tool = std::make_unique<OnionSkinMaskModifierTool>(this, d, false);
  else if (x < 13)
    m_tool = std::make_unique<OnionSkinMaskModifierTool>(this, d, true);
  else if (x > 26 || (d != r0 && d != r1))
    m_tool = std::make_unique<CurrentFrameModifier>(this, d);
  else
    m_tool = std::make_unique<PlayRangeModifier>(this, d);
  // The base tool starts with m_lastRow at the press row and reports only changes, so a plain
  // click would never reach CurrentFrameModifier; the press row is therefore set here. The other
  // tools act in their constructors.
  if (dynamic_cast<CurrentFrameModifier *>(m_tool.get())) {
    app->setCurrentRow(d);
    invalidate();
  }
}

void TXshCellViewer21::leftButtonDrag(const TMouseEvent &event) {
  if (!m_tool) return;
  // Above or below the widget the tool is not fed from here; its points then come through
  // autopanningDrag.
  if (event.m_pos.y >= 0 && event.m_pos.y < getLy()) {
    stopAutopanning();
    m_tool->onDrag(toContent(event.m_pos));
  } else {
    startAutopanning();
  }
}

void TXshCellViewer21::autopanningDrag(const TPoint &p) {
  if (m_tool) m_tool->onDrag(toContent(p));
}

void TXshCellViewer21::leftButtonUp(const TMouseEvent &event) {
  stopAutopanning();
  if (!m_tool) return;
  // The tool is taken out of m_tool first, so the area already has no gesture while onRelease
  // runs, and the tool is destroyed on return.
  std::unique_ptr<DragTool> tool = std::move(m_tool);
  tool->onRelease(toContent(event.m_pos));
}

void TXshCellViewer21::scrollTo(const TPoint &p) {
  if (TXshScrollManager *manager = getScrollManager()) manager->scrollToY(p.y);
}

void TXshCellViewer21::rightButtonUp(const TMouseEvent &event) {
  TApplication *app = TApplication::instance();
  if (app->isLevelMode()) {
    app->enterCellMode();
    invalidate();
  }
  int r = rowAt(toContent(event.m_pos).y);
  // The menu remembers the clicked row, so its marker commands act there and not on the current
  // frame.
  auto *menu = new V21ContextMenu(this, r);
  menu->addCommand("SetStartMarker", new TCommandAction<V21ContextMenu>(menu, &V21ContextMenu::setStartMarker));
  menu->addCommand("SetStopMarker", new TCommandAction<V21ContextMenu>(menu, &V21ContextMenu::setStopMarker));
  addOnionSkinCommands(menu);
  TContextMenu::open(menu, event.m_pos);
}

void TXshCellViewer21::keyDown(int key, unsigned long, const TPoint &) {
  TApplication *app = TApplication::instance();
  if (key == KeyUp)
    app->goToPrevFrame();
  else if (key == KeyDown)
    app->goToNextFrame();
  else
    return;
  invalidate();
}
