#include "xshcolumnarea.h"

#include <algorithm>

#include "imageutils.h"
#include "qkconsts.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tcontextmenu.h"
#include "tguicommandtarget.h"
#include "tobserverregistry.h"
#include "tstringtable.h"
#include "ttoolmanager.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshsoundcolumn.h"
#include "xshcolumnediting.h"
#include "xshheadericons.h"

namespace {

using Icons = XshHeaderIcons::Id;

// Header-local rectangles (x from the header's left edge, y up).
const TRect rcVisibility(36, 73, 44, 81);
const TRect rcLock(48, 73, 56, 81);
const TRect rcPathRow(1, 11, 59, 21);
const TRect rcLink(2, 2, 14, 8);
const TRect rcMaster(46, 2, 58, 8);
const TRect rcMaskButton(24, 70, 35, 81);

constexpr int HeaderHeight = 84;
constexpr int KeyInsert = -23, KeyDelete = -22;
const TPixelRGBM32 Tint(171, 206, 255);

bool inside(const TRect &r, const TPoint &p) { return r.contains(p); }

TXshColumn *columnOf(int c) { return c >= 0 ? getCurrentXsheet()->getColumn(c) : nullptr; }
TXshSoundColumn *soundOf(int c) {
  TXshColumn *column = columnOf(c);
  return column ? column->getSoundColumn() : nullptr;
}
TPegbarId pegbarOf(int c) { return c < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(c); }

void notifyStage() { TObserverRegistry::instance()->notify(TStageChange()); }

}  // namespace

TXshCellViewer12::TXshCellViewer12(TWidget *parent, const std::string &name) : TXshCellViewer(parent, name) {
  setBackgroundColor(QkConsts::VembaBgColor);
  m_selection.init(this, &m_commands);
  m_commands.add(new CopyCommand());
  m_commands.add(new CutCommand());
  m_commands.add(new PasteCommand());
  auto *deleteCommand = new DeleteCommand();
  m_deleteCommand = deleteCommand;
  m_commands.add(deleteCommand);
  m_commands.add(new TGuiCommandTarget<XshColumnSelection>("MI_Insert", &m_selection,
                                                           &XshColumnSelection::insertColumns));
}

TXshCellViewer12::~TXshCellViewer12() {
  if (TSelection::getCurrent() == &m_selection) TSelection::makeCurrent(nullptr);
  delete m_movementMenu;
  m_commands.deleteAll();
}

bool TXshCellViewer12::restoreSelection(TSelection *saved) {
  auto *columns = dynamic_cast<XshColumnSelection *>(saved);
  if (!columns) return false;
  m_selection.selectNone();
  for (int c : columns->getIndices()) m_selection.select(c);
  TSelection::makeCurrent(&m_selection);
  return true;
}

// ------------------------------------------------------------------ painting

void TXshCellViewer12::repaint() {
  TRect clip = contentClip();
  if (clip.isEmpty()) return;
  setColor(QkConsts::VembaBgColor);
  if (clip.y1 >= 83) fillRect(clip.x0, 83, clip.x1, clip.y1);
  int first = columnAt(clip.x0), last = columnAt(clip.x1 + columnWidth - 1);
  if (first < 0 && last >= -1) drawCameraStrip();
  for (int c = std::max(first, 0); c <= last; ++c) {
    if (soundOf(c))
      drawSoundHeader(c, columnX(c));
    else
      drawLevelHeader(c, columnX(c));
  }
}

namespace {

// Drawing with positions relative to a header's origin.
struct Pen {
  TWidget *w;
  int ox;
  void color(const TGuiColor &c) { w->setColor(c); }
  void hline(int y, int x0, int x1) { w->drawLine(TPoint(ox + x0, y), TPoint(ox + x1, y)); }
  void vline(int x, int y0, int y1) { w->drawLine(TPoint(ox + x, y0), TPoint(ox + x, y1)); }
  void fill(int x0, int y0, int x1, int y1) { w->fillRect(ox + x0, y0, ox + x1, y1); }
  void outline(int x0, int y0, int x1, int y1) { w->drawRect(ox + x0, y0, ox + x1, y1); }
  void point(int x, int y) { w->fillRect(ox + x, y, ox + x, y); }
  void icon(const TRaster32P &r, int x, int y) { w->rectwrite(r, TPoint(ox + x, y)); }
  void tinted(const TRaster32P &r, int x, int y, bool tint) { rectwriteTinted(w, r, TPoint(ox + x, y), tint, Tint); }
  void text(int x, int y, const std::string &s) { w->drawText(TPoint(ox + x, y), s); }
  // Rows of a triangle: (cx, y) width 1, (cx - 1, y + dy) width 3, ...
  void triangle(int cx, int y, int dy) {
    for (int k = 0; k < 3; ++k) hline(y + dy * k, cx - k, cx + k);
  }
  void toggleStrip() {
    color(QkConsts::VembaBgColor);
    for (int x : {34, 46, 58, 59}) vline(x, 72, 82);
    hline(71, 34, 59);
  }
  // The column number, then the visibility (or audibility) and lock toggles.
  void numberAndToggles(int c, int status, Icons shownIcon, bool canShow) {
    color(TWidget::Black);
    text(10, 71, std::to_string(c + 1));
    toggle(35, canShow && !(status & TXshColumn::Off) ? shownIcon : Icons::Count);
    toggle(47, (status & TXshColumn::Locked) ? Icons::Lock : Icons::Count);
  }
  // A 9 x 9 toggle in its outline from x0; Count: off (white).
  void toggle(int x0, Icons on) {
    color(QkConsts::Gray150);
    outline(x0, 72, x0 + 10, 82);
    if (on != Icons::Count) {
      icon(XshHeaderIcons::get(on), x0 + 1, 73);
    } else {
      color(TWidget::White);
      fill(x0 + 1, 73, x0 + 9, 81);
    }
  }
  void chooserMark(int left) {
    color(QkConsts::VembaBgColor);
    fill(left, 11, left + 10, 21);
    color(TWidget::Black);
    triangle(left + 5, 20, -1);
    triangle(left + 5, 12, 1);
    color(QkConsts::Gray210);
    vline(left + 11, 11, 21);
  }
};

}  // namespace

void TXshCellViewer12::drawLevelHeader(int c, int x) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = getCurrentXsheet();
  TXshColumn *column = sheet->getColumn(c);
  bool empty = !column || column->isEmpty();
  bool spline = app->isSplineMode();
  bool selected = m_selection.isSelected(c) && !spline;
  bool border = !spline && (m_selection.isSelected(c) || m_selection.isSelected(c - 1));
  bool pathEdited = spline && c == app->getCurrentColumn() && !app->getCurrentPegbarId().isCamera();
  int status = column ? column->getStatus() : 0;
  TPegbarId id = TPegbarId::getColumnId(c);
  const TGuiColor &highlight = QkConsts::VembaHighlightColor;

  Pen p{this, x};
  p.toggleStrip();
  p.color(selected ? highlight : QkConsts::Gray150);
  p.hline(70, 0, 59);
  p.color(border ? highlight : QkConsts::Gray150);
  p.vline(0, 22, 69);
  p.color(QkConsts::Gray150);
  p.vline(0, 0, 21);
  p.color(selected ? highlight : QkConsts::Gray210);
  p.hline(22, 1, 59);
  if (selected) {
    p.color(highlight);
    p.outline(1, 23, 59, 69);
  }
  p.color(QkConsts::Gray210);
  p.hline(10, 1, 59);
  p.color(TWidget::White);
  p.hline(9, 1, 59);
  p.hline(1, 1, 59);
  p.vline(1, 2, 8);
  p.vline(59, 2, 8);
  p.fill(15, 2, 45, 8);
  bool mask = (status & TXshColumn::MaskMode) != 0;
  Icons badge = mask ? (selected ? Icons::MaskBadgeSel : Icons::MaskBadge)
                     : (selected ? Icons::NormalBadgeSel : Icons::NormalBadge);
  p.icon(XshHeaderIcons::get(badge), 0, 71);
  if (!empty) {
    TPoint tri[3] = {TPoint(x + 25, 73), TPoint(x + 28, 76), TPoint(x + 25, 79)};
    fillPolygon(TWidget::Black, TWidget::Black, tri, 3);
  }
  p.numberAndToggles(c, status, Icons::Eye, !empty);
  p.color(pathEdited ? highlight : TWidget::White);
  p.fill(1, 11, 59, 21);
  if (!empty) {
    int type = sheet->getMovementType(id);
    if (type == 1 || type == 2)
      p.tinted(XshHeaderIcons::get(type == 1 ? Icons::Path : Icons::PathAim), 16, 11, pathEdited);
    p.chooserMark(1);
  }
  TPegbarId parent = sheet->getPegbarParent(id);
  if (parent.isTable()) {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 21, 25), 2, 2);
    p.color(TWidget::White);
    p.fill(7, 2, 14, 8);
  } else {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 13, 25), 2, 2);
    std::string label = parent.isCamera() ? "C" : parent.isColumn() ? std::to_string(parent.getIndex() + 1) : "?";
    p.color(TWidget::Black);
    p.text(16, 2, label);
  }
  if (sheet->pegbarHasChildren(id)) {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 0, 13), 46, 2);
  } else {
    p.color(TWidget::White);
    p.fill(46, 2, 58, 8);
  }
  p.color(TWidget::White);
  p.hline(0, 1, 59);
  TRaster32P icon = sheet->getColumnIcon(c);
  if (icon && icon->getLx() > 2 && icon->getLy() > 2) {
    if (selected)
      p.icon(TRaster32P(icon->getLx() - 2, icon->getLy() - 2, icon->getWrap(), icon->pixels(1) + 1), 2, 24);
    else
      p.icon(icon, 1, 23);
  } else {
    p.color(TWidget::White);
    if (selected)
      p.fill(2, 24, 58, 68);
    else
      p.fill(1, 23, 59, 69);
  }
}

void TXshCellViewer12::drawSoundHeader(int c, int x) {
  TApplication *app = TApplication::instance();
  TXshSoundColumn *sound = soundOf(c);
  bool spline = app->isSplineMode();
  int currentColumn = app->getCurrentColumn();
  bool current = c == currentColumn && !spline;
  bool border = !spline && (c == currentColumn || c + 1 == currentColumn);
  int status = sound->getStatus();
  const TGuiColor &highlight = QkConsts::VembaHighlightColor;

  Pen p{this, x};
  p.toggleStrip();
  p.color(current ? highlight : QkConsts::Gray150);
  p.hline(70, 0, 59);
  p.color(border ? highlight : QkConsts::Gray150);
  p.vline(0, 22, 69);
  p.color(QkConsts::Gray150);
  p.vline(0, 0, 21);
  p.icon(XshHeaderIcons::get(current ? Icons::NormalBadgeSel : Icons::NormalBadge), 0, 71);
  p.numberAndToggles(c, status, Icons::Speaker, true);
  p.color(TWidget::White);
  p.fill(1, 0, 59, 69);
  p.color(TWidget::Black);
  for (int k = 0; k <= 20; ++k) {
    int y = 4 + 3 * k;
    if (k % 10 == 0)
      p.hline(y, 5, 8);
    else if (k % 2 == 0)
      p.hline(y, 6, 8);
    else
      p.point(8, y);
  }
  p.vline(12, 5, 63);
  p.vline(14, 5, 63);
  p.point(13, 4);
  p.point(13, 64);
  int b = std::min(60, int(60 * sound->getVolume()));
  TPoint knob[5] = {TPoint(x + 11, b + 4), TPoint(x + 15, b + 8), TPoint(x + 19, b + 8), TPoint(x + 19, b),
                    TPoint(x + 15, b)};
  fillPolygon(QkConsts::Gray210, TWidget::Black, knob, 5);
  p.icon(XshHeaderIcons::get(Icons::Playback), 22, 20);
  if (sound->isPlaying()) p.icon(XshHeaderIcons::get(Icons::Playing), 45, 20);
}

void TXshCellViewer12::drawCameraStrip() {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = getCurrentXsheet();
  bool selected = m_selection.isSelected(-1);
  bool current = selected && app->getCurrentPegbarId().isCamera();
  bool shown = current && !app->isSplineMode();
  bool edited = current && app->isSplineMode();
  const TGuiColor &highlight = QkConsts::VembaHighlightColor;

  Pen p{this, 0};
  p.color(QkConsts::VembaBgColor);
  p.fill(0, 71, 29, 83);
  p.color(QkConsts::Gray150);
  p.hline(70, 0, 29);
  p.tinted(XshHeaderIcons::get(Icons::Camera), 3, 44, shown);
  p.color(shown ? highlight : TWidget::White);
  p.fill(0, 22, 2, 69);
  p.fill(28, 22, 29, 69);
  p.fill(3, 22, 27, 43);
  p.fill(3, 65, 27, 69);
  p.color(selected ? highlight : QkConsts::Gray210);
  p.hline(22, 0, 29);
  p.color(QkConsts::Gray210);
  p.hline(10, 0, 29);
  p.color(TWidget::White);
  p.hline(9, 0, 29);
  p.hline(1, 0, 29);
  p.fill(15, 2, 29, 8);
  p.vline(0, 2, 8);
  int type = sheet->getMovementType(TPegbarId::CameraId);
  if (type == 1 || type == 2) {
    p.color(edited ? highlight : TWidget::White);
    p.hline(21, 12, 29);
    p.tinted(XshHeaderIcons::part(type == 1 ? Icons::Path : Icons::PathAim, 15, 32), 12, 11, edited);
  } else {
    p.color(TWidget::White);
    p.fill(12, 11, 29, 21);
  }
  p.chooserMark(0);
  TPegbarId parent = sheet->getPegbarParent(TPegbarId::CameraId);
  if (parent.isColumn()) {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 13, 25), 1, 2);
    p.color(TWidget::White);
    p.vline(14, 2, 12);
    p.color(TWidget::Black);
    p.text(14, 0, std::to_string(parent.getIndex() + 1));
  } else {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 21, 25), 1, 2);
    p.color(TWidget::White);
    p.fill(6, 1, 14, 8);
  }
  if (sheet->pegbarHasChildren(TPegbarId::CameraId)) {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 0, 9), 21, 2);
  } else {
    p.color(TWidget::White);
    p.fill(21, 2, 29, 8);
  }
  p.color(TWidget::White);
  p.hline(0, 0, 29);
}

// ------------------------------------------------------------------ hit tests

void TXshCellViewer12::locate(const TPoint &widgetPos, int &column, TPoint &local) const {
  TPoint p = toContent(widgetPos);
  column = columnAt(p.x);
  local = column < 0 ? p : TPoint(p.x - columnX(column), p.y);
}

TXshCellViewer12::Target TXshCellViewer12::classify(int c, const TPoint &q) {
  if (c < 0) {
    if (inside(rcPathRow, q)) return q.x < 11 ? CameraPathType : CameraPathEdit;
    if (inside(rcLink, q)) return CameraLink;
    return CameraToggle;
  }
  TXshColumn *column = columnOf(c);
  if (column && !column->getSoundColumn() && inside(rcMaskButton, q)) return MaskButton;
  if (inside(rcVisibility, q)) return Visibility;
  if (inside(rcLock, q)) return Lock;
  if (column && column->getSoundColumn()) {
    if (q.x > 20 && q.y < 69) return SoundPlay;
    return q.y > 69 ? SoundMove : SoundVolume;
  }
  if (inside(rcPathRow, q)) return q.x < 11 ? PathType : PathEdit;
  if (inside(rcLink, q)) return Link;
  if (q.y > 23) return SelectAndMove;
  return Select;
}

std::string TXshCellViewer12::helpKey(int c, const TPoint &q, bool tooltip) {
  TXsheet *sheet = getCurrentXsheet();
  if (c < 0) {
    if (inside(rcPathRow, q)) return "W_CameraPath";
    if (inside(rcLink, q)) return "W_CameraLink";
    return "W_CameraToggle";
  }
  if (TXshSoundColumn *sound = soundOf(c)) {
    if (inside(rcVisibility, q)) return "W_Level_AudibilityToggle";
    if (inside(rcLock, q)) return "W_Level_LockToggle";
    if (q.y > 69) return "W_SelectColumn";
    if (q.x < 21) return "W_Sound_Volume";
    return tooltip && sound->isPlaying() ? "W_Sound_Stop" : "W_Sound_Playback";
  }
  TPegbarId id = TPegbarId::getColumnId(c);
  if (inside(rcMaskButton, q)) return "W_Mask";
  if (inside(rcVisibility, q)) return "W_Level_VisibilityToggle";
  if (inside(rcLock, q)) return "W_Level_LockToggle";
  if (inside(rcPathRow, q)) {
    if (q.x < 11) return "W_PathType";
    return sheet->getMovementType(id) != 0 ? "W_PathEdit" : "";
  }
  if (inside(rcLink, q)) {
    if (!tooltip) return "W_Level_Link";
    return sheet->getPegbarParent(id).isColumn() ? "W_Level_Unlink" : "W_Level_Link";
  }
  if (inside(rcMaster, q)) return sheet->pegbarHasChildren(id) ? "W_Level_MasterLink" : "";
  if (q.y > 23) return "W_SelectColumn";
  return "";
}

std::wstring TXshCellViewer12::getTooltipString(const TPoint &pos) {
  int c;
  TPoint q;
  locate(pos, c, q);
  std::string key = helpKey(c, q, true);
  return key.empty() ? std::wstring() : TStringTable::translate(key);
}

std::string TXshCellViewer12::getContextHelpReference(const TPoint &pos) {
  int c;
  TPoint q;
  locate(pos, c, q);
  std::string key = helpKey(c, q, false);
  if (!key.empty()) return key;
  return getParent() ? getParent()->getContextHelpReference(TPoint()) : std::string();
}

// ------------------------------------------------------------------ presses

void TXshCellViewer12::updateSelection(int c, bool shift) {
  if (c == -1) {
    m_selection.selectNone();
    m_selection.select(-1);
  } else if (!shift) {
    m_selection.selectNone();
    m_selection.select(c);
  } else {
    m_selection.unselect(-1);
    if (m_selection.isSelected(c))
      m_selection.unselect(c);
    else
      m_selection.select(c);
  }
  TSelection::makeCurrent(&m_selection);
  invalidate();
}

void TXshCellViewer12::editPath(int c) {
  TApplication *app = TApplication::instance();
  if (c < 0) {
    app->editPegbarSpline(TPegbarId::CameraId);
    app->updateCurrentImage();
  } else {
    app->setCurrentColumn(c);
    app->editPegbarSpline(TPegbarId::getColumnId(c));
  }
}

void TXshCellViewer12::leftButtonDown(const TMouseEvent &event) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = getCurrentXsheet();
  m_volumeDrag = false;
  m_moveStart = -2;
  int c;
  TPoint q;
  locate(event.m_pos, c, q);
  bool shift = (event.m_buttons & TMouseEvent::ShiftKey) != 0;
  if (c < 0) {
    switch (classify(c, q)) {
    case CameraPathType:
      updateSelection(-1, shift);
      openMovementMenu(-1);
      break;
    case CameraPathEdit:
      updateSelection(-1, shift);
      if (sheet->getMovementType(TPegbarId::CameraId) != 0) editPath(-1);
      break;
    case CameraLink:
      m_parentDrag = true;
      m_parentSource = -1;
      break;
    default:
      updateSelection(-1, shift);
      app->setCurrentPegbar(TPegbarId::CameraId);
      TToolManager::instance()->setCurrentTool("T_Arrow");
      TObserverRegistry::instance()->notify(TColumnHeadChange(-2));
      TObserverRegistry::instance()->setSceneModified(true);
      break;
    }
    invalidate();
    return;
  }
  m_movedIndex = c;
  switch (classify(c, q)) {
  case MaskButton: {
    MaskChooserPopup *popup = MaskChooserPopup::instance();
    popup->setColumn(c);
    TPoint abs = getAbsolutePosition();
    popup->setLeftAlignment(true);
    popup->popup(TPoint(abs.x + event.m_pos.x + 10, abs.y));
    break;
  }
  case Visibility:
  case Lock: {
    if (!sheet->getColumn(c)) break;
    int bit = classify(c, q) == Visibility ? TXshColumn::Off : TXshColumn::Locked;
    sheet->setColumnStatus(c, sheet->getColumnStatus(c) ^ bit);
    notifyStage();
    invalidate();
    break;
  }
  case SoundPlay:
  case SoundMove:
  case SoundVolume: {
    app->setCurrentColumn(c);
    Target t = classify(c, q);
    if (t == SoundPlay) {
      TXshSoundColumn *sound = soundOf(c);
      if (sound->isPlaying())
        sound->stop();
      else
        sound->play(false);
      invalidateColumn(c);
    } else if (t == SoundMove) {
      m_moveStart = c;
    } else {
      m_volumeDrag = true;
      m_volumeColumn = c;
    }
    updateSelection(c, shift);
    break;
  }
  case PathType:
    openMovementMenu(c);
    break;
  case PathEdit:
    if (sheet->getMovementType(TPegbarId::getColumnId(c)) != 0)
      editPath(c);
    else
      app->setCurrentColumn(c);
    invalidate();
    break;
  case Link:
    m_parentDrag = true;
    m_parentSource = c;
    break;
  case SelectAndMove:
  case Select:
    app->setCurrentColumn(c);
    if (app->isSplineMode()) app->leavePegbarModes();
    invalidate();
    if (classify(c, q) == SelectAndMove) m_moveStart = c;
    updateSelection(c, shift);
    break;
  default:
    break;
  }
}

void TXshCellViewer12::dragVolume(const TPoint &widgetPos) {
  int c = m_volumeColumn;
  TXsheet *sheet = getCurrentXsheet();
  if (c < 0 || (sheet->getColumnStatus(c) & TXshColumn::Locked)) return;
  TXshSoundColumn *sound = soundOf(c);
  if (!sound) return;
  double v = (widgetPos.y - 2) / 60.0;
  TRect before = knobRect(c, sound->getVolume());
  sound->setVolume(v);
  TRect after = knobRect(c, sound->getVolume());
  invalidate(before + after);
}

TRect TXshCellViewer12::knobRect(int c, double volume) const {
  int x = columnX(c) + getScrollPosition().x;
  int b = std::min(60, int(60 * volume));
  return TRect(x + 11, b, x + 19, b + 8);
}

void TXshCellViewer12::leftButtonDrag(const TMouseEvent &event) {
  if (m_volumeDrag) {
    dragVolume(event.m_pos);
    return;
  }
  if (m_moveStart < 0) return;
  int b = columnAt(toContent(event.m_pos).x);
  if (b < 0 || b == m_movedIndex) return;
  getCurrentXsheet()->moveColumn(m_movedIndex, b);
  m_movedIndex = b;
  TApplication::instance()->setCurrentColumn(b);
  updateSelection(b, false);
  TObserverRegistry::instance()->notify(TXsheetChange());
  invalidate();
}

void TXshCellViewer12::releaseParentDrag(const TPoint &widgetPos) {
  int b = columnAt(toContent(widgetPos).x);
  if (linkPegbar(m_parentSource, b)) invalidate();
}

void TXshCellViewer12::leftButtonUp(const TMouseEvent &event) {
  if (m_parentDrag) {
    m_parentDrag = false;
    releaseParentDrag(event.m_pos);
  }
  if (m_moveStart >= 0 && m_movedIndex != m_moveStart)
    TUndoManager::manager()->add(new MoveColumnUndo(m_moveStart, m_movedIndex));
  m_moveStart = -1;
  m_volumeDrag = false;
}

void TXshCellViewer12::rightButtonDown(const TMouseEvent &event) {
  int c;
  TPoint q;
  locate(event.m_pos, c, q);
  if (c < 0) return;
  if (!m_selection.isSelected(c)) {
    m_selection.selectNone();
    m_selection.select(c);
    TSelection::makeCurrent(&m_selection);
  }
  TApplication::instance()->setCurrentColumn(c);
  invalidate();
}

void TXshCellViewer12::rightButtonUp(const TMouseEvent &event) {
  int c;
  TPoint q;
  locate(event.m_pos, c, q);
  if (c < 0) return;
  auto *menu = new TContextMenu(this);
  for (const char *name : {"MI_Cut", "MI_Copy", "MI_Paste", "MI_Clear", "MI_Insert"}) menu->addCommand(name);
  TXshColumn *column = columnOf(c);
  if (!column || column->isEmpty() || column->getChildColumn()) menu->addCommand("MI_OpenChild");
  TContextMenu::open(menu, event.m_pos);
}

void TXshCellViewer12::keyDown(int key, unsigned long, const TPoint &) {
  if (key != KeyInsert && key != KeyDelete) return;
  // The keys act through the column commands, so they can be undone: on the
  // selected columns, or on the current column when none is selected.
  std::set<int> columns = m_selection.getIndices();
  columns.erase(-1);
  if (columns.empty()) {
    int c = TApplication::instance()->getCurrentColumn();
    if (c < 0) return;
    m_selection.selectNone();
    m_selection.select(c);
  }
  TSelection::makeCurrent(&m_selection);
  if (key == KeyInsert)
    m_selection.insertColumns();
  else
    m_deleteCommand->execute();
  invalidate();
}

// ------------------------------------------------------------------ movement menu

TPoint TXshCellViewer12::movementMenuPoint(int c, int type) const {
  TPoint abs = getAbsolutePosition();
  int x = c < 0 ? 0 : columnX(c);
  const TPoint &s = getScrollPosition();
  return TPoint(abs.x + x + s.x + 20, abs.y + s.y + 50 - 20 * type);
}

void TXshCellViewer12::openMovementMenu(int c) {
  if (c >= 0) TApplication::instance()->setCurrentColumn(c);
  if (m_movementMenu) m_movementMenu->deleteLater();
  m_movementMenu = new TPopupMenu(this, "popupMenu");
  m_movementMenu->setBackgroundColor(QkConsts::VembaBgColor);
  TPegbarId id = pegbarOf(c);
  int type = getCurrentXsheet()->getMovementType(id);
  struct Entry {
    const char *title;
    Icons icon;
  };
  const Entry entries[] = {{"[no path]", Icons::NoPath}, {"path", Icons::Path}, {"path aim", Icons::PathAim}};
  for (int t = 0; t < 3; ++t) {
    auto *item = new MyMenuItem(m_movementMenu, entries[t].title, XshHeaderIcons::get(entries[t].icon));
    item->addAction(new ChangeMovementTypeAction(id, t));
  }
  m_movementMenu->setLeftAlignment(true);
  m_movementMenu->popup(movementMenuPoint(c, type));
}
