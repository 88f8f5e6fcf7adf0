#pragma once
// Named options of tools and file writers. Option panels walk a group with a
// TProperty::Visitor and build one control per property; a control writes
// straight into its property.
//
// Setters check their argument and throw TProperty::RangeError, leaving the
// property unchanged, when it lies outside the range or the items.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "texception.h"

template <class T>
class TRangeProperty;
using TDoubleProperty = TRangeProperty<double>;
using TIntProperty = TRangeProperty<int>;
class TBoolProperty;
class TStringProperty;
class TEnumProperty;

class TProperty {
public:
  class RangeError : public TException {
  public:
    using TException::TException;
  };

  // One operation per kind of property; each does nothing unless overridden.
  class Visitor {
  public:
    virtual ~Visitor() = default;
    virtual void visit(TDoubleProperty *) {}
    virtual void visit(TIntProperty *) {}
    virtual void visit(TBoolProperty *) {}
    virtual void visit(TStringProperty *) {}
    virtual void visit(TEnumProperty *) {}
  };

  explicit TProperty(const std::string &name) : m_name(name) {}
  virtual ~TProperty() = default;

  const std::string &getName() const { return m_name; }

  virtual TProperty *clone() const = 0;
  virtual void accept(Visitor &visitor) = 0;
  // Takes the value of a property of the same kind; false (and nothing
  // changes) for another kind or a value this one does not accept.
  virtual bool assignValue(const TProperty &source) = 0;

protected:
  TProperty(const TProperty &) = default;
  TProperty &operator=(const TProperty &) = default;

private:
  std::string m_name;
};

// A number within [lower, upper], both included. T is int or double.
template <class T>
class TRangeProperty final : public TProperty {
public:
  using Range = std::pair<T, T>;

  // Throws RangeError when lower > upper or the value lies outside.
  TRangeProperty(const std::string &name, T lower, T upper, T value);

  TProperty *clone() const override { return new TRangeProperty(*this); }
  void accept(Visitor &visitor) override { visitor.visit(this); }
  bool assignValue(const TProperty &source) override;

  Range getRange() const { return m_range; }
  T getValue() const { return m_value; }
  // Throws RangeError outside the range (and for NaN).
  void setValue(T value);
  // Throws RangeError when lower > upper; a value outside is clamped.
  void setRange(T lower, T upper);

private:
  Range m_range;
  T m_value;
};

extern template class TRangeProperty<int>;
extern template class TRangeProperty<double>;

class TBoolProperty final : public TProperty {
public:
  TBoolProperty(const std::string &name, bool value) : TProperty(name), m_value(value) {}

  TProperty *clone() const override { return new TBoolProperty(*this); }
  void accept(Visitor &visitor) override { visitor.visit(this); }
  bool assignValue(const TProperty &source) override;

  bool getValue() const { return m_value; }
  void setValue(bool value) { m_value = value; }

private:
  bool m_value;
};

class TStringProperty final : public TProperty {
public:
  TStringProperty(const std::string &name, const std::wstring &value)
      : TProperty(name), m_value(value) {}

  TProperty *clone() const override { return new TStringProperty(*this); }
  void accept(Visitor &visitor) override { visitor.visit(this); }
  bool assignValue(const TProperty &source) override;

  const std::wstring &getValue() const { return m_value; }
  void setValue(const std::wstring &value) { m_value = value; }

private:
  std::wstring m_value;
};

// One of an ordered list of wide texts. Starts with no items and no value.
class TEnumProperty final : public TProperty {
public:
  using Range = std::vector<std::wstring>;

  explicit TEnumProperty(const std::string &name) : TProperty(name) {}

  TProperty *clone() const override { return new TEnumProperty(*this); }
  void accept(Visitor &visitor) override { visitor.visit(this); }
  bool assignValue(const TProperty &source) override;

  // Appends an item (a repeated item is kept once); the first item added
  // becomes the value.
  void addValue(const std::wstring &item);
  // Removes every item; the value becomes "".
  void deleteAllValues();
  const Range &getRange() const { return m_items; }
  bool isValue(const std::wstring &item) const;

  // "" while there are no items.
  std::wstring getValue() const;
  // Throws RangeError for a text that is not an item.
  void setValue(const std::wstring &item);
  // -1 while there are no items.
  int getIndex() const { return m_index; }
  // Throws RangeError outside 0 .. item count - 1.
  void setIndex(int index);

private:
  Range m_items;
  int m_index = -1;
};

// An ordered set of properties. Bound properties belong to the caller; added
// ones belong to the group. Names are expected to be unique in a group.
class TPropertyGroup {
public:
  TPropertyGroup();
  ~TPropertyGroup();
  TPropertyGroup(const TPropertyGroup &) = delete;
  TPropertyGroup &operator=(const TPropertyGroup &) = delete;

  // Appends a property the caller keeps alive longer than the group.
  void bind(TProperty &property);
  // Appends a property the group owns from now on.
  void add(TProperty *property);

  int getPropertyCount() const { return (int)m_properties.size(); }
  // Null outside 0 .. count - 1.
  TProperty *getProperty(int index) const;
  // Null when no property has the name.
  TProperty *getProperty(const std::string &name) const;

  // Visits the properties in the order they were bound or added.
  void accept(TProperty::Visitor &visitor);
  // Copies the value of each property of `source` into the property of the
  // same name and kind here; others are left alone. A null source does nothing.
  void setProperties(const TPropertyGroup *source);
  // A new group owning copies of every property, in order.
  TPropertyGroup *clone() const;

private:
  std::vector<TProperty *> m_properties;
  std::vector<std::unique_ptr<TProperty>> m_owned;
};
