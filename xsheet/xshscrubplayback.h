#pragma once
// The rows of a sound scrub played back: from the release the current row
// follows the sound at the scene's frame rate until it reaches the last
// scrubbed row.
#include <memory>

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
  // Moves the current row to r0 + the frames the clock has run (rounded;
  // 12 frames a second when the scene's rate is below 1), never past r1.
  // On reaching r1 the playback ends: false then and afterwards.
  bool tick();
  bool isPlaying() const { return m_playing; }
  int getStartRow() const { return m_r0; }
  int getEndRow() const { return m_r1; }

private:
  std::unique_ptr<XshPlaybackClock> m_clock;
  int m_r0 = 0, m_r1 = -1;
  bool m_playing = false;
};
