/*
 * Marks rows of a sound column during a drag, plays their sound on release, and moves the current
 * row along with a clock. SoundScrubTool keeps the marks in the cell area and hands it the sorted
 * range on release. XshScrubPlayback needs start before tick, and each tick works the row out
 * afresh from the elapsed time, so late ticks skip rows instead of falling behind.
 */
#include "xshsoundscrub.h"

#include <algorithm>

#include "sceneproperties.h"
#include "tapplication.h"
#include "texception.h"
#include "tmessage.h"
#include "tscenemodel.h"
#include "tstopwatch.h"
#include "txshsoundcolumn.h"
#include "xshcellarea.h"

namespace {

class StopWatchClock final : public XshPlaybackClock {
public:
  void restart() override { m_watch.start(true); }
  long long getTotalTime() const override { return m_watch.getTotalTime(); }

private:
  TStopWatch m_watch;
};

}  // namespace

std::unique_ptr<XshPlaybackClock> XshPlaybackClock::makeStopWatch() { return std::make_unique<StopWatchClock>(); }

XshScrubPlayback::XshScrubPlayback() : m_clock(XshPlaybackClock::makeStopWatch()) {}
XshScrubPlayback::~XshScrubPlayback() = default;

// Null brings back the stopwatch, so start and tick can use m_clock unchecked.
void XshScrubPlayback::setClock(std::unique_ptr<XshPlaybackClock> clock) {
  m_clock = clock ? std::move(clock) : XshPlaybackClock::makeStopWatch();
}

void XshScrubPlayback::start(int r0, int r1) {
  m_r0 = r0, m_r1 = r1;
  m_playing = true;
  TApplication::instance()->setCurrentRow(r0);
  m_clock->restart();
}

bool XshScrubPlayback::tick() {
  if (!m_playing) return false;
  TApplication *app = TApplication::instance();
  long long fps = app->getScene().getProperties()->getFps();
  if (fps < 1) fps = 12;
  // Adding 500 before the division rounds to the nearest frame: from row 10 at 24 frames a second,
  // 520 ms gives 12980 / 1000 = 12, so row 22.
  long long row = m_r0 + (fps * m_clock->getTotalTime() + 500) / 1000;
  if (app->getCurrentRow() >= row) return true;
  if (row >= m_r1) {
    m_playing = false;
    row = m_r1;
  }
  app->setCurrentRow(int(row));
  return m_playing;
}

SoundScrubTool::SoundScrubTool(TXshCellViewer22 *area, int row, int column, TXshColumn *sound)
    : DragTool(area, row, column), m_sound(sound) {
  area->clearScrubRange();
  area->setScrubRange(row, row, column);
}

void SoundScrubTool::dragTo(int row, int) {
  getArea()->setScrubRange(std::max(0, row), getPressRow(), getPressColumn());
}

// The error waits until the marks are cleared and the rows have been started.
void SoundScrubTool::releaseAt(int row, int) {
  int pressRow = getPressRow();
  int a = std::max(0, std::min(row, pressRow)), b = std::max(0, std::max(row, pressRow));
  bool failed = false;
  std::wstring failure;
  try {
    m_sound->getSoundColumn()->playRange(a, b, false);
  } catch (const TException &e) {
    failed = true;
    failure = e.getMessage();
  }
  TXshCellViewer22 *area = getArea();
  area->clearScrubRange();
  area->invalidate();
  area->playRows(a, b);
  if (failed) TMessage::error("E_CanNotPlaySound_%1", TMessage::ArgList(failure));
}
