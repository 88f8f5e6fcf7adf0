#pragma once
// An animatable number: a default value and keyframes between which the value
// is interpolated.
//
// Between two keyframes the value follows a cubic Bezier curve in the
// (frame, value) plane from the first keyframe through its outgoing speed
// handle and the second keyframe's incoming handle to the second keyframe.
// Handles are offsets (frames, value units) from their keyframe: an outgoing
// handle points forward (its frame part is taken as at least 0), an incoming
// one backward (at most 0). When the two handles of a segment together are
// longer than the segment, both are shortened in proportion so the curve
// never runs backwards in time. Zero handles give straight lines; handles
// (ease, 0) ease the value out of and into the keyframes over `ease` frames
// (pegbar channels use outgoing (ease-out, 0) and incoming (-ease-in, 0)).
// Before the first keyframe the value is the first keyframe's, after the last
// the last keyframe's; without keyframes it is the default value.
#include <memory>

#include "tgeometry.h"
#include "tparam.h"

struct TDoubleKeyframe {
  double m_frame = 0;
  double m_value = 0;
  TPointD m_speedIn;   // towards earlier frames: x <= 0
  TPointD m_speedOut;  // towards later frames: x >= 0

  TDoubleKeyframe() = default;
  TDoubleKeyframe(double frame, double value) : m_frame(frame), m_value(value) {}

  friend bool operator==(const TDoubleKeyframe &a, const TDoubleKeyframe &b) {
    return a.m_frame == b.m_frame && a.m_value == b.m_value && a.m_speedIn == b.m_speedIn &&
           a.m_speedOut == b.m_speedOut;
  }
};

class TDoubleParam final : public TParam {
public:
  explicit TDoubleParam(double defaultValue = 0);
  // Copies default value, keyframes, range and name; not the observers.
  TDoubleParam(const TDoubleParam &other);
  ~TDoubleParam() override;

  TParam *clone() const override { return new TDoubleParam(*this); }
  void copy(const TParam &src, bool undoing = false) override;

  // The value at `frame`. Our curves are continuous, so `leftmost` (the
  // limit from the left at a keyframe) gives the same value; it is accepted
  // for callers that pass it.
  double getValue(double frame, bool leftmost = false) const;

  // Sets the value seen at `frame`: without keyframes the default value
  // changes; at a keyframe that keyframe's value; elsewhere a keyframe with
  // zero handles is added there. The value is clamped to the range when one
  // is set. Throws TException for a value or frame that is not finite.
  void setValue(double frame, double value, bool undoing = false);

  double getDefaultValue() const;
  void setDefaultValue(double value, bool undoing = false);

  // Adds the keyframe, or replaces the one at the same frame. Throws
  // TException for a frame or value that is not finite.
  void setKeyframe(const TDoubleKeyframe &keyframe, bool undoing = false);
  // Removes the keyframe at exactly `frame`; nothing when there is none.
  void deleteKeyframe(double frame, bool undoing = false);
  void deleteAllKeyframes(bool undoing = false);

  int getKeyframeCount() const;
  // Keyframes by increasing frame; throws TException for a bad index.
  const TDoubleKeyframe &getKeyframe(int index) const;
  bool isKeyframe(double frame) const;

  // True when the parameter has no keyframes and still has the default
  // value it was made with, so storing it can be skipped.
  bool isDefault() const;

  // Stored form: "<default>" value, then one "<k>" per keyframe holding
  // frame, value, incoming handle x y, outgoing handle x y. Reading replaces
  // default value and keyframes (range and observers stay); a damaged form
  // throws TException and leaves the parameter as it was.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

  // The range and step offered to editors: false (and the whole finite
  // double range, step 1) when none was set.
  bool getValueRange(double &min, double &max, double &step) const;
  // Later values are clamped into [min, max]; min > max is TException.
  void setValueRange(double min, double max, double step = 1);

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

using TDoubleParamP = TDerivedSmartPointerT<TDoubleParam, TParam>;
