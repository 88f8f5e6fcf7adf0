/*
 * Keeps a table of effect kinds by id and implements the effects made from it. Declarations enter
 * themselves in the table when constructed, and create looks an id up there and has the
 * declaration build the effect. Each effect's Imp holds the parameter list and observes the
 * parameters in it, so a value change travels from the parameter through Imp to the effect's
 * observers. Adding and removing parameters is told along the same last step.
 */
#include "tfx.h"

#include <algorithm>
#include <map>

#include "texception.h"
#include "tistream.h"
#include "tparamundomanager.h"

namespace {

// A function-local static, so the table exists as soon as the first static declaration in any
// source file registers itself, and is destroyed only after the declarations are.
std::map<std::string, const TFxDeclaration *> &declarations() {
  static std::map<std::string, const TFxDeclaration *> table;
  return table;
}

}  // namespace

struct TFx::Imp : public TParamObserver {
  struct Entry {
    std::string name;
    TParamP param;
    bool hidden;
  };

  TFx *m_fx;
  std::string m_id;
  std::vector<Entry> m_params;
  std::vector<TFxObserver *> m_observers;

  explicit Imp(TFx *fx) : m_fx(fx) {}

  const Entry &at(int index) const {
    if (index < 0 || index >= int(m_params.size()))
      throw TException("TFx: parameter index out of range");
    return m_params[index];
  }

  // Change picks the onChange overload. An observer added during the round is not in the copied
  // list and hears only later changes.
  template <class Change>
  void tell(const Change &change) {
    // An observer may remove itself or others while being told.
    const std::vector<TFxObserver *> observers = m_observers;
    for (TFxObserver *o : observers)
      if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
        o->onChange(change);
  }

  // m_paramChange points at the caller's object, so observers may use it only during the call.
  void onChange(const TParamChange &paramChange) override {
    TFxChange change;
    change.m_fx = m_fx;
    change.m_paramChange = &paramChange;
    tell(change);
  }
};

TFx::TFx() : m_imp(new Imp(this)) {}

// Parameters are reference-counted and can outlive the effect; without this they would keep a
// dangling pointer to Imp.
TFx::~TFx() {
  for (const Imp::Entry &e : m_imp->m_params) e.param->removeObserver(m_imp.get());
}

void TFx::listFxs(std::vector<TFxInfo> &fxs) {
  fxs.clear();
  for (const auto &[id, declaration] : declarations())
    fxs.push_back(TFxInfo{id, declaration->isHidden()});
}

TFx *TFx::create(const std::string &fxId) {
  auto it = declarations().find(fxId);
  return it == declarations().end() ? nullptr : it->second->create();
}

const std::string &TFx::getFxId() const { return m_imp->m_id; }

int TFx::getParamCount() const { return int(m_imp->m_params.size()); }

TParamP TFx::getParam(int index) const { return m_imp->at(index).param; }

std::string TFx::getParamName(int index) const { return m_imp->at(index).name; }

bool TFx::isParamHidden(int index) const { return m_imp->at(index).hidden; }

TParamP TFx::getParam(const std::string &name) const {
  for (const Imp::Entry &e : m_imp->m_params)
    if (e.name == name) return e.param;
  return TParamP();
}

// Both checks come before any modification, so a throw leaves the effect and the parameter as they
// were.
void TFx::addParam(const std::string &name, const TParamP &param, bool hidden) {
  if (!param) throw TException("TFx: null parameter \"" + name + "\"");
  if (getParam(name)) throw TException("TFx: a parameter \"" + name + "\" exists already");
  param->setName(name);
  param->addObserver(m_imp.get());
  param->addObserver(TParamUndoManager::instance());
  m_imp->m_params.push_back(Imp::Entry{name, param, hidden});
  TFxParamAdded change;
  change.m_fx = this;
  change.m_paramName = name;
  m_imp->tell(change);
}

void TFx::removeParam(const std::string &name) {
  auto &params = m_imp->m_params;
  auto it = std::find_if(params.begin(), params.end(),
                         [&](const Imp::Entry &e) { return e.name == name; });
  if (it == params.end()) return;
  // Holds a reference so that the parameter survives the erase below, which destroys the entry's
  // own.
  TParamP param = it->param;
  param->removeObserver(m_imp.get());
  param->removeObserver(TParamUndoManager::instance());
  params.erase(it);
  TFxParamRemoved change;
  change.m_fx = this;
  change.m_paramName = name;
  m_imp->tell(change);
}

void TFx::addObserver(TFxObserver *observer) {
  auto &list = m_imp->m_observers;
  if (observer && std::find(list.begin(), list.end(), observer) == list.end())
    list.push_back(observer);
}

void TFx::removeObserver(TFxObserver *observer) {
  auto &list = m_imp->m_observers;
  list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

TFxDeclaration::TFxDeclaration(const std::string &fxId, bool hidden)
    : m_id(fxId), m_hidden(hidden) {
  // A second declaration with the same id replaces the first in the table.
  declarations()[fxId] = this;
}

TFxDeclaration::~TFxDeclaration() {
  auto it = declarations().find(m_id);
  // The pointer comparison matters after such a replacement: if B took over A's id, destroying A
  // must leave B's entry in place.
  if (it != declarations().end() && it->second == this) declarations().erase(it);
}

TFx *TFxDeclaration::create() const {
  // The id is set after construction, so getFxId still returns an empty string inside the effect's
  // constructor.
  TFx *fx = make();
  fx->m_imp->m_id = m_id;
  return fx;
}

void TFx::loadPreset(TIStream &is) {
  std::string tag;
  if (!is || !is.matchTag(tag) || tag != "fxpreset")
    throw TException(is.getPlace() + ": not an effect preset");
  const std::string id = is.getTagAttribute("id");
  if (id != getFxId())
    throw TException(is.getPlace() + ": a preset of \"" + id + "\", not of \"" + getFxId() + "\"");
  // Each child's tag is a parameter name and its content is read straight into that parameter, so
  // elements may come in any order.
  while (is.matchTag(tag)) {
    TParamP param = getParam(tag);
    if (!param) throw TException(is.getPlace() + ": " + getFxId() + " has no parameter \"" + tag + "\"");
    is >> *param;
    is.closeChild();
  }
  is.closeChild();
}
