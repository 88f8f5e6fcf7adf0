#pragma once
// A pegbar: an animated stage object (camera, table, free pegbar or the
// pegbar of a column) with seven keyframed channels, a center, an offset,
// an optional motion path, a cycle flag and a parent. Its placement at a
// frame is  parent placement x T(offset) x T(position) x R(rot) x S(sx, sy)
// x T(center)  in stage units, y up, rotation counter-clockwise in degrees.
//
// Pegbars are owned and created by the sheet's TPegbarTree.
#include <map>
#include <set>
#include <string>

#include "tgeometry.h"
#include "tpegbarid.h"

class TStroke;

// The values of the seven channels at one keyframe, with the ease lengths
// in frames.
struct PegbarKeyframe {
  enum Channel { Rot = 0, X, Y, Z, SX, SY, Pos, ChannelCount };
  double m_values[ChannelCount] = {0, 0, 0, 0, 0, 0, 0};
  double m_easeIn = 0, m_easeOut = 0;

  friend bool operator==(const PegbarKeyframe &a, const PegbarKeyframe &b) {
    for (int i = 0; i < ChannelCount; ++i)
      if (a.m_values[i] != b.m_values[i]) return false;
    return a.m_easeIn == b.m_easeIn && a.m_easeOut == b.m_easeOut;
  }
};

struct TPegbarParams;

class TPegbar {
public:
  // Movement types.
  enum { NoPath = 0, AlongPath = 1, AimAlongPath = 2 };

  virtual ~TPegbar() = default;

  virtual TPegbarId getId() const = 0;
  virtual void setName(const std::string &name) = 0;
  virtual std::string getName() const = 0;
  // Makes the pegbar of `id` (created in the same tree when missing) the
  // parent; none detaches. A parent that would close a cycle is ignored.
  virtual void setParent(const TPegbarId &id) = 0;
  virtual TPegbarId getParent() const = 0;
  // A copy of the stroke becomes the motion path; type 0 becomes 1.
  virtual void setSpline(const TStroke *stroke) = 0;
  // The path's stroke (owned by the pegbar), null without path.
  virtual TStroke *getSpline() const = 0;
  virtual void setMovementType(int type) = 0;
  virtual int getMovementType() const = 0;
  // Keys the channel at the frame (truncated) with undo.
  virtual void setValue(int channel, double frame, double value) = 0;
  // 0 for a channel outside 0..6.
  virtual double getValue(int channel, double frame) const = 0;
  // Moves the center and the offset so that the placement at the frame
  // stays unchanged.
  virtual void setCenter(double frame, const TPointD &center) = 0;
  virtual TPointD getCenter() const = 0;
  virtual bool isKeyframe(int frame) const = 0;
  // The stored keyframe, or the channel values at the frame with eases 5.
  virtual PegbarKeyframe getKeyframe(int frame) const = 0;
  virtual void setKeyframeHere(int frame) = 0;
  // Keys the frame and records an undo step: a new keyframe is removed
  // again on undo, a changed one gets its old values back (setting the
  // same values records nothing).
  virtual void setKeyframeWithUndo(int frame, const PegbarKeyframe &k) = 0;
  virtual void setKeyframe(int frame, const PegbarKeyframe &k) = 0;
  virtual void removeKeyframeWithUndo(int frame) = 0;
  virtual void removeKeyframe(int frame) = 0;
  virtual bool moveKeyframe(int to, int from) = 0;
  virtual bool canMoveKeyframes(const std::set<int> &frames, int delta) const = 0;
  virtual bool moveKeyframes(const std::set<int> &frames, int delta) = 0;
  virtual void getKeyframes(std::map<int, PegbarKeyframe> &keyframes) const = 0;
  // First and last keyframe; 0, -1 and false without keyframes.
  virtual bool getKeyframeRange(int &first, int &last) const = 0;
  // The keyframes around a frame strictly between two of them.
  virtual bool getKeyframeSpan(int frame, int &prev, double &prevEaseOut, int &next,
                               double &nextEaseIn) const = 0;
  virtual TAffine getPlacement(double frame) = 0;
  virtual TAffine getParentPlacement(double frame) = 0;
  virtual double getZ(double frame) = 0;
  virtual bool hasChildren() const = 0;
  virtual bool isCycleEnabled() const = 0;
  virtual void enableCycle(bool on) = 0;
  // Prints the names of the descendants, indented, to standard output.
  virtual void dump(int depth) const = 0;
  virtual TPointD getOffset() const = 0;
  // The own transform without the parent.
  virtual TAffine getLocalPlacement(double frame) = 0;
  // A new snapshot, freed with deletePegbarParams.
  virtual TPegbarParams *getParams() const = 0;
  // Takes center, offset, movement type, path, channels and cycle flag.
  virtual void setParams(const TPegbarParams *params) = 0;
};

void deletePegbarParams(TPegbarParams *params);
