#pragma once
// TValueField: a labelled horizontal slider with a number field; the user
// drags the handle along the groove or types the value. TValuePairField:
// two handles and two number fields for a minimum and a maximum that never
// cross. Actions hear every change with changing = true and the release of
// the mouse button once with false. Positions y up.
#include <string>
#include <vector>

#include "twidget.h"

class TNumField;
class TValueField;
class TValuePairField;

class TValueFieldActionInterface {
public:
  virtual ~TValueFieldActionInterface() = default;
  virtual void notify(TValueField *field, double value, bool changing) = 0;
};

template <class T>
class TValueFieldAction final : public TValueFieldActionInterface {
public:
  using Method = void (T::*)(TValueField *, double, bool);
  TValueFieldAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(TValueField *field, double value, bool changing) override {
    (m_target->*m_method)(field, value, changing);
  }

private:
  T *m_target;
  Method m_method;
};

class TValuePairFieldActionInterface {
public:
  virtual ~TValuePairFieldActionInterface() = default;
  virtual void notify(TValuePairField *field, double value0, double value1, bool changing) = 0;
};

template <class T>
class TValuePairFieldAction final : public TValuePairFieldActionInterface {
public:
  using Method = void (T::*)(TValuePairField *, double, double, bool);
  TValuePairFieldAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(TValuePairField *field, double value0, double value1, bool changing) override {
    (m_target->*m_method)(field, value0, value1, changing);
  }

private:
  T *m_target;
  Method m_method;
};

// The mapping between groove pixels (x0..x1) and values (minimum..maximum)
// shared by both fields. A one-pixel groove or an empty range maps
// everything to its low end.
struct TValueScale {
  double minimum = 0.0, maximum = 100.0;
  int x0 = 0, x1 = -1;
  int valueToPos(double value) const;
  double posToValue(int x) const;
  double clamp(double value) const;
};

class TValueField : public TWidget {
public:
  // 260 x 17; the label and help texts from the string table.
  TValueField(TWidget *parent, const std::string &name);
  ~TValueField() override;

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;

  double getValue() const { return m_value; }
  void getValueRange(double &minimum, double &maximum) const;
  // Clamped; a changed value is shown and reported (changing).
  void setValue(double value);
  // A minimum above the maximum is taken as the range between them.
  void setValueRange(double minimum, double maximum);
  // Owned; notified in the order added.
  void addAction(TValueFieldActionInterface *action);
  void setLabel(const std::string &label);
  void setLabelWidth(int width) { m_labelWidth = width; }
  // Takes the number field's value (after the user typed).
  void onTextFieldChange();
  TNumField *getNumField() const { return m_numField; }
  const TRect &getGroove() const { return m_groove; }

protected:
  int valueToPos(double value) const;
  double posToValue(int x) const;
  void sendCommand(bool changing);

private:
  TValueScale scale() const;
  void invalidateGroove();
  void changeTo(double value);

  std::wstring m_label;
  int m_labelWidth = 70;
  double m_value = 0.0, m_minimum = 0.0, m_maximum = 100.0;
  int m_grab = 0;
  TRect m_groove;
  TNumField *m_numField;
  std::vector<TValueFieldActionInterface *> m_actions;
};

class TValuePairField : public TWidget {
public:
  TValuePairField(TWidget *parent, const std::string &name);
  ~TValuePairField() override;

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;

  double getValue0() const { return m_value0; }
  double getValue1() const { return m_value1; }
  void getValueRange(double &minimum, double &maximum) const;
  void setValue0(double value) { setValues(value, m_value1); }
  void setValue1(double value) { setValues(m_value0, value); }
  // Crossed values meet in their middle; both are clamped, shown and
  // reported (changing), also when unchanged.
  void setValues(double value0, double value1);
  // Clamps silently.
  void setValueRange(double minimum, double maximum);
  void addAction(TValuePairFieldActionInterface *action);
  void setLabel(const std::string &label);
  void setLabelWidth(int width) { m_labelWidth = width; }
  // Takes the first or second number field's value, pushing the other.
  void onTextFieldChange(bool first);
  TNumField *getNumField(int i) const { return i == 0 ? m_field0 : m_field1; }
  const TRect &getGroove() const { return m_groove; }

protected:
  int valueToPos(double value) const;
  double posToValue(int x) const;
  void sendCommand(bool changing);

private:
  TValueScale scale() const;
  void invalidateGroove();

  std::wstring m_label;
  int m_labelWidth = 70;
  double m_value0 = 0.0, m_value1 = 0.0, m_minimum = 0.0, m_maximum = 100.0;
  int m_grab = 0, m_active = 0;
  TRect m_groove;
  TNumField *m_field0, *m_field1;
  std::vector<TValuePairFieldActionInterface *> m_actions;
};
