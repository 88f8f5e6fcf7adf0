/*
 * Keeps one pegbar's state: seven animated channels, a keyframe table that mirrors their keys, an
 * optional path, links to parent and children, and two cached transforms. Keyframe edits change
 * the table and the channels together and then drop the caches. Placement queries run from a frame
 * through the folded own transform to the product with the parent's placement. The parent and
 * child links are plain pointers that must be kept in agreement.
 */
#pragma once
// The pegbar implementation held by TPegbarTree.
#include <memory>
#include <vector>

#include "tdoubleparam.h"
#include "tpegbar.h"
#include "tpegbarspline.h"
#include "tpersist.h"

class TPegbarTree;

class TPegbarImp final : public TPegbar, public TPersist {
public:
  // A bare pegbar without tree (for the stream declaration).
  TPegbarImp();
  TPegbarImp(TPegbarTree *tree, const TPegbarId &id);
  ~TPegbarImp() override;

  TPegbarId getId() const override { return m_id; }
  void setName(const std::string &name) override { m_name = name; }
  std::string getName() const override { return m_name; }
  void setParent(const TPegbarId &id) override;
  TPegbarId getParent() const override;
  void setSpline(const TStroke *stroke) override;
  TStroke *getSpline() const override;
  void setMovementType(int type) override;
  int getMovementType() const override { return m_movementType; }
  void setValue(int channel, double frame, double value) override;
  double getValue(int channel, double frame) const override;
  void setCenter(double frame, const TPointD &center) override;
  TPointD getCenter() const override { return m_center; }
  bool isKeyframe(int frame) const override { return m_keyframes.count(frame) != 0; }
  PegbarKeyframe getKeyframe(int frame) const override;
  void setKeyframeHere(int frame) override;
  void setKeyframeWithUndo(int frame, const PegbarKeyframe &k) override;
  void setKeyframe(int frame, const PegbarKeyframe &k) override;
  void removeKeyframeWithUndo(int frame) override;
  void removeKeyframe(int frame) override;
  bool moveKeyframe(int to, int from) override;
  bool canMoveKeyframes(const std::set<int> &frames, int delta) const override;
  bool moveKeyframes(const std::set<int> &frames, int delta) override;
  void getKeyframes(std::map<int, PegbarKeyframe> &keyframes) const override { keyframes = m_keyframes; }
  bool getKeyframeRange(int &first, int &last) const override;
  bool getKeyframeSpan(int frame, int &prev, double &prevEaseOut, int &next,
                       double &nextEaseIn) const override;
  TAffine getPlacement(double frame) override;
  TAffine getParentPlacement(double frame) override;
  double getZ(double frame) override;
  bool hasChildren() const override { return !m_children.empty(); }
  bool isCycleEnabled() const override { return m_cycle; }
  void enableCycle(bool on) override;
  void dump(int depth) const override;
  TPointD getOffset() const override { return m_offset; }
  TAffine getLocalPlacement(double frame) override;
  TPegbarParams *getParams() const override;
  void setParams(const TPegbarParams *params) override;

  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

  // Tree bookkeeping.
  void setId(const TPegbarId &id) { m_id = id; }
  TPegbarImp *getParentImp() const { return m_parent; }
  const std::vector<TPegbarImp *> &getChildren() const { return m_children; }
  // Leaves the parent's children list and forgets the parent.
  void detachFromParent();
  // Forgets the cached placements of this pegbar and its descendants.
  void invalidate();

  // The channel (0..6), never null.
  const TDoubleParamP &getChannel(int channel) const { return m_channels[channel]; }

private:
  // Maps a frame past the last key back into the key range when the cycle is on; the two methods
  // below expect its result.
  int foldFrame(int frame) const;
  // Adds the path's direction, in degrees, to `rotation` when the pegbar aims along the path;
  // otherwise leaves it alone.
  TPointD getPathPosition(int foldedFrame, double &rotation) const;
  TAffine computeLocal(int foldedFrame) const;
  void rebuildKeyframes();
  bool isAncestorOrSelf(const TPegbarImp *other) const;

  TPegbarId m_id;
  TPegbarTree *m_tree = nullptr;
  TPegbarImp *m_parent = nullptr;
  // Not owned. A pegbar belongs in this list exactly when its m_parent points here, so both must
  // change together.
  std::vector<TPegbarImp *> m_children;
  // Mirrors the channel keys and is not saved: loading rebuilds it from the channels.
  std::map<int, PegbarKeyframe> m_keyframes;
  // Can be on with fewer than two keyframes; foldFrame then ignores it.
  bool m_cycle = false;
  // The cache: the frame of the placement (-1 when invalid), and the folded
  // frame of the own transform.
  int m_cachedFrame = -1;
  TAffine m_cachedPlacement;
  int m_cachedLocalFrame = -1;
  // Leaves the parent out, so in a cycle it can serve again for another frame that folds to the
  // same one.
  TAffine m_cachedLocal;
  TPegbarSplineP m_spline;
  int m_movementType = 0;
  TDoubleParamP m_channels[PegbarKeyframe::ChannelCount];
  TPointD m_center, m_offset;
  std::string m_name;
};
