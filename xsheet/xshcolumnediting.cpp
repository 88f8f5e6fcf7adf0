/*
 * Carries out the edits started from the column headers: mask mode, column order, parent links and
 * movement type. Each one changes the current sheet and then notifies the observers, so that the
 * views follow. The mask and link edits add their undo record only after finding a real change,
 * and the static or const setters here apply a given state without recording anything.
 */
#include "xshcolumnediting.h"

#include "imageutils.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "tmainshell.h"
#include "tobserverregistry.h"
#include "ttoolmanager.h"
#include "txshcolumn.h"
#include "txsheet.h"

namespace {

void notifyHeadersAndStage() {
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->notify(TStageChange());
  registry->notify(TColumnHeadChange(-2));
  registry->setSceneModified(true);
}

}  // namespace

// ------------------------------------------------------------ mask chooser

MaskChooserPopup *MaskChooserPopup::instance() {
  static MaskChooserPopup *popup = nullptr;
  if (!popup) {
    popup = new MaskChooserPopup(TMainshell::getMainshell());
    // The shell deletes its sons; without one the popup lives to the end.
  }
  return popup;
}

MaskChooserPopup::MaskChooserPopup(TWidget *parent) : TPopupMenu(parent, "popupMenu") {
  setListener(this);
  setBackgroundColor(TWidget::White);
  for (const char *key : {"W_Normal", "W_Mask"}) {
    auto *item = new TPopupMenuItem(this, key);
    item->setBackgroundColor(TWidget::White);
    item->addAction(new Action(this, key));
  }
}

void MaskChooserPopup::choose(const std::string &key) {
  bool mask = key == "W_Mask";
  TXsheet *sheet = getCurrentXsheet();
  if (!sheet->getColumn(m_column)) return;
  int status = sheet->getColumnStatus(m_column);
  // Choosing the mode the column already has ends here, so it leaves no empty undo step.
  if (mask == ((status & TXshColumn::MaskMode) != 0)) return;
  SetMaskUndo::setMask(m_column, mask);
  TUndoManager::manager()->add(new SetMaskUndo(m_column, mask));
}

void SetMaskUndo::setMask(int column, bool mask) {
  TXsheet *sheet = getCurrentXsheet();
  int status = sheet->getColumnStatus(column);
  // Only the mask bit is set or cleared; visibility, lock and the other status bits stay as they
  // were.
  sheet->setColumnStatus(column, mask ? status | TXshColumn::MaskMode : status & ~TXshColumn::MaskMode);
  notifyHeadersAndStage();
}

// ------------------------------------------------------------ column move

void MoveColumnUndo::move(int from, int to) {
  getCurrentXsheet()->moveColumn(from, to);
  TObserverRegistry::instance()->notify(TXsheetChange());
  // This follows the move, because only then does the index `to` name the moved column.
  TApplication::instance()->setCurrentColumn(to);
}

// ------------------------------------------------------------ parent link

void UndoChangePegbarParent::set(const TPegbarId &parent) const {
  getCurrentXsheet()->setPegbarParent(m_child, parent);
  TObserverRegistry::instance()->notify(TStageChange());
}

bool linkPegbar(int source, int target) {
  if (target < -1) return false;
  TXsheet *sheet = getCurrentXsheet();
  TPegbarId child = source < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(source);
  TPegbarId old = sheet->getPegbarParent(child);
  // Releasing on the source itself unlinks it: source 3 on target 3 gives the table, on -1 the
  // camera and on 5 column 5.
  TPegbarId parent = target == source  ? TPegbarId::TableId
                     : target == -1    ? TPegbarId::CameraId
                                       : TPegbarId::getColumnId(target);
  // The camera released on itself gets no parent instead of the table.
  if (child.isCamera() && parent.isTable()) parent = TPegbarId::NoneId;
  if (parent == old) return false;
  sheet->setPegbarParent(child, parent);
  TObserverRegistry::instance()->notify(TStageChange());
  // The parent is read back because the sheet may not have taken the requested one. The undo
  // stores what was really set, and an unchanged parent adds no record.
  TPegbarId now = sheet->getPegbarParent(child);
  if (now == old) return false;
  TUndoManager::manager()->add(new UndoChangePegbarParent(old, now, child));
  return true;
}

// ------------------------------------------------------------ movement type

void MyMenuItem::repaint() {
  setColor(isHovered() ? QkConsts::Cyan : getBackgroundColor());
  fillRect(getBounds());
  TPixelRGBM32 tint = isHovered() ? TPixelRGBM32(171, 206, 255) : TPixelRGBM32(225, 225, 225);
  rectwriteTinted(this, m_icon, TPoint(3, 4), true, tint);
}

void ChangeMovementTypeAction::execute() {
  TApplication *app = TApplication::instance();
  // The old type must be compared before it is overwritten, as it decides below whether the scene
  // counts as modified.
  const bool changed = getCurrentXsheet()->getMovementType(m_id) != m_type;
  getCurrentXsheet()->setMovementType(m_id, m_type);
  // A type with a path goes straight to editing that path. Type 0 leaves path editing instead: the
  // camera gets the arrow tool, a column goes back to cell mode.
  if (m_type != 0) {
    app->editPegbarSpline(m_id);
  } else if (m_id.isCamera()) {
    app->setCurrentPegbar(m_id);
    TToolManager::instance()->setCurrentTool("T_Arrow");
  } else {
    app->enterCellMode();
  }
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  if (changed) TObserverRegistry::instance()->setSceneModified(true);
}
