/*
 * Keeps the one current selection in a file-level pointer and moves the enabled commands along
 * with it. The pointer does not own the selection: makeCurrent swaps it, and the destructor clears
 * it.
 */
#include "tselection.h"

#include "tguicommandtarget.h"

namespace {
TSelection *g_current = nullptr;
}  // namespace

void SelectionCommandList::enableAll() {
  for (TGuiCommandGenericTarget *target : m_targets) target->enable();
}

void SelectionCommandList::disableAll() {
  for (TGuiCommandGenericTarget *target : m_targets) target->disable();
}

void SelectionCommandList::deleteAll() {
  for (TGuiCommandGenericTarget *target : m_targets) delete target;
  m_targets.clear();
}

TSelection::~TSelection() {
  // A dangling current selection would crash the next makeCurrent.
  if (g_current == this) g_current = nullptr;
}

TSelection *TSelection::cloneWithOwner(const TDataP &) const {
  TSelection *copy = clone();
  // A clone has neither owner nor commands, so both are filled in here.
  copy->init(m_owner, m_commands);
  return copy;
}

bool TSelection::assign(TSelection *) { return false; }

void TSelection::enableCommands() {
  if (m_commands) m_commands->enableAll();
}

void TSelection::disableCommands() {
  if (m_commands) m_commands->disableAll();
}

void TSelection::notifyOwner() {
  if (m_owner) m_owner->onSelectionChanged();
}

void TSelection::makeCurrent(TSelection *s) {
  if (s == g_current) return;
  // The old selection is emptied and its owner told while g_current still points at it; the new
  // pointer is stored afterwards.
  if (TSelection *old = g_current) {
    old->disableCommands();
    old->selectNone();
    old->notifyOwner();
  }
  g_current = s;
  if (s) s->enableCommands();
}

TSelection *TSelection::getCurrent() { return g_current; }
