#pragma once
// Soundtracks: samples of one or more interleaved channels at a rate.
//
// Sample positions count from 0; ranges (s0, s1) include both ends. A range
// reaching outside the track is clipped to it, so a negative or too large
// position never fails. Sample values ("pressures") are signed and centred
// on 0 whatever the format: an unsigned 8-bit sample of 128 reads as 0.
// 8-bit samples run from -128 to 127, 16-bit from -32768 to 32767, 24-bit
// from -2^23 to 2^23 - 1, 32-bit over the whole int range.
#include <cstdint>
#include <vector>

#include "tsmartpointer.h"

class TSoundTrackFormat {
public:
  int m_sampleRate = 0;    // samples per second
  int m_bitPerSample = 0;  // 8, 16, 24 or 32
  int m_channelCount = 0;  // 1 (mono) to 8; 2 is stereo
  bool m_signedSample = true;

  TSoundTrackFormat() = default;
  TSoundTrackFormat(int sampleRate, int bitPerSample, int channelCount, bool signedSample = true)
      : m_sampleRate(sampleRate), m_bitPerSample(bitPerSample), m_channelCount(channelCount),
        m_signedSample(signedSample) {}

  // Whether tracks can be made in this format.
  bool isValid() const;

  friend bool operator==(const TSoundTrackFormat &a, const TSoundTrackFormat &b) {
    return a.m_sampleRate == b.m_sampleRate && a.m_bitPerSample == b.m_bitPerSample &&
           a.m_channelCount == b.m_channelCount && a.m_signedSample == b.m_signedSample;
  }
  friend bool operator!=(const TSoundTrackFormat &a, const TSoundTrackFormat &b) {
    return !(a == b);
  }
};

class TSoundTrack;
using TSoundTrackP = TSmartPointerT<TSoundTrack>;

class TSoundTrack : public TSmartObject {
public:
  // A silent track of sampleCount samples (0 gives a track with none).
  // Throws TException for an invalid format, a negative count or a track
  // too large to hold.
  static TSoundTrackP create(const TSoundTrackFormat &format, int sampleCount);

  TSoundTrackFormat getFormat() const { return m_format; }
  int getSampleRate() const { return m_format.m_sampleRate; }
  int getBitPerSample() const { return m_format.m_bitPerSample; }
  int getChannelCount() const { return m_format.m_channelCount; }
  bool isSampleSigned() const { return m_format.m_signedSample; }
  int getSampleCount() const { return m_sampleCount; }
  // Seconds.
  double getDuration() const { return double(m_sampleCount) / m_format.m_sampleRate; }

  // The value of a sample of a channel; 0 outside the track.
  int getSample(int sample, int channel) const;
  double getPressure(int sample, int channel) const { return getSample(sample, channel); }
  // Sets a sample, clamped to the format's range; nothing outside the track.
  void setSample(int sample, int channel, int value);
  // The smallest and largest value the format holds.
  int getMinValue() const;
  int getMaxValue() const;

  // The smallest and largest value of a channel over s0..s1 (clipped); both
  // 0 when the range holds no sample.
  void getMinMaxPressure(int s0, int s1, int channel, double &min, double &max) const;
  // Over the whole track.
  double getMinPressure(int channel) const;
  double getMaxPressure(int channel) const;

  // A new track holding a copy of s0..s1 (clipped; none when empty).
  TSoundTrackP extract(int s0, int s1) const;
  // A deep copy.
  TSoundTrackP clone() const;
  // Silences s0..s1 (clipped) in place.
  void blank(int s0, int s1);
  // Copies src's samples over this track from dstOffset on, as many as fit;
  // src is converted first when its format differs.
  void copy(const TSoundTrackP &src, int dstOffset);

  // The interleaved samples: getSampleCount() * getChannelCount() values.
  const int32_t *getSamples() const { return m_samples.data(); }
  int32_t *getSamples() { return m_samples.data(); }

private:
  TSoundTrack(const TSoundTrackFormat &format, int sampleCount);

  TSoundTrackFormat m_format;
  int m_sampleCount = 0;
  std::vector<int32_t> m_samples;
};
