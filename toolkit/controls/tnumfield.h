#pragma once
// TNumField: a text field holding a number with a range, an integer mode
// and a display precision. It accepts only keys and pasted texts that can
// form a number, and notifies its number actions with the value after every
// edit. Numbers are written and read with "." whatever the locale.
#include <string>
#include <vector>

#include "ttextfield.h"

class TNumField : public TTextField {
public:
  class Action {
  public:
    virtual ~Action() = default;
    virtual void notify(double value) = 0;
  };

  TNumField(TWidget *parent, const std::string &name);
  ~TNumField() override;

  // Shows the clamped value again, then as a text field.
  void onFocusChange(bool on) override;
  // Digits, Backspace, Left, Right, Home, End, Ctrl+A, Return; "-" at the
  // caret 0; one ".".
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  // Only an optional "-", digits, and optionally "." and digits.
  void pasteText(const std::wstring &text) override;

  // Clamped (and floored in integer mode), then shown. No notification;
  // a NaN is ignored.
  void setValue(double value);
  double getValue() const { return m_value; }
  // A minimum above the maximum is taken as the range between them. In
  // integer mode the ends are rounded outwards. Clamps and shows the value.
  void setRange(double minimum, double maximum);
  void getRange(double &minimum, double &maximum) const {
    minimum = m_minimum;
    maximum = m_maximum;
  }
  void setIsInteger(bool on);
  bool getIsInteger() const { return m_isInteger; }
  // Digits after the point; shown at the next conversion.
  void setPrecision(int digits) { m_precision = digits; }
  int getPrecision() const { return m_precision; }
  // Owned; notified in the order added.
  void addAction(Action *action);

  // The value as the field shows it.
  static std::wstring format(double value, bool isInteger, int precision);
  // Reads the number the text starts with; false (value untouched) when it
  // starts with none. A number too large to represent reads as +-HUGE_VAL.
  static bool parse(const std::wstring &text, double &value);

protected:
  void sendCommand() override;

private:
  double clamp(double value) const;
  void valueToText();
  void textToValue();

  double m_value = 0.0;
  double m_minimum = -1000000000.0, m_maximum = 1000000000.0;
  std::vector<Action *> m_numActions;
  bool m_isInteger = false;
  int m_precision = 2;
};

// Calls a member of a target it does not own with the source field.
template <class T>
class TNumFieldAction final : public TNumField::Action {
public:
  using Method = void (T::*)(TNumField *, double);
  TNumFieldAction(TNumField *source, T *target, Method method)
      : m_source(source), m_target(target), m_method(method) {}
  void notify(double value) override { (m_target->*m_method)(m_source, value); }

private:
  TNumField *m_source;
  T *m_target;
  Method m_method;
};
