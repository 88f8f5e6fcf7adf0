/*
 * Keeps option values within their range or item list and carries them between groups. Setters
 * throw on a value they cannot take, while assignValue() returns false, so one refused value does
 * not stop setProperties() from copying the rest. A group looks up, visits and copies through one
 * ordered list of pointers; a second list owns just the properties handed to add().
 */
#include "tproperty.h"

#include <algorithm>
#include <sstream>

namespace {

template <class T>
std::string numberText(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

template <class T>
TProperty::RangeError outOfRange(const std::string &name, T value, T lower, T upper) {
  return TProperty::RangeError("Value " + numberText(value) + " of \"" + name +
                               "\" is outside " + numberText(lower) + " .. " + numberText(upper));
}

}  // namespace

template <class T>
TRangeProperty<T>::TRangeProperty(const std::string &name, T lower, T upper, T value)
    : TProperty(name), m_range(lower, lower), m_value(lower) {
  // The order matters: setValue() checks against the stored range, which until setRange() runs is
  // only lower .. lower.
  setRange(lower, upper);
  setValue(value);
}

template <class T>
void TRangeProperty<T>::setValue(T value) {
  // Written so that NaN fails too.
  if (!(value >= m_range.first && value <= m_range.second))
    throw outOfRange(getName(), value, m_range.first, m_range.second);
  m_value = value;
}

template <class T>
void TRangeProperty<T>::setRange(T lower, T upper) {
  // Negated so that a NaN bound is refused too; std::clamp below needs lower <= upper. With value
  // 8 in 0 .. 10, a new range 0 .. 5 leaves the value at 5.
  if (!(lower <= upper))
    throw TProperty::RangeError("Empty range " + numberText(lower) + " .. " + numberText(upper) +
                                " for \"" + getName() + "\"");
  m_range = Range(lower, upper);
  m_value = std::clamp(m_value, lower, upper);
}

template <class T>
bool TRangeProperty<T>::assignValue(const TProperty &source) {
  auto *same = dynamic_cast<const TRangeProperty<T> *>(&source);
  // The source's range is not taken over: 20 from a 0 .. 100 property is refused by one of 0 ..
  // 10, which keeps its value.
  if (!same || !(same->m_value >= m_range.first && same->m_value <= m_range.second)) return false;
  m_value = same->m_value;
  return true;
}

template class TRangeProperty<int>;
template class TRangeProperty<double>;

bool TBoolProperty::assignValue(const TProperty &source) {
  auto *same = dynamic_cast<const TBoolProperty *>(&source);
  if (!same) return false;
  m_value = same->m_value;
  return true;
}

bool TStringProperty::assignValue(const TProperty &source) {
  auto *same = dynamic_cast<const TStringProperty *>(&source);
  if (!same) return false;
  m_value = same->m_value;
  return true;
}

void TEnumProperty::addValue(const std::wstring &item) {
  if (isValue(item)) return;
  m_items.push_back(item);
  // Index -1 stands for an empty list, so this also selects the first item added after
  // deleteAllValues().
  if (m_index < 0) m_index = 0;
}

void TEnumProperty::deleteAllValues() {
  m_items.clear();
  m_index = -1;
}

bool TEnumProperty::isValue(const std::wstring &item) const {
  return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

std::wstring TEnumProperty::getValue() const {
  return m_index < 0 ? std::wstring() : m_items[m_index];
}

void TEnumProperty::setValue(const std::wstring &item) {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it == m_items.end())
    throw RangeError(L"\"" + toWideString(getName()) + L"\" has no item \"" + item + L"\"");
  m_index = (int)(it - m_items.begin());
}

void TEnumProperty::setIndex(int index) {
  if (index < 0 || index >= (int)m_items.size())
    throw RangeError("Index " + std::to_string(index) + " of \"" + getName() +
                     "\" is outside 0 .. " + std::to_string((int)m_items.size() - 1));
  m_index = index;
}

bool TEnumProperty::assignValue(const TProperty &source) {
  auto *same = dynamic_cast<const TEnumProperty *>(&source);
  // Items are matched by text, not position: "c" at index 2 of a, b, c becomes index 0 in a list
  // c, a.
  if (!same || same->m_index < 0 || !isValue(same->getValue())) return false;
  setValue(same->getValue());
  return true;
}

TPropertyGroup::TPropertyGroup() = default;
TPropertyGroup::~TPropertyGroup() = default;

void TPropertyGroup::bind(TProperty &property) { m_properties.push_back(&property); }

void TPropertyGroup::add(TProperty *property) {
  if (!property) return;
  // Ownership starts here; bind() skips this step, so the group never deletes a bound property.
  m_owned.emplace_back(property);
  m_properties.push_back(property);
}

TProperty *TPropertyGroup::getProperty(int index) const {
  return index >= 0 && index < (int)m_properties.size() ? m_properties[index] : nullptr;
}

TProperty *TPropertyGroup::getProperty(const std::string &name) const {
  for (TProperty *property : m_properties)
    if (property->getName() == name) return property;
  return nullptr;
}

void TPropertyGroup::accept(TProperty::Visitor &visitor) {
  for (TProperty *property : m_properties) property->accept(visitor);
}

void TPropertyGroup::setProperties(const TPropertyGroup *source) {
  if (!source || source == this) return;
  for (TProperty *from : source->m_properties)
    if (TProperty *to = getProperty(from->getName())) to->assignValue(*from);
}

TPropertyGroup *TPropertyGroup::clone() const {
  auto *copy = new TPropertyGroup;
  // Bound properties are cloned as well, so the copy does not depend on the lifetime of the
  // caller's objects. The caller owns the returned group.
  for (TProperty *property : m_properties) copy->add(property->clone());
  return copy;
}
