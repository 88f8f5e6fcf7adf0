#pragma once
// Parameters whose value does not change with the frame: switches and
// choices among named items.
#include <string>
#include <utility>
#include <vector>

#include "tparam.h"

template <class T>
class TNotAnimatableParam : public TParam {
public:
  explicit TNotAnimatableParam(const T &defaultValue = T())
      : m_defaultValue(defaultValue), m_value(defaultValue) {}

  TParam *clone() const override { return new TNotAnimatableParam(*this); }
  void copy(const TParam &src, bool undoing = false) override;

  T getValue() const { return m_value; }
  T getDefaultValue() const { return m_defaultValue; }
  // Tells the observers when the value changes.
  virtual void setValue(const T &value, bool undoing = false);
  // The value is still the one the parameter was made with.
  bool isDefault() const { return m_value == m_defaultValue; }

  // Stored form: the value as one int. Reading a value the parameter does
  // not accept throws TException and changes nothing.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

protected:
  TNotAnimatableParam(const TNotAnimatableParam &) = default;
  // Throws TException for a value the parameter does not take.
  virtual void check(const T &) const {}

private:
  T m_defaultValue;
  T m_value;
};

// A choice among named items, each with its value. An enumeration with
// items accepts only their values.
template <class T>
class TEnumParam final : public TNotAnimatableParam<T> {
public:
  explicit TEnumParam(const T &defaultValue = T()) : TNotAnimatableParam<T>(defaultValue) {}

  TParam *clone() const override { return new TEnumParam(*this); }
  void copy(const TParam &src, bool undoing = false) override;

  void addItem(const T &value, const std::string &name) { m_items.emplace_back(value, name); }
  int getItemCount() const { return int(m_items.size()); }
  // Throws TException for a bad index.
  void getItem(int index, T &value, std::string &name) const;
  // Throws TException for a value that is no item's (when there are items).
  void setValue(const T &value, bool undoing = false) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  TEnumParam(const TEnumParam &) = default;
  void check(const T &value) const override;
  std::vector<std::pair<T, std::string>> m_items;
};

template <>
const TPersistDeclaration *TNotAnimatableParam<bool>::getDeclaration() const;
template <>
const TPersistDeclaration *TNotAnimatableParam<int>::getDeclaration() const;
template <>
const TPersistDeclaration *TEnumParam<int>::getDeclaration() const;

extern template class TNotAnimatableParam<bool>;
extern template class TNotAnimatableParam<int>;
extern template class TEnumParam<int>;

using TBoolParam = TNotAnimatableParam<bool>;
using TIntEnumParam = TEnumParam<int>;
using TBoolParamP = TDerivedSmartPointerT<TBoolParam, TParam>;
using TIntEnumParamP = TDerivedSmartPointerT<TIntEnumParam, TParam>;
