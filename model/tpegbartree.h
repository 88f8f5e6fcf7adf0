#pragma once
// The pegbars of one sheet, by id. Every tree holds the camera and the
// table; other pegbars are made on first use. The tree owns its pegbars and
// renumbers the column pegbars when the sheet inserts, removes or moves
// columns.
#include <map>
#include <memory>

#include "tpegbarid.h"
#include "tpersist.h"

class TPegbar;
class TPegbarImp;

class TPegbarTree final : public TPersist {
public:
  TPegbarTree();
  ~TPegbarTree() override;
  TPegbarTree(const TPegbarTree &) = delete;
  TPegbarTree &operator=(const TPegbarTree &) = delete;

  // The pegbar of that id, made when missing: a free pegbar or a column
  // pegbar gets the table as parent, and a column pegbar n first makes sure
  // the column pegbars 0..n-1 exist. Never null.
  TPegbar *getPegbar(const TPegbarId &id);
  TPegbarImp *getPegbarImp(const TPegbarId &id);
  // The same, but a missing column pegbar is made alone: used to bring back
  // a tree as it was (reading a stored tree, rebuilding a sheet), holding
  // the pegbars it held and no others.
  TPegbarImp *getPegbarAlone(const TPegbarId &id);
  // The pegbar when it exists, else null; makes nothing.
  TPegbarImp *findPegbar(const TPegbarId &id) const;
  // Back to the camera and the table alone.
  void clear();
  // Deletes the pegbar of that id (its children go to the table) without
  // renumbering others; the camera and the table stay.
  void erasePegbar(const TPegbarId &id);
  int getPegbarCount() const { return int(m_pegbars.size()); }
  // Every pegbar in id order.
  template <class F>
  void forEach(F f) const {
    for (auto &entry : m_pegbars) f(entry.second.get());
  }

  // A new column pegbar (parent table) at index; column pegbars from index
  // on move one index up.
  void insertColumn(int index);
  // Deletes the column pegbar of index (its children go to the table);
  // column pegbars after it move one index down. A negative index does
  // nothing.
  void removeColumn(int index);
  // Exchanges the column pegbars of a and b (one alone moves).
  void swapColumns(int a, int b);

  // One "pegbar" child per pegbar, in id order: the id's code, then the
  // pegbar's data. Reading makes each stored pegbar (and each parent it
  // names) alone, so the tree comes back holding what was stored.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  void rekey(const TPegbarId &from, const TPegbarId &to);
  TPegbarImp *make(const TPegbarId &id, bool withEarlierColumns);

  // While reading, parents and pegbars are made alone.
  bool m_reading = false;

  std::map<TPegbarId, std::unique_ptr<TPegbarImp>> m_pegbars;
};
