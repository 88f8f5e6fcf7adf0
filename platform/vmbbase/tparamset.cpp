/*
 * Implements a parameter composed of named members. The set's Imp observes each member and passes
 * its changes on to the set's observers unless forwarding is paused. Operations on the whole set
 * pause forwarding while they work on the members, and copy then reports a single change. Saving
 * and loading go member by member, matched by name.
 */
#include "tparamset.h"

#include <algorithm>
#include <vector>

#include "texception.h"
#include "tistream.h"
#include "tostream.h"

struct TParamSet::Imp : public TParamObserver {
  TParamSet *m_set;
  std::vector<std::pair<TParamP, std::string>> m_members;
  // A count rather than a flag, so pauses can nest: two live pauses make it 2, and forwarding
  // resumes only when both are gone.
  int m_forwardingPaused = 0;

  explicit Imp(TParamSet *set) : m_set(set) {}
  void onChange(const TParamChange &change) override {
    if (m_forwardingPaused == 0) m_set->tell(change);
  }
};

TParamSet::ForwardingPause::ForwardingPause(TParamSet &s) : set(s) {
  ++set.m_imp->m_forwardingPaused;
}
TParamSet::ForwardingPause::~ForwardingPause() { --set.m_imp->m_forwardingPaused; }

TParamSet::TParamSet() : m_imp(new Imp(this)) {}

// Members are cloned, not shared, and addParam makes the new Imp observe the clones, so editing
// the copy leaves the original alone.
TParamSet::TParamSet(const TParamSet &other) : TParam(other), m_imp(new Imp(this)) {
  for (const auto &member : other.m_imp->m_members)
    addParam(TParamP(member.first->clone()), member.second);
}

// Members may be held elsewhere and outlive the set, so they must forget Imp before it is
// destroyed.
TParamSet::~TParamSet() {
  for (const auto &member : m_imp->m_members) member.first->removeObserver(m_imp.get());
}

void TParamSet::copy(const TParam &src, bool undoing) {
  const TParamSet *source = dynamic_cast<const TParamSet *>(&src);
  // Only the member count is compared here. A member of another kind throws from its own copy,
  // leaving the members before it already changed.
  if (!source || source->getParamCount() != getParamCount())
    throw TException("TParamSet: cannot take the value of a parameter of another shape");
  if (source == this) return;
  // The members' own observers still hear each change, with the same undoing flag.
  changeMembers(0, undoing, [&] {
    for (int i = 0; i < getParamCount(); ++i)
      m_imp->m_members[i].first->copy(*source->m_imp->m_members[i].first, undoing);
  });
}

void TParamSet::addParam(const TParamP &param, const std::string &name) {
  if (!param) return;
  param->addObserver(m_imp.get());
  m_imp->m_members.emplace_back(param, name);
}

void TParamSet::removeParam(const TParamP &param) {
  auto &members = m_imp->m_members;
  auto it = std::find_if(members.begin(), members.end(),
                         [&](const auto &m) { return m.first == param; });
  if (it == members.end()) return;
  // Stops forwarding first; the erase may release the last reference the set holds to the member.
  param->removeObserver(m_imp.get());
  members.erase(it);
}

int TParamSet::getParamCount() const { return int(m_imp->m_members.size()); }

TParamP TParamSet::getParam(int index) const {
  if (index < 0 || index >= getParamCount()) throw TException("TParamSet: index out of range");
  return m_imp->m_members[index].first;
}

std::string TParamSet::getParamName(int index) const {
  if (index < 0 || index >= getParamCount()) throw TException("TParamSet: index out of range");
  return m_imp->m_members[index].second;
}

// Members report their own changes with their own dragging flag, so it has to be set on them too.
void TParamSet::enableDragging(bool on) {
  TParam::enableDragging(on);
  for (const auto &member : m_imp->m_members) member.first->enableDragging(on);
}

namespace {
TPersistDeclarationT<TParamSet> paramSetDeclaration("paramSet");
}

const TPersistDeclaration *TParamSet::getDeclaration() const { return &paramSetDeclaration; }

void TParamSet::saveData(TOStream &os) {
  for (const auto &member : m_imp->m_members) {
    os.openChild(member.second);
    os << *member.first;
    os.closeChild();
  }
}

void TParamSet::loadData(TIStream &is) {
  // Marks members already filled, which lets several share a name. With two members named "key",
  // the first <key> element goes to the first, the second to the second, and a third throws.
  std::vector<bool> read(m_imp->m_members.size(), false);
  std::string tag;
  while (is.matchTag(tag)) {
    size_t i = 0;
    while (i < read.size() && (read[i] || m_imp->m_members[i].second != tag)) ++i;
    if (i == read.size())
      throw TException(is.getPlace() + ": " + (getName().empty() ? "TParamSet" : getName()) +
                       ": unexpected tag <" + tag + ">");
    read[i] = true;
    // Lives for one element and ends even when reading throws, so forwarding cannot stay switched
    // off.
    ForwardingPause pause(*this);
    is >> *m_imp->m_members[i].first;
    is.closeChild();
  }
}
