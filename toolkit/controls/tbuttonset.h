#pragma once
// TButtonSet: buttons that behave as one radio group keyed by value
// strings. The set reports every setValue (also of an unchanged value) to
// its action, which it owns.
#include <map>
#include <string>

class TButton;

class TButtonSetAction {
public:
  virtual ~TButtonSetAction() = default;
  virtual void notify(const std::string &value) = 0;
};

// Calls a member of a target it does not own with the value.
template <class T>
class TButtonSetActionT final : public TButtonSetAction {
public:
  using Method = void (T::*)(const std::string &);
  TButtonSetActionT(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(const std::string &value) override { (m_target->*m_method)(value); }

private:
  T *m_target;
  Method m_method;
};

class TButtonSet {
public:
  TButtonSet() = default;
  // Deletes the action; the buttons forget the set.
  ~TButtonSet();

  // The button joins with its value (replacing an earlier value) and shows
  // pressed when the value is the set's current one. Nothing is sent.
  void addButton(TButton *button, const std::string &value);
  // Stores the value; every button shows pressed exactly when its value is
  // it (a button that becomes pressed sends its command); then the action
  // is notified with the value.
  void setValue(const std::string &value);
  // setValue with the button's value; nothing for a button not in the set.
  void setValue(TButton *button);
  std::string getValue() const { return m_value; }
  // Keeps the action (deleting the one held before, unless it is the same).
  void setAction(TButtonSetAction *action);
  // Enables or disables every button.
  void enable(bool on);

private:
  friend class TButton;
  void forget(TButton *button) { m_buttons.erase(button); }

  std::string m_value;
  std::map<TButton *, std::string> m_buttons;
  TButtonSetAction *m_action = nullptr;
  TButtonSet(const TButtonSet &) = delete;
  TButtonSet &operator=(const TButtonSet &) = delete;
};
