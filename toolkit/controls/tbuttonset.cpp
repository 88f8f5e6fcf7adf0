/*
 * Keeps a group of buttons in step with one current value. A click arrives from TButton::fire()
 * through the button overload of setValue(), which looks up the value and passes it to the string
 * overload. Buttons and sets point at each other, so each destructor unlinks itself from the other
 * side.
 */
#include "tbuttonset.h"

#include <algorithm>

#include "tbutton.h"

TButtonSet::~TButtonSet() {
  delete m_action;
  for (auto &entry : m_buttons) {
    auto *sets = entry.first->m_sets;
    if (sets) sets->erase(std::remove(sets->begin(), sets->end(), this), sets->end());
  }
}

void TButtonSet::addButton(TButton *button, const std::string &value) {
  m_buttons[button] = value;
  if (!button->m_sets) button->m_sets = new std::vector<TButtonSet *>;
  button->m_sets->push_back(this);
  button->setPressed(value == m_value);
}

void TButtonSet::setValue(const std::string &value) {
  m_value = value;
  // Works on a copy because a command sent below may destroy buttons, and forget() then erases
  // them from m_buttons.
  for (auto &entry : std::map<TButton *, std::string>(m_buttons)) {
    TButton *button = entry.first;
    if (!m_buttons.count(button)) continue;  // gone while a command ran
    bool was = button->isPressed();
    bool now = entry.second == value;
    button->setPressed(now);
    if (was != now) {
      button->invalidate();
      if (now) button->sendCommand();
    }
  }
  if (m_action) m_action->notify(value);
}

void TButtonSet::setValue(TButton *button) {
  auto it = m_buttons.find(button);
  // The string is copied because the map entry may be erased while setValue() still uses its
  // argument.
  if (it != m_buttons.end()) setValue(std::string(it->second));
}

void TButtonSet::setAction(TButtonSetAction *action) {
  if (action == m_action) return;
  delete m_action;
  m_action = action;
}

void TButtonSet::enable(bool on) {
  for (auto &entry : m_buttons) on ? entry.first->enable() : entry.first->disable();
}
