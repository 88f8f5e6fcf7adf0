/*
 * Streams one soundtrack at a time to ALSA from a playback thread, controlled from the GUI thread.
 * play opens the PCM and starts playbackLoop, which scales the samples by the volume, writes them
 * in chunks and marks its own end in Shared. That end reaches the listeners through
 * deliverCompletion, run by a CompletionMsg or by the next device call that checks for it;
 * whichever comes first clears the flag, so the other finds nothing to do. The handle a thread
 * writes to is closed only after that thread is joined.
 */
#include "tsoundoutputdevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tthread.h"

namespace {

constexpr int kMinRate = 4000, kMaxRate = 192000;
constexpr unsigned kLatencyMicroseconds = 100000;
constexpr int kChunkFrames = 1024;

// ALSA reports failures on stderr by default; ours travel as exceptions.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

// The handler is process-wide, so it is set once however many devices are made or probed.
void silenceAlsaOnce() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

// Stricter than isValid, which admits 8 channels and 1000000 Hz: a valid 6-channel track is still
// refused by play.
bool playable(const TSoundTrackFormat &format) {
  return format.isValid() && format.m_channelCount <= 2 && format.m_sampleRate >= kMinRate &&
         format.m_sampleRate <= kMaxRate;
}

// What the playback thread and the device share.
struct Shared {
  // Polled by the playback thread between writes; reset only after the join, or the thread could
  // miss it.
  std::atomic<bool> stop{false};
  std::atomic<bool> playing{false};
  std::atomic<bool> completed{false};  // ended by itself, not yet told
  // Not reset by stop, so the volume carries over from one play to the next.
  std::atomic<double> volume{1.0};
  // The device to tell, on the GUI thread; null once it is gone.
  TSoundOutputDevice *device = nullptr;
  void (*tell)(TSoundOutputDevice *) = nullptr;
};

// Carries the end of a play to the GUI thread.
class CompletionMsg : public TThread::Msg {
public:
  explicit CompletionMsg(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
  void onDeliver() override {
    if (m_shared->device) m_shared->tell(m_shared->device);
  }

private:
  // Shared ownership lets a message delivered after the device's destruction still read device, by
  // then null.
  std::shared_ptr<Shared> m_shared;
};

// Runs on the playback thread, over a range play has already clipped. With s0 = 0 and s1 = 2499
// the chunks hold 1024, 1024 and 452 frames. The track is taken by value so that its samples stay
// alive while the thread reads them.
void playbackLoop(std::shared_ptr<Shared> shared, snd_pcm_t *pcm, TSoundTrackP track, int s0,
                  int s1, bool loop) {
  const int channels = track->getChannelCount();
  const bool wide = track->getBitPerSample() > 16;  // played as 32-bit, else 16-bit
  // Lifts samples to the full range of the output width: 8-bit tracks shift by 8 (127 becomes
  // 32512), 24-bit by 8, 16-bit and 32-bit by 0.
  const int shift = wide ? 32 - track->getBitPerSample() : 16 - track->getBitPerSample();
  std::vector<int16_t> narrow(size_t(kChunkFrames) * channels);
  std::vector<int32_t> broad(size_t(kChunkFrames) * channels);
  bool failed = false;
  int position = s0;
  while (!shared->stop && !failed) {
    if (position > s1) {
      if (!loop) break;
      position = s0;
    }
    const int count = std::min(kChunkFrames, s1 - position + 1);
    // Read once per chunk: a change is heard from the next chunk converted, behind what ALSA has
    // already buffered.
    const double gain = shared->volume;
    const int32_t *in = track->getSamples() + size_t(position) * channels;
    for (size_t i = 0; i < size_t(count) * channels; ++i) {
      double value = double(in[i]) * gain;
      if (wide)
        broad[i] = int32_t(std::clamp(value * double(1LL << shift), -2147483648.0, 2147483647.0));
      else
        narrow[i] = int16_t(std::clamp(value * double(1 << shift), -32768.0, 32767.0));
    }
    int written = 0;
    // A write may take fewer frames than offered; the rest is offered again. written counts
    // frames, hence the factor channels in the offsets.
    while (written < count && !shared->stop) {
      const void *data = wide ? static_cast<const void *>(broad.data() + size_t(written) * channels)
                              : static_cast<const void *>(narrow.data() + size_t(written) * channels);
      snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, count - written);
      // An underrun, interruption or suspend is recovered and gives 0, so the same frames are
      // tried again; other errors stay negative and end the play.
      if (n < 0) n = snd_pcm_recover(pcm, int(n), 1);
      if (n < 0) {
        failed = true;
        break;
      }
      written += int(n);
    }
    position += count;
  }
  // Let what was written be heard, unless stopped.
  while (!shared->stop && !failed) {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) break;
    if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Every end but a stop counts as completed, a failed write included. completed is set before
  // playing is cleared, so whoever sees playing turn false can already find the completion.
  bool completed = !shared->stop;
  if (completed) shared->completed = true;
  shared->playing = false;
  if (completed) (new CompletionMsg(shared))->send();
}

}  // namespace

struct TSoundOutputDevice::Imp {
  std::string deviceName;
  std::vector<TSoundOutputDeviceListener *> listeners;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  snd_pcm_t *pcm = nullptr;
  std::thread thread;

  // The flag goes up before the drop so that the loop ends instead of writing on, and the close
  // waits for the join because the thread uses the handle. Clearing completed discards an end not
  // yet told, so play and close run deliverCompletion first.
  void stop() {
    shared->stop = true;
    if (pcm) snd_pcm_drop(pcm);  // wakes a blocked write
    if (thread.joinable()) thread.join();
    if (pcm) snd_pcm_close(pcm);
    pcm = nullptr;
    shared->stop = false;
    shared->playing = false;
    shared->completed = false;
  }

  // Tells the listeners of a play that ended, on the calling (GUI) thread.
  void deliverCompletion() {
    // The exchange lets a single caller through per completion; a late message from an earlier
    // play returns here.
    if (!shared->completed.exchange(false)) return;
    // The thread may still be on its last statements. Joining and closing before the listeners run
    // leaves the device free for a listener that calls play.
    if (thread.joinable()) thread.join();
    if (pcm) snd_pcm_close(pcm);
    pcm = nullptr;
    // A listener may detach itself, or others, while being told.
    std::vector<TSoundOutputDeviceListener *> toTell = listeners;
    for (TSoundOutputDeviceListener *listener : toTell)
      if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
        listener->onPlayCompleted();
  }
};

TSoundOutputDevice::TSoundOutputDevice(const std::string &deviceName)
    : m_imp(std::make_unique<Imp>()) {
  m_imp->deviceName = deviceName;
  m_imp->shared->device = this;
  m_imp->shared->tell = [](TSoundOutputDevice *device) { device->m_imp->deliverCompletion(); };
  silenceAlsaOnce();
}

TSoundOutputDevice::~TSoundOutputDevice() {
  m_imp->stop();
  m_imp->shared->device = nullptr;  // a message still on its way finds no one
}

bool TSoundOutputDevice::installed() {
  silenceAlsaOnce();
  snd_pcm_t *pcm = nullptr;
  // Non-blocking, so a device in use fails at once instead of holding up the caller.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(pcm);
  return true;
}

void TSoundOutputDevice::attach(TSoundOutputDeviceListener *listener) {
  if (listener && std::find(m_imp->listeners.begin(), m_imp->listeners.end(), listener) ==
                      m_imp->listeners.end())
    m_imp->listeners.push_back(listener);
}

void TSoundOutputDevice::detach(TSoundOutputDeviceListener *listener) {
  auto &l = m_imp->listeners;
  l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void TSoundOutputDevice::play(const TSoundTrackP &track, int s0, int s1, bool loop, bool) {
  m_imp->deliverCompletion();
  m_imp->stop();
  if (!track) throw TSoundDeviceException("No soundtrack to play");
  TSoundTrackFormat format = track->getFormat();
  if (!playable(format))
    throw TSoundDeviceException(L"The sound device cannot play this format");
  // On a track of 100 samples, -5..200 becomes 0..99. An empty track gives s1 = -1, so nothing is
  // played and no completion is told.
  s0 = std::max(s0, 0);
  s1 = std::min(s1, track->getSampleCount() - 1);
  if (s0 > s1) return;

  snd_pcm_t *pcm = nullptr;
  int error = snd_pcm_open(&pcm, m_imp->deviceName.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (error < 0)
    throw TSoundDeviceException("No sound output device \"" + m_imp->deviceName +
                                "\": " + snd_strerror(error));
  snd_pcm_format_t sampleFormat =
      format.m_bitPerSample > 16 ? SND_PCM_FORMAT_S32 : SND_PCM_FORMAT_S16;
  error = snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED,
                             unsigned(format.m_channelCount), unsigned(format.m_sampleRate),
                             1, kLatencyMicroseconds);
  if (error < 0) {
    snd_pcm_close(pcm);
    throw TSoundDeviceException("The sound device cannot play this format: " +
                                std::string(snd_strerror(error)));
  }
  m_imp->pcm = pcm;
  // Set before the thread starts; set afterwards, it could overwrite the false of a very short
  // play.
  m_imp->shared->playing = true;
  m_imp->thread = std::thread(playbackLoop, m_imp->shared, pcm, track, s0, s1, loop);
}

void TSoundOutputDevice::close() {
  m_imp->deliverCompletion();
  m_imp->stop();
}

// Settles a finished play first, so listeners may run inside this const query, as in getVolume.
bool TSoundOutputDevice::isPlaying() const {
  m_imp->deliverCompletion();
  return m_imp->shared->playing;
}

double TSoundOutputDevice::getVolume() const {
  m_imp->deliverCompletion();
  return m_imp->shared->volume;
}

void TSoundOutputDevice::setVolume(double volume) {
  m_imp->deliverCompletion();
  m_imp->shared->volume = std::clamp(volume, 0.0, 1.0);
}

// For example, 8-bit with 6 channels at 2000 Hz becomes 16-bit stereo at 4000 Hz, and 24-bit
// becomes 32-bit.
TSoundTrackFormat TSoundOutputDevice::getPreferredFormat(const TSoundTrackFormat &format) const {
  TSoundTrackFormat preferred = format;
  preferred.m_sampleRate = std::clamp(format.m_sampleRate, kMinRate, kMaxRate);
  preferred.m_channelCount = std::clamp(format.m_channelCount, 1, 2);
  preferred.m_bitPerSample = format.m_bitPerSample > 16 ? 32 : 16;
  preferred.m_signedSample = true;
  return preferred;
}
