#pragma once
// Scrubbing a sound column: the press in the strip at the column's right
// and the drag mark rows; on release the sound of those rows plays and the
// current row follows it at the scene's frame rate until the last one.
#include <memory>

#include "txshcolumn.h"
#include "xshdragtool.h"

// Milliseconds since the playback started. The program times with the core
// library's stopwatch; tests step a clock of their own.
class XshPlaybackClock {
public:
  virtual ~XshPlaybackClock() = default;
  // From 0 again.
  virtual void restart() = 0;
  virtual long long getTotalTime() const = 0;

  static std::unique_ptr<XshPlaybackClock> makeStopWatch();
};

class XshScrubPlayback {
public:
  XshScrubPlayback();
  ~XshScrubPlayback();

  void setClock(std::unique_ptr<XshPlaybackClock> clock);

  // Makes r0 the current row and starts the clock.
  void start(int r0, int r1);
  // Moves the current row on to r0 + the frames the clock has run (rounded;
  // 12 frames a second when the scene's rate is below 1), never past r1; a
  // current row already there or beyond is left alone.
  // On reaching r1 the playback ends: false then and afterwards.
  bool tick();
  bool isPlaying() const { return m_playing; }

private:
  std::unique_ptr<XshPlaybackClock> m_clock;
  int m_r0 = 0, m_r1 = -1;
  bool m_playing = false;
};

// The drag that marks the rows (the area's scrub range) and plays them.
class SoundScrubTool final : public TXshCellViewer22::DragTool {
public:
  // Marks the press row.
  SoundScrubTool(TXshCellViewer22 *area, int row, int column, TXshColumn *sound);
  // The rows from the press row to this one (0 or more) are marked.
  void dragTo(int row, int column) override;
  // The rows from the press row to this one, rows above the sheet taken as
  // row 0, play; the marks go. A sound device that fails is reported and
  // the current row follows all the same.
  void releaseAt(int row, int column) override;

private:
  TXshColumnP m_sound;
};
