/*
 * Moves one guide by keeping it last in the caller's list from press() to release(); no index is
 * stored, so the list must not be reordered in between.
 */
#include "guidedrag.h"

#include <utility>

#include "viewgrid.h"

bool TGuideDrag::press(std::vector<double> &guides, double v) {
  m_removing = false;
  m_dragging = true;
  const int picked = ViewGrid::pickGuide(guides, v);
  if (picked < 0) {
    guides.push_back(v);
    return true;
  }
  // Order does not matter to the drawing; it is not worth a modified scene.
  std::swap(guides[picked], guides.back());
  return false;
}

bool TGuideDrag::drag(std::vector<double> &guides, double v, bool outside) {
  if (!m_dragging || guides.empty()) return false;
  // Only the latest position counts: coming back inside keeps the guide.
  m_removing = outside;
  if (guides.back() == v) return false;
  guides.back() = v;
  return true;
}

bool TGuideDrag::release(std::vector<double> &guides) {
  if (!m_dragging) return false;
  const bool remove = m_removing && !guides.empty();
  if (remove) guides.pop_back();
  m_dragging = m_removing = false;
  return remove;
}
