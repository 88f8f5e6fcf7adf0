#pragma once
// An animatable point: two number parameters "x" and "y".
#include "tdoubleparam.h"
#include "tgeometry.h"
#include "tparamset.h"

class TPointParam final : public TParamSet {
public:
  explicit TPointParam(const TPointD &defaultValue = TPointD());
  TPointParam(const TPointParam &other);

  TParam *clone() const override { return new TPointParam(*this); }
  const TPersistDeclaration *getDeclaration() const override;

  TPointD getValue(double frame) const;
  // Sets both coordinates at `frame` (as TDoubleParam::setValue); told once.
  void setValue(double frame, const TPointD &point, bool undoing = false);

  const TDoubleParamP &getX() const { return m_x; }
  const TDoubleParamP &getY() const { return m_y; }

private:
  TDoubleParamP m_x, m_y;
};

using TPointParamP = TDerivedSmartPointerT<TPointParam, TParam>;
