#include "tdoubleparam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "texception.h"

namespace {

TDoubleKeyframe key(double frame, double value, TPointD in = {}, TPointD out = {}) {
  TDoubleKeyframe k(frame, value);
  k.m_speedIn = in;
  k.m_speedOut = out;
  return k;
}

// Pegbar-style keyframe: handles along the frame axis by the ease lengths.
TDoubleKeyframe eased(double frame, double value, double easeIn, double easeOut) {
  return key(frame, value, {-easeIn, 0}, {easeOut, 0});
}

TEST(TDoubleParam, WithoutKeyframesGivesTheDefaultEverywhere) {
  TDoubleParam p(2.5);
  EXPECT_TRUE(p.isDefault());
  EXPECT_EQ(p.getKeyframeCount(), 0);
  for (double f : {-100.0, 0.0, 7.3, 1e6}) EXPECT_EQ(p.getValue(f, true), 2.5);
}

struct InterpolationCase {
  const char *name;
  TDoubleKeyframe k0, k1;
  double frame, expected;
};

TEST(TDoubleParam, InterpolationTable) {
  const InterpolationCase cases[] = {
      // Zero handles: straight line.
      {"linear quarter", key(0, 0), key(8, 80), 2, 20},
      {"linear midpoint", key(0, 0), key(8, 80), 4, 40},
      {"linear fractional frame", key(10, 1), key(20, 3), 12.5, 1.5},
      {"linear decreasing", key(0, 10), key(4, 2), 1, 8},
      // Before the first and after the last keyframe: held.
      {"before first", key(5, 3), key(9, 7), -20, 3},
      {"after last", key(5, 3), key(9, 7), 100, 7},
      {"at first", key(5, 3), key(9, 7), 5, 3},
      {"at last", key(5, 3), key(9, 7), 9, 7},
      // Symmetric eases of half the segment each: the midpoint is the mean.
      {"ease midpoint", eased(0, 0, 5, 5), eased(10, 100, 5, 5), 5, 50},
      // Bezier (0,0) (5,0) (5,100) (10,100): x(t) = 15t(1-t) + 10t^3 = 1 at
      // t = 0.0716..., where y = 100(3t^2 - 2t^3), well below the line's 10.
      {"ease start slow", eased(0, 0, 5, 5), eased(10, 100, 5, 5), 1, 1.4621885964},
      // Eases longer than the segment are shortened to fit: same curve.
      {"ease overlong", eased(0, 0, 50, 50), eased(10, 100, 50, 50), 1, 1.4621885964},
      // Value handles: Bezier (0,0) (3,30) (9,0) (9,0) rises above both keys.
      {"handle overshoot", key(0, 0, {}, {3, 30}), key(9, 0), 3, 13.0387187547},
      // A handle with negative time is taken as zero length in time.
      {"backward handle", key(0, 0, {}, {-5, 0}), key(10, 10), 5, 5},
  };
  for (const InterpolationCase &c : cases) {
    TDoubleParam p;
    p.setKeyframe(c.k0);
    p.setKeyframe(c.k1);
    EXPECT_NEAR(p.getValue(c.frame), c.expected, 1e-6) << c.name;
  }
}

TEST(TDoubleParam, EasedCurveIsMonotoneAndSymmetric) {
  TDoubleParam p;
  p.setKeyframe(eased(0, 0, 5, 5));
  p.setKeyframe(eased(12, 60, 5, 5));
  double last = p.getValue(0);
  for (double f = 0.25; f <= 12; f += 0.25) {
    double v = p.getValue(f);
    EXPECT_GE(v, last) << f;
    EXPECT_NEAR(v + p.getValue(12 - f), 60, 1e-9) << f;
    last = v;
  }
  // Easing starts and ends slower than the straight line.
  EXPECT_LT(p.getValue(1), 5);
  EXPECT_GT(p.getValue(11), 55);
}

TEST(TDoubleParam, KeyframesStayOrderedAndReplaceAtTheSameFrame) {
  TDoubleParam p;
  p.setKeyframe(key(10, 1));
  p.setKeyframe(key(0, 2));
  p.setKeyframe(key(5, 3));
  p.setKeyframe(key(5, 4));
  ASSERT_EQ(p.getKeyframeCount(), 3);
  EXPECT_EQ(p.getKeyframe(0).m_frame, 0);
  EXPECT_EQ(p.getKeyframe(1).m_value, 4);
  EXPECT_EQ(p.getKeyframe(2).m_frame, 10);
  EXPECT_TRUE(p.isKeyframe(5));
  EXPECT_FALSE(p.isKeyframe(6));
  EXPECT_FALSE(p.isDefault());

  p.deleteKeyframe(6);  // not a keyframe: nothing
  EXPECT_EQ(p.getKeyframeCount(), 3);
  p.deleteKeyframe(5);
  EXPECT_EQ(p.getKeyframeCount(), 2);
  EXPECT_DOUBLE_EQ(p.getValue(5), 1.5);
  EXPECT_THROW(p.getKeyframe(2), TException);
  EXPECT_THROW(p.getKeyframe(-1), TException);
}

TEST(TDoubleParam, SetValueChangesDefaultOrKeyframeOrAddsOne) {
  TDoubleParam p(1);
  p.setValue(3, 7);
  EXPECT_EQ(p.getKeyframeCount(), 0);
  EXPECT_EQ(p.getValue(100), 7);
  EXPECT_FALSE(p.isDefault());  // the default value changed: must be stored

  p.setKeyframe(key(0, 0));
  p.setValue(0, 5);  // at a keyframe
  EXPECT_EQ(p.getKeyframeCount(), 1);
  EXPECT_EQ(p.getValue(0), 5);
  p.setValue(10, 15);  // elsewhere: a new keyframe
  EXPECT_EQ(p.getKeyframeCount(), 2);
  EXPECT_DOUBLE_EQ(p.getValue(5), 10);
}

TEST(TDoubleParam, RangeClampsValuesAndIsReported) {
  TDoubleParam p(5);
  double min, max, step;
  EXPECT_FALSE(p.getValueRange(min, max, step));
  EXPECT_EQ(min, std::numeric_limits<double>::lowest());
  EXPECT_EQ(max, std::numeric_limits<double>::max());
  p.setValueRange(0, 10, 0.5);
  EXPECT_TRUE(p.getValueRange(min, max, step));
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 10);
  EXPECT_EQ(step, 0.5);
  p.setValue(0, 12);
  EXPECT_EQ(p.getValue(0), 10);
  p.setKeyframe(key(3, -4));
  EXPECT_EQ(p.getValue(3), 0);
  EXPECT_THROW(p.setValueRange(2, 1), TException);
}

TEST(TDoubleParam, RejectsNumbersThatAreNotFinite) {
  TDoubleParam p;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(p.setKeyframe(key(nan, 0)), TException);
  EXPECT_THROW(p.setKeyframe(key(0, inf)), TException);
  EXPECT_THROW(p.setKeyframe(key(0, 0, {nan, 0})), TException);
  EXPECT_THROW(p.setValue(0, nan), TException);
  EXPECT_EQ(p.getKeyframeCount(), 0);
  p.setKeyframe(key(0, 1));
  p.setKeyframe(key(1, 2));
  EXPECT_EQ(p.getValue(nan), 1);  // a NaN frame reads the first keyframe
}

TEST(TDoubleParam, CopiesAreIndependent) {
  TDoubleParamP p(new TDoubleParam(1));
  p->setValueRange(0, 100);
  p->setKeyframe(eased(0, 0, 5, 5));
  p->setKeyframe(eased(10, 50, 5, 5));
  TDoubleParam copy(*p);
  EXPECT_EQ(copy.getKeyframeCount(), 2);
  EXPECT_EQ(copy.getValue(3), p->getValue(3));
  copy.deleteKeyframe(0);
  EXPECT_EQ(p->getKeyframeCount(), 2);

  TDoubleParam other(7);
  other.copy(*p);
  EXPECT_EQ(other.getKeyframeCount(), 2);
  EXPECT_EQ(other.getKeyframe(1), p->getKeyframe(1));
  EXPECT_EQ(other.getDefaultValue(), 1);
}

}  // namespace
