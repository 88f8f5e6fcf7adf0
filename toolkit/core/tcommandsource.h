#pragma once
// Actions and command sources: an action runs one piece of work; a command
// source (a button, a menu entry) runs the actions it holds when it fires.
#include <vector>

class TGenericCommandAction {
public:
  TGenericCommandAction() = default;
  TGenericCommandAction(const TGenericCommandAction &) = default;
  TGenericCommandAction &operator=(const TGenericCommandAction &) = default;
  virtual ~TGenericCommandAction() = default;
  virtual void execute() = 0;
  // A new action of the same kind, bound to the same target and member.
  virtual TGenericCommandAction *clone() const = 0;
};

// Calls a member function of a target it does not own.
template <class T>
class TCommandAction final : public TGenericCommandAction {
public:
  using Method = void (T::*)();
  TCommandAction(T *target, Method method) : m_target(target), m_method(method) {}
  void execute() override { (m_target->*m_method)(); }
  TGenericCommandAction *clone() const override { return new TCommandAction<T>(m_target, m_method); }

private:
  T *m_target;
  Method m_method;
};

// Owns the actions added to it and deletes them with itself.
class TCommandSource {
public:
  TCommandSource();
  virtual ~TCommandSource();
  // Appends an action (no test for null or duplicates); the source owns it.
  void addAction(TGenericCommandAction *action);
  // Runs every action, first added first; an action added while firing runs
  // in the same call. Exceptions of an action pass to the caller.
  void sendCommand();

private:
  std::vector<TGenericCommandAction *> *m_actions;
  TCommandSource(const TCommandSource &) = delete;
  TCommandSource &operator=(const TCommandSource &) = delete;
};
