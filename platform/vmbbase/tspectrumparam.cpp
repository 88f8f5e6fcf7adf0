/*
 * Evaluates gradients in two stages. TSpectrumParam keeps a set of nested sets, one per key, with
 * position at index 0 and colour at index 1; getValue samples them all at one frame into a
 * TSpectrum, which sorts the samples and blends between neighbours. Edits to the key list go
 * through appendKey, removeParam and adopt, and the public edits wrap these in changeMembers.
 */
#include "tspectrumparam.h"

#include <algorithm>
#include <cmath>

#include "texception.h"
#include "tistream.h"

TSpectrum::TSpectrum(std::vector<Key> keys) : m_keys(std::move(keys)) {
  // Stable, so keys at the same position keep their given order. With two keys at 0.5 between
  // others, the blend runs up to the first and goes on from the second, a hard edge.
  std::stable_sort(m_keys.begin(), m_keys.end(),
                   [](const Key &a, const Key &b) { return a.first < b.first; });
}

TPixelRGBM32 TSpectrum::getValue(double t) const {
  if (m_keys.empty()) return TPixelRGBM32();
  auto premultiplied = [](const TPixelD &c) {
    double m = std::clamp(c.m, 0.0, 1.0);
    return TPixelD(std::clamp(c.r, 0.0, 1.0) * m, std::clamp(c.g, 0.0, 1.0) * m,
                   std::clamp(c.b, 0.0, 1.0) * m, m);
  };
  TPixelD c;
  // Written as a negation so that a NaN position also takes the first key's colour instead of
  // reaching the search below.
  if (!(t > m_keys.front().first))
    c = premultiplied(m_keys.front().second);
  else if (t >= m_keys.back().first)
    c = premultiplied(m_keys.back().second);
  else {
    // Here t lies above the first key and below the last, so the search finds neither begin nor
    // end, and both next and next - 1 exist.
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), t,
                                 [](double v, const Key &k) { return v < k.first; });
    auto prev = next - 1;
    TPixelD a = premultiplied(prev->second), b = premultiplied(next->second);
    double span = next->first - prev->first;
    // Example: transparent white at 0 and opaque red at 1 give u = 0.25 at t = 0.25.
    // Premultiplied, the white is all zeros, so the result is (0.25, 0, 0, 0.25), stored as (64,
    // 0, 0, 64).
    double u = span > 0 ? (t - prev->first) / span : 0;
    c = TPixelD(a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u,
                a.m + (b.m - a.m) * u);
  }
  auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return TPixelRGBM32(byte(c.r), byte(c.g), byte(c.b), byte(c.m));
}

namespace {
// A key: a set of "position" and "color".
TParamSetP keyAt(const TParamSet &spectrum, int index) {
  if (index < 0 || index >= spectrum.getParamCount())
    throw TException("TSpectrumParam: key index out of range");
  return TParamSetP(spectrum.getParam(index));
}
}  // namespace

TSpectrumParam::TSpectrumParam(const std::vector<TSpectrum::Key> &keys) {
  for (const TSpectrum::Key &key : keys) appendKey(key.first, key.second);
}

TSpectrumParam::TSpectrumParam(const TSpectrumParam &other) : TParamSet(other) {}

void TSpectrumParam::appendKey(double position, const TPixelD &colour) {
  TDoubleParamP pos(new TDoubleParam(std::clamp(position, 0.0, 1.0)));
  pos->setValueRange(0, 1, 0.001);
  TParamSetP key(new TParamSet);
  // Position before colour: getPosition and getColor fetch them by index 0 and 1.
  key->addParam(pos, "position");
  key->addParam(TParamP(new TPixelParam(colour)), "color");
  addParam(key, "key");
}

void TSpectrumParam::loadData(TIStream &is) {
  // The stream is read into a separate object, so an exception on the way leaves this one as it
  // was.
  TSpectrumParam read;
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag != "key") throw TException(is.getPlace() + ": TSpectrumParam: unexpected tag <" + tag + ">");
    // A placeholder key provides the nested position and colour for the next line to read into.
    read.appendKey(0, TPixelD());
    is >> *read.getParam(read.getKeyCount() - 1);
    is.closeChild();
  }
  ForwardingPause pause(*this);
  adopt(read);
}

void TSpectrumParam::adopt(const TSpectrumParam &source, bool undoing) {
  while (getKeyCount() > source.getKeyCount()) removeParam(getParam(getKeyCount() - 1));
  while (getKeyCount() < source.getKeyCount()) appendKey(0, TPixelD());
  // The counts match by now, so keys pair up by index. Going from two keys to three appends one
  // placeholder, then copies all three.
  for (int i = 0; i < getKeyCount(); ++i) getParam(i)->copy(*source.getParam(i), undoing);
}

void TSpectrumParam::copy(const TParam &src, bool undoing) {
  const TSpectrumParam *source = dynamic_cast<const TSpectrumParam *>(&src);
  if (!source) throw TException("TSpectrumParam: cannot take the value of another kind of parameter");
  if (source == this) return;
  changeMembers(0, undoing, [&] { adopt(*source, undoing); });
}

TDoubleParamP TSpectrumParam::getPosition(int index) const {
  return TDoubleParamP(keyAt(*this, index)->getParam(0));
}

TPixelParamP TSpectrumParam::getColor(int index) const {
  return TPixelParamP(keyAt(*this, index)->getParam(1));
}

TSpectrum TSpectrumParam::getValue(double frame) const {
  std::vector<TSpectrum::Key> keys;
  for (int i = 0; i < getKeyCount(); ++i)
    keys.emplace_back(getPosition(i)->getValue(frame), getColor(i)->getValueD(frame));
  return TSpectrum(std::move(keys));
}

void TSpectrumParam::setValue(double frame, int index, double position, const TPixelD &colour,
                              bool undoing) {
  // Both lookups come before changeMembers, so a bad index throws before a change has begun.
  TDoubleParamP pos = getPosition(index);
  TPixelParamP col = getColor(index);
  changeMembers(frame, undoing, [&] {
    pos->setValue(frame, std::clamp(position, 0.0, 1.0), undoing);
    col->setValueD(frame, colour, undoing);
  });
}

void TSpectrumParam::addKey(double position, const TPixelD &colour, bool undoing) {
  changeMembers(0, undoing, [&] { appendKey(position, colour); });
}

void TSpectrumParam::removeKey(int index, bool undoing) {
  // Holds its own reference to the key while it is being removed.
  TParamP key = keyAt(*this, index);
  changeMembers(0, undoing, [&] { removeParam(key); });
}

namespace {
TPersistDeclarationT<TSpectrumParam> declaration("spectrumParam");
}

const TPersistDeclaration *TSpectrumParam::getDeclaration() const { return &declaration; }
