#pragma once
// The levels of one scene (its cast), each under a name unique in the scene,
// in the order they were added (the order the scene file writes them). The
// set holds one reference on each level.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tlevel.h"
#include "txshlevel.h"

class LevelSet {
public:
  LevelSet() = default;
  ~LevelSet();
  LevelSet(const LevelSet &) = delete;
  LevelSet &operator=(const LevelSet &) = delete;

  // Releases every level.
  void clear();
  int getLevelCount() const { return int(m_levels.size()); }
  // No range test.
  TXshLevel *getLevel(int index) const { return m_levels[size_t(index)].getPointer(); }
  // Null when no level has the name.
  TXshLevel *getLevelByName(const std::wstring &name) const;

  // A new empty level under the first free name of A..Z, AA..ZZ, AAA, ...
  // that is not among `held` either; sends TCastChange.
  TXshLevel *createLevel(const std::set<std::wstring> &held = {});
  // Wraps a loaded level under getUniqueName(name); sends TCastChange.
  TXshLevel *createLevelNamed(const std::wstring &name, const TLevelP &level);
  // The name itself when free; else the name without its trailing digits
  // followed by 2, 3, ... (the first free one).
  std::wstring getUniqueName(const std::wstring &name) const;
  // Adds the level under its own name. When the name is taken nothing is
  // added and the answer is whether it is taken by this very level.
  bool insertLevel(TXshLevel *level);
  // Removes the level and releases the set's reference (which may delete
  // it: hold a TXshLevelP across a rename). A level that gave up the name
  // takes it back, in the set or out of it.
  void removeLevel(TXshLevel *level);
  // Puts back a level whose name a level of the set took meanwhile: that
  // one gives it up for a unique name until the name is free again. False
  // when the level is already in the set or is refused.
  bool putBackLevel(TXshLevel *level);
  // Adds the level under its own name; when another level holds it, under
  // a unique name until its own is free again.
  bool insertYieldingName(TXshLevel *level);
  // A level of the set that gave up its name takes it back from a level
  // holding it whose drawings are all empty, which gives it up in turn.
  // False when nothing changed.
  bool reclaimName(TXshLevel *level);
  // Adds the level under its own name; a level holding the name whose
  // drawings are all empty (kept for a redo that puts its first drawing
  // back) gives it up as putBackLevel has it.
  bool insertOverEmptyLevel(TXshLevel *level);

  // Gives every level with a valid name that cannot be stored under it
  // (TXshLevel::hasStorableName) a free name that can, keeping its place in
  // the set; sends TCastChange when a level was renamed. Saving calls it, so
  // no two levels write one file and none writes over the scene icon.
  void makeNamesStorable();

  // The generated name of candidate n (0 -> "A", 26 -> "AA", 702 -> "AAA").
  static std::wstring generatedName(long long n);

private:
  std::map<std::wstring, TXshLevel *> m_byName;
  std::vector<TXshLevelP> m_levels;
  // Levels that gave up a name to a level put back, with that name.
  std::vector<std::pair<TXshLevelP, std::wstring>> m_yielded;
  void rename(TXshLevel *level, const std::wstring &name);
};
