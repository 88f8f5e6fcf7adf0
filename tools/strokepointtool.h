#pragma once
// The stroke point tool, "T_ModifyStroke": grabs the point of a stroke
// nearest to the press and drags it, the stroke bending smoothly over a
// stretch around it; the release writes the new shape as one undo step.
#include <memory>
#include <vector>

#include "reshapeutils.h"
#include "tproperty.h"
#include "tthickpoint.h"
#include "ttool.h"
#include "tvectorimage.h"

class TStroke;
namespace ToolUtils {
class UndoModifyStrokeAndPaint;
}

namespace StrokePointMath {
// Half-length of the bent stretch for the option value v on a stroke of
// the given length: about 5 v, never below it, the whole stroke at 100.
double grabReach(double v, double length);
}  // namespace StrokePointMath

class ModifyStrokeTool final : public TTool {
public:
  ModifyStrokeTool();
  ~ModifyStrokeTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onDeactivate() override;
  void onEnter() override { m_inside = true; }
  void onLeave() override {
    if (!m_pressed) m_inside = false;
  }
  void draw() override;
  TPropertyGroup *getProperties(int) override { return &m_properties; }
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 19; }

  // For tests.
  void setPixelSize(double p) { m_pixelSize = p; }
  bool hasPendingUndo() const { return bool(m_undo); }
  double getReach() const { return m_reach; }
  const ReshapeUtils::Cut &getCut() const { return m_cut; }
  const std::vector<double> &getOffsets() const { return m_offsetsA; }
  TRangeProperty<double> &pinch() { return m_pinch; }

private:
  // Drops the working pieces and the pending record; the image is untouched.
  void abandon();

  ReshapeUtils::Cut m_cut;  // working strokes A (first) and B (second)
  std::unique_ptr<TStroke> m_savedCopy;
  std::vector<double> m_offsetsA, m_offsetsB;
  std::unique_ptr<ToolUtils::UndoModifyStrokeAndPaint> m_undo;
  double m_w = 0, m_pixelSize = 1.0, m_reach = 1.0;
  bool m_inside = false;
  int m_index = -1;
  TPointD m_pressPoint, m_lastPoint;
  bool m_pressed = false;
  TThickPoint m_hover;
  bool m_hoverFound = false;
  std::vector<int> m_cornersA, m_cornersB;
  TRangeProperty<double> m_pinch;
  TPropertyGroup m_properties;
  // The drawing and stroke the gesture began on.
  TVectorImageP m_image;
  TStroke *m_stroke = nullptr;
};
