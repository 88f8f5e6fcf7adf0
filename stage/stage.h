#pragma once
// The stage of one row of an exposure sheet: a flat list of players, each
// one image with its final placement, depth and masks, run through a
// visitor in depth order. Only the visitor differs between uses (painting,
// picking, movie frames).
//
// Stage coordinates are world units, y up. GUI thread only.
#include <vector>

#include "tgeometry.h"

class TImage;
class TXsheet;
class TXshLevel;
class TFrameId;
class OnionSkinMask;

namespace Stage {

// One drawable of the stage, copied by value.
struct Player {
  // Indices into the walk's mask lists, outermost first; empty when no mask
  // applies.
  std::vector<int> m_masks;
  // Not owned: the image belongs to its level's frame table, which outlives
  // the walk. Never keep it beyond the visit.
  TImage *m_image = nullptr;
  // Image coordinates to the coordinates the visitor draws in.
  TAffine m_placement;
  // Stacking depth: larger z is drawn later, above.
  double m_z = 0;
  // 0 for an ordinary player, else the frame offset of an onion-skin player
  // from the current frame (negative before, positive after).
  double m_onionSkinDistance = 0;
  // A fade towards the paper colour, 0 for none.
  double m_fade = 0;
  // The top-level column the player comes from (the child column's for
  // players of a child sheet); -1 in the level-frame walk.
  int m_column = -1;
  // Set on the players of the current column and on the edited frame of the
  // level-frame walk.
  bool m_isCurrentColumn = false;

  // The fade of an onion skin at that distance:
  // 0.5 + 0.45 * (1 - 1 / (0.15 * |distance| + 1)); 0.5 at 0, tending to
  // 0.95 for far frames.
  static double onionSkinFade(double distance);
  double onionSkinFade() const { return onionSkinFade(m_onionSkinDistance); }
};

// What the walk calls. The players of a mask arrive between beginMask and
// endMask; enableMask then clips the following players by it until the
// matching disableMask.
class Visitor {
public:
  virtual void onImage(const Player &player) = 0;
  virtual void beginMask() = 0;
  virtual void endMask() = 0;
  virtual void enableMask() = 0;
  virtual void disableMask() = 0;

protected:
  ~Visitor() = default;
};

}  // namespace Stage

// Builds the stage of `row` of `xsheet` and runs the visitor over it in
// depth order. `currentColumn` (-1 for none) gets the onion skins of
// `mask` and the current-column flag on its players. `is3D` switches the
// camera's depth scaling and culling off. A null sheet visits nothing.
void visitStage(Stage::Visitor &visitor, TXsheet *xsheet, int row, int currentColumn,
                const OnionSkinMask &mask, bool is3D);
// visitStage without current column, onion skins or 3-D.
void visitStageNoOnionSkin(Stage::Visitor &visitor, TXsheet *xsheet, int row);
// The frame `fid` of a level with its onion-skin frames (the mask counts
// frames from 0, frame ids from 1), identity placements, the edited frame
// last; frames the level lacks give players without image.
void visitLevelFrame(Stage::Visitor &visitor, TXshLevel *level, const TFrameId &fid,
                     const OnionSkinMask &mask);
