#pragma once

#include "tfilepath.h"
// Playback: steps the current row (within the play range when it is on),
// or in level-frame mode the current level frame, on an 83 ms timer; once
// or in a loop. GUI thread only.

class Playback {
public:
  static constexpr int periodMs = 83;

  // Starts and stops the ticks that call step.
  class Timer {
  public:
    virtual ~Timer() = default;
    virtual void startTimer(int ms) = 0;
    virtual void stopTimer() = 0;
  };

  explicit Playback(Timer *timer) : m_timer(timer) {}

  // Sets the loop flag; starts when idle and the scene has frames.
  void play();
  void playLoop();
  void stop();
  // One tick.
  void step();

  bool isPlaying() const { return m_playing; }
  bool isLooping() const { return m_loop; }

  // Told when playback stops at the end of its range (the VCR buttons show
  // paused); null removes it.
  static void setVcrPausedHook(void (*hook)());

  // The level frame a level-frame step shows after `current` in a level of
  // `frameCount` frames (-1: no loaded level, never past the end); frame 0
  // when playing once has passed the end.
  static TFrameId nextLevelFrame(const TFrameId &current, int frameCount, bool loop);

private:
  void start(bool loop);
  void endAtStart();
  Timer *m_timer;
  bool m_playing = false, m_loop = false;
};
