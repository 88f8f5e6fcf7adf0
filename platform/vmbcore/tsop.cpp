/*
 * Builds new soundtracks from existing ones by working directly on their interleaved 32-bit sample
 * arrays, where one sample position holds a value for each channel. Array offsets are therefore
 * sample positions times the channel count, widened to size_t before multiplying. Results that are
 * computed pass through one rounding and clamping helper, and mix() relies on convert() to bring
 * both tracks to one format first.
 */
#include "tsop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "texception.h"

namespace {

// The clamp is done in double, before the cast, because casting a value outside the int32_t range
// is undefined. Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2.
int32_t clampRound(double value, double lo, double hi) {
  return int32_t(std::clamp(std::nearbyint(value), lo, hi));
}

TSoundTrackP emptyLike(const TSoundTrackP &track) {
  return TSoundTrack::create(track->getFormat(), 0);
}

}  // namespace

TSoundTrackP TSop::convert(const TSoundTrackP &track, const TSoundTrackFormat &format) {
  if (!format.isValid()) throw TException("Unsupported sound format");
  if (!track) return TSoundTrack::create(format, 0);
  const TSoundTrackFormat from = track->getFormat();
  const int srcCount = track->getSampleCount();
  const int srcChannels = from.m_channelCount, dstChannels = format.m_channelCount;

  // A source sample of a destination channel: channels averaged down to
  // mono or repeated up, value rescaled to the new sample size.
  const double scale = std::ldexp(1.0, format.m_bitPerSample - from.m_bitPerSample);
  const int32_t *src = track->getSamples();
  // Going from 16 to 8 bits the scale is 2^-8, so 512 becomes 2. The result stays a double, so
  // interpolation works on unrounded values.
  auto sourceValue = [&](int i, int c) {
    const int32_t *in = src + size_t(i) * srcChannels;
    if (dstChannels == srcChannels) return in[c] * scale;
    if (dstChannels == 1) {
      double sum = 0;
      for (int k = 0; k < srcChannels; ++k) sum += in[k];
      return sum / srcChannels * scale;
    }
    // With neither equal counts nor mono output, source channels repeat in turn: stereo into four
    // channels gives 0, 1, 0, 1.
    return in[c % srcChannels] * scale;
  };

  // Then the rate.
  long long dstCountLong =
      from.m_sampleRate == format.m_sampleRate
          ? srcCount
          : (long long)std::llround(double(srcCount) * format.m_sampleRate / from.m_sampleRate);
  // Checked while still 64-bit, since the count is narrowed to int just below.
  if (dstCountLong > std::numeric_limits<int>::max())
    throw TException("The converted soundtrack is too long");
  TSoundTrackP result = TSoundTrack::create(format, int(dstCountLong));
  const int dstCount = result->getSampleCount();
  const double lo = result->getMinValue(), hi = result->getMaxValue();
  int32_t *dst = result->getSamples();
  // Source samples advanced per destination sample: 22050 to 44100 gives 0.5, so destination
  // sample 3 reads position 1.5, midway between source samples 1 and 2.
  const double step = double(from.m_sampleRate) / format.m_sampleRate;
  for (int i = 0; i < dstCount; ++i) {
    double position = from.m_sampleRate == format.m_sampleRate ? i : i * step;
    // Raising the rate makes the last positions pass the final source sample, which is then held:
    // 3 samples doubled to 6 put sample 5 at 2.5, where both indices become 2.
    int i0 = std::min(int(position), srcCount - 1);
    int i1 = std::min(i0 + 1, srcCount - 1);
    double t = position - i0;
    for (int c = 0; c < dstChannels; ++c) {
      double a = sourceValue(i0, c);
      double value = t > 0 ? a + (sourceValue(i1, c) - a) * t : a;
      dst[size_t(i) * dstChannels + c] = clampRound(value, lo, hi);
    }
  }
  return result;
}

TSoundTrackP TSop::mix(const TSoundTrackP &a, const TSoundTrackP &b, double weightA,
                       double weightB) {
  if (!a && !b) throw TException("Nothing to mix");
  if (!a) return mix(TSoundTrack::create(b->getFormat(), 0), b, weightA, weightB);
  TSoundTrackP other = !b ? emptyLike(a) : b->getFormat() == a->getFormat() ? b
                                                                            : convert(b, a->getFormat());
  const int countA = a->getSampleCount(), countB = other->getSampleCount();
  TSoundTrackP result = TSoundTrack::create(a->getFormat(), std::max(countA, countB));
  const int channels = a->getChannelCount();
  const double lo = result->getMinValue(), hi = result->getMaxValue();
  const int32_t *pa = a->getSamples(), *pb = other->getSamples();
  int32_t *out = result->getSamples();
  // Lengths in single values, not sample positions, to match the flat loop below.
  const size_t na = size_t(countA) * channels, nb = size_t(countB) * channels;
  const size_t total = size_t(result->getSampleCount()) * channels;
  for (size_t i = 0; i < total; ++i) {
    double va = i < na ? pa[i] : 0.0, vb = i < nb ? pb[i] : 0.0;
    out[i] = clampRound(va * weightA + vb * weightB, lo, hi);
  }
  return result;
}

TSoundTrackP TSop::insertBlank(const TSoundTrackP &track, int at, int count) {
  if (!track) throw TException("No soundtrack");
  const int n = track->getSampleCount();
  if (count <= 0) return track->clone();
  // Summed in 64 bits, as the int sum could overflow before the test.
  if ((long long)n + count > std::numeric_limits<int>::max())
    throw TException("The soundtrack is too long");
  at = std::clamp(at, 0, n);
  TSoundTrackP result = TSoundTrack::create(track->getFormat(), n + count);
  const int channels = track->getChannelCount();
  const int32_t *src = track->getSamples();
  int32_t *dst = result->getSamples();
  std::copy_n(src, size_t(at) * channels, dst);
  // The tail lands after the gap: with 5 samples, at 2 and count 3, samples 2..4 move to 5..7.
  // Nothing here writes the gap itself, so its silence rests on what create() fills in.
  std::copy_n(src + size_t(at) * channels, size_t(n - at) * channels,
              dst + size_t(at + count) * channels);
  return result;
}

TSoundTrackP TSop::remove(const TSoundTrackP &track, int s0, int s1, TSoundTrackP &removed) {
  if (!track) throw TException("No soundtrack");
  const int n = track->getSampleCount();
  s0 = std::max(s0, 0);
  s1 = std::min(s1, n - 1);
  // Also taken for an empty track, where s1 has become -1.
  if (s0 > s1) {
    removed = emptyLike(track);
    return track->clone();
  }
  removed = track->extract(s0, s1);
  // Both ends are included: removing 3..5 from 10 samples takes 3 and leaves 7, with old samples
  // 6..9 moving to 3..6.
  const int count = s1 - s0 + 1;
  TSoundTrackP rest = TSoundTrack::create(track->getFormat(), n - count);
  const int channels = track->getChannelCount();
  const int32_t *src = track->getSamples();
  int32_t *dst = rest->getSamples();
  std::copy_n(src, size_t(s0) * channels, dst);
  std::copy_n(src + size_t(s1 + 1) * channels, size_t(n - s1 - 1) * channels,
              dst + size_t(s0) * channels);
  return rest;
}
