#pragma once
// Selected pegbar keyframes of the exposure sheet, by position (frame,
// column); column -1 is the camera, column c >= 0 the pegbar of column c.
// The clipboard payload keeps the keyframes at offsets from the top-left
// selected key, so they can be pasted elsewhere.
#include <map>
#include <set>
#include <utility>

#include "tdata.h"
#include "tpegbar.h"
#include "tselection.h"
#include "txsheet.h"

class XshKeyFrameData final : public TData {
public:
  using Position = std::pair<int, int>;  // (frame, column)

  explicit XshKeyFrameData(TXsheet *source) : m_source(source) {}
  TData *clone() const override;

  // Sets every keyframe at (frame, column) + its offset in `sheet` (the
  // source sheet when null), then sends TKeyFrameChange and TStageChange.
  // Always none.
  TDataP pasteAt(int frame, int column, TXsheet *sheet = nullptr) const;

  std::map<Position, PegbarKeyframe> m_keyframes;
  // Held, so a payload never refers to a freed sheet.
  TXsheetP m_source;
};

// Removes the pegbar's keyframe at the frame, or keys the frame with the
// values the pegbar has there; undoable either way. Then a global change,
// and the scene is marked changed.
void toggleKeyframe(TPegbar *pegbar, int frame);

class XshKeyFrameSelection final : public TSelection {
public:
  using Position = std::pair<int, int>;  // (frame, column)

  XshKeyFrameSelection() = default;

  static bool isKeyFrameData(const TDataP &data);

  void select(int frame, int column) { m_positions.insert({frame, column}); }
  void unselect(int frame, int column) { m_positions.erase({frame, column}); }
  bool isSelected(int frame, int column) const { return m_positions.count({frame, column}) > 0; }
  bool isEmpty() const { return m_positions.empty(); }
  const std::set<Position> &getPositions() const { return m_positions; }

  TSelection *clone() const override;
  void selectNone() override { m_positions.clear(); }
  bool assign(TSelection *other) override;
  TDataP copy() override;
  // Removes the selected keyframes (no undo record) and empties the set.
  TDataP cut() override;
  TDataP deleteContent() override { return cut(); }
  // Replaces the selected keyframes by the payload's, its top-left key at
  // the selection's top-left; the selection then holds the pasted keys.
  TDataP paste(const TDataP &data) override;
  void restoreContent(const TDataP &data, bool insert) override;

  // Pastes the payload at the first selected position into its source
  // sheet.
  void restoreAt(const TDataP &data);
  // Moves the selected keyframes by delta frames when every pegbar can;
  // false (nothing changed) otherwise or for 0. Sends nothing.
  bool shiftKeyframes(int delta);
  // The first selected frame, 0 when empty.
  int getFirstFrame() const;
  // "MI_SetKeyframes": toggles the key of the first selected position
  // (lowest frame, then lowest column; -1 the camera).
  void setKeyframes();

private:
  std::set<Position> m_positions;
};
