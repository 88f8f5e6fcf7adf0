#pragma once
// The motion path of a pegbar: one stroke, always of style 3.
#include <memory>

#include "tpersist.h"
#include "tsmartpointer.h"

class TStroke;

class TPegbarSpline final : public TSmartObject, public TPersist {
public:
  // An empty stroke (for the stream to fill).
  TPegbarSpline();
  // Holds a copy of the stroke.
  explicit TPegbarSpline(const TStroke &stroke);
  ~TPegbarSpline() override;

  TStroke *getStroke() const { return m_stroke.get(); }

  // The stroke (-10, 0), (0, 0), (10, 0) with thickness 0.
  static TStroke makeDefaultStroke();

  // x, y and thickness of each control point; read until the element ends.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  std::unique_ptr<TStroke> m_stroke;
};

using TPegbarSplineP = TSmartPointerT<TPegbarSpline>;
