#pragma once
// The joiner, "T_Joiner": a drag from a free end of a stroke to a free end
// of another (or to the other end of the same stroke) joins them into one
// stroke (or closes it), as one undo step. The nearest free end is circled
// while hovering.
#include "tgeometry.h"
#include "ttool.h"

class JoinerTool final : public TTool {
public:
  JoinerTool();
  ~JoinerTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onEnter() override;
  void onLeave() override;
  void draw() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 27; }

  // For tests: the chosen ends (stroke index, control point index; -1 none).
  int getFirstStroke() const { return m_first; }
  int getFirstPoint() const { return m_firstPoint; }
  int getSecondStroke() const { return m_second; }
  int getSecondPoint() const { return m_secondPoint; }

private:
  void clear();

  bool m_inViewer = false, m_dragging = false;
  int m_first = -1, m_firstPoint = -1, m_second = -1, m_secondPoint = -1;
  TPointD m_dragPoint;
};
