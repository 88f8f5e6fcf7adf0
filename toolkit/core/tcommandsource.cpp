/*
 * Collects actions, runs them on demand and deletes them at the end.
 */
#include "tcommandsource.h"

#include <cstddef>

TCommandSource::TCommandSource() : m_actions(new std::vector<TGenericCommandAction *>) {}

TCommandSource::~TCommandSource() {
  for (TGenericCommandAction *action : *m_actions) delete action;
  delete m_actions;
}

void TCommandSource::addAction(TGenericCommandAction *action) { m_actions->push_back(action); }

void TCommandSource::sendCommand() {
  // Indexing and reading the size anew each round keep the loop valid when an action's addAction
  // reallocates the vector.
  for (std::size_t i = 0; i < m_actions->size(); ++i)
    if (TGenericCommandAction *action = (*m_actions)[i]) action->execute();
}
