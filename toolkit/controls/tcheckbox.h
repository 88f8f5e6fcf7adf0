#pragma once
// TCheckBox: a 12 x 12 box with a check mark and the translated name as its
// caption. A click toggles it and notifies its actions; select() from code
// notifies nobody. Positions y up.
#include <memory>
#include <string>

#include "twidget.h"

class TCheckBox;

class TCheckBoxActionInterface {
public:
  virtual ~TCheckBoxActionInterface() = default;
  virtual void notify(TCheckBox *checkBox, bool selected) = 0;
};

// Calls a member of a target it does not own.
template <class T>
class TCheckBoxAction final : public TCheckBoxActionInterface {
public:
  using Method = void (T::*)(TCheckBox *, bool);
  TCheckBoxAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(TCheckBox *checkBox, bool selected) override { (m_target->*m_method)(checkBox, selected); }

private:
  T *m_target;
  Method m_method;
};

class TCheckBox : public TWidget {
public:
  // 120 x 20 at the widget's origin; help texts from the string table.
  TCheckBox(TWidget *parent, const std::string &name);
  ~TCheckBox() override;

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  // Inside and enabled: flips, invalidates, notifies every action in order.
  void leftButtonUp(const TMouseEvent &event) override;

  // Stores and invalidates; notifies nobody.
  void select(bool on);
  bool isSelected() const;
  // Not owned; an action added twice is notified twice.
  void addAction(TCheckBoxActionInterface *action);

  // Bottom of the box for a widget ly pixels high (may be negative).
  static int boxBottom(int ly) { return (ly - 12) / 2; }

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
