/*
 * Evaluates and edits an animated pegbar. An edit with undo first records a step with the pegbar's
 * id and copies of the keyframe values, then writes the keyframe table and the seven channels and
 * invalidates the caches. A placement query truncates the frame, folds it if the pegbar cycles,
 * builds the own transform from the channels or the path, and multiplies it onto the parent's
 * placement. A change to the parent, path, center or channels therefore has to end in a call to
 * invalidate. Saving writes the channels but not the keyframe table, which loading and setParams
 * rebuild.
 */
#include "tpegbarimp.h"

#include <climits>
#include <cmath>
#include <iostream>

#include "modelpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tostream.h"
#include "tpegbarparams.h"
#include "tpegbartree.h"
#include "tstroke.h"
#include "tundo.h"
#include "txsheet.h"
#include "undoxsheethooks.h"

namespace {

TPersistDeclarationT<TPegbarImp> pegbarDeclaration("Pegbar");

// Marks an empty cache. toFrame never returns this value, so no query can match it by accident,
// while -1 would be a legal frame.
constexpr int NoFrame = INT_MIN;
constexpr double DefaultValues[PegbarKeyframe::ChannelCount] = {0, 0, 0, 0, 1, 1, 0};
// Stored tags, by channel index.
const char *const ChannelTags[PegbarKeyframe::ChannelCount] = {"rot", "x", "y", "z", "sx", "sy", "pos"};
// The order in which non-default channels are written.
constexpr int SaveOrder[] = {PegbarKeyframe::X,  PegbarKeyframe::Y,   PegbarKeyframe::Z,
                             PegbarKeyframe::SX, PegbarKeyframe::SY,  PegbarKeyframe::Rot,
                             PegbarKeyframe::Pos};
// The order in which the keyframe rebuild meets the channels: the last
// channel with a key at a frame gives that frame's eases.
constexpr int RebuildOrder[] = {PegbarKeyframe::Pos, PegbarKeyframe::Rot, PegbarKeyframe::SX,
                                PegbarKeyframe::SY,  PegbarKeyframe::Z,   PegbarKeyframe::Y,
                                PegbarKeyframe::X};

// The step keeps the id and looks the pegbar up each time, so it doesn't depend on the object that
// existed when it was recorded. It uses the plain keyframe calls, since the WithUndo ones would
// record new steps during undo.
class UndoSetKeyFrame final : public TUndo {
public:
  UndoSetKeyFrame(const TPegbarId &id, int frame, const PegbarKeyframe &k)
      : m_id(id), m_frame(frame), m_keyframe(k) {}
  void undo() const override {
    if (TXsheet *xsh = getUndoXsheet()) xsh->getPegbar(m_id)->removeKeyframe(m_frame);
  }
  void redo() const override {
    if (TXsheet *xsh = getUndoXsheet()) xsh->getPegbar(m_id)->setKeyframe(m_frame, m_keyframe);
  }
  int getSize() const override { return int(sizeof(*this)); }

private:
  TPegbarId m_id;
  int m_frame;
  PegbarKeyframe m_keyframe;
};

class UndoRemoveKeyFrame final : public TUndo {
public:
  UndoRemoveKeyFrame(const TPegbarId &id, int frame, const PegbarKeyframe &k)
      : m_id(id), m_frame(frame), m_keyframe(k) {}
  void undo() const override {
    if (TXsheet *xsh = getUndoXsheet()) xsh->getPegbar(m_id)->setKeyframe(m_frame, m_keyframe);
  }
  void redo() const override {
    if (TXsheet *xsh = getUndoXsheet()) xsh->getPegbar(m_id)->removeKeyframe(m_frame);
  }
  int getSize() const override { return int(sizeof(*this)); }

private:
  TPegbarId m_id;
  int m_frame;
  PegbarKeyframe m_keyframe;
};

// A keyframe that was already there changed: undo puts the old one back.
class UndoChangeKeyFrame final : public TUndo {
public:
  UndoChangeKeyFrame(const TPegbarId &id, int frame, const PegbarKeyframe &before,
                     const PegbarKeyframe &after)
      : m_id(id), m_frame(frame), m_before(before), m_after(after) {}
  void undo() const override {
    if (TXsheet *xsh = getUndoXsheet()) xsh->getPegbar(m_id)->setKeyframe(m_frame, m_before);
  }
  void redo() const override {
    if (TXsheet *xsh = getUndoXsheet()) xsh->getPegbar(m_id)->setKeyframe(m_frame, m_after);
  }
  int getSize() const override { return int(sizeof(*this)); }

private:
  TPegbarId m_id;
  int m_frame;
  PegbarKeyframe m_before, m_after;
};

// Rotation with exact values at multiples of 90 degrees.
void sinCos(double degrees, double &s, double &c) {
  int n = int(degrees);
  if (double(n) == degrees && n % 90 == 0) {
    // The mask also handles negative turns: -90 gives n / 90 = -1, and -1 & 3 is 3, so c = 0 and s
    // = -1.
    switch ((n / 90) & 3) {
    case 0: c = 1, s = 0; return;
    case 1: c = 0, s = 1; return;
    case 2: c = -1, s = 0; return;
    default: c = 0, s = -1; return;
    }
  }
  double a = degrees * M_PI / 180.0;
  s = std::sin(a);
  c = std::cos(a);
  // Close to a right angle one value can round to exactly 1 while the other keeps a tiny
  // remainder; zeroing it keeps axis-aligned transforms exact.
  if (s == 1 || s == -1) c = 0;
  else if (c == 1 || c == -1) s = 0;
}

// Truncates toward zero, so 12.7 gives 12 and -0.5 gives 0. The tests are negated so that NaN also
// takes the first return, and the limits keep the cast in range and off NoFrame.
int toFrame(double frame) {
  if (!(frame > INT_MIN + 1.0)) return INT_MIN + 1;
  if (!(frame < INT_MAX - 1.0)) return INT_MAX - 1;
  return int(frame);
}

}  // namespace

void deletePegbarParams(TPegbarParams *params) { delete params; }

TPegbarImp::TPegbarImp() : TPegbarImp(nullptr, TPegbarId()) {}

TPegbarImp::TPegbarImp(TPegbarTree *tree, const TPegbarId &id)
    : m_id(id), m_tree(tree), m_cachedFrame(NoFrame), m_cachedLocalFrame(NoFrame) {
  for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i)
    m_channels[i] = TDoubleParamP(new TDoubleParam(DefaultValues[i]));
}

TPegbarImp::~TPegbarImp() = default;

// Descendants are included because their cached placements contain this pegbar's.
void TPegbarImp::invalidate() {
  // Iterative walk: trees from files may be deep.
  std::vector<TPegbarImp *> stack{this};
  while (!stack.empty()) {
    TPegbarImp *p = stack.back();
    stack.pop_back();
    p->m_cachedFrame = NoFrame;
    p->m_cachedLocalFrame = NoFrame;
    for (TPegbarImp *child : p->m_children) stack.push_back(child);
  }
}

bool TPegbarImp::isAncestorOrSelf(const TPegbarImp *other) const {
  // True when `this` is `other` or one of its ancestors.
  for (const TPegbarImp *p = other; p; p = p->m_parent)
    if (p == this) return true;
  return false;
}

// Doesn't touch the cached placements, so the caller has to invalidate before the next placement
// query, as setParent does.
void TPegbarImp::detachFromParent() {
  if (!m_parent) return;
  std::erase(m_parent->m_children, this);
  m_parent = nullptr;
}

void TPegbarImp::setParent(const TPegbarId &id) {
  TPegbarImp *newParent = nullptr;
  if (!id.isNone()) {
    if (!m_tree) return;
    newParent = m_tree->getPegbarImp(id);
    // Checked before detaching, so a refused parent leaves the current link in place.
    if (isAncestorOrSelf(newParent)) return;
  }
  detachFromParent();
  m_parent = newParent;
  if (newParent) newParent->m_children.push_back(this);
  invalidate();
}

TPegbarId TPegbarImp::getParent() const { return m_parent ? m_parent->m_id : TPegbarId(); }

void TPegbarImp::setSpline(const TStroke *stroke) {
  m_spline = stroke ? TPegbarSplineP(new TPegbarSpline(*stroke)) : TPegbarSplineP();
  if (m_movementType == NoPath) m_movementType = AlongPath;
  invalidate();
}

TStroke *TPegbarImp::getSpline() const { return m_spline ? m_spline->getStroke() : nullptr; }

void TPegbarImp::setMovementType(int type) {
  if (type == m_movementType) return;
  // Both path types need a stroke to place the pegbar on, so a missing one is replaced by the
  // default; leaving the path types drops the stroke.
  if (type != AlongPath && type != AimAlongPath) m_spline = TPegbarSplineP();
  else if (!m_spline) m_spline = TPegbarSplineP(new TPegbarSpline(TPegbarSpline::makeDefaultStroke()));
  m_movementType = type;
  invalidate();
}

// Keys all seven channels, not just one: the others get the values they already have at that
// frame. With no keyframe at 12, setting X at 12.7 creates one at 12 with eases 5.
void TPegbarImp::setValue(int channel, double frame, double value) {
  if (channel < 0 || channel >= PegbarKeyframe::ChannelCount) return;
  int f = toFrame(frame);
  PegbarKeyframe k = getKeyframe(f);
  k.m_values[channel] = value;
  setKeyframeWithUndo(f, k);
}

double TPegbarImp::getValue(int channel, double frame) const {
  if (channel < 0 || channel >= PegbarKeyframe::ChannelCount) return 0;
  return m_channels[channel]->getValue(frame, true);
}

void TPegbarImp::setCenter(double frame, const TPointD &center) {
  // The translations leave the linear part (R x S) of the own transform alone.
  TAffine linear = computeLocal(foldFrame(toFrame(frame))).getLinear();
  // The own translation is offset + position + linear * center, so the offset takes up what the
  // center change adds. With scale 2 and the center going from (0, 0) to (3, 0), the offset falls
  // by 6 and 2 * 3 makes it up. Other frames can shift if their rotation or scale differs.
  m_offset += linear * (m_center - center);
  m_center = center;
  invalidate();
}

PegbarKeyframe TPegbarImp::getKeyframe(int frame) const {
  auto it = m_keyframes.find(frame);
  if (it != m_keyframes.end()) return it->second;
  PegbarKeyframe k;
  for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i) k.m_values[i] = getValue(i, frame);
  k.m_easeIn = k.m_easeOut = 5.0;
  return k;
}

void TPegbarImp::setKeyframeHere(int frame) {
  if (!isKeyframe(frame)) setKeyframeWithUndo(frame, getKeyframe(frame));
}

void TPegbarImp::setKeyframeWithUndo(int frame, const PegbarKeyframe &k) {
  auto it = m_keyframes.find(frame);
  if (it == m_keyframes.end()) {
    TUndoManager::manager()->add(new UndoSetKeyFrame(m_id, frame, k));
  } else {
    // Changing a keyframe is an edit of its own: undo must give the old
    // values back.
    if (it->second == k) return;
    // Recorded before setKeyframe, which overwrites the value that it->second refers to.
    TUndoManager::manager()->add(new UndoChangeKeyFrame(m_id, frame, it->second, k));
  }
  setKeyframe(frame, k);
}

// Writes the table and a key in each channel at the same frame, which keeps the two in step. Eases
// become horizontal handles: an ease-in of 5 is stored as (-5, 0), a sign that rebuildKeyframes
// turns back.
void TPegbarImp::setKeyframe(int frame, const PegbarKeyframe &k) {
  m_keyframes[frame] = k;
  for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i) {
    TDoubleKeyframe key;
    key.m_frame = frame;
    key.m_value = k.m_values[i];
    key.m_speedIn = TPointD(-k.m_easeIn, 0);
    key.m_speedOut = TPointD(k.m_easeOut, 0);
    m_channels[i]->setKeyframe(key, false);
  }
  invalidate();
}

void TPegbarImp::removeKeyframeWithUndo(int frame) {
  auto it = m_keyframes.find(frame);
  if (it == m_keyframes.end()) return;
  TUndoManager::manager()->add(new UndoRemoveKeyFrame(m_id, frame, it->second));
  removeKeyframe(frame);
}

void TPegbarImp::removeKeyframe(int frame) {
  if (!m_keyframes.erase(frame)) return;
  for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i) m_channels[i]->deleteKeyframe(frame, false);
  // A cycle needs two keyframes to have a range to repeat.
  if (m_keyframes.size() < 2) m_cycle = false;
  invalidate();
}

bool TPegbarImp::moveKeyframe(int to, int from) {
  if (isKeyframe(to) || !isKeyframe(from)) return false;
  PegbarKeyframe k = m_keyframes[from];
  // Adds before it removes: with two keyframes, removing first would leave one and switch the
  // cycle off.
  setKeyframe(to, k);
  removeKeyframe(from);
  return true;
}

// An occupied target is allowed if its keyframe is moving too, so {5, 6} can move by 1 when 7 is
// free. The sum is taken in long long because it can leave the int range. One bad frame refuses
// the whole move.
bool TPegbarImp::canMoveKeyframes(const std::set<int> &frames, int delta) const {
  if (delta == 0) return false;
  for (int k : frames) {
    if (!isKeyframe(k)) return false;
    long long target = (long long)k + delta;
    if (target < 0 || target > INT_MAX) return false;
    if (!frames.count(int(target)) && isKeyframe(int(target))) return false;
  }
  return true;
}

bool TPegbarImp::moveKeyframes(const std::set<int> &frames, int delta) {
  if (!canMoveKeyframes(frames, delta)) return false;
  // Starts at the end the move heads for, so that each target is vacated in time: for {5, 6} and
  // +1, 6 goes to 7 before 5 goes to 6. In the other order moveKeyframe would refuse the first
  // step.
  if (delta < 0)
    for (int k : frames) moveKeyframe(k + delta, k);
  else
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) moveKeyframe(*it + delta, *it);
  return true;
}

bool TPegbarImp::getKeyframeRange(int &first, int &last) const {
  if (m_keyframes.empty()) {
    first = 0, last = -1;
    return false;
  }
  first = m_keyframes.begin()->first;
  last = m_keyframes.rbegin()->first;
  return true;
}

bool TPegbarImp::getKeyframeSpan(int frame, int &prev, double &prevEaseOut, int &next,
                                 double &nextEaseIn) const {
  // With keys at 10 and 20, frame 15 lies in the span 10 to 20, while frames 10, 20 and 25 give
  // false.
  auto after = m_keyframes.upper_bound(frame);
  if (after != m_keyframes.end() && after != m_keyframes.begin() && !isKeyframe(frame)) {
    auto before = std::prev(after);
    prev = before->first;
    prevEaseOut = before->second.m_easeOut;
    next = after->first;
    nextEaseIn = after->second.m_easeIn;
    return true;
  }
  prev = 0, next = -1;
  prevEaseOut = nextEaseIn = 0;
  return false;
}

int TPegbarImp::foldFrame(int frame) const {
  if (!m_cycle || m_keyframes.size() < 2) return frame;
  int k0 = m_keyframes.begin()->first, kL = m_keyframes.rbegin()->first;
  if (frame <= k0) return frame;
  // Both ends count, so keys at 10 and 14 give a period of 5: frame 14 stays 14, 15 becomes 10 and
  // 16 becomes 11.
  long long period = (long long)kL - k0 + 1;
  return int(k0 + ((long long)frame - k0) % period);
}

TPointD TPegbarImp::getPathPosition(int f, double &rotation) const {
  TStroke *stroke = getSpline();
  if (!stroke) return TPointD();
  double length = stroke->getLength(0, 1);
  // The position channel is a fraction of the path's length: 0.25 on a path 200 long asks for the
  // point 50 along it.
  double s = length * getValue(PegbarKeyframe::Pos, f);
  double w = stroke->getParameterAtLength(s);
  TThickPoint p = stroke->getThickPoint(w);
  // A path with almost no length has no usable direction, so the rotation is left alone. A tangent
  // of (0, 1) adds 90 degrees.
  if (m_movementType == AimAlongPath && length > 0.00001) {
    TPointD d = stroke->getSpeed(w);
    rotation += std::atan2(d.y, d.x) * 180.0 / M_PI;
  }
  return TPointD(p.x, p.y);
}

// getPathPosition may add to the rotation, so it has to run before sinCos. On a path, X and Y are
// ignored.
TAffine TPegbarImp::computeLocal(int f) const {
  double rotation = getValue(PegbarKeyframe::Rot, f);
  TPointD position;
  if (m_movementType == NoPath)
    position = TPointD(getValue(PegbarKeyframe::X, f), getValue(PegbarKeyframe::Y, f));
  else if (m_movementType == AlongPath || m_movementType == AimAlongPath)
    position = getPathPosition(f, rotation);
  double s, c;
  sinCos(rotation, s, c);
  TAffine r(c, -s, 0, s, c, 0);
  TAffine scale(getValue(PegbarKeyframe::SX, f), 0, 0, 0, getValue(PegbarKeyframe::SY, f), 0);
  return TTranslation(m_offset) * TTranslation(position) * r * scale * TTranslation(m_center);
}

TAffine TPegbarImp::getLocalPlacement(double frame) {
  int f = foldFrame(toFrame(frame));
  if (m_cachedLocalFrame != f) {
    m_cachedLocal = computeLocal(f);
    m_cachedLocalFrame = f;
  }
  return m_cachedLocal;
}

TAffine TPegbarImp::getPlacement(double frame) {
  int f = toFrame(frame);
  if (m_cachedFrame == f) return m_cachedPlacement;
  // Ancestors first, without recursion.
  std::vector<TPegbarImp *> chain;
  for (TPegbarImp *p = this; p; p = p->m_parent) {
    // Since invalidate also clears descendants, a placement still marked with this frame can be
    // reused and ends the walk. The loop below runs from the top down, so each parent's
    // m_cachedPlacement is ready when its child multiplies by it.
    if (p->m_cachedFrame == f) break;
    chain.push_back(p);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TPegbarImp *p = *it;
    // Each pegbar folds the frame by its own cycle, so the unfolded frame is passed on here.
    TAffine local = p->getLocalPlacement(f);
    p->m_cachedPlacement = p->m_parent ? p->m_parent->m_cachedPlacement * local : local;
    p->m_cachedFrame = f;
  }
  return m_cachedPlacement;
}

TAffine TPegbarImp::getParentPlacement(double frame) {
  return m_parent ? m_parent->getPlacement(frame) : TAffine();
}

double TPegbarImp::getZ(double frame) {
  double z = 0;
  int f = toFrame(frame);
  for (TPegbarImp *p = this; p; p = p->m_parent) z += p->getValue(PegbarKeyframe::Z, p->foldFrame(f));
  return z;
}

void TPegbarImp::enableCycle(bool on) {
  m_cycle = on;
  invalidate();
}

void TPegbarImp::dump(int depth) const {
  for (TPegbarImp *child : m_children) {
    std::cout << std::string(2 * depth, ' ') << child->m_id.getName() << "\n";
    child->dump(depth + 1);
  }
}

// The stroke and channels are copied, so later edits to the pegbar don't reach the snapshot. The
// parent isn't part of it.
TPegbarParams *TPegbarImp::getParams() const {
  auto *params = new TPegbarParams;
  params->m_id = m_id;
  params->m_name = m_name;
  params->m_center = m_center;
  params->m_offset = m_offset;
  params->m_movementType = m_movementType;
  params->m_cycle = m_cycle;
  if (TStroke *stroke = getSpline()) params->m_spline = std::make_unique<TStroke>(*stroke);
  for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i)
    params->m_channels[i] = TDoubleParamP(new TDoubleParam(*m_channels[i]));
  return params;
}

void TPegbarImp::setParams(const TPegbarParams *params) {
  if (!params) return;
  m_center = params->m_center;
  m_offset = params->m_offset;
  m_movementType = params->m_movementType;
  m_spline = params->m_spline ? TPegbarSplineP(new TPegbarSpline(*params->m_spline)) : TPegbarSplineP();
  // Copies into the existing channel objects, so pointers obtained through getChannel stay
  // attached.
  for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i)
    if (params->m_channels[i]) m_channels[i]->copy(*params->m_channels[i]);
  m_cycle = params->m_cycle;
  // Keyframes the snapshot lacks must not survive without channel keys.
  m_keyframes.clear();
  rebuildKeyframes();
  invalidate();
}

// Collects each frame at which some channel has a key, then samples all seven channels there.
// Channels later in RebuildOrder overwrite the eases: with ease-in 5 in Pos and 2 in X at one
// frame, the result is 2.
void TPegbarImp::rebuildKeyframes() {
  struct Handles {
    double easeIn = 0, easeOut = 0;
  };
  std::map<int, Handles> frames;
  for (int channel : RebuildOrder) {
    const TDoubleParamP &param = m_channels[channel];
    for (int i = 0; i < param->getKeyframeCount(); ++i) {
      TDoubleKeyframe key = param->getKeyframe(i);
      Handles &h = frames[toFrame(key.m_frame)];
      h.easeIn = -key.m_speedIn.x;
      h.easeOut = key.m_speedOut.x;
    }
  }
  for (auto &[frame, handles] : frames) {
    PegbarKeyframe k;
    for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i) k.m_values[i] = getValue(i, frame);
    k.m_easeIn = handles.easeIn;
    k.m_easeOut = handles.easeOut;
    m_keyframes[frame] = k;
  }
}

void TPegbarImp::saveData(TOStream &os) {
  TPegbarId parent = getParent();
  os.openChild("parent");
  os << parent;
  os.closeChild();
  os.openChild("center");
  os << m_center.x << m_center.y << m_offset.x << m_offset.y;
  os.closeChild();
  // On loading, a path type creates the default path, which the spline tag that follows then
  // replaces.
  os.openChild("status");
  os << m_movementType;
  os.closeChild();
  if (m_spline) {
    os.openChild("spline");
    os << *m_spline;
    os.closeChild();
  }
  for (int channel : SaveOrder) {
    if (m_channels[channel]->isDefault()) continue;
    os.openChild(ChannelTags[channel]);
    os << *m_channels[channel];
    os.closeChild();
  }
  if (m_cycle) {
    os.openChild("cycle");
    os << 1;
    os.closeChild();
  }
}

void TPegbarImp::loadData(TIStream &is) {
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag == "parent") {
      TPegbarId parent;
      is >> parent;
      if (!parent.isNone() && !m_id.isNone()) setParent(parent);
    } else if (tag == "center") {
      is >> m_center.x >> m_center.y >> m_offset.x >> m_offset.y;
    } else if (tag == "status") {
      int type = 0;
      is >> type;
      setMovementType(type);
    } else if (tag == "spline") {
      TPegbarSplineP spline(new TPegbarSpline());
      is >> *spline;
      m_spline = spline;
    } else if (tag == "cycle") {
      int value = 0;
      is >> value;
      // saveData writes this tag only for a cycling pegbar, so its presence is enough.
      m_cycle = true;
    } else {
      int channel = -1;
      for (int i = 0; i < PegbarKeyframe::ChannelCount; ++i)
        if (tag == ChannelTags[i]) channel = i;
      if (channel < 0) throw readError(is, "TPegbarImp::loadData. unexpected tag: " + tag);
      is >> *m_channels[channel];
    }
    is.closeChild();
  }
  rebuildKeyframes();
  invalidate();
}

const TPersistDeclaration *TPegbarImp::getDeclaration() const { return &pegbarDeclaration; }
