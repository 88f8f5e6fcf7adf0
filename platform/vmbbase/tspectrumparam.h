#pragma once
// Colour gradients: TSpectrum, the gradient at one frame, and
// TSpectrumParam, an animatable gradient whose keys each have an animatable
// position in [0, 1] and an animatable colour.
#include <utility>
#include <vector>

#include "tdoubleparam.h"
#include "tparamset.h"
#include "tpixel.h"
#include "tpixelparam.h"

class TSpectrum {
public:
  using Key = std::pair<double, TPixelD>;  // position, straight colour

  TSpectrum() = default;
  explicit TSpectrum(std::vector<Key> keys);

  // The colour at position t as a raster pixel (premultiplied), blended
  // linearly between the keys around t (premultiplied, so transparent keys
  // do not darken their neighbours); the first or last key's colour outside
  // them; transparent without keys.
  TPixelRGBM32 getValue(double t) const;

  // Keys by increasing position.
  const std::vector<Key> &getKeys() const { return m_keys; }

private:
  std::vector<Key> m_keys;
};

class TSpectrumParam final : public TParamSet {
public:
  // One key per entry, in this order (keys keep their order; positions need
  // not increase).
  explicit TSpectrumParam(const std::vector<TSpectrum::Key> &keys = {});
  TSpectrumParam(const TSpectrumParam &other);

  TParam *clone() const override { return new TSpectrumParam(*this); }
  // Takes the keys of another gradient, adding or removing keys at the end
  // as needed; keys kept stay the same objects. Told once.
  void copy(const TParam &src, bool undoing = false) override;

  // Stored form: one "key" element per key holding "position" and "color".
  // Reading makes as many keys as the stream has (keys kept stay the same
  // objects); a damaged form throws TException and changes nothing.
  void loadData(TIStream &is) override;
  const TPersistDeclaration *getDeclaration() const override;

  int getKeyCount() const { return getParamCount(); }
  // Throw TException for a bad index.
  TDoubleParamP getPosition(int index) const;
  TPixelParamP getColor(int index) const;

  TSpectrum getValue(double frame) const;

  // Sets a key's position (clamped to [0, 1]) and colour at `frame`; told
  // once. Throws TException for a bad index.
  void setValue(double frame, int index, double position, const TPixelD &colour,
                bool undoing = false);
  // Appends a key (position clamped to [0, 1]); told once.
  void addKey(double position, const TPixelD &colour, bool undoing = false);
  // Throws TException for a bad index.
  void removeKey(int index, bool undoing = false);

private:
  void appendKey(double position, const TPixelD &colour);
  // Takes the keys of `source`, adding or removing keys at the end.
  void adopt(const TSpectrumParam &source, bool undoing = false);
};

using TSpectrumParamP = TDerivedSmartPointerT<TSpectrumParam, TParam>;
