#pragma once
// The stroke selection tool, "T_StrokeArrow": picks strokes of the current
// vector drawing by clicking (Shift adds or removes) or with a rubber band
// (left to right: strokes inside it; right to left: strokes it touches),
// and moves, rotates, scales and mirrors them by the selection box and its
// handles or nudges them with the arrow keys; each finished edit is one
// undo step and keeps the fills. Its selection carries copy, cut, paste,
// delete and recolouring. In spline mode the drawing is a pegbar's motion
// path. World coordinates, y up.
#include <memory>
#include <vector>

#include "editposition.h"
#include "strokeselection.h"
#include "tguicommandtarget.h"
#include "toolutils.h"
#include "tproperty.h"
#include "ttool.h"
#include "tundo.h"

class StrokeArrowTool;

// Selected strokes moved by an affine: their control points and the fills
// of the drawing before and after, found again by id; the tool's box
// follows.
class UndoTransform final : public TUndo {
public:
  // `strokes` was built before the strokes moved.
  UndoTransform(std::unique_ptr<ToolUtils::UndoModifyListStroke> strokes, StrokeArrowTool *tool);
  int getSize() const override { return int(sizeof(*this)) + m_strokes->getSize(); }
  void undo() const override;
  void redo() const override;
  void onAdd() override { m_strokes->onAdd(); }

private:
  void shown() const;

  std::unique_ptr<ToolUtils::UndoModifyListStroke> m_strokes;
  StrokeArrowTool *m_tool;
};

class StrokeArrowTool final : public TTool, public TSelectionOwner {
public:
  // What the pointer is over, and what a press there does.
  enum Mode { Outside = 0, Inside = 1, Rotate = 2, Scale = 3, ScaleX = 4, ScaleY = 5, MirrorX = 6, MirrorY = 7 };

  StrokeArrowTool();
  ~StrokeArrowTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  bool keyDown(int key, unsigned modifiers, const TPoint &pos) override;
  void onActivate() override;
  void onDeactivate() override;
  void onImageChanged() override;
  void draw() override;
  TPropertyGroup *getProperties(int) override { return &m_properties; }
  int getTargetType() const override { return 0; }
  int getCursorId() const override;

  void onSelectionChanged() override;
  bool restoreSelection(TSelection *saved) override;

  // The mode at p (the pivot becomes the centre of the selection box).
  int getMode(const TPointD &p);
  // Transforms the selected strokes at once, as one undo step.
  void applyTransform(const TAffine &transform);
  // Selects a stroke (alone unless additive), or deselects it when it was
  // selected; with the same-style option every stroke of its style
  // follows. True when the stroke was not selected before.
  bool selectStroke(int index, bool additive);
  // The union of the selected strokes' boxes.
  void updateSelectionBox();
  // The shown angle for an accumulated one with Shift: a multiple of 45.
  static double snapAngle(double accumulated);

  StrokeSelection &getSelection() { return m_selection; }
  const TRectD &getSelectionBox() const { return m_selectionBox; }
  bool isRubberBandActive() const { return m_rubberBand; }
  TBoolProperty &getSameStyleOption() { return m_sameStyle; }
  void setPixelSize(double pixelSize) { m_pixelSize = pixelSize; }

private:
  void takeEditPosition();
  // A record of the selected strokes as they are now.
  std::unique_ptr<ToolUtils::UndoModifyListStroke> recordSelected(const TVectorImageP &image);
  void selectByRubberBand(const TPointD &p);
  // The action of "MI_ColorSelect" while the tool is current.
  void colorSelect() {}

  TPointD m_lastPos, m_currentPos, m_pressPos;
  TPointD m_pivot;
  // The strokes before the drag, from its first step to the release.
  std::unique_ptr<ToolUtils::UndoModifyListStroke> m_gesture;
  bool m_transformed = false, m_rubberBand = false, m_dragBlocked = false;
  double m_pixelSize = 1;
  double m_appliedAngle = 0, m_accumulatedAngle = 0;
  StrokeSelection m_selection;
  SelectionCommandList m_commands;
  int m_mode = Outside;
  TRectD m_selectionBox, m_rubberRect;
  TGuiCommandTarget<StrokeArrowTool> m_colorSelect;
  TBoolProperty m_sameStyle;
  TPropertyGroup m_properties;
};
