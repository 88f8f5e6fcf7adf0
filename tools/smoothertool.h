#pragma once
// The smoother, "T_Smoother": rubbing along a stroke pulls its control
// points toward the straight line across the rubbed span; the release
// simplifies the touched range, corners kept, as one undo step.
#include <memory>
#include <utility>

#include "tgeometry.h"
#include "tthickpoint.h"
#include "ttool.h"
#include "tvectorimage.h"

class TStroke;
namespace ToolUtils {
class UndoModifyStrokeAndPaint;
}

namespace SmootherMath {
// The modified range [lo, hi] of control points grown by the span a..b;
// on a closed stroke the range may run across the start (lo > hi).
// `count` is the control point count (lo == count, hi == -1: empty);
// `direction` the sign of the parameter change, negated on a wrapped span.
void growRange(int &lo, int &hi, int a, int b, bool closed, int count, int direction);
// lo down to even, an odd hi up by one: on-curve points.
void roundRange(int &lo, int &hi);
}  // namespace SmootherMath

class SmootherTool final : public TTool {
public:
  SmootherTool();
  ~SmootherTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onDeactivate() override;
  void onEnter() override { m_markShown = true; }
  void onLeave() override { m_markShown = false; }
  void draw() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 14; }

  // For tests.
  void setPixelSize(double p) { m_pixelSize = p; }
  bool isDragging() const { return m_dragging; }
  bool hasPendingUndo() const { return bool(m_undo); }
  std::pair<int, int> getRange() const { return {m_lo, m_hi}; }

private:
  // Ends the gesture leaving the stroke as it was at the press.
  void abandon();

  TStroke *m_stroke = nullptr;
  std::unique_ptr<TStroke> m_pressCopy;
  std::unique_ptr<ToolUtils::UndoModifyStrokeAndPaint> m_undo;
  double m_w0 = 0, m_w = 0;
  bool m_markShown = false, m_modified = false;
  TThickPoint m_mark;
  int m_index = -1;
  TPointD m_reference;
  double m_pixelSize = 1.0;
  int m_lo = -1, m_hi = -1;
  bool m_dragging = false;
  // The drawing the gesture began on.
  TVectorImageP m_image;
};
