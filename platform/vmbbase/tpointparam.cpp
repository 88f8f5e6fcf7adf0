/*
 * Builds a point from two number parameters, x at index 0 and y at index 1 of the set. The typed
 * members share those objects, and changeMembers groups a write to both.
 */
#include "tpointparam.h"

TPointParam::TPointParam(const TPointD &defaultValue)
    : m_x(new TDoubleParam(defaultValue.x)), m_y(new TDoubleParam(defaultValue.y)) {
  addParam(m_x, "x");
  addParam(m_y, "y");
}

// The base copy must come first, as getParam reads the copied set.
TPointParam::TPointParam(const TPointParam &other)
    : TParamSet(other), m_x(getParam(0)), m_y(getParam(1)) {}

TPointD TPointParam::getValue(double frame) const {
  return {m_x->getValue(frame), m_y->getValue(frame)};
}

void TPointParam::setValue(double frame, const TPointD &point, bool undoing) {
  changeMembers(frame, undoing, [&] {
    m_x->setValue(frame, point.x, undoing);
    m_y->setValue(frame, point.y, undoing);
  });
}

namespace {
TPersistDeclarationT<TPointParam> declaration("pointParam");
}

const TPersistDeclaration *TPointParam::getDeclaration() const { return &declaration; }
