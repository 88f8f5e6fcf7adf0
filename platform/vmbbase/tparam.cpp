/*
 * Manages a parameter's observers and delivers changes to them. A subclass copies its value,
 * modifies it and calls notify, which builds the change record and hands it to tell.
 */
#include "tparam.h"

#include <algorithm>

void TParam::addObserver(TParamObserver *observer) {
  if (observer && !hasObserver(observer)) m_observers.push_back(observer);
}

void TParam::removeObserver(TParamObserver *observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                    m_observers.end());
}

bool TParam::hasObserver(TParamObserver *observer) const {
  return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void TParam::notify(const TParamP &before, double frame, bool undoing) {
  if (!wantsNotification()) return;
  TParamChange change;
  change.m_param = this;
  change.m_frame = frame;
  change.m_dragging = m_dragging;
  change.m_undoing = undoing;
  change.m_before = before;
  // Cloned now, so the change keeps this value even if the parameter is edited again later.
  change.m_after = TParamP(clone());
  tell(change);
}

void TParam::tell(const TParamChange &change) {
  if (!m_notificationEnabled) return;
  // An observer may remove itself or others while being told.
  const std::vector<TParamObserver *> observers = m_observers;
  // The membership test skips an observer removed earlier in this round, whose pointer may no
  // longer be valid.
  for (TParamObserver *observer : observers)
    if (hasObserver(observer)) observer->onChange(change);
}
