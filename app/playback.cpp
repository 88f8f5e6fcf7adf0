/*
 * Moves the current row or the current level frame one step per timer tick, and wraps or stops at
 * the end. Starting sets up the clock and the timer; each tick then calls step, which first lets
 * keepTime fix the next wait and then moves the position. The clock's state belongs to each
 * Playback, while the hook told about the end is one pointer shared by all of them.
 */
#include "playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "sceneproperties.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "txshlevel.h"

namespace {
void (*g_vcrPaused)() = nullptr;
}  // namespace

void Playback::setVcrPausedHook(void (*hook)()) { g_vcrPaused = hook; }

// Rounds to the nearest ms in integers: 24 fps gives 2000 / 24 = 83, then 84 / 2 = 42. A rate of
// zero or less counts as 12 fps, 83 ms.
int Playback::periodMs(int fps) { return fps > 0 ? (2000 / fps + 1) / 2 : periodMs(12); }

namespace {
int sceneFps() { return std::max(1, TApplication::instance()->getScene().getProperties()->getFps()); }
}  // namespace

int Playback::scenePeriodMs() { return periodMs(sceneFps()); }

double Playback::Timer::nowMs() const {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TFrameId Playback::nextLevelFrame(const TFrameId &current, int frameCount, bool loop) {
  TFrameId next = current;
  ++next;
  // With 10 frames, number 11 is past the end, and so is a lettered frame numbered 10.
  bool pastEnd = frameCount >= 0 && (frameCount < next.getNumber() ||
                                     (frameCount == next.getNumber() && next.getLetter() > 0));
  if (!pastEnd) return next;
  return loop ? TFrameId(1) : TFrameId(0);
}

void Playback::play() { start(false); }
void Playback::playLoop() { start(true); }

void Playback::start(bool loop) {
  // Set before the early return, so a play command during playback changes only the loop flag and
  // leaves the clock alone.
  m_loop = loop;
  TApplication *app = TApplication::instance();
  if (m_playing || app->getScene().getFrameCount() == 0) return;
  m_fps = sceneFps();
  m_steps = 0;
  m_startMs = m_timer->nowMs();
  m_waitMs = periodMs(m_fps);
  m_timer->startTimer(m_waitMs);
  m_playing = true;
  app->setPlaying(true);
}

// The next tick comes when the clock has the next step due; a new rate, or
// a tick more than a step late, starts the clock again from this one.
void Playback::keepTime() {
  const double now = m_timer->nowMs();
  const int fps = sceneFps();
  const double period = 1000.0 / fps;
  // Counted from the start, so that rounded waits do not add up: at 24 fps a tick at 42 ms finds
  // the next due at 83.3 and waits 41.
  double due = m_startMs + (++m_steps + 1) * period;
  if (fps != m_fps || due < now) {
    m_fps = fps;
    m_steps = 0;
    m_startMs = now;
    due = now + period;
  }
  const int wait = std::max(1, int(std::lround(due - now)));
  if (wait == m_waitMs) return;
  m_waitMs = wait;
  m_timer->startTimer(wait);
}

void Playback::stop() {
  if (!m_playing) return;
  m_timer->stopTimer();
  m_playing = false;
  TApplication::instance()->setPlaying(false);
}

void Playback::step() {
  if (!m_playing) return;
  keepTime();
  TApplication *app = TApplication::instance();
  if (app->isLevelMode()) {
    TXshLevel *level = app->getCurrentLevel();
    int count = level && level->getLevel() ? level->getLevel()->getFrameCount() : -1;
    TFrameId next = nextLevelFrame(app->getCurrentLevelFrame(), count, m_loop);
    // Frame 0 is nextLevelFrame's mark for the end of a single run.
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
    // The hook runs while isPlaying still answers true.
    if (g_vcrPaused) g_vcrPaused();
    m_timer->stopTimer();
    m_playing = false;
    app->setCurrentRow(r0);
    app->setPlaying(false);
    return;
  }
  // With a range of 5 to 10, a loop at row 10 computes 11 and goes on at 5.
  if (row > r1) row = r0;
  app->setCurrentRow(row);
  app->updateCurrentImage();
}
