#pragma once
// The style picker, "T_PickStyle": pressing or dragging over a filled
// region or a stroke makes its style current; a gesture that changed the
// current style is one undo step.
#include "ttool.h"

class PickStyleTool final : public TTool {
public:
  PickStyleTool();
  ~PickStyleTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void draw() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 18; }

  // For tests: the squared size of a screen pixel.
  void setPixelSize2(double pixelSize2) { m_pixelSize2 = pixelSize2; }

private:
  void pick(const TPointD &pos);

  int m_previous = 0, m_picked = 0;
  double m_pixelSize2 = 1.0;
};
