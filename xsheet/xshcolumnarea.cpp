/*
 * Turns mouse and keyboard input on the column headers and the camera strip into selections,
 * toggles, menus and drags. locate finds the column and the header point, and classify names the
 * target there. leftButtonDown then acts at once or arms a drag (volume, column move or parent
 * link) in member fields. leftButtonDrag carries out the volume and move steps, while leftButtonUp
 * settles the link and records the finished move for undo. Column -1 stands for the camera.
 */
#include "xshcolumnarea.h"

#include <algorithm>

#include "childsheetcommands.h"
#include "qkconsts.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tcontextmenu.h"
#include "tguicommandtarget.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tstringtable.h"
#include "ttoolmanager.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshsoundcolumn.h"
#include "xshcolumnaccess.h"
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

bool inside(const TRect &r, const TPoint &p) { return r.contains(p); }

using xshcolumns::columnOf;
using xshcolumns::soundOf;
TPegbarId pegbarOf(int c) { return c < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(c); }

// "MI_OpenChild" for the column whose header was clicked.
class OpenChildAction final : public TGenericCommandAction {
public:
  explicit OpenChildAction(int column) : m_column(column) {}
  void execute() override { openChildSheet(m_column); }
  TGenericCommandAction *clone() const override { return new OpenChildAction(m_column); }

private:
  int m_column;
};

void notifyStage() { TObserverRegistry::instance()->notify(TStageChange()); }

}  // namespace

TXshCellViewer12::TXshCellViewer12(TWidget *parent, const std::string &name) : TXshCellViewer(parent, name) {
  setBackgroundColor(QkConsts::VembaBgColor);
  m_selection.init(this, &m_commands);
  m_commands.add(new CopyCommand());
  m_commands.add(new CutCommand());
  m_commands.add(new PasteCommand());
  auto *deleteCommand = new DeleteCommand();
  // The list holds the command for its lifetime; this second pointer only lets keyDown run the
  // same object, so it must not be deleted separately.
  m_deleteCommand = deleteCommand;
  m_commands.add(deleteCommand);
  m_commands.add(new TGuiCommandTarget<XshColumnSelection>("MI_Insert", &m_selection,
                                                           &XshColumnSelection::insertColumns));
}

TXshCellViewer12::~TXshCellViewer12() {
  // The selection is a member of this area, so it must stop being the current one before it is
  // destroyed, or a dangling pointer would remain.
  if (TSelection::getCurrent() == &m_selection) TSelection::makeCurrent(nullptr);
  delete m_movementMenu;
  m_commands.deleteAll();
}

bool TXshCellViewer12::restoreSelection(TSelection *saved) {
  auto *columns = dynamic_cast<XshColumnSelection *>(saved);
  if (!columns) return false;
  // The indices are copied before the clearing below, which would lose them if the saved selection
  // were m_selection itself.
  std::set<int> indices = columns->getIndices();
  m_selection.selectNone();
  for (int c : indices) m_selection.select(c);
  TSelection::makeCurrent(&m_selection);
  return true;
}

// ------------------------------------------------------------------ hit tests

void TXshCellViewer12::locate(const TPoint &widgetPos, int &column, TPoint &local) const {
  TPoint p = toContent(widgetPos);
  // For example, content point (100, 15) lies in column 1, whose left edge is 90, so local becomes
  // (10, 15), which is inside the path row and left of x 11.
  column = columnAt(p.x);
  local = column < 0 ? p : TPoint(p.x - columnX(column), p.y);
}

// The first matching test wins. Visibility and lock must come before the sound branch, because
// that branch returns for every point that reaches it. A place without a column object is treated
// like a level header, but has no mask button.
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

// Returns a string key for the header point. With tooltip true, the playback and link keys follow
// the present state: stop while the sound plays, unlink while the parent is a column. With false,
// those two stay the same whatever the state.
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
  // A point without a key of its own takes the help of the parent widget.
  return getParent() ? getParent()->getContextHelpReference(TPoint()) : std::string();
}

// ------------------------------------------------------------------ presses

void TXshCellViewer12::updateSelection(int c, bool shift) {
  // The camera and the columns are not selected together: picking the camera clears the columns
  // even with shift, and a shift-click on a column drops the camera. With columns 2 and 3
  // selected, a shift-click on 3 leaves 2; with the camera selected, a shift-click on 4 leaves
  // only 4.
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
  // Any negative value means that no column move is armed; leftButtonDrag and leftButtonUp both
  // test for this.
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
      // Movement type 0 means no path, so in that case the press only selects the camera.
      if (sheet->getMovementType(TPegbarId::CameraId) != 0) editPath(-1);
      break;
    case CameraLink:
      // Only the source is noted here. The parent is decided at release, from the column then
      // under the pointer.
      m_parentDrag = true;
      m_parentSource = -1;
      break;
    default:
      updateSelection(-1, shift);
      app->setCurrentPegbar(TPegbarId::CameraId);
      TToolManager::instance()->setCurrentTool("T_Arrow");
      // Selecting the camera changes nothing that is saved.
      TObserverRegistry::instance()->notifyLook(TColumnHeadChange(-2));
      break;
    }
    invalidate();
    return;
  }
  // This is where the dragged column stands at the moment. Starting it at the pressed column means
  // that a press without movement equals m_moveStart at release and adds no undo.
  m_movedIndex = c;
  switch (classify(c, q)) {
  case MaskButton: {
    MaskChooserPopup *popup = MaskChooserPopup::instance();
    // One popup serves all columns and reads the stored column when an entry is chosen, so the
    // column must be set before it opens.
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
    // The exclusive or flips just the chosen bit and keeps the others, so a locked column stays
    // locked when its visibility changes.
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
      // Not null here, since classify answers SoundPlay only for a column that has a sound column.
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
    // Without a path there is nothing to edit, so the press just makes the column current.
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
    // A move is armed only from the upper part of the header, above y 23; a press lower down
    // selects without making the column draggable.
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
  // A locked column keeps its volume.
  if (c < 0 || (sheet->getColumnStatus(c) & TXshColumn::Locked)) return;
  TXshSoundColumn *sound = soundOf(c);
  if (!sound) return;
  // The slider runs over 60 pixels from y 2: a pointer at y 32 gives 0.5 and one at y 62 gives 1.
  // A pointer outside that span gives a value below 0 or above 1, which is passed on as it is.
  double v = (widgetPos.y - 2) / 60.0;
  // The old knob place must be taken before the volume changes, so that the repaint covers both
  // the place it leaves and the one it reaches. The new place comes from the volume the column
  // reports, not from v.
  TRect before = knobRect(c, sound->getVolume());
  sound->setVolume(v);
  TRect after = knobRect(c, sound->getVolume());
  invalidate(before + after);
}

TRect TXshCellViewer12::knobRect(int c, double volume) const {
  int x = columnX(c) + getScrollPosition().x;
  // Volume 0.5 puts the knob's bottom at 30 and its top at 38; anything above 1 stops at 60.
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
  // Nothing happens while the pointer stays in the column's present place, and a column cannot be
  // dragged into the camera strip.
  if (b < 0 || b == m_movedIndex) return;
  // The sheet changes during the drag, each step starting from the place reached so far. A press
  // on column 2 dragged over 3 to 5 calls moveColumn(2, 3) and then moveColumn(3, 5).
  getCurrentXsheet()->moveColumn(m_movedIndex, b);
  m_movedIndex = b;
  TApplication::instance()->setCurrentColumn(b);
  updateSelection(b, false);
  TObserverRegistry::instance()->notify(TXsheetChange());
  invalidate();
}

void TXshCellViewer12::releaseParentDrag(const TPoint &widgetPos) {
  int b = columnAt(toContent(widgetPos).x);
  // linkPegbar deals with a release on the source itself or left of the camera, and answers true
  // only when the parent really changed.
  if (linkPegbar(m_parentSource, b)) invalidate();
}

void TXshCellViewer12::leftButtonUp(const TMouseEvent &event) {
  if (m_parentDrag) {
    m_parentDrag = false;
    releaseParentDrag(event.m_pos);
  }
  // The whole drag becomes one undo step from the first to the last place, such as 2 to 5. The
  // move is already done, so it is only recorded; dragging away and back records nothing.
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
  // A right click inside the selection keeps it, so a group of columns survives the opening of the
  // menu; outside it, the clicked column alone is selected.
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
  // Opening a child sheet is offered for a place without a column, an empty column or one that
  // already holds a child, but not for a column with other content.
  if (!column || column->isEmpty() || column->getChildColumn())
    menu->addCommand("MI_OpenChild", new OpenChildAction(c));
  if (TApplication::instance()->getScene().getChildDepth() != 0) menu->addCommand("MI_CloseChild");
  TContextMenu::open(menu, event.m_pos);
}

void TXshCellViewer12::keyDown(int key, unsigned long shift, const TPoint &pos) {
  // Other keys (Up and Down step the frames) are the room's.
  if (key != KeyInsert && key != KeyDelete) {
    TWidget::keyDown(key, shift, pos);
    return;
  }
  // The keys act through the column commands, so they can be undone: on the
  // selected columns, or on the current column when none is selected.
  std::set<int> columns = m_selection.getIndices();
  // Only the copied set loses the camera. If nothing else was selected, the current column
  // replaces the selection below; if the camera is current, the key does nothing.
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
  // The height depends on the present type: the offsets are 50, 30 and 10 for types 0, 1 and 2.
  // For an unscrolled column 1, x is 110 right of the area's left edge.
  return TPoint(abs.x + x + s.x + 20, abs.y + s.y + 50 - 20 * type);
}

void TXshCellViewer12::openMovementMenu(int c) {
  if (c >= 0) TApplication::instance()->setCurrentColumn(c);
  // The field keeps only the newest menu, so the previous one is released here before it is
  // replaced.
  if (m_movementMenu) m_movementMenu->deleteLater();
  m_movementMenu = new TPopupMenu(this, "popupMenu");
  m_movementMenu->setBackgroundColor(QkConsts::VembaBgColor);
  TPegbarId id = pegbarOf(c);
  int type = getCurrentXsheet()->getMovementType(id);
  struct Entry {
    const char *title;
    Icons icon;
  };
  // The position in this table is the movement type given to the action below, so reordering the
  // entries would make them set the wrong type.
  const Entry entries[] = {{"[no path]", Icons::NoPath}, {"path", Icons::Path}, {"path aim", Icons::PathAim}};
  for (int t = 0; t < 3; ++t) {
    auto *item = new MyMenuItem(m_movementMenu, entries[t].title, XshHeaderIcons::get(entries[t].icon));
    // The action keeps the pegbar the menu was opened for, so a later change of the current column
    // does not redirect it.
    item->addAction(new ChangeMovementTypeAction(id, t));
  }
  m_movementMenu->setLeftAlignment(true);
  m_movementMenu->popup(movementMenuPoint(c, type));
}
