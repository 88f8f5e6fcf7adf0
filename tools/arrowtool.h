#pragma once
// The pegbar arrow, "T_Arrow": drags in the viewer move the current pegbar,
// or, on its handles, rotate it, scale it, move it in depth, slide it along
// its motion path or move its centre. Each drag keys the channels at the
// current row and is one undo step. Works in pegbar mode only.
#include "tgeometry.h"
#include "tpegbarid.h"
#include "ttool.h"
#include "tundo.h"

// One channel (or the x/y and sx/sy pairs, or the centre) of a pegbar at a
// row, before and after a drag.
class UndoSetPegbarParam final : public TUndo {
public:
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override;
  void redo() const override;

  TPegbarId m_pegbar;
  bool m_isCenter = false;
  int m_channel = 0;
  int m_row = 0;
  double m_oldValue = 0, m_newValue = 0;
  double m_oldValue2 = 0, m_newValue2 = 0;
  bool m_filled = false;

private:
  void put(double value, double value2) const;
};

class ArrowTool final : public TTool {
public:
  // Drag modes; also the handles' pick names.
  enum Mode { Move = 1, Rotate = 2, Scale = 3, Center = 6, Depth = 7 };

  ArrowTool();
  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void draw() override;
  int getTargetType() const override { return 1; }
  int getCursorId() const override;

  // For tests.
  int getDragMode() const { return m_dragMode; }
  int getHoverHandle() const { return m_hoverHandle; }
  bool isDragging() const { return m_dragging; }

private:
  UndoSetPegbarParam *record();

  TPointD m_lastPos, m_pos, m_pivot;
  bool m_dragging = false, m_changed = false;
  UndoSetPegbarParam *m_undo = nullptr;
  int m_dragMode = Move;
  int m_hoverHandle = -1;
  double m_scaleFactor = 1.0;
  double m_pixelSize = 1.0;
  TPoint m_previousWinPos, m_dragWinPos, m_depthWinPos;
};
