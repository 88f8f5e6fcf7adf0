// Soundtracks and the operations on them, checked against hand-computed
// samples.
#include <gtest/gtest.h>

#include <vector>

#include "texception.h"
#include "tsop.h"
#include "tsoundtrack.h"

namespace {

// Checks sample storage first, then the operations built on it. Nearly every test builds a short
// track from literal values, makes one call and compares a whole channel read back, so a wrong
// length fails as surely as a wrong sample. kProgram is the default format of those tracks and the
// usual target of conversions. Several tests use the same input again after an operation, so they
// depend on TSop returning new tracks and leaving its arguments unchanged.
const TSoundTrackFormat kProgram(11025, 16, 1, true);

TSoundTrackP monoTrack(const std::vector<int> &values, TSoundTrackFormat format = kProgram) {
  TSoundTrackP track = TSoundTrack::create(format, int(values.size()));
  for (int i = 0; i < int(values.size()); ++i) track->setSample(i, 0, values[i]);
  return track;
}

// Reads through getSample, which gives 0 outside the track, so the loop bound has to come from
// getSampleCount. A track of no samples gives an empty vector.
std::vector<int> channel(const TSoundTrackP &track, int c = 0) {
  std::vector<int> values;
  for (int i = 0; i < track->getSampleCount(); ++i) values.push_back(track->getSample(i, c));
  return values;
}

}  // namespace

TEST(TSoundTrack, IsMadeSilentInItsFormat) {
  TSoundTrackP track = TSoundTrack::create(TSoundTrackFormat(44100, 24, 2), 5);
  EXPECT_EQ(track->getFormat(), TSoundTrackFormat(44100, 24, 2, true));
  EXPECT_EQ(track->getSampleCount(), 5);
  EXPECT_EQ(track->getChannelCount(), 2);
  EXPECT_EQ(channel(track, 1), std::vector<int>(5, 0));
  // A length of zero is valid and gives an empty track; only negative lengths are refused.
  EXPECT_EQ(TSoundTrack::create(kProgram, 0)->getSampleCount(), 0);
}

TEST(TSoundTrack, RefusesBadFormatsAndLengths) {
  for (TSoundTrackFormat f : {TSoundTrackFormat(0, 16, 1), TSoundTrackFormat(11025, 12, 1),
                              TSoundTrackFormat(11025, 16, 0), TSoundTrackFormat(11025, 16, 9),
                              TSoundTrackFormat(-8000, 8, 1)})
    EXPECT_THROW(TSoundTrack::create(f, 10), TException);
  EXPECT_THROW(TSoundTrack::create(kProgram, -1), TException);
  // 2^30 samples of 8 channels at 2 bytes need 2^34 bytes. In 32 bits that product wraps to 0, so
  // the size has to be refused rather than allocated.
  EXPECT_THROW(TSoundTrack::create(TSoundTrackFormat(11025, 16, 8), 1 << 30), TException);
}

TEST(TSoundTrack, SamplesAreClampedToTheFormatAndZeroOutside) {
  struct Case { int bits; int low, high; };
  for (Case c : {Case{8, -128, 127}, Case{16, -32768, 32767}, Case{24, -8388608, 8388607}}) {
    TSoundTrackP t = TSoundTrack::create(TSoundTrackFormat(8000, c.bits, 1), 2);
    // Plus and minus 2^30 still fit an int but lie beyond even the 24-bit range, so one pair of
    // values tests the clamp for every size listed.
    t->setSample(0, 0, -1 << 30);
    t->setSample(1, 0, 1 << 30);
    EXPECT_EQ(channel(t), (std::vector<int>{c.low, c.high})) << c.bits;
  }
  TSoundTrackP t = monoTrack({5});
  // A frame before the start, a frame past the end and a channel the mono track lacks: each write
  // is dropped and the one real sample keeps its 5.
  t->setSample(-1, 0, 9);
  t->setSample(1, 0, 9);
  t->setSample(0, 1, 9);
  EXPECT_EQ(t->getSample(-1, 0) + t->getSample(1, 0) + t->getSample(0, 1), 0);
  EXPECT_EQ(channel(t), std::vector<int>{5});
}

TEST(TSoundTrack, MinMaxCoverInclusiveClippedRanges) {
  TSoundTrackP t = monoTrack({3, -7, 12, 0, -2});
  double lo, hi;
  t->getMinMaxPressure(1, 2, 0, lo, hi);
  EXPECT_EQ(lo, -7);
  EXPECT_EQ(hi, 12);
  // Clipped to 3..4, which holds 0 and -2.
  t->getMinMaxPressure(3, 100, 0, lo, hi);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 0);
  // No sample lies in this range, yet both results are still set: lo held -2 from the call before
  // and becomes 0.
  t->getMinMaxPressure(-10, -1, 0, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(t->getMinPressure(0), -7);
  EXPECT_EQ(t->getMaxPressure(0), 12);
}

TEST(TSoundTrack, ExtractBlankAndCopyClipToTheTrack) {
  TSoundTrackP t = monoTrack({1, 2, 3, 4, 5});
  EXPECT_EQ(channel(t->extract(1, 3)), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(channel(t->extract(-4, 1)), (std::vector<int>{1, 2}));
  EXPECT_EQ(t->extract(7, 9)->getSampleCount(), 0);

  TSoundTrackP copy = t->clone();
  copy->blank(-3, 1);
  copy->blank(4, 99);
  EXPECT_EQ(channel(copy), (std::vector<int>{0, 0, 3, 4, 0}));
  EXPECT_EQ(channel(t), (std::vector<int>{1, 2, 3, 4, 5}));  // the clone is its own

  copy = t->clone();
  // Written from position 3, only 8 and 9 fit. The 10 is dropped, as copy never lengthens the
  // track.
  copy->copy(monoTrack({8, 9, 10}), 3);
  EXPECT_EQ(channel(copy), (std::vector<int>{1, 2, 3, 8, 9}));
  // At -1 the 6 falls before the start and the 7 lands on sample 0.
  copy->copy(monoTrack({6, 7}), -1);
  EXPECT_EQ(channel(copy), (std::vector<int>{7, 2, 3, 8, 9}));
}

TEST(TSop, MixWeighsAndSaturatesOverTheLongerLength) {
  TSoundTrackP a = monoTrack({100, -200, 30000});
  TSoundTrackP b = monoTrack({50, 50, 50, 50});
  // 100 + 0.5 * 50 is 125. Past the end of the shorter track only the other one counts, so the
  // last sample is 0.5 * 50, or 25.
  EXPECT_EQ(channel(TSop::mix(a, b, 1.0, 0.5)), (std::vector<int>{125, -175, 30025, 25}));
  EXPECT_EQ(channel(TSop::mix(a, a, 1.0, 1.0)), (std::vector<int>{200, -400, 32767}));
  EXPECT_EQ(channel(TSop::mix(a, monoTrack({-30000, 0, 0}), 0.0, 2.0))[0], -32768);
  // A null second track counts as silence, leaving the first one scaled by its own weight.
  EXPECT_EQ(channel(TSop::mix(a, nullptr, 0.5, 1.0)), (std::vector<int>{50, -100, 15000}));
}

TEST(TSop, MixConvertsTheSecondTrackToTheFirstsFormat) {
  TSoundTrackP a = monoTrack({1000, 1000});
  TSoundTrackP b = TSoundTrack::create(TSoundTrackFormat(11025, 8, 2), 2);
  b->setSample(0, 0, 10), b->setSample(0, 1, 20);  // 8 bits: x256 in 16 bits
  TSoundTrackP m = TSop::mix(a, b, 1.0, 1.0);
  EXPECT_EQ(m->getFormat(), kProgram);
  // The stereo pair 10 and 20 averages to 15 before it is scaled up and added. The second frame of
  // b was never set and adds nothing.
  EXPECT_EQ(channel(m), (std::vector<int>{1000 + 15 * 256, 1000}));
}

TEST(TSop, ConvertChangesSizeChannelsAndRate) {
  // Sample size: rescaled, rounded, clamped.
  TSoundTrackP t = TSop::convert(monoTrack({256, -32768, 32767, 100, 200}),
                                 TSoundTrackFormat(11025, 8, 1));
  // 32767 / 256 rounds to 128 and is then clamped to 127. 100 / 256 is 0.39 and rounds to 0, while
  // 200 / 256 is 0.78 and rounds to 1.
  EXPECT_EQ(channel(t), (std::vector<int>{1, -128, 127, 0, 1}));
  t = TSop::convert(monoTrack({-3, 7}), TSoundTrackFormat(11025, 24, 1));
  EXPECT_EQ(channel(t), (std::vector<int>{-768, 1792}));

  // Channels: averaged down, copied up.
  TSoundTrackP stereo = TSoundTrack::create(TSoundTrackFormat(11025, 16, 2), 2);
  stereo->setSample(0, 0, 100), stereo->setSample(0, 1, 300);
  stereo->setSample(1, 0, -7), stereo->setSample(1, 1, -3);
  EXPECT_EQ(channel(TSop::convert(stereo, kProgram)), (std::vector<int>{200, -5}));
  TSoundTrackP up = TSop::convert(monoTrack({4, 5}), TSoundTrackFormat(11025, 16, 2));
  EXPECT_EQ(channel(up, 0), (std::vector<int>{4, 5}));
  EXPECT_EQ(channel(up, 1), (std::vector<int>{4, 5}));

  // Rate: linear interpolation, the count scaled.
  t = TSop::convert(monoTrack({0, 100, 200}), TSoundTrackFormat(22050, 16, 1));
  // Doubling the rate puts the odd samples halfway between neighbours. The last one, at position
  // 2.5, has no right neighbour and repeats 200.
  EXPECT_EQ(channel(t), (std::vector<int>{0, 50, 100, 150, 200, 200}));
  t = TSop::convert(monoTrack({0, 10, 20, 30}, TSoundTrackFormat(22050, 16, 1)), kProgram);
  EXPECT_EQ(channel(t), (std::vector<int>{0, 20}));
  t = TSop::convert(monoTrack(std::vector<int>(44100, 9), TSoundTrackFormat(44100, 16, 1)),
                    kProgram);
  EXPECT_EQ(t->getSampleCount(), 11025);
  EXPECT_EQ(t->getSample(11024, 0), 9);

  EXPECT_EQ(TSop::convert(TSoundTrack::create(kProgram, 0), TSoundTrackFormat(44100, 16, 2))
                ->getSampleCount(), 0);
  EXPECT_THROW(TSop::convert(monoTrack({1}), TSoundTrackFormat(11025, 7, 1)), TException);
}

TEST(TSop, InsertBlankPutsSilenceAtAClippedPosition) {
  TSoundTrackP t = monoTrack({1, 2, 3});
  struct Case { int at, count; std::vector<int> expected; };
  // The position is clipped to 0..3, so -5 inserts at the front and 99 appends. A count of zero or
  // less inserts nothing.
  for (const Case &c : {Case{1, 2, {1, 0, 0, 2, 3}}, Case{0, 1, {0, 1, 2, 3}},
                        Case{-5, 1, {0, 1, 2, 3}}, Case{3, 2, {1, 2, 3, 0, 0}},
                        Case{99, 1, {1, 2, 3, 0}}, Case{1, 0, {1, 2, 3}}, Case{1, -4, {1, 2, 3}}})
    EXPECT_EQ(channel(TSop::insertBlank(t, c.at, c.count)), c.expected) << c.at << " " << c.count;
  EXPECT_EQ(channel(t), (std::vector<int>{1, 2, 3}));
}

TEST(TSop, RemoveCutsAnInclusiveRangeAndHandsItBack) {
  TSoundTrackP t = monoTrack({1, 2, 3, 4, 5});
  struct Case { int s0, s1; std::vector<int> rest, removed; };
  for (const Case &c : {Case{1, 2, {1, 4, 5}, {2, 3}}, Case{-3, 0, {2, 3, 4, 5}, {1}},
                        Case{3, 99, {1, 2, 3}, {4, 5}}, Case{7, 9, {1, 2, 3, 4, 5}, {}},
                        Case{3, 2, {1, 2, 3, 4, 5}, {}}, Case{0, 4, {}, {1, 2, 3, 4, 5}}}) {
    TSoundTrackP removed;
    TSoundTrackP rest = TSop::remove(t, c.s0, c.s1, removed);
    EXPECT_EQ(channel(rest), c.rest) << c.s0 << ".." << c.s1;
    // The removed part is set even when the range is empty or outside the track: it is then a
    // track of no samples, not null.
    ASSERT_TRUE(removed);
    EXPECT_EQ(channel(removed), c.removed) << c.s0 << ".." << c.s1;
    EXPECT_EQ(removed->getFormat(), kProgram);
  }
}
