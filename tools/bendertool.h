#pragma once
// The bender, "T_Bender": a click sets the pivot, a press sets the bend
// line's other end, and the drag that follows turns the parts of the
// crossing strokes on the drag side around the pivot, bending them smoothly
// at the crossings. The release writes the strokes back as one undo step.
#include <map>
#include <memory>
#include <vector>

#include "tgeometry.h"
#include "tvectorimage.h"
#include "ttool.h"

class TStroke;
namespace ToolUtils {
class UndoModifyListStroke;
}

namespace BenderMath {
// The piece types of a stroke cut at n crossings: -1 rigid, else the bend
// type (0, 1 or 2).
std::vector<int> classify(int n, bool reversed);
// A bend piece's weight for its type and length.
double weight(int type, double length);
}  // namespace BenderMath

class BenderTool final : public TTool {
public:
  BenderTool();
  ~BenderTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void draw() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 7; }

  // For tests.
  int getState() const { return m_state; }
  TPointD getPivot() const { return m_pivot; }
  bool hasPendingUndo() const { return bool(m_undo); }
  void setPixelSize(double pixelSize) { m_pixelSize = pixelSize; }
  // The pieces of the touched strokes, in stroke order, with their types.
  std::vector<std::pair<TStroke *, int>> getPieces() const;

private:
  void reset();
  // Drops the pieces and the pending record, turning reversed strokes back.
  void abandon();
  void prepare(const TVectorImageP &image);
  void fixLine(const TVectorImageP &image, const TPointD &q);

  std::unique_ptr<ToolUtils::UndoModifyListStroke> m_undo;
  std::vector<bool> m_reversed;
  std::vector<TPointD> m_dragStart;
  bool m_active = false, m_setupPending = false;
  std::vector<std::pair<TStroke *, int>> m_bend;
  std::vector<TStroke *> m_rigid;
  std::map<TStroke *, std::vector<std::unique_ptr<TStroke>>> m_pieces;
  std::map<TStroke *, std::vector<int>> m_corners;
  double m_pixelSize = 1.0;
  int m_state = 1;
  TPointD m_pivot, m_direction, m_lastPoint;
  double m_side = 0;
  std::vector<int> m_touched;
  // The drawing the pieces belong to.
  TVectorImageP m_image;
};
