/*
 * Builds a colour from four number parameters that sit in the set in a fixed order: red, green,
 * blue, matte. The typed members point at the same objects as the set, so reads and writes go
 * straight to the channels, and a write to all four is grouped by changeMembers.
 */
#include "tpixelparam.h"

#include <algorithm>

namespace {
// The starting value is clamped before the range is attached: 1.2 becomes 1.
TDoubleParamP makeChannel(double value) {
  TDoubleParamP channel(new TDoubleParam(std::clamp(value, 0.0, 1.0)));
  channel->setValueRange(0, 1, 0.001);
  return channel;
}
}  // namespace

TPixelParam::TPixelParam(const TPixelD &defaultValue)
    : m_r(makeChannel(defaultValue.r)), m_g(makeChannel(defaultValue.g)),
      m_b(makeChannel(defaultValue.b)), m_m(makeChannel(defaultValue.m)) {
  addParam(m_r, "Red");
  addParam(m_g, "Green");
  addParam(m_b, "Blue");
  addParam(m_m, "Matte");
}

// The base class copies the set first; the indices then rely on the addParam order above.
TPixelParam::TPixelParam(const TPixelParam &other)
    : TParamSet(other), m_r(getParam(0)), m_g(getParam(1)), m_b(getParam(2)),
      m_m(getParam(3)) {}

TPixelD TPixelParam::getValueD(double frame) const {
  return {m_r->getValue(frame), m_g->getValue(frame), m_b->getValue(frame),
          m_m->getValue(frame)};
}

void TPixelParam::setValueD(double frame, const TPixelD &colour, bool undoing) {
  changeMembers(frame, undoing, [&] {
    m_r->setValue(frame, colour.r, undoing);
    m_g->setValue(frame, colour.g, undoing);
    m_b->setValue(frame, colour.b, undoing);
    m_m->setValue(frame, colour.m, undoing);
  });
}

namespace {
TPersistDeclarationT<TPixelParam> declaration("pixelParam");
}

const TPersistDeclaration *TPixelParam::getDeclaration() const { return &declaration; }
