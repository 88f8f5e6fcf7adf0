/*
 * Keeps the cast's levels in a list that holds the references, beside a name map of plain pointers
 * that must follow every change to the list or to a name. When two levels want one name, one steps
 * aside under a numbered name, and its claim waits in a third list until removeLevel or
 * reclaimName gives the name back. Creating levels and making names storable notify observers of a
 * cast change; inserting, removing and renaming do not.
 */
#include "levelset.h"

#include <algorithm>

#include "tobserverregistry.h"
#include "tvectorimage.h"

namespace {

// A level without frames counts as empty. A null or non-vector image makes the answer false, so
// such a level keeps its name.
bool hasOnlyEmptyDrawings(TXshLevel *xl) {
  if (!xl->getLevel()) return false;
  for (const auto &[fid, image] : *xl->getLevel()) {
    TVectorImageP drawing(image);
    if (!drawing || drawing->getStrokeCount() > 0) return false;
  }
  return true;
}

}  // namespace

LevelSet::~LevelSet() { clear(); }

void LevelSet::clear() {
  m_byName.clear();
  m_levels.clear();
  m_yielded.clear();
}

TXshLevel *LevelSet::getLevelByName(const std::wstring &name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

// Counts in letters: 0 to 25 give A to Z, 26 gives AA and 701 gives ZZ. For 702 the last letter is
// A and m is 27, so the loop runs once and the result is AAA.
std::wstring LevelSet::generatedName(long long n) {
  std::wstring name(1, wchar_t(L'A' + n % 26));
  long long m = n / 26;
  while (m > 26) {
    long long next = m - 1;
    name.insert(name.begin(), wchar_t(L'A' + next % 26));
    m = next / 26;
  }
  if (m >= 1) name.insert(name.begin(), wchar_t(L'A' + m - 1));
  return name;
}

TXshLevel *LevelSet::createLevel(const std::set<std::wstring> &held) {
  std::wstring name;
  for (long long candidate = 0;; ++candidate) {
    name = generatedName(candidate);
    // A held name is passed over even when the set has no level of that name.
    if (!m_byName.count(name) && !held.count(name)) break;
  }
  TXshLevelP level(new TXshLevel(name, TLevelP(new TLevel())));
  m_byName[name] = level.getPointer();
  m_levels.push_back(level);
  TObserverRegistry::instance()->notify(TCastChange());
  return level.getPointer();
}

TXshLevel *LevelSet::createLevelNamed(const std::wstring &name, const TLevelP &level) {
  std::wstring unique = getUniqueName(name);
  TXshLevelP xl(new TXshLevel(unique, level));
  m_byName[unique] = xl.getPointer();
  m_levels.push_back(xl);
  TObserverRegistry::instance()->notify(TCastChange());
  return xl.getPointer();
}

std::wstring LevelSet::getUniqueName(const std::wstring &name) const {
  if (!m_byName.count(name)) return name;
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= L'0' && name[end - 1] <= L'9') --end;
  // Numbering restarts at 2 whatever digits were dropped: with walk7 taken, the answer is walk2 if
  // that is free, not walk8.
  std::wstring stem = name.substr(0, end);
  for (long long k = 2;; ++k) {
    std::wstring candidate = stem + std::to_wstring(k);
    if (!m_byName.count(candidate)) return candidate;
  }
}

bool LevelSet::insertLevel(TXshLevel *level) {
  if (!level) return false;
  auto it = m_byName.find(level->getName());
  // Inserting a level again succeeds without a second reference; a name owned by another level is
  // refused and the set stays as it was.
  if (it != m_byName.end()) return it->second == level;
  m_byName[level->getName()] = level;
  m_levels.push_back(TXshLevelP(level));
  return true;
}

void LevelSet::removeLevel(TXshLevel *level) {
  if (!level) return;
  TXshLevelP keep(level);  // the map is cleaned before the level may go
  for (auto it = m_byName.begin(); it != m_byName.end();)
    it = it->second == level ? m_byName.erase(it) : std::next(it);
  std::erase_if(m_levels, [level](const TXshLevelP &l) { return l.getPointer() == level; });
  // A level that gave up a name now free takes it back, also one out of
  // the set (held for a redo that puts it back).
  std::erase_if(m_yielded, [&](const std::pair<TXshLevelP, std::wstring> &entry) {
    // The one reference left is this entry's own: nothing else holds the level, so its claim is
    // dropped.
    if (entry.first->getRefCount() == 1) return true;
    if (m_byName.count(entry.second)) return false;
    rename(entry.first.getPointer(), entry.second);
    return true;
  });
}

// The name must be free, because the map entry is overwritten. A level outside the set is renamed
// without being mapped, and its old name may belong to another level, whose entry must stay.
void LevelSet::rename(TXshLevel *level, const std::wstring &name) {
  auto it = m_byName.find(level->getName());
  if (it != m_byName.end() && it->second == level) m_byName.erase(it);
  level->setName(name);
  if (std::any_of(m_levels.begin(), m_levels.end(), [level](const TXshLevelP &l) { return l.getPointer() == level; }))
    m_byName[name] = level;
}

bool LevelSet::putBackLevel(TXshLevel *level) {
  if (!level) return false;
  auto it = m_byName.find(level->getName());
  if (it != m_byName.end() && it->second != level) {
    TXshLevelP holder(it->second);
    m_yielded.push_back({holder, holder->getName()});
    // The new name is picked while the holder is still mapped under the old one, so the two
    // differ: A becomes A2, or A3 if A2 is taken.
    rename(holder.getPointer(), getUniqueName(holder->getName()));
  }
  return insertLevel(level);
}

bool LevelSet::insertYieldingName(TXshLevel *level) {
  TXshLevel *holder = level ? getLevelByName(level->getName()) : nullptr;
  if (holder && holder != level) {
    m_yielded.push_back({TXshLevelP(level), level->getName()});
    level->setName(getUniqueName(level->getName()));
  }
  return insertLevel(level);
}

bool LevelSet::reclaimName(TXshLevel *level) {
  auto claim = std::find_if(m_yielded.begin(), m_yielded.end(),
                            [level](const std::pair<TXshLevelP, std::wstring> &entry) { return entry.first == level; });
  if (claim == m_yielded.end() || getLevelByName(level->getName()) != level) return false;
  // Copied, because erasing the claim destroys its string.
  const std::wstring name = claim->second;
  TXshLevelP holder(getLevelByName(name));
  if (holder && (holder == level || !hasOnlyEmptyDrawings(holder.getPointer()))) return false;
  m_yielded.erase(claim);
  if (holder) {
    m_yielded.push_back({holder, name});
    // With this level as A2 claiming A from an empty holder, A2 is still taken here, so the holder
    // becomes A3; then this level becomes A.
    rename(holder.getPointer(), getUniqueName(name));
  }
  rename(level, name);
  return true;
}

bool LevelSet::insertOverEmptyLevel(TXshLevel *level) {
  TXshLevel *holder = level ? getLevelByName(level->getName()) : nullptr;
  if (holder && holder != level && hasOnlyEmptyDrawings(holder)) return putBackLevel(level);
  return insertLevel(level);
}

void LevelSet::makeNamesStorable() {
  bool renamed = false;
  for (const TXshLevelP &level : m_levels) {
    // A name that is no file name at all is refused by the level itself.
    if (level->hasStorableName() || !TXshLevel::isValidName(level->getName())) continue;
    std::wstring old = level->getName(), stem = old;
    std::replace(stem.begin(), stem.end(), L'.', L'_');
    // The name is set before it is tested because hasStorableName judges the level's current name.
    // For a.b the tries are a_b, then a_b2 if that fails. The old name stays mapped until the loop
    // ends, so it cannot be picked again.
    for (std::wstring candidate = stem;; candidate = getUniqueName(candidate + L"2")) {
      level->setName(candidate);
      if (!m_byName.count(candidate) && level->hasStorableName()) break;
    }
    m_byName.erase(old);
    m_byName[level->getName()] = level.getPointer();
    renamed = true;
  }
  if (renamed) TObserverRegistry::instance()->notify(TCastChange());
}
