#pragma once
// The state of one walk that builds a stage (see stage.h): made on the
// stack by visitStage, visitStageNoOnionSkin and visitLevelFrame and
// dropped at their end; nothing survives between calls.
#include <memory>
#include <vector>

#include "onionskinmask.h"
#include "stage.h"

class StageBuilder {
public:
  using PlayerList = std::vector<Stage::Player>;

  StageBuilder();
  virtual ~StageBuilder();

  // Appends the players of every column slot of `sheet` at `row`; masks
  // stack on the slot after them; at depth 0 the list ends sorted by z
  // (stable: equal z keeps column order).
  void addFrame(PlayerList &list, TXsheet *sheet, int row, int depth);
  // The cell of column c, after its onion skins when c is the current
  // column at depth 0 and the mask is active.
  void addColumn(PlayerList &list, TXsheet *sheet, int row, int c, int depth);
  // One cell: a player, or the walk of a child sheet.
  void addCell(PlayerList &list, TXsheet *sheet, int row, int c, int depth);
  // The frame of a level and its onion skins, identity placements.
  void addLevelFrame(PlayerList &list, TXshLevel *level, const TFrameId &fid);
  // Runs the visitor over the list, opening and closing masks around the
  // players that need them.
  void visit(const PlayerList &list, Stage::Visitor &visitor);

  struct Placement {
    TAffine m_placement;
    double m_z = 0;
  };

  PlayerList m_players;
  // One list per mask column met, in the order met.
  std::vector<std::unique_ptr<PlayerList>> m_maskLists;
  // Placement of the sheet being walked in the top-level stage; one entry
  // per open child sheet.
  std::vector<Placement> m_placementStack;
  TAffine m_cameraPlacement;
  double m_cameraZ = 0;
  // Masks that apply to the next drawn column.
  std::vector<int> m_maskStack;
  int m_onionSkinDistance = 0;
  double m_fade = 0;
  bool m_is3D = false;
  OnionSkinMask m_onionSkinMask;
  int m_currentColumn = -1;
  bool m_isCurrentColumn = false;
  int m_walkedColumn = 0;

private:
  // The sheets being walked, outermost first: a child sheet already among
  // them is not walked again (a sheet holding itself would never end).
  std::vector<const TXsheet *> m_sheetStack;
};
