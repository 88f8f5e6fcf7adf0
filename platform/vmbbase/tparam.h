#pragma once
// The base of every parameter: a named, reference-counted value that tells
// its observers about each change, stored in place in tagged text streams
// (loadData and saveData; reading replaces the value silently, without
// telling the observers).
//
// Changes are told synchronously, on the thread that makes them. A change
// carries copies of the value before and after it, so that an observer (the
// parameter undo manager) can make an undo step of it.
#include <string>
#include <vector>

#include "tpersist.h"
#include "tsmartpointer.h"

class TParam;
using TParamP = TSmartPointerT<TParam>;

class TParamChange {
public:
  // The parameter whose value changed. A set forwards the changes of its
  // members unchanged, so this may be a member of the observed parameter.
  TParam *m_param = nullptr;
  // The frame the edit was made at (0 for values that are not animated).
  double m_frame = 0;
  // An intermediate step of a drag (see enableDragging): not an undo step.
  bool m_dragging = false;
  // Made by undo or redo: not a new undo step.
  bool m_undoing = false;
  // Copies of the whole value before and after the change.
  TParamP m_before, m_after;
};

class TParamObserver {
public:
  virtual ~TParamObserver() = default;
  virtual void onChange(const TParamChange &change) = 0;
};

class TParam : public TSmartObject, public TPersist {
public:
  ~TParam() override = default;

  const std::string &getName() const { return m_name; }
  void setName(const std::string &name) { m_name = name; }

  // A copy of the value (and name), without observers; the caller owns it.
  virtual TParam *clone() const = 0;
  // Takes the value of `src`, a parameter of the same kind (TException for
  // another kind), and tells the observers.
  virtual void copy(const TParam &src, bool undoing = false) = 0;

  // Observers are not owned; one is added once however often it is given.
  // Removing an observer while changes are told is allowed.
  void addObserver(TParamObserver *observer);
  void removeObserver(TParamObserver *observer);
  bool hasObserver(TParamObserver *observer) const;

  // While notification is off, changes are made silently: no observer hears
  // of them and no undo step can be made of them.
  void enableNotification(bool on) { m_notificationEnabled = on; }
  bool isNotificationEnabled() const { return m_notificationEnabled; }

  // While dragging is on, changes are told as intermediate drag steps.
  virtual void enableDragging(bool on) { m_dragging = on; }
  bool isDragging() const { return m_dragging; }

protected:
  TParam() = default;
  TParam(const TParam &other) : TSmartObject(), m_name(other.m_name) {}
  TParam &operator=(const TParam &) = delete;

  // True when a change would be told: the caller then takes a copy of the
  // value before changing it and calls notify afterwards.
  bool wantsNotification() const { return m_notificationEnabled && !m_observers.empty(); }
  // Tells every observer that the value changed from `before` to now.
  void notify(const TParamP &before, double frame, bool undoing);
  // Tells every observer about `change` as it is (used to forward).
  void tell(const TParamChange &change);

private:
  std::string m_name;
  std::vector<TParamObserver *> m_observers;
  bool m_notificationEnabled = true;
  bool m_dragging = false;
};
