#pragma once
// Drawings between two key vector drawings (the film strip's inbetween).
//
// Strokes are paired by index; each pair is brought to one chunk count
// (splitting chunks of the coarser stroke, its shape unchanged) and its
// control points, thickness included, move linearly. A stroke without a
// partner shows the first key's until t = 0.5 and the last key's from
// there. Styles, ids and region fills follow the first key; a last-key
// stroke shown alone takes a new id where a first-key stroke holds its own.
#include <memory>

#include "tvectorimage.h"

class TInbetween {
public:
  TInbetween(const TVectorImageP &first, const TVectorImageP &last);
  ~TInbetween();

  // A new drawing at t in [0, 1] (clamped): 0 is the first key, 1 the last.
  TVectorImageP tween(double t) const;

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
