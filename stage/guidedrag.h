#pragma once
// One drag of a guide out of a ruler: a press within 5 world units of a
// guide picks it up, elsewhere creates one; the moving guide is always
// the last of the list; the release keeps it unless the pointer ended past
// the ruler's outer edge. Each call answers whether the list changed, so
// the caller can mark the scene modified (the guides are saved with it).
#include <vector>

class TGuideDrag {
public:
  // v: the pointer's world coordinate along the ruler.
  bool press(std::vector<double> &guides, double v);
  // outside: the pointer is past the ruler's outer edge. Nothing unless
  // a press started a drag.
  bool drag(std::vector<double> &guides, double v, bool outside);
  bool release(std::vector<double> &guides);

  bool isDragging() const { return m_dragging; }
  // The moving guide is not drawn while this is set.
  bool isRemoving() const { return m_removing; }

private:
  bool m_dragging = false, m_removing = false;
};
