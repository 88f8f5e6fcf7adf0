#pragma once
// An animatable colour: four number parameters "Red", "Green", "Blue" and
// "Matte", each in [0, 1], not premultiplied.
#include "tdoubleparam.h"
#include "tparamset.h"
#include "tpixel.h"

class TPixelParam final : public TParamSet {
public:
  explicit TPixelParam(const TPixelD &defaultValue = TPixelD(1, 1, 1, 1));
  TPixelParam(const TPixelParam &other);

  TParam *clone() const override { return new TPixelParam(*this); }
  const TPersistDeclaration *getDeclaration() const override;

  TPixelD getValueD(double frame) const;
  // Sets the four channels at `frame` (as TDoubleParam::setValue), each
  // clamped to [0, 1]; told once.
  void setValueD(double frame, const TPixelD &colour, bool undoing = false);

  const TDoubleParamP &getRed() const { return m_r; }
  const TDoubleParamP &getGreen() const { return m_g; }
  const TDoubleParamP &getBlue() const { return m_b; }
  const TDoubleParamP &getMatte() const { return m_m; }

private:
  TDoubleParamP m_r, m_g, m_b, m_m;
};

using TPixelParamP = TDerivedSmartPointerT<TPixelParam, TParam>;
