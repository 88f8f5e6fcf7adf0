/*
 * Implements parameters that hold one value for all frames, as a plain value or as a choice among
 * items. Edits, including copy, go through setValue, which snapshots the old value, assigns and
 * notifies. Loading assigns directly and so stays silent. Both routes run check before storing in
 * an enumeration.
 */
#include "tnotanimatableparam.h"

#include <algorithm>

#include "texception.h"
#include "tistream.h"
#include "tostream.h"

// An enumeration also passes this cast, since it derives from this class, but TEnumParam::copy
// does not accept a plain parameter in return.
template <class T>
void TNotAnimatableParam<T>::copy(const TParam &src, bool undoing) {
  auto *source = dynamic_cast<const TNotAnimatableParam<T> *>(&src);
  if (!source) throw TException("TNotAnimatableParam: cannot take the value of another kind of parameter");
  setValue(source->m_value, undoing);
}

template <class T>
void TNotAnimatableParam<T>::setValue(const T &value, bool undoing) {
  // Setting an equal value tells nobody and so makes no undo step.
  if (value == m_value) return;
  // The copy must be taken before the assignment; it is skipped when nobody would be told.
  TParamP before(this->wantsNotification() ? this->clone() : nullptr);
  m_value = value;
  this->notify(before, 0, undoing);
}

// Only the value is taken, not the items, so it throws if the source's value is not among this
// parameter's own items.
template <class T>
void TEnumParam<T>::copy(const TParam &src, bool undoing) {
  auto *source = dynamic_cast<const TEnumParam<T> *>(&src);
  if (!source) throw TException("TEnumParam: cannot take the value of another kind of parameter");
  setValue(source->getValue(), undoing);
}

template <class T>
void TEnumParam<T>::getItem(int index, T &value, std::string &name) const {
  if (index < 0 || index >= getItemCount()) throw TException("TEnumParam: item index out of range");
  value = m_items[index].first;
  name = m_items[index].second;
}

template <class T>
void TNotAnimatableParam<T>::loadData(TIStream &is) {
  int stored;
  is >> stored;
  T value = T(stored);
  // Checking before assigning keeps the old value when the stored one is refused.
  check(value);
  m_value = value;
}

template <class T>
void TNotAnimatableParam<T>::saveData(TOStream &os) {
  os << int(m_value);
}

template <class T>
void TEnumParam<T>::check(const T &value) const {
  // With items valued 1 and 2, a 3 throws; with no items yet, any value passes.
  if (!m_items.empty() &&
      std::none_of(m_items.begin(), m_items.end(), [&](const auto &i) { return i.first == value; }))
    throw TException("TEnumParam: the value is none of the items");
}

template <class T>
void TEnumParam<T>::setValue(const T &value, bool undoing) {
  check(value);
  TNotAnimatableParam<T>::setValue(value, undoing);
}

namespace {
TPersistDeclarationT<TBoolParam> boolParamDeclaration("boolParam");
TPersistDeclarationT<TNotAnimatableParam<int>> intParamDeclaration("intParam");
TPersistDeclarationT<TIntEnumParam> intEnumParamDeclaration("intEnumParam");
}  // namespace

template <>
const TPersistDeclaration *TNotAnimatableParam<bool>::getDeclaration() const {
  return &boolParamDeclaration;
}
template <>
const TPersistDeclaration *TNotAnimatableParam<int>::getDeclaration() const {
  return &intParamDeclaration;
}
template <>
const TPersistDeclaration *TEnumParam<int>::getDeclaration() const {
  return &intEnumParamDeclaration;
}

// The member templates are defined only in this source file, so another value type needs its own
// instantiation here and its own getDeclaration.
template class TNotAnimatableParam<bool>;
template class TNotAnimatableParam<int>;
template class TEnumParam<int>;
