/*
 * Edits a working copy of an onion-skin mask through one gesture, and switches the application's
 * own mask on and off. click must come first: it makes the first change and records in the state
 * bits whether drag goes on adding or removing, and in which list. release matters only for a
 * plain click on the current frame. The gesture leaves the application alone, so its caller takes
 * the result from getMask.
 */
#include "onionskinmaskmodifier.h"

#include "tapplication.h"
#include "tobserverregistry.h"

namespace {

void addDefaultOffsets(OnionSkinMask &mask) {
  for (int offset : {-1, -2, -3}) mask.toggleRelativeOffset(offset, true);
}

}  // namespace

OnionSkinMaskModifier::OnionSkinMaskModifier(const OnionSkinMask &mask, int currentFrame)
    : m_atPress(mask), m_working(mask), m_currentFrame(currentFrame) {}

void OnionSkinMaskModifier::click(int row, bool fixed) {
  m_pressRow = m_lastRow = row;
  if (fixed) {
    if (m_working.isEnabled()) {
      if (m_working.isFixedFrame(row)) {
        m_working.toggleFixedFrame(row, false);
        m_state = Fixed;
      } else {
        m_working.toggleFixedFrame(row, true);
        m_state = Fixed | Add;
      }
    } else {
      // The lists of a disabled mask are dropped, so only the pressed frame shows once it is
      // enabled.
      m_working.clear();
      m_working.enable(true);
      m_working.toggleFixedFrame(row, true);
      m_state = Fixed | Add;
    }
    return;
  }
  if (row == m_currentFrame) {
    // Nothing changes yet: a drag from here adds offsets, while a release without one switches the
    // mask.
    m_state = OnCurrentFrame | Relative | Add;
    return;
  }
  if (!m_working.isEnabled()) {
    m_state = Inert;
    return;
  }
  int offset = row - m_currentFrame;
  if (m_working.isRelativeOffset(offset)) {
    m_working.toggleRelativeOffset(offset, false);
    m_state = Relative;
  } else {
    m_working.toggleRelativeOffset(offset, true);
    m_state = Relative | Add;
  }
}

void OnionSkinMaskModifier::drag(int row) {
  if ((m_state & Inert) || row == m_lastRow) return;
  m_state |= Dragged;
  int step = row > m_lastRow ? 1 : -1;
  bool add = (m_state & Add) != 0;
  // The last row was already treated, so going from 4 to 7 treats 5, 6 and 7; a fast drag leaves
  // no gaps.
  for (int d = m_lastRow + step;; d += step) {
    if (m_state & Relative) {
      // Only a press on the current frame gets here with a disabled mask, since click makes the
      // other relative presses inert.
      if (!m_working.isEnabled()) {
        m_working.clear();
        m_working.enable(true);
      }
      if (d != m_currentFrame) m_working.toggleRelativeOffset(d - m_currentFrame, add);
    } else {
      m_working.toggleFixedFrame(d, add);
    }
    if (d == row) break;
  }
  m_lastRow = row;
}

void OnionSkinMaskModifier::release(int row) {
  if (!(m_state & OnCurrentFrame) || (m_state & (Dragged | Inert)) || row != m_currentFrame) return;
  // An enabled but empty mask shows nothing, so it counts as off and gets the default offsets.
  if (m_working.isEnabled() && !m_working.isEmpty()) {
    m_working.enable(false);
  } else {
    m_working.enable(true);
    if (m_working.isEmpty()) addDefaultOffsets(m_working);
  }
}

OnionSkinSwitcher *OnionSkinSwitcher::instance() {
  static OnionSkinSwitcher switcher;
  return &switcher;
}

bool OnionSkinSwitcher::isActive() const {
  TApplication *app = TApplication::instance();
  return app->getOnionSkinMask(app->isLevelMode()).isActive();
}

void OnionSkinSwitcher::activate() {
  TApplication *app = TApplication::instance();
  // This is a copy: the change takes effect only through setOnionSkinMask.
  OnionSkinMask mask = app->getOnionSkinMask(app->isLevelMode());
  if (mask.isActive()) return;
  mask.enable(true);
  if (mask.isEmpty()) addDefaultOffsets(mask);
  app->setOnionSkinMask(mask, app->isLevelMode());
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
}

void OnionSkinSwitcher::deactivate() {
  TApplication *app = TApplication::instance();
  OnionSkinMask mask = app->getOnionSkinMask(app->isLevelMode());
  if (!mask.isActive()) return;
  mask.enable(false);
  app->setOnionSkinMask(mask, app->isLevelMode());
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
}
