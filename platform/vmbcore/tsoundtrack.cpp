/*
 * Stores a soundtrack as one interleaved array of 32-bit values, whatever its nominal sample size,
 * and edits or copies ranges of it. create checks the format and length before the constructor
 * allocates, and the other methods rely on those checks. The value of a channel lies at sample *
 * channels + channel. Range methods clip their ends first and then treat s0 > s1 as empty, which
 * also covers a track without samples.
 */
#include "tsoundtrack.h"

#include <algorithm>
#include <limits>
#include <new>

#include "texception.h"
#include "tsop.h"

bool TSoundTrackFormat::isValid() const {
  return m_sampleRate > 0 && m_sampleRate <= 1000000 && m_channelCount >= 1 &&
         m_channelCount <= 8 &&
         (m_bitPerSample == 8 || m_bitPerSample == 16 || m_bitPerSample == 24 ||
          m_bitPerSample == 32);
}

// Expects arguments already checked by create: a negative count would turn into a huge size_t
// here.
TSoundTrack::TSoundTrack(const TSoundTrackFormat &format, int sampleCount)
    : m_format(format), m_sampleCount(sampleCount) {
  try {
    m_samples.assign(size_t(sampleCount) * size_t(format.m_channelCount), 0);
  } catch (const std::bad_alloc &) {
    throw TException("Not enough memory for the soundtrack");
  }
}

TSoundTrackP TSoundTrack::create(const TSoundTrackFormat &format, int sampleCount) {
  if (!format.isValid()) throw TException("Unsupported sound format");
  // Must come before the size check, whose cast to size_t needs a count that is not negative. For
  // stereo the longest track is 1073741823 samples.
  if (sampleCount < 0) throw TException("A soundtrack cannot have a negative length");
  // Keep every sample index (sample * channels) within int.
  if (size_t(sampleCount) * size_t(format.m_channelCount) >
      size_t(std::numeric_limits<int>::max()))
    throw TException("The soundtrack is too long");
  return TSoundTrackP(new TSoundTrack(format, sampleCount));
}

// 32 bits are handled apart because 1 << 31 does not fit a positive int. For 8 bits the result is
// 128 - 1 = 127, for 24 bits 8388607.
int TSoundTrack::getMaxValue() const {
  return m_format.m_bitPerSample == 32 ? std::numeric_limits<int32_t>::max()
                                        : (1 << (m_format.m_bitPerSample - 1)) - 1;
}

int TSoundTrack::getMinValue() const {
  return m_format.m_bitPerSample == 32 ? std::numeric_limits<int32_t>::min()
                                        : -(1 << (m_format.m_bitPerSample - 1));
}

int TSoundTrack::getSample(int sample, int channel) const {
  if (sample < 0 || sample >= m_sampleCount || channel < 0 || channel >= m_format.m_channelCount)
    return 0;
  return m_samples[size_t(sample) * m_format.m_channelCount + channel];
}

// The value is limited to the track's nominal size, not to the int32_t that stores it: 40000 in a
// 16-bit track becomes 32767.
void TSoundTrack::setSample(int sample, int channel, int value) {
  if (sample < 0 || sample >= m_sampleCount || channel < 0 || channel >= m_format.m_channelCount)
    return;
  m_samples[size_t(sample) * m_format.m_channelCount + channel] =
      std::clamp(value, getMinValue(), getMaxValue());
}

void TSoundTrack::getMinMaxPressure(int s0, int s1, int channel, double &min, double &max) const {
  s0 = std::max(s0, 0);
  s1 = std::min(s1, m_sampleCount - 1);
  min = max = 0;
  if (s0 > s1 || channel < 0 || channel >= m_format.m_channelCount) return;
  int n = m_format.m_channelCount;
  // Starts at the channel's first value in the range and steps by n, passing over the other
  // channels. lo and hi start from a real sample, so a range wholly above 0 does not report 0 as
  // its minimum.
  const int32_t *p = m_samples.data() + size_t(s0) * n + channel;
  int32_t lo = *p, hi = *p;
  for (int i = s0; i <= s1; ++i, p += n) {
    lo = std::min(lo, *p);
    hi = std::max(hi, *p);
  }
  min = lo;
  max = hi;
}

// An empty track passes -1 as the last sample, which leaves the range empty and gives 0.
double TSoundTrack::getMinPressure(int channel) const {
  double min, max;
  getMinMaxPressure(0, m_sampleCount - 1, channel, min, max);
  return min;
}

double TSoundTrack::getMaxPressure(int channel) const {
  double min, max;
  getMinMaxPressure(0, m_sampleCount - 1, channel, min, max);
  return max;
}

TSoundTrackP TSoundTrack::extract(int s0, int s1) const {
  s0 = std::max(s0, 0);
  s1 = std::min(s1, m_sampleCount - 1);
  int count = s1 >= s0 ? s1 - s0 + 1 : 0;
  TSoundTrackP result = create(m_format, count);
  int n = m_format.m_channelCount;
  std::copy_n(m_samples.data() + size_t(std::max(s0, 0)) * n, size_t(count) * n,
              result->m_samples.data());
  return result;
}

TSoundTrackP TSoundTrack::clone() const { return extract(0, m_sampleCount - 1); }

void TSoundTrack::blank(int s0, int s1) {
  s0 = std::max(s0, 0);
  s1 = std::min(s1, m_sampleCount - 1);
  if (s0 > s1) return;
  int n = m_format.m_channelCount;
  // std::fill excludes its end, hence s1 + 1 to silence s1 too.
  std::fill(m_samples.begin() + size_t(s0) * n, m_samples.begin() + size_t(s1 + 1) * n, 0);
}

// With dstOffset = -3, a source of 10 samples and a track of 5, first is 3, begin is 0 and count
// is min(7, 5) = 5. The track never grows.
void TSoundTrack::copy(const TSoundTrackP &src, int dstOffset) {
  if (!src) return;
  // Formats that differ only in signedness are converted too. The lengths below are those of the
  // converted track, in this track's rate.
  TSoundTrackP source = src->getFormat() == m_format ? src : TSop::convert(src, m_format);
  int first = std::max(0, -dstOffset);  // source samples before our start are dropped
  int begin = std::max(dstOffset, 0);
  if (begin >= m_sampleCount || first >= source->m_sampleCount) return;
  int count = std::min(source->m_sampleCount - first, m_sampleCount - begin);
  int n = m_format.m_channelCount;
  std::copy_n(source->m_samples.data() + size_t(first) * n, size_t(count) * n,
              m_samples.data() + size_t(begin) * n);
}
