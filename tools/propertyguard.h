#pragma once
// Actions that bind a toolkit control's change event to a member of a
// property-bound control. A TProperty::RangeError thrown by the member ends
// here, at the toolkit's callback, instead of unwinding through the message
// loop: the property keeps its value and the refusal is logged.
#include <iostream>
#include <string>

#include "tcheckbox.h"
#include "toptionmenu.h"
#include "tproperty.h"
#include "tvaluefield.h"

namespace propertyguard {

template <class F>
void run(const std::string &controlName, F &&call) {
  try {
    call();
  } catch (const TProperty::RangeError &) {
    std::cerr << "kovstudio: value refused by option " << controlName << '\n';
  }
}

template <class T>
class ValueAction final : public TValueFieldActionInterface {
public:
  explicit ValueAction(T *target) : m_target(target) {}
  void notify(TValueField *field, double value, bool changing) override {
    run(field->getName(), [&] { m_target->onChange(field, value, changing); });
  }

private:
  T *m_target;
};

template <class T>
class PairAction final : public TValuePairFieldActionInterface {
public:
  explicit PairAction(T *target) : m_target(target) {}
  void notify(TValuePairField *field, double v0, double v1, bool changing) override {
    run(field->getName(), [&] { m_target->onChange(field, v0, v1, changing); });
  }

private:
  T *m_target;
};

template <class T>
class CheckAction final : public TCheckBoxActionInterface {
public:
  explicit CheckAction(T *target) : m_target(target) {}
  void notify(TCheckBox *box, bool selected) override {
    run(box->getName(), [&] { m_target->onChange(box, selected); });
  }

private:
  T *m_target;
};

template <class T>
class MenuAction final : public TGenericOptionMenuWAction {
public:
  explicit MenuAction(T *target) : m_target(target) {}
  void notify(std::wstring value) override {
    run(m_target->getName(), [&] { m_target->onChange(value); });
  }

private:
  T *m_target;
};

}  // namespace propertyguard
