#pragma once
// Operations on soundtracks. Each returns a new track and leaves its
// arguments as they were; positions are clipped to the track as in
// TSoundTrack (a negative position counts as 0).
#include "tsoundtrack.h"

class TSop {
public:
  // The track in another format: channels are averaged down to mono or
  // copied up from mono, values are rescaled to the new sample size
  // (rounded, clamped), and the rate is changed by linear interpolation
  // (the count becomes count * new rate / old rate, rounded). Throws
  // TException for an invalid format.
  static TSoundTrackP convert(const TSoundTrackP &track, const TSoundTrackFormat &format);

  // a * weightA + b * weightB, sample by sample, rounded and clamped to the
  // format's range; as long as the longer of the two (the shorter counts as
  // silence past its end); in a's format (b is converted first when it
  // differs). A null track counts as empty.
  static TSoundTrackP mix(const TSoundTrackP &a, const TSoundTrackP &b, double weightA,
                          double weightB);

  // The track with `count` silent samples inserted before sample `at`
  // (clipped to 0..sample count); later samples move by count.
  static TSoundTrackP insertBlank(const TSoundTrackP &track, int at, int count);

  // The track without samples s0..s1; `removed` receives them (a track with
  // no sample when the range misses the track).
  static TSoundTrackP remove(const TSoundTrackP &track, int s0, int s1, TSoundTrackP &removed);
};
