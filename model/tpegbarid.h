#pragma once
// The name of a pegbar: a 32-bit code whose top 4 bits give the kind and
// whose low 28 bits give the index (pegbar number or column index, from 0).
//   kind 0 none, 1 camera, 2 table, 5 pegbar, 6 column pegbar
// Ids compare by code: none, camera, table, pegbars, column pegbars.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "tpersist.h"

class TPegbarId final : public TPersist {
public:
  enum Kind : unsigned { NoneKind = 0, CameraKind = 1, TableKind = 2, PegbarKind = 5, ColumnKind = 6 };
  static constexpr std::uint32_t IndexMask = 0x0FFFFFFF;

  TPegbarId() = default;
  explicit TPegbarId(std::uint32_t code) : m_code(code) {}
  TPegbarId(const TPegbarId &other) : TPersist(), m_code(other.m_code) {}
  TPegbarId &operator=(const TPegbarId &other) {
    m_code = other.m_code;
    return *this;
  }

  static const TPegbarId NoneId, CameraId, TableId;

  // The pegbar of that number / of that column; none for a negative index
  // (such as the column -1 that stands for the camera), which would
  // otherwise spill into the kind bits.
  static TPegbarId getPegbarId(int index) { return make(PegbarKind, index); }
  static TPegbarId getColumnId(int column) { return make(ColumnKind, column); }

  std::uint32_t getCode() const { return m_code; }
  unsigned getKind() const { return m_code >> 28; }
  int getIndex() const { return int(m_code & IndexMask); }
  bool isNone() const { return m_code == 0; }
  bool isCamera() const { return getKind() == CameraKind; }
  bool isTable() const { return getKind() == TableKind; }
  bool isPegbar() const { return getKind() == PegbarKind; }
  bool isColumn() const { return getKind() == ColumnKind; }

  // "None", "Camera", "Table", "Peg<index + 1>", "Col<index + 1>", or
  // "BadPegbar" for any other code.
  std::string getName() const;

  friend bool operator==(const TPegbarId &a, const TPegbarId &b) { return a.m_code == b.m_code; }
  friend bool operator!=(const TPegbarId &a, const TPegbarId &b) { return a.m_code != b.m_code; }
  friend bool operator<(const TPegbarId &a, const TPegbarId &b) { return a.m_code < b.m_code; }

  // One int, the code. Reading maps the old kinds 3 and 4 to the pegbars
  // of index 50 and 51. Throws TException for an index above
  // MaxStoredIndex, which would make a tree build that many pegbars.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

  static constexpr int MaxStoredIndex = 10000;

private:
  static TPegbarId make(unsigned kind, int index) {
    if (index < 0) return TPegbarId();
    return TPegbarId((std::uint32_t(kind) << 28) | (std::uint32_t(index) & IndexMask));
  }
  std::uint32_t m_code = 0;
};

// Writes the id's name.
std::ostream &operator<<(std::ostream &out, const TPegbarId &id);
