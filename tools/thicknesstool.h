#pragma once
// The thickness tool, "T_ModifyThickness": dragging up from a point of a
// stroke thickens a stretch around it, dragging down thins it, with a
// smooth fall-off; the stretch is shown in red before the press. The
// release writes the result into the stroke as one undo step.
#include <memory>
#include <vector>

#include "reshapeutils.h"
#include "tproperty.h"
#include "tthickpoint.h"
#include "ttool.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

class TStroke;
namespace ToolUtils {
class UndoModifyStrokeAndPaint;
}

namespace ThicknessMath {
// The thickness change at the centre for a vertical drag of dy world units.
double amount(double dy);
// The action radius for the option value v (at least 5) on a stroke of
// the given length.
double radius(double v, double length);
// The steepest change of thickness per unit of length between the centre
// (thickness tc) and the ends (t0 at offset d0, tn at offset dn).
double slope(double t0, double tc, double tn, double d0, double dn);
}  // namespace ThicknessMath

class ModifyThicknessTool final : public TTool {
public:
  ModifyThicknessTool();
  ~ModifyThicknessTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onDeactivate() override;
  void onEnter() override;
  void onLeave() override;
  void draw() override;
  TPropertyGroup *getProperties(int) override { return &m_properties; }
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 20; }

  // For tests.
  void setPixelSize(double p) { m_pixelSize = p; }
  bool isDragging() const { return m_dragging; }
  bool hasPendingUndo() const { return bool(m_undo); }
  double getRadius() const { return m_radius; }
  const TStroke *getWork() const { return m_work.get(); }
  const ReshapeUtils::Cut &getCut() const { return m_cut; }
  TRangeProperty<double> &strength() { return m_strength; }

private:
  // Ends the gesture, the stroke back as it was with its style.
  void abandon();
  // Remakes the working copies from the press and applies amount k.
  void deform(double k, int sign);
  void drawWithPreviewStyle(const TStroke *stroke);

  std::unique_ptr<TStroke> m_work, m_work2;  // changed copies of the pieces
  TStroke *m_base = nullptr, *m_base2 = nullptr;
  ReshapeUtils::Cut m_cut;
  std::unique_ptr<ToolUtils::UndoModifyStrokeAndPaint> m_undo;
  double m_w = 0, m_c1 = 0, m_c2 = 0;
  int m_savedStyle = 0;
  std::vector<double> m_d1, m_d2;
  double m_radius = 1.0, m_pixelSize = 1.0;
  int m_index = -1;
  TPointD m_lastPoint, m_pressPoint;
  bool m_dragging = false;
  TThickPoint m_mark;
  bool m_markShown = false, m_previewShown = false;
  TRangeProperty<double> m_strength;
  TPropertyGroup m_properties;
  TVectorPaletteP m_previewPalette;
  int m_previewStyle = 0;
  // The drawing and stroke the gesture began on.
  TVectorImageP m_image;
  TStroke *m_stroke = nullptr;
};
