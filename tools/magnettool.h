#pragma once
// The magnet, "T_Warp": the parts of the visible strokes inside a red
// circle around the press follow the drag with a smooth fall-off; the
// release joins cut strokes again as one undo step.
#include <memory>
#include <vector>

#include "reshapeutils.h"
#include "tproperty.h"
#include "ttool.h"
#include "tvectorimage.h"

class TStroke;
namespace ToolUtils {
class UndoModifyListStroke;
}

namespace MagnetMath {
// The magnet radius in world units for the option value.
double radius(double v);
}  // namespace MagnetMath

// One stroke cut by the circle.
struct MagnetSplit {
  TStroke *m_stroke = nullptr;
  ReshapeUtils::StrokeList m_pieces;
  std::vector<TStroke *> m_inside;
};

class WarpTool final : public TTool {
public:
  WarpTool();
  ~WarpTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onDeactivate() override;
  void onEnter() override;
  void onLeave() override { m_radius = -1.0; }
  void draw() override;
  TPropertyGroup *getProperties(int) override { return &m_properties; }
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 16; }

  // For tests.
  void setPixelSize(double p) { m_pixelSize = p; }
  double getRadius() const { return m_radius; }
  bool hasPendingUndo() const { return bool(m_undo); }
  const std::vector<MagnetSplit> &getSplits() const { return m_splits; }
  const std::vector<TStroke *> &getWholeStrokes() const { return m_whole; }
  TRangeProperty<double> &magnet() { return m_magnet; }

private:
  // Ends the gesture, whole strokes back as they were at the press.
  void abandon();
  void clear();

  bool m_pressed = false;
  TPointD m_pressPoint, m_lastPoint, m_currentPoint, m_previousPoint;
  double m_radius = -1.0, m_pixelSize = 1.0;
  std::unique_ptr<ToolUtils::UndoModifyListStroke> m_undo;
  std::vector<MagnetSplit> m_splits;
  std::vector<TStroke *> m_whole;
  std::vector<std::vector<TThickPoint>> m_wholeBefore;
  std::vector<int> m_wholeCopy;  // each whole stroke's saved copy
  ReshapeUtils::StrokeList m_savedCopies;
  std::vector<int> m_indices;
  std::vector<std::vector<int>> m_wholeCorners, m_pieceCorners;
  bool m_moved = false;
  TRangeProperty<double> m_magnet;
  TPropertyGroup m_properties;
  // The drawing the gesture began on.
  TVectorImageP m_image;
};
