/*
 * Switches the main window from one room to another. A click records the change for undo and then
 * calls switchRoom, which does the work and is also used directly by the undo record and by the
 * shell at start-up. The current room is one pointer for the whole program, and the name of its
 * toggle is kept as a setting so that the next start can find it.
 */
#include "layout.h"

#include "appmainshell.h"
#include "layoutregion.h"
#include "tenv.h"
#include "tframe.h"
#include "ticonbutton.h"

namespace {

Layout *g_current = nullptr;

TEnv::StringVar &currentLayoutVar() {
  static TEnv::StringVar var("CurrentLayoutName", "xsheet");
  return var;
}

}  // namespace

std::string getCurrentLayoutName() { return currentLayoutVar().getValue(); }
void setCurrentLayoutName(const std::string &name) { currentLayoutVar() = name; }

bool isRoomName(const std::string &key) {
  return key == "W_Drawing_Room" || key == "W_Animation_Room" || key == "W_Compositing_Room" ||
         key == "W_Browser_Room";
}

Layout::Layout(TWidget *shell) : TWidget(shell, "Layout") { setBackgroundColor(TWidget::White); }

Layout::~Layout() {
  // Keeps getCurrent from returning a destroyed room.
  if (g_current == this) g_current = nullptr;
}

Layout *Layout::getCurrent() { return g_current; }

void Layout::configureNotify(const TDimension &size) {
  // Leaves a one pixel margin: a room of 1200 x 876 gives its root (1, 1) to (1198, 874).
  if (m_root) m_root->setGeometry(TRect(1, 1, size.lx - 2, size.ly - 2));
}

void Layout::keyDown(int key, unsigned long shift, const TPoint &pos) {
  // The first pane offering a target gets the key and the search ends; with no target the key is
  // dropped.
  for (TFrame *pane : m_panes)
    if (TWidget *target = pane->getKeyTarget()) {
      target->keyDown(key, shift, pos);
      return;
    }
}

void Layout::onClick() {
  // Must come before switchRoom, while g_current still names the old room. A click on the current
  // room adds no record.
  if (g_current != this) TUndoManager::manager()->add(new UndoLayoutActivation(g_current, this));
  switchRoom();
}

void Layout::switchRoom() {
  TAppMainshell *shell = TAppMainshell::instance();
  if (m_toggle) {
    setCurrentLayoutName(m_toggle->getName());
    m_toggle->setStatus(true);
    m_toggle->invalidate();
  }
  Layout *previous = g_current;
  TWidget *previousMenubar = previous ? previous->m_menubar : nullptr;
  // Set before the shell's configureNotify below, which places whatever room is current.
  g_current = this;
  show();
  if (previous && previous != this) {
    previous->hide();
    if (previous->m_toggle) {
      previous->m_toggle->setStatus(false);
      previous->m_toggle->invalidate();
    }
    for (TFrame *pane : previous->m_panes) pane->deactivate();
  }
  if (shell) shell->configureNotify(shell->getSize());
  // A room shown again by its own digit key is already active.
  if (previous != this) {
    for (TFrame *pane : m_panes) pane->activate();
    // The keys go to the room (its viewer), not to a widget left behind in
    // the room just hidden, until a field is clicked.
    if (shell) TWidget::setFocusOwner(shell);
  }
  if (m_menubar && shell) {
    int h = shell->getLy();
    m_menubar->setGeometry(TRect(0, h - 21, 299, h - 1));
    m_menubar->show();
  }
  // Rooms may share a menu bar, and then it must stay visible.
  if (previousMenubar && previousMenubar != m_menubar) previousMenubar->hide();
}

void UndoLayoutActivation::undo() const {
  // Null when no room was current before the click. switchRoom is used rather than onClick, so
  // undoing adds no new record.
  if (!m_old) return;
  m_old->switchRoom();
}

void UndoLayoutActivation::redo() const {
  if (!m_new) return;
  m_new->switchRoom();
}
