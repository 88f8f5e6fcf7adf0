#pragma once
// The selected strokes of the current vector drawing, with the edit position
// of the drawing they belong to. Copies, cuts, deletes and pastes strokes
// through the generic clipboard commands (ImageData payloads; film-strip
// frames and exposure-sheet cells paste as strokes too) and recolours them.
//
// In spline mode the drawing is a pegbar's motion path: its single stroke
// is the path, and a drawing never stays without one (a style-3
// placeholder takes its place). GUI thread only.
#include <set>
#include <vector>

#include "editposition.h"
#include "tselection.h"
#include "tundo.h"
#include "tvectorimage.h"

class StrokeSelection final : public TSelection {
public:
  StrokeSelection() = default;

  TSelection *clone() const override;
  void selectNone() override;
  bool assign(TSelection *other) override;
  TDataP copy() override;
  TDataP cut() override;
  TDataP deleteContent() override { return cut(); }
  // Strokes at the next free place, 10 units right and down of an earlier
  // paste of the same strokes; the pasted strokes become the selection.
  TDataP paste(const TDataP &data) override { return paste(data, {}); }
  // The strokes take the ids the first paste gave them, when none of those
  // is in the drawing.
  void pasteAgain(const TDataP &data, const TDataP &replaced) override;
  void restoreContent(const TDataP &data, bool insert) override;

  // Records the current edit position as the selection's, then adds or
  // removes the index; the owner is told when `notify`.
  void select(int index, bool on, bool notify = true);
  bool isSelected(int index) const { return m_indices.count(index) > 0; }
  bool isEmpty() const { return m_indices.empty(); }
  // Ascending.
  const std::set<int> &getIndices() const { return m_indices; }

  // Gives the selected strokes of the current image the palette style:
  // a sketch style (10 to 19) only to sketch strokes, another stroke style
  // only to the other strokes; one undo step. Nothing for a fill-only
  // style.
  void changeColorStyle(int styleIndex);

  // Where a payload image pastes into the current image: moved 10 right and
  // 10 down for each earlier copy of its strokes found in place.
  static TAffine getPastePlacement(const TVectorImageP &payload);

  void setEditPosition(const EditPosition &position) { m_position = position; }
  const EditPosition &getEditPosition() const { return m_position; }
  void setSplineMode(bool on) { m_splineMode = on; }
  bool isSplineMode() const { return m_splineMode; }

private:
  // A paste whose strokes take the listed ids first.
  TDataP paste(const TDataP &data, std::vector<int> ids);
  TVectorImageP currentImageAtPosition();
  void selectOnlyPlaceholderOrNone(const TVectorImageP &image);

  std::set<int> m_indices;
  EditPosition m_position;
  bool m_splineMode = false;
};

// Strokes given another style, found again by id.
class UndoSetStrokeStyle final : public TUndo {
public:
  UndoSetStrokeStyle(const TVectorImageP &image, int newStyle) : m_image(image), m_newStyle(newStyle) {}
  // Records a stroke before it takes the new style.
  void add(int strokeId, int oldStyle) {
    m_strokeIds.push_back(strokeId);
    m_oldStyles.push_back(oldStyle);
  }
  bool isEmpty() const { return m_strokeIds.empty(); }
  int getSize() const override { return int(4 * (m_strokeIds.size() + m_oldStyles.size()) + 40); }
  void undo() const override;
  void redo() const override;

private:
  TVectorImageP m_image;
  std::vector<int> m_strokeIds, m_oldStyles;
  int m_newStyle;
};
