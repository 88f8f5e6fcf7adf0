#pragma once
// Sound output through ALSA.
//
// A device plays one soundtrack at a time on a thread of its own; it is
// used from the GUI thread. Its listeners hear of the end of a play
// (onPlayCompleted) on the GUI thread: through a TThread::Msg sent when the
// sound has been played, or at the GUI thread's next call into the device
// if that comes first. No listener ever runs on the playback thread.
//
// The playing calls are virtual so that a stand-in can take the device's
// place (tests record what would be played).
//
// Volume is the device's own gain, 0 to 1, applied to the samples it
// plays; the system mixer is left alone.
#include <memory>
#include <string>

#include "texception.h"
#include "tsoundtrack.h"

// The device is missing, busy or cannot play a track's format.
class TSoundDeviceException : public TException {
public:
  using TException::TException;
};

class TSoundOutputDeviceListener {
public:
  virtual ~TSoundOutputDeviceListener() = default;
  // A play ended by itself (not by close or by another play).
  virtual void onPlayCompleted() = 0;
};

class TSoundOutputDevice {
public:
  // An ALSA PCM name: "default" is the user's output, "null" discards.
  // Nothing is opened before play.
  explicit TSoundOutputDevice(const std::string &deviceName = "default");
  // Stops any play; listeners are not called.
  virtual ~TSoundOutputDevice();
  TSoundOutputDevice(const TSoundOutputDevice &) = delete;
  TSoundOutputDevice &operator=(const TSoundOutputDevice &) = delete;

  // Whether the user's output ("default") can be opened now.
  static bool installed();

  // Listeners are not owned; detach one before it dies.
  void attach(TSoundOutputDeviceListener *listener);
  void detach(TSoundOutputDeviceListener *listener);

  // Plays samples s0..s1 of the track (both included, clipped to it), from
  // the start again when loop is set, until close. A play in progress is
  // stopped first. scrubbing is accepted for callers and changes nothing.
  // The track is shared, not copied: do not change its samples while it
  // plays. Throws TSoundDeviceException when the device cannot be opened or
  // refuses the format (convert to getPreferredFormat and retry).
  virtual void play(const TSoundTrackP &track, int s0, int s1, bool loop = false,
                    bool scrubbing = false);
  // Stops at once and releases the device. Harmless when not playing.
  virtual void close();
  virtual bool isPlaying() const;

  // 0 (silent) to 1 (the samples as they are); values outside are clamped.
  // Takes effect within a fraction of a second on a sound playing.
  virtual double getVolume() const;
  virtual void setVolume(double volume);

  // The format nearest to `format` that the device plays.
  virtual TSoundTrackFormat getPreferredFormat(const TSoundTrackFormat &format) const;

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
