#pragma once
// Finds the column whose drawing lies under a point of the stage: a filled
// region or an opaque raster pixel counts as distance 5, a vector stroke
// as its distance (squared, as TVectorImage::getNearestStroke answers it);
// a later (upper) player's area replaces any earlier hit, a later stroke
// wins only when nearer. Masks and colour-mapped images are ignored.
#include "stage.h"

namespace Stage {

class Picker final : public Visitor {
public:
  // point is in the coordinates of viewAff (the viewer passes the identity
  // and a stage point).
  Picker(const TAffine &viewAff, const TPointD &point);

  void onImage(const Player &player) override;
  void beginMask() override {}
  void endMask() override {}
  void enableMask() override {}
  void disableMask() override {}

  // -1 when nothing was hit, or the nearest hit is farther than 10000.
  int getColumnIndex() const;
  double getMinDistance() const { return m_minDistance; }

private:
  int m_column = -1;
  TPointD m_point;
  TAffine m_viewAff;
  double m_minDistance = 1e10;
};

}  // namespace Stage
