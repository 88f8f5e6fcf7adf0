#pragma once
// A command target: holds the command of an id and binds it to an action of
// its own while enabled. Selections keep lists of such targets and enable
// them while they are current.
#include <string>

#include "tcommandsource.h"
#include "tguicommand.h"

class TGuiCommandGenericTarget {
public:
  explicit TGuiCommandGenericTarget(const std::string &commandId) : m_command(commandId) {}
  virtual ~TGuiCommandGenericTarget() = default;
  // Binds the command to the target's action.
  virtual void enable() = 0;
  // Leaves the command without action.
  virtual void disable() { m_command.setAction(nullptr); }
  const std::string &getCommandId() const { return m_command.getName(); }

protected:
  TGuiCommand m_command;
};

// Binds the command to a member function of an object it does not own.
template <class T>
class TGuiCommandTarget final : public TGuiCommandGenericTarget {
public:
  using Method = void (T::*)();
  TGuiCommandTarget(const std::string &commandId, T *target, Method method)
      : TGuiCommandGenericTarget(commandId), m_target(target), m_method(method) {}
  void enable() override { m_command.setAction(new TCommandAction<T>(m_target, m_method)); }

private:
  T *m_target;
  Method m_method;
};
