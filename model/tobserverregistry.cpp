/*
 * Routes observers into the per-kind lists and tracks, by serial, which global observers know the
 * open scene. Attaching can therefore call back at once, while a scene replacement rebuilds that
 * record after its walk.
 */
#include "tobserverregistry.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> nextObserverSerial{1};
}

TChangeObserver::TChangeObserver() : m_serial(nextObserverSerial++) {}
// A copy takes a fresh serial, so it counts as not yet told even if its source was.
TChangeObserver::TChangeObserver(const TChangeObserver &) : m_serial(nextObserverSerial++) {}
TChangeObserver::~TChangeObserver() = default;

// Never destroyed: panes held by the main shell detach from it at exit,
// after the statics are gone.
TObserverRegistry *TObserverRegistry::instance() {
  static TObserverRegistry *registry = new TObserverRegistry;
  return registry;
}

TObserverRegistry::TObserverRegistry()
    : m_lists{&m_global,     &m_sceneName, &m_stage,       &m_columnHead,
              &m_drawing,    &m_level,     &m_xsheet,      &m_patternStrokeStyles,
              &m_frame,      &m_stageObject, &m_keyFrame,  &m_colorStyle,
              &m_palette,    &m_tool,      &m_cast} {}

void TObserverRegistry::attach(TChangeObserver *observer) {
  if (!observer) return;
  for (TObserverList *list : m_lists) list->attach(observer);
  auto *global = dynamic_cast<TChangeObserverT<TGlobalChange> *>(observer);
  // The serial is inserted before the call, so a handler that attaches the same observer again
  // gets no second call.
  if (global && m_told.insert(observer->getObserverSerial()).second)
    global->onChange(TGlobalChange(true));
}

void TObserverRegistry::detach(TChangeObserver *observer) {
  if (!observer) return;
  // The told serial stays, so reattaching under the same scene sends no new TGlobalChange.
  for (TObserverList *list : m_lists) list->detach(observer);
}

int TObserverRegistry::getAttachmentCount(const TChangeObserver *observer) const {
  int total = 0;
  // An observer of two kinds attached twice gives 4.
  for (const TObserverList *list : m_lists) total += list->count(observer);
  return total;
}

void TObserverRegistry::notifyGlobal(const TGlobalChange &change) {
  m_global.notify(change);
  if (change.m_sceneChanged) {
    m_told.clear();
    for (const auto &entry : m_global.getObservers())
      m_told.insert(entry.base->getObserverSerial());
  }
}
