#pragma once
// A parameter made of named member parameters (a colour of four channels, a
// point of two coordinates, a colour gradient of keys).
//
// The set observes its members: a change made through a member is told to
// the set's observers as it is (m_param is the member). Changes made through
// the set itself are told once, with the whole set before and after.
#include <memory>
#include <string>

#include "tparam.h"

class TParamSet : public TParam {
public:
  TParamSet();
  // Deep copy of the members; no observers.
  TParamSet(const TParamSet &other);
  ~TParamSet() override;

  TParam *clone() const override { return new TParamSet(*this); }
  // Takes the members' values pairwise from a set of the same shape
  // (TException otherwise); told once.
  void copy(const TParam &src, bool undoing = false) override;

  // The set holds a reference to the member and observes it.
  void addParam(const TParamP &param, const std::string &name);
  void removeParam(const TParamP &param);
  int getParamCount() const;
  // Throws TException for a bad index.
  TParamP getParam(int index) const;
  std::string getParamName(int index) const;

  // Dragging of the set and of every member.
  void enableDragging(bool on) override;

  // Stored form: one element per member, named after it, holding the
  // member's stored form. Reading takes the elements in any order, each into
  // the first member of that name not yet read; an unknown name throws
  // TException (values read before stay). Reading tells nobody.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

protected:
  // Runs `change` on the members with the members' own observers told but
  // nothing forwarded; then tells the set's observers once.
  template <class F>
  void changeMembers(double frame, bool undoing, F change) {
    TParamP before(wantsNotification() ? clone() : nullptr);
    {
      ForwardingPause pause(*this);
      change();
    }
    notify(before, frame, undoing);
  }

  // While one lives, member changes are not forwarded to the set's observers.
  struct ForwardingPause {
    TParamSet &set;
    explicit ForwardingPause(TParamSet &s);
    ~ForwardingPause();
  };

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

using TParamSetP = TDerivedSmartPointerT<TParamSet, TParam>;
