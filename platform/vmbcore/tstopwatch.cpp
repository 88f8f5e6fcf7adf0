/*
 * Accumulates steady-clock time: start opens an interval, stop adds it to m_total, and total adds
 * the open interval on the fly, so reading never stops the watch.
 */
#include "tstopwatch.h"

void TStopWatch::start(bool reset) {
  if (reset) this->reset();
  // A second start must not move m_startedAt, or the time already running would be lost.
  if (m_running) return;
  m_startedAt = Clock::now();
  m_running = true;
}

void TStopWatch::stop() {
  if (!m_running) return;
  m_total += Clock::now() - m_startedAt;
  m_running = false;
}

void TStopWatch::reset() {
  m_total = Clock::duration(0);
  m_running = false;
}

TStopWatch::Clock::duration TStopWatch::total() const {
  return m_running ? m_total + (Clock::now() - m_startedAt) : m_total;
}

long long TStopWatch::getTotalTime() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(total()).count();
}

double TStopWatch::getTotalSeconds() const {
  return std::chrono::duration<double>(total()).count();
}
