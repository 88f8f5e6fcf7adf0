/*
 * Holds the stroke a pegbar travels on and stores it as a plain run of control points.
 */
#include "tpegbarspline.h"

#include <vector>

#include "tistream.h"
#include "tostream.h"
#include "tstroke.h"

namespace {
TPersistDeclarationT<TPegbarSpline> splineDeclaration("pegbarspline");
}

TPegbarSpline::TPegbarSpline() : m_stroke(std::make_unique<TStroke>()) { m_stroke->setStyle(3); }

TPegbarSpline::TPegbarSpline(const TStroke &stroke) : m_stroke(std::make_unique<TStroke>(stroke)) {
  m_stroke->setStyle(3);
}

TPegbarSpline::~TPegbarSpline() = default;

// A straight path 20 long, centered on the origin: position 0.25 lies at x = -5 and 0.5 at the
// origin.
TStroke TPegbarSpline::makeDefaultStroke() {
  std::vector<TThickPoint> points = {TThickPoint(-10, 0, 0), TThickPoint(0, 0, 0), TThickPoint(10, 0, 0)};
  return TStroke(points);
}

void TPegbarSpline::saveData(TOStream &os) {
  for (int i = 0; i < m_stroke->getControlPointCount(); ++i) {
    const TThickPoint &p = m_stroke->getControlPoint(i);
    os << p.x << p.y << p.thick;
  }
}

// No count is stored, so points are read in threes until the stream reports its end. A new stroke
// replaces the old one, so the style has to be set again.
void TPegbarSpline::loadData(TIStream &is) {
  std::vector<TThickPoint> points;
  while (!is.eos()) {
    TThickPoint p;
    is >> p.x >> p.y >> p.thick;
    points.push_back(p);
  }
  m_stroke = std::make_unique<TStroke>(points);
  m_stroke->setStyle(3);
}

const TPersistDeclaration *TPegbarSpline::getDeclaration() const { return &splineDeclaration; }
