#pragma once
// The cutter, "T_Cutter": a green mark follows the stroke nearest to the
// pointer; a click cuts a gap into that stroke there, one unit longer than
// the stroke's thickness, as one undo step.
#include <utility>
#include <vector>

#include "tgeometry.h"
#include "ttool.h"

class TStroke;

namespace CutterMath {
using Intervals = std::vector<std::pair<double, double>>;
// The parameter intervals kept when a gap of (thick + 1) / 2 on each side
// of parameter w is cut out of the stroke; empty when nothing is to be cut
// (w outside [0, 1], a zero-length gap, or a gap covering a whole open
// stroke).
Intervals keptIntervals(const TStroke &stroke, double w, double thick);
}  // namespace CutterMath

class CutterTool final : public TTool {
public:
  CutterTool();
  ~CutterTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onEnter() override;
  void onLeave() override;
  void draw() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 8; }

  // For tests: whether a mark is shown, and where.
  bool isHovering() const { return m_speed != TPointD(); }
  TPointD getMarkPoint() const { return m_point; }

private:
  TPointD m_point, m_speed;
  double m_thick = 0, m_w = 0;
};
