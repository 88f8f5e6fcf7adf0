#pragma once
// The key listeners of the tool palette's playback and frame keys, and the
// hook that shows the VCR buttons paused when playback stops by itself.
// TToolManager::initToolPalette makes them.
#include "tkeylistener.h"

// Calls a member of the target when the key goes down; nothing at the
// release; no repeat while held.
template <class T>
class TCommandKey final : public TKeyListener {
public:
  using Method = void (T::*)();
  TCommandKey(const std::string &keyName, T *target, Method method)
      : TKeyListener(keyName), m_target(target), m_method(method) {}
  void onKeyDown() override { (m_target->*m_method)(); }
  void onKeyUp() override {}

private:
  T *m_target;
  Method m_method;
};

// Plays when paused (or looping), pauses when playing.
class PlayStopKey final : public TKeyListener {
public:
  explicit PlayStopKey(const std::string &keyName) : TKeyListener(keyName) {}
  void onKeyDown() override;
  void onKeyUp() override {}
};

// The "VCR" set shows Pause (and runs the shell's stop).
void setVcrPaused();
