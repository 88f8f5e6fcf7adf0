#pragma once
// TPegCenterControl: the fourteen pegs of a pegbar as lettered boxes A to N
// that can be marked, with a pegbar drawn under the marked run. A click on
// a box toggles its mark; a drag along the bottom strip slides all marks
// box by box. Positions y up.
#include "twidget.h"

class TPegCenterControl : public TWidget {
public:
  // 296 x 70; A, C and D marked.
  TPegCenterControl(TWidget *parent, const std::string &name);

  void draw() override;
  // A press below y 20 starts sliding the marks.
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  // Without a slide: toggles the box under the pointer, if any.
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &) override {}

  int getMask() const { return m_mask; }
  // Left edge of box i.
  int boxLeft(int i) const { return (getLx() - 272) / 2 + 20 * i; }
  // The box whose column (the box with its letter and the gap around it)
  // holds the point, or -1.
  int boxAt(const TPoint &p) const;
  // The marks slid from a start mask by a pointer move from x0 to x.
  static int slide(int mask, int x0, int x);

private:
  int m_mask = 13;
  int m_startMask = 0;
  int m_startX = 0;
  bool m_dragging = false;
};
