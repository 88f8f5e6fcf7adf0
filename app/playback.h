#pragma once

#include "tfilepath.h"
// Playback: steps the current row (within the play range when it is on),
// or in level-frame mode the current level frame, once or in a loop, at the
// scene's frame rate (read again at each step): each tick asks for the next
// when the clock of the rate has it due, so that whatever a tick costs the
// steps keep to 1000 / fps ms. Its steps and its stop only move the current
// position: they leave the scene's modified mark as it was. GUI thread only.

class Playback {
public:
  // The step of a frame rate: 1000 / fps ms, rounded.
  static int periodMs(int fps);
  // The step of the current scene's frame rate.
  static int scenePeriodMs();

  // Starts and stops the ticks that call step (a start while running sets
  // the wait before the next tick), and tells the time.
  class Timer {
  public:
    virtual ~Timer() = default;
    virtual void startTimer(int ms) = 0;
    virtual void stopTimer() = 0;
    // Milliseconds of a steady clock.
    virtual double nowMs() const;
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
  void keepTime();
  Timer *m_timer;
  // The rate's clock: its frame rate, when it started and the steps since.
  int m_fps = 0, m_steps = 0;
  double m_startMs = 0;
  int m_waitMs = 0;  // the timer's wait
  bool m_playing = false, m_loop = false;
};
