#pragma once
// The select filler, "T_SelectFiller": on release every region inside the
// dragged rectangle takes the current style, as one undo step. Vector
// drawings only.
#include "tgeometry.h"
#include "ttool.h"

class SelectFillerTool final : public TTool {
public:
  SelectFillerTool();
  ~SelectFillerTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onEnter() override;
  void draw() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 10; }

  bool isActive() const { return m_active; }

private:
  TRectD m_rect;
  bool m_active = false;
};
