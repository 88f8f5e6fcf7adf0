#include "playback.h"

#include "sceneproperties.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "txshlevel.h"

namespace {
void (*g_vcrPaused)() = nullptr;
}  // namespace

void Playback::setVcrPausedHook(void (*hook)()) { g_vcrPaused = hook; }

TFrameId Playback::nextLevelFrame(const TFrameId &current, int frameCount, bool loop) {
  TFrameId next = current;
  ++next;
  bool pastEnd = frameCount >= 0 && (frameCount < next.getNumber() ||
                                     (frameCount == next.getNumber() && next.getLetter() > 0));
  if (!pastEnd) return next;
  return loop ? TFrameId(1) : TFrameId(0);
}

void Playback::play() { start(false); }
void Playback::playLoop() { start(true); }

void Playback::start(bool loop) {
  m_loop = loop;
  TApplication *app = TApplication::instance();
  if (m_playing || app->getScene().getFrameCount() == 0) return;
  m_timer->startTimer(periodMs);
  m_playing = true;
  app->setPlaying(true);
}

void Playback::stop() {
  if (!m_playing) return;
  m_timer->stopTimer();
  m_playing = false;
  TApplication::instance()->setPlaying(false);
}

void Playback::step() {
  if (!m_playing) return;
  TApplication *app = TApplication::instance();
  if (app->isLevelMode()) {
    TXshLevel *level = app->getCurrentLevel();
    int count = level && level->getLevel() ? level->getLevel()->getFrameCount() : -1;
    TFrameId next = nextLevelFrame(app->getCurrentLevelFrame(), count, m_loop);
    if (next.getNumber() == 0) {
      if (g_vcrPaused) g_vcrPaused();
      m_timer->stopTimer();
      m_playing = false;
      app->setCurrentLevelFrameNumber(TFrameId(1));
      app->setPlaying(false);
      return;
    }
    app->setCurrentLevelFrameNumber(next);
    return;
  }
  TSceneModel &scene = app->getScene();
  int r0 = 0, r1 = scene.getFrameCount() - 1;
  if (scene.getProperties()->getPlayRangeFlag()) scene.getProperties()->getPlayRange(r0, r1);
  int row = app->getCurrentRow() + 1;
  if (row > r1 && !m_loop) {
    if (g_vcrPaused) g_vcrPaused();
    m_timer->stopTimer();
    m_playing = false;
    app->setCurrentRow(r0);
    app->setPlaying(false);
    return;
  }
  if (row > r1) row = r0;
  app->setCurrentRow(row);
  app->updateCurrentImage();
}
