/*
 * Stores a default value and a list of keyframes sorted by frame, and evaluates the curve through
 * them. Reading finds the two keyframes around a frame and solves their Bezier segment for it.
 * Each editing call validates its input first, then takes a clone of the old state if someone
 * wants notifications, changes the data and passes that clone to notify. Values are clamped to the
 * range when they are stored, so the order of setting a range and setting values matters.
 */
#include "tdoubleparam.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "texception.h"
#include "tistream.h"
#include "tostream.h"

namespace {

// Called before anything is changed, so a refused number leaves the parameter as it was. A NaN
// frame would also break the ordering that the binary searches rely on.
void checkFinite(double v, const char *what) {
  if (!std::isfinite(v))
    throw TException(std::string("TDoubleParam: the ") + what + " is not a finite number");
}

double bezier(double p0, double p1, double p2, double p3, double t) {
  double s = 1 - t;
  return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
}

double bezierDerivative(double p0, double p1, double p2, double p3, double t) {
  double s = 1 - t;
  return 3 * s * s * (p1 - p0) + 6 * s * t * (p2 - p1) + 3 * t * t * (p3 - p2);
}

// The value at `frame`, strictly inside the segment from k0 to k1.
double interpolate(const TDoubleKeyframe &k0, const TDoubleKeyframe &k1, double frame) {
  // The caller ensures f0 < frame < f1, so length is never zero here.
  const double f0 = k0.m_frame, f1 = k1.m_frame, length = f1 - f0;
  TPointD out = k0.m_speedOut, in = k1.m_speedIn;
  if (out.x < 0) out.x = 0;
  if (in.x > 0) in.x = 0;
  // Without handles the segment is a plain line: from (0, 0) to (10, 100), frame 2.5 gives 25.
  if (out == TPointD() && in == TPointD())
    return k0.m_value + (k1.m_value - k0.m_value) * (frame - f0) / length;
  const double reach = out.x - in.x;
  // Shortening keeps the inner control points in order, without which one frame could have several
  // values. For length 10 and handles of 12 and -8, reach is 20 and k is 0.5, leaving 6 and -4:
  // both inner points then lie 6 frames after f0.
  if (reach > length) {
    const double k = length / reach;
    out = k * out;
    in = k * in;
  }
  const double x0 = f0, x1 = f0 + out.x, x2 = f1 + in.x, x3 = f1;
  const double y0 = k0.m_value, y1 = k0.m_value + out.y, y2 = k1.m_value + in.y,
               y3 = k1.m_value;
  // x(t) never decreases: solve x(t) = frame by Newton steps kept inside a
  // shrinking bracket, falling back to bisection.
  double lo = 0, hi = 1, t = (frame - f0) / length;
  for (int i = 0; i < 60; ++i) {
    const double x = bezier(x0, x1, x2, x3, t) - frame;
    if (std::abs(x) < 1e-12 * std::max(1.0, std::abs(frame))) break;
    // x(t) lies before the wanted frame when x is negative, so the solution is to the right of t;
    // otherwise it is to the left. The bracket therefore always holds the solution.
    if (x < 0)
      lo = t;
    else
      hi = t;
    const double d = bezierDerivative(x0, x1, x2, x3, t);
    // A flat curve gives no usable Newton step; -1 lies outside the bracket and so forces the
    // bisection below. The negated test there also catches NaN.
    double next = d > 0 ? t - x / d : -1;
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    // The bracket can no longer be split in double precision, so further rounds would change
    // nothing.
    if (next == t) break;
    t = next;
  }
  return bezier(y0, y1, y2, y3, t);
}

}  // namespace

struct TDoubleParam::Imp {
  // The default given at construction, kept only for isDefault. Clones take it over, while copy
  // leaves the target's own.
  double m_initialDefault;
  double m_default;
  std::vector<TDoubleKeyframe> m_keyframes;  // by increasing frame
  bool m_hasRange = false;
  double m_min = std::numeric_limits<double>::lowest();
  double m_max = std::numeric_limits<double>::max();
  double m_step = 1;

  explicit Imp(double value) : m_initialDefault(value), m_default(value) {}

  double clamp(double v) const { return m_hasRange ? std::clamp(v, m_min, m_max) : v; }
  // Finds the first keyframe not before the frame, which is also where a new one must be inserted
  // to keep the order. Callers must still test for the end and for an equal frame; frames are
  // compared exactly.
  std::vector<TDoubleKeyframe>::iterator find(double frame) {
    return std::lower_bound(
        m_keyframes.begin(), m_keyframes.end(), frame,
        [](const TDoubleKeyframe &k, double f) { return k.m_frame < f; });
  }
};

TDoubleParam::TDoubleParam(double defaultValue) : m_imp(new Imp(defaultValue)) {
  checkFinite(defaultValue, "default value");
}

TDoubleParam::TDoubleParam(const TDoubleParam &other)
    : TParam(other), m_imp(new Imp(*other.m_imp)) {}

// Defined here because unique_ptr needs the complete Imp to delete it, and the header only
// declares it.
TDoubleParam::~TDoubleParam() = default;

void TDoubleParam::copy(const TParam &src, bool undoing) {
  const TDoubleParam *source = dynamic_cast<const TDoubleParam *>(&src);
  if (!source) throw TException("TDoubleParam: cannot take the value of another kind of parameter");
  if (source == this) return;
  // The old state must be cloned before the first change; the clone is skipped when nobody wants
  // it.
  TParamP before(wantsNotification() ? clone() : nullptr);
  // The range and the value at construction stay this parameter's own.
  m_imp->m_default = m_imp->clamp(source->m_imp->m_default);
  m_imp->m_keyframes = source->m_imp->m_keyframes;
  // The source may have a wider range: a keyframe value of 5 becomes 1 in a parameter limited to
  // [0, 1]. Handles are taken over unchanged.
  for (TDoubleKeyframe &k : m_imp->m_keyframes) k.m_value = m_imp->clamp(k.m_value);
  notify(before, 0, undoing);
}

double TDoubleParam::getValue(double frame, bool) const {
  const std::vector<TDoubleKeyframe> &keys = m_imp->m_keyframes;
  if (keys.empty()) return m_imp->m_default;
  if (!(frame > keys.front().m_frame)) return keys.front().m_value;  // also NaN
  if (frame >= keys.back().m_frame) return keys.back().m_value;
  // The two tests above put the frame strictly between the first and the last keyframe, so next is
  // neither the beginning nor the end and next - 1 is valid. A single keyframe never gets here.
  auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                               [](double f, const TDoubleKeyframe &k) { return f < k.m_frame; });
  auto prev = next - 1;
  if (prev->m_frame == frame) return prev->m_value;
  return interpolate(*prev, *next, frame);
}

void TDoubleParam::setValue(double frame, double value, bool undoing) {
  checkFinite(frame, "frame");
  checkFinite(value, "value");
  TParamP before(wantsNotification() ? clone() : nullptr);
  if (m_imp->m_keyframes.empty()) {
    m_imp->m_default = m_imp->clamp(value);
    notify(before, frame, undoing);
    return;
  }
  auto it = m_imp->find(frame);
  if (it != m_imp->m_keyframes.end() && it->m_frame == frame)
    it->m_value = m_imp->clamp(value);
  else
    m_imp->m_keyframes.insert(it, TDoubleKeyframe(frame, m_imp->clamp(value)));
  notify(before, frame, undoing);
}

double TDoubleParam::getDefaultValue() const { return m_imp->m_default; }

void TDoubleParam::setDefaultValue(double value, bool undoing) {
  checkFinite(value, "value");
  TParamP before(wantsNotification() ? clone() : nullptr);
  // While there are keyframes this does not alter what getValue returns; it shows again once they
  // are all deleted.
  m_imp->m_default = m_imp->clamp(value);
  notify(before, 0, undoing);
}

void TDoubleParam::setKeyframe(const TDoubleKeyframe &keyframe, bool undoing) {
  checkFinite(keyframe.m_frame, "frame");
  checkFinite(keyframe.m_value, "value");
  checkFinite(keyframe.m_speedIn.x, "speed");
  checkFinite(keyframe.m_speedIn.y, "speed");
  checkFinite(keyframe.m_speedOut.x, "speed");
  checkFinite(keyframe.m_speedOut.y, "speed");
  TParamP before(wantsNotification() ? clone() : nullptr);
  // Works on a copy because the value is clamped, and because the argument may be a reference
  // obtained from getKeyframe, into the very vector that changes below.
  TDoubleKeyframe k = keyframe;
  k.m_value = m_imp->clamp(k.m_value);
  auto it = m_imp->find(k.m_frame);
  if (it != m_imp->m_keyframes.end() && it->m_frame == k.m_frame)
    *it = k;
  else
    m_imp->m_keyframes.insert(it, k);
  notify(before, k.m_frame, undoing);
}

void TDoubleParam::deleteKeyframe(double frame, bool undoing) {
  auto it = m_imp->find(frame);
  // Returns before the clone, so deleting nothing sends no notification.
  if (it == m_imp->m_keyframes.end() || it->m_frame != frame) return;
  TParamP before(wantsNotification() ? clone() : nullptr);
  m_imp->m_keyframes.erase(m_imp->find(frame));
  notify(before, frame, undoing);
}

void TDoubleParam::deleteAllKeyframes(bool undoing) {
  if (m_imp->m_keyframes.empty()) return;
  TParamP before(wantsNotification() ? clone() : nullptr);
  m_imp->m_keyframes.clear();
  notify(before, 0, undoing);
}

int TDoubleParam::getKeyframeCount() const { return int(m_imp->m_keyframes.size()); }

const TDoubleKeyframe &TDoubleParam::getKeyframe(int index) const {
  if (index < 0 || index >= getKeyframeCount())
    throw TException("TDoubleParam: keyframe index out of range");
  // The reference points into the vector and holds only until keyframes are next added, removed or
  // replaced as a whole.
  return m_imp->m_keyframes[index];
}

bool TDoubleParam::isKeyframe(double frame) const {
  auto it = m_imp->find(frame);
  return it != m_imp->m_keyframes.end() && it->m_frame == frame;
}

bool TDoubleParam::isDefault() const {
  return m_imp->m_keyframes.empty() && m_imp->m_default == m_imp->m_initialDefault;
}

bool TDoubleParam::getValueRange(double &min, double &max, double &step) const {
  min = m_imp->m_min;
  max = m_imp->m_max;
  step = m_imp->m_step;
  return m_imp->m_hasRange;
}

void TDoubleParam::setValueRange(double min, double max, double step) {
  // Written as !(step > 0) so that a NaN step is refused along with zero and negative ones. Values
  // already stored are not clamped again by a new range.
  if (std::isnan(min) || std::isnan(max) || min > max || !(step > 0))
    throw TException("TDoubleParam: bad value range");
  m_imp->m_hasRange = true;
  m_imp->m_min = min;
  m_imp->m_max = max;
  m_imp->m_step = step;
}

namespace {
TPersistDeclarationT<TDoubleParam> doubleParamDeclaration("doubleParam");
}

const TPersistDeclaration *TDoubleParam::getDeclaration() const { return &doubleParamDeclaration; }

void TDoubleParam::saveData(TOStream &os) {
  os.child("default") << m_imp->m_default;
  for (const TDoubleKeyframe &k : m_imp->m_keyframes)
    os.child("k") << k.m_frame << k.m_value << k.m_speedIn.x << k.m_speedIn.y << k.m_speedOut.x
                  << k.m_speedOut.y;
}

void TDoubleParam::loadData(TIStream &is) {
  // Read into a scratch parameter first, so a damaged form changes nothing.
  TDoubleParam read(*this);
  read.m_imp->m_keyframes.clear();
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag == "default") {
      double v;
      is >> v;
      checkFinite(v, "value");
      read.m_imp->m_default = read.m_imp->clamp(v);
    } else if (tag == "k") {
      TDoubleKeyframe k;
      is >> k.m_frame >> k.m_value >> k.m_speedIn.x >> k.m_speedIn.y >> k.m_speedOut.x >>
          k.m_speedOut.y;
      // Going through setKeyframe checks and sorts the entries, so they may come in any order; for
      // a repeated frame the last one wins.
      read.setKeyframe(k);
    } else
      throw TException(is.getPlace() + ": TDoubleParam: unexpected tag <" + tag + ">");
    is.closeChild();
  }
  m_imp->m_default = read.m_imp->m_default;
  m_imp->m_keyframes.swap(read.m_imp->m_keyframes);
}
