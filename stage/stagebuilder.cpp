/*
 * Turns a sheet row or a level frame into a list of players, then plays that list to a visitor.
 * addFrame goes through the columns, addColumn adds onion skins, and addCell makes a player or
 * goes back into addFrame for a child sheet. Placement, masks, onion distance and current column
 * travel in members of the builder, so each step must restore what it changed before the next
 * column is read. Mask columns get lists of their own, which players refer to by index and visit
 * replays when needed.
 */
#include "stagebuilder.h"

#include <algorithm>
#include <cmath>

#include "depthplacement.h"
#include "timage.h"
#include "tlevel.h"
#include "tpegbar.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"

namespace {

// Onion skins are added before their column's own cell, so at equal z the stable order keeps them
// beneath it.
void sortByZ(StageBuilder::PlayerList &list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Stage::Player &a, const Stage::Player &b) { return a.m_z < b.m_z; });
}

}  // namespace

double Stage::Player::onionSkinFade(double distance) {
  // The sign does not matter: at distance 2 or -2 this gives 0.5 + 0.45 * (1 - 1 / 1.3), about
  // 0.604.
  return 0.5 + 0.45 * (1 - 1 / (0.15 * std::fabs(distance) + 1));
}

// The bottom entry stands for the top-level sheet, so addCell can read back() at any depth.
StageBuilder::StageBuilder() { m_placementStack.push_back(Placement()); }

StageBuilder::~StageBuilder() = default;

void StageBuilder::addFrame(PlayerList &list, TXsheet *sheet, int row, int depth) {
  // Masks below base belong to the enclosing sheets and must survive this one.
  const size_t base = m_maskStack.size();
  m_sheetStack.push_back(sheet);
  const int count = sheet->getColumnCount();
  for (int c = 0; c < count; ++c) {
    // Set at the top level only, so players from child sheets keep the column and flag of the
    // top-level column that holds them.
    if (depth == 0) {
      m_walkedColumn = c;
      m_isCurrentColumn = c == m_currentColumn;
    }
    TXshColumn *column = sheet->getColumn(c);
    if (column && !column->isEmpty() && !(column->getStatus() & TXshColumn::Off)) {
      if (column->getStatus() & TXshColumn::MaskMode) {
        // A mask's own players carry no masks.
        std::vector<int> saved;
        saved.swap(m_maskStack);
        const int index = int(m_maskLists.size());
        // Each list sits behind a unique_ptr because walking the mask column may meet further
        // masks in a child sheet and grow m_maskLists; maskList must stay valid through that.
        m_maskLists.push_back(std::make_unique<PlayerList>());
        PlayerList &maskList = *m_maskLists.back();
        addColumn(maskList, sheet, row, c, depth);
        sortByZ(maskList);
        m_maskStack.swap(saved);
        // Pushed after the enclosing masks are back, which keeps the order outermost first.
        m_maskStack.push_back(index);
        continue;
      }
      addColumn(list, sheet, row, c, depth);
    }
    // Masks in slots 0 and 1 both clip slot 2 and end here, so slot 3 is free of them. An empty or
    // switched-off column ends them too.
    m_maskStack.resize(base);
  }
  m_sheetStack.pop_back();
  // Players of child sheets were appended to the same list, so one sort at the top interleaves
  // them with the parent's by z.
  if (depth == 0) sortByZ(list);
}

void StageBuilder::addColumn(PlayerList &list, TXsheet *sheet, int row, int c, int depth) {
  if (depth == 0 && c == m_currentColumn && m_onionSkinMask.isActive()) {
    std::vector<int> frames;
    m_onionSkinMask.getFrames(row, frames);
    for (int f : frames) {
      // Kept in a member so that players inside a child sheet get it too. For row 10 and frame 8
      // it is -2; it must be 0 again before the column's own cell is added.
      m_onionSkinDistance = f - row;
      addCell(list, sheet, f, c, 0);
      m_onionSkinDistance = 0;
    }
  }
  addCell(list, sheet, row, c, depth);
}

void StageBuilder::addCell(PlayerList &list, TXsheet *sheet, int row, int c, int depth) {
  TXshColumnP column = sheet->getColumn(c);
  if (!column) return;
  // Read without making the column's pegbar: drawing changes nothing.
  const TAffine columnPlacement = sheet->getPlacement(TPegbarId::getColumnId(c), row);
  const double columnZ = sheet->getZ(TPegbarId::getColumnId(c), row);
  const Placement top = m_placementStack.back();

  if (TXshChildColumn *child = column->getChildColumn()) {
    TXsheet *childSheet = child->getXsheet();
    if (!childSheet) return;
    if (std::find(m_sheetStack.begin(), m_sheetStack.end(), childSheet) != m_sheetStack.end())
      return;
    // With an offset of 5, row 12 of the parent shows row 7 of the child.
    const int childRow = row - child->getOffset();
    TPegbar *childCamera = childSheet->getPegbar(TPegbarId::CameraId);
    const TAffine childCameraPlacement = childCamera->getPlacement(childRow);
    const double childCameraZ = childCamera->getZ(childRow);
    // A camera scaled to nothing sees nothing.
    if (childCameraPlacement.det() == 0) return;
    // Undoing the child's camera puts what that camera frames at the column's placement. With a
    // column z of 3 and a child camera z of 1, everything in the child moves by 2.
    m_placementStack.push_back({top.m_placement * columnPlacement * childCameraPlacement.inv(),
                                top.m_z + (columnZ - childCameraZ)});
    addFrame(list, childSheet, childRow, depth + 1);
    m_placementStack.pop_back();
    return;
  }

  const TXshCell &cell = sheet->getCell(row, c);
  if (cell.isEmpty()) return;
  Stage::Player player;
  // The level keeps the image alive.
  player.m_image = cell.getImage().getPointer();
  const TAffine placement = top.m_placement * columnPlacement;
  const double z = columnZ + top.m_z;
  TAffine scaled;
  const bool visible = computeDepthPlacement(scaled, m_cameraPlacement, m_cameraZ, placement, z);
  if (m_is3D)
    player.m_placement = placement;
  else if (!visible)
    return;
  else
    player.m_placement = scaled;
  player.m_z = z;
  player.m_onionSkinDistance = m_onionSkinDistance;
  player.m_fade = m_fade;
  player.m_column = m_walkedColumn;
  player.m_isCurrentColumn = m_isCurrentColumn;
  // A copy, since the stack shrinks as the walk goes on.
  player.m_masks = m_maskStack;
  list.push_back(std::move(player));
}

void StageBuilder::addLevelFrame(PlayerList &list, TXshLevel *level, const TFrameId &fid) {
  TLevelP frames = level ? level->getLevel() : TLevelP();
  auto imageOf = [&](const TFrameId &id) -> TImage * {
    return frames ? frames->frame(id).getPointer() : nullptr;
  };
  // Frame id 5 is frame 4 here; an onion frame 2 then fetches id 3 at distance -2.
  const int current = fid.getNumber() - 1;
  if (m_onionSkinMask.isActive()) {
    std::vector<int> onionFrames;
    m_onionSkinMask.getFrames(current, onionFrames);
    for (int f : onionFrames) {
      Stage::Player player;
      player.m_image = imageOf(TFrameId(f + 1));
      player.m_onionSkinDistance = f - current;
      list.push_back(player);
    }
  }
  Stage::Player player;
  player.m_image = imageOf(fid);
  player.m_isCurrentColumn = true;
  list.push_back(player);
}

// Keeps the open masks as a stack and changes only what differs from the previous player. With 0
// and 1 open and a player needing 0 and 2, mask 1 is disabled, then mask 2 is drawn and enabled
// while 0 stays open. A mask needed again after being closed is drawn again.
void StageBuilder::visit(const PlayerList &list, Stage::Visitor &visitor) {
  std::vector<int> open;
  for (const Stage::Player &player : list) {
    const std::vector<int> &masks = player.m_masks;
    size_t common = 0;
    while (common < open.size() && common < masks.size() && open[common] == masks[common])
      ++common;
    if (open.size() > common || masks.size() > common) {
      while (open.size() > common) {
        open.pop_back();
        visitor.disableMask();
      }
      for (size_t k = common; k < masks.size(); ++k) {
        const int m = masks[k];
        visitor.beginMask();
        // The nested call has its own open list and closes it before returning, so endMask meets
        // no leftover masks of the mask's players.
        visit(*m_maskLists[m], visitor);
        visitor.endMask();
        open.push_back(m);
        visitor.enableMask();
      }
    }
    visitor.onImage(player);
  }
  for (size_t k = 0; k < open.size(); ++k) visitor.disableMask();
}

void visitStage(Stage::Visitor &visitor, TXsheet *xsheet, int row, int currentColumn,
                const OnionSkinMask &mask, bool is3D) {
  if (!xsheet) return;
  StageBuilder builder;
  TPegbar *camera = xsheet->getPegbar(TPegbarId::CameraId);
  builder.m_cameraPlacement = camera->getPlacement(row);
  builder.m_cameraZ = camera->getZ(row);
  builder.m_is3D = is3D;
  builder.m_currentColumn = currentColumn;
  builder.m_onionSkinMask = mask;
  builder.addFrame(builder.m_players, xsheet, row, 0);
  builder.visit(builder.m_players, visitor);
}

void visitStageNoOnionSkin(Stage::Visitor &visitor, TXsheet *xsheet, int row) {
  // Column -1 matches no slot, so no player is flagged as current.
  visitStage(visitor, xsheet, row, -1, OnionSkinMask(), false);
}

void visitLevelFrame(Stage::Visitor &visitor, TXshLevel *level, const TFrameId &fid,
                     const OnionSkinMask &mask) {
  StageBuilder builder;
  builder.m_onionSkinMask = mask;
  builder.addLevelFrame(builder.m_players, level, fid);
  builder.visit(builder.m_players, visitor);
}
