/*
 * Keeps a map from id to owned pegbar, in which the key and the pegbar's own id must agree.
 * Lookups that may create go through one maker, which returns an existing pegbar untouched. Column
 * edits renumber by moving the owning pointers to other keys, so a pegbar's address survives a
 * change of index. Loading goes through the same maker, with a flag that stops it from filling in
 * earlier columns.
 */
#include "tpegbartree.h"

#include <vector>

#include "modelpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tostream.h"
#include "tpegbarimp.h"

namespace {
TPersistDeclarationT<TPegbarTree> treeDeclaration("PegbarTree");
}

TPegbarTree::TPegbarTree() {
  getPegbar(TPegbarId::CameraId);
  getPegbar(TPegbarId::TableId);
}

TPegbarTree::~TPegbarTree() = default;

TPegbarImp *TPegbarTree::findPegbar(const TPegbarId &id) const {
  auto it = m_pegbars.find(id);
  return it == m_pegbars.end() ? nullptr : it->second.get();
}

TPegbar *TPegbarTree::getPegbar(const TPegbarId &id) { return getPegbarImp(id); }

TPegbarImp *TPegbarTree::getPegbarImp(const TPegbarId &id) { return make(id, !m_reading); }

TPegbarImp *TPegbarTree::getPegbarAlone(const TPegbarId &id) { return make(id, false); }

void TPegbarTree::clear() {
  // This destroys the camera and table too, so pointers taken before the call dangle even for
  // those two ids.
  m_pegbars.clear();
  getPegbar(TPegbarId::CameraId);
  getPegbar(TPegbarId::TableId);
}

TPegbarImp *TPegbarTree::make(const TPegbarId &id, bool withEarlierColumns) {
  if (TPegbarImp *existing = findPegbar(id)) return existing;
  // First use of column 3 in a tree without columns makes 0, 1 and 2, then 3. Each inner call
  // finds the lower ones already made.
  if (id.isColumn() && withEarlierColumns)
    for (int i = 0; i < id.getIndex(); ++i) getPegbarImp(TPegbarId::getColumnId(i));
  auto pegbar = std::make_unique<TPegbarImp>(this, id);
  TPegbarImp *result = pegbar.get();
  m_pegbars[id] = std::move(pegbar);
  if (id.isPegbar() || id.isColumn()) result->setParent(TPegbarId::TableId);
  return result;
}

void TPegbarTree::rekey(const TPegbarId &from, const TPegbarId &to) {
  auto it = m_pegbars.find(from);
  if (it == m_pegbars.end()) return;
  std::unique_ptr<TPegbarImp> pegbar = std::move(it->second);
  m_pegbars.erase(it);
  pegbar->setId(to);
  // A pegbar already at the target id would be destroyed here, so callers must free that id first.
  m_pegbars[to] = std::move(pegbar);
}

void TPegbarTree::insertColumn(int index) {
  if (index < 0) return;
  // The column pegbars at index and after, last first, move up by one.
  std::vector<int> moving;
  for (auto &entry : m_pegbars)
    if (entry.first.isColumn() && entry.first.getIndex() >= index) moving.push_back(entry.first.getIndex());
  // With columns 0, 1 and 2, inserting at 1 moves 2 to 3, then 1 to 2. The other order would
  // overwrite column 2.
  for (auto it = moving.rbegin(); it != moving.rend(); ++it)
    rekey(TPegbarId::getColumnId(*it), TPegbarId::getColumnId(*it + 1));
  TPegbarId id = TPegbarId::getColumnId(index);
  auto pegbar = std::make_unique<TPegbarImp>(this, id);
  TPegbarImp *created = pegbar.get();
  m_pegbars[id] = std::move(pegbar);
  created->setParent(TPegbarId::TableId);
}

void TPegbarTree::erasePegbar(const TPegbarId &id) {
  if (id.isCamera() || id.isTable()) return;
  TPegbarImp *pegbar = findPegbar(id);
  if (!pegbar) return;
  pegbar->detachFromParent();
  // The loop runs over its own vector, so reparenting can't disturb the iteration.
  std::vector<TPegbarImp *> children = pegbar->getChildren();
  for (TPegbarImp *child : children) child->setParent(TPegbarId::TableId);
  m_pegbars.erase(id);
}

void TPegbarTree::removeColumn(int index) {
  if (index < 0) return;
  erasePegbar(TPegbarId::getColumnId(index));
  std::vector<int> moving;
  for (auto &entry : m_pegbars)
    if (entry.first.isColumn() && entry.first.getIndex() > index) moving.push_back(entry.first.getIndex());
  // Ascending order fills the freed index first: removing 1 of 0 to 3 moves 2 to 1, then 3 to 2.
  // Later columns move down even when the removed index had no pegbar.
  for (int i : moving) rekey(TPegbarId::getColumnId(i), TPegbarId::getColumnId(i - 1));
}

void TPegbarTree::swapColumns(int a, int b) {
  if (a == b || a < 0 || b < 0) return;
  TPegbarId ida = TPegbarId::getColumnId(a), idb = TPegbarId::getColumnId(b);
  auto ita = m_pegbars.find(ida), itb = m_pegbars.find(idb);
  bool hasA = ita != m_pegbars.end(), hasB = itb != m_pegbars.end();
  if (hasA && hasB) {
    // Only the owners trade places; the keys stay, so each pegbar must then take the id of its new
    // key.
    std::swap(ita->second, itb->second);
    ita->second->setId(ida);
    itb->second->setId(idb);
  } else if (hasA) {
    rekey(ida, idb);
  } else if (hasB) {
    rekey(idb, ida);
  }
}

void TPegbarTree::saveData(TOStream &os) {
  for (auto &entry : m_pegbars) {
    os.openChild("pegbar");
    TPegbarId id = entry.first;
    os << id;
    os << *entry.second;
    os.closeChild();
  }
}

void TPegbarTree::loadData(TIStream &is) {
  struct Reading {
    bool &flag;
    explicit Reading(bool &f) : flag(f) { flag = true; }
    // Runs on a throw as well, so a failed read can't leave the tree in reading mode.
    ~Reading() { flag = false; }
  } reading(m_reading);
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag != "pegbar") throw readError(is, "pegbartree: unexpected tag : " + tag);
    TPegbarId id;
    is >> id;
    // The tree isn't cleared first: a stored id already present, such as the camera, is read into
    // the existing pegbar.
    TPegbarImp *pegbar = getPegbarImp(id);
    if (!pegbar) throw readError(is, "TPegbarTree::loadData. can't create the pegbar");
    is >> *pegbar;
    is.closeChild();
  }
}

const TPersistDeclaration *TPegbarTree::getDeclaration() const { return &treeDeclaration; }
